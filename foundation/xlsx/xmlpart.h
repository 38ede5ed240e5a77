#pragma once
// The parts of XML of a workbook: read as a template brings them and written
// as the workbook writes them again.
//
// A part may be in UTF-8, with or without a byte order mark, or in UTF-16
// (little or big endian, as its byte order mark or its first character
// says), as ECMA-376 allows. A part that holds nothing XML forbids stays as
// its bytes are; one that a lenient program wrote with such characters is
// mended where they stand and keeps everything else (see mendPart). A part
// of 8-bit bytes whose declaration names another encoding (a Thai
// program's "windows-874" or "TIS-620") is read in it and kept in UTF-8,
// which every reader reads; one whose bytes are not in that encoding is
// read as UTF-8 where it is UTF-8, and refused otherwise. The parts that
// the workbook writes again from a tree go out in UTF-8.
//
// Internal to the workbook engine (foundation/xlsx/).
#include <QString>

#include <pugixml.hpp>

#include <string>
#include <string_view>

namespace xlsx {

// What a workbook holds for a character that XML cannot carry: U+FFFD, the
// replacement character, rather than nothing, so that its reader sees that a
// character stood there.
constexpr char16_t kReplacement = 0xfffd;

// The value of a hexadecimal digit; -1 for another character.
constexpr int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The text of UTF-8 bytes with every character, a U+FEFF at its start among
// them: QString::fromUtf8 takes that one for a byte order mark and drops it,
// but inside a part's value it is a character of the text.
QString textFromUtf8(std::string_view utf8);

// A part of XML (its bytes in the package) as XML allows it. A lenient
// program may have let through character references to any number
// (&#xFFFF;, &#0;), bytes that are no UTF-8, and characters that XML 1.0
// does not allow (U+FFFE, U+FFFF, a surrogate, a control character). One
// scan finds them; a part without any stays as it is, byte for byte,
// whatever its encoding. In a part with some, each becomes U+FFFD where it
// stands (a text, an attribute's value, a CDATA section, an instruction; a
// comment with one is left out, and a damaged declaration is written again),
// and nothing else changes: the encoding, the other references (a carriage
// return, a tab, a line feed among them), the comments, instructions and
// CDATA sections, every attribute. A reference inside a comment or a CDATA
// section is none, and stays as it is. A declaration that a strict reader
// cannot read (a reference or a character XML does not allow in it, no
// version, a pseudo-attribute out of place) is written again, naming the
// part's encoding. A part whose declaration names an encoding other than
// UTF-8 or UTF-16, over 8-bit bytes without a byte order mark, is read in
// that encoding (glibc's iconv) and becomes UTF-8, its declaration saying
// so; bytes that the declaration names wrongly are read as the UTF-8 they
// are, or refuse the part (see textFromDeclaredEncoding). Throws Error when
// the part cannot be mended: such a character stands in a name of an
// element or attribute, or the part is no well-formed XML; UnkeptPartError
// (Encoding) when iconv knows no encoding of the name its declaration
// gives, or the bytes are text neither in it nor in UTF-8.
void mendPart(std::string &data, const std::string &partName);

// How the parts are parsed: comments, instructions and the whitespace of a
// text are kept, so that a tree written again holds what the part held, and
// an element's text is whole (elementText).
constexpr unsigned kParseOptions = pugi::parse_default | pugi::parse_declaration | pugi::parse_comments
    | pugi::parse_pi | pugi::parse_ws_pcdata;

// Reads a part, in its encoding, into doc. Throws Error when it is no
// well-formed XML or its elements nest deeper than a workbook's do.
void parsePart(pugi::xml_document &doc, std::string_view data, const std::string &partName);

// The document as UTF-8, its declaration saying so. A carriage return of a
// text is written as a reference (pugixml writes it as it is, and XML reads
// a raw one as a line feed), as those of attribute values are.
std::string serialize(pugi::xml_document &doc);
// The node and what it holds, as XML (the same way), after out.
void appendNodeXml(const pugi::xml_node &node, std::string &out);

// The character data of an element: its texts and CDATA sections one after
// another, whatever comments or instructions stand between them (pugixml's
// text() gives the first piece only). The view may lie in scratch.
std::string_view elementText(const pugi::xml_node &element, std::string &scratch);
std::string elementText(const pugi::xml_node &element);
// The element's character data made `text`, one plain text first in the
// element; its comments and instructions stay after it.
void setElementText(pugi::xml_node element, std::string_view text);

} // namespace xlsx
