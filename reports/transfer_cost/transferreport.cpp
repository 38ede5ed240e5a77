/*
 * Builds the transfer query, lists its fields and turns the result into a sheet image. sql() nests
 * two left joins so each transfer gets names from Act_Id for the giving side and from Act_Id2 for
 * the receiving side. It then filters by the date range and, when set, by budget type and
 * department. read() binds the two dates. rows() writes the heading in row 2 and one transfer per
 * row from row 4, taking each value by its index in fields().
 */
#include "reports/transfer_cost/transferreport.h"

#include "foundation/sqltext.h"
#include "foundation/thaidate.h"

namespace transfers {

// Each side reads only the names it shows from mis.v_Activity2: the look-up
// of the sub-activities is built once for both joins and stays narrow.
QString sql(const Input &input)
{
    QString filter;
    // The budget type is quoted into the text with QZ_SQLSTRING, not bound like the dates.
    if (input.budgetType != QLatin1String("0"))
        filter += QStringLiteral(" and left(a.Act_Id,1)=") + QZ_SQLSTRING(input.budgetType) + QStringLiteral(" ");
    // Direction "2" filters the receiving department Dep_Id2; any other value filters the giving
    // one, Dep_Id1.
    if (input.department != QLatin1String("*****"))
        filter += (input.direction == QLatin1String("2") ? QStringLiteral(" and a.Dep_Id2=") : QStringLiteral(" and a.Dep_Id1="))
                  + QZ_SQLSTRING(input.department) + QStringLiteral(" ");
    return QStringLiteral(
               "select Budget_Year,BudgetType_Name1,Transfer_No,Transfer_Date,Act_Id,Act_Name1,Dep_Id1,Dep_Name1,Item,"
               "Transfer_Amt,Act_Id2,Act_Name2,Dep_Id2,Dep_Name2,USER_ID,chk from (")
           + QStringLiteral(
               "select a.*,b.Act_Name AS Act_Name2, b.Dep_Id AS Dep_Id2, b.Dep_Name AS Dep_Name2 from ( select "
               "a.*,b.Act_Name AS Act_Name1, b.BudgetType_Name AS BudgetType_Name1, b.Dep_Id AS Dep_Id1, "
               "b.Dep_Name AS Dep_Name1 from (select * from mis.ActivityTransfer where chk not  IN ('x','X')) a "
               "left join (select Act_Id,Act_Name,BudgetType_Name,Dep_Id,Dep_Name from mis.v_Activity2) b "
               "on a.act_id=b.act_id")
           + QStringLiteral(") a left join (select Act_Id,Act_Name,Dep_Id,Dep_Name from mis.v_Activity2) b "
                            "on a.act_id2=b.act_id")
           + QStringLiteral(") a  where (a.Transfer_Date>=? and a.Transfer_Date<=?) ") + filter
           + QStringLiteral(" order by a.BudgetType_Name1,a.Transfer_No");
}

// rows() reads by these indices, so the order must hold: 8 is Transfer_Amt and 9 to 12 the
// receiving side; Dep_Id1 and Dep_Id2 come last here, unlike in the select.
QStringList fields()
{
    return {QStringLiteral("Budget_Year"), QStringLiteral("BudgetType_Name1"), QStringLiteral("Transfer_No"),
            QStringLiteral("Transfer_Date"), QStringLiteral("Act_Id"), QStringLiteral("Act_Name1"),
            QStringLiteral("Dep_Name1"), QStringLiteral("Item"), QStringLiteral("Transfer_Amt"),
            QStringLiteral("Act_Id2"), QStringLiteral("Act_Name2"), QStringLiteral("Dep_Name2"),
            QStringLiteral("USER_ID"), QStringLiteral("chk"), QStringLiteral("Dep_Id1"), QStringLiteral("Dep_Id2")};
}

RowSet read(ReportRun &run, const Input &input)
{
    // The from and to dates fill the two "?" in that order.
    return run.select(sql(input), fields(), {input.from, input.to});
}

QString heading(const Input &input)
{
    return QStringLiteral("เริ่มวันที่ : ") + input.fromText + QStringLiteral(" ถึงวันที่ : ") + input.toText;
}

SheetImage rows(const RowSet &rows, const Input &input)
{
    SheetImage image;
    image.set(2, 1, heading(input));
    int r = 4;
    for (const Row &row : rows) {
        image.set(r, 1, row.value(2));
        // A real date, shown "dd/mm/yyyy" by the template's format.
        const QDate date = toDate(row.value(3));
        // When toDate gives an invalid date, the field's own value is written instead.
        image.set(r, 2, date.isValid() ? Value(date) : row.value(3));
        for (int c = 4; c <= 7; ++c) // Act_Id, Act_Name1, Dep_Name1, Item
            image.set(r, c - 1, row.value(c));
        // Fields 0, 1 and 13 to 15 are read but never placed on the sheet.
        image.set(r, 7, amountAt(row, 8).toValue());
        for (int c = 9; c <= 12; ++c) // Act_Id2, Act_Name2, Dep_Name2, USER_ID
            image.set(r, c - 1, row.value(c));
        ++r;
    }
    return image;
}

} // namespace transfers
