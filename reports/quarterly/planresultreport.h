#pragma once
// The quarterly plan-against-result report (FORMBGREPORT7, "BGReport7.xls"),
// in steps that can be tested apart:
//   - read(): the sub-activities in sheet order through the run, with their
//     disbursed and actually paid amounts per quarter (read apart, summed
//     per sub-activity and added to its row) and their quarter plans;
//   - applyPlans(): the plan rule of one row;
//   - rows(): the sheet as a SheetImage.
//
// Fields of a row (from 0), in select order:
//    0 BudgetType_Name   1 DepType_Name   2 Dep_Id   3 Dep_Name   4 Project_Id
//    5 ActivityType_Name 6 Act_Id         7 Act_Name 8 Budget_Amt 9 TransferIn_Amt
//   10 TransferOut_Amt  11 Paid_Amt   12-15 the quarter plans (BT_Amt1-4)
//   16-19 disbursed in quarters 1-4   20-23 actually paid in quarters 1-4
//   24 ScheduleMonth    25 BudgetSubType (budget years after 2554 only)
//
// The sheet: four nested groups (budget type, faculty, department, main
// activity), each with a header row that receives its sums when it closes,
// one detail row per sub-activity, an empty row above every budget type but
// the first, and the total row "*** รวม ***" below one more empty row.
#include "foundation/value.h"
#include "reports/common/reportrun.h"
#include "reports/core/sheetimage.h"

#include <QString>

namespace planresult {

struct Input
{
    QString budgetYear;         // the working budget year, "2562"
    int shares[4] = {2500, 3000, 2500, 2000}; // the quarters' shares, in hundredths of a percent
    bool projectPlans = false;  // CHECKBOX1: the plans of the sub-activities
    bool systemDates = false;   // CHECKBOX2: disbursements by their posting date
    QString todayText;          // today as a Buddhist-era "dd/mm/yyyy", for the heading
};

// Fields of a row (see above).
enum Field {
    kTypeName = 0, kFacultyName, kDepId, kDepName, kProjectId, kMainName, kActId, kActName,
    kBudget, kTransferIn, kTransferOut, kPaid, kPlan1, kCut1 = kPlan1 + 4, kActual1 = kCut1 + 4,
    kSchedule = kActual1 + 4, kSubType
};

// One row per sub-activity (fields above) with its quarter plans filled in.
RowSet read(ReportRun &run, const Input &input);
// The same, the rows merged with their names and sums in parts of at most
// rowsPerPart rows that run at the same time (read() above takes as many
// parts as there are processors, of a few thousand rows at least; 0 here
// does the same). The rows are the same whatever the size of the parts.
RowSet read(ReportRun &run, const Input &input, qsizetype rowsPerPart);
// Replaces the plan fields 12-15 of one row by its quarter plans.
void applyPlans(Row &row, const Input &input);

// " [" + name + "] " of a budget sub-type code, empty for an unknown code.
QString CHECKBUDGETSUBTYPENAME(const QString &code);

// The heading of row 2.
QString heading(const Input &input);
// The heading and the rows from row 5 on, the total row last.
SheetImage rows(const RowSet &data, const Input &input);

// The frame of the report's workbook: its template, its working copy, the
// prepared data rows of the template from row 5 and where rows are inserted.
inline constexpr const TemplateFrame &kFrame = templateframes::BGReport7;
QString templateName();
QString copyName();
constexpr int kPreparedRows = kFrame.prepared;
constexpr int kInsertAt = kFrame.insertAt;
constexpr int kFirstRow = kFrame.firstRow;

} // namespace planresult
