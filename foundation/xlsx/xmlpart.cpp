#include "foundation/xlsx/xmlpart.h"

#include "foundation/cp874.h"
#include "foundation/xlsx/package.h"
#include "foundation/xlsx/workbook.h"
#include "foundation/xmlchars.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>

namespace xlsx {
namespace {

// How deep the elements of a part may lie. The parts of a workbook nest a
// dozen levels or less (a conditional format of an extension list, the runs
// of a rich text); a part nested deeper is damaged or made to harm, and the
// walks over a sheet's elements (the row edits among them) need not go
// deeper than this.
constexpr int kMaxDepth = 100;

constexpr std::string_view kReplacementBytes = "\xEF\xBF\xBD";
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// The encoding of a part's bytes, and the length of its byte order mark.
// UTF-16 without a mark is known by its first character, "<".
struct PartEncoding
{
    enum Kind { Utf8, Utf16LE, Utf16BE } kind = Utf8;
    size_t bom = 0;

    bool utf16() const { return kind != Utf8; }
};

PartEncoding encodingOf(std::string_view bytes)
{
    const auto at = [&](size_t k) { return k < bytes.size() ? static_cast<unsigned char>(bytes[k]) : 0x100u; };
    if (bytes.starts_with(kUtf8Bom))
        return {PartEncoding::Utf8, 3};
    if (at(0) == 0xff && at(1) == 0xfe)
        return {PartEncoding::Utf16LE, 2};
    if (at(0) == 0xfe && at(1) == 0xff)
        return {PartEncoding::Utf16BE, 2};
    if (at(0) == '<' && at(1) == 0)
        return {PartEncoding::Utf16LE, 0};
    if (at(0) == 0 && at(1) == '<')
        return {PartEncoding::Utf16BE, 0};
    return {};
}

void appendUtf8(std::string &out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xc0 | (c >> 6));
        out += char(0x80 | (c & 0x3f));
    } else if (c < 0x10000) {
        out += char(0xe0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3f));
        out += char(0x80 | (c & 0x3f));
    } else {
        out += char(0xf0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3f));
        out += char(0x80 | ((c >> 6) & 0x3f));
        out += char(0x80 | (c & 0x3f));
    }
}

// UTF-16 bytes (after their byte order mark) as UTF-8. A half of a
// surrogate pair that stands alone keeps its three bytes, and half a code
// unit at the end becomes a byte that is no UTF-8: the scan of the part
// finds them, as it finds such bytes in a part in UTF-8.
std::string utf8FromUtf16(std::string_view bytes, PartEncoding::Kind kind)
{
    const auto unit = [&](size_t k) {
        const auto first = static_cast<unsigned char>(bytes[2 * k]);
        const auto second = static_cast<unsigned char>(bytes[2 * k + 1]);
        return kind == PartEncoding::Utf16LE ? char16_t(first | second << 8) : char16_t(first << 8 | second);
    };
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 2);
    const size_t units = bytes.size() / 2;
    for (size_t k = 0; k < units; ++k) {
        char32_t c = unit(k);
        if (QChar::isHighSurrogate(c) && k + 1 < units && QChar::isLowSurrogate(unit(k + 1)))
            c = QChar::surrogateToUcs4(char16_t(c), unit(++k));
        appendUtf8(out, c);
    }
    if (bytes.size() % 2)
        out += '\xff';
    return out;
}

// UTF-8 (all of whose characters XML allows) as UTF-16 of that kind.
std::string utf16FromUtf8(std::string_view utf8, PartEncoding::Kind kind)
{
    QStringEncoder encoder(kind == PartEncoding::Utf16LE ? QStringConverter::Utf16LE : QStringConverter::Utf16BE,
                           QStringConverter::Flag::Stateless);
    const QByteArray bytes = encoder.encode(textFromUtf8(utf8));
    return std::string(bytes.constData(), size_t(bytes.size()));
}

// The character reference whose "&#" stands at s[at] ("&#233;", "&#xE9;"):
// the number it names (any number beyond U+10FFFF taken as 0x110000, no
// character; none as 0), whether it is whole as the parser reads one
// (digits and a ';'), and where it ends. The parser takes a reference to
// any number.
struct Reference
{
    char32_t character = 0;
    bool whole = false;
    size_t end = 0; // past its ';' when whole
};

