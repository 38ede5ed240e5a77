#pragma once
// The action-plan summary by budget source ("IBGReport8.xls",
// FORMIBGREPORT81) and its detailed form ("IBGReport83.xls",
// FORMIBGREPORT83): every request activity under five nested groups, each
// with a header row that receives the group's five sums when it closes:
//
//   level  group             key                    column  header text
//   1      budget source     BG_Type                2       budget-source name
//   2      faculty           first two of Dep_Id    3       faculty name
//   3      budget type       BudgetType_Id          4       budget-type name
//   4      department        Dep_Id                 5       department name
//   5      request project   Project_Id             6       "id name"
//
// then one row per activity: column 8 "  - no name", columns 9 to 13 its
// five amounts and, in the detailed form, column 14 the activity's detail as
// the database component's RTF64 gives it, asked once per activity row in
// the order of the rows. Names keep the blanks the database holds.
//
// read() runs the query through the run's connection (DB_MIS2); rows() lays
// out the sheet without a workbook (summaryrows.h).
#include "reports/actionplan/summaryrows.h"

namespace sourcesummary {

// The fields read from the query, in this order; the detailed form reads
// Detail as well, last.
const QStringList &fields(bool detail);

// The rows of every request activity, or of the faculty whose department id
// is the department value ("*****": every department).
QString query(const QString &departmentValue);
RowSet read(ReportRun &run, const QString &departmentValue, bool detail);

// The detail of an activity as the sheet shows it (RTF64 of the run's
// connection).
using DetailText = std::function<QString(const Value &detail)>;

// Without detailText: the summary; with it: the detailed form.
actionplan::Layout rows(const RowSet &rows, const DetailText &detailText = {});

constexpr int kDetailColumn = 14;

} // namespace sourcesummary
