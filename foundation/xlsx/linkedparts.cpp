#include "foundation/xlsx/linkedparts.h"

#include "foundation/xlsx/workbook.h"
#include "foundation/xlsx/xmlpart.h"
#include "foundation/xlsx/xmltree.h"

#include <pugixml.hpp>

#include <algorithm>
#include <charconv>
#include <cctype>
#include <cstring>
#include <map>

namespace xlsx {
namespace {

constexpr std::string_view kChartType = "application/vnd.openxmlformats-officedocument.drawingml.chart+xml";
constexpr std::string_view kChartExType = "application/vnd.ms-office.chartex+xml";
constexpr std::string_view kPivotCacheType
    = "application/vnd.openxmlformats-officedocument.spreadsheetml.pivotCacheDefinition+xml";

bool sameName(std::string_view a, std::string_view b)
{
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// A part of XML parsed for editing; written again only when it changed.
struct Doc
{
    std::string path;
    pugi::xml_document doc;
    bool changed = false;

    pugi::xml_node root() const { return doc.document_element(); }
};

std::unique_ptr<Doc> parsed(const Package &package, const std::string &path)
{
    const std::string *data = package.find(path);
    if (!data)
        return nullptr;
    auto doc = std::make_unique<Doc>();
    doc->path = path;
    parsePart(doc->doc, *data, path);
    return doc;
}

// Sets the attribute to value when it differs; true when it did.
bool setIfOther(pugi::xml_attribute a, const std::string &value)
{
    if (value == a.value())
        return false;
    a.set_value(value.c_str());
    return true;
}

// The formula of an element moved with the rows of `sheet`; true when it changed.
bool moveFormulaText(pugi::xml_node element, const RowEdit &edit, const std::string &sheet, bool unqualifiedIsSheet)
{
    const std::string text = elementText(element);
    const std::string moved = adjustFormula(text, edit, sheet, unqualifiedIsSheet);
    if (moved == text)
        return false;
    setElementText(element, moved);
    return true;
}

// The first and last row of a range ("J4:J11", "C12"); false when it is none.
bool rowsOf(std::string_view range, int &first, int &last)
{
    const size_t colon = range.find(':');
    int column = 0;
    if (!parseCellName(range.substr(0, colon), first, column))
        return false;
    last = first;
    return colon == std::string_view::npos || parseCellName(range.substr(colon + 1), last, column);
}

// A marker of a drawing (a corner of an anchor): a row counted from 0 and
// an offset into it. The marker after the edit; a marker inside rows that
// are gone moves to the top of the first row after them.
void moveMarker(long long &row0, long long &offset, bool isEnd, const RowEdit &edit)
{
    // An end on a row's top edge ends the row above: that row decides.
    const bool onEdge = isEnd && offset == 0 && row0 > 0;
    int row = int(onEdge ? row0 : row0 + 1);
    if (!edit.mapRow(row)) {
        row0 = edit.firstRow() - 1;
        offset = 0;
        return;
    }
    row0 = onEdge ? row : row - 1;
}

long long markerValue(const pugi::xml_node &marker, const char *name)
{
    long long v = 0;
    const std::string text = elementText(childLocal(marker, name));
    std::from_chars(text.data(), text.data() + text.size(), v);
    return v;
}

// The anchor of a drawing's object moved with the rows (twoCellAnchor and
// oneCellAnchor; an absolute one stays where it is on the page). An object
// anchored at two cells moves and grows with the rows inserted inside it,
// unless it is set to move only (editAs="oneCell"): then both corners move
// alike.
bool moveAnchor(pugi::xml_node anchor, const RowEdit &edit)
{
    const std::string_view editAs = anchor.attribute("editAs").value();
    if (editAs == "absolute")
        return false;
    pugi::xml_node from = childLocal(anchor, "from");
    pugi::xml_node to = childLocal(anchor, "to");
    if (!from)
        return false;
    long long fromRow = markerValue(from, "row"), fromOffset = markerValue(from, "rowOff");
    const long long oldFromRow = fromRow, oldFromOffset = fromOffset;
    moveMarker(fromRow, fromOffset, false, edit);
    bool changed = fromRow != oldFromRow || fromOffset != oldFromOffset;
    if (changed) {
        setElementText(childLocal(from, "row"), std::to_string(fromRow));
        if (fromOffset != oldFromOffset)
            setElementText(childLocal(from, "rowOff"), std::to_string(fromOffset));
    }
    if (!to || !childLocal(to, "row"))
        return changed;
    long long toRow = markerValue(to, "row"), toOffset = markerValue(to, "rowOff");
    const long long oldToRow = toRow, oldToOffset = toOffset;
    if (editAs == "oneCell")
        toRow += fromRow - oldFromRow;
    else
        moveMarker(toRow, toOffset, true, edit);
    if (toRow < fromRow || (toRow == fromRow && toOffset < fromOffset)) { // all of it gone: no height left
        toRow = fromRow;
        toOffset = fromOffset;
    }
    if (toRow != oldToRow) {
        setElementText(childLocal(to, "row"), std::to_string(toRow));
        changed = true;
    }
    if (toOffset != oldToOffset) {
        setElementText(childLocal(to, "rowOff"), std::to_string(toOffset));
        changed = true;
    }
    return changed;
}

// The whole numbers of a text with their places ("2, 15, 10, 10" -> 4).
struct NumberAt
{
    size_t begin, end;
    long long value;
};
std::vector<NumberAt> numbersIn(std::string_view text)
{
    std::vector<NumberAt> out;
    size_t i = 0;
    while (i < text.size()) {
        if (std::isdigit(static_cast<unsigned char>(text[i])) || (text[i] == '-' && i + 1 < text.size()
                                                                   && std::isdigit(static_cast<unsigned char>(text[i + 1])))) {
            NumberAt n{i, i, 0};
            const auto [end, ec] = std::from_chars(text.data() + i, text.data() + text.size(), n.value);
            n.end = size_t(end - text.data());
            out.push_back(n);
            i = n.end;
        } else {
            ++i;
        }
    }
    return out;
}

constexpr std::string_view kVmlNamespace = "urn:schemas-microsoft-com:vml";
constexpr std::string_view kExcelNamespace = "urn:schemas-microsoft-com:office:excel";

bool isVmlNameChar(char c)
{
    return !std::isspace(static_cast<unsigned char>(c)) && c != '>' && c != '/' && c != '=' && c != '<';
}

// The prefixes that declarations anywhere in the VML text bind to the
// namespace (empty for the default namespace): programs choose their own
// ("v:", "ns0:"). VML that declares none uses the usual one (`usual`).
std::vector<std::string> prefixesOf(const std::string &vml, std::string_view uri, const char *usual)
{
    std::vector<std::string> out;
    for (size_t at = vml.find("xmlns"); at != std::string::npos; at = vml.find("xmlns", at + 5)) {
        size_t p = at + 5;
        std::string prefix;
        if (p < vml.size() && vml[p] == ':') {
            const size_t begin = ++p;
            while (p < vml.size() && isVmlNameChar(vml[p]))
                ++p;
            prefix = vml.substr(begin, p - begin);
        }
        while (p < vml.size() && std::isspace(static_cast<unsigned char>(vml[p])))
            ++p;
        if (p >= vml.size() || vml[p] != '=')
            continue;
        ++p;
        while (p < vml.size() && std::isspace(static_cast<unsigned char>(vml[p])))
            ++p;
        if (p >= vml.size() || (vml[p] != '"' && vml[p] != '\''))
            continue;
        const size_t close = vml.find(vml[p], p + 1);
        if (close == std::string::npos)
            break;
        if (std::string_view(vml).substr(p + 1, close - p - 1) == uri
            && std::find(out.begin(), out.end(), prefix) == out.end())
            out.push_back(prefix);
    }
    if (out.empty())
        out.emplace_back(usual);
    return out;
}

// The first start tag in [from, to) of an element `local` whose prefix is
// one of `prefixes`: where its "<" is, and its name; npos when none.
std::pair<size_t, std::string_view> findTag(const std::string &vml, size_t from, size_t to,
                                           const std::vector<std::string> &prefixes, std::string_view local)
{
    for (size_t lt = vml.find('<', from); lt != std::string::npos && lt < to; lt = vml.find('<', lt + 1)) {
        size_t end = lt + 1;
        while (end < vml.size() && isVmlNameChar(vml[end]))
            ++end;
        const std::string_view name = std::string_view(vml).substr(lt + 1, end - lt - 1);
        const size_t colon = name.find(':');
        const std::string_view prefix = colon == std::string_view::npos ? std::string_view() : name.substr(0, colon);
        const std::string_view rest = colon == std::string_view::npos ? name : name.substr(colon + 1);
        if (rest == local && std::find(prefixes.begin(), prefixes.end(), prefix) != prefixes.end())
            return {lt, name};
    }
    return {std::string::npos, {}};
}

// The text of the first element `local` (of one of the prefixes) in [from,
// to): where it begins and ends; npos when there is none.
std::pair<size_t, size_t> textOf(const std::string &vml, size_t from, size_t to,
                                 const std::vector<std::string> &prefixes, std::string_view local)
{
    const auto [tag, name] = findTag(vml, from, to, prefixes, local);
    if (tag == std::string::npos)
        return {std::string::npos, 0};
    const size_t gt = vml.find('>', tag + 1 + name.size());
    if (gt == std::string::npos || gt >= to || vml[gt - 1] == '/')
        return {std::string::npos, 0};
    const size_t lt = vml.find('<', gt + 1);
    if (lt == std::string::npos || lt > to)
        return {std::string::npos, 0};
    return {gt + 1, lt};
}

// The legacy VML shapes of the filled sheet's notes and controls, edited as
// text: spreadsheet programs write VML that is no well-formed XML. Its
// elements are known by their namespaces, whatever prefixes the program
// bound to them. A shape (<v:shape> ... </v:shape>) with a client data
// block moves with its row: the rows of its anchor (<x:Anchor>: left
// column, offset, top row, offset, right column, offset, bottom row,
// offset) move alike, by as much as its top row (a note's box moves and
// keeps its size), and a note's row (<x:Row>, counted from 0) with them; a
// note whose row is gone goes.
void moveVmlShapes(std::string &vml, const RowEdit &edit)
{
    const std::vector<std::string> vmlPrefixes = prefixesOf(vml, kVmlNamespace, "v");
    const std::vector<std::string> excel = prefixesOf(vml, kExcelNamespace, "x");
    size_t at = 0;
    while (true) {
        const auto [start, name] = findTag(vml, at, vml.size(), vmlPrefixes, "shape");
        if (start == std::string::npos)
            break;
        const size_t gt = vml.find('>', start);
        if (gt == std::string::npos)
            break;
        if (vml[gt - 1] == '/') { // a shape without content
            at = gt;
            continue;
        }
        const size_t close = vml.find("</" + std::string(name) + ">", gt);
        if (close == std::string::npos)
            break;
        size_t end = close + name.size() + 3;
        at = end;
        const auto [rowBegin, rowEnd] = textOf(vml, start, end, excel, "Row");
        long long noteRow = -1;
        if (rowBegin != std::string::npos) {
            const std::vector<NumberAt> n = numbersIn(std::string_view(vml).substr(rowBegin, rowEnd - rowBegin));
            if (n.size() == 1)
                noteRow = n.front().value;
        }
        const auto [anchorBegin, anchorEnd] = textOf(vml, start, end, excel, "Anchor");
        std::vector<NumberAt> anchor;
        if (anchorBegin != std::string::npos)
            anchor = numbersIn(std::string_view(vml).substr(anchorBegin, anchorEnd - anchorBegin));
        if (anchor.size() != 8)
            anchor.clear();
        // How far the shape moves: as its note's row, else as its top row.
        long long delta = 0;
        if (noteRow >= 0) {
            int row = int(noteRow + 1);
            if (!edit.mapRow(row)) {
                size_t cut = end;
                while (cut < vml.size() && (vml[cut] == '\r' || vml[cut] == '\n'))
                    ++cut;
                vml.erase(start, cut - start);
                at = start;
                continue;
            }
            delta = row - 1 - noteRow;
        } else if (!anchor.empty()) {
            long long top = anchor[2].value, offset = anchor[3].value;
            moveMarker(top, offset, false, edit);
            delta = top - anchor[2].value;
        }
        if (delta == 0)
            continue;
        // The numbers replaced from the back, so that the places in front stay right.
        std::vector<std::pair<NumberAt, size_t>> edits; // a number and where its text begins
        if (!anchor.empty()) {
            edits.push_back({anchor[2], anchorBegin});
            edits.push_back({anchor[6], anchorBegin});
        }
        if (noteRow >= 0)
            edits.push_back({NumberAt{0, rowEnd - rowBegin, noteRow}, rowBegin});
        std::sort(edits.begin(), edits.end(),
                  [](const auto &x, const auto &y) { return x.second + x.first.begin > y.second + y.first.begin; });
        std::string shape = vml.substr(start, end - start);
        for (const auto &[number, base] : edits)
            shape.replace(base + number.begin - start, number.end - number.begin,
                          std::to_string(std::max(0LL, number.value + delta)));
        vml.replace(start, end - start, shape);
        at = start + shape.size();
    }
}

// The items of a list that each belong to a cell (the notes of a comments
// part, threaded comments) moved with its row by their "ref"; an item whose
// cell is gone goes.
void moveCellItems(Doc &part, pugi::xml_node list, const char *item, const RowEdit &edit)
{
    std::vector<pugi::xml_node> gone;
    for (pugi::xml_node c : list.children()) {
        if (!isLocal(c, item))
            continue;
        const std::string moved = adjustRangeList(c.attribute("ref").value(), edit);
        if (moved.empty())
            gone.push_back(c);
        else
            part.changed |= setIfOther(c.attribute("ref"), moved);
    }
    for (pugi::xml_node c : gone)
        list.remove_child(c);
    part.changed |= !gone.empty();
}

// A shape's text taken from a cell (textlink) in a drawing; unqualified
// references name the drawing's own sheet when unqualifiedIsSheet.
void moveTextLinks(Doc &drawing, const RowEdit &edit, const std::string &sheet, bool unqualifiedIsSheet)
{
    const pugi::xml_node root = drawing.root();
    for (pugi::xml_node n = root; n; n = nextInOrder(root, n))
        if (n.type() == pugi::node_element && n.attribute("textlink"))
            drawing.changed |= setIfOther(n.attribute("textlink"), adjustFormula(n.attribute("textlink").value(),
                                                                                edit, sheet, unqualifiedIsSheet));
}

} // namespace

struct LinkedParts::Impl
{
    Package &package;
    Sheet filled;
    std::vector<Sheet> others;
    std::vector<Name> names;

