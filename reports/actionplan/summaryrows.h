#pragma once
// What the action-plan summaries share: their rows come from the
// request-activity query (reports/core/requestactivityquery.h) on the budget-request database,
// one row per request activity, in the order of their group keys; they
// write from sheet row 5 of "Sheet1", each group's header text in the
// column of its level and, when the group closes, its five sums in columns
// 9 to 13: the requested total (BTotal) and the four quarter plans (BT_Amt1
// to BT_Amt4). Two empty rows and the grand total row
// ("*** ยอดรวมทั้งสิ้น ***" in column 8, the five grand sums) close the sheet.
//
// The workbook: the template holds 36 prepared rows from row 5 and takes the
// further planned rows at row 10; the planned rows are 2 × activities + 700,
// or as many as the sheet takes when its groups need more, so that no row is
// written below the prepared ones. The prepared rows left below the grand
// total row are deleted but two.
#include "foundation/value.h"
#include "reports/core/controlbreak.h"
#include "reports/common/reportrun.h"
#include "reports/core/sheetimage.h"
#include "reports/core/requestactivityquery.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace actionplan {

// The frames of the action-plan summaries: the summary's template and the
// detailed one, both filled into the working copy "IBGReport8_p.xls", in the
// same rows.
inline constexpr const TemplateFrame &kFrame = templateframes::IBGReport8;
inline constexpr const TemplateFrame &kDetailFrame = templateframes::IBGReport83;
static_assert(kFrame.firstRow == kDetailFrame.firstRow && kFrame.prepared == kDetailFrame.prepared
              && kFrame.insertAt == kDetailFrame.insertAt);

constexpr int kFirstRow = kFrame.firstRow;
constexpr int kPreparedRows = kFrame.prepared;
constexpr int kFirstSumColumn = 9;
constexpr int kActivityColumn = 8;
inline const QString kGrandTotalText = QStringLiteral("*** ยอดรวมทั้งสิ้น ***");

// The department combo's value that stands for every department.
using requestquery::kAllDepartments;

// The faculty filter on the department id: empty for every department;
// otherwise " where Left(<column>,2)=" + the first two characters of the
// value as a text literal + " " (the one the query presets use).
using requestquery::facultyFilter;

// The name of a budget source: the element of gaBudgetSourceNames whose
// index is the numeric value of the code ("1" to "7"); any other code ("B",
// "", "9") has no name and gives the empty text.
QString budgetSourceName(const Value &code);

// A row's value as a group key: the text as read, untrimmed. An empty key is
// kept apart from every other key (a key that begins with the held key
// counts as unchanged, and every key begins with the empty text): rows
// without a code form one group of their own instead of joining the groups
// that follow them.
QString groupKey(const Value &value);

// The five amounts of a row (BTotal, BT_Amt1 to BT_Amt4) from the field at
// `first` on; a missing amount counts as 0.
BreakSums fiveAmounts(const Row &row, int first);

// Writes five sums into columns 9 to 13 of a row.
void writeFiveSums(SheetImage &image, int row, const BreakSums &sums);

// "  - " + the activity number as a whole number + " " + the trimmed name.
QString activityText(const Value &number, const Value &name);

// Writes the activity row at the next row of the groups (column 8 the
// activity text of the fields actNo and actName, columns 9 to 13 the
// amounts), moves past it and answers its row.
int writeActivityRow(ControlBreak &groups, const Row &row, int actNo, int actName, const BreakSums &amounts);

// "id name", both trimmed.
QString projectText(const Value &id, const Value &name);

// A level with its key, the header text in its column and its sums.
BreakLevel summaryLevel(std::function<QString(const Row &)> key, int column,
                        std::function<QString(const Row &)> header);

// The laid-out sheet of a summary and what the run needs to write it.
struct Layout
{
    SheetImage image;
    int planned = 0; // planned rows from row 5
    int end = 0;     // the row after the grand total row
    // INSERTROWS(10, planned - 36) when planned > 36.
    int insertedRows() const { return planned > kPreparedRows ? planned - kPreparedRows : 0; }
    // DELETEROWSM(end, planned + 2) when end < planned + 2.
    bool deletes() const { return end < planned + 2; }
};

// After the last row: closes the groups, leaves two empty rows, writes the
// grand total row and plans the rows for `activities` rows of the query.
void finishLayout(ControlBreak &groups, Layout &layout, int activities);

// The run of a summary after its rows were read: the guarded opening of the
// frame's template as "IBGReport8_p.xls", the layout (made only after the opening),
// the planned rows, the cells, the deletion of the unused rows, the workbook
// shown.
void writeSummary(ReportRun &run, const TemplateFrame &frame, const std::function<Layout()> &layout);

} // namespace actionplan
