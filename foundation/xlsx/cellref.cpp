#include "foundation/xlsx/cellref.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace xlsx {

std::string columnName(int column)
{
    std::string name;
    while (column > 0) {
        const int rem = (column - 1) % 26;
        name.insert(name.begin(), char('A' + rem));
        column = (column - 1) / 26;
    }
    return name;
}

char *writeNumber(char *out, double value)
{
    // value = m / 10^k for the fewest decimals k: then the digits of m with k
    // decimals are the shortest text in fixed notation (the division of m by
    // 10^k and the reading of that text both give the double nearest to
    // m / 10^k), unless the exponent form is shorter, which std::to_chars
    // then writes. One test finds every such value: m2, value * 100 rounded
    // to a whole number, gives value back when divided by 100 exactly when
    // some k of 0, 1 or 2 does, and then m2 = m * 10^(2 - k) (a value within
    // half a unit of its last place of m / 10^k is within far less than 0.5
    // of m2 once multiplied by 100, below 1e13), so the fewest decimals are
    // those left when m2's trailing zeros (up to two) are taken off. m has at
    // most 15 digits, so the copies below move a fixed 16 bytes (a few
    // instructions instead of a call to memcpy) and stay within the 24 bytes
    // of out.
    // Rounded to the nearest whole number, ties to even, as std::nearbyint in
    // the default rounding mode, without its call: below 2^51 adding 1.5 *
    // 2^52 leaves no fraction bits, so the sum is rounded and taking it off
    // again is exact.
    constexpr double kRound = 6755399441055744.0; // 1.5 * 2^52
    if (value == 0) { // "0" or "-0", as std::to_chars writes them
        char *at = out;
        if (std::signbit(value))
            *at++ = '-';
        *at++ = '0';
        return at;
    }
    if (std::fabs(value) < 1e13) {
        const double sum = value * 100 + kRound; // not folded away: no fast-math here
        const double m2 = sum - kRound;
        if (m2 / 100 == value) {
            unsigned long long whole = static_cast<unsigned long long>(std::fabs(m2));
            int k = 2;
            if (whole % 10 == 0) {
                whole /= 10;
                k = 1;
                if (whole % 10 == 0) {
                    whole /= 10;
                    k = 0;
                }
            }
            char digits[24];
            const int n = int(std::to_chars(digits, digits + sizeof digits, whole).ptr - digits);
            char *at = out;
            if (m2 < 0)
                *at++ = '-';
            if (k == 0) {
                // The exponent form (the significant digits, a point after the
                // first when more than one, "e+" and two digits) is shorter
                // only for a whole number with trailing zeros; with decimals
                // never (their last digit is not 0).
                if (n >= 6 && digits[n - 1] == '0') {
                    int significant = n;
                    while (significant > 1 && digits[significant - 1] == '0')
                        --significant;
                    if (significant + (significant > 1 ? 1 : 0) + 4 < n)
                        return std::to_chars(out, out + 24, value).ptr;
                }
                std::memcpy(at, digits, 16);
                return at + n;
            }
            const int integerDigits = n - k;
            if (integerDigits > 0) {
                std::memcpy(at, digits, 16);
                at += integerDigits;
                *at++ = '.';
                at[0] = digits[integerDigits];
                if (k == 2)
                    at[1] = digits[integerDigits + 1];
                return at + k;
            }
            *at++ = '0';
            *at++ = '.';
            if (integerDigits < 0) // 0.0x
                *at++ = '0';
            std::memcpy(at, digits, 16);
            return at + n;
        }
    }
    return std::to_chars(out, out + 24, value).ptr;
}

