/*
 * Keeps a report's cells in one vector per row, sorted by column, with the storage for those
 * vectors and for copied texts taken from an arena the image owns. Writers go through cell(),
 * which appends cheaply when a row is filled left to right and hands every other case to
 * placeCell(). Readers find cells by binary search in find(). A text is either copied into the
 * arena or held by reference in m_texts, and values of other kinds sit in m_values at the index in
 * the cell's slot. writeTo() and writeCellByCell() replay the cells, bold flags, groups and row
 * heights into a spreadsheet.
 */
#include "reports/core/sheetimage.h"

#include "foundation/xlsx/spreadsheet.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

// The arena is made before the vectors whose allocators point at it, so the arena member must be
// declared first, as the header does.
SheetImage::SheetImage()
    : m_arena(std::make_unique<xlsx::Arena>())
    , m_rows(Allocator<Cells>(m_arena.get()))
    , m_texts(Allocator<QString>(m_arena.get()))
{
}

SheetImage::~SheetImage()
{
    // The arena goes last (declared first) and frees the rows' blocks at once.
    if (m_arena)
        m_arena->forgetBlocks();
}

// Copies row by row into a fresh arena. Number and other cells are copied as they are, and since
// m_values is copied whole their slots keep their indices. Every text and formula is copied anew,
// because a copied pointer would still point into the other image's arena or m_texts. Row 0 is
// never written, so the loop starts at 1.
SheetImage::SheetImage(const SheetImage &other) : SheetImage()
{
    m_rows.resize(other.m_rows.size());
    for (size_t row = 1; row < other.m_rows.size(); ++row) {
        const Cells &from = other.m_rows[row];
        if (from.empty())
            continue;
        Cells &to = m_rows[row];
        // An empty row keeps its default vector; a filled row gets an allocator of this image's
        // arena before the reserve.
        to = Cells(Allocator<Cell>(m_arena.get()));
        to.reserve(from.size());
        for (const Cell &c : from) {
            to.push_back(c);
            if (c.kind == Kind::Text || c.kind == Kind::Formula) {
                // setText sets the kind to Text, so a formula's kind is put back after it.
                setText(to.back(), other.textOf(c));
                to.back().kind = c.kind;
            }
        }
    }
    m_values = other.m_values;
    m_width = other.m_width;
    m_lastColumn = other.m_lastColumn;
    m_groups = other.m_groups;
    m_heights = other.m_heights;
}

// Starts as an empty image with its own arena and swaps, so the moved-from image is left empty but
// still usable.
SheetImage::SheetImage(SheetImage &&other) noexcept : SheetImage()
{
    swap(other);
}

SheetImage &SheetImage::operator=(const SheetImage &other)
{
    if (this != &other) {
        // Copy and swap: if the copy throws, this image is left unchanged.
        SheetImage copy(other);
        swap(copy);
    }
    return *this;
}

SheetImage &SheetImage::operator=(SheetImage &&other) noexcept
{
    swap(other);
    return *this;
}

void SheetImage::swap(SheetImage &other) noexcept
{
    std::swap(m_arena, other.m_arena);
    // The arena and the vectors are swapped together, so each vector's allocator stays with the
    // arena that owns its blocks.
    m_rows.swap(other.m_rows); // the allocators go along
    m_values.swap(other.m_values);
    m_texts.swap(other.m_texts);
    std::swap(m_width, other.m_width);
    std::swap(m_lastColumn, other.m_lastColumn);
    m_groups.swap(other.m_groups);
    m_heights.swap(other.m_heights);
}

void SheetImage::setText(Cell &c, QStringView text)
{
    c.kind = Kind::Text;
    // For a text the slot holds its length in UTF-16 units. An empty text keeps a null pointer,
    // which textOf reads as an empty view.
    c.slot = int(text.size());
    if (text.isEmpty()) {
        c.text = nullptr;
        return;
    }
    auto *copy = static_cast<char16_t *>(m_arena->allocate(size_t(text.size()) * sizeof(char16_t)));
    std::memcpy(copy, text.utf16(), size_t(text.size()) * sizeof(char16_t));
    c.text = copy;
}

