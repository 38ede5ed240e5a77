#include "reports/common/wrappedrows.h"

#include "foundation/parallel.h"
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
#include <array>
#include <atomic>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>
#include <vector>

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
// Rows are fitted in parts of this many rows at the same time: parts small
// enough that a thread slowed down by the machine's load leaves its parts
// to the others, and a short report stays on its own thread.
constexpr std::ptrdiff_t kRowsPerPart = 512;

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

// The height of one line of the font, in points.
double lineHeightOf(const QRawFont &raw)
{
    return raw.ascent() + raw.descent();
}

// The font as the layouts take it: on the device of 72 dots per inch,
// without hinting.
QFont layoutFont(const QFont &font)
{
    QFont f(font, pointDevice());
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

// The lines of the text laid out in the layout font (layoutFont) at the
// width: each line between line breaks, broken where it would pass the
// width. An empty text takes one line.
int linesOf(const QString &text, const QFont &layoutFont, double widthPoints)
{
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setUseDesignMetrics(true);
    const auto linesOfParagraph = [&](const QString &paragraph) {
        QTextLayout layout(paragraph, layoutFont, pointDevice());
        layout.setTextOption(option);
        layout.beginLayout();
        int n = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(widthPoints);
            ++n;
        }
        layout.endLayout();
        return std::max(n, 1);
    };
    if (!text.contains(u'\n'))
        return linesOfParagraph(text);
    int lines = 0;
    for (const QString &paragraph : text.split(u'\n'))
        lines += linesOfParagraph(paragraph);
    return lines;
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
// before they are laid out (a report holds thousands of them). Each
// character counts with its advance in the font: a tab as the font's own
// glyph for it, a letter the font lacks as its box for a missing letter,
// as LibreOffice shows them in a cell (QTextLayout would go to the next tab
// stop and draw the letter from another font).
class QuickWidth
{
public:
    explicit QuickWidth(const QFont &font) : m_raw(rawFont(font)) {}

    // The height of one line of the font (lineHeight), in points.
    double lineHeight() const { return lineHeightOf(m_raw); }

    double of(QStringView text)
    {
        double width = 0;
        for (const QChar ch : text)
            width += advance(ch.unicode());
        return width;
    }

private:
    // The characters up to the end of the Thai block, held in a table; any
    // other in a hash.
    static constexpr char16_t kTabled = 0x0E80;

    double advance(char16_t ch)
    {
        if (ch < kTabled) {
            if (m_tabled.empty())
                m_tabled.assign(kTabled, -1.0);
            double &known = m_tabled[ch];
            if (known < 0)
                known = advanceOf(ch);
            return known;
        }
        auto it = m_advances.constFind(ch);
        if (it == m_advances.constEnd())
            it = m_advances.insert(ch, advanceOf(ch));
        return *it;
    }

    double advanceOf(char16_t ch) const
    {
        const QList<QPointF> advances = m_raw.advancesForGlyphIndexes(m_raw.glyphIndexesForString(QString(QChar(ch))),
                                                                      QRawFont::UseDesignMetrics);
        return advances.isEmpty() ? 0.0 : advances.first().x();
    }

    QRawFont m_raw;
    std::vector<double> m_tabled;
    QHash<char16_t, double> m_advances;
};

// The font of a cell style as the workbook gives it.
struct StyleFont
{
    QString family;
    double size = 11;
    bool bold = false;
};

StyleFont styleFont(const xlsx::Workbook &workbook, int style)
{
    const double size = workbook.fontSize(style);
    return {workbook.fontName(style), size > 0 ? size : 11, workbook.isBoldStyle(style)};
}

QFont fontOf(const StyleFont &style, bool bold = false)
{
    QFont font(style.family);
    font.setPointSizeF(style.size);
    font.setBold(style.bold || bold);
    return font;
}

QFont fontOf(const xlsx::Workbook &workbook, int style)
{
    return fontOf(styleFont(workbook, style));
}

// The fonts of the workbook's styles for the parts of a fit, which run on
// several threads: each style is read from the workbook once, under a lock.
// A part makes its own QFont of it (a QFont keeps the font engines of the
// thread that used it last and must not be shared between threads).
class StyleFonts
{
public:
    explicit StyleFonts(const xlsx::Workbook &workbook) : m_workbook(workbook) {}

    StyleFont of(int style)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        auto it = m_fonts.find(style);
        if (it == m_fonts.end())
            it = m_fonts.emplace(style, styleFont(m_workbook, style)).first;
        return it->second;
    }

private:
    const xlsx::Workbook &m_workbook;
    std::mutex m_lock;
    std::map<int, StyleFont> m_fonts;
};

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

