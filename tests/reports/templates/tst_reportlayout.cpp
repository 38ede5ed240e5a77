// Every report workbook, filled from the demo year, read back and measured in
// the font its template names, as this machine resolves it:
// - on paper: A4, printed at a scale (fitted to one page wide, or fixed with
//   column breaks and repeated key columns) at which every text prints at
//   8 pt or more, each page of columns within the paper's width;
// - each text fits its column (or the columns it may spill into, or its
//   merged range); a wrapped heading breaks only where it holds a line
//   break, at a Thai word boundary, and each of its lines fits; a name below
//   the headings that wraps has a row as tall as its lines; each amount fits its
//   column (no "###"); each row holds the line height of its fonts (Thai
//   upper and lower marks); amounts carry "#,##0.00";
// - every row with data is ruled across its table, and no run of empty ruled
//   rows is left over from the prepared ones;
// - every page carries the title lines and the column headings (print titles
//   from row 1) and its page number; on a sheet several pages wide the title
//   lines fit the repeated columns as the page prints them (a line below the
//   title that wraps over them in a row as tall as its lines), also the
//   longest ones the reports write there.
// Every template as built, read back: each amount cell and each column that
// holds amounts shows the widest amount of a university's year,
// 9,999,999,999.99, in bold, as LibreOffice draws it at Excel's narrower
// column width; its print titles and page number; its own title lines fit
// the repeated columns.
// The filled workbooks stay in build/report_samples/ for a look in
// LibreOffice.
#include "controls/qz_listview.h"
#include "db/testing/testdb.h"
#include "foundation/dbaccess/sqlerrorguard.h"
#include "foundation/testing/scripted.h"
#include "openpyxl_dump.h"
#include "reportfill.h"
#include "reportfolder.h"
#include "plan/formmsbudgettype1.h"
#include "reports/actionplan/formibgreport81.h"
#include "reports/actionplan/formibgreport82.h"
#include "reports/actionplan/formibgreport83.h"
#include "reports/disbursement/formbgreport1.h"
#include "reports/disbursement/formbgreport4.h"
#include "reports/disbursement/formbgreport5.h"
#include "reports/request/formibgreport4.h"
#include "reports/request/formibgreport5.h"
#include "reports/request/formibgreport6.h"
#include "reports/request/formibgreport7.h"
#include "reports/request/yearonlyforms.h"
#include "reports/transfer_cost/formbgfreport1.h"
#include "reports/transfer_cost/formfdreport1.h"
#include "reports/transfer_cost/formfdreport2.h"
#include "reports/transfer_cost/formfdreport3.h"
#include "reports/transfer_cost/formfdreport4.h"
#include "reports/transfer_cost/formtrreport1.h"
#include "reports/transfer_cost/formtrreport2.h"
#include "reports/quarterly/formbgreport3.h"
#include "reports/quarterly/formbgreport6.h"
#include "reports/quarterly/formbgreport7.h"
#include "reports/quarterly/formbgreport9.h"
#include "shell/sharedstate.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>
#include <QMap>
#include <QRawFont>
#include <QScreen>
#include <QSet>
#include <QTest>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>
#include <memory>

using budgetdb::TestDb;

namespace {

// The font every template names (resources/templates/README.md).
const QString kTemplateFont = QStringLiteral("TH Sarabun New");
// Room that a spreadsheet program keeps between a cell's text and its grid
// lines, left and right together, in pixels at 96 dpi.
constexpr double kCellPadding = 6;
// The smallest text size on paper, in points.
constexpr double kSmallestPrint = 8.0;
// A4 in points (210 x 297 mm); paper size 9 in a workbook's page set-up.
constexpr int kPaperA4 = 9;
constexpr double kA4Short = 595.28, kA4Long = 841.89;


struct Range
{
    int row1, col1, row2, col2;
};

int columnNumber(const QString &letters)
{
    int n = 0;
    for (QChar ch : letters)
        n = n * 26 + (ch.unicode() - u'A' + 1);
    return n;
}

// "B3" -> (3, 2)
QPair<int, int> cellOf(const QString &name)
{
    int i = 0;
    while (i < name.size() && name[i].isLetter())
        ++i;
    return {name.mid(i).toInt(), columnNumber(name.left(i))};
}

QString cellName(int row, int column)
{
    QString letters;
    for (int c = column; c > 0; c = (c - 1) / 26)
        letters.prepend(QChar(u'A' + (c - 1) % 26));
    return letters + QString::number(row);
}

// The text a spreadsheet program shows for a number in the given format.
QString shown(double value, const QString &format)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    if (format == QLatin1String("#,##0.00"))
        return english.toString(value, 'f', 2);
    if (format == QLatin1String("0.00"))
        return QString::number(value, 'f', 2);
    return QString::number(value, 'g', 11);
}

