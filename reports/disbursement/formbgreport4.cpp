#include "reports/disbursement/formbgreport4.h"

#include "reports/common/wrappedrows.h"
#include "reports/disbursement/projectreport.h"

#include <algorithm>

FORMBGREPORT4::FORMBGREPORT4(QWidget *owner)
    : FORMBGREPORT4(owner, false)
{
}

FORMBGREPORT4::FORMBGREPORT4(QWidget *owner, bool bySubActivity)
    : ReportDialog(owner, bySubActivity ? QStringLiteral("FORMBGREPORT5") : QStringLiteral("FORMBGREPORT4"),
                   bySubActivity ? QStringLiteral("รายงานการตัดจ่ายงบประมาณ (แยกตามกิจกรรม)")
                                 : QStringLiteral("รายงานการตัดจ่ายงบประมาณ (แยกตามโครงการ)"),
                   Rows{.asOfDate = true})
    , m_bySubActivity(bySubActivity)
{
    finishLayout();
}

void FORMBGREPORT4::CMB_PRINT()
{
    byproject::Input input;
    input.bySubActivity = m_bySubActivity;
    if (!asOfSqlDate(&input.asOfSql))
        return;
    input.asOfText = TXT_START_DATE();

    runReport([&](ReportRun &run) {
        run.connectByYear();
        const byproject::Data data = byproject::read(run, input);
        if (data.mains.isEmpty())
            return run.noData();
        const TemplateFrame &frame = byproject::kFrame;
        if (!run.open(frame))
            return;
        // Laid out first: the block of prepared rows from row 5 grows to the
        // planned count, or further to hold every row written, and the rows
        // it has left over go.
        SheetImage image = byproject::rows(data, input);
        const int filled = image.lastRow() - frame.firstRow + 1;
        const int planned = std::max(byproject::plannedRows(data), filled);
        run.planRows(frame.insertAt, planned, frame.prepared);
        // A name longer than its room wraps, its row as tall as its lines.
        wrappedrows::fitOutline(image, *run.sheet().workbook(), 1, frame.firstRow, frame.firstRow);
        run.write(image);
        run.removeUnfilledRows(frame.firstRow, std::max(planned, frame.prepared), filled);
        run.show();
    });
}