// The look of a cell's text: its font as the layouts take it, the height of
// a line of it, and its quick width.
struct Look
{
    QFont layoutFont;
    double line = 0;
    std::unique_ptr<QuickWidth> quick;
};

// A cell's look by its style and whether the image makes it bold.
using LookKey = std::pair<int, bool>;

// The looks of the image's cells in one part of a fit, made in the part's
// thread, each style measured once, plain and bold: the font of the cell in
// the workbook (of `modelRow` where the row has none), bold where the image
// makes it bold. Reading the cells is safe from several threads: the image
// and the workbook are only read while a fit runs in parts.
class Looks
{
public:
    Looks(StyleFonts &fonts, const xlsx::Workbook &workbook, int modelRow)
        : m_fonts(fonts)
        , m_workbook(workbook)
        , m_model(workbook.row(modelRow))
    {
    }

    // The cells of a row of the workbook (none when it has none), looked up
    // once for all the columns of the row.
    const xlsx::RowData *rowOf(int row) const { return m_workbook.row(row); }

    LookKey keyOf(const SheetImage &image, const xlsx::RowData *cells, int row, int column) const
    {
        const xlsx::Cell *cell = cellOf(cells, column);
        if (!cell)
            cell = cellOf(m_model, column);
        return {cell ? cell->style : 0, image.isBold(row, column)};
    }

    Look &of(LookKey key)
    {
        Look &look = m_looks[key];
        if (!look.quick) {
            const QFont font = fontOf(m_fonts.of(key.first), key.second);
            look.layoutFont = layoutFont(font);
            look.quick = std::make_unique<QuickWidth>(font);
            look.line = look.quick->lineHeight();
        }
        return look;
    }

private:
    static const xlsx::Cell *cellOf(const xlsx::RowData *cells, int column)
    {
        if (!cells)
            return nullptr;
        auto it = std::lower_bound(cells->cells.begin(), cells->cells.end(), column,
                                   [](const xlsx::Cell &c, int col) { return c.column < col; });
        return it != cells->cells.end() && it->column == column ? &*it : nullptr;
    }

    StyleFonts &m_fonts;
    const xlsx::Workbook &m_workbook;
    const xlsx::RowData *m_model;
    std::map<LookKey, Look> m_looks;
};

// A look and a room: the style, bold, and the room in points.
using MeasureKey = std::tuple<int, bool, double>;

// The lines of the texts laid out so far by the parts of one fit, per look
// and room, so that a text that several parts meet is laid out once (or by
// each of the parts that meet it at the same moment, with the same lines).
// The texts are spread over shards by their hash, each under a lock of its
// own, so that the threads seldom wait for each other.
class LaidOut
{
public:
    // The lines of the text in the look and room; 0 when no part laid it out.
    int find(const MeasureKey &key, const QString &text)
    {
        Shard &shard = shardOf(text);
        std::lock_guard<std::mutex> lock(shard.lock);
        auto it = shard.lines.find(key);
        return it == shard.lines.end() ? 0 : it->second.value(text);
    }

    void add(const MeasureKey &key, const QString &text, int lines)
    {
        Shard &shard = shardOf(text);
        std::lock_guard<std::mutex> lock(shard.lock);
        shard.lines[key].insert(text, lines);
    }

private:
    struct Shard
    {
        std::mutex lock;
        std::map<MeasureKey, QHash<QString, int>> lines;
    };

    Shard &shardOf(const QString &text) { return m_shards[qHash(text) % m_shards.size()]; }

    std::array<Shard, 64> m_shards;
};

// The lines that texts take in one look and one room, in one part of a fit.
// A year repeats its names (a department's on each of its sub-activities, a
// budget type's on thousands of rows): each distinct text is measured once,
// and a text that the quick look settles is not laid out at all.
class Measure
{
public:
    Measure(Look &look, const MeasureKey &key, LaidOut &laidOut)
        : m_look(look)
        , m_key(key)
        , m_room(std::get<2>(key))
        , m_laidOut(laidOut)
    {
    }

