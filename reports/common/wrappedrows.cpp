#include "reports/common/wrappedrows.h"

#include "foundation/value.h"
#include "foundation/xlsx/cellref.h"
#include "foundation/xlsx/workbook.h"
#include "reports/core/sheetimage.h"

#include <QHash>
#include <QImage>
#include <QRawFont>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

namespace wrappedrows {

namespace {

// The room that a spreadsheet program keeps between a cell's text and its
// grid lines, left and right together: six pixels at 96 dpi, in points.
constexpr double kCellPadding = 4.5;
// The tallest row a workbook may hold, in points.
constexpr double kTallestRow = 409;
// Excel keeps row heights in whole pixels at 96 dpi (0.75 pt).
constexpr double kPixel = 0.75;
// The share of the width below which a text of one line, measured quickly,
// surely takes one line.
constexpr double kQuickShare = 0.9;

// A paint device of 72 dots per inch: text laid out on it measures in points.
const QPaintDevice *pointDevice()
{
    static const QImage image = [] {
        QImage i(1, 1, QImage::Format_RGB32);
        i.setDotsPerMeterX(2835); // 72 dpi
        i.setDotsPerMeterY(2835);
        return i;
    }();
    return &image;
}

// The font's design, without the whole pixels of the screen: the widths a
// printed page has.
QRawFont rawFont(const QFont &font)
{
    QFont f(font);
    f.setHintingPreference(QFont::PreferNoHinting);
    QRawFont raw = QRawFont::fromFont(f);
    raw.setPixelSize(font.pointSizeF()); // points, as pixels of 1/72 inch
    return raw;
}

// The widest digit of the font, in points: the unit of column widths when it
// is the workbook's default font.
double digitWidth(const QFont &font)
{
    const QRawFont raw = rawFont(font);
    double widest = 0;
    for (char c = '0'; c <= '9'; ++c) {
        const QList<quint32> glyphs = raw.glyphIndexesForString(QString(QLatin1Char(c)));
        const QList<QPointF> advances = raw.advancesForGlyphIndexes(glyphs, QRawFont::UseDesignMetrics);
        if (!advances.isEmpty())
            widest = std::max(widest, advances.first().x());
    }
    return widest;
}

// The width of a text as the sum of its characters' own advances, without
// shaping: a quick look that tells most one-line texts from the others
// before they are laid out (a report holds thousands of them).
class QuickWidth
{
public:
    explicit QuickWidth(const QFont &font) : m_raw(rawFont(font)) {}
    double of(const QString &text)
    {
        double width = 0;
        for (const QChar ch : text) {
            auto it = m_advances.constFind(ch.unicode());
            if (it == m_advances.constEnd()) {
                const QList<QPointF> advances = m_raw.advancesForGlyphIndexes(
                    m_raw.glyphIndexesForString(QString(ch)), QRawFont::UseDesignMetrics);
                it = m_advances.insert(ch.unicode(), advances.isEmpty() ? 0.0 : advances.first().x());
            }
            width += *it;
        }
        return width;
    }

private:
    QRawFont m_raw;
    QHash<char16_t, double> m_advances;
};

QFont fontOf(const xlsx::Workbook &workbook, int style)
{
    QFont font(workbook.fontName(style));
    const double size = workbook.fontSize(style);
    font.setPointSizeF(size > 0 ? size : 11);
    font.setBold(workbook.isBoldStyle(style));
    return font;
}

// The height of a row of `lines` lines: `oneLine` (the template's row: one
// line and the room around it) and `line` for each further line, in whole
// pixels, at most the tallest row.
double heightOf(int lines, double oneLine, double line)
{
    return std::min(std::ceil((oneLine + (lines - 1) * line) / kPixel) * kPixel, kTallestRow);
}

// The last column of the merged range that begins at the cell; the cell's
// own column when none does.
int lastMergedColumn(const xlsx::Workbook &workbook, int row, int column)
{
    for (const QString &range : workbook.mergedRanges()) {
        const QStringList ends = range.split(u':');
        int firstRow = 0, firstColumn = 0, lastRow = 0, lastColumn = 0;
        if (ends.size() == 2 && xlsx::parseCellName(ends[0].toStdString(), firstRow, firstColumn)
            && xlsx::parseCellName(ends[1].toStdString(), lastRow, lastColumn) && firstRow == row
            && firstColumn == column)
            return lastColumn;
    }
    return column;
}

// The room for text of the columns first..last side by side, in points:
// their widths in digits of the workbook's default font (`digit` points
// each), less the cell's padding.
double roomOf(const xlsx::Workbook &workbook, int first, int last, double digit)
{
    double columns = 0;
    for (int c = first; c <= last; ++c)
        columns += workbook.columnWidth(c);
    return columns * digit - kCellPadding;
}

// The look of a cell's text: its font, the height of a line of it, and its
// quick width.
struct Look
{
    QFont font;
    double line = 0;
    std::unique_ptr<QuickWidth> quick;
};

// The looks of the image's cells, each style measured once, plain and bold:
// the font of the cell in the workbook (of `modelRow` where the row has
// none), bold where the image makes it bold.
class Looks
{
public:
    Looks(const xlsx::Workbook &workbook, int modelRow) : m_workbook(workbook), m_modelRow(modelRow) {}

