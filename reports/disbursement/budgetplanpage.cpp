#include "reports/disbursement/budgetplanpage.h"

#include "foundation/cp874.h"
#include "foundation/numbers.h"
#include "foundation/sqltext.h"
#include "foundation/xmlchars.h"
#include "reports/disbursement/printedlines.h"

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

// A heading line below the title: the label, then the value underlined.
QString headingLine(const QString &label, const QString &value)
{
    return QStringLiteral("<tr><td class=line><b>") + label + QStringLiteral("<u>") + escaped(value)
           + QStringLiteral("</u></b></td></tr>");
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
// table, 1046 pixels of 1/96 inch.
const double kTableWidthPt = 277.0 * 72.0 / 25.4;
const double kPointsPerPixel = 0.75;
const int kTablePixels = int(kTableWidthPt / kPointsPerPixel);
// What a ruled cell adds to the width of its text: LibreOffice's rules and
// spacing of border=1 take about 4.9 pt, a browser's less.
const double kCellExtraPt = 5.5;
// The room that a cell's text has in LibreOffice: the column less 3.3 pt,
// its spacing of 1.4 pt on either side and half of each rule (measured on
// its PDFs: every wrapped name of the long-names pages, by month and by
// category, breaks where printedlines breaks it in this width).
const double kCellInsetPt = 3.3;
const double kLargestTablePt = 10.0;

// The columns of the table, set in the page. LibreOffice measures a column
// of Thai text without blanks as one word or as one character, squeezes the
// columns of amounts to make room and breaks them inside; with the widths
// given it keeps them, as long as they add up to the table's width (when
// they add up to more, it takes the difference from the columns that
// wrap). A column that keeps its texts on their lines (codes, amounts,
// headings, budget types) is as wide as its widest text; the columns of
// names and outputs, which break between words, have a reading width and
// share what is left. The table's font is the largest size up to 10 pt, in
// quarter points, at which all of it fits the 277 mm.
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

    // Sets the font size and the columns' widths, once every text is in.
    void finish()
    {
        double ems = 0;
        for (double e : m_ems)
            ems += e;
        const double fits = (kTableWidthPt - double(m_ems.size()) * kCellExtraPt) / ems;
        m_fontPt = std::floor(std::min(fits, kLargestTablePt) * 4.0) / 4.0;
        // Each column is a whole number of pixels: a quarter point less
        // while rounding up takes the columns past the table's width.
        while (m_fontPt > 0.25 && fixedPixels(m_fontPt) > kTablePixels)
            m_fontPt -= 0.25;
        m_widths = widthsAt(m_fontPt);
    }

    // The font size of the table, in quarter points.
    double fontPt() const { return m_fontPt; }

    // The <col> elements of the table: the columns' widths in pixels, which
    // add up to the table's width.
    QString columns() const
    {
        QString out;
        for (int w : m_widths)
            out += QStringLiteral("<col width=%1>").arg(w);
        return out;
    }

    // The room for the text of a cell of the column, in ems of the
    // table's font.
    double roomEms(int column) const { return textPt(column) / m_fontPt; }

    // The text with room to break inside a piece wider than the column
    // (printedlines::breakable).
    QString breakable(int column, const QString &text, bool bold = false) const
    {
        return printedlines::breakable(text, font(bold), roomEms(column) * kMeasuredAt);
    }

    // The width of a text on one line, in ems of the Thai font.
    static double widthEms(const QString &text, bool bold = false)
    {
        return QFontMetricsF(font(bold)).horizontalAdvance(text) / double(kMeasuredAt);
    }

    // How many lines a text takes in a width of `ems` (the font size), in
    // the Thai font, broken as LibreOffice breaks it (printedlines.h).
    static int linesIn(const QString &text, bool bold, double ems)
    {
        return int(printedlines::lines(text, font(bold), ems * kMeasuredAt).size());
    }

    // The text cut after its first `count` lines in a width of `ems`
    // (printedlines::cutAfter): those lines and the rest.
    static std::pair<QString, QString> cutAfter(const QString &text, bool bold, double ems, int count)
    {
        return printedlines::cutAfter(text, font(bold), ems * kMeasuredAt, count);
    }

private:
    // The room for the text of a cell of the column, in points.
    double textPt(int column) const
    {
        return m_widths.at(size_t(column)) * kTableWidthPt / kTablePixels - kCellInsetPt;
    }

    // The pixels that the columns take at their narrowest at the size.
    int fixedPixels(double size) const
    {
        int used = 0;
        for (double ems : m_ems)
            used += int(std::ceil((ems * size + kCellExtraPt) / kPointsPerPixel));
        return used;
    }

    // The columns' widths in pixels at the size: each at its narrowest,
    // the columns that share getting what is left of the table's width.
    std::vector<int> widthsAt(double size) const
    {
        std::vector<int> widths;
        int used = 0, shares = 0;
        for (size_t c = 0; c < m_ems.size(); ++c) {
            widths.push_back(int(std::ceil((m_ems[c] * size + kCellExtraPt) / kPointsPerPixel)));
            used += widths.back();
            shares += m_shares[c];
        }
        const int left = std::max(0, kTablePixels - used);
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
        return widths;
    }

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
    double m_fontPt = kLargestTablePt;
    std::vector<int> m_widths;
};

