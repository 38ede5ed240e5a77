/*
 * Assembles the SQL of the request summaries from layers. activities() is the innermost derived
 * table, and each name layer wraps it as a new table "a" that adds one name column. The builders
 * nest these layers, append the faculty join, filter by budget type and set the order. Each
 * builder's field list is a function-local static, built on first use.
 */
#include "reports/request/summaryqueries.h"

#include "foundation/sqltext.h"

namespace summarysql {

namespace {

// An amount of the activity (alias a), empty counting as 0.
QString amount(int k)
{
    // For example, amount(3) gives isnull(a.BAmount3,0), so a NULL amount adds 0 and does not turn
    // the whole sum NULL.
    return QStringLiteral("isnull(a.BAmount%1,0)").arg(k);
}

// The request of an activity: the sum of its nine amounts.
QString total()
{
    // BAmount4 enters the total whole, whatever BA4_2 holds. So BTotal equals the split columns'
    // sum only when BA4_2 is '0' or '1'.
    QStringList parts;
    for (int k = 1; k <= 9; ++k)
        parts << amount(k);
    return QLatin1Char('(') + parts.join(QLatin1Char('+')) + QLatin1Char(')');
}

// The request activities of the projects that are not cancelled, with the
// project's name and department, as the layer "a" of the name layers.
// split: the nine amounts, BAmount4 split by BA4_2; ownStrategy: the
// strategy and tactic of the activity instead of the project's.
QString activities(bool split, bool ownStrategy)
{
    QString s = QStringLiteral("(select a.Project_id,a.Act_no,a.Act_name,a.BudgetType_id,");
    if (split) {
        for (int k : {1, 2, 3})
            s += amount(k) + QStringLiteral(" as BAmount%1,").arg(k);
        // BA4_2 routes the fourth amount. '0' keeps it in BAmount4 and '1' moves it to BAmount42.
        // Any other value, NULL included, puts 0.00 in both.
        s += QStringLiteral("(case when a.BA4_2='0' then isnull(a.BAmount4,0) else 0.00 end) as BAmount4,");
        s += amount(5) + QStringLiteral(" as BAmount5,");
        s += QStringLiteral("(case when a.BA4_2='1' then isnull(a.BAmount4,0) else 0.00 end) as BAmount42,");
        for (int k : {6, 7, 8, 9})
            s += amount(k) + QStringLiteral(" as BAmount%1,").arg(k);
    }
    s += total() + QStringLiteral(" as BTotal,");
    s += ownStrategy ? QStringLiteral("a.Strategic_id,a.Tactic_id,") : QStringLiteral("b.Strategic_id,b.Tactic_id,");
    s += QStringLiteral("b.Project_name,b.Dep_id,b.CHK "
                        "from mis.ProjectACT a left join mis.ProjectJobs b on a.Project_Id=b.Project_Id "
                        " where b.chk not in ('x','X') ) a ");
    return s;
}

// A name layer around the layer inside: all its columns and one name.
QString layer(const QString &inside, const QString &name, const QString &table, const QString &on)
{
    // No space is added before "left join", so inside must end in a space. activities() and every
    // layer do.
    return QStringLiteral("(select a.*,b.") + name + QStringLiteral(" from ") + inside + QStringLiteral("left join ")
           + table + QStringLiteral(" b on ") + on + QStringLiteral(" ) a ");
}

QString departmentLayer(const QString &inside)
{
    return layer(inside, QStringLiteral("Dep_Name"), QStringLiteral("mis.Department"), QStringLiteral("a.Dep_Id=b.Dep_Id"));
}

QString budgetTypeLayer(const QString &inside)
{
    return layer(inside, QStringLiteral("BudgetType_Name"), QStringLiteral("mis.BudgetType"),
                 QStringLiteral("a.BudgetType_Id=b.BudgetType_Id"));
}

QString strategyLayer(const QString &inside)
{
    return layer(inside, QStringLiteral("Strategic_Name"), QStringLiteral("mis.Strategic"),
                 QStringLiteral("a.Strategic_Id=b.Strategic_Id"));
}

// The faculty's name by the first two characters of the department id.
const QString kFacultyJoin = QStringLiteral(
    "left join ( select left(dep_id,2) as DepType_Id,dep_name as DepType_Name from mis.Department "
    "where  dep_id like '__000') b on left(a.Dep_id,2)=b.DepType_Id ");

QStringList names(std::initializer_list<const char *> list)
{
    QStringList out;
    for (const char *n : list)
        out << QLatin1String(n);
    return out;
}

} // namespace

QString byTypeSql(const QString &budgetTypeValue)
{
    // Only "1" takes the fixed filter and BG_Type '1'. Any other value is quoted by QZ_SQLSTRING
    // as a one-item IN list and marked '2'.
    const bool state = budgetTypeValue == QLatin1String("1");
    const QString head = state ? QStringLiteral("select a.*,b.DepType_Name,('1') as BG_Type from ")
                               : QStringLiteral("select a.*,b.DepType_Name,('2') as BG_Type from ");
    const QString filter = state ? QStringLiteral(" where a.BudgetType_Id in ('1')")
                                 : QStringLiteral(" where a.BudgetType_Id in (") + QZ_SQLSTRING(budgetTypeValue)
                                       + QLatin1Char(')');
    // The b.DepType_Name in head is kFacultyJoin's b. It matches by the first two characters of
    // a.Dep_id, which departmentLayer's row carries.
    return head + budgetTypeLayer(departmentLayer(activities(true, false))) + kFacultyJoin + filter
           + QStringLiteral(" order by a.BudgetType_Id,a.dep_id,a.Project_id");
}

const QStringList &byTypeFields()
{
    static const QStringList fields = [] {
        // The twelve named fields come first, then BAmount1-9, then BAmount42, 22 in all.
        QStringList f = names({"BG_Type", "Dep_Id", "Dep_Name", "Project_Id", "Project_Name", "Act_No", "Act_Name",
                               "BudgetType_Id", "BTotal", "DepType_Name", "BudgetType_Name", "Strategic_Id"});
        for (int k = 1; k <= 9; ++k)
            f << QStringLiteral("BAmount%1").arg(k);
        f << QStringLiteral("BAmount42");
        return f;
    }();
    return fields;
}

// This summary sums the activities per project, budget type, strategy and tactic before joining
// ProjectJobs. Each row is such a group, and BTotal is its only amount.
QString byStrategySql()
{
    // The activities summed per project, budget type, strategy and tactic.
    const QString grouped = QStringLiteral("(select a.Project_id,a.BudgetType_id,a.Strategic_id,a.Tactic_id,sum(")
                            + total()
                            + QStringLiteral(") as BTotal from mis.ProjectACT a "
                                             "group by a.Project_id,a.BudgetType_id,a.Strategic_id,a.Tactic_id) a ");
    const QString projects = QStringLiteral("(select a.Project_id,a.BudgetType_id,a.BTotal,a.Strategic_id,a.Tactic_id,"
                                            "b.Project_name,b.Dep_id from ")
                             + grouped
                             + QStringLiteral("left join mis.ProjectJobs b on a.Project_Id=b.Project_Id "
                                              "where b.chk not in ('x','X') ) a ");
    // Rows sort by strategy, department and project, then by budget type and tactic, so each
    // project's groups sit together.
    return QStringLiteral("select a.*,b.DepType_Name from ") + departmentLayer(strategyLayer(projects)) + kFacultyJoin
           + QStringLiteral(" order by a.Strategic_Id,a.dep_id,a.Project_id,a.BudgetType_Id,a.Tactic_Id");
}

const QStringList &byStrategyFields()
{
    static const QStringList fields = names({"Strategic_Id", "Strategic_Name", "Dep_Id", "Dep_Name", "Project_Id",
                                             "Project_Name", "BudgetType_Id", "BTotal", "DepType_Name"});
    return fields;
}

QString bySourceSql(bool stateBudget)
{
    // With split off, activities carries no per-amount columns; BTotal is the only money field.
    const QString body = departmentLayer(activities(false, false)) + kFacultyJoin;
    // stateBudget picks type '1' alone or every other type. In the second case, BG_Type is the
    // row's own BudgetType_Id, and rows sort by it first.
    if (stateBudget)
        return QStringLiteral("select a.*,b.DepType_Name,('1') as BG_Type from ") + body
               + QStringLiteral(" where a.BudgetType_Id IN ('1') order by a.dep_id,a.Project_id,a.Act_no");
    return QStringLiteral("select a.*,b.DepType_Name,a.BudgetType_Id as BG_Type  from ") + body
           + QStringLiteral(" where a.BudgetType_Id not in ('1') order by a.BudgetType_Id,a.dep_id,a.Project_id,a.Act_no");
}

const QStringList &bySourceFields()
{
    static const QStringList fields = names({"BG_Type", "Dep_Id", "Dep_Name", "Project_Id", "Project_Name", "Act_No",
                                             "Act_Name", "BudgetType_Id", "BTotal", "DepType_Name"});
    return fields;
}

QString bySourceStrategySql(bool stateBudget)
{
    const QString body = budgetTypeLayer(departmentLayer(activities(false, true))) + kFacultyJoin;
    // The sort leads with the same two-character department prefix that kFacultyJoin matches on,
    // so each faculty's rows come together.
    const QString order = QStringLiteral(" order by left(a.dep_id,2),a.BudgetType_Id,a.Project_id");
    if (stateBudget)
        return QStringLiteral("select a.*,b.DepType_Name,('1') as BG_Type from ") + body
               + QStringLiteral(" where a.BudgetType_Id in ('1')") + order;
    // Unlike bySourceSql, this branch takes only the types '2', '4' and 'B', not every type except
    // '1'.
    return QStringLiteral("select a.*,b.DepType_Name,('2') as BG_Type  from ") + body
           + QStringLiteral(" where a.BudgetType_Id in ('2','4','B')") + order;
}

const QStringList &bySourceStrategyFields()
{
    // These are byTypeFields' twelve names without the amounts. BudgetType_Name comes from
    // budgetTypeLayer, and Strategic_Id is the activity's own, since ownStrategy is on.
    static const QStringList fields =
        names({"BG_Type", "Dep_Id", "Dep_Name", "Project_Id", "Project_Name", "Act_No", "Act_Name", "BudgetType_Id",
               "BTotal", "DepType_Name", "BudgetType_Name", "Strategic_Id"});
    return fields;
}

} // namespace summarysql
