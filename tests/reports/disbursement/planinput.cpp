/*
 * Fills a budgetplan::PageInput for one main activity and department with four selects over the
 * connection. These read the department's row, the main activity's name from v_Activity1, the
 * project's names from v_ProjectType, and the sub-activity rows that budgetplan::subActivitySql
 * selects for the chosen layout.
 */
#include "planinput.h"

#include "foundation/dbaccess/query.h"
#include "foundation/numbers.h"
#include "foundation/sqltext.h"

namespace planinput {

budgetplan::PageInput read(DB_MIS1 &conn, bool spendingPlan, const QString &year, const QString &mainActivityCode,
                           const QString &department)
{
    const Row dep = QZ_SQLSELECTTOARRAY(
        QStringLiteral("select Dep_Id, Dep_Name from mis.Department where Dep_Id=") + QZ_SQLSTRING(department), &conn,
        {}, false);
    const Row activity = QZ_SQLSELECTTOARRAY(
        QStringLiteral("select ActivityType_Name from mis.v_Activity1 where substring(Act_Id,1,8)=")
            + QZ_SQLSTRING(mainActivityCode) + QStringLiteral(" and Dep_Id=") + QZ_SQLSTRING(department),
        &conn, {}, false);
    // The project id is characters 2 to 6 of the main activity code: "30101010".mid(1, 5) gives
    // "01010".
    const Row names = QZ_SQLSELECTTOARRAY(QStringLiteral("select * from  mis.v_ProjectType where  ProjectType_Id=")
                                              + QZ_SQLSTRING(mainActivityCode.mid(1, 5)),
                                          &conn, {}, false);
    budgetplan::PageInput input;
    input.spendingPlan = spendingPlan;
    input.budgetYear = year;
    input.mainActivityCode = mainActivityCode;
    input.mainActivityName = QZ_ASSTRING(activity.value(0));
    input.departmentName = QZ_ASSTRING(dep.value(1));
    input.rows = QZ_SQLSELECTDBTOARRAY(budgetplan::subActivitySql(spendingPlan, year, mainActivityCode, department),
                                       &conn, {}, false);
    // Without a project row the three names keep PageInput's defaults; with one they are read by
    // position, as fields 1 to 3 of select *.
    if (!names.isEmpty()) {
        input.projectName = QZ_ASSTRING(names.value(1));
        input.outputName = QZ_ASSTRING(names.value(2));
        input.planName = QZ_ASSTRING(names.value(3));
    }
    return input;
}

} // namespace planinput