Reference referenceAt(std::string_view s, size_t at)
{
    const bool hex = at + 2 < s.size() && s[at + 2] == 'x';
    const size_t digitsFrom = at + 2 + (hex ? 1 : 0);
    Reference r;
    for (r.end = digitsFrom; r.end < s.size(); ++r.end) {
        const char ch = s[r.end];
        const int d = hex ? hexValue(ch) : (ch >= '0' && ch <= '9' ? ch - '0' : -1);
        if (d < 0)
            break;
        r.character = std::min<char32_t>(r.character * (hex ? 16 : 10) + char32_t(d), 0x110000);
    }
    r.whole = r.end > digitsFrom && r.end < s.size() && s[r.end] == ';';
    if (r.whole)
        ++r.end;
    return r;
}

// Whether the bytes are valid UTF-8 and hold only characters that XML 1.0
// allows and, with references (a text, an attribute's value, a whole part),
// no character reference to one that it does not allow (&#xFFFE;, &#1;).
// One pass, eight bytes at a time over plain ASCII (most of a part).
bool isXmlText(std::string_view s, bool references = false)
{
    constexpr uint64_t kOnes = 0x0101010101010101u;
    constexpr uint64_t kHighs = 0x8080808080808080u;
    constexpr unsigned long kLeast[] = {0, 0, 0x80, 0x800, 0x10000}; // by length: shorter is overlong
    const auto *p = reinterpret_cast<const unsigned char *>(s.data());
    const auto *end = p + s.size();
    while (p < end) {
        if (end - p >= 8) {
            uint64_t w;
            std::memcpy(&w, p, 8);
            const uint64_t amp = w ^ (kOnes * '&');
            // A byte below 0x20, an '&' or a byte of a longer character.
            if (((((w - kOnes * 0x20) & ~w) | ((amp - kOnes) & ~amp) | w) & kHighs) == 0) {
                p += 8;
                continue;
            }
        }
        const unsigned char b = *p;
        if (b < 0x80) {
            if (b < 0x20 && !isXmlCharacter(b))
                return false;
            if (references && b == '&' && end - p > 2 && p[1] == '#') {
                const size_t at = size_t(p - reinterpret_cast<const unsigned char *>(s.data()));
                if (!isXmlCharacter(referenceAt(s, at).character))
                    return false;
            }
            ++p;
            continue;
        }
        int length;
        unsigned long c;
        if (b >= 0xc2 && b <= 0xdf)
            length = 2, c = b & 0x1f;
        else if (b >= 0xe0 && b <= 0xef)
            length = 3, c = b & 0x0f;
        else if (b >= 0xf0 && b <= 0xf4)
            length = 4, c = b & 0x07;
        else
            return false;
        if (end - p < length)
            return false;
        for (int k = 1; k < length; ++k) {
            if ((p[k] & 0xc0) != 0x80)
                return false;
            c = c << 6 | (p[k] & 0x3f);
        }
        if (c < kLeast[length] || !isXmlCharacter(char32_t(c))) // surrogates, U+FFFE, U+FFFF
            return false;
        p += length;
    }
    return true;
}

// Characters that XML cannot carry, as XML can: the bytes of a surrogate
// (ED A0 80 to ED BF BF) become one U+FFFD; other bytes that are no UTF-8
// are replaced as the UTF-8 decoder replaces them; then withXmlCharacters.
std::string xmlValue(std::string_view s)
{
    std::string bytes;
    for (size_t i = 0; i < s.size(); ++i) {
        const auto at = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
        if (at(i) == 0xed && i + 2 < s.size() && (at(i + 1) & 0xe0) == 0xa0 && (at(i + 2) & 0xc0) == 0x80) {
            bytes += kReplacementBytes;
            i += 2;
        } else {
            bytes += s[i];
        }
    }
    return withXmlCharacters(textFromUtf8(bytes), kReplacement).toStdString();
}

[[noreturn]] void refuse(const std::string &partName, const QString &why)
{
    throw Error(QStringLiteral("the part %1 of the workbook is damaged: %2").arg(QString::fromStdString(partName), why));
}

