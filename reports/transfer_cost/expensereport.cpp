#include "reports/transfer_cost/expensereport.h"

#include "foundation/sqltext.h"
#include "foundation/xlsx/spreadsheet.h"
#include "foundation/xlsx/workbook.h"

#include <QStringList>
#include <algorithm>

namespace expense {

namespace {

struct Shape
{
    // The rows listed: "select <id>,<name>,isnull(b.Pay1_Amt,0.00) AS Pay1_Amt from <rows> a left join ".
    QString head;
    // The key of the grouped sums and its expression in the voucher items.
    QString key, keyExpression;
    // Expense items beginning with "3" are left out.
    bool leaveOutInvestments;
    // Only rows whose three sums add up to more than zero.
    bool positiveOnly;
    QString order;
    QStringList fields;
};

Shape shapeOf(Kind kind)
{
    switch (kind) {
    case Kind::Department:
        return {QStringLiteral("select a.Dep_Id,a.Dep_Name,isnull(b.Pay1_Amt,0.00) AS Pay1_Amt from mis.Department a left join "),
                QStringLiteral("Dep_Id"), QStringLiteral("Dep_Id"), true, false,
                QStringLiteral("order by a.Dep_Id\t"),
                {QStringLiteral("Dep_Id"), QStringLiteral("Dep_Name")}};
    case Kind::Output:
        return {QStringLiteral("select a.PlanSubType_Id,a.PlanSubType_Name,isnull(b.Pay1_Amt,0.00) AS Pay1_Amt from mis.PlanSubType a left join "),
                QStringLiteral("PlanSubType_Id"), QStringLiteral("substring(Act_Id,2,3)"), true, false,
                QStringLiteral("order by a.PlanSubType_Id "),
                {QStringLiteral("PlanSubType_Id"), QStringLiteral("PlanSubType_Name")}};
    case Kind::Account:
        return {QStringLiteral("select a.*,isnull(b.Pay1_Amt,0.00) AS Pay1_Amt from (select Account_No,Account_Name from mis.gf_Account)  a left join "),
                QStringLiteral("Account_No"), QStringLiteral("Account_No"), false, true,
                QStringLiteral("order by a.Account_No "),
                {QStringLiteral("Account_No"), QStringLiteral("Account_Name")}};
    case Kind::Item:
        break;
    }
    return {QStringLiteral("select a.*,isnull(b.Pay1_Amt,0.00) AS Pay1_Amt from (select PGI_ID,PGI_Name from mis.gf_Paid_GItem where ChkItem in ('0','1'))  a left join "),
            QStringLiteral("PGI_ID"), QStringLiteral("PGI_ID"), false, true,
            QStringLiteral("order by a.PGI_ID \t"),
            {QStringLiteral("PGI_ID"), QStringLiteral("PGI_Name")}};
}

// The sums of one budget group per key, as the derived table "b".
QString groupSum(const Shape &s, const QString &column, const QString &list, const QString &yy)
{
    QString keySelect = s.keyExpression == s.key ? s.key : s.keyExpression + QStringLiteral(" AS ") + s.key;
    return QStringLiteral("(select ") + keySelect + QStringLiteral(",Sum(VC_Amount2) AS ") + column
           + QStringLiteral(" from mis.v_VCPaid_Item where left(PaidVC_No,2)=") + QZ_SQLSTRING(yy)
           + QStringLiteral(" and h_Chk not IN ('x','X')")
           + (s.leaveOutInvestments ? QStringLiteral(" and Left(PGI_ID,1)<>'3'") : QString())
           + QStringLiteral(" and BudgetType_Id IN ") + list + QStringLiteral(" group by ") + s.keyExpression
           + QStringLiteral(") ");
}

} // namespace

QString yearDigits(const QString &budgetYear)
{
    return budgetYear.mid(2, 2);
}

QString yearTitle(const QString &budgetYear)
{
    return QStringLiteral("ปีงบประมาณ พ.ศ. ") + budgetYear;
}

QString sql(Kind kind, const QString &budgetYear)
{
    const Shape s = shapeOf(kind);
    const QString yy = yearDigits(budgetYear);
    const QString join = QStringLiteral("b on a.%1=B.%1 ").arg(s.key);
    return QStringLiteral("select a.*,isnull(b.Pay3_Amt,0.00) AS Pay3_Amt from ( "
                          "select a.*,isnull(b.Pay2_Amt,0.00) AS Pay2_Amt from ( ")
           + s.head + groupSum(s, QStringLiteral("Pay1_Amt"), kGroup1, yy) + join + QStringLiteral(") a left join ")
           + groupSum(s, QStringLiteral("Pay2_Amt"), kGroup2, yy) + join + QStringLiteral(") a left join ")
           + groupSum(s, QStringLiteral("Pay3_Amt"), kGroup3, yy) + join
           + (s.positiveOnly ? QStringLiteral("where (a.Pay1_Amt+a.Pay2_Amt+isnull(b.Pay3_Amt,0.00) )>0 ") : QString())
           + s.order;
}

Data read(ReportRun &run, Kind kind, const QString &budgetYear)
{
    Data d;
    d.kind = kind;
    d.year = budgetYear;
    QStringList fields = shapeOf(kind).fields;
    fields << QStringLiteral("Pay1_Amt") << QStringLiteral("Pay2_Amt") << QStringLiteral("Pay3_Amt");
    d.rows = run.select(sql(kind, budgetYear), fields);
    return d;
}

int totalsRow(int rowCount)
{
    return std::max(5 + rowCount, 31);
}

int RRCHECKCELL(const QString &accountNo)
{
    const QString &c = accountNo;
    auto equalsAny = [&](std::initializer_list<const char *> codes) {
        for (const char *code : codes)
            if (c == QLatin1String(code))
                return true;
        return false;
    };
    if (c == QLatin1String("5101010199"))
        return 3;
    if (c == QLatin1String("5104020103"))
        return 7;
    if (equalsAny({"1204030101", "1204010101"}) || c.startsWith(QLatin1String("1211")))
        return 1;
    if (c.startsWith(QLatin1String("1206")))
        return 2;
    if (c.startsWith(QLatin1String("510101")))
        return 3;
    if (c.startsWith(QLatin1String("510102")))
        return 12;
    if (c.startsWith(QLatin1String("510402")))
        return 7;
    // A code that occurs anywhere in the list (a full code: one of them).
    if (QStringLiteral("5104030202,5104030209,5104030210,").contains(c))
        return 8;
    if (QStringLiteral("5107010101,5107010199,").contains(c))
        return 11;
    if (c == QLatin1String("1205050101"))
        return 1;
    if (equalsAny({"5102010106", "5102010199", "5102020105", "5102020199", "5102030199"}))
        return 4;
    if (equalsAny({"5103010102", "5103010103", "5103010199", "5103020102", "5103020103", "5103020199"}))
        return 5;
    if (c == QLatin1String("5104010104"))
        return 6;
    if (equalsAny({"5104010107", "5104010110", "5104010112", "5104010115", "5104030206"}))
        return 8;
    if (c == QLatin1String("5104030207"))
        return 10;
    if (equalsAny({"5104030212", "5104030219", "5104030299"}))
        return 8;
    if (equalsAny({"5104040101", "5104040102", "5104040199"}))
        return 9;
    return 12;
}

SheetImage rows(const Data &data)
{
    SheetImage image;
    const QString heading = title(data.kind);
    if (!heading.isEmpty())
        image.set(1, 1, heading);
    image.set(3, 2, yearTitle(data.year));

    Amount total1, total2, total3;
    Amount category[12][3];
    int r = 5;
    for (const Row &row : data.rows) {
        const QString id = textAt(row, 0);
        QString text = textAt(row, 1).trimmed() + QStringLiteral(" (") + id + QStringLiteral(")");
        // Units stand indented under their faculty (an id ending in "000").
        if (data.kind == Kind::Department && id.mid(2, 3) != QLatin1String("000"))
            text.prepend(QStringLiteral("    "));
        const Amount pay1 = amountAt(row, 2), pay2 = amountAt(row, 3), pay3 = amountAt(row, 4);
        const QString n = QString::number(r);
        image.set(r, 1, text);
        image.set(r, 2, pay1.toValue());
        image.set(r, 3, pay3.toValue());
        image.set(r, 4, pay2.toValue());
        image.setFormula(r, 6, QStringLiteral("=B%1+C%1+D%1+E%1").arg(n));
        image.setFormula(r, 9, QStringLiteral("=if(G%1>0,F%1/G%1,F%1)").arg(n));
        if (data.kind == Kind::Account) {
            const int c = RRCHECKCELL(id);
            image.set(r, 11, c);
            category[c - 1][0] += pay1;
            category[c - 1][1] += pay3;
            category[c - 1][2] += pay2;
        }
        total1 += pay1;
        total3 += pay3;
        total2 += pay2;
        ++r;
    }
    const int t = totalsRow(int(data.rows.size()));
    image.set(t, 2, total1.toValue());
    image.set(t, 3, total3.toValue());
    image.set(t, 4, total2.toValue());
    if (data.kind == Kind::Account) {
        for (int k = 1; k <= 12; ++k)
            for (int c = 0; c < 3; ++c)
                image.set(t + 4 + k, 2 + c, category[k - 1][c].toValue());
    }
    return image;
}

namespace {

// The heading of the accounts in "FDReport2.xls", above the first account.
constexpr int kAccountHeadingRow = 4;
// The last row of the summary below totals row t: its title in t + 2, its
// heading in t + 4, the categories in t + 5 .. t + 16 and their total below
// them (the template's).
int summaryEnd(int t)
{
    return t + 17;
}
// Room kept free on each page, in points of the sheet, so that the pages laid
// out here hold in every spreadsheet program (they count the margins and the
// footer a little differently).
constexpr double kSpare = 12;

} // namespace

void placeSummary(xlsx::Spreadsheet &sheet, int rowCount)
{
    const int t = 5 + rowCount;
    const int lastAccount = t - 1;
    const xlsx::Workbook &book = *sheet.workbook();
    sheet.setRowBreaks({});
    if (book.pageStarts(t, kSpare).size() == 1) {
        // One page of accounts: it shows their heading in place.
        const auto [first, last] = book.printTitleRows();
        if (first > 0 && first <= kAccountHeadingRow && kAccountHeadingRow <= last)
            sheet.setPrintTitleRows(first < kAccountHeadingRow ? first : 0, kAccountHeadingRow - 1);
        sheet.setRowBreaks({t + 2});
        return;
    }
    // The page on which the last account row stands, if the totals and the
    // summary fit on it too; else a page of the last account row with them.
    const int begin = book.pageStarts(lastAccount, kSpare).back();
    if (begin > 1) {
        sheet.setRowBreaks({begin});
        if (book.pageStarts(summaryEnd(t), kSpare).back() == begin)
            return;
    }
    sheet.setRowBreaks({lastAccount});
}

const TemplateFrame &frame(Kind kind)
{
    switch (kind) {
    case Kind::Department: return templateframes::FDReport1;
    case Kind::Account: return templateframes::FDReport2;
    case Kind::Output:
    case Kind::Item: break;
    }
    return templateframes::FDReport1IntoCopy2;
}

QString templateName(Kind kind)
{
    return frame(kind).templateName.toString();
}

QString copyName(Kind kind)
{
    return frame(kind).copyName.toString();
}

QString title(Kind kind)
{
    switch (kind) {
    case Kind::Department:
        return QString();
    case Kind::Output:
        return QStringLiteral("รายงานค่าใช้จ่าย (แยกตามผลผลิต)");
    case Kind::Account:
    case Kind::Item:
        break;
    }
    return QStringLiteral("รายงานค่าใช้จ่าย (แยกตามหมวดรายจ่าย)");
}

} // namespace expense
