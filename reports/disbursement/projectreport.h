#pragma once
// The disbursement reports by project and by sub-activity ("BGReport4.xls"),
// in two steps that can be tested apart: read() runs the queries through the
// run's connection and merges the disbursed sums, rows() lays out the sheet
// as a SheetImage without a workbook.
//
// One row per main activity and department ("id name", figures in columns
// 3-9) under the control break's three levels: faculty (column 1, bold),
// department (column 2, bold) and budget type ("   *** name ***" in column 2,
// bold). A level writes its header only when its id is found in its list;
// the levels keep no sums and make no outline groups. By sub-activity, each
// main activity's sub-activities of the same department follow its row
// ("   - id name").
#include "foundation/value.h"
#include "reports/common/reportrun.h"
#include "reports/core/sheetimage.h"

namespace byproject {

struct Input
{
    bool bySubActivity = false;
    QString asOfSql;  // yyyy-mm-dd
    QString asOfText; // the as-of edit's text, for the heading
};

struct Data
{
    RowSet types, faculties, departments;
    RowSet mains; // per main activity and department, disbursed merged in
    RowSet subs;  // sub-activities (by sub-activity only)
};

Data read(ReportRun &run, const Input &input);
// M + F + D + T·F (+ S).
int plannedRows(const Data &data);
SheetImage rows(const Data &data, const Input &input);

inline constexpr const TemplateFrame &kFrame = templateframes::BGReport4;

} // namespace byproject