// The texts of a row of the table that break between words: its name and
// its output (a group row's name, bold, alone).
struct WrappedTexts
{
    QString name;
    QString output;
    bool bold = false;
};

// How far a line of a name or an output may end beyond where printedlines
// measures its end, in ems of the table's font: LibreOffice's widths of a
// text are not Qt's to the point, and where a line ends so close to its
// column's edge, LibreOffice may break it a word earlier and print the row
// a line taller than counted.
const double kDriftEms = 1.0;

// Where a row's name and output go in its HTML (page()); the texts hold no
// control characters (printable()).
const QChar kNameSlot(1);
const QChar kOutputSlot(2);

// The ruled table: its columns and font, the heading rows, the rows of the
// sub-activities (in the expense-category layout in groups, each opened by
// its group row), a filler row and the totals row. A row's HTML has slots
// for its name and its output; so has the row that goes on with the rest
// of them on another sheet, which repeats the sub-activity's id and leaves
// the other cells empty. For the room the table takes: the lines of each
// heading row, and the texts of the rows (breakable in their columns) and
// their lines, in order.
struct Table
{
    QString columns;
    int columnCount = 0;
    double fontPt = kLargestTablePt;
    QString headings;
    QList<int> headingLines;
    QList<QStringList> groups;
    QStringList continued; // of each row, in order
    bool groupRows = false; // each group opened by its group row
    QList<WrappedTexts> wrapped;
    QList<int> rowLines;
    QList<bool> mayGrow; // of each row: it takes a line more in a little less room (kDriftEms)
    double nameEms = 0, outputEms = 0; // the room of the texts in their columns
    QString filler;
    QString total;

    // The lines that the texts take: their name's or their output's,
    // whichever takes more; in `lessEms` less room than their columns give
    // them, to tell a row that LibreOffice may print a line taller.
    int linesOf(const WrappedTexts &texts, double lessEms = 0) const
    {
        return std::max(TableLayout::linesIn(texts.name, texts.bold, nameEms - lessEms),
                        TableLayout::linesIn(texts.output, false, outputEms - lessEms));
    }
    // The texts cut after their first `count` lines: those lines and the rest.
    std::pair<WrappedTexts, WrappedTexts> cutAfter(const WrappedTexts &texts, int count) const
    {
        const auto name = TableLayout::cutAfter(texts.name, texts.bold, nameEms, count);
        const auto output = TableLayout::cutAfter(texts.output, false, outputEms, count);
        return {WrappedTexts{name.first, output.first, texts.bold}, WrappedTexts{name.second, output.second, texts.bold}};
    }
};

// Makes the names and outputs of the rows breakable in their columns
// (printedlines::breakable) and gives each row as many lines as its name or
// its output takes there, whichever takes more.
void measureWrapped(Table *table, const TableLayout &layout, int nameColumn, int outputColumn,
                    const QList<WrappedTexts> &rows)
{
    table->nameEms = layout.roomEms(nameColumn);
    table->outputEms = layout.roomEms(outputColumn);
    table->wrapped.clear();
    table->rowLines.clear();
    table->mayGrow.clear();
    for (const WrappedTexts &r : rows) {
        table->wrapped << WrappedTexts{layout.breakable(nameColumn, r.name, r.bold), layout.breakable(outputColumn, r.output),
                                       r.bold};
        table->rowLines << table->linesOf(table->wrapped.last());
        table->mayGrow << (table->linesOf(table->wrapped.last(), kDriftEms) > table->rowLines.last());
    }
}

