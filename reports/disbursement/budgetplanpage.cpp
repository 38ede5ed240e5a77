#include "reports/disbursement/budgetplanpage.h"

#include "foundation/cp874.h"
#include "foundation/numbers.h"
#include "foundation/sqltext.h"
#include "foundation/xmlchars.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QStringList>
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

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

// The year before a Buddhist-era year ("2561" for "2562"); a text that is
// no year stays as it is.
QString yearBefore(const QString &year)
{
    bool ok = false;
    const int y = year.trimmed().toInt(&ok);
    return ok ? QString::number(y - 1) : year;
}

// The first line of the title for the year (plain text).
QString titleLine(Group group, bool spendingPlan, const QString &year)
{
    const QString budget = QStringLiteral("แผนปฏิบัติการการใช้จ่ายงบประมาณ ประจำปีงบประมาณ พ.ศ. ");
    switch (group) {
    case Group::Substitute:
        return budget + year + QStringLiteral(" (เบิกแทนกัน)");
    case Group::Central:
        return budget + year + QStringLiteral(" (งบกลาง)");
    case Group::CarriedOver:
        // Money carried over from the year before is that year's budget.
        return budget + yearBefore(year) + QStringLiteral(" (เงินกันเหลื่อมปี)");
    case Group::DepositsIn:
        return QStringLiteral("แผนปฏิบัติการการใช้จ่ายเงินรับฝาก ประจำปีงบประมาณ พ.ศ. ") + year + QLatin1Char(' ');
    case Group::DepositsOut:
        return (spendingPlan ? QStringLiteral("แผนปฏิบัติการการใช้จ่ายเงินฝากถอนคืน  ประจำปีงบประมาณ พ.ศ. ")
                             : QStringLiteral("แผนปฏิบัติการการใช้จ่ายเงินฝากถอนคืน ประจำปีงบประมาณ พ.ศ. "))
               + year + QLatin1Char(' ');
    case Group::General:
        break;
    }
    return budget + year + QLatin1Char(' ');
}

const QString kUniversity = QStringLiteral("ของ มหาวิทยาลัยวนาลีทอง");

QString titleRow(const QString &line)
{
    return QStringLiteral("<tr><td align=center><font size=5><br>") + escaped(line) + QStringLiteral("<br>") + kUniversity
           + QStringLiteral("<br></font></td></tr>");
}

QString amountText(Amount a)
{
    return QZ_TRANSFORM(a, QStringLiteral("9,999,999,999.99"));
}

QString text(const Row &row, int index)
{
    return index < row.size() ? printable(QZ_ASSTRING(row.at(index))) : QString();
}

QString field(const Row &row, int index)
{
    return escaped(text(row, index));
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

// A text as a CSS string: quoted, with quotes, backslashes and "<" (which
// could end the style element) escaped, line breaks as blanks and each
// character that Windows-874 cannot hold as its CSS escape ("\\B0 ").
QString cssString(const QString &text)
{
    QString out = QStringLiteral("\"");
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'"' || c == u'\\') {
            out += QLatin1Char('\\');
            out += c;
        } else if (c == u'<') {
            out += QStringLiteral("\\3C ");
        } else if (c == u'\t' || c == u'\n' || c == u'\r') {
            out += QLatin1Char(' ');
        } else if (isCp874Character(c.unicode())) {
            out += c;
        } else {
            char32_t u = c.unicode();
            if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
                u = QChar::surrogateToUcs4(c, text.at(++i));
            out += QLatin1Char('\\') + QString::number(uint(u), 16).toUpper() + QLatin1Char(' ');
        }
    }
    return out + QLatin1Char('"');
}

// A row whose first cell's content is a division with the id, which keeps
// the row whole in LibreOffice (page()). The rows are this file's own:
// their texts are escaped, so the first "<td" and "</td>" are the cell's.
QString keptWhole(const QString &row, const QString &id)
{
    const qsizetype open = row.indexOf(u'>', row.indexOf(QLatin1String("<td"))) + 1;
    const qsizetype close = row.indexOf(QLatin1String("</td>"), open);
    return row.left(open) + QStringLiteral("<div id=") + id + QLatin1Char('>') + row.mid(open, close - open)
           + QStringLiteral("</div>") + row.mid(close);
}

