#pragma once
// The quarterly disbursement reports by output (FORMBGREPORT3) and by
// expense type (FORMBGREPORT6), both on "BGReport2.xls", in steps that can be
// tested apart:
//   - read(): the faculty, department and breakdown lists, the sums per group
//     key and department, and the quarters' disbursements merged into them;
//   - rows(): the sheet as a SheetImage.
//
// The breakdown is the level under the budget type: the output (characters
// 2-4 of the sub-activity id) or the expense type (character 11, the expense
// group digit). The group key of a sum row joins the budget-type letter with
// the breakdown ("1010", "12").
//
// The sheet: one block per selected budget type (its header, then every
// breakdown with its header and a row per faculty that has sums under it),
// an empty row after each block, then the section
// "** รวมทุกแหล่งงบประมาณ **" that lists per breakdown the faculties over all
// selected types. Header rows are bold from column 1 to 17 and receive their
// group's sums in the quarter columns (reports/core/quartercolumns.h).
#include "foundation/value.h"
#include "reports/common/reportrun.h"
#include "reports/core/sheetimage.h"
#include "reports/quarterly/quarters.h"

#include <QList>
#include <QString>

namespace breakdown {

enum class Kind
{
    ByOutput,      // FORMBGREPORT3
    ByExpenseType, // FORMBGREPORT6
};

struct Input
{
    Kind kind = Kind::ByOutput;
    bool allTypes = false;                    // CHECKALLBUDGET: no type condition
    QString typeList;                         // 'a','b' of the ticked types
    QList<quarterly::BudgetType> selected;    // the blocks, in the list's order
    QString budgetYear;                       // the quarters
    QString asOfText;                         // the as-of edit's text, for the heading
};

struct Data
{
    RowSet faculties;   // {faculty code, name}
    RowSet departments; // {dep_id, dep_name, net budget}
    RowSet breakdowns;  // {id, name}
    RowSet sums;        // {group key, dep_id, budget, in, out, net, quarters 1-4}
};

// Fields of a sum row (from 0).
enum SumField { kGroupKey = 0, kDepId, kBudget, kTransferIn, kTransferOut, kNet, kPaid1 };

// The quarter ends yyyy-mm-dd of a budget year; quarter 1 has no lower
// bound, each later quarter starts after the end of the one before.
using quarterly::quarterEnds;

// The queries of the report (the sums last) and the merge of the quarters.
Data read(ReportRun &run, const Input &input);
// Adds each quarter's disbursement rows {group key, dep_id, q1, q2, q3, q4}
// into the sum rows of the same key; a key without a sum row is dropped.
void mergeQuarters(RowSet &sums, const RowSet &paid, Kind kind);

// The headings and every row of the sheet.
SheetImage rows(const Data &data, const Input &input);

QString caption(Kind kind);
QString closingCaption();
// The frame of the report's workbook (that of the disbursement report by
// quarter): template, working copy, prepared rows from row 5.
inline constexpr const TemplateFrame &kFrame = templateframes::BGReport2;
QString templateName();
QString copyName();
constexpr int kFirstRow = kFrame.firstRow;
constexpr int kPreparedRows = kFrame.prepared;
constexpr int kInsertAt = kFrame.insertAt;
constexpr int kLastColumn = 17;

} // namespace breakdown