[[noreturn]] void refuseName(const std::string &partName)
{
    refuse(partName, QStringLiteral("it holds a name with a character that XML does not allow"));
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The characters of a text, an attribute's value, a CDATA section or an
// instruction after out, as XML allows them. With references (a text, a
// value) a reference to a character that XML does not allow becomes
// U+FFFD, and an "&#" that begins no whole reference ("&#1" of a lenient
// program) stays as its characters ("&amp;#1"), as a lenient parser reads
// it; the other references stay as they are. Then each character that XML
// does not allow becomes U+FFFD (xmlValue). Whether anything changed.
bool mendCharacters(std::string_view s, bool references, std::string &out)
{
    if (isXmlText(s, references)) {
        out += s;
        return false;
    }
    std::string withReferences;
    std::string_view rest = s;
    if (references) {
        size_t from = 0;
        for (size_t amp = s.find("&#"); amp != std::string_view::npos; amp = s.find("&#", from)) {
            const Reference r = referenceAt(s, amp);
            if (isXmlCharacter(r.character)) {
                withReferences += s.substr(from, amp + 2 - from);
                from = amp + 2;
                continue;
            }
            withReferences += s.substr(from, amp - from);
            if (r.whole) {
                withReferences += kReplacementBytes;
                from = r.end;
            } else {
                withReferences += "&amp;";
                from = amp + 1;
            }
        }
        withReferences += s.substr(from);
        rest = withReferences;
    }
    if (isXmlText(rest))
        out += rest;
    else
        out += xmlValue(rest);
    return true;
}

// The declaration of a part ("<?xml version="1.0" ...?>") as mendXml
// finds it: its pseudo-attributes, and whether it must be written again.
struct Declaration
{
    size_t at = std::string::npos; // in the mended text
    size_t length = 0;
    // A character that XML does not allow, a reference, not the form of a
    // declaration (a version 1.x, then an encoding's name, then standalone
    // yes or no, the last two optional, each after a space), or it names
    // an encoding other than the one the part's bytes are read in (UTF-8,
    // or UTF-16 as the part begins): a strict reader cannot read it.
    bool damaged = false;
    std::string encoding; // the encoding it names, when that is a name
    std::string standalone;

    // The declaration as it is written again: version, the part's
    // encoding, standalone when it said yes or no.
    std::string written(bool utf16) const
    {
        std::string d = "<?xml version=\"1.0\" encoding=\"";
        d += utf16 ? "UTF-16" : "UTF-8";
        d += '"';
        if (standalone == "yes" || standalone == "no")
            d += " standalone=\"" + standalone + '"';
        return d + "?>";
    }
};

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return (x >= 'A' && x <= 'Z' ? x + 32 : x) == (y >= 'A' && y <= 'Z' ? y + 32 : y);
           });
}

bool isLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// An encoding's name as XML writes one: a letter, then letters, digits,
// '.', '_' and '-' (no '/' nor ':', so that iconv takes it as a name and
// nothing more), of a sensible length.
bool isEncodingName(std::string_view name)
{
    return !name.empty() && name.size() <= 40 && isLetter(name[0])
        && std::all_of(name.begin() + 1, name.end(),
                       [](char c) { return isLetter(c) || isDigit(c) || c == '.' || c == '_' || c == '-'; });
}

bool isUtf8Name(std::string_view name)
{
    return equalsIgnoringCase(name, "UTF-8") || equalsIgnoringCase(name, "UTF8");
}