const QString kNbspCell = QStringLiteral("<td align=center>&nbsp</td>");
const QString kNbspRight = QStringLiteral("<td align=right>&nbsp</td>");

// The page prints on A4 landscape with margins of 10 mm: 277 mm for the
// table, 1047 pixels of 1/96 inch.
const double kTableWidthPt = 277.0 * 72.0 / 25.4;
// What a ruled cell adds to the width of its text: LibreOffice's rules and
// spacing of border=1 take about 4.9 pt, a browser's less.
const double kCellExtraPt = 5.5;
const double kLargestTablePt = 10.0;
const double kPointsPerPixel = 0.75;

// The columns of the table, set in the page. LibreOffice measures a column
// of Thai text without blanks as one word or as one character, squeezes the
// columns of amounts to make room and breaks them inside; with the widths
// given it keeps them. A column that keeps its texts on their lines (codes,
// amounts, headings, budget types) is as wide as its widest text; the
// columns of names and outputs, which break between words, have a reading
// width and share what is left. The table's font is the largest size up to
// 10 pt at which all of it fits the 277 mm.
class TableLayout
{
public:
    explicit TableLayout(int columns)
        : m_ems(size_t(columns), 0.0), m_shares(size_t(columns), 0), m_regular(font(false)), m_bold(font(true))
    {
    }

    // A text that stays on its lines ("<br>" between them) in the column.
    void keep(int column, const QString &text, bool bold = false)
    {
        const QFontMetricsF &metrics = bold ? m_bold : m_regular;
        for (const QString &line : text.split(QStringLiteral("<br>")))
            m_ems[size_t(column)] = std::max(m_ems[size_t(column)], metrics.horizontalAdvance(line.trimmed()) / double(kMeasuredAt));
    }
    // A column whose texts break between words: at least `ems` wide, and
    // `share` parts of the room left over.
    void breaks(int column, double ems, int share)
    {
        m_ems[size_t(column)] = std::max(m_ems[size_t(column)], ems);
        m_shares[size_t(column)] = share;
    }

    // The font size of the table, in quarter points.
    double fontPt() const
    {
        double ems = 0;
        for (double e : m_ems)
            ems += e;
        const double fits = (kTableWidthPt - double(m_ems.size()) * kCellExtraPt) / ems;
        return std::floor(std::min(fits, kLargestTablePt) * 4.0) / 4.0;
    }

    // The <col> elements of the table: the columns' widths in pixels.
    QString columns() const
    {
        const double size = fontPt();
        const int table = int(kTableWidthPt / kPointsPerPixel);
        std::vector<int> widths;
        int used = 0, shares = 0;
        for (size_t c = 0; c < m_ems.size(); ++c) {
            widths.push_back(int(std::ceil((m_ems[c] * size + kCellExtraPt) / kPointsPerPixel)));
            used += widths.back();
            shares += m_shares[c];
        }
        const int left = std::max(0, table - used);
        int given = 0;
        for (size_t c = 0; c < m_ems.size() && shares > 0; ++c) {
            const int more = left * m_shares[c] / shares;
            widths[c] += more;
            given += more;
        }
        // What rounding left goes to the first column that shares.
        for (size_t c = 0; c < m_ems.size(); ++c)
            if (m_shares[c] > 0) {
                widths[c] += left - given;
                break;
            }
        QString out;
        for (int w : widths)
            out += QStringLiteral("<col width=%1>").arg(w);
        return out;
    }

private:
    // Pixels to the em: the widths in ems with little rounding, whatever the
    // screen's resolution.
    static constexpr int kMeasuredAt = 100;

    static QFont font(bool bold)
    {
        QFont f(QStringLiteral("Laksaman"));
        f.setPixelSize(kMeasuredAt);
        f.setBold(bold);
        return f;
    }

    std::vector<double> m_ems;
    std::vector<int> m_shares;
    QFontMetricsF m_regular;
    QFontMetricsF m_bold;
};

