#include "reports/core/rows.h"

#include "foundation/numbers.h"

#include <algorithm>

// A text, what the selects give for codes, is read straight from the value,
// as QZ_ASSTRING reads it (Amount::fromValue does the same for numbers).
Amount amountAt(const Row &row, int index)
{
    if (index < 0 || index >= row.size())
        return Amount();
    return Amount::fromValue(row.at(index)); // numbers read straight from the value
}

QString textAt(const Row &row, int index)
{
    if (index < 0 || index >= row.size())
        return QString();
    const Value &v = row.at(index);
    if (v.typeId() == QMetaType::QString && !v.isNull())
        return *static_cast<const QString *>(v.constData());
    return QZ_ASSTRING(v);
}

QString caseBlindCode(QString code)
{
    const auto lower = [](QChar c) { return c >= QLatin1Char('a') && c <= QLatin1Char('z'); };
    if (std::any_of(code.cbegin(), code.cend(), lower)) {
        for (QChar &c : code) {
            if (lower(c))
                c = QChar(c.unicode() - 'a' + 'A');
        }
    }
    return code;
}

QHash<QString, int> firstRowByKey(const RowSet &rows, const RowKey &key)
{
    QHash<QString, int> first;
    first.reserve(rows.size());
    for (int i = 0; i < rows.size(); ++i) {
        const QString k = key(rows.at(i));
        if (!first.contains(k))
            first.insert(k, i);
    }
    return first;
}

double percentOf(double part, double whole)
{
    return QZ_DIV(part * 100.0, whole);
}

double percentOf(Amount part, Amount whole)
{
    return percentOf(part.toDouble(), whole.toDouble());
}
