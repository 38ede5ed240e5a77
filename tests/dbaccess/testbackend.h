#pragma once
// A throw-away working folder with databases for the dbaccess tests, on
// SQLite (files under data/) or on the PostgreSQL server of tools/test.sh
// (fresh databases, dropped at the end). The folder is the current directory
// while the object lives.
#include "foundation/dbaccess/connection.h"

#include <QStringList>
#include <QTemporaryDir>

class TestBackend
{
public:
    // "sqlite" or "postgres"
    explicit TestBackend(const QString &kind);
    ~TestBackend();
    TestBackend(const TestBackend &) = delete;
    TestBackend &operator=(const TestBackend &) = delete;

    static bool postgresAvailable();

    // Creates a database for each connection name. False with *why set on failure.
    bool create(const QStringList &names, QString *why);

    // Runs DDL or setup statements directly (not through the component).
    // Markers: CODE(n) -> a code column that ignores case, AMT -> amount type.
    bool exec(const QString &name, const QStringList &statements, QString *why);

    dbconn::Dialect dialect() const { return m_kind == QLatin1String("postgres") ? dbconn::Dialect::PostgreSQL : dbconn::Dialect::SQLite; }
    QString kind() const { return m_kind; }
    QString workdir() const { return m_dir.path(); }
    // ODBC connection string of a PostgreSQL database made by create().
    QString odbcConnectionString(const QString &name) const;

private:
    QString translate(const QString &ddl) const;
    QString pgDatabase(const QString &name) const;

    QString m_kind;
    QTemporaryDir m_dir;
    QString m_oldDir;
    QStringList m_pgDatabases;
    QString m_tag;
};
