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
#include <QString>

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

// Gives each row of the image whose text in `column` takes more than one line
// a height that holds them: the height of the template's row `modelRow` (one
// line and the room around it) and one line of the cell's font for each
// further line. The font and the column's width are those of the cell in
// `modelRow` of the workbook, which the image's rows take (rows inserted in a
// prepared block copy the look of its rows).
void fitRows(SheetImage &image, int column, const xlsx::Workbook &workbook, int modelRow);

// Gives the row the height that the image's text in its cell at `column`
// takes when it wraps over the cells merged with it in the workbook (a line
// below a title, merged over the columns repeated on every page of a sheet
// several pages wide, so that it shows whole on each of them): the row's
// height in the workbook for the first line and one line of the cell's font
// for each further line. A text of one line leaves the row as it is.
void fitMergedRow(SheetImage &image, int row, int column, const xlsx::Workbook &workbook);

} // namespace wrappedrows
