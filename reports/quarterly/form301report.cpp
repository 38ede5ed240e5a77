#include "reports/quarterly/form301report.h"

#include "foundation/numbers.h"
#include "foundation/seams.h"
#include "foundation/thaidate.h"
#include "reports/disbursement/codenames.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace form301 {

namespace {

QString typeFilterOf(const Input &in)
{
    return in.types.filter.isEmpty() ? QStringLiteral(" ") : in.types.filter;
}

// Where the names go in a layout's row (column indexes).
struct NameColumns
{
    int budgetType, activityType, projectType, planSubType, planType, paidSubType, paidType, depName, depType,
        fundName;
};

// The names of one code table by parts of codes: the rows come sorted by
// budget type, department and id, so most parts of an id, the department and
// the fund are those of the row before (CodeNames::ofLast).
class LastNames
{
public:
    LastNames(ReportRun &run, const char *table, const char *key, const char *name)
        : m_names(run, table, key, name)
    {
    }

    // The name of the part of a code from character `from` (1 on), `n`
    // characters (-1: to its end), as the look-up views cut it; no value for
    // no code.
    Value of(const Value &code, int from = 1, int n = -1)
    {
        if (isEmptyValue(code))
            return Value();
        const QString text = isText(code) ? *static_cast<const QString *>(code.constData()) : code.toString();
        return m_names.ofLast(QStringView(text).mid(from - 1, n));
    }

private:
    CodeNames m_names;
};

// The names that v_Activity2 gives a sub-activity, from its id, department
// and fund: each code table read whole once.
class Names
{
public:
    explicit Names(ReportRun &run)
        : budgetTypes(run, "BudgetType", "BudgetType_Id", "BudgetType_Name")
        , activityTypes(run, "ActivityType", "ActivityType_Id", "ActivityType_Name")
        , projectTypes(run, "ProjectType", "ProjectType_Id", "ProjectType_Name")
        , planSubTypes(run, "PlanSubType", "PlanSubType_Id", "PlanSubType_Name")
        , planTypes(run, "PlanType", "PlanType_Id", "PlanType_Name")
        , paidSubTypes(run, "PaidSubType", "PaidSubType_id", "PaidSubType_name")
        , paidTypes(run, "PaidType", "PaidType_Id", "PaidType_Name")
        , departments(run, "Department", "Dep_Id", "Dep_Name")
        , depTypes(run, "DepType", "DepType_Id", "DepType_Name")
        , funds(run, "fund", "fund_id", "fund_name")
    {
    }

    void into(Row &r, const NameColumns &at, const Value &act, const Value &dep, const Value &fund)
    {
        r[at.budgetType] = budgetTypes.of(act, 1, 1);
        r[at.activityType] = activityTypes.of(act, 1, 8);
        r[at.planType] = planTypes.of(act, 2, 2);
        r[at.planSubType] = planSubTypes.of(act, 2, 3);
        r[at.projectType] = projectTypes.of(act, 2, 5);
        r[at.paidType] = paidTypes.of(act, 11, 1);
        r[at.paidSubType] = paidSubTypes.of(act, 11, 2);
        r[at.depName] = departments.of(dep);
        r[at.depType] = depTypes.of(dep, 1, 2);
        r[at.fundName] = funds.of(fund);
    }

private:
    LastNames budgetTypes, activityTypes, projectTypes, planSubTypes, planTypes, paidSubTypes, paidTypes, departments,
        depTypes, funds;
};

// The sub-activity fields of the quarter layout, in the order quarterSql
// selects them, and the column of each in the layout.
enum QuarterSource {
    qAct, qName, qBudget, qIn, qOut, qPaid, qChangeDue, qRemark, qProject, qDep, qFund, qYear, qSourceCount
};
constexpr int kQuarterColumnOf[qSourceCount] = {1, 2, 3, 4, 5, 11, 13, 14, 15, 22, 26, -1};
constexpr int kQuarterCutFrom = 7; // Cut_Amt1..4 in columns 7..10
constexpr NameColumns kQuarterNames{0, 16, 17, 18, 19, 20, 21, 23, 24, 27};

// The range select's fields (rangeSql) and the column of each in the layout.
constexpr int kRangeSourceCount = 15;
constexpr int kRangeColumnOf[kRangeSourceCount] = {-1, -1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 18, 22};
enum { rAct = 2, rDep = 13, rFund = 14 };
constexpr NameColumns kRangeNames{0, 12, 13, 14, 15, 16, 17, 19, 20, 23};

} // namespace

