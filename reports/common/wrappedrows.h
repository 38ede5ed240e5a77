#pragma once
// Rows that hold their wrapped text. A cell that wraps shows a text longer
// than its column on several lines, but LibreOffice and Excel keep a row at
// the height the workbook gives it when they open it (the prepared rows of a
// template have a height of their own): a report row whose text takes several
// lines gets a height that holds them all.
//
// The lines are counted as LibreOffice lays the text out on this machine: in
// the font of the cell as fontconfig resolves it ("TH Sarabun New" gives
// Laksaman, wider and taller than the Windows font, so Excel shows the same
// text in fewer lines and the row has room to spare), at the column's width
// in digits of the workbook's default font, broken between words (Thai words
// by the dictionary) and inside a word only when the word alone is wider than
// the line.
#include <QFont>
#include <QList>
#include <QString>

#include <cstddef>

class SheetImage;

namespace xlsx {
class Workbook;
}

namespace wrappedrows {

// The lines the text takes in a wrapping cell whose room for text is
// widthPoints wide: each line it holds (between line breaks), broken where
// it would pass the width. An empty text takes one line.
int lineCount(const QString &text, const QFont &font, double widthPoints);

// The height of one line of the font, in points.
double lineHeight(const QFont &font);

// The room for text of the columns first..last of the workbook side by side,
// in points: their widths in digits of the workbook's default font, less the
// padding between a cell's text and its grid lines.
double roomOf(const xlsx::Workbook &workbook, int firstColumn, int lastColumn);

// Gives each row of the image whose text in `column` takes more than one line
// a height that holds them: the height of the template's row `modelRow` (one
// line and the room around it) and one line of the cell's font for each
// further line. The font and the column's width are those of the cell in
// `modelRow` of the workbook, which the image's rows take (rows inserted in a
// prepared block copy the look of its rows).
void fitRows(SheetImage &image, int column, const xlsx::Workbook &workbook, int modelRow);

// The same for the names of a table that wrap in their columns (a name
// longer than its column shows whole on several lines rather than cut at
// the column's grid line): each row of the image from firstRow on gets the
// height of the most lines that its texts in `columns` take, when that is
// more than one. Each text is measured in the font of its cell in the
// workbook (of `modelRow` where the row has none), bold where the image
// makes it bold.
//
// The lines are lineCount's, except that a text without a line break whose
// characters' own widths add up to well within the room takes one line
// without a layout. Each distinct text of a column and font is measured
// once. The rows are measured in parts of `rowsPerPart` rows (0: 512) at
// the same time, on up to one thread per processor of parallel::pool() (a
// table of one part stays on the caller's thread); the image and the
// workbook are only read meanwhile, and the heights are set afterwards.
void fitRows(SheetImage &image, const QList<int> &columns, const xlsx::Workbook &workbook, int modelRow,
             int firstRow = 1, std::ptrdiff_t rowsPerPart = 0);

// The names of an outline: the caption of each level stands in a column of
// its own from firstColumn on (narrow ones, that indent the levels) and
// runs on over the empty columns to its right up to the last, wide one
// (the first of at least kOutlineNameWidth characters), which holds the
// names of the lowest level and wraps them. A caption too long for that
// room (past 0.9 of it by the sum of its characters' widths, and more than
// one line of lineCount's) moves into the last column, bold where it was,
// and wraps there; then the rows are fitted as fitRows does for that
// column. The captions are measured in parts as fitRows measures.
constexpr double kOutlineNameWidth = 20;
void fitOutline(SheetImage &image, const xlsx::Workbook &workbook, int firstColumn, int modelRow, int firstRow,
                std::ptrdiff_t rowsPerPart = 0);

// Gives the row the height that the image's text in its cell at `column`
// takes when it wraps over the cells merged with it in the workbook (a line
// below a title, merged over the columns repeated on every page of a sheet
// several pages wide, so that it shows whole on each of them): the row's
// height in the workbook for the first line and one line of the cell's font
// for each further line. A text of one line leaves the row as it is.
void fitMergedRow(SheetImage &image, int row, int column, const xlsx::Workbook &workbook);

} // namespace wrappedrows