SheetImage::Cell &SheetImage::cell(int row, int column)
{
    // The common case first, without a call: a cell to the right of the last
    // one of a row that has room for it.
    if (row >= 1 && size_t(row) < m_rows.size()) [[likely]] {
        Cells &cells = m_rows[size_t(row)];
        const size_t n = cells.size();
        // The capacity check keeps the append from reallocating. For example, a row with columns 1
        // to 3 and room for 4 takes column 5 here; column 2, or a row that is full, goes to
        // placeCell.
        if (n != 0 && n < cells.capacity() && cells[n - 1].column < column) [[likely]] {
            Cell &c = cells.emplace_back();
            c.column = column;
            // n is the count before the append, so the row now holds n + 1 cells.
            if (int(n) >= m_width)
                m_width = int(n) + 1;
            if (column > m_lastColumn)
                m_lastColumn = column;
            return c;
        }
    }
    return placeCell(row, column);
}

SheetImage::Cell &SheetImage::placeCell(int row, int column)
{
    if (row < 1 || column < 1)
        throw std::out_of_range("a report cell outside the sheet (row and column count from 1)");
    // Growing the row vector adds empty rows in between, each without storage until it is written.
    if (size_t(row) >= m_rows.size())
        m_rows.resize(size_t(row) + 1);
    Cells &cells = m_rows[size_t(row)];
    // A report writes a row from left to right: the cell goes at the end.
    if (cells.empty() || cells.back().column < column) {
        // A row gets its arena vector on its first cell, with room for the widest row so far (at
        // least 4), so its later cells usually take the fast path in cell().
        if (cells.capacity() == 0) {
            cells = Cells(Allocator<Cell>(m_arena.get())); // in the arena
            cells.reserve(size_t(std::max(m_width, 4)));
        }
        // A new cell starts as kind None. A cell that is only made bold keeps that kind and is
        // skipped when values are written.
        cells.push_back(Cell{{0}, column, -1, Kind::None, false});
        m_width = std::max(m_width, int(cells.size()));
        m_lastColumn = std::max(m_lastColumn, column);
        return cells.back();
    }
    // A row that holds its columns from A on has the cell at its column's place.
    if (size_t(column) <= cells.size() && cells[size_t(column) - 1].column == column)
        return cells[size_t(column) - 1];
    // Otherwise the binary search finds the cell or the place that keeps the row sorted; an insert
    // shifts the later cells right.
    auto it = std::lower_bound(cells.begin(), cells.end(), column,
                               [](const Cell &c, int col) { return c.column < col; });
    if (it != cells.end() && it->column == column)
        return *it;
    it = cells.insert(it, Cell{{0}, column, -1, Kind::None, false});
    m_width = std::max(m_width, int(cells.size()));
    return *it;
}

const SheetImage::Cell *SheetImage::find(int row, int column) const
{
    // Never creates a row or a cell: a missing row or column gives null.
    if (row < 1 || size_t(row) >= m_rows.size())
        return nullptr;
    const Cells &cells = m_rows[size_t(row)];
    auto it = std::lower_bound(cells.begin(), cells.end(), column,
                               [](const Cell &c, int col) { return c.column < col; });
    return it != cells.end() && it->column == column ? &*it : nullptr;
}

void SheetImage::set(int row, int column, double number)
{
    Cell &c = cell(row, column);
    c.kind = Kind::Number;
    c.number = number;
    // A slot of -1 marks a cell with no text length and no value index, so a cell that was Text or
    // Other before simply becomes a number.
    c.slot = -1;
}