// The measures of one filled sheet, in pixels.
class SheetLayout
{
public:
    SheetLayout(const QJsonObject &root, double dpi) : m_dpi(dpi)
    {
        const QJsonObject font = root.value(QStringLiteral("defaultFont")).toObject();
        QFont f(font.value(QStringLiteral("name")).toString());
        f.setPointSizeF(font.value(QStringLiteral("size")).toDouble());
        f.setHintingPreference(QFont::PreferNoHinting);
        const QFontMetricsF m(f);
        for (char c = '0'; c <= '9'; ++c)
            m_digit = qMax(m_digit, m.horizontalAdvance(QLatin1Char(c)));
        // On paper a column is as wide as its digits at the font's exact
        // size, from the font's design (the screen rounds the font to whole
        // pixels).
        QRawFont raw = QRawFont::fromFont(f);
        raw.setPixelSize(f.pointSizeF()); // points, as pixels of 1/72 inch
        for (char c = '0'; c <= '9'; ++c) {
            const QList<quint32> glyphs = raw.glyphIndexesForString(QString(QLatin1Char(c)));
            const QList<QPointF> advances = raw.advancesForGlyphIndexes(glyphs, QRawFont::UseDesignMetrics);
            if (!advances.isEmpty())
                m_digitPoints = qMax(m_digitPoints, advances.first().x());
        }
        const QJsonObject columns = root.value(QStringLiteral("columns")).toObject();
        for (auto it = columns.begin(); it != columns.end(); ++it)
            m_widths.insert(it.key().toInt(), it.value().toDouble());
        const QJsonObject rows = root.value(QStringLiteral("rows")).toObject();
        for (auto it = rows.begin(); it != rows.end(); ++it)
            m_heights.insert(it.key().toInt(), it.value().toDouble());
        const QJsonValue dflt = root.value(QStringLiteral("defaultRowHeight"));
        m_defaultHeight = dflt.isDouble() ? dflt.toDouble() : 15.0;
        for (const QJsonValue v : root.value(QStringLiteral("merged")).toArray()) {
            const QStringList ends = v.toString().split(u':');
            const auto a = cellOf(ends.value(0));
            const auto b = cellOf(ends.value(1));
            m_merged.append({a.first, a.second, b.first, b.second});
        }
        for (const QJsonValue v : root.value(QStringLiteral("cells")).toArray())
            m_cells.append(v.toObject());
    }

    // A column of w characters is w widest digits of the workbook's default
    // font wide, as LibreOffice lays it out (Excel rounds the digit to whole
    // pixels, which with Calibri and Carlito gives a little less, but its
    // TH Sarabun New is narrower than Laksaman).
    double columnPixels(int column) const { return m_widths.value(column, 8.43) * m_digit; }
    double columnPoints(int column) const { return m_widths.value(column, 8.43) * m_digitPoints; }
    double columnsPoints(int first, int last) const
    {
        double w = 0;
        for (int c = first; c <= last; ++c)
            w += columnPoints(c);
        return w;
    }
    // The widest digit of the default font, in points (from its design).
    double digitPoints() const { return m_digitPoints; }
    double rowPixels(int row) const { return m_heights.value(row, m_defaultHeight) * m_dpi / 72.0; }
    double rowPoints(int row) const { return m_heights.value(row, m_defaultHeight); }

    const Range *mergedAt(int row, int column) const
    {
        for (const Range &r : m_merged)
            if (row >= r.row1 && row <= r.row2 && column >= r.col1 && column <= r.col2)
                return &r;
        return nullptr;
    }

    // The width a left-aligned text has: its own column and the next spill
    // columns (empty, and no grid line between).
    double spillPixels(int column, int spill) const
    {
        double w = 0;
        for (int c = column; c <= column + spill; ++c)
            w += columnPixels(c);
        return w;
    }

    const QList<QJsonObject> &cells() const { return m_cells; }

private:
    double m_dpi;
    double m_digit = 0;
    double m_digitPoints = 0;
    QMap<int, double> m_widths;
    QMap<int, double> m_heights;
    double m_defaultHeight = 15;
    QList<Range> m_merged;
    QList<QJsonObject> m_cells;
};

