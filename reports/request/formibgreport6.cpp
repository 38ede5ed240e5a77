/*
 * Runs the base filling step, then enables the department box. Prints the strategy summary from
 * the dialog's choices through runReport.
 */
#include "reports/request/formibgreport6.h"

#include "reports/request/strategysummary.h"

#include <QComboBox>

void FORMIBGREPORT6::POSTINIT()
{
    FORMIBGREPORT4::POSTINIT();
    departmentCombo()->setEnabled(true);
}

void FORMIBGREPORT6::CMB_PRINT()
{
    const projectsummary::Input input = projectsummary::inputOf(*this);
    runReport([&](ReportRun &run) { bystrategy::print(run, input); });
}
