/*
 * Reads the figures of the quarterly disbursement breakdown and lays them out as a sheet image.
 * read selects the faculties, the departments, the breakdown names and per-group sums from
 * mis.Activity, then runs one query for the quarterly disbursements, which mergeQuarters adds into
 * those sums by group and department. rows walks the selected budget types, each type's breakdowns
 * and the departments in dep_id order. For each type and breakdown it writes a bold row, and for
 * each faculty a plain row, while filling per-breakdown, per-faculty slots that the closing block
 * uses. The Kind picks the group key, the breakdown table, the merge key and the rule for which
 * faculties the closing block lists.
 */
#include "reports/quarterly/breakdownreport.h"

#include "foundation/numbers.h"

#include <QHash>
#include <QVector>

namespace breakdown {

namespace {

// The group key as each report selects and groups it.
QString groupKey(Kind kind)
{
    // The expense-type key is two characters, the first and the eleventh of act_id: for act_id
    // "A123456789B" it is "AB". Both kinds' keys therefore begin with the type letter that
    // typeFilter tests.
    return kind == Kind::ByOutput ? QStringLiteral("Left(act_id,4)") : QStringLiteral("Left(act_id,1)+substring(act_id,11,1)");
}

QString groupAlias(Kind kind)
{
    return kind == Kind::ByOutput ? QStringLiteral(" AS PlanSubType_Id") : QStringLiteral(" AS PaidType_Id");
}

const QString kFaculties = QStringLiteral(
    "select left(dep_id,2) as dep_id,dep_name from mis.Department where (dep_id like '%000' or dep_id like '%00 ')");
const QString kDepartmentsHead = QStringLiteral(
    "select a.dep_id,b.dep_name,sum(isnull(a.Budget_Amt,0.00)+isnull(a.TransferIn_Amt,0.00)-isnull(a.TransferOut_Amt,0.00)) "
    "AS Balance_Amt from mis.Activity a left join mis.Department b on a.dep_id=b.dep_id ");
const QString kDepartmentsTail = QStringLiteral("group by a.dep_id,b.dep_name order by a.dep_id");

// Nine sums of a group: budget, in, out, net, quarters 1-4, remaining.
using Sums = QVector<Amount>;
// Every Sums vector holds kSums amounts, and add and writeSums index up to that count, so each one
// is built as Sums(kSums).
constexpr int kSums = quarterly::kQuarterSums;

Sums sumsOf(const Row &r)
{
    return quarterly::quarterSumsAt(r, kBudget);
}

void add(Sums &into, const Sums &s)
{
    for (int i = 0; i < kSums; ++i)
        into[i] += s[i];
}

// Columns 3 to 17.
void writeSums(SheetImage &image, int row, const Sums &s)
{
    quarterly::writeQuarterColumns(image, row, s);
}

// The group text (upper-cased for the expense-type kind) followed by dep_id; mergeQuarters keys
// both the paid rows and the sums rows this way.
QString mergeKey(const Row &r, Kind kind)
{
    const QString group = textAt(r, 0);
    return (kind == Kind::ByExpenseType ? group.toUpper() : group) + textAt(r, 1);
}

} // namespace

QString caption(Kind kind)
{
    return kind == Kind::ByOutput ? QStringLiteral("รายงานการตัดจ่ายงบประมาณ (แยกตามผลผลิต)")
                                  : QStringLiteral("รายงานการตัดจ่ายงบประมาณ (แยกตามหมวดรายจ่าย)");
}

QString closingCaption()
{
    return QStringLiteral("** รวมทุกแหล่งงบประมาณ **");
}

QString templateName()
{
    return kFrame.templateName.toString();
}

QString copyName()
{
    return kFrame.copyName.toString();
}

// Only the first paid row of each key is used. A sums row without a match keeps its zero quarters,
// and a paid row without a sums row is dropped.
void mergeQuarters(RowSet &sums, const RowSet &paid, Kind kind)
{
    const QHash<QString, int> first = firstRowByKey(paid, [kind](const Row &r) { return mergeKey(r, kind); });
    for (Row &r : sums) {
        const auto it = first.constFind(mergeKey(r, kind));
        if (it == first.cend())
            continue;
        const Row &p = paid.at(*it);
        // A paid row holds the group, dep_id and the four quarters in fields 2 to 5; each quarter
        // is added into kPaid1 onward and stored as a double.
        for (int q = 0; q < 4; ++q)
            r[kPaid1 + q] = (amountAt(r, kPaid1 + q) + amountAt(p, 2 + q)).toDouble();
    }
}

Data read(ReportRun &run, const Input &in)
{
    Data data;
    const QString key = groupKey(in.kind);
    // Empty when every type is read. Otherwise in.typeList goes inside the IN list as it stands,
    // so it must already be an SQL list of type letters.
    const QString typeFilter = in.allTypes ? QString() : QStringLiteral("Left(act_id,1) in (") + in.typeList + QLatin1Char(')');
    // Departments are narrowed by type only for the expense-type kind; the output kind reads every
    // department.
    const QString departments = in.kind == Kind::ByExpenseType && !in.allTypes
        ? kDepartmentsHead + QStringLiteral("where Left(a.act_id,1) IN (") + in.typeList + QStringLiteral(") ") + kDepartmentsTail
        : kDepartmentsHead + kDepartmentsTail;
    const QString breakdowns = in.kind == Kind::ByOutput
        ? QStringLiteral("select PlanSubType_Id,PlanSubType_Name from mis.PlanSubType order by PlanSubType_Id")
        : QStringLiteral("select PaidType_Id,PaidType_Name from mis.PaidType order by PaidType_Id");
    data.faculties = run.select(kFaculties);
    // The two kinds call select for the departments and the breakdowns in opposite order.
    if (in.kind == Kind::ByOutput) {
        data.departments = run.select(departments);
        data.breakdowns = run.select(breakdowns);
    } else {
        data.breakdowns = run.select(breakdowns);
        data.departments = run.select(departments);
    }
    data.sums = run.select(
        QStringLiteral("select ") + key + groupAlias(in.kind)
        + QStringLiteral(",dep_id,sum(isnull(Budget_Amt,0.00)) AS Budget_Amt,sum(isnull(TransferIn_Amt,0.00)) AS TransferIn_Amt,"
                         "sum(isnull(TransferOut_Amt,0.00)) AS TransferOut_Amt,"
                         "sum(isnull(Budget_Amt,0.00)+isnull(TransferIn_Amt,0.00)-isnull(TransferOut_Amt,0.00)) AS Balance_Amt,"
                         "0.00 AS Paid1_Amt,0.00 AS Paid2_Amt,0.00 AS Paid3_Amt,0.00 AS Paid4_Amt from mis.Activity ")
        + (typeFilter.isEmpty() ? QString() : QStringLiteral("where ") + typeFilter + QLatin1Char(' '))
        + QStringLiteral("group by ") + key + QStringLiteral(",dep_id"));

    // The four quarters in one pass: quarter 1 up to its end (no lower
    // bound), each later one after the end of the one before. The
    // disbursements (cancelled ones left out, as the disbursement view does)
    // are summed per sub-activity first, on the index that covers them, and
    // only those sums meet the sub-activities for their department.
    const QStringList ends = quarterEnds(in.budgetYear);
    QStringList quarters, sums;
    for (int q = 0; q < 4; ++q) {
        // With ends e1 to e4, quarter 1 is CutPaid_Date<=e1 and quarter 3 is e2<CutPaid_Date<=e3,
        // so a date falls into at most one window.
        const QString window = q == 0 ? QStringLiteral("CutPaid_Date<='%1'").arg(ends[0])
                                      : QStringLiteral("CutPaid_Date>'%1' and CutPaid_Date<='%2'").arg(ends[q - 1], ends[q]);
        quarters << QStringLiteral("sum(case when %1 then isnull(Cut_Amt,0.00) else 0.00 end) AS Paid%2_Amt").arg(window).arg(q + 1);
        sums << QStringLiteral("sum(p.Paid%1_Amt) AS Paid%1_Amt").arg(q + 1);
    }
    QString paidKey = key;
    // QString::replace changes every occurrence, so the expense-type key becomes
    // Left(p.act_id,1)+substring(p.act_id,11,1) for the outer select over the subquery.
    paidKey.replace(QStringLiteral("act_id"), QStringLiteral("p.act_id"));
    // The inner where clause bounds all four windows by the last quarter end. A sum whose
    // sub-activity is missing from mis.Activity meets a null a.dep_id and forms a group of its
    // own.
    const RowSet paid = run.select(
        QStringLiteral("select ") + paidKey + groupAlias(in.kind) + QStringLiteral(",a.dep_id,") + sums.join(QLatin1Char(','))
        + QStringLiteral(" from (select Budget_Year,act_id,") + quarters.join(QLatin1Char(','))
        + QStringLiteral(" from mis.ActivityPaid where chk not IN ('x','X') and CutPaid_Date<='") + ends[3]
        + QStringLiteral("' group by Budget_Year,act_id) p left join mis.Activity a on a.Budget_Year=p.Budget_Year and a.act_id=p.act_id")
        + (typeFilter.isEmpty() ? QString() : QStringLiteral(" where Left(p.act_id,1) IN (") + in.typeList + QLatin1Char(')'))
        + QStringLiteral(" group by ") + paidKey + QStringLiteral(",a.dep_id"));
    // Every quarter is merged, also when nothing was disbursed in quarter 1.
    mergeQuarters(data.sums, paid, in.kind);
    return data;
}

SheetImage rows(const Data &data, const Input &in)
{
    SheetImage image;
    image.set(1, 1, caption(in.kind));
    image.set(2, 1, ReportRun::asOfHeading(in.asOfText));

    // Keyed by the group text and dep_id exactly as they stand; the lookup below joins type id,
    // breakdown id and dep_id, so the first two must together spell the group text.
    const QHash<QString, int> sumRow = firstRowByKey(data.sums, [](const Row &r) { return textAt(r, 0) + textAt(r, 1); });
    const QHash<QString, int> facultyAt = firstRowByKey(data.faculties, [](const Row &r) { return textAt(r, 0); });
    const int b = int(data.breakdowns.size()), f = int(data.faculties.size());
    // Sums per breakdown and faculty over every selected type; a department
    // whose faculty is not in the list has no slot.
    QVector<QVector<Sums>> facultySlots(b, QVector<Sums>(f, Sums(kSums)));

    // Writes the text into the given column and bolds the row from column 1 to kLastColumn.
    auto header = [&](int row, int column, const QString &text) {
        image.set(row, column, text);
        image.bold(row, 1, kLastColumn);
    };
    int next = kFirstRow;
    for (const quarterly::BudgetType &type : in.selected) {
        const int typeRow = next++;
        header(typeRow, 1, type.name);
        Sums typeSums(kSums);
        for (int bi = 0; bi < b; ++bi) {
            const Row &bd = data.breakdowns.at(bi);
            const int breakdownRow = next++;
            header(breakdownRow, 2, textAt(bd, 1));
            Sums breakdownSums(kSums), facultySums(kSums);
            // Holds the faculty code of the department before. A change in the first two
            // characters closes the previous faculty's row, which relies on departments of one
            // faculty arriving together, as the dep_id order gives.
            QString facultyKey = QStringLiteral("XX");
            int facultyRow = 0, faculty = -1;
            for (const Row &dep : data.departments) {
                const QString depId = textAt(dep, 0);
                const auto found = sumRow.constFind(type.id + textAt(bd, 0) + depId);
                if (found == sumRow.cend())
                    continue;
                if (depId.left(2) != facultyKey) {
                    if (facultyRow)
                        writeSums(image, facultyRow, facultySums);
                    facultySums = Sums(kSums);
                    facultyKey = depId.left(2);
                    faculty = facultyAt.value(facultyKey, -1);
                    facultyRow = 0;
                    // A faculty row is opened only for a code found in the faculty list. Otherwise
                    // the sums still count in the type and breakdown totals but get no row of
                    // their own.
                    if (faculty >= 0) {
                        facultyRow = next++;
                        image.set(facultyRow, 2, QStringLiteral("    ") + textAt(data.faculties.at(faculty), 1));
                    }
                }
                const Sums s = sumsOf(data.sums.at(*found));
                add(typeSums, s);
                add(breakdownSums, s);
                // facultySlots gathers the same sums across all selected types, for the closing
                // block.
                if (faculty >= 0)
                    add(facultySlots[bi][faculty], s);
                add(facultySums, s);
            }
            if (facultyRow)
                writeSums(image, facultyRow, facultySums);
            writeSums(image, breakdownRow, breakdownSums);
        }
        writeSums(image, typeRow, typeSums);
        ++next; // the empty row after the block
    }

    const int closingRow = next++;
    header(closingRow, 1, closingCaption());
    Sums grand(kSums);
    // The closing block repeats each breakdown with one row per faculty from facultySlots. Its
    // totals count only the listed faculties, so they can differ from the sum of the type totals
    // above.
    for (int bi = 0; bi < b; ++bi) {
        const int breakdownRow = next++;
        header(breakdownRow, 2, textAt(data.breakdowns.at(bi), 1));
        Sums breakdownSums(kSums);
        for (int fi = 0; fi < f; ++fi) {
            const Sums &slot = facultySlots[bi][fi];
            // Index 0 is the budget and index 3 the net. For example, a faculty with a budget of
            // 100 and a net of 0 is listed by the expense-type kind but not by the output kind.
            const bool listed = in.kind == Kind::ByOutput ? slot[3] > Amount() : (slot[0] > Amount() || slot[3] > Amount());
            if (!listed)
                continue;
            const int row = next++;
            image.set(row, 2, QStringLiteral("    ") + textAt(data.faculties.at(fi), 1));
            writeSums(image, row, slot);
            add(grand, slot);
            add(breakdownSums, slot);
        }
        writeSums(image, breakdownRow, breakdownSums);
    }
    writeSums(image, closingRow, grand);
    return image;
}

} // namespace breakdown
