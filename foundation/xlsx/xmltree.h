#pragma once
// Small helpers for the XML trees and the relationships of a workbook's
// parts: elements by their local name (whatever namespace prefix a program
// gave them) and the part names that relationships point at.
//
// Internal to the workbook engine (foundation/xlsx/).
#include <pugixml.hpp>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace xlsx {

inline const char *localName(const char *name)
{
    const char *colon = std::strchr(name, ':');
    return colon ? colon + 1 : name;
}

inline bool isLocal(const pugi::xml_node &node, const char *name)
{
    return node.type() == pugi::node_element && std::strcmp(localName(node.name()), name) == 0;
}

// An element that holds a formula's text: a cell's <f>, a conditional
// format's or validation's <formula>, <formula1>, <formula2>.
inline bool isFormulaElement(const pugi::xml_node &node)
{
    return isLocal(node, "f") || isLocal(node, "formula") || isLocal(node, "formula1") || isLocal(node, "formula2");
}

inline pugi::xml_node childLocal(const pugi::xml_node &parent, const char *name)
{
    for (pugi::xml_node c : parent.children())
        if (isLocal(c, name))
            return c;
    return {};
}

// The node after `node` in document order below `root`, skipping the
// children of `node` when `intoChildren` is false; an empty node at the end.
// Walks without recursion.
inline pugi::xml_node nextInOrder(const pugi::xml_node &root, pugi::xml_node node, bool intoChildren = true)
{
    if (intoChildren)
        if (pugi::xml_node child = node.first_child())
            return child;
    while (node != root) {
        if (pugi::xml_node sibling = node.next_sibling())
            return sibling;
        node = node.parent();
    }
    return {};
}

inline bool endsWith(std::string_view s, std::string_view suffix)
{
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// Folder of a part ("xl/workbook.xml" -> "xl/").
inline std::string folderOf(const std::string &part)
{
    const size_t slash = part.rfind('/');
    return slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
}

// The relationships part of a part ("xl/workbook.xml" -> "xl/_rels/workbook.xml.rels").
inline std::string relsPathOf(const std::string &part)
{
    const size_t slash = part.rfind('/');
    const std::string file = slash == std::string::npos ? part : part.substr(slash + 1);
    return folderOf(part) + "_rels/" + file + ".rels";
}

// A relationship target resolved against the folder of its source part.
inline std::string resolveTarget(const std::string &sourcePart, const std::string &target)
{
    if (!target.empty() && target.front() == '/')
        return target.substr(1);
    std::vector<std::string> pieces;
    std::string path = folderOf(sourcePart) + target;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string piece = path.substr(start, end - start);
        if (piece == "..") {
            if (!pieces.empty())
                pieces.pop_back();
        } else if (!piece.empty() && piece != ".") {
            pieces.push_back(piece);
        }
        start = end + 1;
    }
    std::string out;
    for (const auto &p : pieces) {
        if (!out.empty())
            out += '/';
        out += p;
    }
    return out;
}

} // namespace xlsx