QFont cellFont(const QJsonObject &cell)
{
    QFont f(cell.value(QStringLiteral("font")).toString());
    f.setPointSizeF(cell.value(QStringLiteral("size")).toDouble());
    f.setBold(cell.value(QStringLiteral("bold")).toBool());
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

QString columnLetters(int column)
{
    const QString name = cellName(1, column);
    return name.left(name.size() - 1);
}

// "A:C" or "3:4" -> the first and last of the range; {0, 0} when empty.
QPair<int, int> spanOf(const QString &text, bool columns)
{
    const QStringList ends = text.split(u':');
    if (text.isEmpty() || ends.size() != 2)
        return {0, 0};
    if (columns)
        return {columnNumber(ends[0]), columnNumber(ends[1])};
    return {ends[0].toInt(), ends[1].toInt()};
}

// The widest amount of a university's year as "#,##0.00" shows it.
const QString kWidestAmount = QStringLiteral("9,999,999,999.99");

// The width of a text in pixels at 96 dpi, from the font's design (as a
// printed page has it).
double designPixels(const QFont &font, const QString &text)
{
    QFont f(font);
    f.setHintingPreference(QFont::PreferNoHinting);
    QRawFont raw = QRawFont::fromFont(f);
    raw.setPixelSize(font.pointSizeF() * 96.0 / 72.0);
    double width = 0;
    for (const QPointF &advance :
         raw.advancesForGlyphIndexes(raw.glyphIndexesForString(text), QRawFont::UseDesignMetrics))
        width += advance.x();
    return width;
}

// A column `width` characters wide (as the workbook stores it, padding
// included) in pixels at 96 dpi, as Excel lays it out: its digit rounded to
// whole pixels (Calibri 11: 7), the width rounded down to whole pixels. This
// is narrower than LibreOffice's column, which takes the digit from the
// font's design (Carlito 11: 7.43 pixels).
double excelColumnPixels(double width, double digitPoints)
{
    const double digit = std::round(digitPoints * 96.0 / 72.0);
    return std::floor((256.0 * width + std::floor(128.0 / digit)) / 256.0 * digit);
}

// The widest amount in bold (a report makes its totals bold) in the font a
// cell names at its size, as this machine draws it ("TH Sarabun New" is
// Laksaman here, half as wide again as in Excel on Windows), in a column of
// `width` characters: empty when it fits with the room a spreadsheet program
// keeps around a text, at the width of the column in Excel (the narrower of
// the two programs), or what does not fit.
QString widestAmountFault(const QString &where, const QJsonObject &look, double width, double digitPoints)
{
    QFont font(look.value(QStringLiteral("font")).toString());
    font.setPointSizeF(look.value(QStringLiteral("size")).toDouble());
    font.setBold(true);
    const double need = designPixels(font, kWidestAmount) + kCellPadding;
    const double room = excelColumnPixels(width, digitPoints);
    if (need <= room)
        return QString();
    return QStringLiteral("%1: %2 in bold %3 pt needs %4 px, the column holds %5 px (%6 characters)")
        .arg(where, kWidestAmount)
        .arg(font.pointSizeF())
        .arg(need, 0, 'f', 1)
        .arg(room, 0, 'f', 1)
        .arg(width, 0, 'f', 2);
}

// The scale at which the sheet prints, from its page set-up, and what keeps
// it from printing on A4: a fixed scale prints the pages of columns that the
// column breaks mark, each with the repeated columns at its left (spreadsheet
// programs break further where a page is too wide); a fit to one page wide
// shrinks the used columns to the paper's width (to a whole percent, as the
// programs do).
double printScale(const QJsonObject &root, const SheetLayout &sheet, QStringList &faults)
{
    if (root.value(QStringLiteral("paperSize")).toInt() != kPaperA4)
        faults << QStringLiteral("paper size %1, not A4").arg(root.value(QStringLiteral("paperSize")).toInt());
    const bool landscape = root.value(QStringLiteral("orientation")).toString() == QLatin1String("landscape");
    const QJsonObject margins = root.value(QStringLiteral("margins")).toObject();
    const double paper = (landscape ? kA4Long : kA4Short)
                         - 72.0 * (margins.value(QStringLiteral("left")).toDouble() + margins.value(QStringLiteral("right")).toDouble());
    const int lastColumn = root.value(QStringLiteral("maxColumn")).toInt();
    if (root.value(QStringLiteral("fitToPage")).toBool()) {
        // One page wide, as many pages down as it takes.
        if (root.value(QStringLiteral("fitToWidth")).toInt() != 1 || root.value(QStringLiteral("fitToHeight")).toInt() != 0)
            faults << QStringLiteral("fitted to %1 x %2 pages; a wide sheet prints at a scale with column breaks")
                          .arg(root.value(QStringLiteral("fitToWidth")).toInt())
                          .arg(root.value(QStringLiteral("fitToHeight")).toInt());
        const double width = sheet.columnsPoints(1, lastColumn);
        return std::min(1.0, std::floor(100.0 * paper / width) / 100.0);
    }
    const double scale = root.value(QStringLiteral("scale")).toDouble() / 100.0;
    const auto repeated = spanOf(root.value(QStringLiteral("titleColumns")).toString(), true);
    QList<int> starts{1};
    for (const QJsonValue v : root.value(QStringLiteral("columnBreaks")).toArray())
        starts << v.toInt();
    for (int i = 0; i < starts.size(); ++i) {
        const int first = starts[i];
        const int last = i + 1 < starts.size() ? starts[i + 1] - 1 : lastColumn;
        double width = sheet.columnsPoints(first, last);
        for (int c = repeated.first; c >= 1 && c <= repeated.second; ++c)
            if (c < first || c > last)
                width += sheet.columnPoints(c);
        if (width * scale > paper)
            faults << QStringLiteral("page of columns %1:%2 prints %3 pt wide at %4 %, the paper holds %5 pt")
                          .arg(columnLetters(first), columnLetters(last))
                          .arg(width * scale, 0, 'f', 1)
                          .arg(scale * 100)
                          .arg(paper, 0, 'f', 1);
    }
    if (starts.size() > 1) {
        if (repeated.first < 1)
            faults << QStringLiteral("several pages wide without key columns repeated on each page");
        if (root.value(QStringLiteral("pageOrder")).toString() != QLatin1String("overThenDown"))
            faults << QStringLiteral("several pages wide, printed down before across");
    }
    return scale;
}

// A wrapped text: the spreadsheet program breaks it only at the line breaks
// it holds, each at a Thai word boundary, when every line fits the width;
// its lines fit the height.
void wrappedTextFaults(const QString &where, const QString &text, const QFontMetricsF &metrics, double width,
                       double height, QStringList &faults)
{
    const QStringList lines = text.split(u'\n');
    for (const QString &line : lines) {
        const double need = metrics.horizontalAdvance(line) + kCellPadding;
        if (need > width)
            faults << QStringLiteral("%1 \"%2\": a line %3 px wide in %4 px, broken where the program likes")
                          .arg(where, line)
                          .arg(need, 0, 'f', 1)
                          .arg(width, 0, 'f', 1);
    }
    if (lines.size() * metrics.height() > height)
        faults << QStringLiteral("%1 \"%2\": %3 lines need %4 px, the cell has %5 px")
                      .arg(where, text)
                      .arg(lines.size())
                      .arg(lines.size() * metrics.height(), 0, 'f', 1)
                      .arg(height, 0, 'f', 1);
    QString joined = text;
    joined.remove(u'\n');
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, joined);
    int at = 0;
    for (int i = 0; i + 1 < lines.size(); ++i) {
        at += int(lines[i].size());
        words.setPosition(at);
        if (!words.isAtBoundary())
            faults << QStringLiteral("%1: breaks inside a word: \"%2|%3\"").arg(where, joined.left(at), joined.mid(at));
    }
}

