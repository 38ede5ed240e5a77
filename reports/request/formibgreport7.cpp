/*
 * Runs the base filling step, then enables the department box. Prints the plan summary from the
 * dialog's choices through runReport.
 */
#include "reports/request/formibgreport7.h"

#include "reports/request/plansummary.h"

#include <QComboBox>

void FORMIBGREPORT7::POSTINIT()
{
    FORMIBGREPORT4::POSTINIT();
    departmentCombo()->setEnabled(true);
}

void FORMIBGREPORT7::CMB_PRINT()
{
    const projectsummary::Input input = projectsummary::inputOf(*this);
    runReport([&](ReportRun &run) { byplan::print(run, input); });
}
