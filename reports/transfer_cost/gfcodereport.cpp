#include "reports/transfer_cost/gfcodereport.h"

namespace gfcode {

namespace {

// The procurement heads of one kind, of the year bound to its "?", with a
// GF budget code longer than five characters; duplicate heads counted once.
// The three kinds never share a row (the kind is part of a head), so the
// heads of the three kinds together are the union of the three.
QString heads(const char *table)
{
    return QStringLiteral("select distinct Budget_Year,CutPaid_No,CutPaid_Date,Act_Id,Dep_Id,Buy_Type,Buy_Name1,"
                          "Buy_Rem1,CutPaid_Order,Income_amt,Paid_Amt,Balance_Amt,Budget_Id,Chk from mis.%1 "
                          "where Budget_Year=? and Chk not in ('x','X') and len(Budget_Id)>5 ")
        .arg(QLatin1String(table));
}

} // namespace

// What a head adds to its group: the paid sum of the vouchers of its
// disbursement number (no voucher: 0.00), once for each disbursement of that
// number (at least once), as the joins of a head with every disbursement and
// every voucher group of its number add it up. The heads are summed per
// sub-activity and GF budget code first, then joined to their GF codes and
// names (which depend on these two alone) and summed per group: the same
// groups and sums as joining every head row, on far fewer rows.
QString sql()
{
    return QStringLiteral("select g.Budget_Id,g.Budget_Name,g.Func_Id,g.Func_Name,g.Fund_Id,g.Fund_Name,g.Pay_Amt,Ac.* from (")
           + QStringLiteral("select r.Budget_Id,isnull(gf_B.Budget_Name,' ') as Budget_Name,isnull(gf_B.Func_Id,' ') as Func_Id,"
                            "isnull(gf_B.Func_Name,' ') as Func_Name,isnull(gf_B.Fund_Id,' ') as Fund_Id,"
                            "isnull(gf_B.Fund_Name,' ') as Fund_Name,r.Act_Id,sum(r.Pay_Amt) as Pay_Amt from (")
           + QStringLiteral("select gf_Buy.Act_Id,gf_Buy.Budget_Id,"
                            "sum(isnull(ActP.Paid_Count,1)*isnull(Pay_Buy.Pay_Amt,0.00)) as Pay_Amt from (")
           + heads("gf_buy_head") + QStringLiteral(" union all ") + heads("gf_buy2_head")
           + QStringLiteral(" union all ") + heads("gf_buy3_head")
           + QStringLiteral(") gf_Buy left join (select CutPaid_No,count(*) as Paid_Count from mis.ActivityPaid "
                            "group by CutPaid_No) ActP on gf_Buy.CutPaid_No=ActP.CutPaid_No ")
           + QStringLiteral("left join (select CutPaid_No,Sum(VC_Amount2) as Pay_Amt from mis.v_VCPaid_Item "
                            "where h_Chk not in ('x','X') group by CutPaid_No) Pay_Buy "
                            "on gf_Buy.CutPaid_No=Pay_Buy.CutPaid_No ")
           + QStringLiteral("group by gf_Buy.Act_Id,gf_Buy.Budget_Id")
           + QStringLiteral(") r left join mis.v_gf_Activity gf_B on r.Act_id=gf_B.Act_id and r.Budget_Id=gf_B.Budget_Id ")
           + QStringLiteral("group by r.Budget_Id,isnull(gf_B.Budget_Name,' '),isnull(gf_B.Func_Id,' '),"
                            "isnull(gf_B.Func_Name,' '),isnull(gf_B.Fund_Id,' '),isnull(gf_B.Fund_Name,' '),r.Act_Id ")
           // The sub-activity's columns that the report shows, from the
           // look-up view: one look-up per group row for the names it needs,
           // where the view of joins was built whole (every sub-activity and
           // all its names) and then searched.
           + QStringLiteral(") g left join (select Act_Id,Act_Name,Budget_Amt,TransferIn_Amt,TransferOut_Amt,Paid_Amt,"
                            "PlanType_Name,ProjectType_Name,ActivityType_Name,PaidSubType_Name,Dep_Id from mis.v_Activity2) Ac "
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
    return run.select(sql(), fields(), {budgetYear, budgetYear, budgetYear});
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
        image.set(r, 12, QStringLiteral("=I%1+J%1-K%1").arg(n));
        image.set(r, 13, row.value(11).isValid() ? amountAt(row, 11).toValue() : Value());
        image.set(r, 14, amountAt(row, 12).toValue());
        image.set(r, 15, QStringLiteral("=L%1-M%1").arg(n));
        image.set(r, 16, QStringLiteral("=L%1-N%1").arg(n));
        for (int c = 13; c < 18; ++c)
            image.set(r, 4 + c, row.value(c));
        ++r;
    }
    return image;
}

} // namespace gfcode