void SheetImage::setNumbers(int row, int firstColumn, const double *numbers, int count)
{
    if (count <= 0)
        return;
    // A row written from left to right with room for the run: the cells go
    // at its end in one go.
    if (row >= 1 && size_t(row) < m_rows.size() && firstColumn >= 1) {
        Cells &cells = m_rows[size_t(row)];
        const size_t n = cells.size();
        // The run takes this path only when it fits in the reserved capacity and starts to the
        // right of the row's last cell. For example, 3 cells with a capacity of 8 take a run of 5
        // at once, but a run of 6 goes through set() one cell at a time.
        if (n != 0 && n + size_t(count) <= cells.capacity() && cells[n - 1].column < firstColumn) {
            for (int i = 0; i < count; ++i)
                cells.push_back(Cell{{numbers[i]}, firstColumn + i, -1, Kind::Number, false});
            m_width = std::max(m_width, int(cells.size()));
            m_lastColumn = std::max(m_lastColumn, firstColumn + count - 1);
            return;
        }
    }
    for (int i = 0; i < count; ++i)
        set(row, firstColumn + i, numbers[i]);
}

void SheetImage::setJoined(int row, int column, std::initializer_list<QStringView> parts)
{
    Cell &c = cell(row, column);
    // The total length is counted first so that one arena block holds all the parts, copied in
    // order; an empty part only moves nothing.
    qsizetype length = 0;
    for (QStringView p : parts)
        length += p.size();
    c.kind = Kind::Text;
    c.slot = int(length);
    if (length == 0) {
        c.text = nullptr;
        return;
    }
    auto *text = static_cast<char16_t *>(m_arena->allocate(size_t(length) * sizeof(char16_t)));
    char16_t *at = text;
    for (QStringView p : parts) {
        if (!p.isEmpty())
            std::memcpy(at, p.utf16(), size_t(p.size()) * sizeof(char16_t));
        at += p.size();
    }
    c.text = text;
}

void SheetImage::setFormula(int row, int column, const QString &formula)
{
    Cell &c = cell(row, column);
    setText(c, formula);
    c.kind = Kind::Formula;
}

void SheetImage::set(int row, int column, const QString &text)
{
    Cell &c = cell(row, column);
    // A text of the caller's own (made for this cell and freed right after)
    // is copied into the arena, so that its memory is taken again for the
    // next one; a text shared with something that keeps it (a row set's
    // value, a literal) is kept by reference, without a copy.
    if (text.isDetached() || text.isEmpty()) {
        setText(c, text);
        return;
    }
    m_texts.push_back(text);
    c.kind = Kind::Text;
    c.slot = int(text.size());
    // The copy in m_texts shares the caller's characters, and those characters do not move when
    // m_texts grows, so the cell's pointer stays valid for the life of the image.
    c.text = reinterpret_cast<const char16_t *>(m_texts.back().constData());
}

void SheetImage::set(int row, int column, const Value &value)
{
    switch (value.typeId()) {
    case QMetaType::Double:
        set(row, column, *static_cast<const double *>(value.constData()));
        return;
    case QMetaType::QString:
        set(row, column, *static_cast<const QString *>(value.constData()));
        return;
    default:
        break;
    }
    Cell &c = cell(row, column);
    // A cell that already holds an other value reuses its slot, so writing it again does not grow
    // m_values.
    if (c.kind == Kind::Other) {
        m_values[size_t(c.slot)] = value;
        return;
    }
    c.kind = Kind::Other;
    c.slot = int(m_values.size());
    m_values.push_back(value);
}

void SheetImage::bold(int row, int firstColumn, int lastColumn)
{
    for (int column = firstColumn; column <= lastColumn; ++column)
        cell(row, column).bold = true;
}

void SheetImage::group(int firstRow, int lastRow)
{
    if (firstRow <= lastRow)
        m_groups.append({firstRow, lastRow});
}

void SheetImage::setRowHeight(int row, double points)
{
    if (row < 1)
        throw std::out_of_range("a report row outside the sheet (rows count from 1)");
    m_heights.insert(row, points);
}

Value SheetImage::valueOf(const Cell &c) const
{
    switch (c.kind) {
    case Kind::None:
        return Value();
    case Kind::Number:
        return Value(c.number);
    case Kind::Text:
    case Kind::Formula:
        // The arena view is turned into a QString that owns its characters.
        return Value(textOf(c).toString());
    case Kind::Other:
        return m_values[size_t(c.slot)];
    }
    return Value();
}

