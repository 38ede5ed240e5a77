/*
 * Holds a report's cells in memory before a workbook exists, then writes them into a spreadsheet
 * component. Each sheet row is a vector of cells kept sorted by column, and index 0 stays unused.
 * Numbers sit in the cell itself, texts in m_texts and other values in m_values, reached through
 * the cell's slot. writeTo batches each run of adjacent numbers into one setNumbers call, while
 * writeCellByCell writes one SETCELLS per cell.
 */
#include "reports/common/sheetimage.h"

#include "foundation/xlsx/spreadsheet.h"

#include <algorithm>
#include <stdexcept>

// Finds or makes the cell and keeps the row sorted by column, with fast paths for appending and
// for rows filled from column 1.
SheetImage::Cell &SheetImage::cell(int row, int column)
{
    if (row < 1 || column < 1)
        throw std::out_of_range("a report cell outside the sheet (row and column count from 1)");
    // Growing to row + 1 keeps the sheet's row number as the index. Rows skipped over stay empty.
    if (size_t(row) >= m_rows.size())
        m_rows.resize(size_t(row) + 1);
    Cells &cells = m_rows[size_t(row)];
    // A report writes a row from left to right: the cell goes at the end.
    if (cells.empty() || cells.back().column < column) {
        // m_width is the most cells any row has held, so a new row reserves as much room as the
        // widest row so far, and at least 4.
        if (cells.capacity() == 0)
            cells.reserve(size_t(std::max(m_width, 4)));
        cells.push_back(Cell{0, column, -1, Kind::None, false});
        m_width = std::max(m_width, int(cells.size()));
        m_lastColumn = std::max(m_lastColumn, column);
        return cells.back();
    }
    // A row that holds its columns from A on has the cell at its column's place.
    if (size_t(column) <= cells.size() && cells[size_t(column) - 1].column == column)
        return cells[size_t(column) - 1];
    // Otherwise the cell is found or inserted in column order. An insert lands left of the row's
    // last cell, so m_lastColumn already covers it.
    auto it = std::lower_bound(cells.begin(), cells.end(), column,
                               [](const Cell &c, int col) { return c.column < col; });
    if (it != cells.end() && it->column == column)
        return *it;
    it = cells.insert(it, Cell{0, column, -1, Kind::None, false});
    m_width = std::max(m_width, int(cells.size()));
    return *it;
}

// Answers null for a row outside the image. Because every stored column is at least 1, a column
// below 1 finds nothing.
const SheetImage::Cell *SheetImage::find(int row, int column) const
{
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
    c.slot = -1;
}

// A cell that already holds text reuses its slot, so rewriting a text adds no entry to m_texts.
void SheetImage::set(int row, int column, const QString &text)
{
    Cell &c = cell(row, column);
    if (c.kind == Kind::Text) {
        m_texts[size_t(c.slot)] = text;
        return;
    }
    c.kind = Kind::Text;
    c.slot = int(m_texts.size());
    m_texts.push_back(text);
}

// Doubles and strings go to the compact stores, which lets writeTo batch numbers. Any other value
// is kept whole in m_values.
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
    if (c.kind == Kind::Other) {
        m_values[size_t(c.slot)] = value;
        return;
    }
    c.kind = Kind::Other;
    c.slot = int(m_values.size());
    m_values.push_back(value);
}

// Cells made only bold stay Kind::None, so the writers send them no value and the template's value
// remains.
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

Value SheetImage::valueOf(const Cell &c) const
{
    switch (c.kind) {
    case Kind::None:
        return Value();
    case Kind::Number:
        return Value(c.number);
    case Kind::Text:
        return Value(m_texts[size_t(c.slot)]);
    case Kind::Other:
        return m_values[size_t(c.slot)];
    }
    return Value();
}

Value SheetImage::value(int row, int column) const
{
    const Cell *c = find(row, column);
    if (!c || (c->kind == Kind::Text && m_texts[size_t(c->slot)].isEmpty()))
        return Value();
    return valueOf(*c);
}

bool SheetImage::isBold(int row, int column) const
{
    const Cell *c = find(row, column);
    return c && c->bold;
}

// Counts every group whose range holds the row, scanning all groups. For example, groups (6,12)
// and (8,9) give row 8 level 2.
int SheetImage::outlineLevel(int row) const
{
    int level = 0;
    for (const auto &g : m_groups)
        if (g.first <= row && row <= g.second)
            ++level;
    return level;
}

// Skips the empty rows left at the end by resizing and answers 0 when every row is empty.
int SheetImage::lastRow() const
{
    for (int row = int(m_rows.size()) - 1; row >= 1; --row)
        if (!m_rows[size_t(row)].empty())
            return row;
    return 0;
}

int SheetImage::lastColumn() const
{
    return m_lastColumn;
}

void SheetImage::writeTo(SpreadsheetComponent &sheet) const
{
    std::vector<double> run; // numbers of consecutive columns, written in one call
    run.reserve(size_t(m_width));
    for (size_t row = 1; row < m_rows.size(); ++row) {
        const Cells &cells = m_rows[row];
        int runStart = 0;
        auto flush = [&] {
            if (!run.empty())
                sheet.setNumbers(int(row), runStart, run.data(), int(run.size()));
            run.clear();
        };
        for (const Cell &c : cells) {
            if (c.kind == Kind::Number) {
                // A number extends the run only at the next column. With numbers at columns 2, 3
                // and 4, runStart is 2 and 2 + 3 = 5 ≠ 6, so a number at column 6 flushes three
                // values starting at column 2.
                if (run.empty() || runStart + int(run.size()) != c.column) {
                    flush();
                    runStart = c.column;
                }
                run.push_back(c.number);
                continue;
            }
            // Any cell that is not a number ends the run, so writes reach the sheet in column
            // order.
            flush();
            if (c.kind == Kind::Text)
                sheet.setText(int(row), c.column, m_texts[size_t(c.slot)]);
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
}

// Writes each valued cell with its own SETCELLS and no number batching. A cell's bold follows
// right after its value.
void SheetImage::writeCellByCell(SpreadsheetComponent &sheet) const
{
    for (size_t row = 1; row < m_rows.size(); ++row) {
        for (const Cell &c : m_rows[row]) {
            if (c.kind != Kind::None)
                sheet.SETCELLS(int(row), c.column, valueOf(c));
            if (c.bold)
                sheet.SETCELLSFONTBLOD(int(row), c.column, true);
        }
    }
    for (const auto &g : m_groups)
        sheet.GROUPROWS(g.first, g.second);
}
