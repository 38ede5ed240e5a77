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
// value. Every text goes into its cell as a text, whatever it begins with
// ("=1+1" from the data stays "=1+1"); a formula of the report's own goes in
// through setFormula only.
#include "foundation/value.h"
#include "foundation/xlsx/arena.h"

#include <QMap>
#include <QPair>
#include <QStringView>
#include <QVector>

#include <initializer_list>
#include <memory>
#include <type_traits>
#include <vector>

namespace xlsx {
class Spreadsheet;
}

class SheetImage
{
public:
    SheetImage();
    ~SheetImage();
    SheetImage(const SheetImage &other);
    SheetImage(SheetImage &&other) noexcept;
    SheetImage &operator=(const SheetImage &other);
    SheetImage &operator=(SheetImage &&other) noexcept;

    // Throws std::out_of_range for a row or column below 1.
    void set(int row, int column, const Value &value);
    // The same for the common kinds, without a Value on the way.
    void set(int row, int column, double number);
    void set(int row, int column, const QString &text);
    // Whole numbers and logicals keep their own kind, as a Value would.
    template <typename T>
        requires std::is_integral_v<T>
    void set(int row, int column, T value)
    {
        set(row, column, Value::fromValue(value));
    }
    // Numbers into `count` consecutive columns of a row from firstColumn on,
    // as set() of each in turn would write them.
    void setNumbers(int row, int firstColumn, const double *numbers, int count);
    // The parts joined into one text, as set() of the joined text would
    // write it, without making that text first.
    void setJoined(int row, int column, std::initializer_list<QStringView> parts);
    // A formula that the report itself makes ("=B7+C7+D7+E7"), computed
    // when the workbook opens. Never a text from the data.
    void setFormula(int row, int column, const QString &formula);
    // Makes the cells of the row from firstColumn to lastColumn bold.
    void bold(int row, int firstColumn, int lastColumn);
    // An outline group of the rows; nothing when first is below last.
    void group(int firstRow, int lastRow);
    // A height of the row's own, in points (a row whose wrapped text takes
    // several lines); the last one given counts.
    void setRowHeight(int row, double points);

    // Read back: the value written (no value when none; an empty text reads
    // as none, as SETCELLS clears the cell for it; a formula as its text),
    // whether it is a formula, bold, the outline level (the number of groups
    // that hold the row).
    Value value(int row, int column) const;
    bool isFormula(int row, int column) const;
    bool isBold(int row, int column) const;
    int outlineLevel(int row) const;
    // The last row that has a cell written or made bold; 0 when none.
    int lastRow() const;
    // The last column written or made bold in any row; 0 when none.
    int lastColumn() const;
    const QVector<QPair<int, int>> &groups() const { return m_groups; }
    // The height given to the row; 0 when none (the row keeps its own).
    double rowHeight(int row) const { return m_heights.value(row); }

    // Writes the image into the sheet: every value as SETCELLS would write it
    // and every formula through setFormula, every bold cell as
    // SETCELLSFONTBLOD, then every group as GROUPROWS in the order made and
    // every row height through setRowHeight. Numbers and texts go straight to the sheet's typed
    // setters, row by row in column order.
    void writeTo(xlsx::Spreadsheet &sheet) const;
    // The same through the plain calls, one SETCELLS per value (setFormula
    // per formula) and one SETCELLSFONTBLOD per bold cell, row by row in column order, then the
    // groups and the row heights: the reference that writeTo is checked against.
    void writeCellByCell(xlsx::Spreadsheet &sheet) const;

private:
    enum class Kind : unsigned char
    {
        None,    // only made bold
        Number,  // a double, in number
        Text,    // a text of `slot` UTF-16 units at `text` (in the arena or in m_texts)
        Formula, // a formula of the report's own, held as Text is
        Other,   // any other value, m_values[slot]
    };
    // 24 bytes, so that a sheet of a million cells stays small and quick to
    // lay out; texts lie in the arena, other values beside the cells.
    struct Cell
    {
        union {
            double number = 0;
            const char16_t *text;
        };
        int column = 0;
        int slot = -1; // Text: the length; Other: the index in m_values
        Kind kind = Kind::None;
        bool bold = false;
    };
    template <typename T>
    using Allocator = xlsx::ArenaAllocator<T>;
    using Cells = std::vector<Cell, Allocator<Cell>>; // of a row, sorted by column
    inline Cell &cell(int row, int column);
    Cell &placeCell(int row, int column); // cell() when the cell is not the next of its row
    const Cell *find(int row, int column) const;
    Value valueOf(const Cell &c) const;
    QStringView textOf(const Cell &c) const { return QStringView(c.text, c.slot); }
    void setText(Cell &c, QStringView text);
    void swap(SheetImage &other) noexcept;

    // The rows' cells and texts live in the arena: a large report takes its
    // memory in huge pages and gives it back in one go.
    std::unique_ptr<xlsx::Arena> m_arena;
    std::vector<Cells, Allocator<Cells>> m_rows; // index: sheet row
    std::vector<Value> m_values;
    // Texts shared with their caller (a row set's value, a literal), kept by
    // reference instead of copied into the arena.
    std::vector<QString, Allocator<QString>> m_texts;
    int m_width = 0;      // the most cells of a row so far: room made for a new row
    int m_lastColumn = 0; // the last column of any cell
    QVector<QPair<int, int>> m_groups;
    QMap<int, double> m_heights; // row -> points
};
