/*
 * Reads only the fields() columns of the actionPlan query and lays them out under seven
 * control-break levels. The levels run from strategy down to request project, with header columns
 * 2 to 8 and one activity row per query row. The Field enum must keep the order of fields().
 */
#include "reports/actionplan/strategysummary.h"

#include "reports/core/requestactivityquery.h"

namespace strategysummary {

using namespace actionplan;

namespace {

// kBTotal is 14, so fiveAmounts reads fields 14 to 18: BTotal and BT_Amt1 to BT_Amt4.
enum Field {
    kStrategicId, kStrategicName, kPlanTypeId, kPlanTypeName, kProjectTypeId, kProjectTypeName, kDepId,
    kDepTypeName, kBgType, kDepName, kProjectId, kProjectName, kActNo, kActName, kBTotal
};

QString text(const Row &row, int field)
{
    return textAt(row, field);
}

} // namespace

const QStringList &fields()
{
    // Built once, on the first call; the query's columns and the row positions both come from this
    // list.
    static const QStringList names = {
        QStringLiteral("Strategic_Id"),   QStringLiteral("Strategic_Name"), QStringLiteral("PlanType_Id"),
        QStringLiteral("PlanType_Name"),  QStringLiteral("ProjectType_Id"), QStringLiteral("ProjectType_Name"),
        QStringLiteral("Dep_Id"),         QStringLiteral("DepType_Name"),   QStringLiteral("BG_Type"),
        QStringLiteral("Dep_Name"),       QStringLiteral("Project_Id"),     QStringLiteral("Project_Name"),
        QStringLiteral("Act_No"),         QStringLiteral("Act_Name"),       QStringLiteral("BTotal"),
        QStringLiteral("BT_Amt1"),        QStringLiteral("BT_Amt2"),        QStringLiteral("BT_Amt3"),
        QStringLiteral("BT_Amt4")};
    return names;
}

QString query(const QString &departmentValue)
{
    // Only the columns the sheet reads: the whole query has 62 (every code,
    // name and amount of the activity and its project), and at tens of
    // thousands of rows reading the rest costs more than the query itself.
    requestquery::Options options = requestquery::actionPlan(departmentValue);
    // The query's select list becomes this same list, so each name's position matches its Field
    // index.
    options.columns = fields();
    return requestquery::build(options);
}

RowSet read(ReportRun &run, const QString &departmentValue)
{
    return run.select(query(departmentValue), fields());
}

Layout rows(const RowSet &rows)
{
    Layout layout;
    // Unlike the budget-source summary, the faculty and department names are trimmed here. An
    // empty code becomes groupKey's own key, so rows without a code form a group of their own.
    const QList<BreakLevel> levels = {
        summaryLevel([](const Row &r) { return groupKey(r.value(kStrategicId)); }, 2,
                     [](const Row &r) { return QStringLiteral("ยุทธศาสตร์ : ") + text(r, kStrategicName); }),
        summaryLevel([](const Row &r) { return groupKey(r.value(kPlanTypeId)); }, 3,
                     [](const Row &r) { return QStringLiteral("แผนงาน : ") + text(r, kPlanTypeName); }),
        summaryLevel([](const Row &r) { return groupKey(r.value(kProjectTypeId)); }, 4,
                     [](const Row &r) { return QStringLiteral("โครงการ : ") + text(r, kProjectTypeName); }),
        summaryLevel([](const Row &r) { return groupKey(text(r, kDepId).left(2)); }, 5,
                     [](const Row &r) { return text(r, kDepTypeName).trimmed(); }),
        summaryLevel([](const Row &r) { return groupKey(r.value(kBgType)); }, 6,
                     [](const Row &r) { return budgetSourceName(r.value(kBgType)); }),
        summaryLevel([](const Row &r) { return groupKey(r.value(kDepId)); }, 7,
                     [](const Row &r) { return text(r, kDepName).trimmed(); }),
        summaryLevel([](const Row &r) { return groupKey(r.value(kProjectId)); }, 8,
                     [](const Row &r) { return projectText(r.value(kProjectId), r.value(kProjectName)); }),
    };
    // Five sums per group; rows are written from the frame's first row.
    ControlBreak groups(layout.image, levels, 5, kFirstRow);
    for (const Row &row : rows) {
        const BreakSums amounts = fiveAmounts(row, kBTotal);
        // Every query row gets its own activity row under the groups.
        groups.add(row, amounts, [&](ControlBreak &g) { writeActivityRow(g, row, kActNo, kActName, amounts); });
    }
    // The number of activity rows sizes the planned rows.
    finishLayout(groups, layout, int(rows.size()));
    return layout;
}

} // namespace strategysummary
