#include "reports/disbursement/rowconventions.h"

#include "foundation/numbers.h"

#include <QHash>
#include <QVector>

double percentOf(double disbursed, double netBudget)
{
    return QZ_DIV(disbursed * 100.0, netBudget);
}

double percentOf(Amount disbursed, Amount netBudget)
{
    return percentOf(disbursed.toDouble(), netBudget.toDouble());
}

Figures figuresAt(const Row &row, int first)
{
    return {amountAt(row, first), amountAt(row, first + 1), amountAt(row, first + 2), amountAt(row, first + 3),
            amountAt(row, first + 4)};
}

void writeFigures(SheetImage &image, int row, int firstColumn, const Figures &f)
{
    image.set(row, firstColumn, f.budget.toDouble());
    image.set(row, firstColumn + 1, f.transferIn.toDouble());
    image.set(row, firstColumn + 2, f.transferOut.toDouble());
    image.set(row, firstColumn + 3, f.net.toDouble());
    image.set(row, firstColumn + 4, f.disbursed.toDouble());
    image.set(row, firstColumn + 5, percentOf(f.disbursed, f.net));
    image.set(row, firstColumn + 6, f.remaining().toDouble());
}

QString keyOfFields12(const Row &row)
{
    return textAt(row, 0) + textAt(row, 1);
}

QString keyOfFields12Upper(const Row &row)
{
    return textAt(row, 0).toUpper() + textAt(row, 1);
}

void mergeDisbursed(RowSet &amounts, const RowSet &disbursed, int paidIndex, const RowKey &key, int disbursedIndex)
{
    if (amounts.isEmpty() || disbursed.isEmpty())
        return;
    const QHash<QString, int> first = firstRowByKey(disbursed, key);
    for (Row &row : amounts) {
        const auto it = first.constFind(key(row));
        if (it == first.cend() || paidIndex >= row.size())
            continue;
        row[paidIndex] = (amountAt(row, paidIndex) + amountAt(disbursed.at(*it), disbursedIndex)).toValue();
    }
}

RowSet disbursedPerIdPrefix(const RowSet &disbursed, int idLength)
{
    RowSet groups;
    QVector<Amount> sums;
    QHash<QString, int> at;
    for (const Row &r : disbursed) {
        const QString id = textAt(r, 0).left(idLength);
        const Value dep = r.value(1);
        const QString key = id + (isEmptyValue(dep) ? QStringLiteral("\x02") : QStringLiteral("\x01") + textAt(r, 1));
        auto it = at.constFind(key);
        if (it == at.cend()) {
            it = at.insert(key, int(groups.size()));
            groups.append(Row{Value(id), dep, Value()});
            sums.append(Amount());
        }
        sums[*it] += amountAt(r, 2);
    }
    for (int i = 0; i < groups.size(); ++i)
        groups[i][2] = sums.at(i).toValue();
    return groups;
}
