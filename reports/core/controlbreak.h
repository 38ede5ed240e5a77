#pragma once
// The control break: how a report whose rows come sorted by their group keys
// forms nested groups on the sheet, with a header row per group that receives
// the group's sums when the group closes, and grand sums over all rows.
//
//     ControlBreak br(image, {facultyLevel, departmentLevel}, 9, 8);
//     for (const Row &r : rows)
//         br.add(r, sumsOf(r));           // break, detail (optional), sums
//     br.finish();                        // every group with a header closes
//     writeTotals(image, 7, br.grandSums());
//
// Each level keeps a held key, starting at its sentinel; the header row of its
// open group (0: no header row); and its sums. For each row the levels are
// tested from the outermost. A key counts as unchanged when the row's key
// begins with the held key (an empty held key matches every key, the
// sentinel no real key), or, for a level that asks for it, when both are
// equal. The first level whose key changed closes, with every level inside it,
// outermost first: a group with a header row gets its sums written into that
// row, and a level that keeps an outline makes the group's rows below its
// header one outline group. Then those levels open together on consecutive
// rows from the next row, each taking its key from the row and writing its
// header (a level may decline a header row: then it takes no row and its sums
// are written nowhere). The row's detail then writes at the next row, and
// the row's values add into the sums of every level and into the grand sums.
// After the last row every group that has a header row closes; a group
// without one is left as it is.
#include "foundation/value.h"
#include "reports/core/sheetimage.h"

#include <QList>
#include <QString>
#include <QVector>
#include <functional>
#include <vector>

class ControlBreak;

using BreakSums = QVector<Amount>;

struct BreakLevel
{
    enum class Match
    {
        BeginsWith, // the row's key begins with the held key
        Exact,      // the row's key equals the held key
    };

    // The row's key on this level.
    std::function<QString(const Row &)> key;
    // The held key before the first row; no real key may begin with it.
    QString sentinel = QStringLiteral("--");
    Match match = Match::BeginsWith;
    // Writes the header of a group that opens at sheet row `at` for the row
    // that opens it. Answers false when the group gets no header row (then it
    // must write nothing). Null: no header rows on this level.
    std::function<bool(SheetImage &image, int at, const Row &row)> header;
    // Header cells made bold, columns boldFrom to boldTo (0: none).
    int boldFrom = 0, boldTo = 0;
    // Writes a closing group's sums into its header row. Null: none written.
    std::function<void(SheetImage &image, int headerRow, const BreakSums &sums)> writeSums;
    // When the group closes, its rows below the header (or all its rows when
    // it has none) become one outline group, if there are any.
    bool outline = false;
    // Empty rows left before the groups open when this level is the
    // outermost one that changed.
    int emptyRowsBefore = 0;
};

class ControlBreak
{
public:
    // valueCount: the number of sums per level; firstRow: the next row at the
    // start.
    ControlBreak(SheetImage &image, QList<BreakLevel> levels, int valueCount, int firstRow);

    using Detail = std::function<void(ControlBreak &)>;
    // One row, in the order of the report: the break, then detail (which may
    // write at nextRow() and advance()), then the values into every level's
    // sums and the grand sums. Missing values count as 0; extra ones are
    // dropped.
    void add(const Row &row, const BreakSums &values, const Detail &detail = {});
    // The same with the values in an array of `count` (a report that keeps
    // them on the stack instead of in a new BreakSums per row).
    void add(const Row &row, const Amount *values, int count, const Detail &detail = {});
    // Closes every group that has a header row, outermost first.
    void finish();

    int nextRow() const { return m_next; }
    void advance(int rows = 1) { m_next += rows; }
    SheetImage &image() { return m_image; }
    const BreakSums &grandSums() const { return m_grand; }
    // The held key and the header row of the open group of a level (from 0).
    QString heldKey(int level) const { return m_state.at(level).key; }
    int headerRow(int level) const { return m_state.at(level).header; }

    // The comparison of the levels: the row's key counts as unchanged.
    static bool unchanged(const QString &rowKey, const QString &heldKey, BreakLevel::Match match);

private:
    struct State
    {
        QString key;
        int header = 0;    // 0: the group has no header row
        int first = 0;     // first row below the header; 0: never opened
        BreakSums sums;
    };
    static void addInto(Amount *sums, const Amount *values, int n);
    void close(int level, bool atEnd);
    void open(int level, const Row &row);

    SheetImage &m_image;
    QList<BreakLevel> m_levels;
    QVector<State> m_state;
    std::vector<QString> m_keys; // of the row being added, up to the level that changed
    int m_valueCount;
    int m_next;
    BreakSums m_grand;
};