// The rules of the tables: from the heading (headingRows, "3:4") down, every
// row with data is ruled above and below in each column of its table and
// framed at both ends; a row without any rule is a caption only right above
// another table's heading (a row of filled cells, which also sets the
// columns of the table below it). The reports lay out at most two empty rows
// between rows with data (a section's closing row; two above the action
// plans' grand total): more, or any at the end, are prepared rows the report
// left over.
constexpr int kLaidOutEmptyRows = 2;
void ruleFaults(const QJsonObject &root, const QString &headingRows, QStringList &faults)
{
    QHash<int, QHash<int, QString>> sides;
    const QJsonObject borders = root.value(QStringLiteral("borders")).toObject();
    for (auto r = borders.begin(); r != borders.end(); ++r) {
        const QJsonObject cols = r.value().toObject();
        for (auto c = cols.begin(); c != cols.end(); ++c)
            sides[r.key().toInt()][c.key().toInt()] = c.value().toString();
    }
    QHash<int, QList<int>> valued;      // row -> columns with a value
    QHash<int, bool> allFilled;         // row -> every value in a filled cell
    for (const QJsonValue v : root.value(QStringLiteral("cells")).toArray()) {
        const QJsonObject cell = v.toObject();
        const int row = cell.value(QStringLiteral("row")).toInt();
        valued[row] << cell.value(QStringLiteral("column")).toInt();
        allFilled[row] = allFilled.value(row, true) && cell.value(QStringLiteral("filled")).toBool();
    }
    const auto has = [&](int row, int column, QChar side) { return sides.value(row).value(column).contains(side); };
    // The columns of a table: those its heading rows rule.
    const auto tableOf = [&](int first, int last) {
        QPair<int, int> span{0, 0};
        for (int r = first; r <= last; ++r)
            for (auto it = sides.value(r).cbegin(); it != sides.value(r).cend(); ++it) {
                span.first = span.first ? std::min(span.first, it.key()) : it.key();
                span.second = std::max(span.second, it.key());
            }
        return span;
    };
    const auto heading = spanOf(headingRows, false);
    auto table = tableOf(heading.first, heading.second);
    if (table.first < 1) {
        faults << QStringLiteral("the heading rows %1 have no rules").arg(headingRows);
        return;
    }
    const int lastRow = root.value(QStringLiteral("maxRow")).toInt();
    const auto hasValue = [&](int row) {
        for (int c : valued.value(row))
            if (c >= table.first && c <= table.second)
                return true;
        return false;
    };
    QStringList unruled, open, leftOver;
    int emptyRun = 0; // empty ruled rows just above row r
    for (int r = heading.second + 1; r <= lastRow; ++r) {
        bool ruled = false;
        for (int c = table.first; c <= table.second && !ruled; ++c)
            ruled = !sides.value(r).value(c).isEmpty();
        if (!hasValue(r)) {
            emptyRun = ruled ? emptyRun + 1 : 0;
            continue;
        }
        if (emptyRun > kLaidOutEmptyRows)
            leftOver << QStringLiteral("%1-%2").arg(r - emptyRun).arg(r - 1);
        emptyRun = 0;
        if (allFilled.value(r)) {
            table = tableOf(r, r);
            continue;
        }
        if (!ruled) {
            int next = r + 1;
            while (next <= lastRow && !valued.contains(next))
                ++next;
            if (next > lastRow || !allFilled.value(next))
                unruled << QString::number(r);
            continue;
        }
        QStringList missing;
        for (int c = table.first; c <= table.second; ++c) {
            const bool above = has(r, c, u't') || has(r - 1, c, u'b');
            const bool below = has(r, c, u'b') || has(r + 1, c, u't');
            if (!above || !below)
                missing << columnLetters(c);
        }
        if (!has(r, table.first, u'l') && !has(r, table.first - 1, u'r'))
            missing << QStringLiteral("left edge");
        if (!has(r, table.second, u'r') && !has(r, table.second + 1, u'l'))
            missing << QStringLiteral("right edge");
        if (!missing.isEmpty())
            open << QStringLiteral("%1 (%2)").arg(r).arg(missing.join(u' '));
    }
    if (emptyRun > 0)
        leftOver << QStringLiteral("%1-%2 at the end").arg(lastRow - emptyRun + 1).arg(lastRow);
    const auto some = [](const QStringList &rows) {
        return rows.size() <= 6 ? rows.join(QStringLiteral(", "))
                                : rows.mid(0, 6).join(QStringLiteral(", ")) + QStringLiteral(" ... (%1 rows)").arg(rows.size());
    };
    if (!unruled.isEmpty())
        faults << QStringLiteral("rows with data and no rules: %1").arg(some(unruled));
    if (!open.isEmpty())
        faults << QStringLiteral("rows with data not ruled all round: %1").arg(some(open));
    if (!leftOver.isEmpty())
        faults << QStringLiteral("empty ruled rows left over: %1").arg(some(leftOver));
}

