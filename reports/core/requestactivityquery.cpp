/*
 * Builds the SQL of the activity request reports from an Options. The core is an inner select of
 * ProjectACT joined to ProjectJobs. Name layers wrap it, each left-joining one code table's name.
 * A faculty-name join follows, and an optional wrapper or narrowing projection goes around all of
 * it. The closing where and order text comes last. The preset functions at the end fill Options
 * for each report, and build() assembles the text.
 */
#include "reports/core/requestactivityquery.h"

#include "foundation/sqltext.h"

namespace requestquery {

namespace {

// A layer's head goes before the query it wraps and its join after it. Writing the heads outermost
// first and the joins innermost first makes the parentheses nest.
struct Layer
{
    const char *head; // "(select a.*,b.<name> from "
    const char *join; // "left join mis.<table> b on ... ) a "
};

// The eight name layers from the inside out; the five are the last five.
const Layer kLayers[] = {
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
// Eight layers, so the five-layer form starts at index 3 (PlanType).
constexpr int kLayerCount = int(sizeof kLayers / sizeof kLayers[0]);

// The wrapper's fixed column list. Each column must come out of the inner select or one of its
// layers.
const char *const kWrapperColumns =
    "select a.BG_Type,a.DepType_Name,a.BudgetType_Name,a.Project_Id,a.Project_Name,a.Act_No,a.Act_Name,a.BTotal,"
    "a.Detail,a.Dep_Name,a.P_WorkLocation,a.P_Author,a.Dep_Id,a.BudgetType_Id,a.BT_Amt1,a.BT_Amt2,a.BT_Amt3,"
    "a.BT_Amt4";

// A missing amount counts as 0 in the total (isnull becomes coalesce on
// SQLite and PostgreSQL).
const char *const kTotal = "(isnull(a.BAmount1,0)+isnull(a.BAmount2,0)+isnull(a.BAmount3,0)+isnull(a.BAmount4,0)"
                           "+isnull(a.BAmount5,0)+isnull(a.BAmount6,0)+isnull(a.BAmount7,0)+isnull(a.BAmount8,0)"
                           "+isnull(a.BAmount9,0)) as BTotal, ";

// Any value but "1" is quoted by QZ_SQLSTRING and compared as a single member of the in list. No
// space follows the ")", because the department filter supplies its own leading space.
QString budgetTypeFilter(const QString &budgetType)
{
    if (budgetType == QLatin1String("1"))
        return QStringLiteral(" where a.BudgetType_Id in ('1') ");
    return QStringLiteral(" where a.BudgetType_Id in (") + QZ_SQLSTRING(budgetType) + QStringLiteral(")");
}

// The condition starts with "and", so it depends on the where clause that budgetTypeFilter writes
// before it.
QString departmentFilter(const QString &department)
{
    if (department == kAllDepartments)
        return QString();
    return QStringLiteral(" and a.Dep_Id=") + QZ_SQLSTRING(department) + QStringLiteral(" ");
}

// The closing is the budget-type where clause, then the department condition, then the order text,
// in that order.
Options summary(const QString &budgetType, const QString &department, const char *order)
{
    Options o;
    o.amountSplit = true;
    o.layers = NameLayers::Eight;
    o.bgType = budgetType == QLatin1String("1") ? BgType::Literal1 : BgType::Literal2;
    o.closing = budgetTypeFilter(budgetType) + departmentFilter(department) + QLatin1String(order);
    return o;
}

// Wrapped queries always take the detail columns and the five-layer form.
Options wrapped(Projection projection)
{
    Options o;
    o.detail = true;
    o.layers = NameLayers::Five;
    o.projection = projection;
    return o;
}

} // namespace

// Compares the first two characters: department "12345" gives Left(column,2) equal to the quoted
// "12". It starts with "where", so it must be the first condition of a closing.
QString facultyFilter(const QString &department, const QString &column)
{
    if (department == kAllDepartments)
        return QString();
    return QStringLiteral(" where Left(") + column + QStringLiteral(",2)=") + QZ_SQLSTRING(department.left(2))
           + QStringLiteral(" ");
}

QString build(const Options &o)
{
    // A projection wins over a column list, and a wrapper always brings in the Detail column.
    const bool wrapper = o.projection != Projection::None;
    const bool narrowed = !wrapper && !o.columns.isEmpty();
    const bool detail = o.detail || wrapper;
    const int first = o.layers == NameLayers::Eight ? 0 : kLayerCount - 5;

    QString sql;
    sql.reserve(4096);
    // The wrapper opens two subqueries here, and they are closed after the joins as "a" and then
    // "h".
    if (wrapper) {
        sql += QLatin1String("select * from ( ");
        sql += QLatin1String(kWrapperColumns);
        if (o.projection == Projection::WrapperWithIds)
            sql += QLatin1String(",a.Strategic_id,a.Goals_id,a.Tactic_id,a.kpi_id");
        sql += QLatin1String("  from ( ");
    } else if (narrowed) {
        sql += QLatin1String("select a.") + o.columns.join(QLatin1String(",a.")) + QLatin1String(" from ( ");
    }
    switch (o.bgType) {
    case BgType::Literal1:
        sql += QLatin1String("select a.*,b.DepType_Name,('1') as BG_Type from ");
        break;
    case BgType::Literal2:
        sql += QLatin1String("select a.*,b.DepType_Name,('2') as BG_Type  from ");
        break;
    case BgType::RowBudgetType:
        sql += QLatin1String("select a.*,b.DepType_Name,a.BudgetType_Id AS BG_Type from ");
        break;
    }
    // The heads are written from the last layer down to the first, so the outermost layer comes
    // first.
    for (int l = kLayerCount - 1; l >= first; --l)
        sql += QLatin1String(kLayers[l].head);

    sql += QLatin1String("(select a.Project_id,a.Act_no,a.Act_name,a.AResult_num,a.AResult_unit,a.BudgetType_id, ");
    // With the split, BAmount4 counts only when BA4_2 is '0' and BAmount42 only when it is '1';
    // the other column gets 0.00. kTotal reads the table's own BAmount4, so the total includes it
    // either way.
    if (o.amountSplit)
        sql += QLatin1String("a.BAmount1,a.BAmount2,a.BAmount3,(case when a.BA4_2='0' then a.BAmount4 else 0.00 end) "
                             "as BAmount4,a.BAmount5,(case when a.BA4_2='1' then a.BAmount4 else 0.00 end) as "
                             "BAmount42,a.BAmount6,a.BAmount7,a.BAmount8,a.BAmount9, ");
    else
        sql += QLatin1String("a.BAmount1,a.BAmount2,a.BAmount3,a.BAmount4,a.BAmount5,a.BAmount6,a.BAmount7,a.BAmount8,"
                             "a.BAmount9, ");
    sql += QLatin1String(kTotal);
    if (detail)
        sql += QLatin1String("a.BT_Num1,a.BT_Amt1,a.BT_Num2,a.BT_Amt2,a.BT_Num3,a.BT_Amt3,a.BT_Num4,a.BT_Amt4, a.Detail, ");
    else
        sql += QLatin1String("a.BT_Num1,a.BT_Amt1,a.BT_Num2,a.BT_Amt2,a.BT_Num3,a.BT_Amt3,a.BT_Num4,a.BT_Amt4, ");
    sql += QLatin1String("b.Project_name,b.Strategic_id,b.Goals_id,b.Tactic_id,b.kpi_id,b.GuideLine_id,"
                         "b.ProjectGroup_id,b.PlanType_id,b.PlanSubType_id,b.ProjectType_id, ");
    sql += QLatin1String("b.Dep_id,b.Project_stt1,b.Project_stt2,b.P_Assessment,b.P_WorkLocation,b.P_Author,"
                         "b.P_TimeYear,b.P_StartDate,b.P_StopDate,b.P_Popula,b.P_SubDep,b.STT,b.Remark,b.CHK ");
    // A row whose ProjectJobs match is missing, or has a null chk, is dropped as well, because NOT
    // IN over a NULL is not true.
    sql += QLatin1String("from mis.ProjectACT a left join mis.ProjectJobs b on a.Project_Id=b.Project_Id  where "
                         "b.chk not in ('x','X') ) a ");

    // The joins go from the first layer up, closing the innermost parenthesis first.
    for (int l = first; l < kLayerCount; ++l)
        sql += QLatin1String(kLayers[l].join);
    // Department rows whose id matches '__000' give a faculty name, joined by the first two
    // characters of Dep_id.
    sql += QLatin1String("left join ( select left(dep_id,2) as DepType_Id,dep_name as DepType_Name from "
                         "mis.Department where  dep_id like '__000') b on left(a.Dep_id,2)=b.DepType_Id ");
    if (wrapper)
        sql += QLatin1String(")  a ) h ");
    else if (narrowed)
        sql += QLatin1String(") a ");
    // The closing is pasted in as it stands, so it must begin with a space, a where or an order
    // clause.
    sql += o.closing;
    return sql;
}

Options strategySummary(const QString &budgetType, const QString &department)
{
    return summary(budgetType, department,
                   " order by a.Strategic_Id,a.PlanType_Id,a.PlanSubType_Id,a.ProjectType_Id,a.dep_id,a.Project_id");
}

Options planSummary(const QString &budgetType, const QString &department)
{
    return summary(budgetType, department, " order by a.PlanType_Id,a.PlanSubType_Id,a.ProjectType_Id,a.dep_id,a.Project_id");
}

Options actionPlan(const QString &department)
{
    Options o;
    // The closing starts with a space, since an empty faculty filter would otherwise join the
    // order text to "a ".
    o.closing = QStringLiteral(" ") + facultyFilter(department, QStringLiteral("a.dep_id"))
                + QStringLiteral(" order by a.Strategic_Id,a.PlanType_Id,a.PlanSubType_Id,a.ProjectType_Id,"
                                 "Left(a.dep_id,2),a.BudgetType_Id ,a.dep_id,a.Project_id,a.Act_No ");
    return o;
}

Options actionPlanBySource(const QString &department)
{
    Options o = wrapped(Projection::Wrapper);
    o.closing = QStringLiteral(" ") + facultyFilter(department, QStringLiteral("dep_id"))
                + QStringLiteral(" order by BG_Type,Left(dep_id,2),BudgetType_Id,dep_id,Project_id,Act_No  ");
    return o;
}

Options actionPlanByTactic(const QString &department)
{
    Options o = wrapped(Projection::WrapperWithIds);
    // No space is added before the faculty filter: it follows "h ", or the layer join when there
    // is no wrapper.
    o.closing = facultyFilter(department, QStringLiteral("dep_id")) + QStringLiteral(" ")
                + QStringLiteral("order by Tactic_id,Left(dep_id,2),BG_Type,BudgetType_Id,Project_Id,Act_No ");
    return o;
}

Options actionPlanDetailed(const QString &department)
{
    // The detailed plan runs exactly the same query as the one by source.
    return actionPlanBySource(department);
}

} // namespace requestquery
