#pragma once
// What the request summaries by strategy, plan and project (FORMIBGREPORT6)
// and by plan, output and project (FORMIBGREPORT7) share on the sheet of
// "IBGReport4.xls": the dialog's choices, the title cells, the nine requested
// sums of a group header row, the grand sums in row 7 and the row planning.
//
// Group header rows start at row 8; request activities write no row of their
// own. Columns 5-13 of a header row (and of row 7) hold the group's sums:
//   5 BTotal, 6 BAmount1, 7 BAmount2, 8 BAmount3+BAmount4+BAmount5,
//   9 BAmount42, 10-13 BAmount6-BAmount9
// where BAmount4 / BAmount42 are the split fourth amount of the
// request-activity query (requestactivityquery.h).
#include "foundation/value.h"
#include "reports/core/controlbreak.h"
#include "reports/common/reportrun.h"
#include "reports/core/sheetimage.h"

#include <QString>
#include <QStringList>
#include <functional>

class FORMIBGREPORT4;

namespace projectsummary {

// The dialog's choices: the values and the shown texts of the budget-type and
// department combo boxes.
struct Input
{
    QString budgetType = QStringLiteral("1");
    QString budgetTypeText;
    QString department = QStringLiteral("*****");
    QString departmentText;
};

// The choices of a dialog of the FORMIBGREPORT4 family.
Input inputOf(const FORMIBGREPORT4 &dialog);

// Both summaries fill the template of FORMIBGREPORT4 (the frames IBGReport6
// and IBGReport7 of their copies) in the same rows.
static_assert(templateframes::IBGReport6.firstRow == templateframes::IBGReport7.firstRow
              && templateframes::IBGReport6.prepared == templateframes::IBGReport7.prepared
              && templateframes::IBGReport6.insertAt == templateframes::IBGReport7.insertAt);
constexpr int kFirstRow = templateframes::IBGReport6.firstRow;     // first group header row
constexpr int kTotalsRow = kFirstRow - 1;                          // grand sums
constexpr int kPreparedRows = templateframes::IBGReport6.prepared; // rows 8-25 of the template

// The amount fields a report reads after its own fields, in this order.
QStringList amountFields();
// The nine sums of a row whose amount fields start at index `from`; a field
// without a value counts as 0.
BreakSums sumsOf(const Row &row, int from);
// Writes nine sums into columns 5-13 of a row.
void writeSums(SheetImage &image, int row, const BreakSums &sums);

// A level of the control break keyed on a field of the row (the row's key
// begins with the held one: unchanged), whose header row gets text(row) in
// its column and, when the group closes, its nine sums.
BreakLevel headerLevel(int keyField, int column, std::function<QString(const Row &)> text);

// The groups of the rows (sorted by the levels' keys, amount fields from
// `amountsFrom` on): header rows from row 8, closed with their sums, and the
// grand sums in row 7.
void writeGroups(SheetImage &image, const RowSet &rows, const QList<BreakLevel> &levels, int amountsFrom);

// Row 1 (the revenue title, only for a budget type other than "1"), row 3
// (the subtitle, naming the department when one is chosen) and row 5.
void writeTitles(SheetImage &image, const Input &input);
// The subtitle's row: the template merges it over the columns repeated on
// every page (A:D), where a subtitle longer than they are wide (a long
// department's name) wraps.
constexpr int kSubtitleRow = 3;

// The rows of the sheet: the planned block and what is deleted after the
// last header row.
struct Plan
{
    int planned = 0;     // n: rows of the block from row 8
    int deleteFrom = 0;  // the row below the last header row
    int deleteTo = 0;    // the last row of the block (row n + 7)
};
// n = 2 x (rows read) + 500, but never fewer than the header rows written,
// so that every header row lies inside the block.
Plan plan(int rowsRead, const SheetImage &image);

// The rest of a print once the rows are read and laid out: opens the
// frame's template as its working copy (nothing more when that fails),
// inserts the planned rows at row 10, gives the subtitle's row the height of
// its lines, writes the image, deletes the planned rows left empty and shows
// the workbook.
void fill(ReportRun &run, const TemplateFrame &frame, int rowsRead, SheetImage image);

} // namespace projectsummary
