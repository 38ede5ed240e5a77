#pragma once
// Cell names ("B7", "$C$12") and the adjustment of references when rows are
// inserted or deleted: in formulas, merged ranges, conditional formats, data
// validations and defined names.
#include <string>
#include <string_view>
#include <vector>

namespace xlsx {

constexpr int kMaxRows = 1048576;
constexpr int kMaxColumns = 16384;

std::string columnName(int column);
// The text of a number in a cell: the same as std::to_chars(first, last,
// value) (the shortest text that reads back as the same number), at most 24
// characters from out; the end of the text. Numbers of up to two decimals,
// as amounts are, are written without the general search for the shortest.
char *writeNumber(char *out, double value);
void appendCellName(std::string &out, int row, int column);
// The letters of a column (at most 4) from out; the end of them.
char *writeColumnName(char *out, int column);
// Accepts "B7", "$B$7", "b7"; false for anything else or a cell outside the sheet.
bool parseCellName(std::string_view text, int &row, int &column, bool *absRow = nullptr,
                   bool *absColumn = nullptr);

// One change of the sheet's rows, as it applies to references.
class RowEdit
{
public:
    // count rows inserted before row `at`: rows at and below move down.
    static RowEdit insert(int at, int count);
    // rows first..last removed: rows below move up.
    static RowEdit remove(int first, int last);
    // Not a change of the sheet: relative references move by the offsets
    // (used to give each cell of a shared formula its own text).
    static RowEdit translate(int rows, int columns);

    // A single row; false when it is gone.
    bool mapRow(int &row, bool absolute = false) const;
    // A span of rows first..last; false when all of it is gone. A span
    // written from its end (last < first) keeps its ends.
    bool mapRows(int &first, bool absFirst, int &last, bool absLast) const;
    // The rows of a reference over several sheets (Jan:Sheet1!C5:C11)
    // when the rows of one of them change, as spreadsheet programs move
    // them: they stay, unless the edit falls inside them. Rows inserted
    // inside a range of more than one row widen it; rows deleted that it
    // holds narrow it as they do a range of that sheet alone; false when all
    // of it is gone.
    bool mapSpanRows(int &first, bool absFirst, int &last, bool absLast) const;
    int mapColumn(int column, bool absolute) const;
    // A translation moves the references to every sheet alike.
    bool isTranslation() const { return m_kind == Kind::Translate; }
    // The first row inserted or removed (after the edit: the first row
    // after the removed ones).
    int firstRow() const { return m_first; }

private:
    enum class Kind { Insert, Delete, Translate };
    RowEdit(Kind kind, int first, int count, int columns)
        : m_kind(kind), m_first(first), m_count(count), m_columns(columns) {}
    Kind m_kind = Kind::Insert;
    int m_first = 0;
    int m_count = 0;
    int m_columns = 0;
};

// The formula (without its "=") with every reference to `sheet` adjusted
// (by a translation, every reference to any sheet of the workbook).
// References without a sheet name count as references to `sheet` when
// unqualifiedIsSheet; one over several sheets of which `sheet` is the first
// or the last moves as RowEdit::mapSpanRows says. A reference whose cells
// are gone becomes "#REF!".
// refersToSheet, when given, tells whether the formula holds a reference to
// `sheet` (whether the edit moved it or not).
std::string adjustFormula(std::string_view formula, const RowEdit &edit, std::string_view sheet,
                          bool unqualifiedIsSheet, bool *refersToSheet = nullptr);
// Whether the formula holds a reference to a cell, a range or whole rows or
// columns of `sheet` (references without a sheet name count when
// unqualifiedIsSheet).
bool refersToSheet(std::string_view formula, std::string_view sheet, bool unqualifiedIsSheet);
// The names that a formula uses: its words that are no reference, function,
// number or text ("[0]!Figures" and "Sheet1!Figures" name Figures).
std::vector<std::string> namesIn(std::string_view formula);

// A list of cells and ranges separated by blanks ("A1:B2 D4"); the ranges that
// are gone are left out, so the result may be empty.
std::string adjustRangeList(std::string_view list, const RowEdit &edit);

} // namespace xlsx