// The declaration from "<?xml" to "?>", whole.
Declaration readDeclaration(std::string_view text, bool utf16)
{
    Declaration d;
    d.damaged = !isXmlText(text) || text.find('&') != std::string_view::npos;
    size_t i = 5; // after "<?xml"
    const size_t end = text.size() - 2; // before "?>"
    int last = 0; // 1 version, 2 encoding, 3 standalone: the order XML writes them in
    bool hasVersion = false;
    while (true) {
        const size_t spaceFrom = i;
        while (i < end && isSpace(text[i]))
            ++i;
        if (i >= end)
            break;
        if (i == spaceFrom)
            d.damaged = true;
        const size_t nameFrom = i;
        while (i < end && !isSpace(text[i]) && text[i] != '=')
            ++i;
        const std::string_view name = text.substr(nameFrom, i - nameFrom);
        while (i < end && isSpace(text[i]))
            ++i;
        if (i >= end || text[i] != '=') {
            d.damaged = true;
            break;
        }
        ++i;
        while (i < end && isSpace(text[i]))
            ++i;
        const size_t close = i < end && (text[i] == '"' || text[i] == '\'') ? text.find(text[i], i + 1) : std::string_view::npos;
        if (close == std::string_view::npos || close >= end) {
            d.damaged = true;
            break;
        }
        const std::string_view value = text.substr(i + 1, close - i - 1);
        const int rank = name == "version" ? 1 : name == "encoding" ? 2 : name == "standalone" ? 3 : 0;
        if (rank <= last)
            d.damaged = true;
        last = std::max(last, rank);
        if (name == "version") {
            hasVersion = true;
            d.damaged = d.damaged || value.size() < 3 || !value.starts_with("1.")
                || !std::all_of(value.begin() + 2, value.end(), isDigit);
        } else if (name == "encoding") {
            const bool same = utf16 ? equalsIgnoringCase(value, "UTF-16") || equalsIgnoringCase(value, "UTF-16LE")
                                          || equalsIgnoringCase(value, "UTF-16BE")
                                    : isUtf8Name(value);
            if (isEncodingName(value))
                d.encoding = std::string(value);
            d.damaged = d.damaged || !same || d.encoding.empty();
        } else if (name == "standalone") {
            d.standalone = std::string(value);
            d.damaged = d.damaged || (value != "yes" && value != "no");
        }
        i = close + 1;
    }
    d.damaged = d.damaged || !hasVersion;
    return d;
}

// The declaration that begins the text, if any (at 0); none when the text
// begins otherwise or the declaration is not closed.
Declaration leadingDeclaration(std::string_view text, bool utf16)
{
    if (!text.starts_with("<?xml") || text.size() < 7 || !(isSpace(text[5]) || text.substr(5, 2) == "?>"))
        return {};
    const size_t end = text.find("?>", 5);
    if (end == std::string_view::npos)
        return {};
    Declaration d = readDeclaration(text.substr(0, end + 2), utf16);
    d.at = 0;
    d.length = end + 2;
    return d;
}

