/*
 * The dialog of the action-plan summaries. It keeps FORMIBGREPORT4's constructor, refills its
 * boxes in POSTINIT, and on print reads the strategy summary from DB_MIS2 and writes it into the
 * IBGReport8 frame. The print reads only the department box.
 */
#include "reports/actionplan/formibgreport8.h"

#include "foundation/dbaccess/db_keld1.h"
#include "reports/actionplan/strategysummary.h"

#include <QComboBox>

FORMIBGREPORT8::FORMIBGREPORT8(QWidget *owner)
    // The caption of the request summary until the filling step gives its own.
    : FORMIBGREPORT4(owner)
{
    setObjectName(QStringLiteral("FORMIBGREPORT8"));
}

void FORMIBGREPORT8::POSTINIT()
{
    setWindowTitle(QStringLiteral("รายงานสรุปแผนปฏิบัติราชการ"));
    fillYears();
    // The budget-type box is refilled, set to "0" and disabled, so it always shows the first
    // entry; the print never reads it.
    QComboBox *type = budgetTypeCombo();
    type->clear();
    type->addItem(QStringLiteral("ทุกงบประมาณ"), QStringLiteral("0"));
    type->addItem(QStringLiteral("งบแผ่นดิน"), QStringLiteral("1"));
    type->addItem(QStringLiteral("งบเงินรายได้"), QStringLiteral("2"));
    type->addItem(QStringLiteral("โครงการพิเศษ"), QStringLiteral("4"));
    setComboValue(type, QStringLiteral("0"));
    type->setEnabled(false);
    // Only faculties are listed (ids like '__000'), so the chosen value filters on the first two
    // characters of Dep_Id.
    fillDepartments(facultySql());
    departmentCombo()->setEnabled(true);
}

void FORMIBGREPORT8::CMB_PRINT()
{
    PRINT1();
}

void FORMIBGREPORT8::PRINT1()
{
    const QString department = departmentValue();
    runReport([&](ReportRun &run) {
        run.connect(std::make_unique<DB_MIS2>());
        const RowSet rows = strategysummary::read(run, department);
        // No rows: noData is reported, and no template is opened.
        if (rows.isEmpty())
            return run.noData();
        // The layout is built inside writeSummary, only once the frame has opened.
        actionplan::writeSummary(run, actionplan::kFrame, [&] { return strategysummary::rows(rows); });
    });
}
