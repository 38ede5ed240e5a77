#pragma once
// The ODBC routines: QZ_SQLCONNECTION, QZ_SQLTOARRAY, QZ_SQLDBTOARRAY,
// QZ_SQLCHECKHAVE and QZ_SQLSTATEMENT, over Qt's QODBC driver (unixODBC).
//
// The data source, user and password come from the login source below; the
// shell installs one that answers the settings DSN, USER and PASSWORD. The
// default answers the DSN "MIS1", the user "plan_user" and the password of the
// environment variable BUDGET_ODBC_PASSWORD. The DSN may also be a full ODBC
// connection string ("DRIVER={PostgreSQL Unicode};SERVER=...;DATABASE=...").
// Passwords are never logged.
//
// An OdbcConnection keeps a transaction open at all times (autocommit off):
// QZ_SQLSTATEMENT commits or rolls back, and whatever is left uncommitted when
// the connection is destroyed is rolled back.
//
// SQL texts are adapted to the dialect of the database the source reports it
// reached (else as far as the DSN text tells, dialect.h); for SQL Server and
// unknown sources they pass as written. Every connection takes the wait limits
// of dbconn::limits() (connection.h).
#include "foundation/dbaccess/connection.h"
#include "foundation/value.h"

#include <QSqlDatabase>
#include <QString>
#include <functional>
#include <memory>

namespace dbaccess {

struct OdbcLogin
{
    QString dsn;
    QString user;
    QString password;
};

void setOdbcLoginSource(std::function<OdbcLogin()> source); // empty: the default
OdbcLogin odbcLogin();

} // namespace dbaccess

class OdbcConnection
{
public:
    ~OdbcConnection();
    OdbcConnection(const OdbcConnection &) = delete;
    OdbcConnection &operator=(const OdbcConnection &) = delete;

    QSqlDatabase &database() { return m_db; }
    dbconn::Dialect dialect() const { return m_dialect; }
    QString source() const { return m_source; }
    // Ends the open transaction and starts the next one.
    bool commit();
    bool rollback();

private:
    friend std::unique_ptr<OdbcConnection> QZ_SQLCONNECTION();
    OdbcConnection() = default;
    QSqlDatabase m_db;
    dbconn::Dialect m_dialect = dbconn::Dialect::OtherOdbc;
    QString m_source;
};

// An open connection with autocommit off, or null when it cannot connect.
std::unique_ptr<OdbcConnection> QZ_SQLCONNECTION();

// The first row as a flat list (empty when none). `fields`: names or column
// numbers counted from 1; empty means every column.
Row QZ_SQLTOARRAY(const QString &sql, OdbcConnection *connection, const QVariantList &fields = {});
// All rows, each read like QZ_SQLTOARRAY's row.
RowSet QZ_SQLDBTOARRAY(const QString &sql, OdbcConnection *connection, const QVariantList &fields = {});
// TRUE when the query yields at least one row.
bool QZ_SQLCHECKHAVE(const QString &sql, OdbcConnection *connection);
// Runs one statement; TRUE (and commit) when it changed at least one row,
// otherwise FALSE and roll back. Without a connection it opens one of its own
// for this call only.
bool QZ_SQLSTATEMENT(const QString &sql, OdbcConnection *connection = nullptr);