Value SheetImage::value(int row, int column) const
{
    const Cell *c = find(row, column);
    // An empty text reads as no value, matching the way SETCELLS clears a cell for one.
    if (!c || (c->kind == Kind::Text && c->slot == 0))
        return Value();
    return valueOf(*c);
}

bool SheetImage::isFormula(int row, int column) const
{
    const Cell *c = find(row, column);
    return c && c->kind == Kind::Formula;
}

bool SheetImage::isBold(int row, int column) const
{
    const Cell *c = find(row, column);
    return c && c->bold;
}

int SheetImage::outlineLevel(int row) const
{
    // Every group that spans the row adds one level, so nested or overlapping groups each count;
    // the cost is linear in the number of groups.
    int level = 0;
    for (const auto &g : m_groups)
        if (g.first <= row && row <= g.second)
            ++level;
    return level;
}

int SheetImage::lastRow() const
{
    // Scans from the end for a row with any cell, bold-only cells included.
    for (int row = int(m_rows.size()) - 1; row >= 1; --row)
        if (!m_rows[size_t(row)].empty())
            return row;
    return 0;
}

int SheetImage::lastColumn() const
{
    return m_lastColumn;
}

void SheetImage::writeTo(xlsx::Spreadsheet &sheet) const
{
    // Number cells in consecutive columns are gathered into a run. For example, numbers in columns
    // 3, 4, 5 and then 7 give one setNumbers call for columns 3 to 5 and start a new run at 7; a
    // cell of any other kind ends the run first.
    std::vector<double> run; // numbers of consecutive columns, written in one call
    run.reserve(size_t(m_width));
    for (size_t row = 1; row < m_rows.size(); ++row) {
        const Cells &cells = m_rows[row];
        int runStart = 0;
        // flush writes the pending run and empties it. It runs before each non-number cell and at
        // the end of the row, so cells reach the sheet in column order.
        auto flush = [&] {
            if (!run.empty())
                sheet.setNumbers(int(row), runStart, run.data(), int(run.size()));
            run.clear();
        };
        for (const Cell &c : cells) {
            if (c.kind == Kind::Number) {
                if (run.empty() || runStart + int(run.size()) != c.column) {
                    flush();
                    runStart = c.column;
                }
                run.push_back(c.number);
                continue;
            }
            flush();
            if (c.kind == Kind::Text)
                sheet.setText(int(row), c.column, textOf(c));
            else if (c.kind == Kind::Formula)
                sheet.setFormula(int(row), c.column, textOf(c));
            else if (c.kind == Kind::Other)
                sheet.SETCELLS(int(row), c.column, m_values[size_t(c.slot)]);
        }
        flush();
        // Bold after the values: a cell's bold style is made from its own.
        for (const Cell &c : cells)
            if (c.bold)
                sheet.SETCELLSFONTBLOD(int(row), c.column, true);
    }
    for (const auto &g : m_groups)
        sheet.GROUPROWS(g.first, g.second);
    for (auto it = m_heights.cbegin(); it != m_heights.cend(); ++it)
        sheet.setRowHeight(it.key(), it.value());
}

void SheetImage::writeCellByCell(xlsx::Spreadsheet &sheet) const
{
    // Every cell that is not None goes through SETCELLS with valueOf, so numbers and texts take
    // the same generic path as other values.
    for (size_t row = 1; row < m_rows.size(); ++row) {
        for (const Cell &c : m_rows[row]) {
            if (c.kind == Kind::Formula)
                sheet.setFormula(int(row), c.column, textOf(c));
            else if (c.kind != Kind::None)
                sheet.SETCELLS(int(row), c.column, valueOf(c));
            if (c.bold)
                sheet.SETCELLSFONTBLOD(int(row), c.column, true);
        }
    }
    for (const auto &g : m_groups)
        sheet.GROUPROWS(g.first, g.second);
    for (auto it = m_heights.cbegin(); it != m_heights.cend(); ++it)
        sheet.setRowHeight(it.key(), it.value());
}
