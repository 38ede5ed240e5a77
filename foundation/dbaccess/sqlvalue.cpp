#include "foundation/dbaccess/sqlvalue.h"

#include <QRegularExpression>
#include <QSqlRecord>
#include <QSqlResult>
#include <sqlite3.h>

namespace dbaccess::detail {

Value fromSql(const QVariant &v, bool isNull, bool dateText)
{
    if (isNull || !v.isValid())
        return Value();
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Long: case QMetaType::ULong: case QMetaType::Short: case QMetaType::UShort:
    case QMetaType::Char: case QMetaType::SChar: case QMetaType::UChar:
        return Value(v.toLongLong());
    case QMetaType::Double: case QMetaType::Float:
        return Value(v.toDouble());
    case QMetaType::QDateTime:
        return Value(v.toDateTime().date());
    case QMetaType::QString:
        if (dateText) {
            const QString s = v.toString();
            const QDate d = QDate::fromString(s.left(10), Qt::ISODate);
            if (d.isValid() && (s.size() == 10 || s.at(10) == QLatin1Char(' ') || s.at(10) == QLatin1Char('T')))
                return Value(d);
        }
        return v;
    default:
        return v;
    }
}

std::vector<bool> dateTextColumns(const QSqlQuery &query)
{
    const int columns = query.record().count();
    std::vector<bool> out(columns, false);
    const QSqlResult *result = query.result();
    if (!result)
        return out;
    const QVariant handle = result->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3_stmt*") != 0)
        return out;
    sqlite3_stmt *stmt = *static_cast<sqlite3_stmt *const *>(handle.constData());
    if (!stmt)
        return out;
    for (int c = 0; c < columns; ++c) {
        const char *decl = sqlite3_column_decltype(stmt, c);
        out[c] = decl && qstricmp(decl, "date") == 0;
    }
    return out;
}

Row readRow(const QSqlQuery &query, const std::vector<bool> &dateText)
{
    const int columns = int(dateText.size());
    Row row;
    row.reserve(columns);
    for (int c = 0; c < columns; ++c)
        row.append(fromSql(query.value(c), query.isNull(c), dateText[c]));
    return row;
}

QString redacted(const QString &connectionText)
{
    static const QRegularExpression pwd(QStringLiteral("((?:pwd|password)\\s*=)[^;]*"),
                                        QRegularExpression::CaseInsensitiveOption);
    QString s = connectionText;
    return s.replace(pwd, QStringLiteral("\\1***"));
}

} // namespace dbaccess::detail
