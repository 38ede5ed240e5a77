#include "reports/transfer_cost/gfcodereport.h"

#include "reports/disbursement/codenames.h"

#include <QStringBuilder>

namespace gfcode {

namespace {

// Positions in fields().
enum { kAct = 6, kPlanTypeName = 13, kProjectTypeName, kActivityTypeName, kPaidSubTypeName };

const char *const kHeadColumns = "Budget_Year,CutPaid_No,CutPaid_Date,Act_Id,Dep_Id,Buy_Type,Buy_Name1,Buy_Rem1,"
                                 "CutPaid_Order,Income_amt,Paid_Amt,Balance_Amt,Budget_Id,Chk";

// The procurement heads of one kind, of the year bound to its four "?", with
// a GF budget code longer than five characters, each distinct head once, as
// (number, sub-activity, GF budget code). Two equal heads share their number,
// so only the heads whose number the table holds more than once in that year
// are compared whole (usually none); the others are read as they stand,
// without sorting every head with all its texts. The three kinds never share
// a row (the kind is part of a head), so the heads of the three kinds
// together are the union of the three.
QString heads(const char *table)
{
    const QString where = QStringLiteral("Budget_Year=? and Chk not in ('x','X') and len(Budget_Id)>5");
    const QString repeated = QStringLiteral("select CutPaid_No from mis.%1 where Budget_Year=? group by CutPaid_No "
                                            "having count(*)>1")
                                 .arg(QLatin1String(table));
    return QStringLiteral("select CutPaid_No,Act_Id,Budget_Id from mis.%1 where %2 and CutPaid_No not in (%3) "
                          "union all select CutPaid_No,Act_Id,Budget_Id from (select distinct %4 from mis.%1 "
                          "where %2 and CutPaid_No in (%3)) d")
        .arg(QLatin1String(table), where, repeated, QLatin1String(kHeadColumns));
}

} // namespace

// What a head adds to its group: the paid sum of the vouchers of its
// disbursement number (items of vouchers not cancelled; no voucher: 0.00),
// once for each disbursement of that number (at least once). Summed per
// sub-activity and GF budget code as voucher item times count, beside a 0.00
// for every head so that a group without vouchers reads 0.00: only the
// voucher items of the heads' numbers are read, and the disbursements are
// counted for those items alone, where every item and disbursement of the
// year was grouped by number before. Then each group takes its
// sub-activity's newest GF codes when they name the group's GF budget code,
// and the newest row of that code (the rows of mis.v_gf_Activity): the
// newest sequence number of every sub-activity and of every GF budget code
// are grouped once (the covering indexes, 26,000 and 5,000 rows at the large
// year), the newest GF row of each sub-activity made with its names, and the
// groups meet them by one join. A look-up of the newest number per group
// row, as before, cost PostgreSQL two look-ups per row (the hash join
// computed its key twice) and a third of the select's time.
QString sql()
{
    return QStringLiteral("with h as (") + heads("gf_buy_head") + QStringLiteral(" union all ") + heads("gf_buy2_head")
           + QStringLiteral(" union all ") + heads("gf_buy3_head")
           + QStringLiteral("), r as (select Act_Id,Budget_Id,sum(Pay_Amt) as Pay_Amt from ("
                            "select Act_Id,Budget_Id,0.00 as Pay_Amt from h union all "
                            "select h.Act_Id,h.Budget_Id,isnull(nullif((select count(*) from mis.ActivityPaid ap "
                            "where ap.CutPaid_No=h.CutPaid_No),0),1)*i.VC_Amount2 from h "
                            "join mis.VCPaid_Item i on i.CutPaid_No=h.CutPaid_No "
                            "join mis.VCPaid_Head v on v.PaidVC_No=i.PaidVC_No where v.Chk not in ('x','X')"
                            ") p group by Act_Id,Budget_Id) ")
           + QStringLiteral("select g.Budget_Id,g.Budget_Name,g.Func_Id,g.Func_Name,g.Fund_Id,g.Fund_Name,g.Pay_Amt,Ac.* from (")
           + QStringLiteral("select r.Budget_Id,isnull(gf.budget_name,' ') as Budget_Name,isnull(gf.func_id,' ') as Func_Id,"
                            "' ' as Func_Name,isnull(gf.fund_id,' ') as Fund_Id,' ' as Fund_Name,r.Act_Id,r.Pay_Amt from r "
                            "left join (select ga.act_id,ga.budget_id,ga.fund_id,gb.budget_name,gb.func_id "
                            "from mis.gf_Activity ga "
                            "join (select act_id,max(Seq_No) as Seq_No from mis.gf_Activity group by act_id) gl "
                            "on gl.Seq_No=ga.Seq_No "
                            "left join (select budget_id,max(Seq_No) as Seq_No from mis.gf_Budget group by budget_id) bl "
                            "on bl.budget_id=ga.budget_id "
                            "left join mis.gf_Budget gb on gb.Seq_No=bl.Seq_No) gf "
                            "on gf.act_id=r.Act_Id and gf.budget_id=r.Budget_Id")
           // The sub-activity's own columns that the report shows (every
           // row of mis.Activity with that id, as the look-up view gives
           // them); read() adds the four names from the code tables.
           + QStringLiteral(") g left join (select Act_Id,Act_Name,Budget_Amt,TransferIn_Amt,TransferOut_Amt,Paid_Amt,"
                            "Dep_Id from mis.Activity) Ac "
                            "on g.Act_Id=Ac.Act_Id order by g.Budget_Id,g.Func_Id,g.Fund_Id,g.Act_Id");
}

QStringList fields()
{
    return {QStringLiteral("Budget_Id"),        QStringLiteral("Budget_Name"),      QStringLiteral("Func_Id"),
            QStringLiteral("Func_Name"),        QStringLiteral("Fund_Id"),          QStringLiteral("Fund_Name"),
            QStringLiteral("Act_Id"),           QStringLiteral("Act_Name"),         QStringLiteral("Budget_Amt"),
            QStringLiteral("TransferIn_Amt"),   QStringLiteral("TransferOut_Amt"),  QStringLiteral("Paid_Amt"),
            QStringLiteral("Pay_Amt"),          QStringLiteral("PlanType_Name"),    QStringLiteral("ProjectType_Name"),
            QStringLiteral("ActivityType_Name"), QStringLiteral("PaidSubType_Name"), QStringLiteral("Dep_Id")};
}

RowSet read(ReportRun &run, const QString &budgetYear)
{
    // Four "?" per kind of head; the select leaves the four names out.
    RowSet rows = run.select(sql(), fields(), QVariantList(12, budgetYear));
    if (rows.isEmpty())
        return rows;
    // The names that mis.v_Activity2 gives the sub-activity, each from its
    // code table read whole once (a look-up per group row and name before).
    CodeNames planTypes(run, "PlanType", "PlanType_Id", "PlanType_Name");
    CodeNames projectTypes(run, "ProjectType", "ProjectType_Id", "ProjectType_Name");
    CodeNames activityTypes(run, "ActivityType", "ActivityType_Id", "ActivityType_Name");
    CodeNames paidSubTypes(run, "PaidSubType", "PaidSubType_id", "PaidSubType_name");
    for (Row &r : rows) {
        const Value &act = r.at(kAct);
        if (isEmptyValue(act))
            continue;
        const QString code = act.toString();
        r[kPlanTypeName] = planTypes.of(code.mid(1, 2));
        r[kProjectTypeName] = projectTypes.of(code.mid(1, 5));
        r[kActivityTypeName] = activityTypes.of(code.mid(0, 8));
        r[kPaidSubTypeName] = paidSubTypes.of(code.mid(10, 2));
    }
    return rows;
}

SheetImage rows(const RowSet &rows)
{
    SheetImage image;
    int r = 4;
    for (const Row &row : rows) {
        const QString n = QString::number(r);
        // Columns 1-11 hold fields 1-8 and the three amounts as read.
        for (int c = 0; c < 8; ++c)
            image.set(r, 1 + c, row.value(c));
        for (int c = 8; c < 11; ++c)
            image.set(r, 1 + c, row.value(c).isValid() ? amountAt(row, c).toValue() : Value());
        // Built in one piece each: three QString::arg per row were a fifth
        // of the lay-out's time on 24,000 rows.
        image.setFormula(r, 12, QString(QLatin1String("=I") % n % QLatin1String("+J") % n % QLatin1String("-K") % n));
        image.set(r, 13, row.value(11).isValid() ? amountAt(row, 11).toValue() : Value());
        image.set(r, 14, amountAt(row, 12).toValue());
        image.setFormula(r, 15, QString(QLatin1String("=L") % n % QLatin1String("-M") % n));
        image.setFormula(r, 16, QString(QLatin1String("=L") % n % QLatin1String("-N") % n));
        for (int c = 13; c < 18; ++c)
            image.set(r, 4 + c, row.value(c));
        ++r;
    }
    return image;
}

} // namespace gfcode