    // Whether the quick width of the text lies well within the room (room
    // for what shaping and kerning may add): one line, unless the text
    // holds a line break.
    bool fitsAtAGlance(QStringView text) const { return m_look.quick->of(text) < kQuickShare * m_room; }

    // The lines of the text: one for a text without a line break that fits
    // at a glance, lineCount's for any other.
    int lines(const QString &text)
    {
        if (text == m_last)
            return m_lastLines;
        auto it = m_known.constFind(text);
        if (it == m_known.constEnd())
            it = m_known.insert(text, measured(text));
        m_last = text;
        m_lastLines = *it;
        return m_lastLines;
    }

    const Look &look() const { return m_look; }

private:
    int measured(const QString &text)
    {
        if (!text.contains(u'\n') && fitsAtAGlance(text))
            return 1;
        int lines = m_laidOut.find(m_key, text);
        if (lines == 0) {
            lines = linesOf(text, m_look.layoutFont, m_room);
            m_laidOut.add(m_key, text, lines);
        }
        return lines;
    }

    Look &m_look;
    MeasureKey m_key;
    double m_room;
    LaidOut &m_laidOut;
    QHash<QString, int> m_known;
    QString m_last;
    int m_lastLines = 1;
};

// The parts of the rows first..last: of `rowsPerPart` rows (0: kRowsPerPart).
parallel::Parts partsOfRows(int first, int last, std::ptrdiff_t rowsPerPart)
{
    return parallel::partsOf(std::max(0, last - first + 1), rowsPerPart > 0 ? rowsPerPart : kRowsPerPart, 1);
}

// Runs work(state, part, begin, end) for the parts of the rows first..last
// (partsOfRows) at the same time, on up to as many threads as there are
// processors (parallel::together), each thread taking the next part left.
// Each thread makes its state once, in the thread: the fonts and the lines
// of the texts it measured serve all of its parts.
template <typename State, typename Work>
void inParts(int first, int last, std::ptrdiff_t rowsPerPart, const std::function<State()> &makeState, Work work)
{
    const parallel::Parts parts = partsOfRows(first, last, rowsPerPart);
    if (parts.count <= 0)
        return;
    const std::ptrdiff_t n = std::ptrdiff_t(last) - first + 1;
    std::atomic<std::ptrdiff_t> next{0};
    parallel::together(size_t(std::min(parts.count, std::ptrdiff_t(parallel::processors()))), [&](std::size_t) {
        State state = makeState();
        for (std::ptrdiff_t p = next++; p < parts.count; p = next++)
            work(state, p, first + int(p * parts.size), first + int(std::min(n, (p + 1) * parts.size)));
    });
}

} // namespace

int lineCount(const QString &text, const QFont &font, double widthPoints)
{
    return linesOf(text, layoutFont(font), widthPoints);
}

double lineHeight(const QFont &font)
{
    return lineHeightOf(rawFont(font));
}

double roomOf(const xlsx::Workbook &workbook, int firstColumn, int lastColumn)
{
    return roomOf(workbook, firstColumn, lastColumn, digitWidth(fontOf(workbook, 0)));
}

void fitRows(SheetImage &image, int column, const xlsx::Workbook &workbook, int modelRow)
{
    fitRows(image, QList<int>{column}, workbook, modelRow);
}