// The row that goes on with the rest of a sub-activity's name and output
// on another sheet: the sub-activity's id (as HTML), the slots of the
// texts, and the cells after them (empty).
QString continuedRow(const QString &id, const QString &cellsAfter)
{
    return QStringLiteral("<tr><td nowrap align=center>") + id
           + QStringLiteral("</td><td align=center>&nbsp</td><td align=center>&nbsp</td><td ALIGN=left>") + kNameSlot
           + QStringLiteral("</td><td ALIGN=Left>") + kOutputSlot + QStringLiteral("</td>") + cellsAfter
           + QStringLiteral("</tr>");
}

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

    table->headingLines = {1, 1, 1};

    Amount total;
    QList<WrappedTexts> wrapped;
    for (const Row &r : rows) {
        const Amount budget = Amount::fromValue(r.value(kBudget));
        wrapped << WrappedTexts{text(r, kActName), text(r, kRemark)};
        s = QStringLiteral("<tr><td nowrap align=center>") + field(r, kActId);
        s += QStringLiteral("</td><td nowrap align=center>") + field(r, kDepId);
        s += QStringLiteral("</td><td nowrap align=center>") + field(r, kFundId);
        s += QStringLiteral("</td><td ALIGN=left>") + kNameSlot;
        s += QStringLiteral("</td><td ALIGN=Left>") + kOutputSlot;
        s += QStringLiteral("</td><td nowrap align=right>") + amountText(budget) + QStringLiteral("</td>");
        table->continued << continuedRow(field(r, kActId), repeated(kNbspCell, 13));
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
    table->filler = QStringLiteral("<tr class=end><td align=center>&nbsp</td><td align=center>&nbsp</td>"
                                   "<td align=center>&nbsp</td><td ALIGN=left>&nbsp</td><td ALIGN=Left>&nbsp</td>"
                                   "<td ALIGN=right>&nbsp</td>")
                    + repeated(kNbspCell, 12) + QStringLiteral("</tr>");
    table->total = QStringLiteral("<tr class=end><td nowrap align=center colspan=5><b>รวมทั้งสิ้น</b></td>"
                                  "<td nowrap align=right>")
                   + amountText(total) + QStringLiteral("</td>") + repeated(kNbspCell, 12) + QStringLiteral("</tr>");
    layout.keep(kAmount, amountText(total));
    layout.breaks(kName, 16, 2);
    layout.breaks(kOutput, 8, 1);
    layout.finish();
    table->columns = layout.columns();
    table->columnCount = kColumns;
    table->fontPt = layout.fontPt();
    measureWrapped(table, layout, kName, kOutput, wrapped);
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
    QList<WrappedTexts> wrapped; // of the group and data rows, in order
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

        if (i == 0 || actId.left(8) != previousMain) {
            wrapped << WrappedTexts{printable(QZ_ASSTRING(r.value(kMainName)).trimmed()), QString(), true};
            table->groups << QStringList{
                QStringLiteral("<tr><td align=center>&nbsp</td><td ALIGN=center>&nbsp</td><td ALIGN=center>&nbsp</td>"
                               "<td ALIGN=center><b>")
                + kNameSlot + QStringLiteral("</b></td><td ALIGN=Left>&nbsp</td><td ALIGN=center>&nbsp</td>")
                + repeated(kNbspRight, 16) + QStringLiteral("</tr>")};
            table->continued << table->groups.last().first();
        }
        previousMain = actId.left(8);

        const QString type = GETBUDGETNAME(actId.left(1));
        wrapped << WrappedTexts{text(r, kActName), text(r, kRemark)};
        QString data = QStringLiteral("<tr><td nowrap align=center>") + field(r, kActId);
        data += QStringLiteral("</td><td nowrap align=center>") + field(r, kDepId);
        data += QStringLiteral("</td><td nowrap align=center>") + field(r, kFundId);
        data += QStringLiteral("</td><td ALIGN=left>") + kNameSlot;
        data += QStringLiteral("</td><td ALIGN=Left>") + kOutputSlot;
        data += QStringLiteral("</td><td nowrap align=center>") + escaped(type) + QStringLiteral("</td>");
        table->continued << continuedRow(field(r, kActId), repeated(kNbspRight, 17));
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
    // The second and third heading rows hold headings of two lines.
    table->headingLines = {1, 2, 2};
    table->groupRows = true;
    table->filler = QStringLiteral("<tr class=end><td align=center>&nbsp</td><td ALIGN=center>&nbsp</td>"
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
    layout.finish();
    table->columns = layout.columns();
    table->columnCount = kColumns;
    table->fontPt = layout.fontPt();
    measureWrapped(table, layout, kName, kOutput, wrapped);
}

// The room on a sheet, in points, as LibreOffice lays the page out (a
// browser takes less room for the same rows): the sheet's 210 mm less the
// margins of 10 mm and LibreOffice's page footer (a line of 10 pt), below
// its page header, which it prints on every sheet: the title row and the
// department's line of 12 pt (a long name takes more than one line). On
// the first sheet the other heading lines stand above the table, a little
// lower than in the header, and the budget line, a little higher than
// they. A row of the table: its lines of the table's font and the rules;
// the table adds a little above its rows.
//
// These measures are LibreOffice's (Writer's HTML import and layout, 7.4 of
// Debian 12) with Laksaman of fonts-thai-tlwg 0.7.3, read off its PDFs
// (pdftotext -bbox):
//   - kLineEms, 1.714: the distance between two lines of a cell's text, in
//     ems of the table's font. It is the font's typographic line (OS/2
//     ascender 1279, descender 376 and line gap 60 of 1000 units: 1.715),
//     which LibreOffice takes for a line; every other height here rests on
//     it.
//   - 17.2 (in kBodyPt): the page footer, one line of 10 pt (10 x 1.714),
//     between the foot of the sheet's body and its bottom margin.
//   - kHeadingLinePt, 23.35: a 12 pt line of the page header's borderless
//     table (12 x 1.714 and its cell's spacing), the distance between two
//     such lines; kFirstSheetLinePt and kBudgetLinePt are the same lines
//     above the first sheet's table, kTitleRowPt the title's rows.
// Line breaks (ICU's, printedlines.h) do not enter these; they decide how
// many lines a row takes. When LibreOffice, ICU or the font changes, run
// tst_budgetplan (printedLinesAsExpected compares each row's lines and
// sheet with LibreOffice's PDF, sheetsFilledRowsWhole the room left at each
// sheet's foot) and budgetplan_sweep.py (--long-names, and the demo year's
// pages) before and after; where rows begin on other sheets than expected,
// measure again on a printed page: the distance between two lines of a
// cell at a known font size (kLineEms), between two heading lines
// (kHeadingLinePt and its kin), and from the lowest row of a full sheet to
// the page footer (17.2).
const double kBodyPt = (210.0 - 2 * 10.0) * 72.0 / 25.4 - 17.2;
const double kTitleRowPt = 100.0;
const double kHeadingLinePt = 23.35;
const double kFirstSheetLinePt = 22.8;
const double kBudgetLinePt = 31.4;
const double kLineEms = 1.714;
const double kRowRulesPt = 2.86;
const double kTablePt = 1.5;
// The running title and line of a browser's later pages: their font size,
// and their distance from the sheet's top edge.
const double kRunningPt = 9.0;
const double kRunningTopMm = 6.0;
// What the estimate leaves free, for its error.
const double kSlackPt = 2.0;
// The empty paragraph with which LibreOffice ends the document, below the
// table (1 pt high, style()): where it does not fit, it takes a sheet of
// its own.
const double kEndParagraphPt = 3.0;

double rowPt(double fontPt, int lines)
{
    return lines * kLineEms * fontPt + kRowRulesPt;
}

// The height of the table's heading rows.
double headingsPt(const Table &table)
{
    double height = 0;
    for (int lines : table.headingLines)
        height += rowPt(table.fontPt, lines);
    return height;
}

// Lines of a heading line of the title block, across the 277 mm.
int headingLines(const QString &text)
{
    return TableLayout::linesIn(text, true, (kTableWidthPt - 10.0) / 12.0);
}

// The heading lines below the title, each a label and its value: the
// department, which LibreOffice prints on every sheet (kHeaderLines), the
// plan, the output, the project and the main activity of the spending
// plan, which it prints on the first.
const qsizetype kHeaderLines = 1;
QList<std::pair<QString, QString>> headingTexts(const PageInput &input)
{
    QList<std::pair<QString, QString>> headings = {{QStringLiteral("คณะ/หน่วยงาน "), input.departmentName},
                                                   {QStringLiteral("แผนงาน "), input.planName},
                                                   {QStringLiteral("ผลผลิต "), input.outputName},
                                                   {QStringLiteral("งาน/โครงการ "), input.projectName}};
    if (input.spendingPlan)
        headings.append({QStringLiteral("กิจกรรมหลัก "), input.mainActivityName});
    return headings;
}

// The height of what stands above the table on a sheet, for the rows
// below it: LibreOffice's page header on every sheet, and the lines below
// it on the first.
struct TitleBlock
{
    double header = 0;
    double firstSheet = 0;
};

TitleBlock titleBlock(const PageInput &input)
{
    TitleBlock block;
    const QList<std::pair<QString, QString>> headings = headingTexts(input);
    block.header = kTitleRowPt;
    block.firstSheet = input.spendingPlan ? 0.0 : kBudgetLinePt;
    for (qsizetype i = 0; i < headings.size(); ++i) {
        const int lines = headingLines(headings.at(i).first + printable(headings.at(i).second));
        if (i < kHeaderLines)
            block.header += lines * kHeadingLinePt;
        else
            block.firstSheet += lines * kFirstSheetLinePt;
    }
    return block;
}

// A part of a row as the page prints it: the whole row, or the part of a
// row taller than a sheet holds that stands on one sheet (the first with
// the row's cells, the others with its id and the rest of its texts).
struct Part
{
    int row = 0;        // from 0, in order
    bool first = true;  // the row's first part, or its only one
    WrappedTexts texts; // the part's name and output
    int lines = 0;
    int sheet = 0;      // from 0
    bool cut = false;   // it begins a table of the same columns and headings on a new sheet
    bool soft = false;  // that cut is LibreOffice's alone: a browser's print goes on without it
};

// How the rows of the table lie on the sheets, in parts, and the filler
// rows before the totals.
struct Sheets
{
    QList<Part> parts;
    int fillerRows = 0;
};

// A part that begins a sheet takes at least its first line there; one
// that begins below other rows, at least its first two.
const int kFewestLines = 2;
// A browser's first page holds fewer lines of the table than LibreOffice's
// first sheet: its title block and its lines are a little taller (Chromium
// printed 8 of the 10 lines that LibreOffice's first sheet held of a row
// at 6.75 pt). A part cut at the foot of the first sheet leaves so many
// lines more for the next.
const int kBrowserFirstSheetLines = 3;

// Lays the rows out on sheets as LibreOffice does: below the title block
// and the repeated headings, each row as high as its lines, every row kept
// whole. The rows that must stand together on one sheet, a group row with
// the first sub-activity of its group and the last sub-activity with the
// filler rows and the totals, are a block that the page prints as one row
// (page()), which both programs keep whole and move on to the next sheet
// where it does not fit below the rows before it: the page does not end a
// sheet itself before a block, so that a sheet ends where the program that
// prints it finds the next block too tall for it, whatever lines a name
// takes there. A block taller than a sheet holds (a name of
// hundreds of characters in the narrow column of the expense-category
// layout, or a group row and its first sub-activity that fill more than a
// sheet together) cannot stand whole on one: its sub-activity goes on over
// as many sheets as it takes, in parts between two lines, each part a row
// of its own that begins the next sheet (a cut: the table ends, and a table
// of the same columns and headings goes on on the next sheet) with the
// sub-activity's id, the
// last standing with the totals where it is the last sub-activity. Such a
// block begins below the rows before it where its group row and the first
// lines of its sub-activity fit there, else on the next sheet. The filler
// rows that make up 11 rows are as many as leave the totals on the first
// sheet with the last sub-activity, with a line of the table to spare
// where a row on it may print a line taller than counted (which would take
// the last block, with them, to the next sheet); there are none where the
// last block stands on a later sheet or after a sub-activity printed in
// parts.
Sheets laidOut(const Table &table, qsizetype subActivities, const TitleBlock &title)
{
    Sheets out;
    const int n = int(table.rowLines.size());
    QList<bool> groupRow(n, false);
    if (table.groupRows)
        for (qsizetype g = 0, i = 0; g < table.groups.size() && i < n; i += table.groups.at(g++).size())
            groupRow[i] = true;
    // The foot of the room for rows, less what the estimate leaves free.
    const double foot = kBodyPt - title.header - kTablePt - kSlackPt;
    const double top = headingsPt(table);
    const double line = kLineEms * table.fontPt;
    const double totals = rowPt(table.fontPt, 1) + kEndParagraphPt;
    int sheet = 0;
    double sheetTop = top + title.firstSheet;
    double at = sheetTop;
    bool cut = false;
    bool soft = false;
    // A row on the sheet may print a line taller than counted.
    bool mayGrow = false;
    const auto nextSheet = [&](bool cutHere, bool softCut = false) {
        ++sheet;
        at = sheetTop = top;
        cut = cutHere;
        soft = softCut;
        mayGrow = false;
    };
    const auto place = [&](int row, bool first, const WrappedTexts &texts, int lines) {
        out.parts.append({row, first, texts, lines, sheet, cut, soft});
        cut = soft = false;
        at += rowPt(table.fontPt, lines);
        mayGrow = mayGrow || table.mayGrow.at(row);
    };
    // The lines that fit below `from` in a row.
    const auto linesBelow = [&](double from) { return int(std::floor((foot - from - kRowRulesPt) / line)); };
    for (int i = 0; i < n;) {
        const int sub = groupRow.at(i) && i + 1 < n ? i + 1 : i;
        const bool last = sub == n - 1;
        const double group = sub > i ? rowPt(table.fontPt, table.rowLines.at(i)) : 0.0;
        const double after = last ? totals : 0.0;
        const double height = group + rowPt(table.fontPt, table.rowLines.at(sub)) + after;
        const bool begun = at > sheetTop;
        // A block that does not fit below the rows before it goes on to the
        // next sheet as both programs move it (no cut: a browser, which has
        // more room on a sheet, fills its pages).
        // LibreOffice ends the document with an empty paragraph below the
        // table, which takes a sheet of its own where the last block ends
        // at the foot of its sheet: a last block that the estimate ends
        // within a line of the foot, above or below it (a line of a row may
        // print longer or shorter than counted), begins the next sheet (a
        // cut, LibreOffice's alone: a browser, which has more room on a
        // sheet, goes on without it). No wider: where LibreOffice has
        // printed the rows before it a line longer than counted, the cut
        // comes a sheet later than counted and ends that sheet early.
        if (last && begun && top + height <= foot && std::abs(at + height - foot) < line)
            nextSheet(true, true);
        else if (at + height > foot && top + height <= foot && begun)
            nextSheet(false);
        if (at + height <= foot) {
            for (int r = i; r <= sub; ++r)
                place(r, true, table.wrapped.at(r), table.rowLines.at(r));
            i = sub + 1;
            continue;
        }
        // Taller than a sheet holds: in parts.
        if (linesBelow(at + group) < (begun ? kFewestLines : 1) && at > top)
            nextSheet(true);
        if (sub > i)
            place(i, true, table.wrapped.at(i), table.rowLines.at(i));
        WrappedTexts rest = table.wrapped.at(sub);
        int lines = table.rowLines.at(sub);
        for (bool first = true;; first = false) {
            if (at + rowPt(table.fontPt, lines) + after <= foot || lines <= 1) {
                place(sub, first, rest, lines);
                break;
            }
            int fit = linesBelow(at) - (sheet == 0 ? kBrowserFirstSheetLines : 0);
            // The last sub-activity leaves its last lines (up to two) for
            // the sheet of the totals.
            if (last && at + rowPt(table.fontPt, lines) <= foot)
                fit = std::min(fit, lines - std::min(2, lines - 1));
            // A part's text laid out alone may take more lines than it did
            // in the row (a line break that depends on what follows).
            std::pair<WrappedTexts, WrappedTexts> parts;
            int partLines = 0;
            for (fit = std::max(fit, 1);; --fit) {
                parts = table.cutAfter(rest, fit);
                partLines = table.linesOf(parts.first);
                if (partLines <= fit || fit == 1)
                    break;
            }
            place(sub, first, parts.first, partLines);
            rest = parts.second;
            lines = table.linesOf(rest);
            nextSheet(true);
        }
        i = sub + 1;
    }
    // No filler rows after a sub-activity printed in parts: a browser, which
    // has more room, might not hold them below its last part. None on a
    // later sheet either: a browser, which has more room there, may print
    // the last block on the sheet before, where it would not fit with them.
    const bool inParts = !out.parts.isEmpty() && !out.parts.last().first;
    const int wanted = inParts || sheet > 0 ? 0 : std::max(0, 11 - int(subActivities));
    const int fit = int(std::floor((foot - at - totals - (mayGrow ? line : 0.0)) / rowPt(table.fontPt, 1)));
    out.fillerRows = std::clamp(fit, 0, wanted);
    return out;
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
                          "div[title=header], div.lines { break-inside: avoid; page-break-inside: avoid; break-after: avoid; "
                          "page-break-after: avoid } thead { break-after: avoid; page-break-after: avoid } "
                          "div.soft > table { break-before: auto !important; page-break-before: auto !important } "
                          "div.soft thead { display: none } "
                          "@page { @bottom-right { content: \"หน้า \" counter(page) \" / \" counter(pages); %4 "
                          "font-size: 10pt; vertical-align: top } "
                          "@top-left { content: %2; %4 font-size: 9pt; vertical-align: top; padding-top: 6mm; "
                          "white-space: nowrap } "
                          "@top-right { content: %3; %4 font-size: 9pt; vertical-align: top; padding-top: 6mm } } "
                          "@page :first { @top-left { content: none } @top-right { content: none } } }</style>")
        .arg(QString::number(tableFontPt), cssString(runningTitle), cssString(runningLine),
             QStringLiteral("font-family: Laksaman, \"TH Sarabun New\";"));
}

