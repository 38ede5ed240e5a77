#pragma once
// The request summary by strategy, plan and project (FORMIBGREPORT6) into
// "IBGReport4.xls", working copy "IBGReport6_p.xls", in two steps that can be
// tested apart: read() runs the request-activity query through the run's
// DB_MIS2 connection, rows() lays out the sheet as a SheetImage.
//
// Five nested groups, each with one header row from row 8 that carries its
// nine sums (projectsummarysheet.h) once it closes:
//   strategy         column 1  "ยุทธศาสตร์ : " + Strategic_Name
//   plan             column 2  PlanType_Name
//   project          column 3  ProjectType_Name
//   department       column 4  Dep_Name, trimmed
//   request project  column 4  "  - " + trimmed Project_Id + " " + Project_Name
// A key counts as unchanged while the row's key begins with the held one.
// The grand sums go into row 7.
#include "foundation/value.h"
#include "reports/common/reportrun.h"
#include "reports/core/sheetimage.h"
#include "reports/request/projectsummarysheet.h"

namespace bystrategy {

using projectsummary::Input;

// The query of the report for the dialog's choices.
QString sql(const Input &input);
// The fields read, in this order (the amounts after them).
QStringList fields();

RowSet read(ReportRun &run, const Input &input);
SheetImage rows(const RowSet &rows, const Input &input);

// The whole print on the run: read, the no-data box when nothing matches,
// then the working copy filled and shown.
void print(ReportRun &run, const Input &input);

inline constexpr const TemplateFrame &kFrame = templateframes::IBGReport6;

} // namespace bystrategy
