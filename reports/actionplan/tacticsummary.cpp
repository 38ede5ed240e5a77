/*
 * Reads the tactic and KPI tables and the activity rows. rows() indexes the two tables by the
 * first row of each key and groups the activities under six levels: strategy, KPI caption, tactic,
 * faculty, budget source and request project. Activities only add to the sums; the finest rows
 * written are the project headers, with the project's totals.
 */
#include "reports/actionplan/tacticsummary.h"

#include "foundation/numbers.h"
#include "reports/core/requestactivityquery.h"

#include <QHash>

namespace tacticsummary {

using namespace actionplan;

namespace {

// kBTotal is 8, so the five amounts are fields 8 to 12.
enum Field { kStrategicId, kTacticId, kKpiId, kDepId, kDepTypeName, kBgType, kProjectId, kProjectName, kBTotal };

// The text of a field for a caption (no value: the empty text).
QString caption(const Row &row, int field)
{
    // A missing value gives the empty text, so the caption is just the prefix.
    return QZ_ASSTRING(row.value(field), QString());
}

// The caption of the first row whose key (exactly, no blank trimmed) is
// `key`; " " when none.
QString firstCaption(const QHash<QString, int> &first, const RowSet &rows, const QString &key,
                     const QString &prefix, int field)
{
    const auto it = first.constFind(key);
    // An unknown key gives a single blank, without the prefix.
    return it == first.constEnd() ? QStringLiteral(" ") : prefix + caption(rows.at(*it), field);
}

QHash<QString, int> byStrategy(const RowSet &tactics)
{
    // A strategy's caption comes from the first tactic whose id begins with it: tactic "0103"
    // files under "01", and field 2 of that tactic row is shown.
    return firstRowByKey(tactics, [](const Row &r) { return textAt(r, 0).left(2); });
}

QHash<QString, int> byId(const RowSet &rows)
{
    // Keyed on the whole text of field 0, blanks included.
    return firstRowByKey(rows, [](const Row &r) { return textAt(r, 0); });
}

const QString kStrategyPrefix = QStringLiteral("ยุทธศาสตร์ : ");
const QString kKpiPrefix = QStringLiteral("ตัวชี้วัด : ");
const QString kTacticPrefix = QStringLiteral("กลยุทธ์ : ");

} // namespace

const QStringList &fields()
{
    static const QStringList names = {
        QStringLiteral("Strategic_Id"), QStringLiteral("Tactic_Id"),    QStringLiteral("kpi_id"),
        QStringLiteral("Dep_Id"),       QStringLiteral("DepType_Name"), QStringLiteral("BG_Type"),
        QStringLiteral("Project_Id"),   QStringLiteral("Project_Name"), QStringLiteral("BTotal"),
        QStringLiteral("BT_Amt1"),      QStringLiteral("BT_Amt2"),      QStringLiteral("BT_Amt3"),
        QStringLiteral("BT_Amt4")};
    return names;
}

QString query(const QString &departmentValue)
{
    return requestquery::build(requestquery::actionPlanByTactic(departmentValue));
}

Data read(ReportRun &run, const QString &departmentValue)
{
    Data data;
    data.tactics = run.select(kTactics);
    data.kpis = run.select(kKpis);
    // The tactic and KPI tables are read without a field list, so their captions are taken by
    // position (field 1 or 2).
    data.rows = run.select(query(departmentValue), fields());
    return data;
}

QString GETSTRATEGIC(const QString &strategyId, const RowSet &tactics)
{
    // Each call builds the whole look-up again; rows() builds its look-ups once instead.
    return firstCaption(byStrategy(tactics), tactics, strategyId, kStrategyPrefix, 2);
}

QString GETKPI(const QString &kpiId, const RowSet &kpis)
{
    return firstCaption(byId(kpis), kpis, kpiId, kKpiPrefix, 1);
}

QString GETTACTIC(const QString &tacticId, const RowSet &tactics)
{
    return firstCaption(byId(tactics), tactics, tacticId, kTacticPrefix, 1);
}

Layout rows(const Data &data)
{
    Layout layout;
    // The look-ups, made once: the first row of each key.
    const QHash<QString, int> strategies = byStrategy(data.tactics);
    const QHash<QString, int> tactics = byId(data.tactics);
    const QHash<QString, int> kpis = byId(data.kpis);
    // Shared by the KPI caption and the tactic level, so both break on the same key.
    const auto tacticKey = [](const Row &r) { return groupKey(r.value(kTacticId)); };

    // The KPI caption row opens and closes with the tactic group (the same
    // key, one level above it) and takes no sums.
    BreakLevel kpiCaption;
    kpiCaption.key = tacticKey;
    kpiCaption.header = [&](SheetImage &image, int at, const Row &r) {
        // The caption uses the KPI id of the row that opens the tactic group, in column 3, the
        // same column as the tactic header.
        image.set(at, 3, firstCaption(kpis, data.kpis, textAt(r, kKpiId), kKpiPrefix, 1));
        return true;
    };

    const QList<BreakLevel> levels = {
        summaryLevel([](const Row &r) { return groupKey(r.value(kStrategicId)); }, 2,
                     [&](const Row &r) {
                         // Strategic_Id is looked up as it stands against the two-character
                         // prefixes of the tactic ids, so "01" matches tactic "0103".
                         return firstCaption(strategies, data.tactics, textAt(r, kStrategicId), kStrategyPrefix, 2);
                     }),
        kpiCaption,
        summaryLevel(tacticKey, 3,
                     [&](const Row &r) {
                         return firstCaption(tactics, data.tactics, textAt(r, kTacticId), kTacticPrefix, 1);
                     }),
        summaryLevel([](const Row &r) { return groupKey(textAt(r, kDepId).left(2)); }, 4,
                     [](const Row &r) { return textAt(r, kDepTypeName); }),
        summaryLevel([](const Row &r) { return groupKey(r.value(kBgType)); }, 5,
                     [](const Row &r) { return budgetSourceName(r.value(kBgType)); }),
        summaryLevel([](const Row &r) { return groupKey(r.value(kProjectId)); }, 6,
                     [](const Row &r) { return projectText(r.value(kProjectId), r.value(kProjectName)); }),
    };
    ControlBreak groups(layout.image, levels, 5, kFirstRow);
    // add without a writer: activities only add to the sums, and no activity row is written.
    for (const Row &row : data.rows)
        groups.add(row, fiveAmounts(row, kBTotal));
    // The number of activity rows, not of written rows, sizes the planned rows.
    finishLayout(groups, layout, int(data.rows.size()));
    return layout;
}

} // namespace tacticsummary
