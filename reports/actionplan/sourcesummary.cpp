/*
 * Reads the actionPlanBySource query into rows in the order of fields(). rows() feeds those rows
 * through a control break of five levels, writes one row per activity and, when given a detail
 * function, that activity's detail in column 14.
 */
#include "reports/actionplan/sourcesummary.h"

#include "reports/core/requestactivityquery.h"

namespace sourcesummary {

using namespace actionplan;

namespace {

// Indexes into fields() and must keep its order. kBTotal is 10, so BT_Amt1 to BT_Amt4 are 11 to
// 14, and kDetail is 15, the Detail that the detailed list appends last.
enum Field {
    kBgType, kDepId, kBudgetTypeId, kProjectId, kDepTypeName, kBudgetTypeName, kDepName, kProjectName, kActNo,
    kActName, kBTotal, kDetail = kBTotal + 5
};

} // namespace

const QStringList &fields(bool detail)
{
    // Built once; the returned references stay valid for the whole program.
    static const QStringList names = {
        QStringLiteral("BG_Type"),         QStringLiteral("Dep_Id"),   QStringLiteral("BudgetType_Id"),
        QStringLiteral("Project_Id"),      QStringLiteral("DepType_Name"), QStringLiteral("BudgetType_Name"),
        QStringLiteral("Dep_Name"),        QStringLiteral("Project_Name"), QStringLiteral("Act_No"),
        QStringLiteral("Act_Name"),        QStringLiteral("BTotal"),   QStringLiteral("BT_Amt1"),
        QStringLiteral("BT_Amt2"),         QStringLiteral("BT_Amt3"),  QStringLiteral("BT_Amt4")};
    static const QStringList withDetail = names + QStringList{QStringLiteral("Detail")};
    return detail ? withDetail : names;
}

QString query(const QString &departmentValue)
{
    // The detailed summary reads the same text (its wrapper carries Detail).
    return requestquery::build(requestquery::actionPlanBySource(departmentValue));
}

RowSet read(ReportRun &run, const QString &departmentValue, bool detail)
{
    // The field list gives each column's position in a row, which the Field indexes depend on.
    return run.select(query(departmentValue), fields(detail));
}

Layout rows(const RowSet &rows, const DetailText &detailText)
{
    Layout layout;
    // The outermost key first, with header columns 2 to 6; a faculty key is the first two
    // characters of Dep_Id, e.g. "12345" gives "12".
    const QList<BreakLevel> levels = {
        summaryLevel([](const Row &r) { return groupKey(r.value(kBgType)); }, 2,
                     [](const Row &r) { return budgetSourceName(r.value(kBgType)); }),
        summaryLevel([](const Row &r) { return groupKey(textAt(r, kDepId).left(2)); }, 3,
                     [](const Row &r) { return textAt(r, kDepTypeName); }),
        summaryLevel([](const Row &r) { return groupKey(r.value(kBudgetTypeId)); }, 4,
                     [](const Row &r) { return textAt(r, kBudgetTypeName); }),
        summaryLevel([](const Row &r) { return groupKey(r.value(kDepId)); }, 5,
                     [](const Row &r) { return textAt(r, kDepName); }),
        summaryLevel([](const Row &r) { return groupKey(r.value(kProjectId)); }, 6,
                     [](const Row &r) { return projectText(r.value(kProjectId), r.value(kProjectName)); }),
    };
    // Five sums per group; rows are written from the frame's first row.
    ControlBreak groups(layout.image, levels, 5, kFirstRow);
    for (const Row &row : rows) {
        // BTotal, then BT_Amt1 to BT_Amt4 (fields 10 to 14).
        const BreakSums amounts = fiveAmounts(row, kBTotal);
        groups.add(row, amounts, [&](ControlBreak &g) {
            const int at = writeActivityRow(g, row, kActNo, kActName, amounts);
            // The detail function is called once per activity row, in row order, and only in the
            // detailed form.
            if (detailText)
                g.image().set(at, kDetailColumn, detailText(row.value(kDetail)));
        });
    }
    // The number of activity rows sizes the planned rows.
    finishLayout(groups, layout, int(rows.size()));
    return layout;
}

} // namespace sourcesummary
