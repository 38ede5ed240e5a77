#pragma once
// The fiscal quarters of a Buddhist-era budget year, and the quarter columns
// that the reports by quarter (BGReport2: by budget type and department, and
// by type, breakdown and department) write for each row.
//
// Budget year Y runs from 1 October of the Christian year Y − 544 to
// 30 September of Y − 543. Its quarters are October-December, January-March,
// April-June and July-September. Each quarter is given twice: as SQL dates
// yyyy-mm-dd for date columns, and as eight-character Buddhist-era texts
// yyyymmdd for the finance side's "dd/mm/yyyy" texts (Paid_Date, Post_Date),
// which the queries turn into yyyymmdd before comparing.
#include "foundation/value.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

class SheetImage;

namespace quarterly {

struct Quarter
{
    QString dateStart, dateEnd; // yyyy-mm-dd, Christian year
    QString textStart, textEnd; // yyyymmdd, Buddhist-era year
};

// The four quarters of a budget year ("2562": 2018-10-01 .. 2019-09-30 and
// 25611001 .. 25620930). Both bounds of each quarter belong to it.
QList<Quarter> quartersOf(const QString &budgetYear);

// The last day of each quarter, yyyy-mm-dd ("2562": 2018-12-31, 2019-03-31,
// 2019-06-30, 2019-09-30).
QStringList quarterEnds(const QString &budgetYear);

// Characters 3-4 of the budget year ("62"): the year digits that begin the
// document numbers of that year.
QString yearPrefix(const QString &budgetYear);

// The nine sums of a row of the quarter columns: budget, transfer in,
// transfer out, net, disbursed in quarters 1 to 4, and the remaining balance
// (net less the four quarters).
constexpr int kQuarterSums = 9;
// The nine sums of a row whose budget, transfer in, transfer out, net and the
// four quarters' disbursed amounts stand in the fields from firstAmount on.
QVector<Amount> quarterSumsAt(const Row &row, int firstAmount);

// Columns 3 to 17 of a row from its nine sums: budget, transfers and net,
// each quarter with its percent of the net budget (reports/core/rows.h), the
// total disbursed with its percent, and the remaining balance.
void writeQuarterColumns(SheetImage &image, int row, const QVector<Amount> &sums);

} // namespace quarterly
