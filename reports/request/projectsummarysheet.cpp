/*
 * Shared sheet logic of the two project summaries. inputOf copies the dialog's choices,
 * writeTitles fills the title rows, and writeGroups runs the control break that writes the header
 * rows and the sums. plan and fill then size the template's row block, write the image and delete
 * the unused rows. Callers lay out the whole SheetImage first, because plan reads its last row.
 */
#include "reports/request/projectsummarysheet.h"

#include "reports/request/formibgreport4.h"
#include "reports/common/wrappedrows.h"
#include "reports/core/requestactivityquery.h"

#include <algorithm>

namespace projectsummary {

Input inputOf(const FORMIBGREPORT4 &dialog)
{
    Input in;
    in.budgetType = dialog.budgetTypeValue();
    in.budgetTypeText = dialog.budgetTypeText();
    in.department = dialog.departmentValue();
    in.departmentText = dialog.departmentText();
    return in;
}

QStringList amountFields()
{
    return {QStringLiteral("BTotal"),   QStringLiteral("BAmount1"), QStringLiteral("BAmount2"),
            QStringLiteral("BAmount3"), QStringLiteral("BAmount4"), QStringLiteral("BAmount5"),
            QStringLiteral("BAmount6"), QStringLiteral("BAmount7"), QStringLiteral("BAmount8"),
            QStringLiteral("BAmount9"), QStringLiteral("BAmount42")};
}

// The eleven fields fold into nine sums. For example, a(3)=10, a(4)=20 and a(5)=5 give 35 as the
// fourth sum. BAmount42, at a(10), becomes the fifth sum, ahead of BAmount6-9.
BreakSums sumsOf(const Row &row, int from)
{
    auto a = [&](int i) { return amountAt(row, from + i); };
    // from + 0 BTotal, 1-9 BAmount1-9, 10 BAmount42
    return {a(0), a(1), a(2), a(3) + a(4) + a(5), a(10), a(6), a(7), a(8), a(9)};
}

// Sum i goes to column 5 + i, so the nine sums fill columns 5 to 13.
void writeSums(SheetImage &image, int row, const BreakSums &sums)
{
    for (int i = 0; i < sums.size(); ++i)
        image.set(row, 5 + i, sums.at(i).toValue());
}

BreakLevel headerLevel(int keyField, int column, std::function<QString(const Row &)> text)
{
    BreakLevel l;
    l.key = [keyField](const Row &r) { return textAt(r, keyField); };
    l.header = [column, text](SheetImage &image, int at, const Row &row) {
        image.set(at, column, text(row));
        return true;
    };
    l.writeSums = writeSums;
    return l;
}

void writeGroups(SheetImage &image, const RowSet &rows, const QList<BreakLevel> &levels, int amountsFrom)
{
    ControlBreak br(image, levels, 9, kFirstRow);
    for (const Row &r : rows)
        br.add(r, sumsOf(r, amountsFrom));
    br.finish();
    writeSums(image, kTotalsRow, br.grandSums());
}

void writeTitles(SheetImage &image, const Input &in)
{
    // For budget type "1", row 1 keeps the template's text. Any other type gets the revenue title,
    // with the type's shown text in parentheses.
    if (in.budgetType != QLatin1String("1"))
        image.set(1, 1, QStringLiteral("สรุปคำขอเงินงบประมาณรายได้มหาวิทยาลัย (") + in.budgetTypeText + QStringLiteral(")"));
    const QString subtitle = QStringLiteral("จำแนกตามแผนงาน/ผลผลิต/โครงการ");
    if (in.department != requestquery::kAllDepartments)
        image.set(kSubtitleRow, 1, subtitle + QStringLiteral(" (เฉพาะหน่วยงาน ") + in.departmentText.trimmed() + QStringLiteral(")"));
    else
        image.set(kSubtitleRow, 1, subtitle);
    image.set(5, 1, QStringLiteral("แผนงาน/ผลผลิต/โครงการ"));
}

Plan plan(int rowsRead, const SheetImage &image)
{
    // With no header written, lastRow can be below kFirstRow. It is clamped so that headerRows is
    // never negative.
    const int lastHeader = std::max(image.lastRow(), kFirstRow - 1);
    const int headerRows = lastHeader - kFirstRow + 1;
    Plan p;
    // Example: 100 rows read and 40 headers give max(700, 40) = 700. With 300 rows and five
    // levels, up to 1100 headers can exceed 1100 planned... in that case max(1100, 1100) picks the
    // header count.
    p.planned = std::max(2 * rowsRead + 500, headerRows);
    // Every prepared row below the last header row goes, to the end of the block.
    p.deleteFrom = lastHeader + 1;
    p.deleteTo = ReportRun::blockEnd(kFirstRow, p.planned, kPreparedRows);
    return p;
}

void fill(ReportRun &run, const TemplateFrame &frame, int rowsRead, SheetImage image)
{
    if (!run.open(frame))
        return;
    const Plan p = plan(rowsRead, image);
    run.planRows(frame.insertAt, p.planned, frame.prepared);
    wrappedrows::fitMergedRow(image, kSubtitleRow, 1, *run.sheet().workbook());
    // Names longer than their room wrap, their rows as tall as their lines.
    wrappedrows::fitOutline(image, *run.sheet().workbook(), 1, frame.firstRow, frame.firstRow);
    run.write(image);
    run.deleteUnusedRows(p.deleteFrom, p.deleteTo);
    run.show();
}

} // namespace projectsummary
