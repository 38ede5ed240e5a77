#include "foundation/xlsx/workbook.h"

#include "foundation/xlsx/arena.h"
#include "foundation/xlsx/cellref.h"
#include "foundation/xlsx/keptpool.h"
#include "foundation/xlsx/linkedparts.h"
#include "foundation/xlsx/xmlpart.h"
#include "foundation/xlsx/xmltree.h"
#include "foundation/xmlchars.h"

#include <pugixml.hpp>

#include <QByteArrayView>
#include <QFile>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <map>
#include <memory>
#include <new>
#include <utility>


namespace xlsx {
namespace {

constexpr const char *kSheetDataMarker = "@@sheetData:cells@@";
constexpr int kMaxTextLength = 32767; // what a cell can hold
constexpr int kMaxOutlineLevel = 7;
// The rows of a sheet go out in pieces of about this much XML each.
constexpr size_t kPieceBytes = size_t(512) << 10;

// The namespace prefix of an element's name ("x:" of "x:workbook"; "" when none).
std::string prefixOf(const pugi::xml_node &node)
{
    const char *name = node.name();
    const char *colon = std::strchr(name, ':');
    return colon ? std::string(name, size_t(colon - name + 1)) : std::string();
}

// A new child `name` (in the parent's namespace prefix) in its place of the
// schema's order: before the first child that is one of `later`, the
// elements that follow it, else at the end.
pugi::xml_node insertInOrder(pugi::xml_node parent, const char *name, std::initializer_list<const char *> later)
{
    pugi::xml_node before;
    for (pugi::xml_node c : parent.children()) {
        for (const char *n : later)
            if (isLocal(c, n))
                before = c;
        if (before)
            break;
    }
    const std::string full = prefixOf(parent) + name;
    return before ? parent.insert_child_before(full.c_str(), before) : parent.append_child(full.c_str());
}

// The first element below root (in document order) with that local name.
pugi::xml_node findLocal(const pugi::xml_node &root, const char *name)
{
    for (pugi::xml_node c = root.first_child(); c; c = nextInOrder(root, c))
        if (isLocal(c, name))
            return c;
    return {};
}

// The relationship id attribute ("r:id" whatever the prefix).
pugi::xml_attribute relIdAttribute(const pugi::xml_node &node)
{
    for (pugi::xml_attribute a : node.attributes()) {
        const char *name = a.name();
        if (std::strchr(name, ':') && std::strcmp(localName(name), "id") == 0)
            return a;
    }
    return {};
}

// Whether the part is one of XML by its name: the parts of a workbook
// (".xml") and the relationships (".rels"). Others (pictures, printer
// settings, VML drawings, which Office writes as no well-formed XML) are
// taken as they stand.
bool isXmlPart(std::string_view name)
{
    const QLatin1StringView bytes(name.data(), qsizetype(name.size()));
    return bytes.endsWith(QLatin1StringView(".xml"), Qt::CaseInsensitive)
        || bytes.endsWith(QLatin1StringView(".rels"), Qt::CaseInsensitive);
}

// The text of a value as XML writes it: a carriage return as a reference
// (XML reads a raw one as a line feed) and, in an attribute's value, a tab
// and a line feed too (XML reads raw ones there as spaces).
void appendEscaped(std::string &out, std::string_view s, bool attribute)
{
    size_t start = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        const char *entity = nullptr;
        switch (c) {
        case '&': entity = "&amp;"; break;
        case '<': entity = "&lt;"; break;
        case '>': entity = "&gt;"; break;
        case '\r': entity = "&#13;"; break;
        case '"': entity = attribute ? "&quot;" : nullptr; break;
        case '\t': entity = attribute ? "&#9;" : nullptr; break;
        case '\n': entity = attribute ? "&#10;" : nullptr; break;
        default: break;
        }
        if (entity) {
            out.append(s.data() + start, i - start);
            out += entity;
            start = i + 1;
        }
    }
    out.append(s.data() + start, s.size() - start);
}

// The attribute as XML writes it (' name="value"') after out.
void appendAttribute(std::string &out, const pugi::xml_attribute &a)
{
    out += ' ';
    out += a.name();
    out += "=\"";
    appendEscaped(out, a.value(), true);
    out += '"';
}

// The sheet's XML while it is written, in one mapped block filled through a
// pointer. Room is made once per row and per cell for the most that they can
// write, so that every piece after that is a plain copy without a check.
class XmlOut
{
    // The bytes that XML escapes: 1 in text and attributes (a carriage
    // return among them: XML reads a raw one as a line feed), 2 in
    // attributes only (XML reads a raw tab or line feed there as a space).
    static constexpr auto kEscapes = [] {
        std::array<unsigned char, 256> t{};
        t['&'] = t['<'] = t['>'] = t['\r'] = 1;
        t['"'] = t['\t'] = t['\n'] = 2;
        return t;
    }();

public:
    // Room for n more bytes.
    void room(size_t n)
    {
        if (size_t(m_end - m_at) < n)
            grow(n);
    }
    template <size_t N>
    void put(const char (&literal)[N])
    {
        std::memcpy(m_at, literal, N - 1);
        m_at += N - 1;
    }
    void put(std::string_view s)
    {
        if (!s.empty())
            std::memcpy(m_at, s.data(), s.size());
        m_at += s.size();
    }
    void put(char c) { *m_at++ = c; }
    // Where the next byte goes, for a writer of its own; skip(end) takes what it wrote.
    char *at() const { return m_at; }
    void skip(char *end) { m_at = end; }
    void putInt(long long v) { m_at = std::to_chars(m_at, m_at + 24, v).ptr; }
    void putNumber(double v) { m_at = writeNumber(m_at, v); }
    // At most 6 bytes for each byte of s.
    void putEscaped(std::string_view s, bool attribute)
    {
        const unsigned char marks = attribute ? 3 : 1;
        size_t start = 0;
        for (size_t i = 0; i < s.size(); ++i) {
            const char c = s[i];
            if (!(kEscapes[static_cast<unsigned char>(c)] & marks))
                continue;
            put(s.substr(start, i - start));
            switch (c) {
            case '&': put("&amp;"); break;
            case '<': put("&lt;"); break;
            case '>': put("&gt;"); break;
            case '\r': put("&#13;"); break;
            case '\t': put("&#9;"); break;
            case '\n': put("&#10;"); break;
            default: put("&quot;"); break;
            }
            start = i + 1;
        }
        put(s.substr(start));
    }
    std::string_view view() const { return std::string_view(m_block.data(), size_t(m_at - m_block.data())); }
    // Empty again, the block kept for the next piece.
    void clear() { m_at = m_block.data(); }

private:
    void grow(size_t n)
    {
        const size_t used = size_t(m_at - m_block.data());
        m_block.reserve(std::max({m_block.capacity() + m_block.capacity() / 4, used + n, size_t(1) << 16}));
        m_at = m_block.data() + used;
        m_end = m_block.data() + m_block.capacity();
    }
    MappedBlock m_block;
    char *m_at = nullptr;
    char *m_end = nullptr;
};

// The buffers of the pieces of a sheet, taken from those the last save left
// and given back for the next one: their pages are mapped already.
class KeptBuffers
{
public:
    explicit KeptBuffers(size_t count)
    {
        KeptPool<XmlOut>::takeInto(m_buffers, count);
        while (m_buffers.size() < count)
            m_buffers.push_back(std::make_unique<XmlOut>());
    }
    KeptBuffers(const KeptBuffers &) = delete;
    KeptBuffers &operator=(const KeptBuffers &) = delete;
    ~KeptBuffers() { KeptPool<XmlOut>::giveBack(m_buffers); }
    XmlOut &operator[](size_t i) { return *m_buffers[i]; }

private:
    std::vector<std::unique_ptr<XmlOut>> m_buffers;
};

bool isEscapeAt(std::string_view s, size_t i)
{
    if (i + 7 > s.size() || s[i] != '_' || s[i + 1] != 'x' || s[i + 6] != '_')
        return false;
    for (size_t k = 2; k < 6; ++k)
        if (hexValue(s[i + k]) < 0)
            return false;
    return true;
}

// Whether a cell text's character below U+0080 is written as Office's
// escape _xHHHH_: a control character that XML cannot carry, and a carriage
// return, which XML would read as a line feed (DEL is an ordinary
// character to XML, written as it is).
constexpr bool isEscapedControl(char16_t c)
{
    return c < 0x20 && (c == u'\r' || !isXmlCharacter(c));
}

// Cell text as the file holds it: control characters that XML cannot carry
// and carriage returns are written as _xHHHH_, Office's own form, so that
// the cell holds them still; the characters that XML cannot carry in any
// form (U+FFFE, U+FFFF, a lone surrogate) are written as U+FFFD
// (withXmlCharacters); and a literal "_xHHHH_" keeps its meaning by
// escaping its "_".
std::string encodeCellText(QStringView text)
{
    const QByteArray utf8 = withXmlCharacters(text.left(kMaxTextLength), kReplacement, true).toUtf8();
    const std::string_view s(utf8.constData(), size_t(utf8.size()));
    auto needsEscape = [&](size_t i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        return isEscapedControl(c) || (c == '_' && isEscapeAt(s, i));
    };
    size_t first = 0;
    while (first < s.size() && !needsEscape(first))
        ++first;
    std::string out(s.substr(0, first));
    for (size_t i = first; i < s.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (!needsEscape(i)) {
            out += char(c);
        } else if (c == '_') {
            out += "_x005F_";
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "_x%04X_", c);
            out += buf;
        }
    }
    return out;
}