// The ruled table: its columns and font, the heading rows, the rows of the
// sub-activities (in the expense-category layout in groups, each opened by
// its group row), the filler rows and the totals row.
struct Table
{
    QString columns;
    double fontPt = kLargestTablePt;
    QString headings;
    QList<QStringList> groups;
    QString fillers;
    QString total;
};

// The spending-plan layout: header, data, filler and totals rows. Codes,
// amounts, months and headings stay on their lines (nowrap).
void spendingPlanRows(const RowSet &rows, const QString &year, Table *table)
{
    enum { kCode, kDep, kFund, kName, kOutput, kAmount, kFirstMonth, kColumns = kFirstMonth + 12 };
    TableLayout layout(kColumns);
    const QString headings[] = {QStringLiteral("รหัส"), QStringLiteral("หน่วยงาน"), QStringLiteral("กองทุน"),
                                QStringLiteral("กิจกรรมรอง"), QStringLiteral("ผลผลิตของ<br>กิจกรรม"),
                                QStringLiteral("งบประมาณ(บาท)")};
    QString s = QStringLiteral("<tr>");
    for (int c = kCode; c <= kAmount; ++c) {
        s += QStringLiteral("<td nowrap align=center rowspan=3><b>") + headings[c] + QStringLiteral("</b></td>");
        layout.keep(c, headings[c], true);
    }
    s += QStringLiteral("<td nowrap align=center colspan=12><b>ปี พ.ศ.</b></td>") + QStringLiteral("</tr>");
    // October to December belong to the calendar year before the budget year.
    s += QStringLiteral("<tr>") + QStringLiteral("<td nowrap align=center colspan=3><b>") + yearBefore(year)
         + QStringLiteral("</b></td>") + QStringLiteral("<td nowrap align=center colspan=9><b>") + year
         + QStringLiteral("</b></td>") + QStringLiteral("</tr>");
    s += QStringLiteral("<tr>");
    const QStringList months = {QStringLiteral("ต.ค."), QStringLiteral("พ.ย."), QStringLiteral("ธ.ค."),
                                QStringLiteral("ม.ค."), QStringLiteral("ก.พ."), QStringLiteral("มี.ค."),
                                QStringLiteral("เม.ย."), QStringLiteral("พ.ค."), QStringLiteral("มิ.ย."),
                                QStringLiteral("ก.ค."), QStringLiteral("ส.ค."), QStringLiteral("ก.ย.")};
    for (int m = 0; m < 12; ++m) {
        s += QStringLiteral("<td nowrap align=center><b>") + months[m] + QStringLiteral("</b></td>");
        layout.keep(kFirstMonth + m, months[m], true);
    }
    s += QStringLiteral("</tr>");
    table->headings = s;

    Amount total;
    for (const Row &r : rows) {
        const Amount budget = Amount::fromValue(r.value(kBudget));
        s = QStringLiteral("<tr><td nowrap align=center>") + field(r, kActId);
        s += QStringLiteral("</td><td nowrap align=center>") + field(r, kDepId);
        s += QStringLiteral("</td><td nowrap align=center>") + field(r, kFundId);
        s += QStringLiteral("</td><td ALIGN=left>") + field(r, kActName);
        s += QStringLiteral("</td><td ALIGN=Left>") + field(r, kRemark);
        s += QStringLiteral("</td><td nowrap align=right>") + amountText(budget) + QStringLiteral("</td>");
        layout.keep(kCode, text(r, kActId));
        layout.keep(kDep, text(r, kDepId));
        layout.keep(kFund, text(r, kFundId));
        layout.keep(kAmount, amountText(budget));
        // Character m of the plan stands for calendar month m; the fiscal
        // year runs October to September.
        const QString plan = QZ_ASSTRING(r.value(kSchedule));
        for (int m : {10, 11, 12, 1, 2, 3, 4, 5, 6, 7, 8, 9}) {
            const bool planned = plan.size() >= m && plan.at(m - 1) == QLatin1Char('1');
            s += QStringLiteral("<td nowrap align=center>") + (planned ? QStringLiteral("<b>*</b>") : QStringLiteral("-"))
                 + QStringLiteral("</td>");
        }
        s += QStringLiteral("</tr>");
        if (table->groups.isEmpty())
            table->groups << QStringList();
        table->groups.last() << s;
        total += budget;
    }
    for (qsizetype i = rows.size(); i < 11; ++i)
        table->fillers += QStringLiteral("<tr class=end><td align=center>&nbsp</td><td align=center>&nbsp</td>"
                                         "<td align=center>&nbsp</td><td ALIGN=left>&nbsp</td><td ALIGN=Left>&nbsp</td>"
                                         "<td ALIGN=right>&nbsp</td>")
                          + repeated(kNbspCell, 12) + QStringLiteral("</tr>");
    table->total = QStringLiteral("<tr class=end><td nowrap align=center colspan=5><b>รวมทั้งสิ้น</b></td>"
                                  "<td nowrap align=right>")
                   + amountText(total) + QStringLiteral("</td>") + repeated(kNbspCell, 12) + QStringLiteral("</tr>");
    layout.keep(kAmount, amountText(total));
    layout.breaks(kName, 16, 2);
    layout.breaks(kOutput, 8, 1);
    table->columns = layout.columns();
    table->fontPt = layout.fontPt();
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
    {"41 42 43 44 ", "เงิน<br>อุดหนุน", "เงิน<br>อุดหนุน"},
    {"51 52 53 54 ", "รายจ่าย<br>อื่น", "รายจ่าย<br>อื่น"},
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
// totals rows. Codes, budget types, amounts and headings stay on their
// lines (nowrap).
void expenseRows(const RowSet &rows, QString *budgetLine, Table *table)
{
    enum { kCode, kDep, kFund, kName, kOutput, kType, kFirstAmount, kColumns = kFirstAmount + 16 };
    TableLayout layout(kColumns);
    Amount revenue, state;
    std::array<Amount, 16> sums{};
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
            table->groups << QStringList{
                QStringLiteral("<tr><td align=center>&nbsp</td><td ALIGN=center>&nbsp</td><td ALIGN=center>&nbsp</td>"
                               "<td ALIGN=center><b>")
                + escaped(QZ_ASSTRING(r.value(kMainName)).trimmed())
                + QStringLiteral("</b></td><td ALIGN=Left>&nbsp</td><td ALIGN=center>&nbsp</td>")
                + repeated(kNbspRight, 16) + QStringLiteral("</tr>")};
        previousMain = actId.left(8);

        const QString type = GETBUDGETNAME(actId.left(1));
        QString data = QStringLiteral("<tr><td nowrap align=center>") + field(r, kActId);
        data += QStringLiteral("</td><td nowrap align=center>") + field(r, kDepId);
        data += QStringLiteral("</td><td nowrap align=center>") + field(r, kFundId);
        data += QStringLiteral("</td><td ALIGN=left>") + field(r, kActName);
        data += QStringLiteral("</td><td ALIGN=Left>") + field(r, kRemark);
        data += QStringLiteral("</td><td nowrap align=center>") + escaped(type) + QStringLiteral("</td>");
        layout.keep(kCode, text(r, kActId));
        layout.keep(kDep, text(r, kDepId));
        layout.keep(kFund, text(r, kFundId));
        layout.keep(kType, type);
        for (int c = 0; c < 16; ++c) {
            data += QStringLiteral("<td nowrap align=right>") + amountText(amounts[c]) + QStringLiteral("</td>");
            layout.keep(kFirstAmount + c, amountText(amounts[c]));
            sums[c] += amounts[c];
        }
        data += QStringLiteral("</tr>");
        table->groups.last() << data;
    }

    *budgetLine = QStringLiteral("<tr><td><table border=0><tr><td class=line width=400><b>งบประมาณเงินรายได้ <u>")
                  + amountText(revenue) + QStringLiteral(" บาท</u></b></td><td class=line width=400><b>งบประมาณแผ่นดิน <u>")
                  + amountText(state) + QStringLiteral(" บาท</u></b></td></tr>") + QStringLiteral("</table></td></tr>");

    const QString headings[] = {QStringLiteral("รหัส"), QStringLiteral("หน่วยงาน"), QStringLiteral("กองทุน"),
                                QStringLiteral("กิจกรรม"), QStringLiteral("ผลผลิตของ<br>กิจกรรม"),
                                QStringLiteral("ประเภท<br>งปม.")};
    QString s = QStringLiteral("<tr>");
    for (int c = kCode; c <= kType; ++c) {
        s += QStringLiteral("<td nowrap align=center rowspan=3><b>") + headings[c] + QStringLiteral("</b></td>");
        layout.keep(c, headings[c], true);
    }
    s += QStringLiteral("<td nowrap align=center colspan=8><b>งบประมาณเงินรายได้</b></td>")
         + QStringLiteral("<td nowrap align=center colspan=8><b>งบประมาณเงินแผ่นดิน</b></td>") + QStringLiteral("</tr>");
    // The groups of two columns are wider than their headings; a group of
    // one column breaks its heading between words.
    const QString subsidies = QStringLiteral("งบเงิน<br>อุดหนุน");
    const QString others[] = {QStringLiteral("งบรายจ่าย<br>อื่นๆ"), QStringLiteral("งบรายจ่าย<br>อื่น")};
    s += QStringLiteral("<tr>");
    for (int side = 0; side < 2; ++side) {
        s += QStringLiteral("<td nowrap align=center colspan=2><b>งบบุคลากร</b></td>")
             + QStringLiteral("<td nowrap align=center colspan=2><b>งบดำเนินงาน</b></td>")
             + QStringLiteral("<td nowrap align=center colspan=2><b>งบลงทุน</b></td>")
             + QStringLiteral("<td nowrap align=center><b>") + subsidies + QStringLiteral("</b></td>")
             + QStringLiteral("<td nowrap align=center><b>") + others[side] + QStringLiteral("</b></td>");
        layout.keep(kFirstAmount + 8 * side + 6, subsidies, true);
        layout.keep(kFirstAmount + 8 * side + 7, others[side], true);
    }
    s += QStringLiteral("</tr>");
    s += QStringLiteral("<tr>");
    for (int side = 0; side < 2; ++side)
        for (int k = 0; k < int(kCategories.size()); ++k) {
            const QString heading = QString::fromUtf8(side == 0 ? kCategories[k].revenueHeading
                                                                : kCategories[k].stateHeading);
            s += QStringLiteral("<td nowrap align=center><b>") + heading + QStringLiteral("</b></td>");
            layout.keep(kFirstAmount + 8 * side + k, heading, true);
        }
    s += QStringLiteral("</tr>");
    table->headings = s;
    for (qsizetype i = rows.size(); i < 11; ++i)
        table->fillers += QStringLiteral("<tr class=end><td align=center>&nbsp</td><td ALIGN=center>&nbsp</td>"
                                         "<td ALIGN=center>&nbsp</td><td ALIGN=left>&nbsp</td><td ALIGN=Left>&nbsp</td>"
                                         "<td ALIGN=Left>&nbsp</td>")
                          + repeated(kNbspRight, 16) + QStringLiteral("</tr>");
    table->total = QStringLiteral("<tr class=end><td nowrap align=center colspan=6><b>รวมทั้งสิ้น</b></td>");
    for (int c = 0; c < 16; ++c) {
        table->total += QStringLiteral("<td nowrap align=right>") + amountText(sums[c]) + QStringLiteral("</td>");
        layout.keep(kFirstAmount + c, amountText(sums[c]));
    }
    table->total += QStringLiteral("</tr>");
    layout.breaks(kName, 8, 2);
    layout.breaks(kOutput, 4, 1);
    table->columns = layout.columns();
    table->fontPt = layout.fontPt();
}

} // namespace

