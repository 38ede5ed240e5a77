#pragma once
// Where database failures go.
//
// A failed connect, select or statement never raises: the caller sees "no
// rows" or a result of zero or below. So that a mistake (a dialect slip, a
// missing table) never passes as "no data", every failure is written to
// standard error and recorded here, with the connection name, the SQL text as
// it was sent and the driver's message. Passwords never appear in these texts.
//
// Tests watch the record with SqlErrorWatch, or with the guard of
// foundation/dbaccess/sqlerrorguard.h, which fails the running test on any SQL
// error it was not told to expect.
#include <QList>
#include <QString>
#include <functional>

namespace dbaccess {

struct SqlError
{
    QString connection; // connection name ("DB_MIS1" ...), or the ODBC source
    QString sql;        // the text as sent to the driver (after adaptation); empty for a connect
    QString message;    // the driver's message
};

// Records a failure: standard error, the log below and the extra handler.
void reportSqlError(const SqlError &error);

// The latest failures since the program started (or since clearSqlErrors()):
// at most kSqlErrorsKept, the oldest dropped first. Watches still count every
// failure reported during their lifetime.
inline constexpr int kSqlErrorsKept = 1000;
QList<SqlError> sqlErrors();
int sqlErrorCount();
void clearSqlErrors();

// One extra receiver of failures (for instance a test fixture); an empty
// function removes it. Returns the previous handler.
using SqlErrorHandler = std::function<void(const SqlError &)>;
SqlErrorHandler setSqlErrorHandler(SqlErrorHandler handler);

// When false, failures are not written to standard error (still recorded).
// Tests that provoke failures on purpose switch it off to keep logs readable.
void setSqlErrorsToStderr(bool on);

// Collects the failures reported during its lifetime.
class SqlErrorWatch
{
public:
    SqlErrorWatch();
    int count() const;
    QList<SqlError> errors() const;
    // One line per failure: "connection: message [sql]".
    QString summary() const;

private:
    int m_start;
};

} // namespace dbaccess
