#pragma once
// The request summary by plan, output and project (FORMIBGREPORT7) into
// "IBGReport4.xls", working copy "IBGReport7_p.xls": read() runs the
// request-activity query and the expense-mark list through the run's DB_MIS2
// connection, rows() lays out the sheet as a SheetImage.
//
// Four nested groups, each with one header row from row 8 that carries its
// nine sums (projectsummarysheet.h) once it closes:
//   plan             column 1  PlanType_Name
//   output           column 2  PlanSubType_Name
//   project          column 3  ProjectType_Name
//   request project  column 4  trimmed Project_Id + " " + Project_Name,
//                    column 14 the request project's expense mark
// A key counts as unchanged while the row's key begins with the held one.
// The grand sums go into row 7.
#include "foundation/value.h"
#include "reports/common/reportrun.h"
#include "reports/core/sheetimage.h"
#include "reports/request/projectsummarysheet.h"

#include <QHash>

namespace byplan {

using projectsummary::Input;

struct Data
{
    RowSet rows;  // the request activities, fields()
    RowSet marks; // Project_Id, Act_No, GPaid of the activities whose GPaid is not '0'
};

QString sql(const Input &input);
QStringList fields();
// The expense-mark list, in the order of Project_Id and Act_No.
inline const QString kMarksSql =
    QStringLiteral("select Project_Id,Act_No,GPaid  from mis.ProjectACT where GPaid<>'0' order by Project_Id,Act_No");

Data read(ReportRun &run, const Input &input);
SheetImage rows(const Data &data, const Input &input);

// The expense mark of a request project: its first activity in the list (the
// ids compared with the blanks around them removed) decides: GPaid "4" gives
// "เงินอุดหนุน", any other "รายจ่ายอื่น"; a project not in the list gets the
// empty text.
QString GETPGPAID(const QString &projectId, const RowSet &marks);

// The same look-up for many projects over one list.
class ExpenseMarks
{
public:
    explicit ExpenseMarks(const RowSet &marks);
    QString of(const QString &projectId) const;

private:
    const RowSet &m_marks;
    QHash<QString, int> m_first; // trimmed id -> first row
};

// The whole print on the run: read, the no-data box when nothing matches,
// then the working copy filled and shown.
void print(ReportRun &run, const Input &input);

inline constexpr const TemplateFrame &kFrame = templateframes::IBGReport7;

} // namespace byplan
