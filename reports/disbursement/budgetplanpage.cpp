#include "reports/disbursement/budgetplanpage.h"

#include "foundation/numbers.h"
#include "foundation/sqltext.h"

#include <QHash>
#include <QStringList>
#include <array>

QString GETBUDGETNAME(const QString &letter)
{
    static const QHash<QString, QString> names = {
        {QStringLiteral("1"), QStringLiteral("งปม.")},
        {QStringLiteral("2"), QStringLiteral("รายได้(พฐ.)")},
        {QStringLiteral("3"), QStringLiteral("รายได้(ดนง.)")},
        {QStringLiteral("4"), QStringLiteral("รายได้(ยศ.น.)")},
        {QStringLiteral("5"), QStringLiteral("รายได้(ยศ.ก.)")},
        {QStringLiteral("6"), QStringLiteral("รายได้(คงคลัง)")},
        {QStringLiteral("7"), QStringLiteral("งปม.(เบิกแทน)")},
        {QStringLiteral("8"), QStringLiteral("งปม.(งบกลาง)")},
        {QStringLiteral("A"), QStringLiteral("เงินกัน งปม.")},
        {QStringLiteral("B"), QStringLiteral("เงินกัน รายได้.")},
        {QStringLiteral("C"), QStringLiteral("ศูนย์ฝึกฯ")},
        {QStringLiteral("D"), QStringLiteral("รร.สาธิต")},
        {QStringLiteral("E"), QStringLiteral("เงินรับฝาก")},
    };
    return names.value(letter, QStringLiteral("-"));
}

