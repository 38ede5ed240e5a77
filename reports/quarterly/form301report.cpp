#include "reports/quarterly/form301report.h"

#include "foundation/numbers.h"
#include "foundation/seams.h"
#include "foundation/thaidate.h"

#include <QHash>

namespace form301 {

namespace {

QString typeFilterOf(const Input &in)
{
    return in.types.filter.isEmpty() ? QStringLiteral(" ") : in.types.filter;
}

// The names of one code table, read whole once per report (the code tables
// are small) instead of looked up for each of the sub-activities. A code
// found as it stands takes that row's name: the key is the table's primary
// key, so the database's own comparison meets that row and no other. A code
// not found as it stands (another case, say) is asked of the database by a
// bound look-up, once per distinct code, so that the database's comparison
// of the key column decides, as it did in the join.
class CodeNames
{
public:
    CodeNames(ReportRun &run, const char *table, const char *key, const char *name)
        : m_run(run)
    {
        m_lookup = QStringLiteral("select x.%1 from mis.%2 x where x.%3 = ?")
                       .arg(QLatin1String(name), QLatin1String(table), QLatin1String(key));
        const RowSet all = run.select(QStringLiteral("select x.%1, x.%2 from mis.%3 x")
                                          .arg(QLatin1String(key), QLatin1String(name), QLatin1String(table)));
        m_names.reserve(all.size());
        for (const Row &r : all)
            if (!isEmptyValue(r.value(0)))
                m_names.insert(r.at(0).toString(), r.value(1));
    }

