#include "reports/transfer_cost/gfcodereport.h"

namespace gfcode {

namespace {

// One kind of procurement head, of the year bound to its "?".
QString heads(const char *kind, const char *table)
{
    return QStringLiteral("select Budget_Year,CutPaid_No,CutPaid_Date,Act_Id,Dep_Id,'%1' as VC_Type,Buy_Type,Buy_Name1,"
                          "Buy_Rem1,CutPaid_Order,Income_amt,Paid_Amt,Balance_Amt,Budget_Id,Chk from mis.%2 "
                          "where Budget_Year=? and Chk not in ('x','X') ")
        .arg(QLatin1String(kind), QLatin1String(table));
}

} // namespace

QString sql()
{
    return QStringLiteral("select g.Budget_Id,g.Budget_Name,g.Func_Id,g.Func_Name,g.Fund_Id,g.Fund_Name,g.Pay_Amt,Ac.* from (")
           + QStringLiteral("select r.Budget_Id,r.Budget_Name,r.Func_Id,r.Func_Name,r.Fund_Id,r.Fund_Name,r.Act_Id,"
                            "sum(r.Pay_Amt) as Pay_Amt from (")
           + QStringLiteral("select gf_BuyPB.*,isnull(gf_B.Limit_Amount,0.00) as Limit_Amount,"
                            "isnull(gf_B.Budget_Name,' ') as Budget_Name,isnull(gf_B.Func_Id,' ') as Func_Id,"
                            "isnull(gf_B.Func_Name,' ') as Func_Name,isnull(gf_B.Fund_Id,' ') as Fund_Id,"
                            "isnull(gf_B.Fund_Name,' ') as Fund_Name ,isnull(gf_B.Budget_Amt,0.00) as Budget_Amt from (")
           + QStringLiteral("select gf_BuyP.*,isnull(Pay_Buy.VC_No,' ') as VC_No,isnull(Pay_Buy.Pay_Amt,0.00) as Pay_Amt from (")
           + QStringLiteral("select gf_Buy.*,ActP.Actual_Amt,ActP.ProcessType,ActP.PGI_ID,ActP.FinanceChk,ActP.PlanChk,"
                            "ActP.Chk as A_Chk from (")
           + heads("1", "gf_buy_head") + QStringLiteral(" union ") + heads("2", "gf_buy2_head")
           + QStringLiteral(" union ") + heads("3", "gf_buy3_head")
           + QStringLiteral(") gf_Buy left join mis.ActivityPaid ActP on gf_Buy.CutPaid_No=ActP.CutPaid_No ")
           + QStringLiteral(") gf_BuyP left join (select CutPaid_No,VC_No,Sum(VC_Amount2) as Pay_Amt from mis.v_VCPaid_Item "
                            "where h_Chk not in ('x','X') group by CutPaid_No,VC_No) Pay_Buy "
                            "on gf_BuyP.CutPaid_No=Pay_Buy.CutPaid_No ")
           + QStringLiteral(" where len(gf_BuyP.Budget_Id)>5 ")
           + QStringLiteral(") gf_BuyPB left join mis.v_gf_Activity gf_B on gf_BuyPB.Act_id=gf_B.Act_id "
                            "and gf_BuyPB.Budget_Id=gf_B.Budget_Id ")
           + QStringLiteral(") r group by r.Budget_Id,r.Budget_Name,r.Func_Id,r.Func_Name,r.Fund_Id,r.Fund_Name,r.Act_Id ")
           + QStringLiteral(") g left join mis.v_Activity1 Ac on g.Act_Id=Ac.Act_Id "
                            "order by g.Budget_Id,g.Func_Id,g.Fund_Id,g.Act_Id");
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