void fitRows(SheetImage &image, const QList<int> &columns, const xlsx::Workbook &workbook, int modelRow, int firstRow,
             std::ptrdiff_t rowsPerPart)
{
    const double digit = digitWidth(fontOf(workbook, 0));
    const double oneLineOfModel = workbook.rowHeight(modelRow);
    std::vector<double> rooms;
    for (const int column : columns)
        rooms.push_back(roomOf(workbook, column, column, digit));
    StyleFonts fonts(workbook);
    LaidOut laidOut;
    const int first = std::max(firstRow, 1);
    const int last = image.lastRow();
    std::vector<double> heights(size_t(std::max(0, last - first + 1)));
    // Per thread its looks, and per column the measures of its looks; most
    // columns keep one look all the way down.
    struct Column
    {
        std::map<LookKey, Measure> measures;
        LookKey lastKey{-1, false};
        Measure *last = nullptr;
    };
    struct State
    {
        std::unique_ptr<Looks> looks;
        std::vector<Column> columns;
    };
    const std::function<State()> makeState = [&] {
        return State{std::make_unique<Looks>(fonts, workbook, modelRow), std::vector<Column>(rooms.size())};
    };
    inParts(first, last, rowsPerPart, makeState, [&](State &state, std::ptrdiff_t, int begin, int end) {
        Looks &looks = *state.looks;
        for (int row = begin; row < end; ++row) {
            double height = 0;
            const xlsx::RowData *cells = looks.rowOf(row);
            for (size_t i = 0; i < rooms.size(); ++i) {
                const Value value = image.value(row, columns[qsizetype(i)]);
                if (!isText(value))
                    continue;
                Column &column = state.columns[i];
                const LookKey key = looks.keyOf(image, cells, row, columns[qsizetype(i)]);
                if (!column.last || key != column.lastKey) {
                    column.last = &column.measures
                                       .try_emplace(key, looks.of(key), MeasureKey{key.first, key.second, rooms[i]},
                                                    laidOut)
                                       .first->second;
                    column.lastKey = key;
                }
                const int lines = column.last->lines(value.toString());
                if (lines < 2)
                    continue;
                const Look &look = column.last->look();
                const double oneLine = oneLineOfModel > 0 ? oneLineOfModel : look.line;
                height = std::max(height, heightOf(lines, oneLine, look.line));
            }
            heights[size_t(row - first)] = height;
        }
    });
    for (int row = first; row <= last; ++row) {
        const double height = heights[size_t(row - first)];
        if (height > 0 && height > image.rowHeight(row))
            image.setRowHeight(row, height);
    }
}

void fitOutline(SheetImage &image, const xlsx::Workbook &workbook, int firstColumn, int modelRow, int firstRow,
                std::ptrdiff_t rowsPerPart)
{
    int last = firstColumn;
    while (last < firstColumn + 26 && workbook.columnWidth(last) < kOutlineNameWidth)
        ++last;
    const double digit = digitWidth(fontOf(workbook, 0));
    std::vector<double> rooms; // of a caption in each column from firstColumn on
    for (int column = firstColumn; column < last; ++column)
        rooms.push_back(roomOf(workbook, column, last, digit));
    StyleFonts fonts(workbook);
    LaidOut laidOut;
    const int first = std::max(firstRow, 1);
    const int lastRow = image.lastRow();
    // The captions that move, found in parts at the same time and moved
    // afterwards in row order.
    struct Move
    {
        int row = 0;
        int column = 0;
        bool bold = false;
    };
    std::vector<std::vector<Move>> moves(size_t(partsOfRows(first, lastRow, rowsPerPart).count));
    struct State
    {
        std::unique_ptr<Looks> looks;
        std::map<MeasureKey, Measure> measures;
    };
    const std::function<State()> makeState = [&] { return State{std::make_unique<Looks>(fonts, workbook, modelRow), {}}; };
    inParts(first, lastRow, rowsPerPart, makeState, [&](State &state, std::ptrdiff_t part, int begin, int end) {
        Looks &looks = *state.looks;
        for (int row = begin; row < end; ++row) {
            // From the last column leftwards: a caption stands alone when
            // nothing lies to its right up to the last column.
            bool alone = isEmptyValue(image.value(row, last)) && !image.isFormula(row, last);
            const xlsx::RowData *cells = looks.rowOf(row);
            for (int column = last - 1; column >= firstColumn && alone; --column) {
                const Value value = image.value(row, column);
                alone = isEmptyValue(value) && !image.isFormula(row, column);
                if (!isText(value))
                    continue;
                const LookKey key = looks.keyOf(image, cells, row, column);
                const MeasureKey measureKey{key.first, key.second, rooms[size_t(column - firstColumn)]};
                Measure &measure =
                    state.measures.try_emplace(measureKey, looks.of(key), measureKey, laidOut).first->second;
                // A caption that fits its room at a glance stays, whatever
                // line breaks it holds.
                const QString text = value.toString();
                if (!measure.fitsAtAGlance(text) && measure.lines(text) > 1)
                    moves[size_t(part)].push_back({row, column, key.second});
            }
        }
    });
    for (const std::vector<Move> &ofPart : moves)
        for (const Move &move : ofPart) {
            image.set(move.row, last, image.value(move.row, move.column));
            image.set(move.row, move.column, Value());
            if (move.bold)
                image.bold(move.row, last, last);
        }
    fitRows(image, QList<int>{last}, workbook, modelRow, firstRow, rowsPerPart);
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
