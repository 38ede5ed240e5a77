#pragma once
// The reports of the demo year as a clerk prints them, for the tests that
// read the filled workbooks back (tst_reportlayout) or print them
// (tst_reportprint): the report's dialog set up and its print button pressed,
// the boxes and the viewer caught by the scripted seams.
#include <QString>

enum class Report {
    AsOf,
    Quarterly,
    MainActivities,
    ByProject,
    BySubActivity,
    BudgetTypes,
    RequestByProject,
    RequestByDepartment,
    RequestByStrategy,
    RequestBySource,
    RequestBySourceStrategy,
    RequestByStrategyPlan,
    RequestByStrategyPlanDepartment,
    RequestByPlanOutput,
    ExpenseByDepartment,
    ExpenseByOutput,
    ExpenseByAccount,
    ExpenseByItem,
    ExpenseByGroup,
    GfCodes,
    TransfersByDepartment,
    AllTransfers,
    PlanResult,
    PlanResultSystemDates,
    ByOutput,
    ByExpenseType,
    Form301,
    Form301Types,
    Form301Range,
    Form301RangeTypes,
    ActionPlan,
    ActionPlanBySource,
    ActionPlanByTactic,
    ActionPlanDetailed,
};

// Fills the report in the report folder (shell::state().gcReportPath, see
// reportfolder.h); answers the file name of the working copy it filled there,
// or an empty text when the report showed a box or no viewer (*why says
// which).
QString fillReport(Report report, QString *why);

// Every report of fillReport with a name for a test's table ("gf codes").
struct NamedReport
{
    const char *name;
    Report report;
};
extern const NamedReport kEveryReport[34];
