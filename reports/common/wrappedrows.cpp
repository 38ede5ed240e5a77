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
    // The look of each column's cells: its font, plain and bold, measured
    // once per style.
    struct Look
    {
        QFont font;
        double line = 0;
        std::unique_ptr<QuickWidth> quick;
    };
    std::map<std::pair<int, bool>, Look> looks; // (style, bold)
    const auto lookOf = [&](int style, bool bold) -> Look & {
        Look &look = looks[{style, bold}];
        if (!look.quick) {
            look.font = fontOf(workbook, style);
            look.font.setBold(look.font.bold() || bold);
            look.line = lineHeight(look.font);
            look.quick = std::make_unique<QuickWidth>(look.font);
        }
        return look;
    };
    for (int row = std::max(firstRow, 1); row <= image.lastRow(); ++row) {
        double height = 0;
        for (const int column : columns) {
            const Value value = image.value(row, column);
            if (!isText(value))
                continue;
            const QString text = value.toString();
            const xlsx::Cell *cell = workbook.cell(row, column);
            if (!cell)
                cell = workbook.cell(modelRow, column);
            Look &look = lookOf(cell ? cell->style : 0, image.isBold(row, column));
            const double width = workbook.columnWidth(column) * digit - kCellPadding;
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
    std::map<std::pair<int, bool>, std::pair<QFont, std::unique_ptr<QuickWidth>>> fonts; // (style, bold)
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
            double room = 0;
            for (int c = column; c <= last; ++c)
                room += workbook.columnWidth(c);
            const xlsx::Cell *cell = workbook.cell(row, column);
            if (!cell)
                cell = workbook.cell(modelRow, column);
            const bool bold = image.isBold(row, column);
            auto &font = fonts[{cell ? cell->style : 0, bold}];
            if (!font.second) {
                font.first = fontOf(workbook, cell ? cell->style : 0);
                font.first.setBold(font.first.bold() || bold);
                font.second = std::make_unique<QuickWidth>(font.first);
            }
            const QString text = value.toString();
            const double width = room * digit - kCellPadding;
            if (font.second->of(text) < kQuickShare * width || lineCount(text, font.first, width) < 2)
                continue;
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
    double columns = 0;
    const int last = lastMergedColumn(workbook, row, column);
    for (int c = column; c <= last; ++c)
        columns += workbook.columnWidth(c);
    const int lines = lineCount(value.toString(), font, columns * digitWidth(fontOf(workbook, 0)) - kCellPadding);
    if (lines < 2)
        return;
    const double line = lineHeight(font);
    image.setRowHeight(row, heightOf(lines, workbook.rowHeight(row) > 0 ? workbook.rowHeight(row) : line, line));
}

} // namespace wrappedrows
