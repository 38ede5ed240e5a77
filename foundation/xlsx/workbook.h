#pragma once
// One worksheet of an .xlsx workbook, loaded into memory for editing and
// written back in one go. The cells of the sheet live in a compact model of
// rows and cells; the rest of the sheet, the workbook part and the styles stay
// XML documents that are touched only where an edit needs it.
//
// Row insertion and deletion move cells, rows (with their heights, styles and
// outline levels), merged ranges, formulas' references, conditional formats,
// data validations, hyperlinks, print areas and other defined names, and
// what the other parts of the workbook say of those rows: the formulas and
// hyperlinks of the other sheets, charts, tables, drawings, notes
// (linkedparts.h).
//
// Every part it writes is well-formed XML, whatever the texts hold: see
// setText. The parts of a template are read in their encoding (UTF-8,
// UTF-16, or another that a part's declaration names and iconv knows, such
// a part kept in UTF-8), and an element's text is all of its character
// data, whatever comments or instructions stand between its pieces. What a
// template holds that XML does not allow (character references such as
// &#xFFFF; or &#0;, such characters as bytes, bytes that are no UTF-8), in
// whatever part of XML, the parts copied as they stand among them, is read
// as U+FFFD, and the rest of the part stays as it was (xmlpart.h:
// mendPart); a template with such a character in a name of an element or
// attribute is refused.
#include "foundation/xlsx/arena.h"
#include "foundation/xlsx/package.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace xlsx {

// A part of the template that cannot be kept right while the report fills
// the sheet: a pivot table over the filled sheet's rows, or on them where
// they move; a table whose data rows would all go; a chart of the newer
// kind (chartEx) over the filled sheet; a part in an encoding that the
// program cannot read (Encoding: the message names the encoding too). The
// template is refused rather than printed with stale or garbled figures;
// part() names the part of the package.
class UnkeptPartError : public Error
{
public:
    enum class Kind { PivotTable, Table, Chart, Encoding };
    UnkeptPartError(Kind kind, const std::string &part);
    UnkeptPartError(Kind kind, const std::string &part, const QString &message);
    Kind kind() const { return m_kind; }
    QString part() const { return m_part; }

private:
    Kind m_kind;
    QString m_part;
};

struct Cell
{
    enum class Kind : unsigned char {
        Empty,         // no value (may still carry a style or a formula)
        Number,        // number
        SharedString,  // number = index into the shared strings
        InlineString,  // text = the text (UTF-8), or the raw XML of <is> when richInline
        Boolean,       // number 1 or 0
        Error,         // text such as "#N/A"
        FormulaString, // text = cached text result of a formula
        Date,          // text = ISO date
    };
    // Texts live in the workbook's text store (Workbook::storedText); 0 means none.
    // A cell takes 24 bytes, so that a sheet of 100,000 cells fills fast.
    double number = 0;        // Number, Boolean (1/0), SharedString (index)
    unsigned text = 0;        // the text of the other kinds
    unsigned formula = 0;     // the formula without its leading "="
    int style = 0;
    unsigned short column = 0;
    Kind kind = Kind::Empty;
    bool richInline : 1 = false;
    bool arrayFormula : 1 = false; // its range: Workbook::arrayRange
    // Attributes of the template's cell beside those of the model (of other
    // namespaces, cm, vm, ph), listed by its row (RowData::cellAttributes):
    // written again until the cell gets a value of the program's.
    bool otherAttributes : 1 = false;

    bool hasValue() const { return kind != Kind::Empty || formula != 0; }
};

struct RowData
{
    // Sorted by column. A workbook keeps the cells of its rows in its own
    // arena (blocks of huge pages, freed with the workbook).
    using Cells = std::vector<Cell, ArenaAllocator<Cell>>;
    Cells cells;
    int style = -1;          // row style (customFormat), -1 when none
    unsigned height = 0;     // ht in the text store, 0 when default
    unsigned otherAttributes = 0; // further attributes in XML form (' name="value"') in the text store
    // The further attributes of its cells (Cell::otherAttributes) in the text
    // store, a line "column:attributes" for each such cell; 0 when none.
    unsigned cellAttributes = 0;
    int outlineLevel = 0;
    bool customHeight = false;
    bool hidden = false;
    bool collapsed = false;

    bool isBlank() const;
};

class Workbook
{
public:
    // Loads the workbook from bytes or a file and selects the named sheet.
    // Throws Error when it is no workbook or has no such sheet,
    // UnkeptPartError when it holds a pivot table or a chartEx chart over
    // the sheet.
    static std::unique_ptr<Workbook> fromBytes(const QByteArray &bytes, const QString &sheetName);
    static std::unique_ptr<Workbook> fromFile(const QString &path, const QString &sheetName);
    ~Workbook();

    QString sheetName() const;
    QStringList sheetNames() const;

