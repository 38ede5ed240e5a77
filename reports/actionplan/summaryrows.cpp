/*
 * Helpers the action-plan summaries share: group keys, budget-source names, activity text and
 * rows, the five sums, and levels whose header writes text into one column. finishLayout adds the
 * grand total and sizes the sheet. writeSummary then opens the frame, builds the layout, plans the
 * rows, fits wrapped names, writes the cells, deletes the unused rows and shows the workbook, in
 * that order.
 */
#include "reports/actionplan/summaryrows.h"

#include "foundation/numbers.h"
#include "reports/common/wrappedrows.h"
#include "shell/sharedstate.h"

#include <cmath>

namespace actionplan {

namespace {

// Stands for the empty key: no code begins with it.
const QString kEmptyKey = QStringLiteral("\x01");

} // namespace

QString budgetSourceName(const Value &code)
{
    // The code goes through its text to a number. With seven names, "3" passes 1 <= 3 < 8 and
    // gives names.at(2). The finiteness test comes before the int conversion.
    const double n = QZ_VAL(QZ_ASSTRING(code));
    const QStringList &names = shell::state().gaBudgetSourceNames;
    if (!std::isfinite(n) || n < 1 || n >= names.size() + 1)
        return QString();
    return names.at(int(n) - 1);
}

QString groupKey(const Value &value)
{
    // The key is the text as read, blanks included; only the empty text is replaced.
    const QString text = QZ_ASSTRING(value);
    return text.isEmpty() ? kEmptyKey : text;
}

BreakSums fiveAmounts(const Row &row, int first)
{
    // Always five sums, whatever the row holds.
    BreakSums sums(5);
    for (int i = 0; i < 5; ++i)
        sums[i] = amountAt(row, first + i);
    return sums;
}

void writeFiveSums(SheetImage &image, int row, const BreakSums &sums)
{
    // Bounded by sums.size() as well, so fewer sums write only as many cells as there are.
    for (int i = 0; i < 5 && i < sums.size(); ++i)
        image.set(row, kFirstSumColumn + i, sums.at(i).toValue());
}

QString activityText(const Value &number, const Value &name)
{
    QString no;
    if (!isEmptyValue(number))
        no = QString::number(qint64(std::trunc(QZ_VAL(QZ_ASSTRING(number)))));
    return QStringLiteral("  - ") + no + QLatin1Char(' ') + QZ_ASSTRING(name).trimmed();
}

int writeActivityRow(ControlBreak &groups, const Row &row, int actNo, int actName, const BreakSums &amounts)
{
    // Reads the row first, writes into it, then moves past it, so the next header or activity
    // lands below.
    const int at = groups.nextRow();
    groups.image().set(at, kActivityColumn, activityText(row.value(actNo), row.value(actName)));
    writeFiveSums(groups.image(), at, amounts);
    groups.advance();
    return at;
}

QString projectText(const Value &id, const Value &name)
{
    return QZ_ASSTRING(id).trimmed() + QLatin1Char(' ') + QZ_ASSTRING(name).trimmed();
}

BreakLevel summaryLevel(std::function<QString(const Row &)> key, int column,
                        std::function<QString(const Row &)> header)
{
    BreakLevel level;
    level.key = std::move(key);
    // The header always answers true.
    level.header = [column, header = std::move(header)](SheetImage &image, int at, const Row &row) {
        image.set(at, column, header(row));
        return true;
    };
    level.writeSums = writeFiveSums;
    return level;
}

void finishLayout(ControlBreak &groups, Layout &layout, int activities)
{
    groups.finish();
    // Leaves the two rows after the last written row empty. If the next row is 120, the grand
    // total goes in row 122 and end becomes 123.
    const int total = groups.nextRow() + 2;
    layout.image.set(total, kActivityColumn, kGrandTotalText);
    writeFiveSums(layout.image, total, groups.grandSums());
    layout.end = total + 1;
    // Two prepared rows stay below the grand total row.
    layout.planned = qMax(2 * activities + 700, layout.end - 3);
}

void writeSummary(ReportRun &run, const TemplateFrame &frame, const std::function<Layout()> &layout)
{
    // If the template cannot be opened, the layout is never built.
    if (!run.open(frame))
        return;
    Layout sheet = layout();
    // The rows are inserted before any cell is written.
    run.planRows(frame.insertAt, sheet.planned, frame.prepared);
    // Names longer than their room wrap, their rows as tall as their lines
    // (the outline's columns from B on).
    wrappedrows::fitOutline(sheet.image, *run.sheet().workbook(), 2, frame.firstRow, frame.firstRow);
    run.write(sheet.image);
    // Every prepared row below the grand total goes, to the end of the block.
    run.deleteUnusedRows(sheet.end, ReportRun::blockEnd(frame.firstRow, sheet.planned, frame.prepared));
    run.show();
}

} // namespace actionplan
