#pragma once
// The rows of a report before they go into the workbook: cells, bold cells
// and outline groups of "Sheet1", rows and columns counted from 1 as the
// spreadsheet component counts them. A report builds its image from its row
// sets without a workbook (and a test reads it back the same way); the run
// then writes it into the opened working copy in one go:
//
//     SheetImage image;
//     image.set(5, 1, typeName);
//     image.bold(5, 1, 9);
//     image.group(6, 12);
//     run.write(image);            // SETCELLS, SETCELLSFONTBLOD, GROUPROWS
//
// Writing a cell twice keeps the last value (a group header gets its sums
// when the group closes). A cell that is only made bold keeps the template's
// value.
#include "foundation/value.h"

#include <QPair>
#include <QVector>

class SpreadsheetComponent;

class SheetImage
{
public:
    // Throws std::out_of_range for a row or column below 1.
    void set(int row, int column, const Value &value);
    // Makes the cells of the row from firstColumn to lastColumn bold.
    void bold(int row, int firstColumn, int lastColumn);
    // An outline group of the rows; nothing when first is below last.
    void group(int firstRow, int lastRow);

    // Read back: the value written (no value when none; an empty text reads
    // as none, as SETCELLS clears the cell for it), bold, the outline level
    // (the number of groups that hold the row).
    Value value(int row, int column) const;
    bool isBold(int row, int column) const;
    int outlineLevel(int row) const;
    // The last row that has a cell written or made bold; 0 when none.
    int lastRow() const;
    // The last column written or made bold in any row; 0 when none.
    int lastColumn() const;
    const QVector<QPair<int, int>> &groups() const { return m_groups; }

    // SETCELLS for every value, row by row and column by column in the order
    // written, SETCELLSFONTBLOD for every bold cell, then GROUPROWS for every
    // group in the order made.
    void writeTo(SpreadsheetComponent &sheet) const;

private:
    struct Cell
    {
        int column = 0;
        Value value;
        bool hasValue = false;
        bool bold = false;
    };
    Cell &cell(int row, int column);
    const Cell *find(int row, int column) const;

    QVector<QVector<Cell>> m_rows; // index: sheet row
    QVector<QPair<int, int>> m_groups;
};
