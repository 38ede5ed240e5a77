/*
 * Builds the request-summary dialog on RequestDialog. On print, it passes the chosen budget type's
 * value and shown text to requestsummary::printByType inside runReport.
 */
#include "reports/request/formibgreport4.h"

#include "reports/request/summaryrows.h"

FORMIBGREPORT4::FORMIBGREPORT4(QWidget *owner)
    : RequestDialog(owner, QStringLiteral("FORMIBGREPORT4"), QStringLiteral("สรุปคำขอเงินงบประมาณ"))
{
}

void FORMIBGREPORT4::CMB_PRINT()
{
    requestsummary::ByTypeInput input;
    input.budgetTypeValue = budgetTypeValue();
    input.budgetTypeText = budgetTypeText();
    runReport([&](ReportRun &run) { requestsummary::printByType(run, input); });
}