Types chooseTypes(const quarterly::TypeChoice &choice, bool allTypes)
{
    Types t;
    if (allTypes)
        return t;
    QStringList names;
    for (const quarterly::BudgetType &type : choice.ticked)
        names << type.name;
    t.names = names.join(QStringLiteral(", "));
    // A ticked type with a blank name adds its id but no name: only the
    // names decide whether a condition applies.
    if (!t.names.isEmpty() && !choice.literals.isEmpty())
        t.filter = QStringLiteral(" where left(a.Act_Id,1) in (") + choice.literals + QStringLiteral(") ");
    return t;
}

QStringList quarterFields()
{
    return {"BudgetType_Name", "Act_Id", "Act_Name", "Budget_Amt", "TransferIn_Amt", "TransferOut_Amt",
            "Income_Amt", "Cut_Amt1", "Cut_Amt2", "Cut_Amt3", "Cut_Amt4", "Paid_Amt", "BudgetType_Id",
            "ChangeDue_Amt", "Remark", "Project_Id", "ActivityType_Name", "ProjectType_Name", "PlanSubType_Name",
            "PlanType_Name", "PaidSubType_Name", "PaidType_Name", "Dep_Id", "Dep_Name", "DepType_Name",
            "DepSubType_Name", "Fund_Id", "Fund_Name", "FundType_Name"};
}

QStringList rangeFields()
{
    return {"BudgetType_Name", "Act_Id", "Act_Name", "Budget_Amt", "TransferIn_Amt", "TransferOut_Amt",
            "Total_Amt", "Cut_Amt", "Balan_Amt", "Actual_Amt", "Remark", "Project_Id", "ActivityType_Name",
            "ProjectType_Name", "PlanSubType_Name", "PlanType_Name", "PaidSubType_Name", "PaidType_Name", "Dep_Id",
            "Dep_Name", "DepType_Name", "DepSubType_Name", "Fund_Id", "Fund_Name", "FundType_Name"};
}

QString quarterSql(const Input &in)
{
    // The fields of QuarterSource; the disbursed sums come from
    // quarterPaidSql and the names from the code tables (readQuarters).
    return QStringLiteral("select a.Act_Id,a.Act_Name,a.Budget_Amt,a.TransferIn_Amt,a.TransferOut_Amt,a.Paid_Amt,"
                          "a.ChangeDue_Amt,a.Remark,a.Project_Id,a.Dep_Id,a.Fund_Id,a.Budget_Year from mis.Activity a")
        + typeFilterOf(in)
        + QStringLiteral("order by substring(a.Act_Id,1,1),substring(a.Dep_Id,1,2),a.Dep_Id,a.Act_id ");
}

QString quarterPaidSql(const Input &in)
{
    const QList<quarterly::Quarter> quarters = quarterly::quartersOf(in.budgetYear);
    QStringList sums;
    for (int q = 0; q < 4; ++q)
        sums << QStringLiteral("sum(case when p.CutPaid_Date>='%1' and p.CutPaid_Date<='%2' then isnull(p.Cut_Amt,0.00) else 0.00 end) AS Cut_Amt%3")
                    .arg(quarters[q].dateStart, quarters[q].dateEnd)
                    .arg(q + 1);
    // No date range here: a disbursement outside the quarters adds 0.00
    // to each, and without it the sums read the index of (year,
    // sub-activity, date, mark, amount) alone, in group order.
    return QStringLiteral("select p.Budget_Year,p.Act_Id,") + sums.join(QLatin1Char(','))
        + QStringLiteral(" from mis.ActivityPaid p where p.chk not IN ('x','X') group by p.Budget_Year,p.Act_Id");
}