// The title lines of a sheet several pages wide, as they print on the pages
// that begin at a column break: there only the repeated columns stand left of
// the page's own columns, and LibreOffice cuts a text at their end. Each text
// above the headings (rows before headingsFirst) in the repeated columns is
// measured as the page has it, from the font's design in points, against the
// repeated columns as wide as LibreOffice prints them (digits of the default
// font's design). A text that wraps (merged over the repeated columns, its
// row given the height of its lines) breaks between words, at its blanks,
// where it passes the width; each word fits, and the row holds its lines.
void titleFaults(const QJsonObject &root, const SheetLayout &sheet, int headingsFirst, QStringList &faults)
{
    const auto repeated = spanOf(root.value(QStringLiteral("titleColumns")).toString(), true);
    if (root.value(QStringLiteral("columnBreaks")).toArray().isEmpty() || repeated.first < 1)
        return;
    constexpr double padding = kCellPadding * 72.0 / 96.0;
    for (const QJsonObject &cell : sheet.cells()) {
        const int row = cell.value(QStringLiteral("row")).toInt();
        const int column = cell.value(QStringLiteral("column")).toInt();
        const QJsonValue value = cell.value(QStringLiteral("value"));
        if (row >= headingsFirst || column < repeated.first || column > repeated.second || !value.isString())
            continue;
        const QString where = cellName(row, column);
        const QString text = value.toString();
        const QFont font = cellFont(cell);
        const auto points = [&](const QString &part) { return designPixels(font, part) * 72.0 / 96.0; };
        const Range *merged = sheet.mergedAt(row, column);
        const int last = std::min(repeated.second, merged ? merged->col2
                                                          : column + cell.value(QStringLiteral("spill")).toInt());
        const double room = sheet.columnsPoints(column, last);
        if (!cell.value(QStringLiteral("wrap")).toBool()) {
            const double need = points(text) + padding;
            if (need > room)
                faults << QStringLiteral("%1 \"%2\": %3 pt wide on paper, the repeated columns %4:%5 hold %6 pt; "
                                         "cut on the pages after the first across")
                              .arg(where, text)
                              .arg(need, 0, 'f', 1)
                              .arg(columnLetters(repeated.first), columnLetters(repeated.second))
                              .arg(room, 0, 'f', 1);
            continue;
        }
        if (merged && merged->col2 > repeated.second)
            faults << QStringLiteral("%1: wraps over %2, beyond the repeated columns").arg(where, columnLetters(merged->col2));
        int lines = 0;
        for (const QString &paragraph : text.split(u'\n')) {
            double used = 0;
            ++lines;
            for (const QString &word : paragraph.split(u' ', Qt::SkipEmptyParts)) {
                const double w = points(word);
                if (w + padding > room)
                    faults << QStringLiteral("%1: the word \"%2\" is %3 pt wide, the cell %4 pt")
                                  .arg(where, word)
                                  .arg(w + padding, 0, 'f', 1)
                                  .arg(room, 0, 'f', 1);
                const double next = used > 0 ? used + points(QStringLiteral(" ")) + w : w;
                if (used > 0 && next + padding > room) {
                    ++lines;
                    used = w;
                } else {
                    used = next;
                }
            }
        }
        QFont f(font);
        f.setHintingPreference(QFont::PreferNoHinting);
        QRawFont raw = QRawFont::fromFont(f);
        raw.setPixelSize(font.pointSizeF()); // points, as pixels of 1/72 inch
        double height = 0;
        for (int r = row; r <= (merged ? merged->row2 : row); ++r)
            height += sheet.rowPoints(r);
        const double need = lines * (raw.ascent() + raw.descent());
        if (need > height)
            faults << QStringLiteral("%1 \"%2\": %3 lines in %4 pt wide need %5 pt, the row has %6 pt")
                          .arg(where, text)
                          .arg(lines)
                          .arg(room, 0, 'f', 1)
                          .arg(need, 0, 'f', 1)
                          .arg(height, 0, 'f', 1);
    }
}

} // namespace

class TstReportLayout : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void templateFontIsThai();
    void thaiWordBoundaries_data();
    void thaiWordBoundaries();
    void templates_data();
    void templates();
    void filledReports_data();
    void filledReports();

private:
    // Fills the report from the demo year; answers the filled workbook's path.
    QString fill(Report report, const QString &label);

    std::unique_ptr<DemoReportYear> m_year;
    QString m_folder;
    QString m_samples;
};

void TstReportLayout::initTestCase()
{
    m_year = std::make_unique<DemoReportYear>(QString());
    BUDGETDB_REQUIRE(m_year->db);
    QVERIFY2(m_year->ready(), qPrintable(m_year->error));
    m_folder = m_year->folder;
    m_samples = m_year->samples;
}

void TstReportLayout::cleanupTestCase()
{
    m_year.reset();
}

// The template font resolves, on this machine, to a face with Thai letters,
// upper and lower marks (fonts-thai-tlwg).
void TstReportLayout::templateFontIsThai()
{
    QFont f(kTemplateFont);
    f.setPointSizeF(14);
    const QRawFont raw = QRawFont::fromFont(f);
    QVERIFY2(raw.isValid(), qPrintable(QFontInfo(f).family()));
    for (char16_t ch : {u'ก', u'ญ', u'ั', u'ี', u'่', u'ุ', u'ู', u'ฤ', u'๙'})
        QVERIFY2(raw.supportsCharacter(QChar(ch)),
                 qPrintable(QStringLiteral("%1 lacks U+%2").arg(raw.familyName()).arg(int(ch), 4, 16)));
}

// The check of wrapped texts rests on Qt's Thai word boundaries (libthai's
// dictionary, loaded at run time): the breaks seen in headings that split a
// word are not boundaries, the ones between words are.
void TstReportLayout::thaiWordBoundaries_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("position");
    QTest::addColumn<bool>("boundary");
    QTest::newRow("งบประมาณ|แผ่นดิน") << QStringLiteral("งบประมาณแผ่นดิน") << 8 << true;
    QTest::newRow("งบประมาณแผ่น|ดิน") << QStringLiteral("งบประมาณแผ่นดิน") << 12 << false;
    QTest::newRow("ลักษณะ|รายจ่าย") << QStringLiteral("ลักษณะรายจ่าย") << 6 << true;
    QTest::newRow("ลักษณะราย|จ่าย") << QStringLiteral("ลักษณะรายจ่าย") << 9 << false;
    QTest::newRow("เงินนอกงบ|ประมาณ") << QStringLiteral("เงินนอกงบประมาณ") << 9 << false;
    QTest::newRow("สาธารณูป|โภค") << QStringLiteral("สาธารณูปโภค") << 8 << false;
    QTest::newRow("ยอด|คงเหลือ") << QStringLiteral("ยอดคงเหลือ") << 3 << true;
}

void TstReportLayout::thaiWordBoundaries()
{
    QFETCH(QString, text);
    QFETCH(int, position);
    QFETCH(bool, boundary);
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, text);
    words.setPosition(position);
    QCOMPARE(words.isAtBoundary(), boundary);
}