    // Of the filled sheet, through its relationships.
    std::string drawingPath;
    std::vector<std::string> vmlPaths;
    std::vector<std::string> commentsPaths;
    std::vector<std::string> threadedPaths;
    std::vector<std::string> pivotTablePaths;
    std::vector<std::unique_ptr<Doc>> tables;
    // Of the package, through the content types.
    std::vector<std::string> chartPaths;

    bool loaded = false;
    std::unique_ptr<Doc> drawing;
    std::vector<std::unique_ptr<Doc>> comments;
    std::vector<std::unique_ptr<Doc>> threaded;
    std::vector<std::unique_ptr<Doc>> pivotTables;
    std::vector<std::unique_ptr<Doc>> charts;
    std::vector<std::unique_ptr<Doc>> sheets; // the other sheets with formulas, hyperlinks or thresholds
    std::vector<std::string> sheetNames;      // of `sheets`
    // Of the other sheets, through their relationships: the drawings with
    // shapes whose text is a cell's, the tables with formulas.
    std::vector<std::unique_ptr<Doc>> otherDrawings;
    std::vector<std::unique_ptr<Doc>> otherTables;
    // The relationships of the sheets with links into the workbook ("#Sheet1!C12").
    std::vector<std::unique_ptr<Doc>> linkRels;
    std::vector<bool> linkRelsOwn; // of `linkRels`: the filled sheet's (a cell without a sheet is its)

