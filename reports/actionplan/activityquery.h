#pragma once
// The request-activity query as the action-plan summaries ask for it: the
// request activities of the budget-request database (DB_MIS2) with their
// request project, the names of the project's codes and the faculty, built
// from fixed pieces of SQL text. A pure function of its options.
#include <QString>

namespace actionplan {

struct ActivityQuery
{
    enum class Names
    {
        Eight, // strategy, goal, tactic, plan, output, project, department, budget type
        Five,  // plan, output, project, department, budget type
    };
    enum class Wrapper
    {
        None,    // every column of the faculty layer
        Narrow,  // the columns the summaries by budget source read
        WithIds, // those and the strategy, goal, tactic and KPI ids
    };
    bool detail = false; // carries the activity's Detail
    Names names = Names::Eight;
    Wrapper wrapper = Wrapper::None;
    // Filter and order, after the query (the faculty layer is "a" without a
    // wrapper; with one the columns carry no alias).
    QString closing;
};

// BTotal is the sum of the nine requested amounts, each missing amount taken
// as 0; BG_Type is the activity's own budget type.
QString activityQuery(const ActivityQuery &options);

} // namespace actionplan