namespace {

// The page's table, its title block's height and its rows on sheets.
struct Planned
{
    Table table;
    QString budgetLine;
    Sheets sheets;
};

Planned planned(const PageInput &input, const QString &year)
{
    Planned p;
    if (input.spendingPlan)
        spendingPlanRows(input.rows, year, &p.table);
    else
        expenseRows(input.rows, &p.budgetLine, &p.table);
    p.sheets = laidOut(p.table, input.rows.size(), titleBlock(input));
    return p;
}

} // namespace

PrintedTable printedTable(const PageInput &input)
{
    const Planned p = planned(input, escaped(printable(input.budgetYear.trimmed())));
    PrintedTable out;
    out.linePt = kLineEms * p.table.fontPt;
    for (const Part &part : p.sheets.parts) {
        if (part.first) {
            out.rowLines << 0;
            out.sheetOf << part.sheet + 1;
            out.broken << false;
            const WrappedTexts &texts = p.table.wrapped.at(part.row);
            out.nearEdge << (p.table.linesOf(texts, kDriftEms) != p.table.linesOf(texts, -kDriftEms));
        } else {
            out.broken.last() = true;
        }
        out.rowLines.last() += part.lines;
    }
    out.fillerRows = p.sheets.fillerRows;
    return out;
}

QString page(const PageInput &input)
{
    const QString plainYear = printable(input.budgetYear.trimmed());
    const QString year = escaped(plainYear);
    const Planned plan = planned(input, year);
    const Table &table = plan.table;
    const QString title = titleLine(groupOf(input.mainActivityCode.left(1)), input.spendingPlan, plainYear);
    const QString runningTitle = title.trimmed() + QLatin1Char(' ') + kUniversity;
    QString running = QStringLiteral("คณะ/หน่วยงาน ") + printable(input.departmentName);
    if (input.spendingPlan)
        running += QStringLiteral("  กิจกรรมหลัก ") + printable(input.mainActivityName);

    QString s = QStringLiteral("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-874\">")
                + style(table.fontPt, runningTitle, running)
                + QStringLiteral("</head><body>");
    // The title and the heading lines at the top of the page. LibreOffice
    // takes the title and the department's line as its page header, on
    // every page, as a browser prints them in the top margin of the later
    // pages; the other lines stand above the table of the first page, where
    // they would take room from the rows of every page.
    const QList<std::pair<QString, QString>> headings = headingTexts(input);
    s += QStringLiteral("<div title=header><table border=0 width=100%>");
    s += titleRow(title);
    for (qsizetype i = 0; i < kHeaderLines; ++i)
        s += headingLine(headings.at(i).first, headings.at(i).second);
    s += QStringLiteral("</table></div><div class=lines><table border=0 width=100%>");
    for (qsizetype i = kHeaderLines; i < headings.size(); ++i)
        s += headingLine(headings.at(i).first, headings.at(i).second);
    if (!input.spendingPlan)
        s += plan.budgetLine;
    s += QStringLiteral("</table></div>");
    // Up to 11 rows, with filler rows (laidOut()).
    const QString fillers = repeated(table.filler, plan.sheets.fillerRows);

    // LibreOffice's page footer: the page number and the number of pages
    // (fields of its own). A browser does not show it; it prints the
    // numbers in the page's margin (style()).
    s += QStringLiteral("<div title=footer align=right class=page>หน้า "
                        "<sdfield type=PAGE subtype=RANDOM format=PAGE>1</sdfield> / "
                        "<sdfield type=DOCSTAT subtype=PAGE format=PAGE>1</sdfield></div>");
    // LibreOffice gives the header and footer to the left-hand pages too
    // only when the page style changes after they are read.
    s += QStringLiteral("<style>@page { size: A4 landscape; margin: 10mm }</style>");
    // A browser: room above the table of the later pages for the running
    // line of as many lines as it takes (a long department or main
    // activity), nothing within 5 mm of the sheet's edges, where printers
    // cannot print. The running title stays on one line at the left; the
    // running line breaks between words in the room to its right, from 6 mm
    // below the sheet's edge down (style()). The page number stands at the
    // top of a bottom margin of 13 mm, as far from the edge. After the page
    // style above, which would set the margins back.
    const double runningEms = kTableWidthPt / kRunningPt - TableLayout::widthEms(runningTitle) - 2.0;
    const int runningLines = TableLayout::linesIn(running, false, runningEms);
    const double topMm = std::max(18.0, kRunningTopMm + runningLines * kLineEms * kRunningPt * 25.4 / 72.0 + 3.0);
    s += QStringLiteral("<style>@media print { @page { margin-top: %1mm; margin-bottom: 13mm } "
                        "@page :first { margin-top: 10mm } }</style>")
             .arg(std::ceil(topMm));

    // The ruled table, its heading rows repeated on every page, no row
    // broken across pages. LibreOffice keeps a row whole only when the row
    // holds a section and the table lies in a section: the table is a
    // division with an id, and so is the content of the first cell of each
    // row. A row taller than
    // a sheet holds, which LibreOffice would cut off at the sheet's foot and
    // a browser would break with nothing to tell what goes on, is printed in
    // parts that each fit a sheet (laidOut()), each part after the first
    // with the sub-activity's id. A browser would draw the table's own
    // border around each page's part of the table down to the foot of the
    // page: the cells' borders frame it instead.
    //
    // Neither program keeps a row with the one after it at every break
    // (LibreOffice never does): the rows that must stand together, a group
    // row with the first sub-activity of its group and the last
    // sub-activity with the filler rows and the totals (laidOut()), are one
    // row of the table, its one cell across all columns and without a
    // border holding a table of the same columns with those rows, in a
    // division with an id. Both programs keep that row whole, and move it
    // on to the next sheet where it does not fit. The tables take their
    // columns' widths from their columns alone (a fixed layout, which
    // LibreOffice does without): a browser would otherwise widen a column
    // by what its cells hold, the table of a block's columns apart from
    // the one around it.
    //
    // Where the next sheet is to begin with a part of a row
    // (laidOut()), the table ends, and a table of the same columns and
    // headings on the next sheet goes on.
    // (The headings hold the year: no arg() over them.)
    const QString tableTag = QStringLiteral("<table border=1 width=100% bordercolor=#000000 cellpadding=0 cellspacing=0 "
                                            "bordercolordark=white style=\"border: none; table-layout: fixed");
    const auto tableStart = [&](const QString &style) {
        return tableTag + style + QStringLiteral("\">") + table.columns + QStringLiteral("<thead>") + table.headings
               + QStringLiteral("</thead>");
    };
    const QString pageBreak = QStringLiteral("; page-break-before: always; break-before: page");
    // The rows in order, and those that open a group.
    QStringList rows;
    QList<bool> opensGroup;
    for (const QStringList &group : table.groups)
        for (qsizetype i = 0; i < group.size(); ++i) {
            opensGroup << (table.groupRows && i == 0);
            rows << group.at(i);
        }
    s += QStringLiteral("<div id=plan>") + tableStart(QString()) + QStringLiteral("<tbody>");
    int tables = 1, blocks = 0;
    // The rows of a block so far, and how many.
    QString block;
    int blockRows = 0;
    const auto endBlock = [&] {
        if (blockRows > 1)
            s += QStringLiteral("<tr><td colspan=%1 style=\"border: none\"><div id=b%2>").arg(table.columnCount).arg(++blocks)
                 + tableTag + QStringLiteral("\">") + table.columns + QStringLiteral("<tbody>") + block
                 + QStringLiteral("</tbody></table></div></td></tr>");
        else
            s += block;
        block.clear();
        blockRows = 0;
    };
    for (qsizetype p = 0; p < plan.sheets.parts.size(); ++p) {
        const Part &part = plan.sheets.parts.at(p);
        if (part.cut)
            s += QStringLiteral("</tbody></table></div><div id=part%1%2>").arg(++tables).arg(part.soft ? QStringLiteral(" class=soft") : QString()) + tableStart(pageBreak)
                 + QStringLiteral("<tbody>");
        const auto cellText = [&part](const QString &text) {
            return text.isEmpty() && !part.first ? QStringLiteral("&nbsp") : escaped(text);
        };
        QString r = part.first ? rows.at(part.row) : table.continued.at(part.row);
        r.replace(kNameSlot, cellText(part.texts.name)).replace(kOutputSlot, cellText(part.texts.output));
        block += keptWhole(r, QStringLiteral("r%1").arg(p + 1));
        ++blockRows;
        // A group row stands with the row after it.
        if (part.first && opensGroup.at(part.row) && p + 1 < plan.sheets.parts.size())
            continue;
        if (p + 1 < plan.sheets.parts.size())
            endBlock();
    }
    // The last row with the filler rows and the totals.
    block += fillers + table.total;
    blockRows += plan.sheets.fillerRows + 1;
    endBlock();
    s += QStringLiteral("</tbody>");
    s += QStringLiteral("</table></div></body></html>");
    return s;
}

} // namespace budgetplan
