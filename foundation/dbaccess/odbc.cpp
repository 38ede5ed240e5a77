/*
 * Opens ODBC connections through Qt's driver and runs selects and single statements on them,
 * keeping each connection inside an open transaction. QZ_SQLCONNECTION takes the login from the
 * installed source or the default, opens a Qt connection under a name of its own, settles the
 * dialect, applies the session settings and begins the first transaction. The read routines adapt
 * the text to the connection's dialect, run it forward-only and take values by name or by position
 * counted from 1. commit() and rollback() at once begin the next transaction, so the connection
 * never falls back to autocommit.
 */
#include "foundation/dbaccess/odbc.h"

#include "foundation/dbaccess/dialect.h"
#include "foundation/dbaccess/sqlerrors.h"
#include "foundation/dbaccess/sqlvalue.h"

#include <QAtomicInteger>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace dbaccess {
namespace {

// A function-local static, so the source exists on first use whatever order statics are set up in.
std::function<OdbcLogin()> &loginSource()
{
    static std::function<OdbcLogin()> source;
    return source;
}

// Gives each Qt connection a distinct name, since adding a database under a name already in use
// replaces that connection; atomic so two openings at once never draw the same number.
QAtomicInteger<quint64> g_serial;

} // namespace

void setOdbcLoginSource(std::function<OdbcLogin()> source) { loginSource() = std::move(source); }

OdbcLogin odbcLogin()
{
    // An installed source wins; an empty std::function counts as none.
    if (loginSource())
        return loginSource()();
    return {QStringLiteral("MIS1"), QStringLiteral("plan_user"), QString::fromUtf8(qgetenv("BUDGET_ODBC_PASSWORD"))};
}

} // namespace dbaccess

using dbaccess::detail::redacted;

OdbcConnection::~OdbcConnection()
{
    // Valid only once addDatabase ran; anything left uncommitted is rolled back before closing.
    if (m_db.isValid()) {
        m_db.rollback();
        dbconn::close(m_db);
    }
}

bool OdbcConnection::commit()
{
    const bool ok = m_db.commit();
    if (!ok)
        dbaccess::reportSqlError({m_source, QStringLiteral("COMMIT"), m_db.lastError().text()});
    // Begun whether or not the commit worked, so the connection stays out of autocommit.
    m_db.transaction();
    return ok;
}

bool OdbcConnection::rollback()
{
    const bool ok = m_db.rollback();
    m_db.transaction();
    return ok;
}

std::unique_ptr<OdbcConnection> QZ_SQLCONNECTION()
{
    const dbaccess::OdbcLogin login = dbaccess::odbcLogin();
    std::unique_ptr<OdbcConnection> c(new OdbcConnection);
    c->m_source = redacted(login.dsn);
    c->m_dialect = dbconn::dialectOf(dbconn::odbcDriverName(), login.dsn);
    // The counter starts at 0 and is raised before use, so the first connection is "ODBC#1", the
    // third "ODBC#3".
    const QString qtName = QStringLiteral("ODBC#%1").arg(++dbaccess::g_serial);
    c->m_db = QSqlDatabase::addDatabase(dbconn::odbcDriverName(), qtName);
    c->m_db.setDatabaseName(login.dsn);
    // An empty user or password is not set at all.
    if (!login.user.isEmpty())
        c->m_db.setUserName(login.user);
    if (!login.password.isEmpty())
        c->m_db.setPassword(login.password);
    c->m_db.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1").arg(dbconn::limits().connectSeconds));
    if (!c->m_db.open()) {
        dbaccess::reportSqlError({c->m_source, QString(), c->m_db.lastError().text()});
        dbconn::close(c->m_db);
        return nullptr;
    }
    // The source's own report of the database it reached decides the dialect.
    c->m_dialect = dbconn::reportedDialect(c->m_db, c->m_dialect);
    QString why;
    if (!dbconn::applySessionSettings(c->m_db, c->m_dialect, &why)) {
        dbaccess::reportSqlError({c->m_source, QString(), why});
        dbconn::close(c->m_db);
        return nullptr;
    }
    // autocommit off: every change waits for commit() or rollback()
    if (!c->m_db.transaction()) {
        dbaccess::reportSqlError({c->m_source, QStringLiteral("BEGIN"), c->m_db.lastError().text()});
        dbconn::close(c->m_db);
        return nullptr;
    }
    return c;
}