    // The name of a code; no value for no code or no row.
    Value of(const Value &code)
    {
        if (isEmptyValue(code))
            return Value();
        return of(code.toString());
    }
    Value of(const QString &code)
    {
        const auto found = m_names.constFind(code);
        if (found != m_names.constEnd())
            return *found;
        const auto asked = m_asked.constFind(code);
        if (asked != m_asked.constEnd())
            return *asked;
        const RowSet rows = m_run.select(m_lookup, {}, {code});
        const Value name = rows.isEmpty() ? Value() : rows.first().value(0);
        m_asked.insert(code, name);
        return name;
    }

private:
    ReportRun &m_run;
    QString m_lookup;
    QHash<QString, Value> m_names;
    QHash<QString, Value> m_asked;
};

// The part of a code from character `from` (1 on), `n` characters, as the
// look-up views cut it; no value when the code is none.
Value codePart(const Value &code, int from, int n)
{
    if (isEmptyValue(code))
        return Value();
    return code.toString().mid(from - 1, n);
}

// Where the names go in a layout's row (column indexes); -1 for none.
struct NameColumns
{
    int actId, depId, fundId;
    int budgetType, activityType, projectType, planSubType, planType, paidSubType, paidType, depName, depType,
        fundName;
};

// The names that v_Activity2 gives a sub-activity, from its id, department
// and fund, into each row.
void addNames(ReportRun &run, RowSet &rows, const NameColumns &at)
{
    if (rows.isEmpty())
        return;
    CodeNames budgetTypes(run, "BudgetType", "BudgetType_Id", "BudgetType_Name");
    CodeNames activityTypes(run, "ActivityType", "ActivityType_Id", "ActivityType_Name");
    CodeNames projectTypes(run, "ProjectType", "ProjectType_Id", "ProjectType_Name");
    CodeNames planSubTypes(run, "PlanSubType", "PlanSubType_Id", "PlanSubType_Name");
    CodeNames planTypes(run, "PlanType", "PlanType_Id", "PlanType_Name");
    CodeNames paidSubTypes(run, "PaidSubType", "PaidSubType_id", "PaidSubType_name");
    CodeNames paidTypes(run, "PaidType", "PaidType_Id", "PaidType_Name");
    CodeNames departments(run, "Department", "Dep_Id", "Dep_Name");
    CodeNames depTypes(run, "DepType", "DepType_Id", "DepType_Name");
    CodeNames funds(run, "fund", "fund_id", "fund_name");
    for (Row &r : rows) {
        const Value act = r.value(at.actId), dep = r.value(at.depId);
        r[at.budgetType] = budgetTypes.of(codePart(act, 1, 1));
        r[at.activityType] = activityTypes.of(codePart(act, 1, 8));
        r[at.planType] = planTypes.of(codePart(act, 2, 2));
        r[at.planSubType] = planSubTypes.of(codePart(act, 2, 3));
        r[at.projectType] = projectTypes.of(codePart(act, 2, 5));
        r[at.paidType] = paidTypes.of(codePart(act, 11, 1));
        r[at.paidSubType] = paidSubTypes.of(codePart(act, 11, 2));
        r[at.depName] = departments.of(dep);
        r[at.depType] = depTypes.of(codePart(dep, 1, 2));
        r[at.fundName] = funds.of(r.value(at.fundId));
    }
}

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
    const QList<quarterly::Quarter> quarters = quarterly::quartersOf(in.budgetYear);
    QStringList sums, picked;
    for (int q = 0; q < 4; ++q) {
        sums << QStringLiteral("sum(case when p.CutPaid_Date>='%1' and p.CutPaid_Date<='%2' then isnull(p.Cut_Amt,0.00) else 0.00 end) AS Cut_Amt%3")
                    .arg(quarters[q].dateStart, quarters[q].dateEnd)
                    .arg(q + 1);
        picked << QStringLiteral("isnull(b.Cut_Amt%1,0.00) AS Cut_Amt%1").arg(q + 1);
    }
    // The names of the codes are added by readQuarters (addNames).
    return QStringLiteral("select a.*,") + picked.join(QLatin1Char(','))
        + QStringLiteral(",substring(a.Act_Id,1,1) AS BudgetType_Id")
        + QStringLiteral(" from mis.Activity a left join (select p.Budget_Year,p.Act_Id,") + sums.join(QLatin1Char(','))
        // No date range here: a disbursement outside the quarters adds 0.00
        // to each, and without it the sums read the index of (year,
        // sub-activity, date, mark, amount) alone, in group order.
        + QStringLiteral(" from mis.ActivityPaid p where p.chk not IN ('x','X')"
                         " group by p.Budget_Year,p.Act_Id) b on a.Act_Id=b.Act_Id and a.Budget_Year=b.Budget_Year")
        + typeFilterOf(in)
        + QStringLiteral("order by substring(a.Act_Id,1,1),substring(a.Dep_Id,1,2),a.Dep_Id,a.Act_id ");
}

QString rangeSql(const Input &in)
{
    // The names of the codes are added by readRange (addNames); b is the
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

RowSet readQuarters(ReportRun &run, const Input &in)
{
    RowSet rows = run.select(quarterSql(in), quarterFields());
    addNames(run, rows, {1, 22, 26, 0, 16, 17, 18, 19, 20, 21, 23, 24, 27});
    for (Row &r : rows) {
        const Amount net = amountAt(r, 3) + amountAt(r, 4) - amountAt(r, 5);
        r[6] = net.toDouble();
        r[12] = (net - amountAt(r, 11)).toDouble();
    }
    return rows;
}

RowSet readRange(ReportRun &run, const Input &in)
{
    RowSet rows = run.select(rangeSql(in), rangeFields(), {in.from, in.to, in.to, in.to});
    addNames(run, rows, {1, 18, 22, 0, 12, 13, 14, 15, 16, 17, 19, 20, 23});
    return rows;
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
            image.set(at, c + 1, isNumber(v) ? Value(v.toDouble()) : Value(QZ_ASSTRING(v)));
        }
        ++at;
    }
    return image;
}

QDate dateOfText(const QString &text)
{
    const QDate d = dateFromText(text);
    if (!d.isValid() || d.year() < 1957 || d.year() > 2099)
        return QDate();
    return d;
}

QString printStamp()
{
    const QDateTime now = seam::clock().now();
    return QZ_DATEENGTOTHAI(now.date(), true) + QLatin1Char(' ') + now.time().toString(QStringLiteral("HH:mm"));
}

} // namespace form301
