/*
 * print connects to DB_MIS2, and read runs the request-activity query for the chosen budget type
 * and department. rows turns the result into five nested header levels, whose sums come from
 * projectsummary. With no rows it shows the no-data box; otherwise fill plans, writes and shows
 * the sheet.
 */
#include "reports/request/strategysummary.h"

#include "reports/core/requestactivityquery.h"

using projectsummary::headerLevel;

namespace bystrategy {

namespace {

// These are row indices in the order of fields(). The amount fields start at kAmounts, after the
// ten named fields.
enum {
    kStrategy,
    kStrategyName,
    kPlan,
    kPlanName,
    kProject,
    kProjectName,
    kDep,
    kDepName,
    kRequest,
    kRequestName,
    kAmounts
};

} // namespace

QString sql(const Input &in)
{
    return requestquery::build(requestquery::strategySummary(in.budgetType, in.department));
}

QStringList fields()
{
    return QStringList{QStringLiteral("Strategic_Id"),   QStringLiteral("Strategic_Name"),
                       QStringLiteral("PlanType_Id"),    QStringLiteral("PlanType_Name"),
                       QStringLiteral("ProjectType_Id"), QStringLiteral("ProjectType_Name"),
                       QStringLiteral("Dep_Id"),         QStringLiteral("Dep_Name"),
                       QStringLiteral("Project_Id"),     QStringLiteral("Project_Name")}
           + projectsummary::amountFields();
}

RowSet read(ReportRun &run, const Input &in)
{
    return run.select(sql(in), fields());
}

SheetImage rows(const RowSet &data, const Input &in)
{
    SheetImage image;
    projectsummary::writeTitles(image, in);
    // The department and request-project levels share column 4, and request rows are marked by
    // their leading "  - ". For example, Project_Id " 12 " with the name "X" gives "  - 12 X".
    const QList<BreakLevel> levels{
        headerLevel(kStrategy, 1, [](const Row &r) { return QStringLiteral("ยุทธศาสตร์ : ") + textAt(r, kStrategyName); }),
        headerLevel(kPlan, 2, [](const Row &r) { return textAt(r, kPlanName); }),
        headerLevel(kProject, 3, [](const Row &r) { return textAt(r, kProjectName); }),
        headerLevel(kDep, 4, [](const Row &r) { return textAt(r, kDepName).trimmed(); }),
        headerLevel(kRequest, 4,
              [](const Row &r) {
                  return QStringLiteral("  - ") + textAt(r, kRequest).trimmed() + QLatin1Char(' ')
                         + textAt(r, kRequestName);
              }),
    };
    projectsummary::writeGroups(image, data, levels, kAmounts);
    return image;
}

void print(ReportRun &run, const Input &in)
{
    run.connect(std::make_unique<DB_MIS2>());
    const RowSet data = read(run, in);
    if (data.isEmpty())
        return run.noData();
    // The number of activity rows read, not the number of header rows, drives the row plan.
    projectsummary::fill(run, kFrame, int(data.size()), rows(data, in));
}

} // namespace bystrategy