QString printable(const QString &text)
{
    return withHtmlCharacters(text);
}

namespace {

// The names of the characters U+00A1 to U+00FF in HTML. LibreOffice takes a
// numeric reference below 256 (&#176;) for a byte of the page's code page
// (Windows-874: "ฐ"), a named one (&deg;) for the character itself.
constexpr std::array<const char *, 95> kLatin1Names = {
    "iexcl", "cent", "pound", "curren", "yen", "brvbar", "sect", "uml", "copy", "ordf", "laquo", "not",
    "shy", "reg", "macr", "deg", "plusmn", "sup2", "sup3", "acute", "micro", "para", "middot", "cedil",
    "sup1", "ordm", "raquo", "frac14", "frac12", "frac34", "iquest", "Agrave", "Aacute", "Acirc", "Atilde", "Auml",
    "Aring", "AElig", "Ccedil", "Egrave", "Eacute", "Ecirc", "Euml", "Igrave", "Iacute", "Icirc", "Iuml", "ETH",
    "Ntilde", "Ograve", "Oacute", "Ocirc", "Otilde", "Ouml", "times", "Oslash", "Ugrave", "Uacute", "Ucirc", "Uuml",
    "Yacute", "THORN", "szlig", "agrave", "aacute", "acirc", "atilde", "auml", "aring", "aelig", "ccedil", "egrave",
    "eacute", "ecirc", "euml", "igrave", "iacute", "icirc", "iuml", "eth", "ntilde", "ograve", "oacute", "ocirc",
    "otilde", "ouml", "divide", "oslash", "ugrave", "uacute", "ucirc", "uuml", "yacute", "thorn", "yuml"};

} // namespace