QString rangeSql(const Input &in)
{
    // The names of the codes are added by readRange; b is the
    // sub-activity's own row, as mis.v_Activity2 has it.
    return QStringLiteral("select b.Budget_Year,Left(a.Act_Id,1) AS BudgetType_Id,a.Act_Id,b.Act_Name,"
                          "a.Budget_Amt,a.TransferIn_Amt,a.TransferOut_Amt,a.Total_Amt,a.Cut_Amt,a.Balan_Amt,a.Actual_Amt,"
                          "b.Remark,b.Project_Id,b.Dep_Id,b.Fund_Id from ("
                         "select x.Act_Id,x.Budget_Amt,x.TransferIn_Amt,x.TransferOut_Amt,"
                         "round(x.Budget_Amt+x.TransferIn_Amt-x.TransferOut_Amt,2) AS Total_Amt,x.Cut_Amt,"
                         "round(x.Budget_Amt+x.TransferIn_Amt-x.TransferOut_Amt-x.Cut_Amt,2) AS Balan_Amt,x.Actual_Amt from ("
                         "select a.Act_Id,isnull(a.Budget_Amt,0.00) AS Budget_Amt,isnull(t1.TransferIn_Amt,0.00) AS TransferIn_Amt,"
                         "isnull(t2.TransferOut_Amt,0.00) AS TransferOut_Amt,isnull(p.Cut_Amt,0.00) AS Cut_Amt,"
                         "isnull(p.Actual_Amt,0.00) AS Actual_Amt from mis.Activity a left join ("
                         "select act_id,sum(isnull(Cut_Amt,0.00)) AS Cut_Amt,sum(isnull(Actual_Amt,0.00)) AS Actual_Amt "
                         "from mis.ActivityPaid where chk not IN ('x','X') and CutPaid_Date>=? and CutPaid_Date<=?"
                         " group by act_id) p on a.Act_Id=p.act_id left join ("
                         "select Act_Id2 AS Act_Id,sum(Transfer_Amt) AS TransferIn_Amt from mis.ActivityTransfer "
                         "where chk not IN ('x','X') and Transfer_Date<=? group by Act_Id2) t1 on a.Act_Id=t1.Act_Id left join ("
                         "select Act_Id,sum(Transfer_Amt) AS TransferOut_Amt from mis.ActivityTransfer "
                         "where chk not IN ('x','X') and Transfer_Date<=? group by Act_Id) t2 on a.Act_Id=t2.Act_Id) x) a left join mis.Activity b on a.Act_Id=b.Act_Id")
        + typeFilterOf(in)
        + QStringLiteral("order by Left(a.Act_Id,1),substring(b.Dep_Id,1,2),b.Dep_Id,a.Act_id ");
}

QString rangeActivitiesSql(const Input &in)
{
    return QStringLiteral("select a.Act_Id,a.Act_Name,isnull(a.Budget_Amt,0.00) AS Budget_Amt,a.Remark,a.Project_Id,"
                          "a.Dep_Id,a.Fund_Id from mis.Activity a")
        + typeFilterOf(in)
        + QStringLiteral("order by Left(a.Act_Id,1),substring(a.Dep_Id,1,2),a.Dep_Id,a.Act_id ");
}

QString rangePaidSql(const Input &in)
{
    return QStringLiteral("select act_id,sum(isnull(Cut_Amt,0.00)) AS Cut_Amt,sum(isnull(Actual_Amt,0.00)) AS Actual_Amt "
                          "from mis.ActivityPaid where chk not IN ('x','X') and CutPaid_Date>=%1 and CutPaid_Date<=%2"
                          " group by act_id")
        .arg(QZ_SQLDATE(in.from), QZ_SQLDATE(in.to));
}

QString rangeTransfersInSql(const Input &in)
{
    return QStringLiteral("select Act_Id2 AS Act_Id,sum(Transfer_Amt) AS TransferIn_Amt from mis.ActivityTransfer "
                          "where chk not IN ('x','X') and Transfer_Date<=%1 group by Act_Id2")
        .arg(QZ_SQLDATE(in.to));
}

QString rangeTransfersOutSql(const Input &in)
{
    return QStringLiteral("select Act_Id,sum(Transfer_Amt) AS TransferOut_Amt from mis.ActivityTransfer "
                          "where chk not IN ('x','X') and Transfer_Date<=%1 group by Act_Id")
        .arg(QZ_SQLDATE(in.to));
}