// The UTF-8 of a cell text that needs none of the escapes above and holds no
// character from U+D800 on into out, which has room for 3 bytes per
// character; the length, or -1 when the text needs the general path
// (encodeCellText). From U+D800 on lie the surrogates, U+FFFE and U+FFFF,
// which the general path works out, beside characters that a report's text
// seldom holds (private use, presentation forms): one comparison finds them all.
ptrdiff_t encodePlainCellText(QStringView text, char *out)
{
    char *at = out;
    const char16_t *s = text.utf16();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = s[i];
        if (c < 0x80) {
            if (isEscapedControl(c) || (c == '_' && i + 1 < n && s[i + 1] == 'x'))
                return -1;
            *at++ = char(c);
        } else if (c < 0x800) {
            *at++ = char(0xc0 | (c >> 6));
            *at++ = char(0x80 | (c & 0x3f));
        } else if (c >= 0xd800) {
            return -1;
        } else {
            *at++ = char(0xe0 | (c >> 12));
            *at++ = char(0x80 | ((c >> 6) & 0x3f));
            *at++ = char(0x80 | (c & 0x3f));
        }
    }
    return at - out;
}

QString decodeCellText(std::string_view s)
{
    if (s.find("_x") == std::string_view::npos)
        return textFromUtf8(s);
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (isEscapeAt(s, i)) {
            int v = 0;
            for (size_t k = 2; k < 6; ++k)
                v = v * 16 + hexValue(s[i + k]);
            QByteArray ch = QString(QChar(char16_t(v))).toUtf8();
            out.append(ch.constData(), size_t(ch.size()));
            i += 6;
        } else {
            out += s[i];
        }
    }
    return textFromUtf8(out);
}

// Text of a string item (<si> or <is>): its <t> pieces, without phonetic runs.
std::string collectText(const pugi::xml_node &item)
{
    std::string out, scratch;
    for (pugi::xml_node c : item.children()) {
        if (isLocal(c, "t"))
            out += elementText(c, scratch);
        else if (isLocal(c, "r"))
            out += elementText(childLocal(c, "t"), scratch);
    }
    return out;
}

// The parts of a defined name's reference list ("Sheet1!$A:$B,Sheet1!$3:$3").
std::vector<std::string> referenceParts(std::string_view text)
{
    std::vector<std::string> parts;
    std::string part;
    bool quoted = false;
    for (char c : text) {
        if (c == '\'')
            quoted = !quoted;
        if (c == ',' && !quoted)
            parts.push_back(std::exchange(part, std::string()));
        else
            part += c;
    }
    if (!part.empty())
        parts.push_back(part);
    return parts;
}

QString builtinNumberFormat(int id)
{
    switch (id) {
    case 0: return QStringLiteral("General");
    case 1: return QStringLiteral("0");
    case 2: return QStringLiteral("0.00");
    case 3: return QStringLiteral("#,##0");
    case 4: return QStringLiteral("#,##0.00");
    case 9: return QStringLiteral("0%");
    case 10: return QStringLiteral("0.00%");
    case 14: return QStringLiteral("mm-dd-yy");
    case 49: return QStringLiteral("@");
    default: return QString();
    }
}

} // namespace

// Texts of cells and rows, one after another in blocks of 256 KB, so that a
// sheet of many texts costs a few allocations instead of one per text, and
// stored texts never move.
class TextStore
{
    // Blocks come from the workbook's arena (huge pages where the kernel
    // maps them); a long text gets a block of its own on the heap.
    char *newBlock()
    {
        char *block = static_cast<char *>(m_arena->allocate(kBlockSize));
        m_blocks.push_back(block);
        return block;
    }

public:
    explicit TextStore(Arena *arena) : m_arena(arena), m_spans(ArenaAllocator<Span>(arena)) {}
    TextStore(const TextStore &) = delete;
    TextStore &operator=(const TextStore &) = delete;
    // The arena's blocks go with the arena.

    // Stores the text; in the slot `reuse` when given (the cell's earlier text).
    unsigned put(std::string_view text, unsigned reuse = 0)
    {
        if (text.size() > kBlockSize / 4) { // a long text gets a block of its own
            m_long.push_back(std::make_unique_for_overwrite<char[]>(text.size()));
            std::memcpy(m_long.back().get(), text.data(), text.size());
            m_blocks.push_back(m_long.back().get());
            return place({uint32_t(m_blocks.size() - 1), 0, uint32_t(text.size())}, reuse, true);
        }
        if (m_blocks.empty() || m_used + text.size() > kBlockSize || m_ownBlock) {
            newBlock();
            m_used = 0;
            m_ownBlock = false;
        }
        std::memcpy(m_blocks.back() + m_used, text.data(), text.size());
        const Span span{uint32_t(m_blocks.size() - 1), uint32_t(m_used), uint32_t(text.size())};
        m_used += text.size();
        return place(span, reuse, false);
    }
    // Room for up to n bytes of the next text, to be written in place and
    // stored by commit (or left, when nothing is committed).
    char *room(size_t n)
    {
        if (n > kBlockSize / 4) {
            m_scratch.resize(n);
            return m_scratch.data();
        }
        if (m_blocks.empty() || m_used + n > kBlockSize || m_ownBlock) {
            newBlock();
            m_used = 0;
            m_ownBlock = false;
        }
        return m_blocks.back() + m_used;
    }
    // Stores the `length` bytes written at room(n) as put would.
    unsigned commit(const char *written, size_t length, unsigned reuse = 0)
    {
        if (written == m_scratch.data())
            return put(std::string_view(written, length), reuse);
        const Span span{uint32_t(m_blocks.size() - 1), uint32_t(m_used), uint32_t(length)};
        m_used += length;
        return place(span, reuse, false);
    }
    std::string_view get(unsigned id) const
    {
        if (!id)
            return {};
        const Span &s = m_spans[id - 1];
        return std::string_view(m_blocks[s.block] + s.offset, s.length);
    }

private:
    static constexpr size_t kBlockSize = 256 * 1024;
    struct Span
    {
        uint32_t block, offset, length;
    };
    unsigned place(const Span &span, unsigned reuse, bool ownBlock)
    {
        m_ownBlock = ownBlock;
        if (reuse) {
            m_spans[reuse - 1] = span;
            return reuse;
        }
        m_spans.push_back(span);
        return unsigned(m_spans.size());
    }
    Arena *m_arena;
    std::vector<char *> m_blocks;                   // of the arena, or of m_long
    std::vector<std::unique_ptr<char[]>> m_long;    // long texts
    std::vector<Span, ArenaAllocator<Span>> m_spans;
    std::string m_scratch; // a long text before it is stored
    size_t m_used = 0;
    bool m_ownBlock = false; // the last block holds one long text and is full
};

bool RowData::isBlank() const
{
    return cells.empty() && style < 0 && height == 0 && !hidden && !collapsed && outlineLevel == 0
        && otherAttributes == 0;
}

// The rows of the sheet by number, in one vector sorted by row number. A
// report fills row after row: the next row is the one after the last found or
// a new one at the end, so that a look-up is mostly no search at all, and
// saving walks the vector in order. References to a row hold until the next
// row is added or rows are inserted or deleted.
class RowTable
{
public:
    struct Entry
    {
        int number;
        RowData data;
    };
    using Rows = std::vector<Entry, ArenaAllocator<Entry>>;

    explicit RowTable(Arena *arena) : m_rows(ArenaAllocator<Entry>(arena)) {}
    // A blank row whose cells go into the table's arena.
    RowData blank() const
    {
        RowData r;
        r.cells = RowData::Cells(ArenaAllocator<Cell>(m_rows.get_allocator()));
        return r;
    }

    Rows::iterator begin() { return m_rows.begin(); }
    Rows::iterator end() { return m_rows.end(); }
    Rows::const_iterator begin() const { return m_rows.begin(); }
    Rows::const_iterator end() const { return m_rows.end(); }
    bool empty() const { return m_rows.empty(); }
    int lastNumber() const { return m_rows.empty() ? 0 : m_rows.back().number; }

    RowData *find(int number) { return const_cast<RowData *>(std::as_const(*this).find(number)); }
    const RowData *find(int number) const
    {
        const size_t i = indexOf(number);
        return i < m_rows.size() && m_rows[i].number == number ? &m_rows[i].data : nullptr;
    }
    // The row, added blank when the sheet has none of that number.
    RowData &operator[](int number)
    {
        if (m_rows.empty() || m_rows.back().number < number) {
            m_rows.push_back({number, blank()});
            m_hint = m_rows.size() - 1;
            return m_rows.back().data;
        }
        const size_t i = indexOf(number);
        m_hint = i;
        if (m_rows[i].number != number)
            m_rows.insert(m_rows.begin() + std::ptrdiff_t(i), Entry{number, blank()});
        return m_rows[i].data;
    }
    // count rows before `at`: rows at and below move down; the new rows are
    // copies of model (none when it is blank).
    void insert(int at, int count, const RowData &model)
    {
        const size_t first = indexOf(at);
        for (size_t i = first; i < m_rows.size(); ++i)
            m_rows[i].number += count;
        if (!model.isBlank()) {
            m_rows.insert(m_rows.begin() + std::ptrdiff_t(first), size_t(count), Entry{0, model});
            for (int k = 0; k < count; ++k)
                m_rows[first + size_t(k)].number = at + k;
        }
        m_hint = 0;
    }
    // Rows first..last go; rows below move up.
    void remove(int first, int last)
    {
        const size_t from = indexOf(first);
        size_t to = from;
        while (to < m_rows.size() && m_rows[to].number <= last)
            ++to;
        m_rows.erase(m_rows.begin() + std::ptrdiff_t(from), m_rows.begin() + std::ptrdiff_t(to));
        const int count = last - first + 1;
        for (size_t i = from; i < m_rows.size(); ++i)
            m_rows[i].number -= count;
        m_hint = 0;
    }

private:
    // The index of the first row numbered `number` or higher.
    size_t indexOf(int number) const
    {
        const size_t n = m_rows.size();
        // The row last found, or the one after it.
        if (m_hint < n && m_rows[m_hint].number == number)
            return m_hint;
        if (m_hint + 1 < n && m_rows[m_hint + 1].number == number && m_rows[m_hint].number < number)
            return m_hint + 1;
        auto it = std::lower_bound(m_rows.begin(), m_rows.end(), number,
                                   [](const Entry &e, int k) { return e.number < k; });
        return size_t(it - m_rows.begin());
    }

