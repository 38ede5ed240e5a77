/*
 * The row cursor m_next is shared with a detail callback through nextRow() and advance(). Each
 * level's State holds its held key, its header row, the first row below the header and its sums.
 * add() runs the break test, then close and open, then the detail and the summing. m_keys carries
 * the keys computed during the test into open(), so no level's key is computed twice.
 */
#include "reports/core/controlbreak.h"

#include <algorithm>

ControlBreak::ControlBreak(SheetImage &image, QList<BreakLevel> levels, int valueCount, int firstRow)
    : m_image(image)
    , m_levels(std::move(levels))
    , m_valueCount(valueCount)
    , m_next(firstRow)
    , m_grand(valueCount)
{
    // Every level starts with its sentinel key and valueCount zero sums. Its first row is 0, so
    // the first close on it does nothing.
    m_state.resize(m_levels.size());
    for (int l = 0; l < m_levels.size(); ++l) {
        m_state[l].key = m_levels.at(l).sentinel;
        m_state[l].sums = BreakSums(valueCount);
    }
}

bool ControlBreak::unchanged(const QString &rowKey, const QString &heldKey, BreakLevel::Match match)
{
    if (match == BreakLevel::Match::Exact)
        return rowKey == heldKey;
    // BeginsWith: a held key "01" leaves a row key "0102" unchanged, and an empty held key leaves
    // every key unchanged.
    return rowKey.startsWith(heldKey);
}

void ControlBreak::add(const Row &row, const BreakSums &values, const Detail &detail)
{
    add(row, values.constData(), int(values.size()), detail);
}

void ControlBreak::add(const Row &row, const Amount *values, int count, const Detail &detail)
{
    // The keys of the levels up to the first that changed; open() takes them
    // from here instead of asking the level again.
    m_keys.clear();
    // -1 means no level changed. The loop stops at the first change, so m_keys ends with that
    // level's new key.
    int changed = -1;
    for (int l = 0; l < m_levels.size(); ++l) {
        const BreakLevel &level = m_levels.at(l);
        m_keys.push_back(level.key(row));
        if (!unchanged(m_keys.back(), m_state.at(l).key, level.match)) {
            changed = l;
            break;
        }
    }
    if (changed >= 0) {
        // All inner groups close before the empty rows are added, so each outline range ends at
        // the last row written before this row.
        for (int l = changed; l < m_levels.size(); ++l)
            close(l, false);
        m_next += m_levels.at(changed).emptyRowsBefore;
        for (int l = changed; l < m_levels.size(); ++l)
            open(l, row);
    }
    if (detail)
        detail(*this);
    // Values past valueCount are ignored. With fewer values, the remaining sums are left as they
    // are.
    const int n = qMin(m_valueCount, count);
    addInto(m_grand.data(), values, n);
    // The levels just opened had their sums zeroed in open(), so this row is their first
    // contribution.
    for (State &s : m_state)
        addInto(s.sums.data(), values, n);
}

void ControlBreak::addInto(Amount *__restrict sums, const Amount *__restrict values, int n)
{
    // Four at a time, which the compiler adds in pairs.
    int i = 0;
    // With n = 10 this adds two blocks of four, and the tail loop adds the last two.
    for (; i + 4 <= n; i += 4) {
        sums[i] += values[i];
        sums[i + 1] += values[i + 1];
        sums[i + 2] += values[i + 2];
        sums[i + 3] += values[i + 3];
    }
    for (; i < n; ++i)
        sums[i] += values[i];
}

void ControlBreak::finish()
{
    for (int l = 0; l < m_levels.size(); ++l)
        close(l, true);
}

void ControlBreak::close(int level, bool atEnd)
{
    State &s = m_state[level];
    const BreakLevel &def = m_levels.at(level);
    // A group never opened is skipped. At the end, a group without a header row is left as it is,
    // with no sums and no outline.
    if (s.first == 0 || (atEnd && s.header == 0))
        return;
    if (s.header > 0 && def.writeSums)
        def.writeSums(m_image, s.header, s.sums);
    if (def.outline)
        m_image.group(s.first, m_next - 1);
    s.header = 0;
    s.first = 0;
}

void ControlBreak::open(int level, const Row &row)
{
    State &s = m_state[level];
    const BreakLevel &def = m_levels.at(level);
    // Levels up to the changed one take the key moved out of m_keys. Deeper levels compute their
    // key from the row here.
    s.key = size_t(level) < m_keys.size() ? std::move(m_keys[size_t(level)]) : def.key(row);
    std::fill(s.sums.begin(), s.sums.end(), Amount());
    s.header = 0;
    // A level with no header function, or one that declines, takes no row. Its group then starts
    // at m_next itself.
    if (def.header && def.header(m_image, m_next, row)) {
        s.header = m_next;
        if (def.boldFrom > 0)
            m_image.bold(m_next, def.boldFrom, def.boldTo);
        ++m_next;
    }
    s.first = m_next;
}
