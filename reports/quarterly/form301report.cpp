#include "reports/quarterly/form301report.h"

#include "foundation/numbers.h"
#include "foundation/seams.h"
#include "foundation/thaidate.h"

namespace form301 {

namespace {

const char *const kNameFields[] = {"ActivityType_Name", "ProjectType_Name", "PlanSubType_Name", "PlanType_Name",
                                   "PaidSubType_Name", "PaidType_Name"};

QString typeFilterOf(const Input &in)
{
    return in.types.filter.isEmpty() ? QStringLiteral(" ") : in.types.filter;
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
    QStringList names;
    for (const char *n : kNameFields)
        names << QStringLiteral("v.") + QLatin1String(n);
    names << QStringLiteral("v.DepSubType_Name") << QStringLiteral("v.DepType_Name") << QStringLiteral("v.Fund_Name")
          << QStringLiteral("v.FundType_Name");
    return QStringLiteral("select a.*,") + picked.join(QLatin1Char(','))
        + QStringLiteral(",substring(a.Act_Id,1,1) AS BudgetType_Id,c.Dep_Name,d.BudgetType_Name,") + names.join(QLatin1Char(','))
        + QStringLiteral(" from mis.Activity a left join (select p.Budget_Year,p.Act_Id,") + sums.join(QLatin1Char(','))
        // No date range here: a disbursement outside the quarters adds 0.00
        // to each, and without it the sums read the index of (year,
        // sub-activity, date, mark, amount) alone, in group order.
        + QStringLiteral(" from mis.ActivityPaid p where p.chk not IN ('x','X')"
                         " group by p.Budget_Year,p.Act_Id) b on a.Act_Id=b.Act_Id and a.Budget_Year=b.Budget_Year")
        + QStringLiteral(" left join mis.Department c on a.Dep_Id=c.Dep_Id"
                         " left join mis.BudgetType d on substring(a.Act_Id,1,1)=d.BudgetType_Id"
                         " left join mis.v_Activity2 v on a.Act_Id=v.Act_Id")
        + typeFilterOf(in)
        + QStringLiteral("order by substring(a.Act_Id,1,1),substring(a.Dep_Id,1,2),a.Dep_Id,a.Act_id ");
}

QString rangeSql(const Input &in)
{
    QStringList names;
    for (const char *n : kNameFields)
        names << QStringLiteral("b.") + QLatin1String(n);
    return QStringLiteral("select b.Budget_Year,Left(a.Act_Id,1) AS BudgetType_Id,b.BudgetType_Name,a.Act_Id,b.Act_Name,"
                          "a.Budget_Amt,a.TransferIn_Amt,a.TransferOut_Amt,a.Total_Amt,a.Cut_Amt,a.Balan_Amt,a.Actual_Amt,"
                          "b.Remark,b.Project_Id,")
        + names.join(QLatin1Char(','))
        + QStringLiteral(",b.Dep_Id,b.Dep_Name,b.DepType_Name,b.DepSubType_Name,b.Fund_Id,b.Fund_Name,b.FundType_Name from ("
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
                         "where chk not IN ('x','X') and Transfer_Date<=? group by Act_Id) t2 on a.Act_Id=t2.Act_Id) x) a left join mis.v_Activity2 b on a.Act_Id=b.Act_Id")
        + typeFilterOf(in)
        + QStringLiteral("order by Left(a.Act_Id,1),substring(b.Dep_Id,1,2),b.Dep_Id,a.Act_id ");
}

RowSet readQuarters(ReportRun &run, const Input &in)
{
    RowSet rows = run.select(quarterSql(in), quarterFields());
    for (Row &r : rows) {
        const Amount net = amountAt(r, 3) + amountAt(r, 4) - amountAt(r, 5);
        r[6] = net.toDouble();
        r[12] = (net - amountAt(r, 11)).toDouble();
    }
    return rows;
}

RowSet readRange(ReportRun &run, const Input &in)
{
    return run.select(rangeSql(in), rangeFields(), {in.from, in.to, in.to, in.to});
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
