#pragma once
// The characters that XML 1.0 can carry, for texts that go from data (a name
// a clerk pasted, a site's rows) into a workbook's parts or the HTML page:
// tab, line feed, carriage return and every character from U+0020 on, but
// U+FFFE, U+FFFF and a half of a surrogate pair that stands alone. A file
// with any other character is not well-formed: spreadsheet programs repair
// or cut the sheet, browsers and readers stop.
#include <QString>
#include <QStringView>

// The text with every character that XML 1.0 cannot carry replaced by
// `replacement`, or left out where replacement is 0. A surrogate pair (an
// emoji, a rare CJK character) stays. With keepControls the C0 controls stay
// as they are, for a writer that escapes them itself (a workbook's cell
// texts: Office's _xHHHH_).
QString withXmlCharacters(QStringView text, char16_t replacement, bool keepControls = false);
