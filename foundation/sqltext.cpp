#include "foundation/sqltext.h"

#include "foundation/numbers.h"
#include "foundation/thaidate.h"

namespace {

// A value that is not a text in the form SQL text takes: a date as yyyy-mm-dd
// (never the Buddhist-era display form), anything else as QZ_ASSTRING gives it.
QString sqlTextForm(const Value &value)
{
    if (isDate(value) || value.typeId() == QMetaType::QDateTime)
        return QZ_SQLDATE(toDate(value), true);
    return QZ_ASSTRING(value);
}

} // namespace

QString sqlStringValue(const Value &value)
{
    if (isEmptyValue(value))
        return QStringLiteral(" ");
    QString text = isText(value) ? value.toString() : sqlTextForm(value);
    text.remove(QChar(u'\0'));
    return text;
}

QString QZ_SQLSTRING(const Value &value)
{
    QString text = sqlStringValue(value);
    text.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

QString QZ_STRINGSQL(const Value &value)
{
    if (isEmptyValue(value))
        return QString();
    return isText(value) ? value.toString() : sqlTextForm(value);
}
