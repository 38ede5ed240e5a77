#pragma once
// Internal to dbaccess: turning what Qt's drivers hand back into the
// program's values (foundation/value.h), and redacting connection texts.
#include "foundation/value.h"

#include <QSqlQuery>
#include <QString>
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

// A connection text with any password (PWD=..., password=...) blanked out.
QString redacted(const QString &connectionText);

} // namespace dbaccess::detail