// Whether the bytes are UTF-8 and hold a character beyond ASCII.
bool isUtf8BeyondAscii(std::string_view bytes)
{
    if (std::none_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
        return false;
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = decoder.decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    return !decoder.hasError();
}

// The number of characters of UTF-8 text.
size_t utf8Characters(std::string_view utf8)
{
    return size_t(std::count_if(utf8.begin(), utf8.end(),
                                [](char c) { return (static_cast<unsigned char>(c) & 0xc0) != 0x80; }));
}

// Whether UTF-8 text holds a C1 control character (U+0080 to U+009F).
bool holdsC1Control(std::string_view utf8)
{
    for (size_t at = utf8.find('\xc2'); at != std::string_view::npos && at + 1 < utf8.size();
         at = utf8.find('\xc2', at + 1))
        if ((static_cast<unsigned char>(utf8[at + 1]) & 0xe0) == 0x80)
            return true;
    return false;
}

// Refuses the template for a part that cannot be read in the encoding its
// declaration names: message, its %1 the part and %2 the encoding.
[[noreturn]] void refuseEncoding(const std::string &partName, const std::string &encoding, const QString &message)
{
    throw UnkeptPartError(UnkeptPartError::Kind::Encoding, partName,
                          message.arg(QString::fromStdString(partName), QString::fromStdString(encoding)));
}

// A part of 8-bit bytes, without a byte order mark, whose declaration
// names an encoding other than UTF-8 ("windows-874", "TIS-620",
// "ISO-8859-11"): its text as UTF-8 after utf8, its declaration saying
// UTF-8 (the bytes read in that encoding, as glibc's iconv reads them). A
// declaration that does not read the same in the encoding it names (a
// lenient program's "UTF-16" over bytes of UTF-8) names none of the part's:
// the bytes are UTF-8, and the declaration is written again so.
//
// The declaration may also name an encoding that the bytes are not in: a
// program wrote the part in UTF-8 and kept the declaration of the file it
// started from. Read in the named encoding such bytes come out garbled
// (UTF-8 Thai read as windows-874 gives "เธ..."), so:
// - Bytes that are valid UTF-8 and hold characters beyond ASCII are UTF-8
//   when the named encoding reads them one byte to one character (a
//   single-byte encoding: the Thai ones, ISO-8859-1, windows-1252) or
//   leaves some of them undefined. Text of a single-byte encoding is almost
//   never valid UTF-8: every byte beyond ASCII would have to fall into
//   UTF-8's pattern, a lead byte (0xC2 to 0xF4) followed by exactly the
//   right number of continuation bytes (0x80 to 0xBF). In windows-874 a
//   consonant from ก to ฟ (0xA1 to 0xBF) after a space or an ASCII
//   character, or a tone mark (0xE8 to 0xEB, a lead byte of three) before
//   a vowel or a space, breaks it, and Thai text holds those everywhere;
//   only a part whose every such byte happens to fit (a lone "รก", C3 A1,
//   which UTF-8 reads as "á") would be misread.
// - Otherwise a byte that the encoding leaves undefined (0x81 in
//   windows-874 and windows-1252, 0x80 to 0xA0 in TIS-620, 0xDB in
//   ISO-8859-11) or reads as a C1 control character (0x80 to 0x9F in
//   ISO-8859-1 and ISO-8859-11: controls no text holds, and the bytes where
//   UTF-8's continuation bytes fall) says that the part is in neither
//   encoding: it is refused rather than read garbled.
//
// Whether the text was made anew; false for a part in UTF-8 or without an
// encoding's name. Throws UnkeptPartError (Encoding) for such bytes and
// when iconv knows no encoding of that name.
bool textFromDeclaredEncoding(std::string_view text, const Declaration &declaration, std::string &utf8,
                              const std::string &partName)
{
    if (declaration.at != 0 || declaration.encoding.empty() || isUtf8Name(declaration.encoding))
        return false;
    bool undefined = false;
    const std::optional<QByteArray> converted = utf8FromEncoding(declaration.encoding.c_str(), text, &undefined);
    if (!converted)
        refuseEncoding(partName, declaration.encoding,
                       QStringLiteral("the part %1 of the workbook is in the encoding %2, which the program cannot read"));
    const std::string_view read(converted->constData(), size_t(converted->size()));
    const bool utf8Bytes = !read.starts_with(text.substr(0, declaration.length))
        || (isUtf8BeyondAscii(text) && (undefined || utf8Characters(read) == text.size()));
    if (!utf8Bytes && (undefined || holdsC1Control(read)))
        refuseEncoding(partName, declaration.encoding,
                       QStringLiteral("the part %1 of the workbook holds bytes that are no text in the encoding %2 "
                                      "its declaration names, nor in UTF-8"));
    const std::string_view body = utf8Bytes ? text : read;
    utf8 = declaration.written(false);
    utf8 += body.substr(declaration.length);
    return true;
}

// A start or end tag from s[at] ("<") after out: its names as they are (a
// character that XML does not allow there refuses the part), its
// attributes' values mended. Where the tag ends; whether anything changed.
size_t mendTag(std::string_view s, size_t at, std::string &out, bool &changed, const std::string &partName)
{
    size_t from = at; // what is not yet after out
    const auto names = [&](size_t to) {
        const std::string_view markup = s.substr(from, to - from);
        if (!isXmlText(markup))
            refuseName(partName);
        out += markup;
    };
    for (size_t i = at + 1; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '>') {
            names(i + 1);
            return i + 1;
        }
        if (c == '<')
            break;
        if (c == '"' || c == '\'') {
            names(i + 1);
            const size_t close = s.find(c, i + 1);
            if (close == std::string_view::npos)
                break;
            changed = mendCharacters(s.substr(i + 1, close - i - 1), true, out) || changed;
            from = close;
            i = close;
        }
    }
    refuse(partName, QStringLiteral("a tag is not closed"));
}

// The end of the document type declaration that begins at s[at] ("<!"),
// past its ">": its quoted texts and its internal subset may hold ">".
size_t doctypeEnd(std::string_view s, size_t at)
{
    int depth = 0;
    for (size_t i = at + 2; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '"' || c == '\'') {
            i = s.find(c, i + 1);
            if (i == std::string_view::npos)
                return i;
        } else if (c == '[') {
            ++depth;
        } else if (c == ']') {
            --depth;
        } else if (c == '>' && depth <= 0) {
            return i + 1;
        }
    }
    return std::string_view::npos;
}