// Every template as built: each amount cell, blank or not, and each column
// whose cells the reports write in the amount format hold the widest amount
// of a year in bold; the title lines and the column headings print on every
// page, and so does the page number.
void TstReportLayout::templates_data()
{
    QTest::addColumn<QString>("name");
    // The rows of the column headings, below the title lines.
    QTest::addColumn<QString>("headingRows");
    QTest::newRow("BGFReport1") << QStringLiteral("BGFReport1") << QStringLiteral("3:3");
    QTest::newRow("BGReport1") << QStringLiteral("BGReport1") << QStringLiteral("3:4");
    QTest::newRow("BGReport2") << QStringLiteral("BGReport2") << QStringLiteral("3:4");
    QTest::newRow("BGReport4") << QStringLiteral("BGReport4") << QStringLiteral("3:4");
    QTest::newRow("BGReport7") << QStringLiteral("BGReport7") << QStringLiteral("3:4");
    QTest::newRow("BGReport9") << QStringLiteral("BGReport9") << QStringLiteral("3:3");
    QTest::newRow("BGReport92") << QStringLiteral("BGReport92") << QStringLiteral("3:3");
    QTest::newRow("BGTypeList1") << QStringLiteral("BGTypeList1") << QStringLiteral("2:2");
    QTest::newRow("FDReport1") << QStringLiteral("FDReport1") << QStringLiteral("4:4");
    QTest::newRow("FDReport2") << QStringLiteral("FDReport2") << QStringLiteral("4:4");
    QTest::newRow("FDReport4") << QStringLiteral("FDReport4") << QStringLiteral("3:5");
    QTest::newRow("IBGReport1") << QStringLiteral("IBGReport1") << QStringLiteral("2:3");
    QTest::newRow("IBGReport2") << QStringLiteral("IBGReport2") << QStringLiteral("3:4");
    QTest::newRow("IBGReport3") << QStringLiteral("IBGReport3") << QStringLiteral("3:4");
    QTest::newRow("IBGReport4") << QStringLiteral("IBGReport4") << QStringLiteral("5:6");
    QTest::newRow("IBGReport8") << QStringLiteral("IBGReport8") << QStringLiteral("3:4");
    QTest::newRow("IBGReport83") << QStringLiteral("IBGReport83") << QStringLiteral("3:4");
    QTest::newRow("TFReport1") << QStringLiteral("TFReport1") << QStringLiteral("3:3");
    QTest::newRow("TFReport2") << QStringLiteral("TFReport2") << QStringLiteral("3:3");
}

