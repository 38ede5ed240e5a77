/*
 * The summary by budget source. It keeps FORMIBGREPORT8's dialog, and its print reads the source
 * summary from DB_MIS2 without Detail and writes it into the IBGReport8 frame.
 */
#include "reports/actionplan/formibgreport81.h"

#include "foundation/dbaccess/db_keld1.h"
#include "reports/actionplan/sourcesummary.h"

FORMIBGREPORT81::FORMIBGREPORT81(QWidget *owner)
    : FORMIBGREPORT8(owner)
{
    setObjectName(QStringLiteral("FORMIBGREPORT81"));
}

void FORMIBGREPORT81::CMB_PRINT()
{
    PRINT1();
}

void FORMIBGREPORT81::PRINT1()
{
    const QString department = departmentValue();
    runReport([&](ReportRun &run) {
        run.connect(std::make_unique<DB_MIS2>());
        // False: Detail is not read, and rows() gets no detail function, so column 14 stays empty.
        const RowSet rows = sourcesummary::read(run, department, false);
        if (rows.isEmpty())
            return run.noData();
        actionplan::writeSummary(run, actionplan::kFrame, [&] { return sourcesummary::rows(rows); });
    });
}