namespace {

// Runs a select; false (reported, transaction rolled back) on failure.
bool runSelect(const QString &sql, OdbcConnection *connection, QSqlQuery &q)
{
    QString why;
    const QString text = dbaccess::adaptSql(sql, connection->dialect(), &why);
    // A text that cannot be adapted is reported as written and never run, so nothing is rolled
    // back.
    if (!why.isEmpty()) {
        dbaccess::reportSqlError({connection->source(), sql, why});
        return false;
    }
    q.setForwardOnly(true);
    // Numeric columns arrive as doubles.
    q.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    if (q.exec(text))
        return true;
    dbaccess::reportSqlError({connection->source(), text, q.lastError().text()});
    // rollback() also discards earlier uncommitted changes on this connection, then begins a new
    // transaction.
    connection->rollback();
    return false;
}

Row readFields(const QSqlQuery &q, const QVariantList &fields)
{
    // No fields named: every column, in result order.
    if (fields.isEmpty())
        return dbaccess::detail::readRow(q, std::vector<bool>(q.record().count(), false));
    const QSqlRecord rec = q.record();
    Row row;
    for (const Value &f : fields) {
        int c = -1;
        if (f.typeId() == QMetaType::QString) {
            // A name is trimmed before lookup; a name that matches no column gives index -1.
            c = rec.indexOf(f.toString().trimmed());
        } else {
            bool ok = false;
            const int n = f.toInt(&ok);
            // Positions count from 1: field 2 reads column index 1, and 0 or a non-number gives
            // -1.
            c = ok ? n - 1 : -1;
        }
        // An unknown field still adds an empty value, so the row has one entry per requested
        // field: {"ID", 5} on three columns gives {ID's value, empty}.
        row.append(c >= 0 && c < rec.count() ? dbaccess::detail::fromSql(q.value(c), q.isNull(c), false) : Value());
    }
    return row;
}

} // namespace

Row QZ_SQLTOARRAY(const QString &sql, OdbcConnection *connection, const QVariantList &fields)
{
    if (!connection)
        return {};
    QSqlQuery q(connection->database());
    // A failed select or an empty result both give an empty row.
    if (!runSelect(sql, connection, q) || !q.next())
        return {};
    return readFields(q, fields);
}

RowSet QZ_SQLDBTOARRAY(const QString &sql, OdbcConnection *connection, const QVariantList &fields)
{
    if (!connection)
        return {};
    QSqlQuery q(connection->database());
    RowSet rows;
    if (!runSelect(sql, connection, q))
        return rows;
    while (q.next())
        rows.append(readFields(q, fields));
    return rows;
}

bool QZ_SQLCHECKHAVE(const QString &sql, OdbcConnection *connection)
{
    if (!connection)
        return false;
    QSqlQuery q(connection->database());
    // True only when the select ran and returned a row.
    return runSelect(sql, connection, q) && q.next();
}

bool QZ_SQLSTATEMENT(const QString &sql, OdbcConnection *connection)
{
    // A connection opened here lives until return; its destructor rolls back whatever is left.
    std::unique_ptr<OdbcConnection> own;
    if (!connection) {
        own = QZ_SQLCONNECTION();
        connection = own.get();
    }
    // Reached when QZ_SQLCONNECTION could not open one.
    if (!connection)
        return false;
    QString why;
    const QString text = dbaccess::adaptSql(sql, connection->dialect(), &why);
    bool success = false;
    if (!why.isEmpty()) {
        dbaccess::reportSqlError({connection->source(), sql, why});
    } else {
        QSqlQuery q(connection->database());
        // Zero rows changed counts as failure, as does a count the driver cannot tell (-1).
        if (q.exec(text))
            success = q.numRowsAffected() > 0;
        else
            dbaccess::reportSqlError({connection->source(), text, q.lastError().text()});
    }
    if (success)
        success = connection->commit();
    else
        connection->rollback();
    return success;
}