// Each row is built once in the layout's column order: the selected fields
// moved to their columns, then the names; the row sets of the selects are
// read as they are held (no named copy of every row).
RowSet readQuarters(ReportRun &run, const Input &in)
{
    // The sub-activities and the quarters' sums are read at the same time.
    const QList<RowSet> read = run.selectTogether({quarterSql(in), quarterPaidSql(in)});
    const RowSet &subs = read.at(0);
    if (subs.isEmpty())
        return {};
    // The quarters' sums of each sub-activity, joined on year and id: the
    // left join the select made before, in memory. Ids meet without regard
    // to case, as SQLite's NOCASE columns meet (PostgreSQL stores them in
    // upper case, where case plays no part).
    const RowSet &paid = read.at(1);
    QHash<QString, int> paidAt;
    paidAt.reserve(paid.size());
    for (int i = 0; i < paid.size(); ++i)
        paidAt.insert(caseBlindCode(textAt(paid.at(i), 0)) + QLatin1Char('\x01') + caseBlindCode(textAt(paid.at(i), 1)), i);
    Names names(run);
    const int width = int(quarterFields().size());
    RowSet rows;
    rows.reserve(subs.size());
    for (const Row &s : subs) {
        Row r(width);
        for (int f = 0; f < qSourceCount; ++f)
            if (kQuarterColumnOf[f] >= 0)
                r[kQuarterColumnOf[f]] = s.value(f);
        const auto it = paidAt.constFind(caseBlindCode(textAt(s, qYear)) + QLatin1Char('\x01') + caseBlindCode(textAt(s, qAct)));
        for (int q = 0; q < 4; ++q) {
            const Value cut = it == paidAt.cend() ? Value() : paid.at(*it).value(2 + q);
            r[kQuarterCutFrom + q] = isEmptyValue(cut) ? Value(0.0) : cut;
        }
        names.into(r, kQuarterNames, s.value(qAct), s.value(qDep), s.value(qFund));
        const Amount net = amountAt(r, 3) + amountAt(r, 4) - amountAt(r, 5);
        r[6] = net.toDouble();
        r[12] = (net - amountAt(r, 11)).toDouble();
        rows.append(std::move(r));
    }
    return rows;
}

namespace {

// The rows of rangeSql read straight, for the cases readRangeApart leaves.
RowSet readRangeJoined(ReportRun &run, const Input &in)
{
    const RowSet subs = run.select(rangeSql(in), {}, {in.from, in.to, in.to, in.to});
    if (subs.isEmpty())
        return {};
    Names names(run);
    const int width = int(rangeFields().size());
    RowSet rows;
    rows.reserve(subs.size());
    for (const Row &s : subs) {
        Row r(width);
        for (int f = 0; f < kRangeSourceCount; ++f)
            if (kRangeColumnOf[f] >= 0)
                r[kRangeColumnOf[f]] = s.value(f);
        names.into(r, kRangeNames, s.value(rAct), s.value(rDep), s.value(rFund));
        rows.append(std::move(r));
    }
    return rows;
}

bool isAscii(const QString &text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
}

// The sums of a select of (id, sum, ...) by the id as SQLite's NOCASE
// compares it. False when two ids meet under that key (the join would
// repeat rows there) or an id has a character outside ASCII (which a
// case-blind comparison of the database may fold otherwise): the caller
// leaves those to the database.
bool sumsById(const RowSet &sums, QHash<QString, int> *at)
{
    at->reserve(sums.size());
    for (int i = 0; i < sums.size(); ++i) {
        if (isEmptyValue(sums.at(i).value(0)))
            continue; // meets no sub-activity
        const QString key = caseBlindCode(textAt(sums.at(i), 0));
        if (!isAscii(key) || at->contains(key))
            return false;
        at->insert(key, i);
    }
    return true;
}

// A sum of the id's row (column `column`), 0.00 when the id has none, as
// the left join with isnull(..., 0.00) gave it.
Value sumOf(const RowSet &sums, const QHash<QString, int> &at, const QString &key, int column)
{
    const auto it = at.constFind(key);
    const Value v = it == at.cend() ? Value() : sums.at(*it).value(column);
    return isEmptyValue(v) ? Value(0.0) : v;
}

// The sub-activities (sorted by the database), the disbursements between
// the dates and the transfers in and out up to the second date, read at
// the same time and joined in memory. rangeSql joins every sub-activity
// to each row of the same id (b); while no two sub-activities share an id
// (letters in any case), that row is the sub-activity's own, and the order
// is that of the database's sort. False (nothing read into rows) when two
// do, or an id is missing: the caller then reads rangeSql itself.
bool readRangeApart(ReportRun &run, const Input &in, RowSet *rows)
{
    const QList<RowSet> read = run.selectTogether(
        {rangeActivitiesSql(in), rangePaidSql(in), rangeTransfersInSql(in), rangeTransfersOutSql(in)});
    const RowSet &subs = read.at(0);
    enum { sAct, sName, sBudget, sRemark, sProject, sDep, sFund };
    // Each id's key, as SQLite's NOCASE compares it (PostgreSQL's codes are
    // upper case). An id with a character outside ASCII is left to the
    // database, whose comparison of such letters (citext) may differ.
    QList<QString> keys;
    keys.reserve(subs.size());
    QSet<QString> seen;
    seen.reserve(subs.size());
    for (const Row &s : subs) {
        if (isEmptyValue(s.value(sAct)))
            return false;
        QString key = caseBlindCode(textAt(s, sAct));
        if (!isAscii(key) || seen.contains(key))
            return false;
        seen.insert(key);
        keys.append(std::move(key));
    }
    QHash<QString, int> paidAt, inAt, outAt;
    if (!sumsById(read.at(1), &paidAt) || !sumsById(read.at(2), &inAt) || !sumsById(read.at(3), &outAt))
        return false;
    rows->clear();
    if (subs.isEmpty())
        return true;
    Names names(run);
    const int width = int(rangeFields().size());
    rows->reserve(subs.size());
    for (qsizetype i = 0; i < subs.size(); ++i) {
        const Row &s = subs.at(i);
        const QString &key = keys.at(i);
        Row r(width);
        r[1] = s.value(sAct);
        r[2] = s.value(sName);
        r[3] = s.value(sBudget);
        r[4] = sumOf(read.at(2), inAt, key, 1);
        r[5] = sumOf(read.at(3), outAt, key, 1);
        const Amount total = amountAt(r, 3) + amountAt(r, 4) - amountAt(r, 5);
        r[6] = total.toDouble();
        r[7] = sumOf(read.at(1), paidAt, key, 1);
        r[8] = (total - amountAt(r, 7)).toDouble();
        r[9] = sumOf(read.at(1), paidAt, key, 2);
        r[10] = s.value(sRemark);
        r[11] = s.value(sProject);
        r[18] = s.value(sDep);
        r[22] = s.value(sFund);
        names.into(r, kRangeNames, s.value(sAct), s.value(sDep), s.value(sFund));
        rows->append(std::move(r));
    }
    return true;
}

} // namespace

