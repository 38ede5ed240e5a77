#pragma once
// The characters that XML 1.0 can carry, for texts that go from data (a name
// a clerk pasted, a site's rows, a site's own template) into a workbook's
// parts or the HTML page: tab, line feed, carriage return and every
// character from U+0020 on, but U+FFFE, U+FFFF and a half of a surrogate
// pair that stands alone. A file with any other character is not
// well-formed: spreadsheet programs repair or cut the sheet, browsers and
// readers stop.
#include <QString>
#include <QStringView>

// Whether XML 1.0 allows the character of that number (a code point; a
// surrogate's number is no character).
constexpr bool isXmlCharacter(char32_t c)
{
    return c >= 0x20 ? (c <= 0xd7ff || (c >= 0xe000 && c <= 0xfffd) || (c >= 0x10000 && c <= 0x10ffff))
                     : (c == u'\t' || c == u'\n' || c == u'\r');
}

// The text with every character that XML 1.0 cannot carry replaced by
// `replacement`, or left out where replacement is 0. A surrogate pair (an
// emoji, a rare CJK character) stays. With keepControls the C0 controls stay
// as they are, for a writer that escapes them itself (a workbook's cell
// texts: Office's _xHHHH_).
QString withXmlCharacters(QStringView text, char16_t replacement, bool keepControls = false);

// Whether an HTML page can hold the character: one that XML allows, but
// not DEL, the C1 controls (U+0080 to U+009F) or a noncharacter (U+FDD0 to
// U+FDEF and the last two of every plane, U+FFFE and U+FFFF among them). A
// page with one is an error to its parser, and it shows nothing anyway.
constexpr bool isHtmlCharacter(char32_t c)
{
    return isXmlCharacter(c) && !(c >= 0x7f && c <= 0x9f) && !(c >= 0xfdd0 && c <= 0xfdef) && (c & 0xfffe) != 0xfffe;
}

// The text without the characters that isHtmlCharacter refuses.
QString withHtmlCharacters(QStringView text);
