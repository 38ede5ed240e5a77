#pragma once
// The expense report by department and expense group ("FDReport4.xls"):
// the paid voucher items of one budget year per department and expense group
// 1 to 5, in two budget columns (budget group 1; budget groups 2 and 3
// together), every department of mis.Department in one of two blocks. In
// two steps that can be tested apart: read() runs the queries through the
// run's connection, rows() lays out the sheet.
//
// The expense group is character 11 of the sub-activity id (plan mode, the
// check box ticked) or the first character of the expense item; groups
// outside 1-5 and payments of departments that mis.Department lacks are left
// out. Expense items beginning with "3" count here.
//
// Departments of the faculties "07 08 09 10 13 20 22 30 31 32" go into the
// lower block (prepared rows 9-10), all others into the upper block (rows
// 6-7); row 8 lies between them. Columns 3-7: budget group 1, expense
// groups 1-5; columns 8-12: budget groups 2 and 3. Each block's totals stand
// in the row below it (the template's formulas); the prepared rows a block
// leaves empty are removed after the last cell, so that no empty row stands
// above its totals, and a block without departments gets 0 as its totals.
#include "foundation/value.h"
#include "reports/common/reportrun.h"
#include "reports/core/sheetimage.h"

namespace expensegroup {

// The faculties of the lower block, each code followed by a blank.
inline const QString kLowerBlockFaculties = QStringLiteral("07 08 09 10 13 20 22 30 31 32 ");

// The payments per department, budget group and expense group:
// Dep_Id, BGType ("1", "2", "3"), PGI_ID (the expense group), amount.
QString paymentsSql(const QString &budgetYear, bool byPlanGroup);
inline const QString kDepartmentsSql = QStringLiteral("select dep_id,dep_name from mis.Department order by Dep_Id");

struct Data
{
    QString year;
    RowSet departments; // dep_id, dep_name
    RowSet payments;    // Dep_Id, BGType, PGI_ID, amount
};

Data read(ReportRun &run, const QString &budgetYear, bool byPlanGroup);

bool inLowerBlock(const QString &depId);

// The departments of each block.
struct BlockSizes
{
    int lower = 0, upper = 0;
};
BlockSizes blockSizes(const Data &data);

// The rows inserted: at row 10 for the lower block (first), at row 7 for
// the upper block; 0 where the two prepared rows suffice.
struct Planned
{
    int lower = 0, upper = 0;
};
Planned planned(const Data &data);

// The cells of the sheet after the rows are planned, before the unfilled
// prepared rows are removed.
SheetImage rows(const Data &data);

// Removes the prepared rows that the blocks leave empty (the lower block's
// first), after rows() is written into the planned sheet.
void removeUnfilledRows(ReportRun &run, const Data &data);

// The frames of the upper and the lower block of the report's workbook.
inline constexpr const TemplateFrame &kUpper = templateframes::FDReport4;
inline constexpr const TemplateFrame &kLower = templateframes::FDReport4Lower;

} // namespace expensegroup