QString escaped(const QString &text)
{
    QString out;
    const QString kept = printable(text);
    out.reserve(kept.size());
    for (qsizetype i = 0; i < kept.size(); ++i) {
        const QChar c = kept.at(i);
        if (c == u'&') {
            out += QStringLiteral("&amp;");
        } else if (c == u'<') {
            out += QStringLiteral("&lt;");
        } else if (c == u'>') {
            out += QStringLiteral("&gt;");
        } else if (isCp874Character(c.unicode())) {
            out += c;
        } else if (c.unicode() >= 0xa1 && c.unicode() <= 0xff) {
            out += QLatin1Char('&') + QLatin1String(kLatin1Names[c.unicode() - 0xa1]) + QLatin1Char(';');
        } else {
            char32_t u = c.unicode();
            if (c.isHighSurrogate() && i + 1 < kept.size()) // a pair: printable leaves no lone half
                u = QChar::surrogateToUcs4(c, kept.at(++i));
            out += QStringLiteral("&#") + QString::number(uint(u)) + QLatin1Char(';');
        }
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

QString style(double tableFontPt, const QString &runningTitle, const QString &runningLine)
{
    return QStringLiteral("<style>@page { size: A4 landscape; margin: 10mm } "
                          "body, td { font-family: Laksaman, \"TH Sarabun New\" } "
                          "td { font-size: %1pt; margin-top: 0pt; margin-bottom: 0pt } .line { font-size: 12pt } "
                          "p { font-size: 1pt; margin-top: 0pt; margin-bottom: 0pt } .page { font-size: 10pt } "
                          "div[title=footer] { display: none } "
                          "@media print { tr { break-inside: avoid; page-break-inside: avoid } "
                          "tbody.group > tr:first-child { break-after: avoid; page-break-after: avoid } "
                          "tr.end { break-before: avoid; page-break-before: avoid } "
                          "@page { @bottom-right { content: \"หน้า \" counter(page) \" / \" counter(pages); %4 "
                          "font-size: 10pt } "
                          "@top-left { content: %2; %4 font-size: 9pt; vertical-align: bottom; white-space: nowrap } "
                          "@top-right { content: %3; %4 font-size: 9pt; vertical-align: bottom } } "
                          "@page :first { @top-left { content: none } @top-right { content: none } } }</style>")
        .arg(QString::number(tableFontPt), cssString(runningTitle), cssString(runningLine),
             QStringLiteral("font-family: Laksaman, \"TH Sarabun New\";"));
}

QString page(const PageInput &input)
{
    const QString plainYear = printable(input.budgetYear.trimmed());
    const QString year = escaped(plainYear);
    Table table;
    QString budgetLine;
    if (input.spendingPlan)
        spendingPlanRows(input.rows, year, &table);
    else
        expenseRows(input.rows, &budgetLine, &table);
    const QString title = titleLine(groupOf(input.mainActivityCode.left(1)), input.spendingPlan, plainYear);
    QString running = QStringLiteral("คณะ/หน่วยงาน ") + printable(input.departmentName);
    if (input.spendingPlan)
        running += QStringLiteral("  กิจกรรมหลัก ") + printable(input.mainActivityName);

    QString s = QStringLiteral("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-874\">")
                + style(table.fontPt, title.trimmed() + QLatin1Char(' ') + kUniversity, running)
                + QStringLiteral("</head><body>");
    // The title and the heading lines: at the top of the page in a browser,
    // and LibreOffice's page header, on every page, as well.
    s += QStringLiteral("<div title=header><table border=0 width=100%>");
    s += titleRow(title);
    s += headingLine(QStringLiteral("<tr><td class=line><b>คณะ/หน่วยงาน <u>"), input.departmentName);
    s += headingLine(QStringLiteral("<tr><td class=line><b>แผนงาน <u>"), input.planName);
    s += headingLine(QStringLiteral("<tr><td class=line><b>ผลผลิต <u>"), input.outputName);
    s += headingLine(QStringLiteral("<tr><td class=line><b>งาน/โครงการ <u>"), input.projectName);
    if (input.spendingPlan)
        s += headingLine(QStringLiteral("<tr><td class=line><b>กิจกรรมหลัก <u>"), input.mainActivityName);
    else
        s += budgetLine;
    s += QStringLiteral("</table></div>");
    // LibreOffice's page footer: the page number and the number of pages
    // (fields of its own). A browser does not show it; it prints the
    // numbers in the page's margin (style()).
    s += QStringLiteral("<div title=footer align=right class=page>หน้า "
                        "<sdfield type=PAGE subtype=RANDOM format=PAGE>1</sdfield> / "
                        "<sdfield type=DOCSTAT subtype=PAGE format=PAGE>1</sdfield></div>");
    // LibreOffice gives the header and footer to the left-hand pages too
    // only when the page style changes after they are read.
    s += QStringLiteral("<style>@page { size: A4 landscape; margin: 10mm }</style>");
    // A browser: room above the table of the later pages for a running line
    // of two lines (a long department or main activity), clear of the
    // sheet's edge, where a printer cannot print. After the page style
    // above, which would set the margin back.
    s += QStringLiteral("<style>@media print { @page { margin-top: 18mm } @page :first { margin-top: 10mm } }</style>");

    // The ruled table, its heading rows repeated on every page, no row
    // broken across pages. LibreOffice keeps a row whole only when the row
    // holds a section and the table lies in a section: the table is a
    // division with an id, and so is the content of the first cell of each
    // row (the filler and totals rows are one line high). A browser keeps
    // a group row with the row after it and the filler and totals rows
    // (class end) with the last sub-activity (style()), but only rows of
    // one body of the table: each group is a body of its own, the last one
    // with the filler and totals rows. A browser would draw the table's own
    // border around each page's part of the table down to the foot of the
    // page: the cells' borders frame it instead.
    s += QStringLiteral("<div id=plan><table border=1 width=100% bordercolor=#000000 cellpadding=0 cellspacing=0 "
                        "bordercolordark=white style=\"border: none\">")
         + table.columns + QStringLiteral("<thead>") + table.headings + QStringLiteral("</thead>");
    int row = 0;
    for (qsizetype g = 0; g < table.groups.size(); ++g) {
        if (g > 0)
            s += QStringLiteral("</tbody>");
        s += input.spendingPlan ? QStringLiteral("<tbody>") : QStringLiteral("<tbody class=group>");
        for (const QString &r : table.groups.at(g))
            s += keptWhole(r, QStringLiteral("r%1").arg(++row));
    }
    if (table.groups.isEmpty())
        s += QStringLiteral("<tbody>");
    s += table.fillers + table.total + QStringLiteral("</tbody>");
    s += QStringLiteral("</table></div></body></html>");
    return s;
}

} // namespace budgetplan
