#include "reports/common/sheetimage.h"

#include "foundation/xlsx/spreadsheet.h"

#include <stdexcept>

SheetImage::Cell &SheetImage::cell(int row, int column)
{
    if (row < 1 || column < 1)
        throw std::out_of_range("a report cell outside the sheet (row and column count from 1)");
    if (row >= m_rows.size())
        m_rows.resize(row + 1);
    QVector<Cell> &cells = m_rows[row];
    for (Cell &c : cells)
        if (c.column == column)
            return c;
    cells.append(Cell{column, Value(), false, false});
    return cells.last();
}

const SheetImage::Cell *SheetImage::find(int row, int column) const
{
    if (row < 1 || row >= m_rows.size())
        return nullptr;
    for (const Cell &c : m_rows.at(row))
        if (c.column == column)
            return &c;
    return nullptr;
}

void SheetImage::set(int row, int column, const Value &value)
{
    Cell &c = cell(row, column);
    c.value = value;
    c.hasValue = true;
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

Value SheetImage::value(int row, int column) const
{
    const Cell *c = find(row, column);
    if (!c || !c->hasValue || (isText(c->value) && c->value.toString().isEmpty()))
        return Value();
    return c->value;
}

bool SheetImage::isBold(int row, int column) const
{
    const Cell *c = find(row, column);
    return c && c->bold;
}

int SheetImage::outlineLevel(int row) const
{
    int level = 0;
    for (const auto &g : m_groups)
        if (g.first <= row && row <= g.second)
            ++level;
    return level;
}

int SheetImage::lastRow() const
{
    for (int row = int(m_rows.size()) - 1; row >= 1; --row)
        if (!m_rows.at(row).isEmpty())
            return row;
    return 0;
}

int SheetImage::lastColumn() const
{
    int last = 0;
    for (const QVector<Cell> &cells : m_rows)
        for (const Cell &c : cells)
            last = qMax(last, c.column);
    return last;
}

void SheetImage::writeTo(SpreadsheetComponent &sheet) const
{
    for (int row = 1; row < m_rows.size(); ++row) {
        for (const Cell &c : m_rows.at(row)) {
            if (c.hasValue)
                sheet.SETCELLS(row, c.column, c.value);
            if (c.bold)
                sheet.SETCELLSFONTBLOD(row, c.column, true);
        }
    }
    for (const auto &g : m_groups)
        sheet.GROUPROWS(g.first, g.second);
}
