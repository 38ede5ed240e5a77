/*
 * Builds the request-activity SQL as one string of nested subqueries. The innermost select joins
 * each ProjectACT row to its ProjectJobs row, drops rows whose chk is 'x' or 'X', and computes
 * BTotal. Each name layer then wraps the text so far and left-joins one more name on. The faculty
 * layer adds DepType_Name and BG_Type, an optional wrapper narrows the columns, and the caller's
 * closing text goes last.
 */
#include "reports/actionplan/activityquery.h"

#include <QStringList>

namespace actionplan {

namespace {

// One subquery per name: head plus the inner text plus join gives "(select a.*,b.X_Name from
// <inner> left join ... ) a", so every layer sees the one inside it as "a".
struct NameLayer
{
    const char *head; // opens the layer
    const char *join; // closes it
};

// Innermost first.
const NameLayer kLayers[] = {
    {"(select a.*,b.Strategic_Name from ", "left join mis.Strategic b on a.Strategic_Id=b.Strategic_Id ) a "},
    {"(select a.*,b.Goals_Name from ",
     "left join mis.Goals b on a.Strategic_Id=b.Strategic_Id and a.Goals_Id=b.Goals_Id ) a "},
    {"(select a.*,b.Tactic_Name from ", "left join mis.Tactic b on a.Tactic_Id=b.Tactic_Id ) a "},
    {"(select a.*,b.PlanType_Name from ", "left join mis.PlanType b on a.PlanType_Id=b.PlanType_Id ) a "},
    {"(select a.*,b.PlanSubType_Name from ",
     "left join mis.PlanSubType b on a.PlanSubType_Id=b.PlanSubType_Id ) a "},
    {"(select a.*,b.ProjectType_Name from ",
     "left join mis.ProjectType b on a.ProjectType_Id=b.ProjectType_Id ) a "},
    {"(select a.*,b.Dep_Name from ", "left join mis.Department b on a.Dep_Id=b.Dep_Id ) a "},
    {"(select a.*,b.BudgetType_Name from ", "left join mis.BudgetType b on a.BudgetType_Id=b.BudgetType_Id ) a "},
};

// The columns the Narrow and WithIds wrappers keep from the faculty layer.
const char *const kWrapperColumns =
    "select a.BG_Type,a.DepType_Name,a.BudgetType_Name,a.Project_Id,a.Project_Name,a.Act_No,a.Act_Name,a.BTotal,"
    "a.Detail,a.Dep_Name,a.P_WorkLocation,a.P_Author,a.Dep_Id,a.BudgetType_Id,a.BT_Amt1,a.BT_Amt2,a.BT_Amt3,a.BT_Amt4";

} // namespace

QString activityQuery(const ActivityQuery &o)
{
    // Eight starts at the Strategic layer, index 0, and uses all eight layers. Five starts at
    // PlanType, index 3, which skips Strategic, Goals and Tactic and leaves 8 - 3 = 5 layers.
    const int first = o.names == ActivityQuery::Names::Eight ? 0 : 3;
    const int count = int(std::size(kLayers));
    QString sql;
    // The wrapper opens two subqueries here; the ")  a ) h " near the end closes them.
    if (o.wrapper != ActivityQuery::Wrapper::None) {
        sql += QStringLiteral("select * from ( ") + QLatin1String(kWrapperColumns);
        if (o.wrapper == ActivityQuery::Wrapper::WithIds)
            sql += QStringLiteral(",a.Strategic_id,a.Goals_id,a.Tactic_id,a.kpi_id");
        sql += QStringLiteral("  from ( ");
    }
    // The faculty layer, outermost of the subqueries; its join to Department is appended after
    // every name layer's join.
    sql += QStringLiteral("select a.*,b.DepType_Name,a.BudgetType_Id AS BG_Type from ");
    // Heads go outermost first, so from the last layer down. With Five the heads come out as 7, 6,
    // 5, 4, 3, then the innermost select, then the joins as 3, 4, 5, 6, 7.
    for (int l = count - 1; l >= first; --l)
        sql += QLatin1String(kLayers[l].head);
    // Gives "isnull(a.BAmount1,0)+...+isnull(a.BAmount9,0)", so a null amount counts as 0 instead
    // of making BTotal null.
    QStringList amounts;
    for (int i = 1; i <= 9; ++i)
        amounts << QStringLiteral("isnull(a.BAmount%1,0)").arg(i);
    sql += QStringLiteral("(select a.Project_id,a.Act_no,a.Act_name,a.AResult_num,a.AResult_unit,a.BudgetType_id, "
                          "a.BAmount1,a.BAmount2,a.BAmount3,a.BAmount4,a.BAmount5,a.BAmount6,a.BAmount7,a.BAmount8,"
                          "a.BAmount9, (")
           + amounts.join(u'+') + QStringLiteral(") as BTotal, ");
    // Only the detail option adds a.Detail to the innermost select.
    sql += o.detail ? QStringLiteral("a.BT_Num1,a.BT_Amt1,a.BT_Num2,a.BT_Amt2,a.BT_Num3,a.BT_Amt3,a.BT_Num4,a.BT_Amt4, a.Detail, ")
                    : QStringLiteral("a.BT_Num1,a.BT_Amt1,a.BT_Num2,a.BT_Amt2,a.BT_Num3,a.BT_Amt3,a.BT_Num4,a.BT_Amt4, ");
    sql += QStringLiteral(
        "b.Project_name,b.Strategic_id,b.Goals_id,b.Tactic_id,b.kpi_id,b.GuideLine_id,b.ProjectGroup_id,b.PlanType_id,"
        "b.PlanSubType_id,b.ProjectType_id, "
        "b.Dep_id,b.Project_stt1,b.Project_stt2,b.P_Assessment,b.P_WorkLocation,b.P_Author,b.P_TimeYear,b.P_StartDate,"
        "b.P_StopDate,b.P_Popula,b.P_SubDep,b.STT,b.Remark,b.CHK "
        "from mis.ProjectACT a left join mis.ProjectJobs b on a.Project_Id=b.Project_Id  where b.chk not in ('x','X') ) a ");
    for (int l = first; l < count; ++l)
        sql += QLatin1String(kLayers[l].join);
    // Faculties are the departments whose id matches '__000' (two characters, then 000). Each
    // activity gets the faculty that shares the first two characters of its Dep_id, e.g. "12345"
    // joins "12000".
    sql += QStringLiteral("left join ( select left(dep_id,2) as DepType_Id,dep_name as DepType_Name from mis.Department "
                          "where  dep_id like '__000') b on left(a.Dep_id,2)=b.DepType_Id ");
    if (o.wrapper != ActivityQuery::Wrapper::None)
        sql += QStringLiteral(")  a ) h ");
    // The closing text is appended unchanged, so it must name the columns as the outermost select
    // exposes them.
    return sql + o.closing;
}

} // namespace actionplan
