/*
 * Turns a Buddhist-era budget year into the bounds of its four fiscal quarters, in two forms. It
 * also computes a row's nine quarter sums and lays them out in the sheet's fixed quarter columns.
 * quarterSumsAt() and writeQuarterColumns() share the index order set by kQuarterSums.
 */
#include "reports/core/quartercolumns.h"

#include "foundation/numbers.h"
#include "reports/core/rows.h"
#include "reports/core/sheetimage.h"

namespace quarterly {

QList<Quarter> quartersOf(const QString &budgetYear)
{
    // "2562" gives be 2562 and ce 2019. The first quarter is then 2018-10-01 to 2018-12-31, or
    // 25611001 to 25611231 as text.
    const int be = int(QZ_VAL(budgetYear));
    const int ce = be - 543; // the Christian year in which the budget year ends
    auto date = [](int year, const char *monthDay) {
        // The year is padded to four digits with zeros.
        return QStringLiteral("%1-%2").arg(year, 4, 10, QLatin1Char('0')).arg(QLatin1String(monthDay));
    };
    auto text = [](int year, const char *monthDay) {
        return QStringLiteral("%1%2").arg(year, 4, 10, QLatin1Char('0')).arg(QLatin1String(monthDay));
    };
    return {
        {date(ce - 1, "10-01"), date(ce - 1, "12-31"), text(be - 1, "1001"), text(be - 1, "1231")},
        {date(ce, "01-01"), date(ce, "03-31"), text(be, "0101"), text(be, "0331")},
        {date(ce, "04-01"), date(ce, "06-30"), text(be, "0401"), text(be, "0630")},
        {date(ce, "07-01"), date(ce, "09-30"), text(be, "0701"), text(be, "0930")},
    };
}

QStringList quarterEnds(const QString &budgetYear)
{
    QStringList ends;
    for (const Quarter &q : quartersOf(budgetYear))
        ends << q.dateEnd;
    return ends;
}

QString yearPrefix(const QString &budgetYear)
{
    // A budget year shorter than four characters gives a shorter prefix, or an empty one.
    return budgetYear.mid(2, 2);
}

QVector<Amount> quarterSumsAt(const Row &row, int firstAmount)
{
    // Indexes 0 to 3 hold budget, transfer in, transfer out and net; 4 to 7 hold the quarters; 8
    // holds the balance.
    QVector<Amount> s(kQuarterSums);
    for (int i = 0; i < 4; ++i)
        s[i] = amountAt(row, firstAmount + i);
    // The balance starts at the net and loses each quarter in turn. A net of 100 with quarters 10,
    // 20, 0 and 5 leaves 65.
    s[8] = s[3];
    for (int q = 0; q < 4; ++q) {
        s[4 + q] = amountAt(row, firstAmount + 4 + q);
        s[8] -= s[4 + q];
    }
    return s;
}

void writeQuarterColumns(SheetImage &image, int row, const QVector<Amount> &sums)
{
    // Quarter q goes to column 7 + 2q, with its percent in the next column: q = 3 fills 13 and 14.
    // The total then fills 15 and 16, and the balance fills 17.
    for (int i = 0; i < 4; ++i)
        image.set(row, 3 + i, sums[i].toDouble());
    Amount total;
    for (int q = 0; q < 4; ++q) {
        image.set(row, 7 + 2 * q, sums[4 + q].toDouble());
        image.set(row, 8 + 2 * q, percentOf(sums[4 + q], sums[3]));
        total += sums[4 + q];
    }
    image.set(row, 15, total.toDouble());
    image.set(row, 16, percentOf(total, sums[3]));
    image.set(row, 17, sums[8].toDouble());
}

} // namespace quarterly