    Rows m_rows;
    mutable size_t m_hint = 0;
};

struct Workbook::Impl
{
    // First, so that it goes last: the rows' cells and the texts live in it.
    Arena arena;
    ~Impl() { arena.forgetBlocks(); }
    Package package;
    std::string workbookPath;
    std::string sheetPath;
    std::string stylesPath;
    std::string sharedStringsPath;
    std::string calcChainPath;
    std::string sheetName;
    int sheetIndex = 0;
    std::string prefix; // namespace prefix of the sheet's elements ("" or "x:")

    pugi::xml_document workbookDoc;
    pugi::xml_document sheetDoc;
    RowTable rows{&arena};
    TextStore texts{&arena};                // the texts of cells and rows
    std::map<unsigned, unsigned> arrayRefs; // formula text -> range text of array formulas
    struct ColumnStyle
    {
        int first, last, style;
    };
    std::vector<ColumnStyle> columnStyles;

    // Styles, parsed on first use.
    bool stylesLoaded = false;
    bool stylesChanged = false;
    pugi::xml_document stylesDoc;
    std::vector<pugi::xml_node> xfs;
    std::vector<pugi::xml_node> fonts;
    std::map<int, int> boldStyles;
    std::map<int, int> boldFonts;

    mutable bool stringsLoaded = false;
    mutable std::vector<std::string> sharedStrings;

    // The other parts that name the sheet's rows.
    std::unique_ptr<LinkedParts> linked;

    void load(const QByteArray &bytes, const QString &name);
    void loadSheetData(pugi::xml_node sheetData);
    // The attributes that the cell of that column of the row brought from
    // the template beside those of the model (Cell::otherAttributes), in XML form.
    std::string_view cellAttributes(const RowData &row, int column) const;
    RowData &rowAt(int row);
    Cell &cellAt(int row, int column);
    Cell &cellIn(RowData &row, int column);
    int newCellStyle(const RowData &row, int column) const;
    void checkCell(int row, int column) const;
    void loadStyles();
    void loadSharedStrings() const;
    void adjustReferences(const RowEdit &edit);
    bool adjustNode(pugi::xml_node node, const RowEdit &edit);
    void writeRow(XmlOut &out, int number, const RowData &row) const;
    void prepareSheetForSave();
    void prepareWorkbookForSave();

    unsigned store(std::string_view text, unsigned reuse = 0) { return texts.put(text, reuse); }
    std::string_view stored(unsigned id) const { return texts.get(id); }
    void setValueText(Cell &c, Cell::Kind kind, std::string_view text)
    {
        c.formula = 0;
        c.arrayFormula = false;
        c.richInline = false;
        c.otherAttributes = false;
        c.kind = kind;
        c.text = store(text, c.text);
    }
    void setValueNumber(Cell &c, Cell::Kind kind, double number)
    {
        c.formula = 0;
        c.arrayFormula = false;
        c.richInline = false;
        c.otherAttributes = false;
        c.kind = kind;
        c.number = number;
    }
};

void Workbook::Impl::load(const QByteArray &bytes, const QString &name)
{
    package = Package::fromBytes(bytes);
    // Every part of XML of the template made fit for XML, those that the
    // workbook writes again and those that it copies as they stand (the
    // shared strings, the styles, the content types, the relationships, the
    // document properties, the theme), a part that the archive holds twice
    // among them.
    for (Package::Part &part : package.parts())
        if (isXmlPart(part.name))
            mendPart(part.data, part.name);

    workbookPath = "xl/workbook.xml";
    if (const std::string *rootRels = package.find("_rels/.rels")) {
        pugi::xml_document doc;
        parsePart(doc, *rootRels, "_rels/.rels");
        for (pugi::xml_node rel : doc.document_element().children())
            if (endsWith(rel.attribute("Type").value(), "/officeDocument"))
                workbookPath = resolveTarget("", rel.attribute("Target").value());
    }
    const std::string *workbookData = package.find(workbookPath);
    if (!workbookData)
        throw Error(QStringLiteral("the file is no workbook (%1 is missing)").arg(QString::fromStdString(workbookPath)));
    parsePart(workbookDoc, *workbookData, workbookPath);

    const QByteArray wanted = name.toUtf8();
    std::string sheetRelId;
    int index = 0;
    for (pugi::xml_node sheet : childLocal(workbookDoc.document_element(), "sheets").children()) {
        if (!isLocal(sheet, "sheet"))
            continue;
        if (textFromUtf8(sheet.attribute("name").value()).compare(name, Qt::CaseInsensitive) == 0) {
            sheetRelId = relIdAttribute(sheet).value();
            sheetName = sheet.attribute("name").value();
            sheetIndex = index;
            break;
        }
        ++index;
    }
    if (sheetRelId.empty())
        throw Error(QStringLiteral("the workbook has no sheet \"%1\"").arg(name));

    const std::string relsPath = relsPathOf(workbookPath);
    const std::string *relsData = package.find(relsPath);
    if (!relsData)
        throw Error(QStringLiteral("the file is no workbook (%1 is missing)").arg(QString::fromStdString(relsPath)));
    pugi::xml_document rels;
    parsePart(rels, *relsData, relsPath);
    std::map<std::string, std::string> sheetTargets; // of every sheet by its relationship
    for (pugi::xml_node rel : rels.document_element().children()) {
        const std::string type = rel.attribute("Type").value();
        const std::string target = resolveTarget(workbookPath, rel.attribute("Target").value());
        if (endsWith(type, "/worksheet"))
            sheetTargets[rel.attribute("Id").value()] = target;
        if (sheetRelId == rel.attribute("Id").value())
            sheetPath = target;
        else if (endsWith(type, "/styles"))
            stylesPath = target;
        else if (endsWith(type, "/sharedStrings"))
            sharedStringsPath = target;
        else if (endsWith(type, "/calcChain"))
            calcChainPath = target;
    }
    const std::string *sheetData = sheetPath.empty() ? nullptr : package.find(sheetPath);
    if (!sheetData)
        throw Error(QStringLiteral("the sheet \"%1\" of the workbook is missing").arg(name));
    parsePart(sheetDoc, *sheetData, sheetPath);

    const pugi::xml_node root = sheetDoc.document_element();
    const char *rootName = root.name();
    if (const char *colon = std::strchr(rootName, ':'))
        prefix.assign(rootName, size_t(colon - rootName + 1));
    for (pugi::xml_node col : childLocal(root, "cols").children())
        if (isLocal(col, "col") && col.attribute("style"))
            columnStyles.push_back({col.attribute("min").as_int(), col.attribute("max").as_int(),
                                    col.attribute("style").as_int()});
    pugi::xml_node data = childLocal(root, "sheetData");
    if (!data)
        throw Error(QStringLiteral("the sheet \"%1\" holds no cells part").arg(name));
    loadSheetData(data);
    while (pugi::xml_node c = data.first_child())
        data.remove_child(c);
    data.append_child(pugi::node_pcdata).set_value(kSheetDataMarker);

    std::vector<LinkedParts::Sheet> others;
    for (pugi::xml_node sheet : childLocal(workbookDoc.document_element(), "sheets").children())
        if (isLocal(sheet, "sheet") && sheetRelId != relIdAttribute(sheet).value())
            if (auto it = sheetTargets.find(relIdAttribute(sheet).value()); it != sheetTargets.end())
                others.push_back({sheet.attribute("name").value(), it->second});
    std::vector<LinkedParts::Name> names;
    for (pugi::xml_node n : childLocal(workbookDoc.document_element(), "definedNames").children())
        if (isLocal(n, "definedName"))
            names.push_back({n.attribute("name").value(), elementText(n)});
    linked = std::make_unique<LinkedParts>(package, LinkedParts::Sheet{sheetName, sheetPath}, std::move(others),
                                           std::move(names));

    // The parts read later (bold cells, texts, the save) are read now, so
    // that a damaged one fails the opening and not the filling.
    if (!stylesPath.empty() && package.find(stylesPath))
        loadStyles();
    loadSharedStrings();
    if (const std::string *types = package.find("[Content_Types].xml")) {
        pugi::xml_document doc;
        parsePart(doc, *types, "[Content_Types].xml");
    }
}

