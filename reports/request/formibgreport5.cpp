/*
 * Reuses FORMIBGREPORT4's dialog under its own object name. It prints the same by-type summary
 * with byDepartment set, inside runReport.
 */
#include "reports/request/formibgreport5.h"

#include "reports/request/summaryrows.h"

FORMIBGREPORT5::FORMIBGREPORT5(QWidget *owner)
    : FORMIBGREPORT4(owner)
{
    setObjectName(QStringLiteral("FORMIBGREPORT5"));
}

void FORMIBGREPORT5::CMB_PRINT()
{
    requestsummary::ByTypeInput input;
    input.budgetTypeValue = budgetTypeValue();
    input.budgetTypeText = budgetTypeText();
    input.byDepartment = true;
    runReport([&](ReportRun &run) { requestsummary::printByType(run, input); });
}
