#include "reports/transfer_cost/formfdreport4.h"

#include "reports/common/wrappedrows.h"
#include "reports/transfer_cost/expensegroupreport.h"

FORMFDREPORT4::FORMFDREPORT4(QWidget *owner)
    // The caption is the one of the report by expense item.
    : FORMFDREPORT1(owner, QStringLiteral("FORMFDREPORT4"), QStringLiteral("รายงานค่าใช้จ่าย (แยกตามหมวดรายจ่าย)"))
{
    showCheckBox(QStringLiteral("ใช้หมวดรายจ่ายตามแผน"));
}

void FORMFDREPORT4::CMB_PRINT()
{
    const QString budgetYear = year();
    const bool byPlanGroup = CHECKBOX1();
    runReport([&](ReportRun &run) {
        run.connectByYear(budgetYear);
        const expensegroup::Data data = expensegroup::read(run, budgetYear, byPlanGroup);
        if (data.departments.isEmpty() || data.payments.isEmpty())
            return run.noData();
        if (!run.open(expensegroup::kUpper))
            return;
        const expensegroup::Planned planned = expensegroup::planned(data);
        // The lower block first, so that row 7 of the upper one stays put.
        run.planRows(expensegroup::kLower.insertAt, planned.lower + expensegroup::kLower.prepared,
                     expensegroup::kLower.prepared);
        run.planRows(expensegroup::kUpper.insertAt, planned.upper + expensegroup::kUpper.prepared,
                     expensegroup::kUpper.prepared);
        // A department's name longer than its column wraps in it, its row
        // as tall as its lines.
        SheetImage image = expensegroup::rows(data);
        wrappedrows::fitRows(image, {2}, *run.sheet().workbook(), expensegroup::kUpper.firstRow,
                             expensegroup::kUpper.firstRow);
        run.write(image);
        expensegroup::removeUnfilledRows(run, data);
        run.show();
    });
}
