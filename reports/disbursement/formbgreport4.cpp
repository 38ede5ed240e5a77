#include "reports/disbursement/formbgreport4.h"

#include "reports/disbursement/projectreport.h"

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
        if (!run.open(byproject::kTemplate, byproject::kCopy))
            return;
        run.planRows(6, byproject::plannedRows(data), 7);
        run.write(byproject::rows(data, input));
        run.show();
    });
}