void Workbook::Impl::loadSheetData(pugi::xml_node sheetData)
{
    struct Shared
    {
        int row, column;
        std::string formula;
    };
    std::map<std::string, Shared> sharedFormulas;
    std::string scratch; // an element's text in pieces
    int rowNumber = 0;
    for (pugi::xml_node rowNode : sheetData.children()) {
        if (!isLocal(rowNode, "row"))
            continue;
        const pugi::xml_attribute r = rowNode.attribute("r");
        rowNumber = r ? r.as_int() : rowNumber + 1;
        if (rowNumber < 1 || rowNumber > kMaxRows)
            throw Error(QStringLiteral("the sheet has a row outside the sheet"));
        RowData &row = rows[rowNumber];
        std::string other;
        for (pugi::xml_attribute a : rowNode.attributes()) {
            const char *an = a.name();
            if (!std::strcmp(an, "r") || !std::strcmp(an, "spans"))
                continue;
            if (!std::strcmp(an, "s"))
                row.style = a.as_int();
            else if (!std::strcmp(an, "customFormat"))
                ; // implied by the style
            else if (!std::strcmp(an, "ht"))
                row.height = store(a.value());
            else if (!std::strcmp(an, "customHeight"))
                row.customHeight = a.as_bool();
            else if (!std::strcmp(an, "hidden"))
                row.hidden = a.as_bool();
            else if (!std::strcmp(an, "collapsed"))
                row.collapsed = a.as_bool();
            else if (!std::strcmp(an, "outlineLevel"))
                row.outlineLevel = a.as_int();
            else
                appendAttribute(other, a);
        }
        if (!other.empty())
            row.otherAttributes = store(other);
        if (!rowNode.attribute("customFormat").as_bool())
            row.style = -1;

        int columnNumber = 0;
        std::string attributesOfCells; // the row's list (RowData::cellAttributes)
        for (pugi::xml_node c : rowNode.children()) {
            if (!isLocal(c, "c"))
                continue;
            Cell cell;
            const pugi::xml_attribute ref = c.attribute("r");
            int refRow = rowNumber;
            int refColumn = columnNumber + 1;
            if (ref && !parseCellName(ref.value(), refRow, refColumn))
                throw Error(QStringLiteral("the sheet has a cell with a bad name"));
            if (refColumn > kMaxColumns)
                throw Error(QStringLiteral("the sheet has a cell outside the sheet"));
            cell.column = static_cast<unsigned short>(refColumn);
            columnNumber = cell.column;
            cell.style = c.attribute("s").as_int();
            const std::string t = c.attribute("t").value();
            for (pugi::xml_attribute a : c.attributes()) {
                const char *an = a.name();
                if (an[0] && !an[1] && (an[0] == 'r' || an[0] == 's' || an[0] == 't'))
                    continue;
                if (!cell.otherAttributes) {
                    attributesOfCells += std::to_string(cell.column);
                    attributesOfCells += ':';
                    cell.otherAttributes = true;
                }
                appendAttribute(attributesOfCells, a);
            }
            if (cell.otherAttributes)
                attributesOfCells += '\n';
            const pugi::xml_node v = childLocal(c, "v");
            if (t == "s")
                cell.kind = Cell::Kind::SharedString;
            else if (t == "inlineStr")
                cell.kind = Cell::Kind::InlineString;
            else if (t == "b")
                cell.kind = Cell::Kind::Boolean;
            else if (t == "e")
                cell.kind = Cell::Kind::Error;
            else if (t == "str")
                cell.kind = Cell::Kind::FormulaString;
            else if (t == "d")
                cell.kind = Cell::Kind::Date;
            else
                cell.kind = v ? Cell::Kind::Number : Cell::Kind::Empty;
            if (cell.kind == Cell::Kind::InlineString) {
                const pugi::xml_node is = childLocal(c, "is");
                bool plain = true;
                for (pugi::xml_node k : is.children())
                    plain = plain && (k.type() != pugi::node_element || isLocal(k, "t"));
                std::string text;
                if (plain) {
                    text = collectText(is);
                } else {
                    cell.richInline = true;
                    for (pugi::xml_node k : is.children())
                        appendNodeXml(k, text);
                }
                cell.text = store(text);
            } else if (v) {
                const std::string_view value = elementText(v, scratch);
                if (value.empty() && cell.kind != Cell::Kind::FormulaString) {
                    cell.kind = Cell::Kind::Empty;
                } else if (cell.kind == Cell::Kind::Number || cell.kind == Cell::Kind::SharedString) {
                    std::from_chars(value.data(), value.data() + value.size(), cell.number);
                } else if (cell.kind == Cell::Kind::Boolean) {
                    cell.number = (value == "1" || value == "true") ? 1 : 0;
                } else {
                    cell.text = store(value);
                }
            }
            if (const pugi::xml_node f = childLocal(c, "f")) {
                const std::string ft = f.attribute("t").value();
                std::string formula(elementText(f, scratch));
                if (ft == "shared") {
                    const std::string si = f.attribute("si").value();
                    if (!formula.empty()) {
                        sharedFormulas[si] = {rowNumber, cell.column, formula};
                    } else if (auto it = sharedFormulas.find(si); it != sharedFormulas.end()) {
                        // Each cell of a shared formula gets its own text, so that
                        // row edits can move the references of every cell alike.
                        formula = adjustFormula(it->second.formula,
                                                RowEdit::translate(rowNumber - it->second.row,
                                                                   cell.column - it->second.column),
                                                sheetName, true);
                    }
                }
                if (!formula.empty())
                    cell.formula = store(formula);
                if (ft == "array" && cell.formula) {
                    cell.arrayFormula = true;
                    arrayRefs[cell.formula] = store(f.attribute("ref").value());
                }
            }
            if (row.cells.empty() || row.cells.back().column < cell.column) {
                row.cells.push_back(std::move(cell));
            } else {
                auto it = std::lower_bound(row.cells.begin(), row.cells.end(), cell.column,
                                           [](const Cell &x, int col) { return x.column < col; });
                if (it != row.cells.end() && it->column == cell.column)
                    *it = std::move(cell);
                else
                    row.cells.insert(it, std::move(cell));
            }
        }
        if (!attributesOfCells.empty())
            row.cellAttributes = store(std::string(stored(row.cellAttributes)) + attributesOfCells);
    }
}

std::string_view Workbook::Impl::cellAttributes(const RowData &row, int column) const
{
    std::string_view list = stored(row.cellAttributes);
    while (!list.empty()) {
        const size_t end = std::min(list.find('\n'), list.size());
        const size_t colon = list.find(':');
        int entry = 0;
        std::from_chars(list.data(), list.data() + colon, entry);
        if (entry == column)
            return list.substr(colon + 1, end - colon - 1);
        list.remove_prefix(std::min(end + 1, list.size()));
    }
    return {};
}

void Workbook::Impl::checkCell(int row, int column) const
{
    if (row < 1 || row > kMaxRows || column < 1 || column > kMaxColumns)
        throw Error(QStringLiteral("the cell (%1, %2) lies outside the sheet").arg(row).arg(column));
}

RowData &Workbook::Impl::rowAt(int row)
{
    return rows[row];
}

int Workbook::Impl::newCellStyle(const RowData &row, int column) const
{
    // A new cell looks as the row or, failing that, the column says.
    if (row.style >= 0)
        return row.style;
    for (const ColumnStyle &c : columnStyles)
        if (column >= c.first && column <= c.last)
            return c.style;
    return 0;
}

Cell &Workbook::Impl::cellAt(int row, int column)
{
    checkCell(row, column);
    return cellIn(rowAt(row), column);
}

Cell &Workbook::Impl::cellIn(RowData &r, int column)
{
    auto &cells = r.cells;
    if (cells.empty() || cells.back().column < column) {
        Cell c;
        c.column = static_cast<unsigned short>(column);
        c.style = newCellStyle(r, column);
        cells.push_back(c);
        return cells.back();
    }
    // A row of a report's block holds its columns from A on: the cell is at
    // its column's place.
    if (size_t(column) <= cells.size() && cells[size_t(column) - 1].column == column)
        return cells[size_t(column) - 1];
    auto it = std::lower_bound(cells.begin(), cells.end(), column,
                               [](const Cell &x, int col) { return x.column < col; });
    if (it != cells.end() && it->column == column)
        return *it;
    Cell c;
    c.column = static_cast<unsigned short>(column);
    c.style = newCellStyle(r, column);
    return *cells.insert(it, c);
}

void Workbook::Impl::loadStyles()
{
    if (stylesLoaded)
        return;
    const std::string *data = stylesPath.empty() ? nullptr : package.find(stylesPath);
    if (!data)
        throw Error(QStringLiteral("the workbook has no styles part"));
    parsePart(stylesDoc, *data, stylesPath);
    const pugi::xml_node root = stylesDoc.document_element();
    for (pugi::xml_node xf : childLocal(root, "cellXfs").children())
        if (isLocal(xf, "xf"))
            xfs.push_back(xf);
    for (pugi::xml_node font : childLocal(root, "fonts").children())
        if (isLocal(font, "font"))
            fonts.push_back(font);
    stylesLoaded = true;
}

void Workbook::Impl::loadSharedStrings() const
{
    if (stringsLoaded)
        return;
    stringsLoaded = true;
    const std::string *data = sharedStringsPath.empty() ? nullptr : package.find(sharedStringsPath);
    if (!data)
        return;
    pugi::xml_document doc;
    parsePart(doc, *data, sharedStringsPath);
    for (pugi::xml_node si : doc.document_element().children())
        if (isLocal(si, "si"))
            sharedStrings.push_back(collectText(si));
}

// Recursive: the depth of the sheet's elements is bounded when it is loaded
// (parseInto).
bool Workbook::Impl::adjustNode(pugi::xml_node node, const RowEdit &edit)
{
    bool removeSelf = false;
    std::vector<pugi::xml_node> gone;
    for (pugi::xml_node c : node.children()) {
        if (c.type() != pugi::node_element || isLocal(c, "sheetData"))
            continue;
        const char *ln = localName(c.name());
        bool remove = false;
        for (pugi::xml_attribute a : c.attributes()) {
            const char *an = a.name();
            if (!std::strcmp(an, "sqref") || !std::strcmp(an, "ref")) {
                const std::string adjusted = adjustRangeList(a.value(), edit);
                if (adjusted.empty())
                    remove = true;
                else
                    a.set_value(adjusted.c_str());
            } else if ((!std::strcmp(an, "location") && !std::strcmp(ln, "hyperlink"))
                       || (!std::strcmp(an, "val") && !std::strcmp(ln, "cfvo"))) { // a link; a threshold of a colour scale or a data bar
                a.set_value(adjustFormula(a.value(), edit, sheetName, true).c_str());
            } else if (!std::strcmp(an, "activeCell") || !std::strcmp(an, "topLeftCell")) {
                const std::string adjusted = adjustRangeList(a.value(), edit);
                a.set_value(adjusted.empty() ? "A1" : adjusted.c_str());
            }
        }
        if (!std::strcmp(ln, "brk") && isLocal(node, "rowBreaks")) {
            int id = c.attribute("id").as_int();
            if (edit.mapRow(id))
                c.attribute("id").set_value(id);
            else
                remove = true;
        }
        if (isFormulaElement(c)) {
            setElementText(c, adjustFormula(elementText(c), edit, sheetName, true));
        } else if (!std::strcmp(ln, "sqref")) { // x14 extensions keep their ranges in an element
            const std::string adjusted = adjustRangeList(elementText(c), edit);
            if (adjusted.empty())
                removeSelf = true;
            else
                setElementText(c, adjusted);
        }
        if (remove && (!std::strcmp(ln, "selection") || !std::strcmp(ln, "dimension"))) {
            c.attribute(c.attribute("sqref") ? "sqref" : "ref").set_value("A1");
            remove = false;
        }
        if (!remove)
            remove = adjustNode(c, edit);
        if (remove)
            gone.push_back(c);
    }
    for (pugi::xml_node g : gone)
        node.remove_child(g);
    if (!gone.empty()) {
        // A list element without items is not allowed: it goes too; else its count follows.
        size_t n = 0;
        for (pugi::xml_node k : node.children())
            n += k.type() == pugi::node_element;
        if (isLocal(node, "mergeCells") || isLocal(node, "dataValidations") || isLocal(node, "hyperlinks")
            || isLocal(node, "rowBreaks") || isLocal(node, "conditionalFormatting")) {
            if (n == 0)
                removeSelf = true;
            if (node.attribute("count"))
                node.attribute("count").set_value(n);
            if (node.attribute("manualBreakCount"))
                node.attribute("manualBreakCount").set_value(n);
        }
    }
    return removeSelf;
}

