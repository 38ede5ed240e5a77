#pragma once
// The action-plan summary ("IBGReport8.xls", FORMIBGREPORT8): every request
// activity under seven nested groups, each with a header row that receives
// the group's five sums when it closes:
//
//   level  group              key                       column  header text
//   1      strategy           Strategic_Id              2       "ยุทธศาสตร์ : " + name
//   2      plan               PlanType_Id               3       "แผนงาน : " + name
//   3      project            ProjectType_Id            4       "โครงการ : " + name
//   4      faculty            first two of Dep_Id       5       faculty name, trimmed
//   5      budget source      BG_Type                   6       budget-source name
//   6      department         Dep_Id                    7       department name, trimmed
//   7      request project    Project_Id                8       "id name"
//
// then one row per activity: column 8 "  - no name", columns 9 to 13 its
// five amounts. The output orders the rows but forms no group. A missing
// strategy, plan or project name leaves the prefix alone.
//
// read() runs the query through the run's connection (DB_MIS2); rows() lays
// out the sheet without a workbook (summaryrows.h).
#include "reports/actionplan/summaryrows.h"

namespace strategysummary {

// The fields read from the query, in this order.
const QStringList &fields();

// The rows of every request activity, or of the faculty whose department id
// is the department value ("*****": every department).
QString query(const QString &departmentValue);
RowSet read(ReportRun &run, const QString &departmentValue);

actionplan::Layout rows(const RowSet &rows);

} // namespace strategysummary
