#pragma once
// The request summaries, each in steps that can be tested apart: read() runs
// the queries of summaryqueries.h through the run's connection (DB_MIS2),
// rows() lays the sheet out as a SheetImage without a workbook, print() does
// the whole run (no rows: the no-data box; the guarded opening; the rows
// inserted in one go, the cells, the unused planned rows deleted; shown).
//
// Every summary groups its sorted rows with the control break
// (reports/core/controlbreak.h): a key counts as unchanged while the row's
// key begins with the held one ("--" at the start). Each group has a header
// row with its caption, which receives the group's sums when it closes.
//
// The planned rows: the count each summary plans for (2 x rows + 500, or
// rows + 500 by strategy), but never fewer than the rows its sheet takes from
// the first data row, so that every row written lies inside the inserted
// block. The planned rows left empty below the sheet are deleted up to the
// planned count + 2.
#include "foundation/value.h"
#include "reports/common/reportrun.h"
#include "reports/core/sheetimage.h"

#include <QString>

namespace requestsummary {

// A laid-out sheet: its cells, and the row below everything it takes (where
// the deletion of the unused planned rows starts).
struct Sheet
{
    SheetImage image;
    int next = 0;
};

// Where a summary's template takes its rows: the frame of its workbook.
using Frame = TemplateFrame;

// max(plannedByCount, rows the sheet takes from frame.firstRow).
int plannedRows(const Frame &frame, int plannedByCount, const Sheet &sheet);

// --- by budget type, department and request project; by department -------
// FORMIBGREPORT4 ("IBGReport4.xls" into "IBGReport4_p.xls") and FORMIBGREPORT5
// (into "IBGReport5_p.xls"). Rows from 8: headers of budget type (column 1),
// faculty (2), department (3) and, by project only, request project (4:
// trimmed id, a blank, the name); sums in columns 5-13 (BTotal, BAmount1,
// BAmount2, BAmount3+4+5, BAmount42, BAmount6 to 9); grand sums in row 7;
// one empty row at the end. Row 1 gets the revenue title unless the type is
// "1"; by department, rows 3 and 5 get their labels.
struct ByTypeInput
{
    QString budgetTypeValue = QStringLiteral("1");
    QString budgetTypeText = QStringLiteral("งบแผ่นดิน");
    bool byDepartment = false;
};
Frame byTypeFrame(bool byDepartment);
RowSet readByType(ReportRun &run, const ByTypeInput &input);
Sheet byTypeRows(const RowSet &rows, const ByTypeInput &input);
void printByType(ReportRun &run, const ByTypeInput &input);

// --- by strategy (FORMIBGREPORT1, "IBGReport1.xls") ----------------------
// Rows from 4: strategy ("ยุทธศาสตร์ : " + name, column 1), faculty (2) and
// department (four blanks + name, 2) headers, one row per request project,
// budget type, strategy and tactic (column 3 the project), its request in
// column 4 for budget type "1" and in column 5 for every other type; one
// empty row, then the grand total.
Frame byStrategyFrame();
RowSet readByStrategy(ReportRun &run);
Sheet byStrategyRows(const RowSet &rows);
void printByStrategy(ReportRun &run);
// 1 for the budget type "1" (trimmed), else 2.
int stateOrOther(const QString &budgetTypeId);

// --- by budget source (FORMIBGREPORT2, "IBGReport2.xls") -----------------
// Rows from 5: budget group (1), faculty (2), department (3) and request
// project (4) headers, one line per request activity (column 4), the request
// in the column of its source class (5-9) and the total in column 10 of the
// headers; one empty row, then the grand total.
Frame bySourceFrame();
RowSet readBySource(ReportRun &run);
Sheet bySourceRows(const RowSet &rows);
void printBySource(ReportRun &run);
// The source class of a budget type (trimmed): "1" 1, "2" 2, "4" 3, "B" 4,
// any other (empty included) 5.
int sourceClass(const QString &budgetTypeId);
// The title of a budget group.
QString budgetGroupTitle(const QString &bgType);
// "    " + the activity number + ". " + the name.
QString activityLine(const Value &actNo, const QString &name);

// --- by budget source and strategy (FORMIBGREPORT3, "IBGReport3.xls") ----
// Rows from 5: budget group (1: state budget or revenue side), faculty (2),
// budget type (3) and request project (4) headers, the requests of
// strategies 01 to 07 in columns 5-11; one empty row, then the grand total.
Frame bySourceStrategyFrame();
RowSet readBySourceStrategy(ReportRun &run);
Sheet bySourceStrategyRows(const RowSet &rows);
void printBySourceStrategy(ReportRun &run);
// The strategy slot (trimmed id): "01".."07" (or "1".."7") give 1..7; any
// other id (empty, "0", "08", a letter ...) counts under strategy 01.
int strategySlot(const QString &strategicId);

// "*** ยอดรวมทั้งสิ้น ***"
QString grandTotalText();

} // namespace requestsummary