void Workbook::Impl::adjustReferences(const RowEdit &edit)
{
    for (auto &[number, row] : rows) {
        for (Cell &cell : row.cells) {
            if (cell.formula) {
                const std::string adjusted = adjustFormula(stored(cell.formula), edit, sheetName, true);
                store(adjusted, cell.formula);
            }
            if (cell.arrayFormula) {
                const unsigned range = arrayRefs[cell.formula];
                const std::string adjusted = adjustRangeList(stored(range), edit);
                store(adjusted, range);
            }
        }
    }
    adjustNode(sheetDoc.document_element(), edit);
    // Print areas, print titles and other names that point into this sheet.
    // A name of the workbook's own ("_xlnm.": the print area, the print
    // titles, the range of a filter) is a list of areas: an area whose rows
    // are all gone leaves the list, the rest stays ("Sheet1!$A:$B" of
    // "Sheet1!$A:$B,Sheet1!$1:$4"), and the name goes with its last area, as
    // a spreadsheet program takes one that points at "#REF!" for damage and
    // repairs the workbook. A name of the user's keeps its "#REF!", as
    // spreadsheet programs keep it: a formula that uses it shows the error.
    pugi::xml_node names = childLocal(workbookDoc.document_element(), "definedNames");
    std::vector<pugi::xml_node> gone;
    for (pugi::xml_node name : names.children()) {
        if (!isLocal(name, "definedName"))
            continue;
        const std::string text = elementText(name);
        std::string adjusted;
        if (!std::string_view(name.attribute("name").value()).starts_with("_xlnm.")) {
            adjusted = adjustFormula(text, edit, sheetName, false);
        } else {
            for (const std::string &area : referenceParts(text)) {
                const std::string moved = adjustFormula(area, edit, sheetName, false);
                if (moved != area && moved.find("#REF!") != std::string::npos)
                    continue;
                adjusted += (adjusted.empty() ? "" : ",") + moved;
            }
            if (adjusted.empty()) {
                gone.push_back(name);
                continue;
            }
        }
        setElementText(name, adjusted);
    }
    for (pugi::xml_node name : gone)
        names.remove_child(name);
    if (!gone.empty() && !childLocal(names, "definedName"))
        names.parent().remove_child(names);
}

namespace {

// Writers through a plain pointer, for the cells of a row: a pointer kept in
// a local variable stays in a register, where one in the buffer object would
// be read and written again around every byte stored (a char may alias it).
// Room is made before, as with XmlOut.
template <size_t N>
inline char *putAt(char *at, const char (&literal)[N])
{
    std::memcpy(at, literal, N - 1);
    return at + N - 1;
}

inline char *putAt(char *at, std::string_view s)
{
    if (!s.empty())
        std::memcpy(at, s.data(), s.size());
    return at + s.size();
}

// Up to 16 bytes held in a buffer of at least 16: copied whole (a few
// instructions), the pointer moved by their length.
inline char *putShort(char *at, const char *sixteen, size_t length)
{
    std::memcpy(at, sixteen, 16);
    return at + length;
}

} // namespace

void Workbook::Impl::writeRow(XmlOut &out, int number, const RowData &row) const
{
    if (row.isBlank())
        return;
    const std::string_view p = prefix;
    const std::string_view height = stored(row.height);
    const std::string_view other = stored(row.otherAttributes);
    out.room(160 + 3 * p.size() + height.size() + other.size());
    out.put('<'); out.put(p); out.put("row r=\"");
    out.putInt(number);
    out.put('"');
    if (row.style >= 0) {
        out.put(" s=\"");
        out.putInt(row.style);
        out.put("\" customFormat=\"1\"");
    }
    if (row.height) {
        out.put(" ht=\"");
        out.put(height);
        out.put('"');
    }
    if (row.customHeight)
        out.put(" customHeight=\"1\"");
    if (row.hidden)
        out.put(" hidden=\"1\"");
    if (row.outlineLevel > 0) {
        out.put(" outlineLevel=\"");
        out.putInt(row.outlineLevel);
        out.put('"');
    }
    if (row.collapsed)
        out.put(" collapsed=\"1\"");
    out.put(other);
    if (row.cells.empty()) {
        out.put("/>");
        return;
    }
    out.put('>');
    // The row's number once, for the names of its cells (16 bytes, so that
    // it is copied whole).
    char digits[16] = {};
    const size_t rowDigits = size_t(std::to_chars(digits, digits + sizeof digits, number).ptr - digits);
    const bool plain = p.empty();
    for (const Cell &cell : row.cells) {
        if (!cell.hasValue() && cell.style == 0)
            continue;
        // A formula goes without its cached result: the report's cells
        // and inserted rows make it stale, and a program that keeps
        // cached results on opening (LibreOffice's default for .xlsx,
        // which does not honour fullCalcOnLoad) would show the old one.
        const Cell::Kind kind = cell.formula && !cell.arrayFormula && cell.kind != Cell::Kind::InlineString
                                    ? Cell::Kind::Empty
                                    : cell.kind;
        const bool withFormula = cell.formula && cell.kind != Cell::Kind::InlineString;
        const std::string_view formula = withFormula ? stored(cell.formula) : std::string_view();
        const std::string_view range = withFormula && cell.arrayFormula ? stored(arrayRefs.at(cell.formula))
                                                                        : std::string_view();
        const std::string_view text = kind == Cell::Kind::Empty || kind == Cell::Kind::Number
                || kind == Cell::Kind::SharedString || kind == Cell::Kind::Boolean
            ? std::string_view()
            : stored(cell.text);
        const size_t most = 200 + 16 * p.size() + 6 * (formula.size() + text.size()) + range.size();
        out.room(most);
        char *at = out.at();
        *at++ = '<';
        if (!plain)
            at = putAt(at, p);
        at = putAt(at, "c r=\"");
        at = writeColumnName(at, cell.column);
        at = putShort(at, digits, rowDigits);
        *at++ = '"';
        if (cell.style != 0) {
            at = putAt(at, " s=\"");
            at = std::to_chars(at, at + 12, cell.style).ptr;
            *at++ = '"';
        }
        switch (kind) {
        case Cell::Kind::SharedString: at = putAt(at, " t=\"s\""); break;
        case Cell::Kind::InlineString: at = putAt(at, " t=\"inlineStr\""); break;
        case Cell::Kind::Boolean: at = putAt(at, " t=\"b\""); break;
        case Cell::Kind::Error: at = putAt(at, " t=\"e\""); break;
        case Cell::Kind::FormulaString: at = putAt(at, " t=\"str\""); break;
        case Cell::Kind::Date: at = putAt(at, " t=\"d\""); break;
        default: break;
        }
        if (cell.otherAttributes) [[unlikely]] { // a template's cell with attributes the model does not hold
            const std::string_view attributes = cellAttributes(row, cell.column);
            out.skip(at);
            out.room(most + attributes.size());
            at = putAt(out.at(), attributes);
        }
        if (!cell.hasValue()) {
            at = putAt(at, "/>");
            out.skip(at);
            continue;
        }
        *at++ = '>';
        // A number, the usual cell, straight on.
        if (plain && !withFormula
            && (kind == Cell::Kind::Number || kind == Cell::Kind::SharedString || kind == Cell::Kind::Boolean)) {
            at = putAt(at, "<v>");
            at = writeNumber(at, cell.number);
            at = putAt(at, "</v></c>");
            out.skip(at);
            continue;
        }
        out.skip(at);
        if (withFormula) {
            out.put('<'); out.put(p); out.put('f');
            if (cell.arrayFormula) {
                out.put(" t=\"array\" ref=\"");
                out.put(range);
                out.put('"');
            }
            out.put('>');
            out.putEscaped(formula, false);
            out.put("</"); out.put(p); out.put("f>");
        }
        switch (kind) {
        case Cell::Kind::Empty:
            break;
        case Cell::Kind::InlineString:
            out.put('<'); out.put(p); out.put("is>");
            if (cell.richInline) {
                out.put(text);
            } else {
                out.put('<'); out.put(p); out.put("t xml:space=\"preserve\">");
                out.putEscaped(text, false);
                out.put("</"); out.put(p); out.put("t>");
            }
            out.put("</"); out.put(p); out.put("is>");
            break;
        case Cell::Kind::Number:
        case Cell::Kind::SharedString:
        case Cell::Kind::Boolean:
            out.put('<'); out.put(p); out.put("v>");
            out.putNumber(cell.number);
            out.put("</"); out.put(p); out.put("v>");
            break;
        default:
            out.put('<'); out.put(p); out.put("v>");
            out.putEscaped(text, false);
            out.put("</"); out.put(p); out.put("v>");
        }
        out.put("</"); out.put(p); out.put("c>");
    }
    out.room(8 + p.size());
    out.put("</"); out.put(p); out.put("row>");
}