void TstReportLayout::templates()
{
    QFETCH(QString, name);
    QFETCH(QString, headingRows);
    OpenpyxlDump dump(m_folder + name + QStringLiteral(".xlsx"), QStringLiteral("Sheet1"),
                      QStringLiteral("tests/reports/templates/sheet_layout.py"));
    if (!dump.available())
        QSKIP(qPrintable(dump.skipReason()));
    QVERIFY2(dump.ok(), qPrintable(dump.error()));
    const QJsonObject root = dump.root();

    // The title lines and the column headings on every page; its number in
    // the header or the footer.
    QCOMPARE(root.value(QStringLiteral("titleRows")).toString(),
             QStringLiteral("1:%1").arg(spanOf(headingRows, false).second));
    const QString pageNumbers = root.value(QStringLiteral("header")).toString() + root.value(QStringLiteral("footer")).toString();
    QVERIFY2(pageNumbers.contains(QLatin1String("&P")), qPrintable(pageNumbers));

    const SheetLayout sheet(root, 96);
    QVERIFY(sheet.digitPoints() > 0);
    const QJsonObject widths = root.value(QStringLiteral("columns")).toObject();
    const auto widthOf = [&](int column) { return widths.value(QString::number(column)).toDouble(8.43); };
    QStringList faults;
    int amounts = 0;
    const QJsonObject columns = root.value(QStringLiteral("columnFormats")).toObject();
    for (auto it = columns.begin(); it != columns.end(); ++it) {
        const QJsonObject look = it.value().toObject();
        if (look.value(QStringLiteral("format")).toString() != QLatin1String("#,##0.00"))
            continue;
        ++amounts;
        const int column = it.key().toInt();
        const QString fault = widestAmountFault(QStringLiteral("column %1").arg(columnLetters(column)), look,
                                                widthOf(column), sheet.digitPoints());
        if (!fault.isEmpty())
            faults << fault;
    }
    QSet<QString> faultyColumns; // one fault per column and look
    for (const QJsonValue v : root.value(QStringLiteral("amountCells")).toArray()) {
        const QJsonObject cell = v.toObject();
        ++amounts;
        const int column = cell.value(QStringLiteral("column")).toInt();
        const QString fault = widestAmountFault(cellName(cell.value(QStringLiteral("row")).toInt(), column), cell,
                                                widthOf(column), sheet.digitPoints());
        const QString key = QStringLiteral("%1 %2").arg(column).arg(cell.value(QStringLiteral("size")).toDouble());
        if (!fault.isEmpty() && !faultyColumns.contains(key)) {
            faultyColumns.insert(key);
            faults << fault;
        }
    }
    if (name != QLatin1String("BGTypeList1"))
        QVERIFY2(amounts > 0, "no amount cells");
    // The template's own title lines show whole on every page across.
    titleFaults(root, sheet, spanOf(headingRows, false).first, faults);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

QString TstReportLayout::fill(Report report, const QString &label)
{
    QString why;
    const QString copy = fillReport(report, &why);
    if (copy.isEmpty()) {
        qWarning("%s: %s", qPrintable(label), qPrintable(why));
        return QString();
    }
    const QString sample = m_samples + label + QStringLiteral(".xlsx");
    QFile::remove(sample);
    if (!QFile::copy(m_folder + copy, sample))
        return QString();
    return sample;
}

void TstReportLayout::filledReports_data()
{
    QTest::addColumn<int>("report");
    // The rows of the column headings, below the title lines.
    QTest::addColumn<QString>("headingRows");
    // The demo year fills at least these rows (the expense reports: their
    // rows and the totals row right below them).
    QTest::addColumn<int>("minimumRows");
    QTest::newRow("as of") << int(Report::AsOf) << QStringLiteral("3:4") << 40;
    QTest::newRow("quarterly") << int(Report::Quarterly) << QStringLiteral("3:4") << 40;
    QTest::newRow("main activities") << int(Report::MainActivities) << QStringLiteral("3:4") << 60;
    QTest::newRow("by project") << int(Report::ByProject) << QStringLiteral("3:4") << 40;
    QTest::newRow("by sub-activity") << int(Report::BySubActivity) << QStringLiteral("3:4") << 100;
    QTest::newRow("budget types") << int(Report::BudgetTypes) << QStringLiteral("2:2") << 5;
    QTest::newRow("request by project") << int(Report::RequestByProject) << QStringLiteral("5:6") << 40;
    QTest::newRow("request by department") << int(Report::RequestByDepartment) << QStringLiteral("5:6") << 20;
    QTest::newRow("request by strategy") << int(Report::RequestByStrategy) << QStringLiteral("2:3") << 100;
    QTest::newRow("request by source") << int(Report::RequestBySource) << QStringLiteral("3:4") << 150;
    QTest::newRow("request by source and strategy") << int(Report::RequestBySourceStrategy) << QStringLiteral("3:4") << 60;
    QTest::newRow("request by strategy, plan and project") << int(Report::RequestByStrategyPlan) << QStringLiteral("5:6") << 40;
    QTest::newRow("request by strategy, plan and project of a department")
        << int(Report::RequestByStrategyPlanDepartment) << QStringLiteral("5:6") << 8;
    QTest::newRow("request by plan, output and project") << int(Report::RequestByPlanOutput) << QStringLiteral("5:6") << 30;
    QTest::newRow("expenses by department") << int(Report::ExpenseByDepartment) << QStringLiteral("4:4") << 37;
    QTest::newRow("expenses by output") << int(Report::ExpenseByOutput) << QStringLiteral("4:4") << 10;
    QTest::newRow("expenses by account") << int(Report::ExpenseByAccount) << QStringLiteral("4:4") << 32;
    QTest::newRow("expenses by item") << int(Report::ExpenseByItem) << QStringLiteral("4:4") << 16;
    QTest::newRow("expenses by group") << int(Report::ExpenseByGroup) << QStringLiteral("3:5") << 35;
    QTest::newRow("gf codes") << int(Report::GfCodes) << QStringLiteral("3:3") << 48;
    QTest::newRow("transfers by department") << int(Report::TransfersByDepartment) << QStringLiteral("3:3") << 60;
    QTest::newRow("all transfers") << int(Report::AllTransfers) << QStringLiteral("3:3") << 60;
    QTest::newRow("plan and result") << int(Report::PlanResult) << QStringLiteral("3:4") << 60;
    QTest::newRow("plan and result by system dates") << int(Report::PlanResultSystemDates) << QStringLiteral("3:4") << 60;
    QTest::newRow("by output") << int(Report::ByOutput) << QStringLiteral("3:4") << 60;
    QTest::newRow("by expense type") << int(Report::ByExpenseType) << QStringLiteral("3:4") << 60;
    QTest::newRow("form 301") << int(Report::Form301) << QStringLiteral("3:3") << 100;
    QTest::newRow("form 301 of every type") << int(Report::Form301Types) << QStringLiteral("3:3") << 100;
    QTest::newRow("form 301 by dates") << int(Report::Form301Range) << QStringLiteral("3:3") << 100;
    QTest::newRow("form 301 by dates of every type") << int(Report::Form301RangeTypes) << QStringLiteral("3:3") << 100;
    QTest::newRow("action plan") << int(Report::ActionPlan) << QStringLiteral("3:4") << 100;
    QTest::newRow("action plan by source") << int(Report::ActionPlanBySource) << QStringLiteral("3:4") << 100;
    QTest::newRow("action plan by tactic") << int(Report::ActionPlanByTactic) << QStringLiteral("3:4") << 60;
    QTest::newRow("action plan detailed") << int(Report::ActionPlanDetailed) << QStringLiteral("3:4") << 100;
}

void TstReportLayout::filledReports()
{
    QFETCH(int, report);
    QFETCH(QString, headingRows);
    QFETCH(int, minimumRows);
    QString label = QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_');
    const QString path = fill(Report(report), label);
    QVERIFY2(!path.isEmpty(), "the report did not fill its workbook");

    OpenpyxlDump dump(path, QStringLiteral("Sheet1"), QStringLiteral("tests/reports/templates/sheet_layout.py"));
    if (!dump.available())
        QSKIP(qPrintable(dump.skipReason()));
    QVERIFY2(dump.ok(), qPrintable(dump.error()));
    const QJsonObject root = dump.root();

    // Page set-up: the title lines and the column headings on each page, A4
    // in either orientation. The heading of the accounts repeats only while
    // the accounts run over pages (the summary below them has its own): the
    // demo year's fit one, so only the title lines above it repeat.
    const auto headings = spanOf(headingRows, false);
    const int lastRepeated = Report(report) == Report::ExpenseByAccount ? headings.first - 1 : headings.second;
    QCOMPARE(root.value(QStringLiteral("titleRows")).toString(), QStringLiteral("1:%1").arg(lastRepeated));
    QVERIFY(!root.value(QStringLiteral("orientation")).toString().isEmpty());

    const double dpi = QGuiApplication::primaryScreen()->logicalDotsPerInchY();
    const SheetLayout sheet(root, dpi);
    QMap<int, double> lineHeight; // per row: the tallest one-line text, in pixels
    QStringList faults;
    const double scale = printScale(root, sheet, faults);
    double smallest = 1e9; // the smallest text on paper, in points
    QString smallestAt;
    QStringList shrunk; // columns whose texts shrink to fit
    const auto repeated = spanOf(root.value(QStringLiteral("titleColumns")).toString(), true);
    const bool severalWide = !root.value(QStringLiteral("columnBreaks")).toArray().isEmpty();
    int lastRow = 0;
    for (const QJsonObject &cell : sheet.cells()) {
        const int row = cell.value(QStringLiteral("row")).toInt();
        const int column = cell.value(QStringLiteral("column")).toInt();
        const QString where = cellName(row, column);
        lastRow = qMax(lastRow, row);
        if (cell.value(QStringLiteral("font")).toString() != kTemplateFont) {
            faults << QStringLiteral("%1: font %2").arg(where, cell.value(QStringLiteral("font")).toString());
            continue;
        }
        const QFont font = cellFont(cell);
        const QFontMetricsF metrics(font);
        if (font.pointSizeF() * scale < smallest) {
            smallest = font.pointSizeF() * scale;
            smallestAt = where;
        }
        // A text shrunk to its column prints smaller than its font (and
        // LibreOffice then leaves out the rules of the last column of the page).
        if (cell.value(QStringLiteral("shrink")).toBool() && !shrunk.contains(columnLetters(column)))
            shrunk << columnLetters(column);
        const QJsonValue value = cell.value(QStringLiteral("value"));
        const QString format = cell.value(QStringLiteral("format")).toString();
        const bool number = value.isDouble();
        const QString text = number ? shown(value.toDouble(), format) : value.toString();
        // Whole numbers (a category, a count) may show without decimals.
        if (number && format != QLatin1String("#,##0.00") && format != QLatin1String("0.00")
            && format != QLatin1String("0"))
            faults << QStringLiteral("%1: number format %2").arg(where, format);
        // A formula's value is computed when the workbook opens: an amount,
        // which its column's width holds like every other amount.
        if (!number && text.startsWith(QLatin1Char('='))) {
            if (format != QLatin1String("#,##0.00"))
                faults << QStringLiteral("%1: formula %2 in the format %3").arg(where, text, format);
            continue;
        }

        double width = 0, height = 0;
        if (const Range *m = sheet.mergedAt(row, column)) {
            for (int c = m->col1; c <= m->col2; ++c)
                width += sheet.columnPixels(c);
            for (int r = m->row1; r <= m->row2; ++r)
                height += sheet.rowPixels(r);
        } else {
            // Numbers and texts that shrink to fit keep to their column.
            const bool ownColumn = number || cell.value(QStringLiteral("shrink")).toBool();
            width = ownColumn ? sheet.columnPixels(column)
                              : sheet.spillPixels(column, cell.value(QStringLiteral("spill")).toInt());
            height = sheet.rowPixels(row);
        }
        if (cell.value(QStringLiteral("wrap")).toBool() && !number) {
            // A title line that wraps over the repeated columns breaks
            // between its words (titleFaults); a heading only at its own
            // line breaks.
            const bool titleLine = row < headings.first && severalWide && column >= repeated.first
                                   && column <= repeated.second;
            if (titleLine)
                continue;
            // A name below the headings wraps where it passes its column's
            // width, and its row is as tall as its lines: at least as many
            // as its width takes of the column's.
            if (row > headings.second && !text.contains(u'\n')) {
                const double room = width - kCellPadding;
                const int lines = int(std::ceil(metrics.horizontalAdvance(text) / room));
                if (lines * metrics.height() > height + 1)
                    faults << QStringLiteral("%1 \"%2\": %3 lines need %4 px, the row has %5 px")
                                  .arg(where, text)
                                  .arg(lines)
                                  .arg(lines * metrics.height(), 0, 'f', 1)
                                  .arg(height, 0, 'f', 1);
                continue;
            }
            wrappedTextFaults(where, text, metrics, width, height, faults);
            continue;
        }
        if (text.contains(u'\n'))
            faults << QStringLiteral("%1: a line break in a cell that does not wrap").arg(where);
        const double need = metrics.horizontalAdvance(text) + kCellPadding;
        if (need > width)
            faults << QStringLiteral("%1 \"%2\": %3 px wide in %4 px").arg(where, text).arg(need, 0, 'f', 1).arg(width, 0, 'f', 1);
        // A title above the heading, in the columns repeated on the pages
        // after the first, shows there as far as those columns reach.
        if (row < headings.first && severalWide && column >= repeated.first && column <= repeated.second
            && need > sheet.spillPixels(column, repeated.second - column))
            faults << QStringLiteral("%1 \"%2\": cut at the end of the repeated columns on the pages after the first")
                          .arg(where, text);
        if (sheet.mergedAt(row, column)) {
            if (metrics.height() > height)
                faults << QStringLiteral("%1: %2 px high in %3 px").arg(where).arg(metrics.height(), 0, 'f', 1).arg(height, 0, 'f', 1);
        } else {
            lineHeight[row] = qMax(lineHeight.value(row), metrics.height());
        }
    }
    for (auto it = lineHeight.cbegin(); it != lineHeight.cend(); ++it) {
        if (sheet.rowPixels(it.key()) < it.value())
            faults << QStringLiteral("row %1: %2 pt high, its text needs %3 pt")
                          .arg(it.key())
                          .arg(sheet.rowPoints(it.key()))
                          .arg(it.value() * 72.0 / dpi, 0, 'f', 1);
    }
    if (smallest < kSmallestPrint)
        faults << QStringLiteral("%1 prints at %2 pt (%3 % of its font)")
                      .arg(smallestAt)
                      .arg(smallest, 0, 'f', 2)
                      .arg(scale * 100, 0, 'f', 0);
    if (!shrunk.isEmpty())
        faults << QStringLiteral("texts shrink to fit in columns %1").arg(shrunk.join(u' '));
    titleFaults(root, sheet, headings.first, faults);
    ruleFaults(root, headingRows, faults);
    QVERIFY2(lastRow >= minimumRows, qPrintable(QStringLiteral("only %1 rows filled").arg(lastRow)));
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

QTEST_MAIN(TstReportLayout)
#include "tst_reportlayout.moc"