    Impl(Package &p, Sheet f, std::vector<Sheet> o, std::vector<Name> n)
        : package(p), filled(std::move(f)), others(std::move(o)), names(std::move(n))
    {
    }

    bool nameOnSheet(std::string_view name) const;
    void find();
    void load();
    void loadRelated(const Sheet &sheet, bool own);
    void expandSharedFormulas(Doc &sheet) const;
    void moveTable(Doc &table, const RowEdit &edit);
    bool moveOtherSheet(Doc &sheet, const RowEdit &edit) const;
};

bool LinkedParts::Impl::nameOnSheet(std::string_view name) const
{
    return std::any_of(names.begin(), names.end(), [&](const Name &n) {
        return sameName(n.name, name) && refersToSheet(n.formula, filled.name, false);
    });
}

void LinkedParts::Impl::find()
{
    if (const std::string *rels = package.find(relsPathOf(filled.path))) {
        pugi::xml_document doc;
        parsePart(doc, *rels, relsPathOf(filled.path));
        for (pugi::xml_node rel : doc.document_element().children()) {
            if (!isLocal(rel, "Relationship") || std::string_view(rel.attribute("TargetMode").value()) == "External")
                continue;
            const std::string_view type = rel.attribute("Type").value();
            const std::string target = resolveTarget(filled.path, rel.attribute("Target").value());
            if (!package.find(target))
                continue;
            if (endsWith(type, "/drawing"))
                drawingPath = target;
            else if (endsWith(type, "/vmlDrawing"))
                vmlPaths.push_back(target);
            else if (endsWith(type, "/comments"))
                commentsPaths.push_back(target);
            else if (endsWith(type, "/threadedComment"))
                threadedPaths.push_back(target);
            else if (endsWith(type, "/pivotTable"))
                pivotTablePaths.push_back(target);
            else if (endsWith(type, "/table"))
                tables.push_back(parsed(package, target));
        }
    }
    std::vector<std::string> pivotCaches;
    std::vector<std::string> chartExPaths;
    // Read only when it names a chart or a pivot cache at all (the program's
    // own templates hold neither).
    const std::string *types = package.find("[Content_Types].xml");
    if (types && types->find("chart") == std::string::npos && types->find("pivotCache") == std::string::npos)
        types = nullptr;
    if (types) {
        pugi::xml_document doc;
        parsePart(doc, *types, "[Content_Types].xml");
        for (pugi::xml_node o : doc.document_element().children()) {
            if (!isLocal(o, "Override"))
                continue;
            const std::string_view type = o.attribute("ContentType").value();
            std::string part = o.attribute("PartName").value();
            if (!part.empty() && part.front() == '/')
                part.erase(0, 1);
            if (!package.find(part))
                continue;
            if (type == kChartType)
                chartPaths.push_back(part);
            else if (type == kChartExType)
                chartExPaths.push_back(part);
            else if (type == kPivotCacheType)
                pivotCaches.push_back(part);
        }
    }
    // A chart of the newer kind keeps its data in the part beside its
    // references: one over the filled sheet would show the template's.
    for (const std::string &path : chartExPaths) {
        const std::unique_ptr<Doc> chart = parsed(package, path);
        for (pugi::xml_node n = chart->root(); n; n = nextInOrder(chart->root(), n))
            if (isLocal(n, "f") && refersToSheet(elementText(n), filled.name, false))
                throw UnkeptPartError(UnkeptPartError::Kind::Chart, path);
    }
    for (const std::string &path : pivotCaches) {
        const std::unique_ptr<Doc> cache = parsed(package, path);
        const pugi::xml_node source = childLocal(childLocal(cache->root(), "cacheSource"), "worksheetSource");
        if (!source)
            continue;
        bool onSheet = false;
        bool otherWorkbook = false;
        for (pugi::xml_attribute a : source.attributes())
            otherWorkbook = otherWorkbook || std::strcmp(localName(a.name()), "id") == 0;
        if (otherWorkbook)
            continue;
        if (source.attribute("sheet")) {
            onSheet = sameName(source.attribute("sheet").value(), filled.name);
        } else if (const std::string_view name = source.attribute("name").value(); !name.empty()) {
            onSheet = nameOnSheet(name);
            for (const auto &table : tables)
                onSheet = onSheet || sameName(table->root().attribute("name").value(), name)
                    || sameName(table->root().attribute("displayName").value(), name);
        }
        if (onSheet)
            throw UnkeptPartError(UnkeptPartError::Kind::PivotTable, path);
    }
}

void LinkedParts::Impl::load()
{
    if (loaded)
        return;
    loaded = true;
    if (!drawingPath.empty())
        drawing = parsed(package, drawingPath);
    for (const std::string &p : commentsPaths)
        comments.push_back(parsed(package, p));
    for (const std::string &p : threadedPaths)
        threaded.push_back(parsed(package, p));
    for (const std::string &p : pivotTablePaths)
        pivotTables.push_back(parsed(package, p));
    for (const std::string &p : chartPaths)
        charts.push_back(parsed(package, p));
    loadRelated(filled, true);
    for (const Sheet &s : others) {
        const std::string *data = package.find(s.path);
        if (!data)
            continue;
        loadRelated(s, false);
        // A sheet without formulas (of cells, conditional formats and
        // validations: <f>, <xm:f>, <formula1>), hyperlinks and thresholds
        // of colour scales and data bars names no rows of another.
        if (data->find("f>") == std::string::npos && data->find("formula") == std::string::npos
            && data->find("location") == std::string::npos && data->find("cfvo") == std::string::npos)
            continue;
        sheets.push_back(parsed(package, s.path));
        sheetNames.push_back(s.name);
        expandSharedFormulas(*sheets.back());
    }
}

// The parts of a sheet, through its relationships, that may name the
// filled sheet's rows beside the sheet itself: links stored as
// relationships (as openpyxl writes an internal link: Target="#Sheet1!C12")
// and, of another sheet, the shapes of its drawings whose text is a cell's
// and its tables' formulas.
void LinkedParts::Impl::loadRelated(const Sheet &sheet, bool own)
{
    const std::string relsPath = relsPathOf(sheet.path);
    std::unique_ptr<Doc> rels = parsed(package, relsPath);
    if (!rels)
        return;
    bool links = false;
    for (pugi::xml_node rel : rels->root().children()) {
        if (!isLocal(rel, "Relationship"))
            continue;
        const std::string_view type = rel.attribute("Type").value();
        const std::string_view target = rel.attribute("Target").value();
        if (endsWith(type, "/hyperlink")) {
            links = links || target.starts_with('#');
            continue;
        }
        if (own || std::string_view(rel.attribute("TargetMode").value()) == "External")
            continue;
        const std::string path = resolveTarget(sheet.path, std::string(target));
        const std::string *data = package.find(path);
        if (endsWith(type, "/drawing") && data && data->find("textlink") != std::string::npos)
            otherDrawings.push_back(parsed(package, path));
        else if (endsWith(type, "/table") && data && data->find("Formula") != std::string::npos)
            otherTables.push_back(parsed(package, path));
    }
    if (links) {
        linkRels.push_back(std::move(rels));
        linkRelsOwn.push_back(own);
    }
}

// A shared formula of another sheet over the filled sheet becomes a formula
// of its own in each of its cells, so that each moves with the rows as its
// own references say.
void LinkedParts::Impl::expandSharedFormulas(Doc &sheet) const
{
    struct Master
    {
        int row, column;
        std::string formula;
    };
    std::map<std::string, Master> expanded;
    const pugi::xml_node data = childLocal(sheet.root(), "sheetData");
    int rowNumber = 0;
    for (pugi::xml_node row : data.children()) {
        if (!isLocal(row, "row"))
            continue;
        rowNumber = row.attribute("r") ? row.attribute("r").as_int() : rowNumber + 1;
        int column = 0;
        for (pugi::xml_node c : row.children()) {
            if (!isLocal(c, "c"))
                continue;
            int r = rowNumber, k = column + 1;
            if (c.attribute("r"))
                parseCellName(c.attribute("r").value(), r, k);
            column = k;
            pugi::xml_node f = childLocal(c, "f");
            if (!f || std::string_view(f.attribute("t").value()) != "shared")
                continue;
            const std::string si = f.attribute("si").value();
            const std::string text = elementText(f);
            if (!text.empty()) {
                if (!refersToSheet(text, filled.name, false))
                    continue;
                expanded[si] = {r, k, text};
            } else if (auto it = expanded.find(si); it != expanded.end()) {
                setElementText(f, adjustFormula(it->second.formula,
                                                RowEdit::translate(r - it->second.row, k - it->second.column),
                                                filled.name, false));
            } else {
                continue;
            }
            f.remove_attribute("t");
            f.remove_attribute("si");
            f.remove_attribute("ref");
            sheet.changed = true;
        }
    }
}

void LinkedParts::Impl::moveTable(Doc &table, const RowEdit &edit)
{
    const pugi::xml_node root = table.root();
    const std::string ref = root.attribute("ref").value();
    const std::string moved = adjustRangeList(ref, edit);
    int first = 0, last = 0;
    const int header = root.attribute("headerRowCount").as_int(1);
    const int totals = root.attribute("totalsRowCount").as_int(0);
    if (moved.empty() || !rowsOf(moved, first, last) || last - first + 1 < header + totals + 1)
        throw UnkeptPartError(UnkeptPartError::Kind::Table, table.path);
    // The range, the filter's, the sort's and its conditions', and the
    // formulas of calculated columns.
    for (pugi::xml_node n = root; n; n = nextInOrder(root, n)) {
        if (n.type() != pugi::node_element)
            continue;
        if (pugi::xml_attribute a = n.attribute("ref"))
            table.changed |= setIfOther(a, adjustRangeList(a.value(), edit));
        if (isLocal(n, "calculatedColumnFormula") || isLocal(n, "totalsRowFormula"))
            table.changed |= moveFormulaText(n, edit, filled.name, true);
    }
}

bool LinkedParts::Impl::moveOtherSheet(Doc &sheet, const RowEdit &edit) const
{
    bool changed = false;
    const pugi::xml_node root = sheet.root();
    for (pugi::xml_node n = root; n; n = nextInOrder(root, n)) {
        if (n.type() != pugi::node_element)
            continue;
        if (isFormulaElement(n))
            changed |= moveFormulaText(n, edit, filled.name, false);
        else if (isLocal(n, "hyperlink") && n.attribute("location"))
            changed |= setIfOther(n.attribute("location"),
                                  adjustFormula(n.attribute("location").value(), edit, filled.name, false));
        else if (isLocal(n, "cfvo") && n.attribute("val")) // a threshold of a colour scale or a data bar
            changed |= setIfOther(n.attribute("val"),
                                  adjustFormula(n.attribute("val").value(), edit, filled.name, false));
    }
    return changed;
}

LinkedParts::LinkedParts(Package &package, Sheet filled, std::vector<Sheet> others, std::vector<Name> names)
    : d(std::make_unique<Impl>(package, std::move(filled), std::move(others), std::move(names)))
{
    d->find();
}

LinkedParts::~LinkedParts() = default;

void LinkedParts::apply(const RowEdit &edit)
{
    d->load();
    for (const auto &pivot : d->pivotTables) {
        const pugi::xml_attribute ref = childLocal(pivot->root(), "location").attribute("ref");
        if (adjustRangeList(ref.value(), edit) != ref.value())
            throw UnkeptPartError(UnkeptPartError::Kind::PivotTable, pivot->path);
    }
    for (const auto &table : d->tables)
        d->moveTable(*table, edit);

    for (const auto &part : d->comments)
        moveCellItems(*part, childLocal(part->root(), "commentList"), "comment", edit);
    for (const auto &part : d->threaded)
        moveCellItems(*part, part->root(), "threadedComment", edit);
    for (const std::string &path : d->vmlPaths)
        if (std::string *vml = d->package.find(path))
            moveVmlShapes(*vml, edit);
    if (d->drawing) {
        const pugi::xml_node root = d->drawing->root();
        for (pugi::xml_node n = root; n; n = nextInOrder(root, n)) {
            if (isLocal(n, "twoCellAnchor") || isLocal(n, "oneCellAnchor"))
                d->drawing->changed |= moveAnchor(n, edit);
        }
        moveTextLinks(*d->drawing, edit, d->filled.name, true);
    }
    for (const auto &drawing : d->otherDrawings)
        moveTextLinks(*drawing, edit, d->filled.name, false);
    for (const auto &table : d->otherTables) {
        const pugi::xml_node root = table->root();
        for (pugi::xml_node n = root; n; n = nextInOrder(root, n))
            if (isLocal(n, "calculatedColumnFormula") || isLocal(n, "totalsRowFormula"))
                table->changed |= moveFormulaText(n, edit, d->filled.name, false);
    }
    for (size_t i = 0; i < d->linkRels.size(); ++i) {
        Doc &rels = *d->linkRels[i];
        for (pugi::xml_node rel : rels.root().children()) {
            const pugi::xml_attribute target = rel.attribute("Target");
            if (!isLocal(rel, "Relationship") || !endsWith(rel.attribute("Type").value(), "/hyperlink")
                || !std::string_view(target.value()).starts_with('#'))
                continue;
            rels.changed |= setIfOther(
                target, '#' + adjustFormula(target.value() + 1, edit, d->filled.name, d->linkRelsOwn[i]));
        }
    }
    for (const auto &chart : d->charts)
        for (pugi::xml_node n = chart->root(); n; n = nextInOrder(chart->root(), n))
            if (isLocal(n, "f"))
                chart->changed |= moveFormulaText(n, edit, d->filled.name, false);
    for (const auto &sheet : d->sheets)
        sheet->changed |= d->moveOtherSheet(*sheet, edit);
}

void LinkedParts::writeInto()
{
    d->load();
    // The sheets that compute afresh when the workbook opens: the filled
    // one and every other with formulas, whose cached results go.
    std::vector<std::string> afresh{d->filled.name};
    for (size_t i = 0; i < d->sheets.size(); ++i) {
        Doc &sheet = *d->sheets[i];
        bool formulas = false;
        for (pugi::xml_node row : childLocal(sheet.root(), "sheetData").children())
            for (pugi::xml_node c : row.children()) {
                if (!isLocal(c, "c") || !childLocal(c, "f"))
                    continue;
                formulas = true;
                if (pugi::xml_node v = childLocal(c, "v")) {
                    c.remove_child(v);
                    c.remove_attribute("t");
                    sheet.changed = true;
                }
            }
        if (formulas)
            afresh.push_back(d->sheetNames[i]);
    }
    auto overAfresh = [&](const std::string &formula) {
        return std::any_of(afresh.begin(), afresh.end(), [&](const std::string &s) { return refersToSheet(formula, s, false); });
    };
    // The defined names over those sheets, also through other names.
    std::vector<std::string> afreshNames;
    auto namesAfresh = [&](const std::string &formula) {
        const std::vector<std::string> used = namesIn(formula);
        return std::any_of(used.begin(), used.end(), [&](const std::string &u) {
            return std::any_of(afreshNames.begin(), afreshNames.end(), [&](const std::string &a) { return sameName(a, u); });
        });
    };
    for (bool more = true; more;) {
        more = false;
        for (const Name &n : d->names)
            if (std::none_of(afreshNames.begin(), afreshNames.end(), [&](const std::string &a) { return a == n.name; })
                && (overAfresh(n.formula) || namesAfresh(n.formula))) {
                afreshNames.push_back(n.name);
                more = true;
            }
    }
    // The series over those sheets and names lose their caches:
    // spreadsheet programs read them from the cells again.
    for (const auto &chart : d->charts) {
        for (pugi::xml_node n = chart->root(); n; n = nextInOrder(chart->root(), n)) {
            if (!isLocal(n, "f"))
                continue;
            const std::string text = elementText(n);
            if (!overAfresh(text) && !namesAfresh(text))
                continue;
            std::vector<pugi::xml_node> caches;
            for (pugi::xml_node s : n.parent().children())
                if (s.type() == pugi::node_element && endsWith(localName(s.name()), "Cache"))
                    caches.push_back(s);
            for (pugi::xml_node c : caches)
                n.parent().remove_child(c);
            chart->changed |= !caches.empty();
        }
    }
    auto write = [&](Doc *doc) {
        if (doc && doc->changed) {
            d->package.set(doc->path, serialize(doc->doc));
            doc->changed = false;
        }
    };
    write(d->drawing.get());
    for (auto *list : {&d->tables, &d->comments, &d->threaded, &d->charts, &d->sheets, &d->otherDrawings,
                       &d->otherTables, &d->linkRels})
        for (const auto &doc : *list)
            write(doc.get());
}

} // namespace xlsx