    Look &of(const SheetImage &image, int row, int column)
    {
        const xlsx::Cell *cell = m_workbook.cell(row, column);
        if (!cell)
            cell = m_workbook.cell(m_modelRow, column);
        const int style = cell ? cell->style : 0;
        const bool bold = image.isBold(row, column);
        Look &look = m_looks[{style, bold}];
        if (!look.quick) {
            look.font = fontOf(m_workbook, style);
            look.font.setBold(look.font.bold() || bold);
            look.line = lineHeight(look.font);
            look.quick = std::make_unique<QuickWidth>(look.font);
        }
        return look;
    }

private:
    const xlsx::Workbook &m_workbook;
    int m_modelRow;
    std::map<std::pair<int, bool>, Look> m_looks; // (style, bold)
};

} // namespace

int lineCount(const QString &text, const QFont &font, double widthPoints)
{
    QFont f(font, pointDevice());
    f.setHintingPreference(QFont::PreferNoHinting);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setUseDesignMetrics(true);
    int lines = 0;
    for (const QString &paragraph : text.split(u'\n')) {
        QTextLayout layout(paragraph, f, pointDevice());
        layout.setTextOption(option);
        layout.beginLayout();
        int n = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(widthPoints);
            ++n;
        }
        layout.endLayout();
        lines += std::max(n, 1);
    }
    return lines;
}

double lineHeight(const QFont &font)
{
    const QRawFont raw = rawFont(font);
    return raw.ascent() + raw.descent();
}

void fitRows(SheetImage &image, int column, const xlsx::Workbook &workbook, int modelRow)
{
    fitRows(image, QList<int>{column}, workbook, modelRow);
}

void fitRows(SheetImage &image, const QList<int> &columns, const xlsx::Workbook &workbook, int modelRow, int firstRow)
{
    const double digit = digitWidth(fontOf(workbook, 0));
    const double oneLineOfModel = workbook.rowHeight(modelRow);
    Looks looks(workbook, modelRow);
    for (int row = std::max(firstRow, 1); row <= image.lastRow(); ++row) {
        double height = 0;
        for (const int column : columns) {
            const Value value = image.value(row, column);
            if (!isText(value))
                continue;
            const QString text = value.toString();
            Look &look = looks.of(image, row, column);
            const double width = roomOf(workbook, column, column, digit);
            // A single line well within the width (room for what shaping and
            // kerning may add) needs no layout.
            if (!text.contains(u'\n') && look.quick->of(text) < kQuickShare * width)
                continue;
            const int lines = lineCount(text, look.font, width);
            if (lines < 2)
                continue;
            const double oneLine = oneLineOfModel > 0 ? oneLineOfModel : look.line;
            height = std::max(height, heightOf(lines, oneLine, look.line));
        }
        if (height > image.rowHeight(row))
            image.setRowHeight(row, height);
    }
}

void fitOutline(SheetImage &image, const xlsx::Workbook &workbook, int firstColumn, int modelRow, int firstRow)
{
    int last = firstColumn;
    while (last < firstColumn + 26 && workbook.columnWidth(last) < kOutlineNameWidth)
        ++last;
    const double digit = digitWidth(fontOf(workbook, 0));
    Looks looks(workbook, modelRow);
    for (int row = std::max(firstRow, 1); row <= image.lastRow(); ++row) {
        for (int column = firstColumn; column < last; ++column) {
            const Value value = image.value(row, column);
            if (!isText(value))
                continue;
            bool alone = true; // nothing to its right up to the last column
            for (int c = column + 1; c <= last && alone; ++c)
                alone = isEmptyValue(image.value(row, c)) && !image.isFormula(row, c);
            if (!alone)
                continue;
            Look &look = looks.of(image, row, column);
            const QString text = value.toString();
            const double width = roomOf(workbook, column, last, digit);
            if (look.quick->of(text) < kQuickShare * width || lineCount(text, look.font, width) < 2)
                continue;
            const bool bold = image.isBold(row, column);
            image.set(row, last, value);
            image.set(row, column, Value());
            if (bold)
                image.bold(row, last, last);
        }
    }
    fitRows(image, QList<int>{last}, workbook, modelRow, firstRow);
}

void fitMergedRow(SheetImage &image, int row, int column, const xlsx::Workbook &workbook)
{
    const Value value = image.value(row, column);
    if (!isText(value))
        return;
    const xlsx::Cell *cell = workbook.cell(row, column);
    const QFont font = fontOf(workbook, cell ? cell->style : 0);
    const double width = roomOf(workbook, column, lastMergedColumn(workbook, row, column), digitWidth(fontOf(workbook, 0)));
    const int lines = lineCount(value.toString(), font, width);
    if (lines < 2)
        return;
    const double line = lineHeight(font);
    image.setRowHeight(row, heightOf(lines, workbook.rowHeight(row) > 0 ? workbook.rowHeight(row) : line, line));
}

} // namespace wrappedrows