RowSet readRange(ReportRun &run, const Input &in)
{
    // Both dates enter the parts' texts as date literals; a missing date
    // (bound, it compares as NULL) is left to rangeSql.
    RowSet rows;
    if (in.from.isValid() && in.to.isValid() && readRangeApart(run, in, &rows))
        return rows;
    return readRangeJoined(run, in);
}

QString quarterHeading(const Input &in)
{
    if (!in.types.names.isEmpty())
        return QStringLiteral("เฉพาะประเภทงบ : ") + in.types.names + QStringLiteral("  วันเวลาที่พิมพ์ : ") + in.stamp;
    return QStringLiteral("วันเวลาที่พิมพ์ : ") + in.stamp;
}

QString rangeHeading(const Input &in)
{
    const QString range = QStringLiteral("ข้อมูล ณ ช่วงวันที่ : ") + in.fromText + QStringLiteral(" ถึงวันที่ : ") + in.toText;
    if (!in.types.names.isEmpty())
        return range + QStringLiteral(" เฉพาะประเภทงบ : ") + in.types.names + QStringLiteral("  วันเวลาที่พิมพ์ : ") + in.stamp;
    return range + QStringLiteral(" วันเวลาที่พิมพ์ : ") + in.stamp;
}

SheetImage rows(const RowSet &data, const QString &heading)
{
    SheetImage image;
    image.set(2, 1, heading);
    int at = kFirstRow;
    for (const Row &r : data) {
        for (int c = 0; c < r.size(); ++c) {
            const Value &v = r.at(c);
            if (isEmptyValue(v))
                continue; // an empty cell
            if (isNumber(v))
                image.set(at, c + 1, v.toDouble());
            else if (isText(v))
                image.set(at, c + 1, *static_cast<const QString *>(v.constData()));
            else
                image.set(at, c + 1, QZ_ASSTRING(v));
        }
        ++at;
    }
    return image;
}

QString printStamp()
{
    const QDateTime now = seam::clock().now();
    return QZ_DATEENGTOTHAI(now.date(), true) + QLatin1Char(' ') + now.time().toString(QStringLiteral("HH:mm"));
}

} // namespace form301