    // Writing cells. Rows and columns count from 1. Throws Error outside the sheet.
    void setNumber(int row, int column, double value);
    // setNumber for count cells of one row from firstColumn on, the row looked
    // up once (a report's amounts).
    void setNumbers(int row, int firstColumn, const double *values, int count);
    // A text's control characters (other than tab and line feed; a
    // carriage return among them, which XML would read as a line feed) go in
    // as Office's _xHHHH_ escapes and stay in the cell; DEL as it is; the
    // characters that XML cannot carry in any form (U+FFFE, U+FFFF, half a
    // surrogate pair) as U+FFFD. The same for formulas and error texts,
    // their control characters also U+FFFD.
    void setText(int row, int column, const QString &text);
    void setText(int row, int column, QStringView text);
    void setFormula(int row, int column, const QString &formulaWithoutEquals);
    void setBoolean(int row, int column, bool value);
    // The serial day number of the date as this workbook counts days: from
    // 30 December 1899 (serial 1 is 1 January 1900), or from 1 January 1904
    // (serial 0) when the workbook keeps the 1904 date system
    // (workbookPr date1904, as workbooks made on a Macintosh may).
    double dateSerial(const QDate &date) const;
    bool date1904() const;
    void setError(int row, int column, const QString &errorText);
    void clearValue(int row, int column);
    // Gives the cell a bold variant of its own style (font bold, all else kept).
    void setBold(int row, int column);

    // count empty rows before `row`; they take the style of the row above.
    // Throws UnkeptPartError when a part of the workbook cannot follow.
    void insertRows(int row, int count);
    // Removes rows first..last. A name of the workbook's own (the print area,
    // the print titles) loses the areas whose rows are all gone and goes
    // with its last one; a name of the user's keeps its "#REF!". Throws
    // UnkeptPartError when a part of the workbook cannot follow.
    void deleteRows(int first, int last);
    // Rows first..last one level deeper in the outline (at most 7 levels).
    void groupRows(int first, int last);
    // Gives the row a height of its own, in points (customHeight: spreadsheet
    // programs keep it as it is when they open the workbook).
    void setRowHeight(int row, double points);

    // Page set-up.
    // The rows printed at the top of every page (the print titles), first
    // and last; {0, 0} when the sheet repeats none.
    std::pair<int, int> printTitleRows() const;
    // Repeats rows first..last at the top of every page; first 0 repeats
    // none. The repeated columns, if any, stay.
    void setPrintTitleRows(int first, int last);
    // The rows before which a page begins by hand, in order.
    std::vector<int> rowBreaks() const;
    void setRowBreaks(const std::vector<int> &rows);
    // The first row of each printed page of rows 1..lastRow, as a spreadsheet
    // program lays them out at the sheet's print scale (a sheet fitted to
    // pages has none of its own): a page begins at each break by hand and at
    // a row that no longer fits below the rows before it on the page (the
    // print titles at the top of a page that begins below them); no row is
    // split. The page is the paper (A4 or Letter, as the page set-up names
    // it, in its orientation) less the top and bottom margins, taken `spare`
    // points of the sheet shorter, to stay clear of the small differences
    // between programs.
    std::vector<int> pageStarts(int lastRow, double spare = 0) const;

    // The workbook with this sheet's changes, written to path at once (through a
    // temporary file: the one given, see Package::save). The calculation chain
    // is dropped and the workbook is set to calculate fully when it opens.
    // Throws Error.
    void save(const QString &path, QTemporaryFile *temporary = nullptr);

    // Reading back.
    const RowData *row(int row) const;
    const Cell *cell(int row, int column) const;
    int lastRow() const;
    int lastColumn() const;
    QString sharedString(int index) const;
    QString text(const Cell &cell) const; // the text of a string cell
    // A text of the text store (Cell::text, Cell::formula, Cell::arrayRef); empty for 0.
    std::string_view storedText(unsigned id) const;
    // The range of an array formula ("C5:C9"); empty for other cells.
    std::string_view arrayRange(const Cell &cell) const;
    bool isBoldStyle(int style) const;
    QString fontName(int style) const;
    // The size in points of the style's font; 0 when the style has none.
    double fontSize(int style) const;
    // The width of the column as the sheet stores it, in characters of the
    // default font's widest digit (padding included); the sheet's default
    // column width when the column has none of its own.
    double columnWidth(int column) const;
    // A row's height in points as the sheet stores it; 0 when it has none.
    double rowHeight(int row) const;
    QString numberFormat(int style) const;
    QStringList mergedRanges() const;
    QStringList conditionalFormatRanges() const;
    QStringList conditionalFormatFormulas() const;
    QStringList dataValidationRanges() const;
    // Defined names with their formulas ("_xlnm.Print_Area" -> "Sheet1!$A$1:$I$11").
    QList<QPair<QString, QString>> definedNames() const;
    // Attribute of the first element with that local name in the sheet part
    // (for example "pageSetup", "orientation"); empty when absent.
    QString sheetAttribute(const char *element, const char *attribute) const;
    QString workbookAttribute(const char *element, const char *attribute) const;
    bool hasPart(const QString &name) const;

private:
    Workbook();
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace xlsx