namespace budgetplan {

namespace {

// Positions (from 0) of the sub-activity columns the page reads.
enum { kActId = 1, kActName = 2, kDepId = 3, kFundId = 4, kBudget = 5, kRemark = 11, kSchedule = 12,
       kMainName = 13 };

enum class Group { General, Substitute, Central, CarriedOver, DepositsIn, DepositsOut };

Group groupOf(const QString &letter)
{
    if (letter.size() == 1 && QStringLiteral("123456").contains(letter))
        return Group::General;
    if (letter == QLatin1String("7"))
        return Group::Substitute;
    if (letter == QLatin1String("8"))
        return Group::Central;
    if (letter == QLatin1String("A") || letter == QLatin1String("B"))
        return Group::CarriedOver;
    if (letter == QLatin1String("E"))
        return Group::DepositsIn;
    if (letter == QLatin1String("X"))
        return Group::DepositsOut;
    return Group::General;
}

QString selectEnd(const QString &letter)
{
    if (letter.size() == 1 && QStringLiteral("123456").contains(letter))
        return QStringLiteral(" and  substring(Act_Id,1,1) in ('1','2','3','4','5','6')  order by act_id");
    if (letter == QLatin1String("7"))
        return QStringLiteral(" and  substring(Act_Id,1,1) in ('7')  order by act_id");
    if (letter == QLatin1String("8"))
        return QStringLiteral(" and  substring(Act_Id,1,1) in ('8')  order by act_id");
    if (letter == QLatin1String("A") || letter == QLatin1String("B"))
        return QStringLiteral(" and  substring(Act_Id,1,1) in ('A','B')  order by act_id");
    if (letter == QLatin1String("E"))
        return QStringLiteral(" and  substring(Act_Id,1,1) in ('E')  order by act_id");
    if (letter == QLatin1String("X"))
        return QStringLiteral(" and  substring(Act_Id,1,1) in ('X')  order by act_id");
    return QStringLiteral("  order by act_id");
}

QString titleRow(Group group, bool spendingPlan)
{
    const QString head = QStringLiteral("<tr><td align=center><font size=5><br>");
    const QString tail = QStringLiteral("<br>ของ มหาวิทยาลัยวนาลีทอง<br></font></td></tr>");
    switch (group) {
    case Group::Substitute:
        return head + QStringLiteral("แผนปฏิบัติการการใช้จ่ายงบประมาณ ประจำปีงบประมาณ พ.ศ. 2558 (เบิกแทนกัน)") + tail;
    case Group::Central:
        return head + QStringLiteral("แผนปฏิบัติการการใช้จ่ายงบประมาณ ประจำปีงบประมาณ พ.ศ. 2558 (งบกลาง)") + tail;
    case Group::CarriedOver:
        return head + QStringLiteral("แผนปฏิบัติการการใช้จ่ายงบประมาณ ประจำปีงบประมาณ พ.ศ. 2557 (เงินกันเหลื่อมปี)") + tail;
    case Group::DepositsIn:
        return head + QStringLiteral("แผนปฏิบัติการการใช้จ่ายเงินรับฝาก ประจำปีงบประมาณ พ.ศ. 2558 ") + tail;
    case Group::DepositsOut:
        return head
               + (spendingPlan ? QStringLiteral("แผนปฏิบัติการการใช้จ่ายเงินฝากถอนคืน  ประจำปีงบประมาณ พ.ศ. 2558 ")
                               : QStringLiteral("แผนปฏิบัติการการใช้จ่ายเงินฝากถอนคืน ประจำปีงบประมาณ พ.ศ. 2558 "))
               + tail;
    case Group::General:
        break;
    }
    return head + QStringLiteral("แผนปฏิบัติการการใช้จ่ายงบประมาณ ประจำปีงบประมาณ พ.ศ. 2558 ") + tail;
}

QString amountText(Amount a)
{
    return QZ_TRANSFORM(a, QStringLiteral("9,999,999,999.99"));
}

QString field(const Row &row, int index)
{
    return escaped(index < row.size() ? QZ_ASSTRING(row.at(index)) : QString());
}

QString headingLine(const QString &opening, const QString &value)
{
    return opening + escaped(value) + QStringLiteral("</u></b></td></tr>");
}

QString repeated(const QString &text, int times)
{
    QString out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

const QString kNbspCell = QStringLiteral("<td align=center>&nbsp</td>");
const QString kNbspRight = QStringLiteral("<td align=right>&nbsp</td>");

// The spending-plan layout: header, data, filler and totals rows.
QString spendingPlanRows(const RowSet &rows)
{
    QString s;
    s += QStringLiteral("<tr>")
         + QStringLiteral("<td align=center  rowspan=3 width=50><b>รหัส</b></td>")
         + QStringLiteral("<td align=center  rowspan=3  width=30><b>หน่วยงาน</b></td>")
         + QStringLiteral("<td align=center  rowspan=3  width=30><b>กองทุน</b></td>")
         + QStringLiteral("<td align=center  rowspan=3  width=300><b>กิจกรรมรอง</b></td>")
         + QStringLiteral("<td align=center   rowspan=3  width=240><b>ผลผลิตของ<br>กิจกรรม</b></td>")
         + QStringLiteral("<td align=center  rowspan=3  width=100><b>งบประมาณ(บาท)</b></td>")
         + QStringLiteral("<td align=center  colspan=12  width=450><b>ปี พ.ศ.</b></td>") + QStringLiteral("</tr>");
    s += QStringLiteral("<tr>") + QStringLiteral("<td align=center  colspan=3><b>2557</b></td>")
         + QStringLiteral("<td align=center  colspan=9 ><b>2558</b></td>") + QStringLiteral("</tr>");
    s += QStringLiteral("<tr>");
    const QStringList months = {QStringLiteral("ต.ค."), QStringLiteral("พ.ย."), QStringLiteral("ธ.ค."),
                                QStringLiteral("ม.ค."), QStringLiteral("ก.พ."), QStringLiteral("มี.ค."),
                                QStringLiteral("เม.ย."), QStringLiteral("พ.ค."), QStringLiteral("มิ.ย."),
                                QStringLiteral("ก.ค."), QStringLiteral("ส.ค."), QStringLiteral("ก.ย.")};
    for (const QString &m : months)
        s += QStringLiteral("<td align=center ><b>") + m + QStringLiteral("</b></td>");
    s += QStringLiteral("</tr>");

    Amount total;
    for (const Row &r : rows) {
        const Amount budget = Amount::fromValue(r.value(kBudget));
        s += QStringLiteral("<tr><td align=center>") + field(r, kActId);
        s += QStringLiteral("</td><td align=center>") + field(r, kDepId);
        s += QStringLiteral("</td><td align=center>") + field(r, kFundId);
        s += QStringLiteral("</td><td ALIGN=left>") + field(r, kActName);
        s += QStringLiteral("</td><td ALIGN=Left>") + field(r, kRemark);
        s += QStringLiteral("</td><td ALIGN=right>") + amountText(budget) + QStringLiteral("</td>");
        // Character m of the plan stands for calendar month m; the fiscal
        // year runs October to September.
        const QString plan = QZ_ASSTRING(r.value(kSchedule));
        for (int m : {10, 11, 12, 1, 2, 3, 4, 5, 6, 7, 8, 9}) {
            const bool planned = plan.size() >= m && plan.at(m - 1) == QLatin1Char('1');
            s += QStringLiteral("<td align=center>") + (planned ? QStringLiteral("<b>*</b>") : QStringLiteral("-"))
                 + QStringLiteral("</td>");
        }
        s += QStringLiteral("</tr>");
        total += budget;
    }
    for (qsizetype i = rows.size(); i < 11; ++i)
        s += QStringLiteral("<tr><td align=center>&nbsp</td><td align=center>&nbsp</td><td align=center>&nbsp</td>"
                            "<td ALIGN=left>&nbsp</td><td ALIGN=Left>&nbsp</td><td ALIGN=right>&nbsp</td>")
             + repeated(kNbspCell, 12) + QStringLiteral("</tr>");
    s += QStringLiteral("<tr><td  ALIGN=center  colspan=5><b>รวมทั้งสิ้น</b></td><td align=right>") + amountText(total)
         + QStringLiteral("</td>") + repeated(kNbspCell, 12) + QStringLiteral("</tr>");
    return s;
}

struct Category
{
    const char *codes;
    const char *revenueHeading;
    const char *stateHeading;
};

// Expense categories in the order they are tested; the first whose text
// contains characters 11-12 of the id gives the column (revenue k, state 8 + k).
const std::array<Category, 8> kCategories = {{
    {"11 13 ", "เงินเดือน", "เงินเดือน"},
    {"12 ", "ค่าจ้าง<br>ชั่วคราว", "ค่าจ้าง<br>ชั่วคราว"},
    {"21 ", "ต-ช-ว", "ต-ซ-ว"},
    // One word (สาธารณ + อุปโภค): on one line.
    {"22 ", "สาธารณูปโภค", "สาธารณูปโภค"},
    {"31 ", "ครุภัณฑ์", "ครุภัณฑ์"},
    {"32 ", "ที่ดินและ<br>สิ่งก่อสร้าง", "ที่ดินและ<br>สิ่งก่อสร้าง"},
    {"41 42 43 44 ", "เงินอุดหนุน", "เงินอุดหนุน"},
    {"51 52 53 54 ", "รายจ่ายอื่น", "รายจ่ายอื่น"},
}};

bool onStateSide(const QString &letter)
{
    return !letter.isEmpty() && QStringLiteral("178A").contains(letter);
}

// Column 0..15 of a sub-activity id, or -1 when its category has none.
int amountColumn(const QString &actId)
{
    const QString category = actId.mid(10, 2);
    for (int k = 0; k < int(kCategories.size()); ++k)
        if (QString::fromUtf8(kCategories[k].codes).contains(category))
            return onStateSide(actId.left(1)) ? 8 + k : k;
    return -1;
}

// The expense-category layout: budget line, header, group, data, filler and
// totals rows.
QString expenseRows(const RowSet &rows, QString *budgetLine)
{
    Amount revenue, state;
    std::array<Amount, 16> sums{};
    QString data;
    QString previousMain;
    for (int i = 0; i < rows.size(); ++i) {
        const Row &r = rows.at(i);
        const QString actId = QZ_ASSTRING(r.value(kActId));
        const Amount budget = Amount::fromValue(r.value(kBudget));
        if (onStateSide(actId.left(1)))
            state += budget;
        else
            revenue += budget;
        std::array<Amount, 16> amounts{};
        const int column = amountColumn(actId);
        if (column >= 0)
            amounts[column] = budget;

        if (i == 0 || actId.left(8) != previousMain)
            data += QStringLiteral("<tr><td align=center>&nbsp</td><td ALIGN=center>&nbsp</td><td ALIGN=center>&nbsp</td>"
                                   "<td ALIGN=center><b>")
                    + escaped(QZ_ASSTRING(r.value(kMainName)).trimmed())
                    + QStringLiteral("</b></td><td ALIGN=Left>&nbsp</td><td ALIGN=center>&nbsp</td>")
                    + repeated(kNbspRight, 16) + QStringLiteral("</tr>");
        previousMain = actId.left(8);

        data += QStringLiteral("<tr><td align=center>") + field(r, kActId);
        data += QStringLiteral("</td><td align=center>") + field(r, kDepId);
        data += QStringLiteral("</td><td align=center>") + field(r, kFundId);
        data += QStringLiteral("</td><td ALIGN=left>") + field(r, kActName);
        data += QStringLiteral("</td><td ALIGN=Left>") + field(r, kRemark);
        data += QStringLiteral("</td><td align=center>") + escaped(GETBUDGETNAME(actId.left(1))) + QStringLiteral("</td>");
        for (int c = 0; c < 16; ++c) {
            data += QStringLiteral("<td align=right>") + amountText(amounts[c]) + QStringLiteral("</td>");
            sums[c] += amounts[c];
        }
        data += QStringLiteral("</tr>");
    }

    *budgetLine = QStringLiteral("<tr><td><table border=0><tr><td  width=400><b>งบประมาณเงินรายได้ <u>")
                  + amountText(revenue) + QStringLiteral(" บาท</u></b></td><td  width=400><b>งบประมาณแผ่นดิน <u>")
                  + amountText(state) + QStringLiteral(" บาท</u></b></td></tr>") + QStringLiteral("</table></td></tr>");

    QString s;
    s += QStringLiteral("<tr>") + QStringLiteral("<td align=center  rowspan=3 width=50><b>รหัส</b></td>")
         + QStringLiteral("<td align=center  rowspan=3 ><b>หน่วยงาน</b></td>")
         + QStringLiteral("<td align=center  rowspan=3 ><b>กองทุน</b></td>")
         + QStringLiteral("<td align=center  rowspan=3  width=200><b>กิจกรรม</b></td>")
         + QStringLiteral("<td align=center   rowspan=3  width=50><b>ผลผลิตของ<br>กิจกรรม</b></td>")
         + QStringLiteral("<td align=center   rowspan=3 ><b>ประเภท<br>งปม.</b></td>")
         + QStringLiteral("<td align=center  colspan=8  width=450><b>งบประมาณเงินรายได้</b></td>")
         + QStringLiteral("<td align=center  colspan=8  width=450><b>งบประมาณเงินแผ่นดิน</b></td>")
         + QStringLiteral("</tr>");
    const QString sideHeadings = QStringLiteral("<td align=center  colspan=2 ><b>งบบุคลากร</b></td>")
                                 + QStringLiteral("<td align=center  colspan=2 ><b>งบดำเนินงาน</b></td>")
                                 + QStringLiteral("<td align=center  colspan=2 ><b>งบลงทุน</b></td>")
                                 + QStringLiteral("<td align=center ><b>งบเงินอุดหนุน</b></td>");
    s += QStringLiteral("<tr>") + sideHeadings + QStringLiteral("<td align=center ><b>งบรายจ่ายอื่นๆ</b></td>")
         + sideHeadings + QStringLiteral("<td align=center ><b>งบรายจ่ายอื่น</b></td>") + QStringLiteral("</tr>");
    s += QStringLiteral("<tr>");
    for (int side = 0; side < 2; ++side)
        for (const Category &c : kCategories)
            s += QStringLiteral("<td align=center ><b>")
                 + QString::fromUtf8(side == 0 ? c.revenueHeading : c.stateHeading) + QStringLiteral("</b></td>");
    s += QStringLiteral("</tr>");
    s += data;
    for (qsizetype i = rows.size(); i < 11; ++i)
        s += QStringLiteral("<tr><td align=center>&nbsp</td><td ALIGN=center>&nbsp</td><td ALIGN=center>&nbsp</td>"
                            "<td ALIGN=left>&nbsp</td><td ALIGN=Left>&nbsp</td><td ALIGN=Left>&nbsp</td>")
             + repeated(kNbspRight, 16) + QStringLiteral("</tr>");
    s += QStringLiteral("<tr><td  ALIGN=center  colspan=6><b>รวมทั้งสิ้น</b></td>");
    for (const Amount &sum : sums)
        s += QStringLiteral("<td align=right>") + amountText(sum) + QStringLiteral("</td>");
    s += QStringLiteral("</tr>");
    return s;
}

} // namespace

QString escaped(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (c == u'&')
            out += QStringLiteral("&amp;");
        else if (c == u'<')
            out += QStringLiteral("&lt;");
        else if (c == u'>')
            out += QStringLiteral("&gt;");
        else
            out += c;
    }
    return out;
}

QString subActivitySql(bool spendingPlan, const QString &budgetYear, const QString &mainActivityCode,
                       const QString &departmentCode)
{
    return (spendingPlan ? QStringLiteral("select  *  from  mis.Activity  where   Budget_Year=")
                         : QStringLiteral("select  *  from  mis.v_Activity1  where   Budget_Year="))
           + QZ_SQLSTRING(budgetYear) + QStringLiteral(" and substring(Act_Id,2,7)=")
           + QZ_SQLSTRING(mainActivityCode.mid(1, 7)) + QStringLiteral(" and dep_id=") + QZ_SQLSTRING(departmentCode)
           + selectEnd(mainActivityCode.left(1));
}

QString page(const PageInput &input)
{
    QString s = QStringLiteral("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-874\">")
                + kCellStyle + QStringLiteral("</head><body><center><table border=0 width=1200>");
    s += titleRow(groupOf(input.mainActivityCode.left(1)), input.spendingPlan);
    s += headingLine(QStringLiteral("<tr><td><b>คณะ/หน่วยงาน <u>"), input.departmentName);
    s += headingLine(QStringLiteral("<tr><td><b>แผนงาน <u>"), input.planName);
    s += headingLine(QStringLiteral("<tr><td><b>ผลผลิต <u>"), input.outputName);
    s += headingLine(QStringLiteral("<tr><td><b>งาน/โครงการ <u>"), input.projectName);
    QString table;
    if (input.spendingPlan) {
        s += headingLine(QStringLiteral("<tr><td><b>กิจกรรมหลัก <u>"), input.mainActivityName);
        table = spendingPlanRows(input.rows);
    } else {
        QString budgetLine;
        table = expenseRows(input.rows, &budgetLine);
        s += budgetLine;
    }
    s += QStringLiteral("<tr><td>")
         + QStringLiteral("<table border=1  bordercolor=#000000 cellpadding=0 cellspacing=0 bordercolordark=white>");
    s += table;
    s += QStringLiteral("</table>") + QStringLiteral("</td></tr>") + QStringLiteral("</table></center></body></html>");
    return s;
}

} // namespace budgetplan
