#include "foundation/sqltext.h"

#include "foundation/numbers.h"

QString QZ_SQLSTRING(const Value &value)
{
    if (isEmptyValue(value))
        return QStringLiteral("' '");
    QString text = isText(value) ? value.toString() : QZ_ASSTRING(value);
    text.remove(QChar(u'\0'));
    text.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

QString QZ_STRINGSQL(const Value &value)
{
    if (isEmptyValue(value))
        return QString();
    return isText(value) ? value.toString() : QZ_ASSTRING(value);
}