// The text of a part (UTF-8 without its byte order mark) with what XML does
// not allow mended, after out (see mendPart). Whether anything changed.
bool mendXml(std::string_view s, bool utf16, std::string &out, const std::string &partName)
{
    out.reserve(s.size() + 64);
    bool changed = false;
    Declaration declaration;
    const auto closing = [&](size_t from, std::string_view close, const char *what) {
        const size_t end = s.find(close, from);
        if (end == std::string_view::npos)
            refuse(partName, QString::fromLatin1(what));
        return end;
    };
    size_t i = 0;
    while (i < s.size()) {
        const size_t lt = std::min(s.find('<', i), s.size());
        changed = mendCharacters(s.substr(i, lt - i), true, out) || changed;
        if (lt == s.size())
            break;
        i = lt;
        const std::string_view rest = s.substr(i);
        if (rest.starts_with("<!--")) {
            // A comment with a character that XML does not allow is left
            // out: it carries nothing of the workbook's.
            const size_t end = closing(i + 4, "-->", "a comment is not closed") + 3;
            const std::string_view comment = s.substr(i, end - i);
            if (isXmlText(comment))
                out += comment;
            else
                changed = true;
            i = end;
        } else if (rest.starts_with("<![CDATA[")) {
            const size_t end = closing(i + 9, "]]>", "a CDATA section is not closed");
            out += "<![CDATA[";
            changed = mendCharacters(s.substr(i + 9, end - i - 9), false, out) || changed;
            out += "]]>";
            i = end + 3;
        } else if (rest.starts_with("<?")) {
            const size_t end = closing(i + 2, "?>", "an instruction is not closed");
            size_t targetEnd = i + 2;
            while (targetEnd < end && !isSpace(s[targetEnd]))
                ++targetEnd;
            const std::string_view target = s.substr(i + 2, targetEnd - i - 2);
            if (target == "xml" && declaration.at == std::string::npos) {
                declaration = readDeclaration(s.substr(i, end + 2 - i), utf16);
                declaration.at = out.size();
                declaration.length = end + 2 - i;
                out += s.substr(i, end + 2 - i);
            } else {
                if (!isXmlText(target))
                    refuseName(partName);
                out += s.substr(i, targetEnd - i);
                changed = mendCharacters(s.substr(targetEnd, end - targetEnd), false, out) || changed;
                out += "?>";
            }
            i = end + 2;
        } else if (rest.starts_with("<!")) {
            const size_t end = doctypeEnd(s, i);
            if (end == std::string_view::npos)
                refuse(partName, QStringLiteral("its document type is not closed"));
            if (!isXmlText(s.substr(i, end - i)))
                refuse(partName, QStringLiteral("its document type holds a character that XML does not allow"));
            out += s.substr(i, end - i);
            i = end;
        } else {
            i = mendTag(s, i, out, changed, partName);
        }
    }
    // A damaged declaration is written again (one that names another
    // encoding than the part's bytes are in among them).
    if (declaration.at != std::string::npos && declaration.damaged) {
        out.replace(declaration.at, declaration.length, declaration.written(utf16));
        changed = true;
    }
    return changed;
}

void parseUtf8(pugi::xml_document &doc, std::string_view text, const std::string &partName)
{
    const pugi::xml_parse_result result = doc.load_buffer(text.data(), text.size(), kParseOptions, pugi::encoding_utf8);
    if (!result)
        refuse(partName, QString::fromLatin1(result.description()));
    // The depth, walked without recursion (the parser does not recurse
    // either). On the way, an instruction's carriage returns become line
    // feeds, as XML reads them (the parser leaves them in instructions
    // alone): then a carriage return of the tree stands in a text or a
    // value, and is written as a reference (serialize).
    int depth = 0;
    for (pugi::xml_node n = doc.first_child(); n;) {
        if (n.type() == pugi::node_pi && std::strchr(n.value(), '\r')) {
            std::string value = n.value();
            for (size_t at = value.find('\r'); at != std::string::npos; at = value.find('\r', at)) {
                if (at + 1 < value.size() && value[at + 1] == '\n')
                    value.erase(at, 1);
                else
                    value[at] = '\n';
            }
            n.set_value(value.c_str());
        }
        if (pugi::xml_node child = n.first_child()) {
            n = child;
            if (++depth >= kMaxDepth)
                refuse(partName, QStringLiteral("its elements nest deeper than %1 levels").arg(kMaxDepth));
            continue;
        }
        while (n != doc && !n.next_sibling()) {
            n = n.parent();
            --depth;
        }
        n = n == doc ? pugi::xml_node() : n.next_sibling();
    }
}