void Workbook::Impl::prepareSheetForSave()
{
    pugi::xml_node root = sheetDoc.document_element();
    int maxRow = 0, maxColumn = 0, maxLevel = 0;
    for (const auto &[number, row] : rows) {
        maxLevel = std::max(maxLevel, row.outlineLevel);
        if (!row.cells.empty()) {
            maxRow = number;
            maxColumn = std::max(maxColumn, int(row.cells.back().column));
        }
    }
    if (pugi::xml_node dimension = childLocal(root, "dimension")) {
        std::string ref = "A1";
        if (maxRow > 0 && (maxRow > 1 || maxColumn > 1)) {
            ref += ':';
            appendCellName(ref, maxRow, maxColumn);
        }
        dimension.attribute("ref").set_value(ref.c_str());
    }
    pugi::xml_node format = childLocal(root, "sheetFormatPr");
    if (!format && maxLevel > 0) {
        pugi::xml_node before = childLocal(root, "cols");
        if (!before)
            before = childLocal(root, "sheetData");
        format = root.insert_child_before((prefix + "sheetFormatPr").c_str(), before);
        format.append_attribute("defaultRowHeight").set_value("15");
    }
    if (format) {
        if (maxLevel > 0) {
            pugi::xml_attribute a = format.attribute("outlineLevelRow");
            if (!a)
                a = format.append_attribute("outlineLevelRow");
            a.set_value(maxLevel);
        } else {
            format.remove_attribute("outlineLevelRow");
        }
    }
}

void Workbook::Impl::prepareWorkbookForSave()
{
    // The workbook recalculates every formula when it opens: our edits leave
    // cached results and the calculation chain out of date.
    pugi::xml_node root = workbookDoc.document_element();
    pugi::xml_node calc = childLocal(root, "calcPr");
    if (!calc)
        calc = insertInOrder(root, "calcPr",
                             {"oleSize", "customWorkbookViews", "pivotCaches", "smartTagPr", "smartTagTypes",
                              "webPublishing", "fileRecoveryPr", "webPublishObjects", "extLst"});
    pugi::xml_attribute full = calc.attribute("fullCalcOnLoad");
    if (!full)
        full = calc.append_attribute("fullCalcOnLoad");
    full.set_value("1");

    if (calcChainPath.empty())
        return;
    package.remove(calcChainPath);
    const std::string relsPath = relsPathOf(workbookPath);
    if (std::string *relsData = package.find(relsPath)) {
        pugi::xml_document rels;
        parsePart(rels, *relsData, relsPath);
        for (pugi::xml_node rel : rels.document_element().children())
            if (endsWith(rel.attribute("Type").value(), "/calcChain")) {
                rels.document_element().remove_child(rel);
                break;
            }
        *relsData = serialize(rels);
    }
    if (std::string *types = package.find("[Content_Types].xml")) {
        pugi::xml_document doc;
        parsePart(doc, *types, "[Content_Types].xml");
        const std::string partName = "/" + calcChainPath;
        for (pugi::xml_node o : doc.document_element().children())
            if (partName == o.attribute("PartName").value()) {
                doc.document_element().remove_child(o);
                break;
            }
        *types = serialize(doc);
    }
    calcChainPath.clear();
}

UnkeptPartError::UnkeptPartError(Kind kind, const std::string &part)
    : Error(QStringLiteral("the part %1 of the workbook cannot follow the rows that the report inserts or deletes")
                .arg(QString::fromStdString(part))),
      m_kind(kind),
      m_part(QString::fromStdString(part))
{
}

UnkeptPartError::UnkeptPartError(Kind kind, const std::string &part, const QString &message)
    : Error(message),
      m_kind(kind),
      m_part(QString::fromStdString(part))
{
}

Workbook::Workbook() : d(std::make_unique<Impl>()) {}
Workbook::~Workbook() = default;

std::unique_ptr<Workbook> Workbook::fromBytes(const QByteArray &bytes, const QString &sheetName)
{
    std::unique_ptr<Workbook> wb(new Workbook);
    wb->d->load(bytes, sheetName);
    return wb;
}

std::unique_ptr<Workbook> Workbook::fromFile(const QString &path, const QString &sheetName)
{
    return fromBytes(Package::readFile(path), sheetName);
}

QString Workbook::sheetName() const { return QString::fromStdString(d->sheetName); }

QStringList Workbook::sheetNames() const
{
    QStringList names;
    for (pugi::xml_node sheet : childLocal(d->workbookDoc.document_element(), "sheets").children())
        if (isLocal(sheet, "sheet"))
            names << textFromUtf8(sheet.attribute("name").value());
    return names;
}

void Workbook::setNumber(int row, int column, double value)
{
    Cell &c = d->cellAt(row, column);
    if (std::isfinite(value))
        d->setValueNumber(c, Cell::Kind::Number, value);
    else
        d->setValueText(c, Cell::Kind::Error, "#NUM!");
}

void Workbook::setNumbers(int row, int firstColumn, const double *values, int count)
{
    if (count < 1)
        return;
    d->checkCell(row, firstColumn);
    d->checkCell(row, firstColumn + count - 1);
    RowData &r = d->rowAt(row);
    for (int k = 0; k < count; ++k) {
        Cell &c = d->cellIn(r, firstColumn + k);
        if (std::isfinite(values[k]))
            d->setValueNumber(c, Cell::Kind::Number, values[k]);
        else
            d->setValueText(c, Cell::Kind::Error, "#NUM!");
    }
}

void Workbook::setText(int row, int column, const QString &text)
{
    setText(row, column, QStringView(text));
}

void Workbook::setText(int row, int column, QStringView text)
{
    Cell &c = d->cellAt(row, column);
    // Most texts go straight into the text store, without a copy on the way.
    const QStringView view = text.first(std::min<qsizetype>(text.size(), kMaxTextLength));
    char *room = d->texts.room(size_t(view.size()) * 3);
    const ptrdiff_t length = encodePlainCellText(view, room);
    if (length < 0) {
        d->setValueText(c, Cell::Kind::InlineString, encodeCellText(text));
        return;
    }
    c.formula = 0;
    c.arrayFormula = false;
    c.richInline = false;
    c.otherAttributes = false;
    c.kind = Cell::Kind::InlineString;
    c.text = d->texts.commit(room, size_t(length), c.text);
}

void Workbook::setFormula(int row, int column, const QString &formula)
{
    Cell &c = d->cellAt(row, column);
    const unsigned slot = c.formula ? c.formula : c.text;
    d->setValueNumber(c, Cell::Kind::Empty, 0); // no cached result: computed when the workbook opens
    c.text = 0;
    c.formula = d->store(withXmlCharacters(formula, kReplacement).toStdString(), slot);
}

void Workbook::setBoolean(int row, int column, bool value)
{
    d->setValueNumber(d->cellAt(row, column), Cell::Kind::Boolean, value ? 1 : 0);
}

void Workbook::setError(int row, int column, const QString &errorText)
{
    d->setValueText(d->cellAt(row, column), Cell::Kind::Error, withXmlCharacters(errorText, kReplacement).toStdString());
}

void Workbook::clearValue(int row, int column)
{
    d->checkCell(row, column);
    RowData *r = d->rows.find(row);
    if (!r)
        return;
    for (Cell &c : r->cells)
        if (c.column == column)
            d->setValueNumber(c, Cell::Kind::Empty, 0);
}

void Workbook::setBold(int row, int column)
{
    Cell &cell = d->cellAt(row, column);
    d->loadStyles();
    const int style = cell.style;
    if (auto it = d->boldStyles.find(style); it != d->boldStyles.end()) {
        cell.style = it->second;
        return;
    }
    if (style < 0 || style >= int(d->xfs.size()))
        throw Error(QStringLiteral("the cell (%1, %2) has an unknown style").arg(row).arg(column));
    pugi::xml_node xf = d->xfs[size_t(style)];
    const int fontId = xf.attribute("fontId").as_int();
    if (fontId < 0 || fontId >= int(d->fonts.size()))
        throw Error(QStringLiteral("the cell (%1, %2) has an unknown font").arg(row).arg(column));
    if (isBoldStyle(style)) {
        d->boldStyles[style] = style;
        return;
    }
    int boldFont;
    if (auto it = d->boldFonts.find(fontId); it != d->boldFonts.end()) {
        boldFont = it->second;
    } else {
        pugi::xml_node font = d->fonts[size_t(fontId)];
        pugi::xml_node copy = font.parent().append_copy(font);
        for (pugi::xml_node b = childLocal(copy, "b"); b; b = childLocal(copy, "b"))
            copy.remove_child(b);
        const char *fontName = font.name();
        const char *colon = std::strchr(fontName, ':');
        const std::string bName = (colon ? std::string(fontName, size_t(colon - fontName + 1)) : std::string()) + "b";
        copy.prepend_child(bName.c_str());
        d->fonts.push_back(copy);
        boldFont = int(d->fonts.size()) - 1;
        d->boldFonts[fontId] = boldFont;
        if (pugi::xml_attribute count = copy.parent().attribute("count"))
            count.set_value(d->fonts.size());
    }
    pugi::xml_node newXf = xf.parent().append_copy(xf);
    newXf.attribute("fontId").set_value(boldFont);
    if (pugi::xml_attribute a = newXf.attribute("applyFont"))
        a.set_value("1");
    else
        newXf.append_attribute("applyFont").set_value("1");
    d->xfs.push_back(newXf);
    if (pugi::xml_attribute count = newXf.parent().attribute("count"))
        count.set_value(d->xfs.size());
    const int bold = int(d->xfs.size()) - 1;
    d->boldStyles[style] = bold;
    d->stylesChanged = true;
    cell.style = bold;
}

