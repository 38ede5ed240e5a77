/*
 * Lays out the four request summaries and runs them. Each read function selects rows through the
 * run's connection, opening one only when the run holds none. Each rows function turns those
 * sorted rows into a SheetImage through a ControlBreak whose levels come from level(), with field,
 * faculty and projectCaption supplying keys and captions. The print functions hand both steps to
 * fill, which sizes the inserted row block from the row count and from the laid-out sheet before
 * any cell is written. Every summary except the one by budget type ends with endWithTotal, which
 * places the grand total below the last group.
 */
#include "reports/request/summaryrows.h"

#include "foundation/dbaccess/db_keld1.h"
#include "reports/common/wrappedrows.h"
#include "reports/core/controlbreak.h"
#include "reports/request/summaryqueries.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <memory>

namespace requestsummary {

namespace {

// A break level with a caption in one column and its sums from a column on.
BreakLevel level(std::function<QString(const Row &)> key, int captionColumn,
                 std::function<QString(const Row &)> caption, int firstSumColumn)
{
    // The header writes only the caption and returns true. The level's sums reach the same header
    // row later, when writeSums runs at the group's close, with sum i going to column
    // firstSumColumn + i.
    BreakLevel l;
    l.key = std::move(key);
    l.header = [captionColumn, caption = std::move(caption)](SheetImage &image, int at, const Row &row) {
        image.set(at, captionColumn, caption(row));
        return true;
    };
    l.writeSums = [firstSumColumn](SheetImage &image, int headerRow, const BreakSums &sums) {
        for (int i = 0; i < sums.size(); ++i)
            image.set(headerRow, firstSumColumn + i, sums.at(i).toDouble());
    };
    return l;
}

// Uses the same placement as a level's writeSums, but for the grand sums, which no header row
// receives.
void writeSums(SheetImage &image, int row, int firstColumn, const BreakSums &sums)
{
    for (int i = 0; i < sums.size(); ++i)
        image.set(row, firstColumn + i, sums.at(i).toDouble());
}

std::function<QString(const Row &)> field(int index)
{
    return [index](const Row &r) { return textAt(r, index); };
}

std::function<QString(const Row &)> faculty(int depIdIndex)
{
    // The first two characters of the department id are the faculty key, so departments "0312" and
    // "0345" share the faculty group "03".
    return [depIdIndex](const Row &r) { return textAt(r, depIdIndex).left(2); };
}

// The project's caption: the trimmed id, a blank, the name as read.
std::function<QString(const Row &)> projectCaption(int idIndex, int nameIndex)
{
    return [idIndex, nameIndex](const Row &r) {
        // Only the id is trimmed and the name goes in as read: id "P01  " with name "Survey" gives
        // "P01 Survey".
        return textAt(r, idIndex).trimmed() + QLatin1Char(' ') + textAt(r, nameIndex);
    };
}

// Runs the whole summary once its rows are read: no rows, the no-data box;
// else the sheet, with the rows planned by the count of rows (plannedByCount).
void fill(ReportRun &run, const RowSet &rows, const Frame &frame, const std::function<int(int)> &plannedByCount,
          const std::function<Sheet(const RowSet &)> &layOut)
{
    // With no rows the function returns before open, so no workbook is opened for an empty
    // summary.
    if (rows.isEmpty())
        return run.noData();
    if (!run.open(frame))
        return;
    // The sheet is laid out before the rows are planned because plannedRows needs its last row.
    // For example, 300 rows planned at 2 x 300 + 500 = 1100 from row 8 grow to 1193 if the sheet
    // reaches row 1200.
    Sheet sheet = layOut(rows);
    const int planned = plannedRows(frame, plannedByCount(int(rows.size())), sheet);
    // The block is inserted before any cell is written, so every written row lands inside it.
    run.planRows(frame.insertAt, planned, frame.prepared);
    // Names longer than their room wrap, their rows as tall as their lines.
    wrappedrows::fitOutline(sheet.image, *run.sheet().workbook(), 1, frame.firstRow, frame.firstRow);
    run.write(sheet.image);
    // Every prepared row below the grand total goes, to the end of the block.
    run.deleteUnusedRows(sheet.next, ReportRun::blockEnd(frame.firstRow, planned, frame.prepared));
    run.show();
}

// After the last row: the open groups close, one empty row, then the grand
// total (its text and the grand sums); the sheet ends below it.
void endWithTotal(ControlBreak &br, Sheet &sheet, int textColumn, int firstSumColumn)
{
    // finish closes every open group and writes its sums into its header row. advance then leaves
    // one row empty before the total row.
    br.finish();
    br.advance();
    const int totalRow = br.nextRow();
    sheet.image.set(totalRow, textColumn, grandTotalText());
    writeSums(sheet.image, totalRow, firstSumColumn, br.grandSums());
    sheet.next = totalRow + 1;
}

std::unique_ptr<DB_KELD1> requestDatabase()
{
    // Every summary reads through a DB_MIS2 connection, handed over as its DB_KELD1 base so that
    // the run owns it.
    return std::make_unique<DB_MIS2>();
}

} // namespace

int plannedRows(const Frame &frame, int plannedByCount, const Sheet &sheet)
{
    // Cells above frame.firstRow, such as titles or the grand sums in row 7, do not add to this
    // count.
    return std::max(plannedByCount, sheet.image.lastRow() - frame.firstRow + 1);
}

QString grandTotalText()
{
    return QStringLiteral("*** ยอดรวมทั้งสิ้น ***");
}

// --- by budget type --------------------------------------------------------

Frame byTypeFrame(bool byDepartment)
{
    return byDepartment ? templateframes::IBGReport5 : templateframes::IBGReport4;
}

RowSet readByType(ReportRun &run, const ByTypeInput &input)
{
    // A connection the run already holds is reused; only a run without one gets a new request
    // database connection.
    if (!run.hasConnection())
        run.connect(requestDatabase());
    return run.select(summarysql::byTypeSql(input.budgetTypeValue), summarysql::byTypeFields());
}

Sheet byTypeRows(const RowSet &rows, const ByTypeInput &input)
{
    using namespace summarysql;
    Sheet sheet;
    SheetImage &image = sheet.image;
    // The comparison is untrimmed: only the exact value "1" keeps the template's own title in row
    // 1.
    if (input.budgetTypeValue != QLatin1String("1"))
        image.set(1, 1, QStringLiteral("สรุปคำขอเงินงบประมาณรายได้มหาวิทยาลัย (") + input.budgetTypeText
                            + QLatin1Char(')'));
    if (input.byDepartment) {
        image.set(3, 1, QStringLiteral("จำแนกตามหน่วยงาน"));
        image.set(5, 1, QStringLiteral("หน่วยงาน"));
    }
    QList<BreakLevel> levels = {
        level(field(tBudgetTypeId), 1, field(tBudgetTypeName), 5),
        level(faculty(tDepId), 2, field(tDepTypeName), 5),
        level(field(tDepId), 3, field(tDepName), 5),
    };
    // By department, the department is the lowest level, so no project headers appear.
    if (!input.byDepartment)
        levels << level(field(tProjectId), 4, projectCaption(tProjectId, tProjectName), 5);
    ControlBreak br(image, levels, 9, 8);
    for (const Row &r : rows) {
        // b(k) reads BAmount k, whose field is tBAmount1 + k - 1; for example, b(3) reads
        // tBAmount1 + 2.
        const auto b = [&](int k) { return amountAt(r, tBAmount1 + k - 1); };
        // The nine sums fill columns 5 to 13: BTotal, BAmount1, BAmount2, BAmount3+4+5 together,
        // BAmount42, then BAmount6 to 9.
        br.add(r, {amountAt(r, tBTotal), b(1), b(2), b(3) + b(4) + b(5), amountAt(r, tBAmount42), b(6), b(7), b(8),
                   b(9)});
    }
    br.finish();
    // The grand sums go above the data, into row 7 from column 5. Unlike the other summaries, no
    // total row follows the groups.
    writeSums(image, 7, 5, br.grandSums());
    // The table ends with the last group: the prepared rows below it go.
    sheet.next = br.nextRow();
    return sheet;
}

void printByType(ReportRun &run, const ByTypeInput &input)
{
    // The input is captured by reference; it stays valid because fill finishes before printByType
    // returns.
    fill(run, readByType(run, input), byTypeFrame(input.byDepartment), [](int n) { return 2 * n + 500; },
         [&input](const RowSet &rows) { return byTypeRows(rows, input); });
}

// --- by strategy -------------------------------------------------------------

Frame byStrategyFrame()
{
    return templateframes::IBGReport1;
}

int stateOrOther(const QString &budgetTypeId)
{
    // The id is trimmed, so " 1 " counts as type 1; an empty id or any other id gives 2.
    return budgetTypeId.trimmed() == QLatin1String("1") ? 1 : 2;
}

RowSet readByStrategy(ReportRun &run)
{
    if (!run.hasConnection())
        run.connect(requestDatabase());
    return run.select(summarysql::byStrategySql(), summarysql::byStrategyFields());
}

Sheet byStrategyRows(const RowSet &rows)
{
    using namespace summarysql;
    Sheet sheet;
    SheetImage &image = sheet.image;
    const QList<BreakLevel> levels = {
        level(field(sStrategicId), 1,
              [](const Row &r) { return QStringLiteral("ยุทธศาสตร์ : ") + textAt(r, sStrategicName); }, 4),
        level(faculty(sDepId), 2, field(sDepTypeName), 4),
        level(field(sDepId), 2, [](const Row &r) { return QStringLiteral("    ") + textAt(r, sDepName); }, 4),
    };
    // There are two sums, type 1 and every other type, written from column 4.
    ControlBreak br(image, levels, 2, 4);
    const auto caption = projectCaption(sProjectId, sProjectName);
    for (const Row &r : rows) {
        const Amount total = amountAt(r, sBTotal);
        const bool state = stateOrOther(textAt(r, sBudgetTypeId)) == 1;
        // The row's total goes into sum slot 1 or 2. The callback writes the detail row itself:
        // the project caption in column 3, the total in column 4 or 5 with 0 in the other, then
        // advances past that row.
        br.add(r, state ? BreakSums{total, Amount()} : BreakSums{Amount(), total}, [&](ControlBreak &b) {
            const int at = b.nextRow();
            image.set(at, 3, caption(r));
            image.set(at, 4, state ? total.toDouble() : 0.0);
            image.set(at, 5, state ? 0.0 : total.toDouble());
            b.advance();
        });
    }
    endWithTotal(br, sheet, 3, 4);
    return sheet;
}

void printByStrategy(ReportRun &run)
{
    fill(run, readByStrategy(run), byStrategyFrame(), [](int n) { return n + 500; }, byStrategyRows);
}

// --- by budget source --------------------------------------------------------

Frame bySourceFrame()
{
    return templateframes::IBGReport2;
}

int sourceClass(const QString &budgetTypeId)
{
    // The table is built once, on the first call. Lookups use the trimmed id, so " B" finds class
    // 4, and unknown ids fall to 5 through value's default.
    static const QHash<QString, int> classes = {
        {QStringLiteral("1"), 1}, {QStringLiteral("2"), 2}, {QStringLiteral("4"), 3}, {QStringLiteral("B"), 4}};
    return classes.value(budgetTypeId.trimmed(), 5);
}

QString budgetGroupTitle(const QString &bgType)
{
    // BG_Type is compared as read: "1", "2", "4" and "B" each have a title, and every other value
    // shares the last one.
    if (bgType == QLatin1String("1"))
        return QStringLiteral("งบประมาณแผ่นดิน");
    if (bgType == QLatin1String("2"))
        return QStringLiteral("งบเงินรายได้");
    if (bgType == QLatin1String("4"))
        return QStringLiteral("โครงการพิเศษ");
    if (bgType == QLatin1String("B"))
        return QStringLiteral("รายได้อื่น");
    return QStringLiteral("งบอื่นๆ");
}

QString activityLine(const Value &actNo, const QString &name)
{
    // An empty number counts as 0, and the value is rounded half away from zero, so 2.5 prints
    // "3".
    const double n = isEmptyValue(actNo) ? 0.0 : actNo.toDouble();
    return QStringLiteral("    ") + QString::number(qint64(std::llround(n))) + QStringLiteral(". ") + name;
}

namespace {

// Both queries of a summary through one connection, B's rows after A's.
RowSet readBoth(ReportRun &run, const std::function<QString(bool)> &sql, const QStringList &fields)
{
    if (!run.hasConnection())
        run.connect(requestDatabase());
    // Query A runs first, so its type-1 rows come before B's. Each query keeps its own sort order;
    // the two are not sorted together.
    RowSet rows = run.select(sql(true), fields);
    rows += run.select(sql(false), fields);
    return rows;
}

} // namespace

RowSet readBySource(ReportRun &run)
{
    return readBoth(run, summarysql::bySourceSql, summarysql::bySourceFields());
}

Sheet bySourceRows(const RowSet &rows)
{
    using namespace summarysql;
    Sheet sheet;
    SheetImage &image = sheet.image;
    const QList<BreakLevel> levels = {
        level(field(bBgType), 1, [](const Row &r) { return budgetGroupTitle(textAt(r, bBgType)); }, 5),
        level(faculty(bDepId), 2, field(bDepTypeName), 5),
        level(field(bDepId), 3, field(bDepName), 5),
        level(field(bProjectId), 4, projectCaption(bProjectId, bProjectName), 5),
    };
    // There are six sums: source classes 1 to 5 in columns 5 to 9, and the total in column 10.
    ControlBreak br(image, levels, 6, 5);
    for (const Row &r : rows) {
        const Amount total = amountAt(r, bBTotal);
        const int k = sourceClass(textAt(r, bBudgetTypeId));
        BreakSums sums(6);
        // For type "4", k is 3, so sums[2] and sums[5] both get the total. Each request therefore
        // counts once in its class and once in the total column.
        sums[k - 1] = total;
        sums[5] = total;
        br.add(r, sums, [&](ControlBreak &b) {
            const int at = b.nextRow();
            image.set(at, 4, activityLine(r.value(bActNo), textAt(r, bActName)));
            // A class 1 line writes its total into column 5 below. Lines of other classes put 0
            // there and set only their own class column, e.g. class 3 in column 7.
            if (k > 1)
                image.set(at, 5, 0.0);
            image.set(at, 4 + k, total.toDouble());
            b.advance();
        });
    }
    endWithTotal(br, sheet, 4, 5);
    return sheet;
}

void printBySource(ReportRun &run)
{
    fill(run, readBySource(run), bySourceFrame(), [](int n) { return 2 * n + 500; }, bySourceRows);
}

// --- by budget source and strategy -------------------------------------------

Frame bySourceStrategyFrame()
{
    return templateframes::IBGReport3;
}

int strategySlot(const QString &strategicId)
{
    // Both spellings map to the same slot: "05" and "5" give 5, and anything else falls to slot 1
    // through value's default.
    static const QHash<QString, int> byId = [] {
        QHash<QString, int> h;
        for (int k = 1; k <= 7; ++k) {
            h.insert(QStringLiteral("0%1").arg(k), k);
            h.insert(QString::number(k), k);
        }
        return h;
    }();
    return byId.value(strategicId.trimmed(), 1);
}

RowSet readBySourceStrategy(ReportRun &run)
{
    return readBoth(run, summarysql::bySourceStrategySql, summarysql::bySourceStrategyFields());
}

Sheet bySourceStrategyRows(const RowSet &rows)
{
    using namespace summarysql;
    Sheet sheet;
    SheetImage &image = sheet.image;
    const QList<BreakLevel> levels = {
        level(field(xBgType), 1,
              [](const Row &r) {
                  // Only BG_Type "1" gets the first title; query B's '2', and any other value, get
                  // the second.
                  return textAt(r, xBgType) == QLatin1String("1") ? QStringLiteral("งบประมาณแผ่นดิน")
                                                                  : QStringLiteral("งบเงินรายได้");
              },
              5),
        level(faculty(xDepId), 2, field(xDepTypeName), 5),
        level(field(xBudgetTypeId), 3, field(xBudgetTypeName), 5),
        level(field(xProjectId), 4, projectCaption(xProjectId, xProjectName), 5),
    };
    // There are seven sums, strategies 1 to 7, in columns 5 to 11.
    ControlBreak br(image, levels, 7, 5);
    for (const Row &r : rows) {
        BreakSums sums(7);
        // For example, strategy "03" puts BTotal in sums[2], and the other six sums stay empty.
        sums[strategySlot(textAt(r, xStrategicId)) - 1] = amountAt(r, xBTotal);
        br.add(r, sums);
    }
    endWithTotal(br, sheet, 4, 5);
    return sheet;
}

void printBySourceStrategy(ReportRun &run)
{
    // This plans 2 x rows + 500, like the summaries by budget type and by source; only the summary
    // by strategy plans rows + 500.
    fill(run, readBySourceStrategy(run), bySourceStrategyFrame(), [](int n) { return 2 * n + 500; }, bySourceStrategyRows);
}

} // namespace requestsummary