// Writes what pugixml writes, a carriage return as a reference: pugixml
// writes those of a text as they are, and XML reads a raw one as a line
// feed. Those of attribute values it writes as references itself, and the
// parse made those of comments, CDATA sections and instructions line feeds
// (parseUtf8), so a raw one stands in a text.
struct XmlWriter : pugi::xml_writer
{
    std::string &out;
    explicit XmlWriter(std::string &o) : out(o) {}
    void write(const void *data, size_t size) override
    {
        const char *p = static_cast<const char *>(data);
        const char *end = p + size;
        while (const void *found = std::memchr(p, '\r', size_t(end - p))) {
            const char *cr = static_cast<const char *>(found);
            out.append(p, size_t(cr - p));
            out += "&#13;";
            p = cr + 1;
        }
        out.append(p, size_t(end - p));
    }
};

bool isCharacterData(const pugi::xml_node &node)
{
    return node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata;
}

} // namespace

QString textFromUtf8(std::string_view utf8)
{
    QString text = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    if (utf8.starts_with(kUtf8Bom))
        text.prepend(QChar(0xfeff));
    return text;
}

void mendPart(std::string &data, const std::string &partName)
{
    const PartEncoding encoding = encodingOf(data);
    std::string utf8;
    std::string_view text = std::string_view(data).substr(encoding.bom);
    if (encoding.utf16()) {
        utf8 = utf8FromUtf16(text, encoding.kind);
        text = utf8;
    }
    const Declaration declaration = leadingDeclaration(text, encoding.utf16());
    std::string converted;
    const bool anew = !encoding.utf16() && !encoding.bom
        && textFromDeclaredEncoding(text, declaration, converted, partName);
    if (anew)
        text = converted;
    else if (!declaration.damaged && isXmlText(text, true))
        return;
    std::string mended;
    if (!mendXml(text, encoding.utf16(), mended, partName) && !anew)
        return; // what the scan found was none: a reference in a comment or a CDATA section
    pugi::xml_document check;
    parseUtf8(check, mended, partName);
    std::string bytes = data.substr(0, encoding.bom);
    bytes += encoding.utf16() ? utf16FromUtf8(mended, encoding.kind) : mended;
    data = std::move(bytes);
}

void parsePart(pugi::xml_document &doc, std::string_view data, const std::string &partName)
{
    const PartEncoding encoding = encodingOf(data);
    const std::string_view text = data.substr(encoding.bom);
    if (encoding.utf16())
        parseUtf8(doc, utf8FromUtf16(text, encoding.kind), partName);
    else
        parseUtf8(doc, text, partName);
}

std::string serialize(pugi::xml_document &doc)
{
    if (pugi::xml_node declaration = doc.first_child(); declaration.type() == pugi::node_declaration)
        if (pugi::xml_attribute encoding = declaration.attribute("encoding"))
            encoding.set_value("UTF-8");
    std::string out;
    XmlWriter writer(out);
    doc.save(writer, "", pugi::format_raw, pugi::encoding_utf8);
    return out;
}

void appendNodeXml(const pugi::xml_node &node, std::string &out)
{
    XmlWriter writer(out);
    node.print(writer, "", pugi::format_raw, pugi::encoding_utf8);
}

std::string_view elementText(const pugi::xml_node &element, std::string &scratch)
{
    const pugi::xml_node first = element.first_child();
    if (!first)
        return {};
    if (!first.next_sibling()) // the usual case: one piece
        return isCharacterData(first) ? std::string_view(first.value()) : std::string_view();
    scratch.clear();
    for (pugi::xml_node c : element.children())
        if (isCharacterData(c))
            scratch += c.value();
    return scratch;
}

std::string elementText(const pugi::xml_node &element)
{
    std::string scratch;
    return std::string(elementText(element, scratch));
}

void setElementText(pugi::xml_node element, std::string_view text)
{
    for (pugi::xml_node c = element.first_child(); c;) {
        const pugi::xml_node next = c.next_sibling();
        if (isCharacterData(c))
            element.remove_child(c);
        c = next;
    }
    const std::string value(text);
    element.prepend_child(pugi::node_pcdata).set_value(value.c_str());
}

} // namespace xlsx
