#pragma once
// The form 301 report (FORMBGREPORT9): one sheet row per sub-activity with
// its amounts and the names of its codes, for the chosen budget types, in
// two layouts:
//   - by quarter ("BGReport9.xls", 29 columns): the disbursements of the four
//     quarters of the working budget year, each quarter closed at both ends;
//     net budget and remaining balance (net less the running disbursed sum)
//     worked out in memory;
//   - by date range ("BGReport92.xls", 25 columns): disbursed and actually
//     paid between two dates, transfers up to the second date.
// Both read the current year's database. read...() runs the query through
// the run; rows() lays the rows out from row 4 without a workbook.
#include "foundation/value.h"
#include "reports/common/reportrun.h"
#include "reports/core/sheetimage.h"
#include "reports/quarterly/quarters.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace form301 {

// The budget types of the print: a condition on the sub-activity's first
// character and the names for the heading. No type ticked, or the all-types
// box, prints every type under no condition and names none.
struct Types
{
    QString filter; // " where left(a.Act_Id,1) in ('1','2') " or empty
    QString names;  // "งบประมาณแผ่นดิน, เงินรายได้" or empty
};
Types chooseTypes(const quarterly::TypeChoice &choice, bool allTypes);

struct Input
{
    Types types;
    QString budgetYear; // the working budget year: the quarters
    QDate from, to;     // the date range
    QString fromText, toText; // the range as the edits show it, for the heading
    QString stamp;      // today as "dd/mm/yyyy" (Buddhist era) and hh:mm
    // The rows are built in parts of this many rows at the same time (0: as
    // many parts as there are processors, none under 4,096 rows).
    qsizetype rowsPerPart = 0;
};

// The field names of the two layouts, in column order.
QStringList quarterFields();
QStringList rangeFields();

// The sub-activities of the quarter layout in the sheet's order, each once
// per row of mis.v_Activity2 with its id (and that row's id), the names of
// the view's rows (in parts, each a select of the id and some of them), and
// the disbursed sums of the four quarters per year and
// sub-activity that readQuarters joins to them. quarterJoinedSql: the
// sub-activities with the names of the view's rows joined in SQL.
QString quarterSql(const Input &input);
QStringList quarterNamesSql();
QString quarterPaidSql(const Input &input);
QString quarterJoinedSql(const Input &input);
// The range select; its four "?" take the from date, then the to date three
// times (disbursed up to it, transfers in and out up to it), bound by readRange.
QString rangeSql(const Input &input);
// The same read in parts, joined in memory by readRange: the sub-activities
// in the sheet's order, each once per row of mis.v_Activity2 with its id
// (and that row's id); the names of the view's rows (in parts, each a
// select of the id and some of them); the disbursed and
// actually paid sums per id between the dates; the transfers in and out per
// id up to the second date. The dates (valid ones) enter as date literals.
QString rangeActivitiesSql(const Input &input);
QStringList rangeNamesSql();
QString rangePaidSql(const Input &input);
QString rangeTransfersInSql(const Input &input);
QString rangeTransfersOutSql(const Input &input);
// The rows of each layout, in column order; by quarter with column 7 the net
// budget and column 13 the remaining balance. Both read their parts at the
// same time (ReportRun::selectTogether) and take the names of each row from
// the row of the view that it met in SQL; while two rows of the view share
// an id, the names are joined in SQL (quarterJoinedSql, rangeSql). By dates
// the rows are those of rangeSql: its parts joined in memory while no two
// sub-activities share an id, rangeSql itself otherwise.
RowSet readQuarters(ReportRun &run, const Input &input);
RowSet readRange(ReportRun &run, const Input &input);

QString quarterHeading(const Input &input);
QString rangeHeading(const Input &input);
// The heading in row 2 and one row per result row from row 4; no value
// becomes an empty cell.
SheetImage rows(const RowSet &data, const QString &heading);
// The row of the heading, the line below the title: both templates merge it
// over the columns repeated on every page (A:C), where a heading longer
// than they are wide wraps.
constexpr int kHeadingRow = 2;

// "dd/mm/yyyy hh:mm" of now, the year in the Buddhist era.
QString printStamp();

// The frames of the two layouts' workbooks, by quarter (BGReport9) and by
// date range (BGReport92); rows() writes both from the same first row.
inline constexpr const TemplateFrame &kQuarterFrame = templateframes::BGReport9;
inline constexpr const TemplateFrame &kRangeFrame = templateframes::BGReport92;
static_assert(kQuarterFrame.firstRow == kRangeFrame.firstRow);
constexpr int kFirstRow = kQuarterFrame.firstRow;

} // namespace form301
