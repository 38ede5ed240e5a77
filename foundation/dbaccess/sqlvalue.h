#pragma once
// Internal to dbaccess: turning what Qt's drivers hand back into the
// program's values (foundation/value.h), and redacting connection texts.
#include "foundation/value.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <functional>
#include <vector>

namespace dbaccess::detail {

// One cell: NULL -> empty, whole numbers -> qint64, other numbers -> double,
// date-times -> QDate, a text of a column declared "date" -> QDate.
Value fromSql(const QVariant &v, bool isNull, bool dateText);

// Per column of an executed query: true where the column is declared "date"
// but the driver hands texts (SQLite).
std::vector<bool> dateTextColumns(const QSqlQuery &query);

// Reads the current row of a query.
Row readRow(const QSqlQuery &query, const std::vector<bool> &dateText);

// Runs one statement on a SQLite connection straight through the SQLite
// handle and reads every row into `rows`, the column names (double quotes
// removed, as Qt's driver gives them) into `columns`. The values are those
// readRow gives for the same statement through Qt's driver. Unavailable when
// the connection is no SQLite one or the text is not a single statement: the
// caller then runs it through QSqlQuery. Failed with `error` set when SQLite
// refused the statement or failed while stepping. `values` are bound in order
// to the statement's parameters (texts as UTF-8, dates as yyyy-mm-dd, whole
// numbers, fractions, no value as NULL); their count must match.
// With `each`, every row goes to it as soon as it is read instead of into
// `rows` (which stays empty); rows handed over before a failure stay handed
// over.
enum class DirectRead { Unavailable, Done, Failed };
using RowSink = std::function<void(Row &&)>;
DirectRead readSqlite(const QSqlDatabase &db, const QString &sql, QStringList *columns, QList<Row> *rows,
                      QString *error, const QVariantList &values = {}, const RowSink *each = nullptr);

// SQLite's result code of the last call that failed on the connection (after
// readSqlite answered Failed); 0 for other connections.
int sqliteErrorCode(const QSqlDatabase &db);

// The SQLSTATE in a failure text of readPostgres ("...(55P03) QPSQL: ..."),
// empty when it holds none.
QString postgresState(const QString &error);

// The same for a PostgreSQL connection, through its libpq handle: the text
// sent with PQsendQueryParams and read in single-row mode, each row's values
// built from its texts by the type of each column, as Qt's driver builds them (whole numbers -> qint64, numeric
// and floating point -> double, date -> QDate, boolean -> bool, bytea ->
// QByteArray, NULL -> empty, every other type, citext among them -> text).
// `values` are bound as with QSqlQuery::prepare: "?" outside quotes become
// $1, $2 ..., a null text or date binds NULL. Unavailable (the caller runs
// the text through QSqlQuery) for other connections, for a text holding a
// ";" before its end, a ":name" mark (with values), values of other kinds,
// and results with time or time-stamp columns (then the select ran once and
// its result was dropped). Failed with `error` in the form of Qt's driver
// ("<server message>(<state>) QPSQL: Unable to create query").
// With keep, the select is prepared once on a pooled connection and kept
// with it (dbconn::preparedSelect), for selects that run again and again.
DirectRead readPostgres(const QSqlDatabase &db, const QString &sql, QStringList *columns, QList<Row> *rows,
                        QString *error, const QVariantList &values = {}, bool keep = false,
                        const RowSink *each = nullptr);

// Whether readSqlite and readPostgres read at all (on by default); off, every
// select goes through QSqlQuery. For the comparisons of tests and benches.
void setDirectReads(bool on);
bool directReads();

// A connection text with any password (PWD=..., password=...) blanked out.
QString redacted(const QString &connectionText);

} // namespace dbaccess::detail