void Workbook::insertRows(int at, int count)
{
    if (at < 1 || at > kMaxRows || count < 1)
        throw Error(QStringLiteral("cannot insert %1 rows at row %2").arg(count).arg(at));
    if (d->rows.lastNumber() >= at && d->rows.lastNumber() + count > kMaxRows)
        throw Error(QStringLiteral("inserting %1 rows would push rows off the sheet").arg(count));

    // The new rows take the look of the row above: its style, height, outline
    // level and the styles of its cells, without values.
    RowData model = d->rows.blank();
    if (const RowData *above = d->rows.find(at - 1)) {
        model.style = above->style;
        model.height = above->height;
        model.customHeight = above->customHeight;
        model.outlineLevel = above->outlineLevel;
        model.otherAttributes = above->otherAttributes;
        for (const Cell &c : above->cells) {
            if (c.style == 0)
                continue;
            Cell blank;
            blank.column = c.column;
            blank.style = c.style;
            model.cells.push_back(std::move(blank));
        }
    }
    d->linked->apply(RowEdit::insert(at, count)); // first: a part that cannot follow leaves the rows
    d->rows.insert(at, count, model);
    d->adjustReferences(RowEdit::insert(at, count));
}

void Workbook::deleteRows(int first, int last)
{
    if (first < 1 || last < first || last > kMaxRows)
        throw Error(QStringLiteral("cannot delete rows %1 to %2").arg(first).arg(last));
    d->linked->apply(RowEdit::remove(first, last)); // first: a part that cannot follow leaves the rows
    d->rows.remove(first, last);
    d->adjustReferences(RowEdit::remove(first, last));
}

void Workbook::setRowHeight(int row, double points)
{
    d->checkCell(row, 1);
    if (!(points > 0 && points <= 409))
        throw Error(QStringLiteral("a row height of %1 points").arg(points));
    RowData &r = d->rowAt(row);
    // A text of its own: rows inserted after a row share the text of its height.
    r.height = d->store(QByteArray::number(points, 'g', 6).toStdString());
    r.customHeight = true;
}

void Workbook::groupRows(int first, int last)
{
    if (first < 1 || last < first || last > kMaxRows)
        throw Error(QStringLiteral("cannot group rows %1 to %2").arg(first).arg(last));
    for (int r = first; r <= last; ++r) {
        RowData &row = d->rowAt(r);
        row.outlineLevel = std::min(row.outlineLevel + 1, kMaxOutlineLevel);
    }
}

void Workbook::save(const QString &path, QTemporaryFile *temporary)
{
    d->prepareSheetForSave();
    d->prepareWorkbookForSave();
    const std::string frame = serialize(d->sheetDoc);
    const size_t marker = frame.find(kSheetDataMarker);
    if (marker == std::string::npos)
        throw Error(QStringLiteral("internal error: the cells part of the sheet is lost"));
    // The pieces: the frame up to the cells, the rows cut where about
    // kPieceBytes of XML were written since the last cut, then the rest of
    // the frame. Each piece of rows is written into a buffer of its own slot
    // (kept from one piece to the next: fresh memory costs page faults), and
    // several are written and deflated at once (Package::setPieces).
    std::vector<size_t> cuts{0}; // index of each piece's first row in d->rows
    {
        size_t estimate = 0, index = 0;
        for (const auto &[number, row] : d->rows) {
            if (estimate >= kPieceBytes) {
                cuts.push_back(index);
                estimate = 0;
            }
            estimate += 64;
            for (const Cell &c : row.cells)
                estimate += 40 + (c.text ? 24 + d->stored(c.text).size() : 0)
                    + (c.formula ? 8 + d->stored(c.formula).size() : 0);
            ++index;
        }
        cuts.push_back(index);
    }
    const std::string_view head = std::string_view(frame).substr(0, marker);
    const std::string_view tail = std::string_view(frame).substr(marker + std::strlen(kSheetDataMarker));
    const size_t rowPieces = cuts.size() - 1;
    const size_t slotCount = Package::pieceSlots();
    KeptBuffers outs(slotCount);
    const Impl &impl = *d;
    // The package calls this while it saves, below; the part is reset after.
    struct ResetPart
    {
        Impl &impl;
        ~ResetPart() { impl.package.set(impl.sheetPath, std::string()); } // the sheet lives in its rows
    } resetPart{*d};
    d->package.setPieces(d->sheetPath, rowPieces + 2, slotCount, [&](size_t piece, size_t slot) -> std::string_view {
        if (piece == 0)
            return head;
        if (piece > rowPieces)
            return tail;
        XmlOut &out = outs[slot];
        out.clear();
        out.room(kPieceBytes + kPieceBytes / 2); // in one go: a block that grows is remapped
        const auto &rows = impl.rows;
        for (auto it = rows.begin() + std::ptrdiff_t(cuts[piece - 1]), end = rows.begin() + std::ptrdiff_t(cuts[piece]);
             it != end; ++it)
            impl.writeRow(out, it->number, it->data);
        return out.view();
    });
    // The package keeps the template's parts; the edited ones replace theirs.
    d->package.set(d->workbookPath, serialize(d->workbookDoc));
    if (d->stylesChanged)
        d->package.set(d->stylesPath, serialize(d->stylesDoc));
    d->linked->writeInto();
    d->package.save(path, temporary);
}

const RowData *Workbook::row(int row) const
{
    return d->rows.find(row);
}

const Cell *Workbook::cell(int row, int column) const
{
    const RowData *r = this->row(row);
    if (!r)
        return nullptr;
    auto it = std::lower_bound(r->cells.begin(), r->cells.end(), column,
                               [](const Cell &x, int col) { return x.column < col; });
    return it != r->cells.end() && it->column == column ? &*it : nullptr;
}

int Workbook::lastRow() const
{
    for (auto it = d->rows.end(); it != d->rows.begin();) {
        --it;
        for (const Cell &c : it->data.cells)
            if (c.hasValue())
                return it->number;
    }
    return 0;
}

int Workbook::lastColumn() const
{
    int last = 0;
    for (const auto &[n, row] : d->rows)
        for (const Cell &c : row.cells)
            if (c.hasValue())
                last = std::max(last, int(c.column));
    return last;
}

QString Workbook::sharedString(int index) const
{
    d->loadSharedStrings();
    if (index < 0 || index >= int(d->sharedStrings.size()))
        return QString();
    return decodeCellText(d->sharedStrings[size_t(index)]);
}

QString Workbook::text(const Cell &cell) const
{
    switch (cell.kind) {
    case Cell::Kind::SharedString:
        return sharedString(int(cell.number));
    case Cell::Kind::InlineString:
        if (cell.richInline) {
            pugi::xml_document doc;
            const std::string wrapped = "<is>" + std::string(d->stored(cell.text)) + "</is>";
            doc.load_buffer(wrapped.data(), wrapped.size(), kParseOptions, pugi::encoding_utf8);
            return decodeCellText(collectText(doc.document_element()));
        }
        return decodeCellText(d->stored(cell.text));
    default: {
        const std::string_view t = d->stored(cell.text);
        return textFromUtf8(t);
    }
    }
}

std::string_view Workbook::storedText(unsigned id) const { return d->stored(id); }

std::string_view Workbook::arrayRange(const Cell &cell) const
{
    if (!cell.arrayFormula)
        return {};
    auto it = d->arrayRefs.find(cell.formula);
    return it == d->arrayRefs.end() ? std::string_view() : d->stored(it->second);
}

bool Workbook::isBoldStyle(int style) const
{
    d->loadStyles();
    if (style < 0 || style >= int(d->xfs.size()))
        return false;
    const int fontId = d->xfs[size_t(style)].attribute("fontId").as_int();
    if (fontId < 0 || fontId >= int(d->fonts.size()))
        return false;
    const pugi::xml_node b = childLocal(d->fonts[size_t(fontId)], "b");
    return b && (!b.attribute("val") || b.attribute("val").as_bool());
}

QString Workbook::fontName(int style) const
{
    d->loadStyles();
    if (style < 0 || style >= int(d->xfs.size()))
        return QString();
    const int fontId = d->xfs[size_t(style)].attribute("fontId").as_int();
    if (fontId < 0 || fontId >= int(d->fonts.size()))
        return QString();
    return textFromUtf8(childLocal(d->fonts[size_t(fontId)], "name").attribute("val").value());
}

double Workbook::fontSize(int style) const
{
    d->loadStyles();
    if (style < 0 || style >= int(d->xfs.size()))
        return 0;
    const int fontId = d->xfs[size_t(style)].attribute("fontId").as_int();
    if (fontId < 0 || fontId >= int(d->fonts.size()))
        return 0;
    return childLocal(d->fonts[size_t(fontId)], "sz").attribute("val").as_double();
}

double Workbook::columnWidth(int column) const
{
    const pugi::xml_node root = d->sheetDoc.document_element();
    for (pugi::xml_node col : childLocal(root, "cols").children())
        if (isLocal(col, "col") && col.attribute("width") && column >= col.attribute("min").as_int()
            && column <= col.attribute("max").as_int())
            return col.attribute("width").as_double();
    const pugi::xml_node format = childLocal(root, "sheetFormatPr");
    if (format.attribute("defaultColWidth"))
        return format.attribute("defaultColWidth").as_double();
    // Excel's standard column: 64 pixels of 7-pixel digits.
    return 64.0 / 7.0;
}

double Workbook::rowHeight(int row) const
{
    const RowData *r = this->row(row);
    if (!r || !r->height)
        return 0;
    const std::string_view height = d->stored(r->height);
    return QByteArray(height.data(), qsizetype(height.size())).toDouble();
}

QString Workbook::numberFormat(int style) const
{
    d->loadStyles();
    if (style < 0 || style >= int(d->xfs.size()))
        return QString();
    const int id = d->xfs[size_t(style)].attribute("numFmtId").as_int();
    for (pugi::xml_node f : childLocal(d->stylesDoc.document_element(), "numFmts").children())
        if (f.attribute("numFmtId").as_int() == id)
            return textFromUtf8(f.attribute("formatCode").value());
    return builtinNumberFormat(id);
}

namespace {
QStringList attributesOf(const pugi::xml_node &root, const char *element, const char *attribute)
{
    QStringList out;
    for (pugi::xml_node c = root.first_child(); c; c = nextInOrder(root, c, !isLocal(c, "sheetData"))) {
        if (isLocal(c, element))
            out << textFromUtf8(c.attribute(attribute).value());
    }
    return out;
}
} // namespace

