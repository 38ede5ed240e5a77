#pragma once
// Test fixture: a throw-away working folder with the three databases of the
// program (DB_MIS1 = year 2562, DB_MIS61 = year 2561, DB_MIS2 = requests),
// on SQLite files or on the PostgreSQL server that tools/test.sh starts.
//
//     budgetdb::TestDb db(budgetdb::TestDb::SQLite, budgetdb::TestDb::Demo);
//     BUDGETDB_REQUIRE(db);              // QSKIP / QFAIL as fitting
//     QSqlDatabase c = db.open("DB_MIS1");
//     ...
//     dbconn::close(c);
//
// While the object lives, the working folder is the current directory (the
// program resolves connection names there); the previous one comes back when
// it is destroyed. PostgreSQL databases get fresh unique names and are
// dropped at the end. With Content::Empty the tables are empty except for the
// counter row of mis.RunNo and the row of mis.ProjectLock1, ready for small
// hand-made fixtures; Content::Demo loads the demo data set at scale 1 and the
// demo user (kDemoUserId / kDemoUserPassword); a test of a larger year
// gives another scale (demoScale, db/demo.h).
#include "db/demo.h"
#include "db/schema.h"
#include "foundation/dbaccess/connection.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QHash>
#include <QVariant>

#include <memory>

namespace budgetdb {

class TestDb
{
public:
    enum Backend { SQLite, PostgreSQL };
    enum Content { Empty, Demo };

    explicit TestDb(Backend backend = SQLite, Content content = Empty, int demoScale = 1);
    ~TestDb();
    TestDb(const TestDb &) = delete;
    TestDb &operator=(const TestDb &) = delete;

    // PostgreSQL asked for but BUDGET_PG_HOST is not set.
    bool skipped() const { return m_skipped; }
    bool ok() const { return m_ok; }
    QString error() const { return m_error; }

    Backend backend() const { return m_backend; }
    dbconn::Dialect dialect() const;
    QString workdir() const;
    // The three connection names.
    static QStringList names();
    DemoCounts demoCounts(const QString &name) const;

    // A new open connection (the caller closes it with dbconn::close).
    QSqlDatabase open(const QString &name) const;
    // Runs one statement on a short-lived connection; false with *error on failure.
    bool exec(const QString &name, const QString &sql, QString *error = nullptr) const;
    // The first value of the first row of a select (invalid when none or failed).
    QVariant scalar(const QString &name, const QString &sql) const;

    static bool postgresAvailable();

    // For a test that changes the schema: the PostgreSQL databases are
    // dropped at the end instead of going back to the pool that later
    // fixtures take their databases from (emptied, with the schema kept).
    void dropAtEnd() { m_dropAtEnd = true; }

    // For upgrade tests: takes a table of schema mis back to the shape of a
    // database made before its key and defaults were listed: without its
    // key constraints (withoutKeys) and without the defaults of the columns
    // named, its indexes and triggers kept. PostgreSQL changes the table in
    // place; SQLite makes it again from the listed text, so the table must
    // still be empty there. Calls dropAtEnd().
    bool shapeOfBefore(const QString &name, const QString &table, bool withoutKeys,
                       const QStringList &withoutDefaults, QString *error);

private:
    bool setUp(Content content);

    Backend m_backend;
    int m_demoScale = 1;
    bool m_skipped = false;
    bool m_ok = false;
    bool m_dropAtEnd = false;
    QString m_error;
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_previousDir;
    QStringList m_pgDatabases;
    QHash<QString, DemoCounts> m_counts;
};

} // namespace budgetdb

// Ends the test function with QSKIP when the backend is unavailable and with
// QFAIL when the fixture could not be built.
#define BUDGETDB_REQUIRE(db)                                                          \
    do {                                                                              \
        if ((db).skipped())                                                           \
            QSKIP("PostgreSQL is not available (BUDGET_PG_HOST is not set)");         \
        if (!(db).ok())                                                               \
            QFAIL(qPrintable(QStringLiteral("test database: ") + (db).error()));      \
    } while (false)