char *writeColumnName(char *out, int column)
{
    // Up to "ZZ" without the loop: the columns of nearly every sheet.
    if (column >= 1 && column <= 26) {
        *out = char('A' + column - 1);
        return out + 1;
    }
    if (column > 26 && column <= 702) {
        const int c = column - 27; // "AA" is 0
        out[0] = char('A' + c / 26);
        out[1] = char('A' + c % 26);
        return out + 2;
    }
    char letters[4];
    int n = 0;
    while (column > 0 && n < 4) {
        letters[n++] = char('A' + (column - 1) % 26);
        column = (column - 1) / 26;
    }
    while (n > 0)
        *out++ = letters[--n];
    return out;
}

void appendCellName(std::string &out, int row, int column)
{
    char letters[4];
    out.append(letters, writeColumnName(letters, column));
    char digits[12];
    auto res = std::to_chars(digits, digits + sizeof digits, row);
    out.append(digits, res.ptr);
}

namespace {

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
// Characters of names, numbers and references inside a formula.
bool isNameChar(char c)
{
    return isLetter(c) || isDigit(c) || c == '_' || c == '$' || c == '.' || c == '\\'
        || (static_cast<unsigned char>(c) >= 0x80);
}

bool parseColumnPart(std::string_view s, size_t &i, int &column, bool &absolute)
{
    absolute = i < s.size() && s[i] == '$';
    if (absolute)
        ++i;
    const size_t start = i;
    column = 0;
    while (i < s.size() && isLetter(s[i]) && i - start < 3)
        column = column * 26 + (std::toupper(static_cast<unsigned char>(s[i++])) - 'A' + 1);
    return i > start && column <= kMaxColumns;
}

bool parseRowPart(std::string_view s, size_t &i, int &row, bool &absolute)
{
    absolute = i < s.size() && s[i] == '$';
    if (absolute)
        ++i;
    const size_t start = i;
    long value = 0;
    while (i < s.size() && isDigit(s[i]) && i - start < 8)
        value = value * 10 + (s[i++] - '0');
    row = int(value);
    return i > start && value >= 1 && value <= kMaxRows;
}

struct Ref
{
    int row = 0, column = 0;
    bool absRow = false, absColumn = false;
};

void appendRef(std::string &out, const Ref &r)
{
    if (r.absColumn)
        out += '$';
    out += columnName(r.column);
    if (r.absRow)
        out += '$';
    char digits[12];
    auto res = std::to_chars(digits, digits + sizeof digits, r.row);
    out.append(digits, res.ptr);
}

void appendRowOnly(std::string &out, int row, bool absolute)
{
    if (absolute)
        out += '$';
    out += std::to_string(row);
}

void appendColumnOnly(std::string &out, int column, bool absolute)
{
    if (absolute)
        out += '$';
    out += columnName(column);
}

bool parseRef(std::string_view token, Ref &ref)
{
    return parseCellName(token, ref.row, ref.column, &ref.absRow, &ref.absColumn);
}

bool parseColumnOnly(std::string_view token, int &column, bool &absolute)
{
    size_t i = 0;
    return parseColumnPart(token, i, column, absolute) && i == token.size();
}

bool parseRowOnly(std::string_view token, int &row, bool &absolute)
{
    size_t i = 0;
    return parseRowPart(token, i, row, absolute) && i == token.size();
}

bool sameSheet(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Adjusts a cell or a range; false when it is gone.
bool adjustArea(Ref &a, Ref &b, bool isRange, const RowEdit &edit)
{
    a.column = edit.mapColumn(a.column, a.absColumn);
    if (!isRange)
        return edit.mapRow(a.row, a.absRow);
    b.column = edit.mapColumn(b.column, b.absColumn);
    return edit.mapRows(a.row, a.absRow, b.row, b.absRow);
}

// Adjusts a cell or a range of a reference over several sheets (RowEdit::mapSpanRows).
bool mapSpanArea(Ref &a, Ref &b, bool isRange, const RowEdit &edit)
{
    if (isRange)
        return edit.mapSpanRows(a.row, a.absRow, b.row, b.absRow);
    int last = a.row;
    return edit.mapSpanRows(a.row, a.absRow, last, a.absRow);
}

size_t scanName(std::string_view s, size_t i)
{
    while (i < s.size() && isNameChar(s[i]))
        ++i;
    return i;
}

} // namespace

bool parseCellName(std::string_view text, int &row, int &column, bool *absRow, bool *absColumn)
{
    size_t i = 0;
    bool ac = false, ar = false;
    if (!parseColumnPart(text, i, column, ac) || !parseRowPart(text, i, row, ar) || i != text.size())
        return false;
    if (absRow)
        *absRow = ar;
    if (absColumn)
        *absColumn = ac;
    return true;
}

RowEdit RowEdit::insert(int at, int count) { return RowEdit(Kind::Insert, at, count, 0); }
RowEdit RowEdit::remove(int first, int last) { return RowEdit(Kind::Delete, first, last - first + 1, 0); }
RowEdit RowEdit::translate(int rows, int columns) { return RowEdit(Kind::Translate, 0, rows, columns); }

bool RowEdit::mapRow(int &row, bool absolute) const
{
    switch (m_kind) {
    case Kind::Insert:
        if (row >= m_first)
            row += m_count;
        return row <= kMaxRows;
    case Kind::Delete:
        if (row > m_first + m_count - 1)
            row -= m_count;
        else if (row >= m_first)
            return false;
        return true;
    case Kind::Translate:
        if (!absolute)
            row += m_count;
        return row >= 1 && row <= kMaxRows;
    }
    return true;
}

bool RowEdit::mapRows(int &first, bool absFirst, int &last, bool absLast) const
{
    if (m_kind != Kind::Delete) {
        const bool a = mapRow(first, absFirst);
        const bool b = mapRow(last, absLast);
        return a && b;
    }
    if (first > last) // a range written from its end ("C11:C5"): its rows as they are, ends kept
        return mapRows(last, absLast, first, absFirst);
    const int delLast = m_first + m_count - 1;
    if (first >= m_first && last <= delLast)
        return false;
    // An end inside the removed rows moves to the edge that survives.
    if (first > delLast)
        first -= m_count;
    else if (first >= m_first)
        first = m_first;
    if (last > delLast)
        last -= m_count;
    else if (last >= m_first)
        last = m_first - 1;
    return first <= last;
}

bool RowEdit::mapSpanRows(int &first, bool absFirst, int &last, bool absLast) const
{
    const int low = std::min(first, last), high = std::max(first, last);
    switch (m_kind) {
    case Kind::Insert:
        if (low < high && low <= m_first && m_first <= high) {
            (first < last ? last : first) += m_count;
            return high + m_count <= kMaxRows;
        }
        return true;
    case Kind::Delete:
        if (high < m_first || low > m_first + m_count - 1)
            return true;
        return mapRows(first, absFirst, last, absLast);
    case Kind::Translate:
        return mapRows(first, absFirst, last, absLast);
    }
    return true;
}

int RowEdit::mapColumn(int column, bool absolute) const
{
    if (m_kind == Kind::Translate && !absolute)
        return column + m_columns;
    return column;
}

namespace {

// adjustFormula's work; names, when given, receives the names that the
// formula uses (the words that are no reference, function or text).
std::string adjustFormulaText(std::string_view s, const RowEdit &edit, std::string_view sheet,
                              bool unqualifiedIsSheet, bool *refersToSheet, std::vector<std::string> *names)
{
    if (refersToSheet)
        *refersToSheet = false;
    std::string out;
    out.reserve(s.size() + 8);
    size_t i = 0;
    std::string qualifier;  // sheet name of the reference that follows, unquoted
    std::string lastSheet;  // of a reference over several sheets ("Jan:Sheet1!"): the last; else empty
    bool qualified = false;
    bool external = false;  // a [n] workbook prefix: never ours
    // A reference over several sheets of which `sheet` is one end moves as
    // spreadsheet programs move it when one sheet's rows change: its rows
    // stay, unless the edit falls inside them (RowEdit::mapSpanRows).
    bool span = false;
    auto ours = [&]() {
        span = false;
        if (external)
            return false;
        bool mine = qualified ? sameSheet(qualifier, sheet) : unqualifiedIsSheet;
        if (qualified && !lastSheet.empty()) {
            const bool last = sameSheet(lastSheet, sheet);
            span = mine != last;
            mine = mine || last;
        }
        if (mine && refersToSheet)
            *refersToSheet = true;
        if (edit.isTranslation())
            span = false;
        return mine || edit.isTranslation();
    };
    auto setQualifier = [&](std::string_view name) {
        const size_t colon = name.find(':'); // no sheet's name holds one
        qualifier = std::string(name.substr(0, colon));
        lastSheet = colon == std::string_view::npos ? std::string() : std::string(name.substr(colon + 1));
        qualified = true;
    };
    auto resetQualifier = [&]() {
        qualified = false;
        external = false;
        qualifier.clear();
        lastSheet.clear();
    };

    while (i < s.size()) {
        const char c = s[i];
        if (c == '"') { // text literal
            size_t j = i + 1;
            while (j < s.size()) {
                if (s[j] == '"') {
                    if (j + 1 < s.size() && s[j + 1] == '"') {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            j = std::min(j + 1, s.size());
            out.append(s.substr(i, j - i));
            i = j;
            resetQualifier();
            continue;
        }
        if (c == '\'') { // quoted sheet name
            size_t j = i + 1;
            std::string name;
            while (j < s.size()) {
                if (s[j] == '\'') {
                    if (j + 1 < s.size() && s[j + 1] == '\'') {
                        name += '\'';
                        j += 2;
                        continue;
                    }
                    break;
                }
                name += s[j++];
            }
            j = std::min(j + 1, s.size());
            out.append(s.substr(i, j - i));
            i = j;
            if (i < s.size() && s[i] == '!') {
                out += '!';
                ++i;
                if (name.size() && name.front() == '[')
                    external = true;
                setQualifier(name);
            } else {
                resetQualifier();
            }
            continue;
        }
        if (c == '[') { // external workbook or structured reference: copied as it stands
            int depth = 0;
            size_t j = i;
            do {
                if (s[j] == '[')
                    ++depth;
                else if (s[j] == ']')
                    --depth;
                ++j;
            } while (j < s.size() && depth > 0);
            out.append(s.substr(i, j - i));
            i = j;
            // A workbook ("[1]Sheet1!", "[0]!Name") when a sheet's name or
            // "!" follows; else a table's columns ("Amounts[ยอด]"), after
            // which references are the sheets' again.
            if (i < s.size() && (isNameChar(s[i]) || s[i] == '!'))
                external = true;
            else
                resetQualifier();
            continue;
        }
        if (c == '#') { // error literal such as #REF! or #N/A
            size_t j = i + 1;
            while (j < s.size() && (isLetter(s[j]) || isDigit(s[j]) || s[j] == '/' || s[j] == '?'))
                ++j;
            if (j < s.size() && s[j] == '!')
                ++j;
            out.append(s.substr(i, j - i));
            i = j;
            resetQualifier();
            continue;
        }
        if (!isNameChar(c)) {
            out += c;
            ++i;
            if (c != ' ')
                resetQualifier();
            continue;
        }

        const size_t end = scanName(s, i);
        const std::string_view token = s.substr(i, end - i);
        if (end < s.size() && s[end] == '!') { // unquoted sheet name
            out.append(token);
            out += '!';
            setQualifier(token);
            i = end + 1;
            continue;
        }
        if (end < s.size() && s[end] == '(') { // function name
            out.append(token);
            i = end;
            resetQualifier();
            continue;
        }

        // A range "X:Y" when a name follows the colon.
        std::string_view second;
        size_t secondEnd = end;
        if (end < s.size() && s[end] == ':') {
            secondEnd = scanName(s, end + 1);
            second = s.substr(end + 1, secondEnd - end - 1);
        }
        if (!second.empty() && secondEnd < s.size() && s[secondEnd] == '!') { // sheets "Jan:Sheet1!"
            out.append(s.substr(i, secondEnd + 1 - i));
            setQualifier(s.substr(i, secondEnd - i));
            i = secondEnd + 1;
            continue;
        }

        Ref a, b;
        int r1, r2, c1, c2;
        bool ab1, ab2;
        if (parseRef(token, a)) {
            const bool isRange = !second.empty() && parseRef(second, b);
            const size_t stop = isRange ? secondEnd : end;
            if (!ours()) {
                out.append(s.substr(i, stop - i));
            } else if (span ? mapSpanArea(a, b, isRange, edit) : adjustArea(a, b, isRange, edit)) {
                appendRef(out, a);
                if (isRange) {
                    out += ':';
                    appendRef(out, b);
                }
            } else {
                out += "#REF!";
            }
            i = stop;
        } else if (!second.empty() && parseRowOnly(token, r1, ab1) && parseRowOnly(second, r2, ab2)) {
            if (!ours()) {
                out.append(s.substr(i, secondEnd - i));
            } else if (span ? edit.mapSpanRows(r1, ab1, r2, ab2) : edit.mapRows(r1, ab1, r2, ab2)) {
                appendRowOnly(out, r1, ab1);
                out += ':';
                appendRowOnly(out, r2, ab2);
            } else {
                out += "#REF!";
            }
            i = secondEnd;
        } else if (!second.empty() && parseColumnOnly(token, c1, ab1) && parseColumnOnly(second, c2, ab2)) {
            if (ours()) {
                appendColumnOnly(out, edit.mapColumn(c1, ab1), ab1);
                out += ':';
                appendColumnOnly(out, edit.mapColumn(c2, ab2), ab2);
            } else {
                out.append(s.substr(i, secondEnd - i));
            }
            i = secondEnd;
        } else {
            if (names && !isDigit(token.front()) && token.front() != '.')
                names->emplace_back(token);
            out.append(token);
            i = end;
        }
        resetQualifier();
    }
    return out;
}

} // namespace

std::string adjustFormula(std::string_view formula, const RowEdit &edit, std::string_view sheet,
                          bool unqualifiedIsSheet, bool *refersToSheet)
{
    return adjustFormulaText(formula, edit, sheet, unqualifiedIsSheet, refersToSheet, nullptr);
}

bool refersToSheet(std::string_view formula, std::string_view sheet, bool unqualifiedIsSheet)
{
    bool refers = false;
    adjustFormulaText(formula, RowEdit::insert(kMaxRows, 1), sheet, unqualifiedIsSheet, &refers, nullptr);
    return refers;
}

std::vector<std::string> namesIn(std::string_view formula)
{
    std::vector<std::string> names;
    adjustFormulaText(formula, RowEdit::insert(kMaxRows, 1), {}, false, nullptr, &names);
    return names;
}

std::string adjustRangeList(std::string_view list, const RowEdit &edit)
{
    std::string out;
    size_t i = 0;
    while (i < list.size()) {
        while (i < list.size() && list[i] == ' ')
            ++i;
        size_t j = i;
        while (j < list.size() && list[j] != ' ')
            ++j;
        if (j == i)
            break;
        const std::string_view item = list.substr(i, j - i);
        i = j;
        const size_t colon = item.find(':');
        Ref a, b;
        const bool isRange = colon != std::string_view::npos;
        if (!parseRef(isRange ? item.substr(0, colon) : item, a)
            || (isRange && !parseRef(item.substr(colon + 1), b))) {
            if (!out.empty())
                out += ' ';
            out.append(item); // not a cell range: kept as it stands
            continue;
        }
        if (!adjustArea(a, b, isRange, edit))
            continue;
        if (!out.empty())
            out += ' ';
        appendRef(out, a);
        if (isRange) {
            out += ':';
            appendRef(out, b);
        }
    }
    return out;
}

} // namespace xlsx
