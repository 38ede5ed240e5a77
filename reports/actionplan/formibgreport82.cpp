/*
 * The summary by tactic and KPI. It keeps FORMIBGREPORT8's dialog, and its print reads the tactic
 * and KPI tables and the activity rows from DB_MIS2, then writes the tactic layout into the
 * IBGReport8 frame.
 */
#include "reports/actionplan/formibgreport82.h"

#include "foundation/dbaccess/db_keld1.h"
#include "reports/actionplan/tacticsummary.h"

FORMIBGREPORT82::FORMIBGREPORT82(QWidget *owner)
    : FORMIBGREPORT8(owner)
{
    setObjectName(QStringLiteral("FORMIBGREPORT82"));
}

void FORMIBGREPORT82::CMB_PRINT()
{
    PRINT1();
}

void FORMIBGREPORT82::PRINT1()
{
    const QString department = departmentValue();
    runReport([&](ReportRun &run) {
        run.connect(std::make_unique<DB_MIS2>());
        const tacticsummary::Data data = tacticsummary::read(run, department);
        // Only the activity rows decide whether there is data; empty tactic or KPI tables still
        // produce a sheet.
        if (data.rows.isEmpty())
            return run.noData();
        actionplan::writeSummary(run, actionplan::kFrame, [&] { return tacticsummary::rows(data); });
    });
}
