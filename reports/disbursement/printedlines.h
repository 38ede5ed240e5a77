#pragma once
// The lines of a text in a cell of an HTML page as LibreOffice Writer
// breaks them: at the line-break opportunities of ICU (which LibreOffice's
// text layout takes, Thai words split by ICU's dictionary, not libthai's,
// so "ปฏิบัติการ" may end a line after "ปฏิบัติ"), each line as long as
// fits the width, blanks at its end not counted; a word wider than the
// line alone is broken between its characters (grapheme clusters). Blanks,
// tabs and line ends inside the text count as one blank, as HTML shows
// them. Widths are measured with Qt in the cell's font.
#include <QFont>
#include <QString>
#include <QStringList>

#include <utility>

namespace printedlines {

// The lines of the text, in order, in a width of `widthPixels` of the font
// (which measures in pixels: a font set by pixel size gives widths free of
// the screen's resolution). An empty text takes one empty line.
QStringList lines(const QString &text, const QFont &font, double widthPixels);

// The text cut after its first `count` lines as lines() breaks it: those
// lines and the rest, each as HTML shows it (blanks, tabs and line ends as
// one blank, none at either end of the first). With `count` at least the
// lines of the text, the whole text and an empty rest.
std::pair<QString, QString> cutAfter(const QString &text, const QFont &font, double widthPixels, int count);

// The text with a zero-width space (U+200B) between the characters
// (grapheme clusters) of each piece that no line may end inside and that is
// wider than the line alone (a run of Latin letters and digits without a
// blank, a Thai word the dictionary does not split): LibreOffice and
// browsers widen a table's column to its widest such piece whatever width
// the page gives the column, and take the room from the other columns or
// run off the page; they break a line at a zero-width space. Other texts
// are returned as they are.
QString breakable(const QString &text, const QFont &font, double widthPixels);

} // namespace printedlines