QStringList Workbook::mergedRanges() const
{
    return attributesOf(d->sheetDoc.document_element(), "mergeCell", "ref");
}

QStringList Workbook::conditionalFormatRanges() const
{
    return attributesOf(d->sheetDoc.document_element(), "conditionalFormatting", "sqref");
}

QStringList Workbook::conditionalFormatFormulas() const
{
    QStringList out;
    for (pugi::xml_node cf : d->sheetDoc.document_element().children())
        if (isLocal(cf, "conditionalFormatting"))
            for (pugi::xml_node rule : cf.children())
                for (pugi::xml_node f : rule.children())
                    if (isLocal(f, "formula"))
                        out << textFromUtf8(elementText(f));
    return out;
}

QStringList Workbook::dataValidationRanges() const
{
    return attributesOf(d->sheetDoc.document_element(), "dataValidation", "sqref");
}

namespace {

constexpr const char *kPrintTitles = "_xlnm.Print_Titles";

// "$3:$4" (the "$" optional): the rows of a reference to whole rows.
bool parseWholeRows(std::string_view text, int &first, int &last)
{
    auto number = [](std::string_view t, int &n) {
        if (!t.empty() && t.front() == '$')
            t.remove_prefix(1);
        const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
        return ec == std::errc() && end == t.data() + t.size() && n > 0;
    };
    const size_t colon = text.find(':');
    return colon != std::string_view::npos && number(text.substr(0, colon), first)
        && number(text.substr(colon + 1), last);
}

// The reference of a part after its sheet ("$3:$3" of "'A b'!$3:$3").
std::string_view afterSheet(std::string_view part)
{
    const size_t bang = part.rfind('!');
    return bang == std::string_view::npos ? part : part.substr(bang + 1);
}

// The sheet as a reference names it: quoted unless it is a plain name.
std::string sheetQualifier(const std::string &sheet)
{
    bool plain = !sheet.empty() && !(sheet.front() >= '0' && sheet.front() <= '9');
    for (char c : sheet)
        plain = plain && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_');
    if (plain)
        return sheet + '!';
    std::string quoted = "'";
    for (char c : sheet) {
        quoted += c;
        if (c == '\'')
            quoted += '\'';
    }
    return quoted + "'!";
}

// Paper sizes of the page set-up (its paperSize), in points: A4 (9) and
// Letter (1, the default).
std::pair<double, double> paperPoints(int paperSize)
{
    if (paperSize == 9)
        return {595.28, 841.89};
    return {612.0, 792.0};
}

} // namespace

std::pair<int, int> Workbook::printTitleRows() const
{
    for (pugi::xml_node n : childLocal(d->workbookDoc.document_element(), "definedNames").children()) {
        if (!isLocal(n, "definedName") || std::strcmp(n.attribute("name").value(), kPrintTitles) != 0
            || n.attribute("localSheetId").as_int(-1) != d->sheetIndex)
            continue;
        for (const std::string &part : referenceParts(elementText(n))) {
            int first = 0, last = 0;
            if (parseWholeRows(afterSheet(part), first, last))
                return {first, last};
        }
    }
    return {0, 0};
}

void Workbook::setPrintTitleRows(int first, int last)
{
    if (first < 0 || (first > 0 && (last < first || last > kMaxRows)))
        throw Error(QStringLiteral("cannot repeat rows %1 to %2 on every page").arg(first).arg(last));
    pugi::xml_node root = d->workbookDoc.document_element();
    pugi::xml_node names = childLocal(root, "definedNames");
    pugi::xml_node name;
    for (pugi::xml_node n : names.children())
        if (isLocal(n, "definedName") && std::strcmp(n.attribute("name").value(), kPrintTitles) == 0
            && n.attribute("localSheetId").as_int(-1) == d->sheetIndex)
            name = n;
    // The repeated columns stay, the rows go or come.
    std::string text;
    if (name) {
        for (const std::string &part : referenceParts(elementText(name))) {
            int a = 0, b = 0;
            if (parseWholeRows(afterSheet(part), a, b))
                continue;
            text += (text.empty() ? "" : ",") + part;
        }
    }
    if (first > 0)
        text += (text.empty() ? "" : ",") + sheetQualifier(d->sheetName) + '$' + std::to_string(first) + ":$"
            + std::to_string(last);
    if (text.empty()) {
        if (name) {
            names.remove_child(name);
            if (!childLocal(names, "definedName"))
                root.remove_child(names);
        }
        return;
    }
    if (!name) {
        if (!names)
            names = insertInOrder(root, "definedNames",
                                  {"calcPr", "oleSize", "customWorkbookViews", "pivotCaches", "smartTagPr",
                                   "smartTagTypes", "webPublishing", "fileRecoveryPr", "webPublishObjects", "extLst"});
        name = names.append_child((prefixOf(root) + "definedName").c_str());
        name.append_attribute("name").set_value(kPrintTitles);
        name.append_attribute("localSheetId").set_value(d->sheetIndex);
    }
    setElementText(name, text);
}

std::vector<int> Workbook::rowBreaks() const
{
    std::vector<int> rows;
    for (pugi::xml_node brk : childLocal(d->sheetDoc.document_element(), "rowBreaks").children())
        if (isLocal(brk, "brk"))
            rows.push_back(brk.attribute("id").as_int() + 1); // the break lies above row id + 1
    std::sort(rows.begin(), rows.end());
    return rows;
}

void Workbook::setRowBreaks(const std::vector<int> &rows)
{
    for (int r : rows)
        if (r < 2 || r > kMaxRows)
            throw Error(QStringLiteral("cannot begin a page at row %1").arg(r));
    pugi::xml_node root = d->sheetDoc.document_element();
    pugi::xml_node breaks = childLocal(root, "rowBreaks");
    if (rows.empty()) {
        if (breaks)
            root.remove_child(breaks);
        return;
    }
    if (!breaks)
        breaks = insertInOrder(root, "rowBreaks",
                               {"colBreaks", "customProperties", "cellWatches", "ignoredErrors", "smartTags", "drawing",
                                "legacyDrawing", "legacyDrawingHF", "drawingHF", "picture", "oleObjects", "controls",
                                "webPublishItems", "tableParts", "extLst"});
    while (pugi::xml_node c = breaks.first_child())
        breaks.remove_child(c);
    std::vector<int> sorted = rows;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    for (int r : sorted) {
        pugi::xml_node brk = breaks.append_child((d->prefix + "brk").c_str());
        brk.append_attribute("id").set_value(r - 1);
        brk.append_attribute("max").set_value(16383);
        brk.append_attribute("man").set_value(1);
    }
    for (const char *a : {"count", "manualBreakCount"}) {
        pugi::xml_attribute at = breaks.attribute(a);
        if (!at)
            at = breaks.append_attribute(a);
        at.set_value(sorted.size());
    }
}

std::vector<int> Workbook::pageStarts(int lastRow, double spare) const
{
    const pugi::xml_node root = d->sheetDoc.document_element();
    const pugi::xml_node setup = childLocal(root, "pageSetup");
    const pugi::xml_node margins = childLocal(root, "pageMargins");
    const auto [shortSide, longSide] = paperPoints(setup.attribute("paperSize").as_int(1));
    const bool landscape = std::strcmp(setup.attribute("orientation").value(), "landscape") == 0;
    const double scale = setup.attribute("scale").as_double(100) / 100;
    const double paper = landscape ? shortSide : longSide;
    const double room = (paper - 72 * (margins.attribute("top").as_double(0.75) + margins.attribute("bottom").as_double(0.75)))
                            / scale
                        - spare;
    const double defaultHeight = childLocal(root, "sheetFormatPr").attribute("defaultRowHeight").as_double(15);
    auto height = [&](int r) {
        const RowData *row = d->rows.find(r);
        if (row && row->hidden)
            return 0.0;
        const double own = rowHeight(r);
        return own > 0 ? own : defaultHeight;
    };
    const auto [titleFirst, titleLast] = printTitleRows();
    double titles = 0;
    for (int r = titleFirst; titleFirst > 0 && r <= titleLast; ++r)
        titles += height(r);
    const std::vector<int> manual = rowBreaks();

    std::vector<int> starts{1};
    double used = 0;
    for (int r = 1; r <= lastRow; ++r) {
        const double h = height(r);
        const bool byHand = std::binary_search(manual.begin(), manual.end(), r);
        if (r > starts.back() && (byHand || used + h > room)) {
            starts.push_back(r);
            used = titleFirst > 0 && r > titleLast ? titles : 0;
        }
        used += h;
    }
    return starts;
}

QList<QPair<QString, QString>> Workbook::definedNames() const
{
    QList<QPair<QString, QString>> out;
    for (pugi::xml_node n : childLocal(d->workbookDoc.document_element(), "definedNames").children())
        if (isLocal(n, "definedName"))
            out.append({textFromUtf8(n.attribute("name").value()), textFromUtf8(elementText(n))});
    return out;
}

QString Workbook::sheetAttribute(const char *element, const char *attribute) const
{
    const pugi::xml_node n = findLocal(d->sheetDoc.document_element(), element);
    return textFromUtf8(n.attribute(attribute).value());
}

QString Workbook::workbookAttribute(const char *element, const char *attribute) const
{
    const pugi::xml_node n = findLocal(d->workbookDoc.document_element(), element);
    return textFromUtf8(n.attribute(attribute).value());
}

bool Workbook::date1904() const
{
    const std::string_view flag = childLocal(d->workbookDoc.document_element(), "workbookPr").attribute("date1904").value();
    return flag == "1" || flag == "true";
}

double Workbook::dateSerial(const QDate &date) const
{
    return double((date1904() ? QDate(1904, 1, 1) : QDate(1899, 12, 30)).daysTo(date));
}

bool Workbook::hasPart(const QString &name) const
{
    const std::string *p = d->package.find(name.toStdString());
    return p != nullptr;
}

} // namespace xlsx
