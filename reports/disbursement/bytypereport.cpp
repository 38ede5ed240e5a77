#include "reports/disbursement/bytypereport.h"

#include "foundation/numbers.h"
#include "reports/core/controlbreak.h"
#include "reports/core/codenames.h"
#include "reports/core/quartercolumns.h"
#include "reports/disbursement/reportsql.h"
#include "reports/disbursement/rowconventions.h"

#include <QHash>
#include <algorithm>
#include <functional>

namespace bytype {

namespace {

using namespace reportsql;
using Values = BreakSums;

const QString kAmountsSelect = QStringLiteral(
    "select Left(act_id,1) AS BudgetType_Id,dep_id,sum(Budget_Amt) AS Budget_Amt,"
    "sum(TransferIn_Amt) AS TransferIn_Amt,sum(TransferOut_Amt) AS TransferOut_Amt,"
    "sum(Budget_Amt+TransferIn_Amt-TransferOut_Amt) AS Balance_Amt,0.00 AS Paid_Amt");
const QString kQuarterAmountsSelect = QStringLiteral(
    "select Left(act_id,1) AS BudgetType_Id,dep_id,sum(Budget_Amt) AS Budget_Amt,"
    "sum(TransferIn_Amt) AS TransferIn_Amt,sum(TransferOut_Amt) AS TransferOut_Amt,"
    "sum(Budget_Amt+TransferIn_Amt-TransferOut_Amt) AS Balance_Amt,0.00 AS Paid1_Amt,0.00 AS Paid2_Amt,"
    "0.00 AS Paid3_Amt,0.00 AS Paid4_Amt");
const QString kAllTypesTail = QStringLiteral(" from mis.Activity group by Left(act_id,1),dep_id");
const QString kTypesHead = QStringLiteral(" from mis.Activity where Left(act_id,1) in (");
const QString kTypesTail = QStringLiteral(") group by Left(act_id,1),dep_id");
// Disbursed per budget type and department up to the as-of date, the sums
// per sub-activity taken by SqlDialect::satangSum; ends with the opening
// quote of the date's comparison.
QString paidHead(const dbaccess::SqlDialect &sql)
{
    return QStringLiteral("select Left(p.act_id,1) AS BudgetType_Id,a.dep_id,sum(p.Cut_Amt) AS Paid_Amount ")
        + paidPerActivityFrom(sql) + QStringLiteral("CutPaid_Date<='");
}
const QString kPaidByTypeDep = QStringLiteral("group by Left(p.act_id,1),a.dep_id");
const QString kPaidAllTail = QStringLiteral("'") + kPaidPerActivityJoin + kPaidByTypeDep;
const QString kPaidTypesMiddle = QStringLiteral("' and Left(act_id,1) IN (");
const QString kPaidTypesTail = QStringLiteral(")") + kPaidPerActivityJoin + kPaidByTypeDep;
// Disbursed per budget type and department in each of the four quarters
// ending on ends[0..3] (the first from the beginning), as fields 3 to 6: one
// pass over the disbursements up to the last end, summed per sub-activity
// and quarter before the join, instead of one read per quarter. A type and
// department without disbursements in a quarter gets 0.00 for it, which adds
// nothing. The sums per sub-activity are taken by SqlDialect::satangSum.
// Ends with the opening quote of the last end's comparison, as paidHead
// does.
QString quarterPaidHead(const QStringList &ends, const dbaccess::SqlDialect &sql)
{
    QStringList perType, perActivity;
    for (int q = 0; q < 4; ++q) {
        perType << QStringLiteral("sum(p.Cut_Amt%1) AS Paid%1_Amount").arg(q + 1);
        const QString from = q == 0 ? QString() : QStringLiteral("CutPaid_Date>'%1' and ").arg(ends[q - 1]);
        perActivity << sql.satangSum(
                           QStringLiteral("case when %1CutPaid_Date<='%2' then Cut_Amt else 0.00 end").arg(from, ends[q]))
                           + QStringLiteral(" AS Cut_Amt%1").arg(q + 1);
    }
    return QStringLiteral("select Left(p.act_id,1) AS BudgetType_Id,a.dep_id,") + perType.join(QLatin1Char(','))
        + QStringLiteral(" from (select Budget_Year,act_id,") + perActivity.join(QLatin1Char(','))
        + QStringLiteral(" from mis.ActivityPaid where CAST(chk AS VARCHAR(255)) not IN ('x','X') and CutPaid_Date<='")
        + ends[3];
}

// Fields of an amounts row (from 0): 2 budget, 3 transfer in, 4 transfer out,
// 5 net budget, 6 disbursed (as of) or 6..9 the four quarters.
enum { kBudget = 2, kTransferIn, kTransferOut, kNet, kPaid };

// Budget-type letter followed by the department id: the key under which a
// department row of a type section finds its main activities.
QString mainKey(const Row &r)
{
    return textAt(r, 0).left(1) + textAt(r, 1);
}

// Main activities by type letter, department and main-activity id, each
// row's key made once. Rows of equal keys keep the order of the main
// activity id, a missing department before an empty one, then the
// department: the order in which the grouped select gave them.
void sortMains(RowSet &mains)
{
    struct Key
    {
        QString text, main;
        bool hasDep;
        QString dep;
        int at;
    };
    QVector<Key> keys;
    keys.reserve(mains.size());
    for (int i = 0; i < mains.size(); ++i) {
        const Row &m = mains.at(i);
        keys.append({mainKey(m) + textAt(m, 0), textAt(m, 0), !isEmptyValue(m.value(1)), textAt(m, 1), i});
    }
    // Each field compared once (std::tie would compare equal keys twice).
    std::sort(keys.begin(), keys.end(), [](const Key &a, const Key &b) {
        if (const int c = a.text.compare(b.text))
            return c < 0;
        if (const int c = a.main.compare(b.main))
            return c < 0;
        if (a.hasDep != b.hasDep)
            return !a.hasDep;
        if (const int c = a.dep.compare(b.dep))
            return c < 0;
        return a.at < b.at;
    });
    RowSet sorted;
    sorted.reserve(mains.size());
    for (const Key &k : std::as_const(keys))
        sorted.append(std::move(mains[k.at]));
    mains = std::move(sorted);
}

// The disbursed sums per year and sub-activity (year, id, amount) into the
// main activities that mainActivitiesOf made of `subs`, and per type and
// department into the amounts rows: as the sums joined to the sub-activities
// (by year and id) and grouped per main activity and department in SQL. A
// sum of no sub-activity has no department and goes to the main activity of
// its id's first 8 characters without a department, if there is one. A main
// activity without a department takes only the sums of that group, not those
// of the one with an empty department.
void addDisbursedToMains(Data &data, const RowSet &subPaid, const RowSet &subs, const QVector<int> &groupOfSub)
{
    QHash<QString, int> withoutDepartment;
    for (int g = 0; g < data.mains.size(); ++g)
        if (isEmptyValue(data.mains.at(g).value(1)))
            withoutDepartment.insert(textAt(data.mains.at(g), 0), g);
    const QVector<int> subOf = subActivityOf(subPaid, subs, 0, 1);
    QVector<Amount> paid(data.mains.size());
    QVector<bool> anyPaid(data.mains.size(), false);
    // Rows {main id, department, amount} for the sums per type and department.
    RowSet perMain;
    for (int k = 0; k < subPaid.size(); ++k) {
        const Row &s = subPaid.at(k);
        int g = -1;
        if (subOf.at(k) >= 0) {
            g = groupOfSub.at(subOf.at(k));
        } else {
            const auto it = withoutDepartment.constFind(textAt(s, 1).left(8));
            if (it != withoutDepartment.cend())
                g = *it;
        }
        if (g < 0) {
            perMain.append(Row{Value(textAt(s, 1).left(8)), Value(), amountAt(s, 2).toValue()});
            continue;
        }
        paid[g] += amountAt(s, 2);
        anyPaid[g] = true;
    }
    for (int g = 0; g < data.mains.size(); ++g) {
        if (!anyPaid.at(g))
            continue;
        Row &m = data.mains[g];
        m[kPaid] = (amountAt(m, kPaid) + paid.at(g)).toValue();
        perMain.append(Row{m.at(0), m.at(1), paid.at(g).toValue()});
    }
    // The sums per type and department are those of the main activities
    // (of every type: the amounts rows hold only the chosen ones).
    mergeDisbursed(data.amounts, disbursedPerIdPrefix(perMain, 1), kPaid);
}

// Values of the as-of reports: budget, transfer in, transfer out, net,
// disbursed, remaining balance.
Values asOfValues(const Row &r)
{
    const Figures f = figuresAt(r, kBudget);
    return {f.budget, f.transferIn, f.transferOut, f.net, f.disbursed, f.remaining()};
}

// Columns 3 to 9: the five amounts, percent disbursed, remaining balance. A
// header row's remaining balance is its own sum of remaining balances.
void writeAsOfValues(SheetImage &image, int row, const Values &v)
{
    writeFigures(image, row, 3, Figures{v[0], v[1], v[2], v[3], v[4]});
}

// Values of the quarterly report: the nine sums of the quarter columns.
Values quarterValues(const Row &r)
{
    return quarterly::quarterSumsAt(r, kBudget);
}

struct Layout
{
    int lastColumn = 9;
    int valueCount = 6;
    std::function<Values(const Row &amounts)> valuesOf;
    std::function<void(SheetImage &, int row, const Values &)> writeValues;
    // The held faculty key at the start of each section.
    QString startFacultyKey;
    // Rows of its own after a department row of a type section.
    std::function<void(ControlBreak &, const QString &typeId, const QString &depId)> afterDepartment;
};

// The sections of the sheet from row 5 on.
void writeSections(SheetImage &image, const Layout &layout, const Data &data, const QList<PrintedType> &types)
{
    QHash<QString, QVariant> facultyNames; // first row per faculty id
    for (const Row &f : data.faculties) {
        const QString id = textAt(f, 0);
        if (!facultyNames.contains(id))
            facultyNames.insert(id, f.value(1));
    }
    const QHash<QString, int> amountRow = firstRowByKey(data.amounts, keyOfFields12);
    QVector<Values> departmentSums(data.departments.size(), Values(layout.valueCount));

    // The faculty level: the first two characters of the department id,
    // compared exactly; a header row only for a faculty of the faculty list.
    BreakLevel faculty;
    faculty.key = [](const Row &dep) { return textAt(dep, 0).left(2); };
    faculty.sentinel = layout.startFacultyKey;
    faculty.match = BreakLevel::Match::Exact;
    faculty.header = [&](SheetImage &img, int at, const Row &dep) {
        const auto it = facultyNames.constFind(textAt(dep, 0).left(2));
        if (it == facultyNames.cend())
            return false;
        img.set(at, 2, *it);
        return true;
    };
    faculty.boldFrom = 2;
    faculty.boldTo = layout.lastColumn;
    faculty.writeSums = layout.writeValues;
    faculty.outline = true;

    int next = 5;
    auto section = [&](const QString *typeId, const QString &caption) {
        const int header = next;
        image.set(header, 1, caption);
        image.bold(header, 1, layout.lastColumn);
        ControlBreak faculties(image, {faculty}, layout.valueCount, header + 1);
        for (int d = 0; d < data.departments.size(); ++d) {
            const Row &dep = data.departments.at(d);
            const QString depId = textAt(dep, 0);
            Values values;
            if (typeId) {
                const auto it = amountRow.constFind(*typeId + depId);
                if (it == amountRow.cend())
                    continue;
                values = layout.valuesOf(data.amounts.at(*it));
                for (int i = 0; i < values.size(); ++i)
                    departmentSums[d][i] += values.at(i);
            } else {
                values = departmentSums.at(d);
            }
            faculties.add(dep, values, [&](ControlBreak &br) {
                image.set(br.nextRow(), 2, QStringLiteral("    ") + textAt(dep, 1));
                layout.writeValues(image, br.nextRow(), values);
                br.advance();
                if (typeId && layout.afterDepartment)
                    layout.afterDepartment(br, *typeId, depId);
            });
        }
        faculties.finish();
        layout.writeValues(image, header, faculties.grandSums());
        faculties.advance(); // the empty row that ends the section
        image.group(header + 1, faculties.nextRow() - 1);
        next = faculties.nextRow();
    };
    for (const PrintedType &t : types)
        section(&t.id, t.name);
    section(nullptr, allTypesCaption());
}

} // namespace

QString allTypesCaption()
{
    return QStringLiteral("** รวมทุกแหล่งงบประมาณ **");
}

const TemplateFrame &frame(Kind kind)
{
    return kind == Kind::Quarterly ? templateframes::BGReport2 : templateframes::BGReport1;
}

QString templateName(Kind kind)
{
    return frame(kind).templateName.toString();
}

QString copyName(Kind kind)
{
    return frame(kind).copyName.toString();
}

Data read(ReportRun &run, const Input &in)
{
    Data data;
    const QString typeTail = in.allTypes ? kAllTypesTail : kTypesHead + in.typeList + kTypesTail;
    const QString paidTail = in.allTypes ? kPaidAllTail : kPaidTypesMiddle + in.typeList + kPaidTypesTail;
    const dbaccess::SqlDialect sql = run.db().sqlDialect();
    // The selects of a report run at the same time, each on a connection of
    // its own; the disbursed sums, the longest, on the run's.
    if (in.kind == Kind::Quarterly) {
        QList<RowSet> sets = run.selectTogether(
            {quarterPaidHead(quarterEnds(in.budgetYear), sql) + paidTail, kFaculties, kDepartments,
             kQuarterAmountsSelect + typeTail});
        const RowSet &paid = sets.at(0);
        data.faculties = std::move(sets[1]);
        data.departments = std::move(sets[2]);
        data.amounts = std::move(sets[3]);
        for (int q = 0; q < 4; ++q)
            mergeDisbursed(data.amounts, paid, kPaid + q, keyOfFields12, 2 + q);
        return data;
    }
    const bool withMain = in.kind == Kind::WithMainActivities;
    const QString faculties = withMain ? kFaculties : kFacultiesWithBlankIds;
    if (!withMain) {
        QList<RowSet> sets = run.selectTogether(
            {paidHead(sql) + in.asOfSql + paidTail, faculties, kDepartments, kAmountsSelect + typeTail});
        data.faculties = std::move(sets[1]);
        data.departments = std::move(sets[2]);
        data.amounts = std::move(sets[3]);
        mergeDisbursed(data.amounts, sets.at(0), kPaid);
        return data;
    }
    // The main activities and their disbursed sums from the sub-activities,
    // summed in memory: the rows of kMainActivities and kMainPaidHead
    // without grouping and joining the sub-activities in SQL.
    QList<RowSet> sets = run.selectTogether(
        {paidPerActivitySelect(sql) + QStringLiteral("CutPaid_Date<='") + in.asOfSql + QStringLiteral("'")
             + kPaidPerActivityGroup,
         faculties, kDepartments, kAmountsSelect + typeTail, kSubActivityAmounts, CodeNames::selectAll(kMainActivityNames)});
    data.faculties = std::move(sets[1]);
    data.departments = std::move(sets[2]);
    data.amounts = std::move(sets[3]);
    const RowSet &subs = sets.at(4);
    CodeNames mainNames(run, kMainActivityNames, sets.at(5));
    QVector<int> groupOfSub;
    data.mains = mainActivitiesOf(subs, {1, 2, 3, 4, 5}, mainNames, &groupOfSub);
    addDisbursedToMains(data, sets.at(0), subs, groupOfSub);
    sortMains(data.mains);
    return data;
}

int plannedRows(const Data &data, const Input &in)
{
    const int t = int(in.printed.size()), f = int(data.faculties.size());
    return 2 * t * f + t + int(data.amounts.size()) + int(data.mains.size()) + 1;
}

SheetImage rows(const Data &data, const Input &in)
{
    SheetImage image;
    image.set(2, 1, ReportRun::asOfHeading(in.asOfText));
    Layout layout;
    if (in.kind == Kind::Quarterly) {
        layout.lastColumn = 17;
        layout.valueCount = 9;
        layout.valuesOf = quarterValues;
        layout.writeValues = quarterly::writeQuarterColumns;
        layout.startFacultyKey = QStringLiteral("XX");
    } else {
        layout.lastColumn = 9;
        layout.valueCount = 6;
        layout.valuesOf = asOfValues;
        layout.writeValues = writeAsOfValues;
        // Longer than any two-character faculty id: equals none of them.
        layout.startFacultyKey = QStringLiteral("---");
    }
    QHash<QString, int> firstMain;
    if (in.kind == Kind::WithMainActivities) {
        firstMain = firstRowByKey(data.mains, mainKey);
        layout.afterDepartment = [&](ControlBreak &br, const QString &typeId, const QString &depId) {
            const auto it = firstMain.constFind(typeId + depId);
            if (it == firstMain.cend())
                return;
            const int first = br.nextRow();
            for (int i = *it; i < data.mains.size() && mainKey(data.mains.at(i)) == typeId + depId; ++i) {
                const Row &m = data.mains.at(i);
                // A main activity without a name in mis.ActivityType shows its id.
                const QString name = isEmptyValue(m.value(7)) ? textAt(m, 0) : textAt(m, 7);
                const int row = br.nextRow();
                image.set(row, 2, QStringLiteral("        - ") + name);
                writeAsOfValues(image, row, asOfValues(m));
                br.advance();
            }
            image.group(first, br.nextRow() - 1);
        };
    }
    writeSections(image, layout, data, in.printed);
    return image;
}

} // namespace bytype
