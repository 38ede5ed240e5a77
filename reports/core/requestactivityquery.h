#pragma once
// The request-activity query: one nested SELECT over the request activities
// (mis.ProjectACT) of the request projects (mis.ProjectJobs) that are not
// cancelled, with the names of every code the project carries, read by the
// request summaries and the action-plan summaries of the budget-request
// database (DB_MIS2). build() is a pure function of its options; the caller
// runs the text on its own DB_MIS2 connection and names the columns it reads.
//
// The text, from the outside in:
//   [projection wrapper]  select * from ( select a.BG_Type,...  from (
//   faculty layer          select a.*,b.DepType_Name,<BG_Type> from
//   name layers            (select a.*,b.BudgetType_Name from ... (select a.*,b.Strategic_Name from
//   inner select           (select a.Project_id,...,b.CHK from mis.ProjectACT a left join
//                           mis.ProjectJobs b ... where b.chk not in ('x','X') ) a
//   name layer joins       left join mis.Strategic b on ... ) a ... left join mis.BudgetType b on ... ) a
//   faculty join           left join ( select left(dep_id,2) as DepType_Id,... '__000') b on ...
//   [wrapper tail]         )  a ) h
//   closing text           the caller's filter and order
//
// Result columns without a wrapper: the inner select's (Project_id ... CHK,
// with BAmount42 after BAmount5 when the fourth amount is split and Detail
// after BT_Amt4 when asked), one name column per name layer innermost first,
// then DepType_Name and BG_Type. With a wrapper only the wrapper's columns.
//
// Without a wrapper, a caller that reads only some columns names them
// (Options::columns): the faculty layer is then wrapped as
//   select a.<column>,... from ( <faculty layer> ) a <closing>
// so the result carries those columns alone, in that order; the closing text
// keeps its meaning, since the wrapper is "a" too and still sees every
// column (the filter and order may name columns that are not selected).
//
// Amounts: BTotal is the sum of the nine stored amounts, a missing (NULL)
// amount counting as 0. With the split, BAmount4 is the stored fourth amount
// where BA4_2 is '0' (else 0.00) and BAmount42 the stored fourth amount where
// BA4_2 is '1' (else 0.00); BTotal still counts the stored fourth amount
// whole.
//
// The texts are in SQL Server's dialect; the connection adapts them
// (foundation/dbaccess/dialect.h). Values chosen in a dialog enter only as
// text literals (QZ_SQLSTRING).
#include <QString>
#include <QStringList>

namespace requestquery {

enum class NameLayers
{
    Eight, // Strategic, Goals, Tactic, PlanType, PlanSubType, ProjectType, Department, BudgetType
    Five,  // PlanType, PlanSubType, ProjectType, Department, BudgetType
};

enum class BgType
{
    Literal1,       // ('1') as BG_Type
    Literal2,       // ('2') as BG_Type
    RowBudgetType,  // a.BudgetType_Id AS BG_Type
};

enum class Projection
{
    None,
    Wrapper,        // BG_Type ... BT_Amt4
    WrapperWithIds, // the same and Strategic_id, Goals_id, Tactic_id, kpi_id
};

struct Options
{
    bool amountSplit = false;
    // Carry the activity's Detail. A projection wrapper selects Detail, so
    // build() carries it whenever a wrapper is asked for.
    bool detail = false;
    NameLayers layers = NameLayers::Eight;
    BgType bgType = BgType::RowBudgetType;
    Projection projection = Projection::None;
    // Without a wrapper: the only columns to select, by name, in this order
    // (empty: every column). Names of the query's columns written in the
    // code, never text from outside.
    QStringList columns;
    // The filter and order text that closes the statement, as it stands.
    QString closing;
};

QString build(const Options &options);

// The department combo's value that stands for every department.
inline const QString kAllDepartments = QStringLiteral("*****");

// The faculty filter of the action-plan summaries: empty for every
// department; otherwise " where Left(<column>,2)=" + the first two characters
// of the department value as a text literal + " ".
QString facultyFilter(const QString &department, const QString &column);

// The options of the summaries that read the query, from the values of the
// dialog's budget-type and department combo boxes. The values enter the
// closing texts as text literals.
//
// The request summaries by strategy, plan and project and by plan, output and
// project: the fourth amount split, eight name layers, BG_Type '1' for the
// budget type "1" and '2' for any other, filtered on the budget type and,
// unless all departments are asked for, on the department.
Options strategySummary(const QString &budgetType, const QString &department);
Options planSummary(const QString &budgetType, const QString &department);
// The action-plan summaries: the row's own budget type as BG_Type, filtered
// on the faculty (the first two characters of the department value) unless
// all departments are asked for.
Options actionPlan(const QString &department);                // eight layers, no wrapper
Options actionPlanBySource(const QString &department);        // five layers, the wrapper
Options actionPlanByTactic(const QString &department);        // five layers, the wrapper with the ids
Options actionPlanDetailed(const QString &department);        // as by source

} // namespace requestquery
