#include "reports/actionplan/formibgreport83.h"

#include "foundation/dbaccess/db_keld1.h"
#include "reports/actionplan/sourcesummary.h"
#include "reports/common/wrappedrows.h"

FORMIBGREPORT83::FORMIBGREPORT83(QWidget *owner)
    : FORMIBGREPORT8(owner)
{
    setObjectName(QStringLiteral("FORMIBGREPORT83"));
}

void FORMIBGREPORT83::CMB_PRINT()
{
    PRINT1();
}

void FORMIBGREPORT83::PRINT1()
{
    const QString department = departmentValue();
    runReport([&](ReportRun &run) {
        DB_KELD1 &db = run.connect(std::make_unique<DB_MIS2>());
        const RowSet rows = sourcesummary::read(run, department, true);
        if (rows.isEmpty())
            return run.noData();
        // The detail of each activity row, asked of the run's connection; a
        // row whose detail takes several lines grows to hold them.
        actionplan::writeSummary(run, actionplan::kDetailFrame, [&] {
            actionplan::Layout layout = sourcesummary::rows(rows, [&db](const Value &detail) { return db.RTF64(detail); });
            wrappedrows::fitRows(layout.image, sourcesummary::kDetailColumn, *run.sheet().workbook(),
                                 actionplan::kDetailFrame.firstRow);
            return layout;
        });
    });
}
