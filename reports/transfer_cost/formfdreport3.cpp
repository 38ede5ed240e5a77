/*
 * The FORMFDREPORT1 dialog with its check box shown, choosing the report's kind.
 */
#include "reports/transfer_cost/formfdreport3.h"

FORMFDREPORT3::FORMFDREPORT3(QWidget *owner)
    : FORMFDREPORT1(owner, QStringLiteral("FORMFDREPORT3"), QStringLiteral("รายงานค่าใช้จ่าย (แยกตามหมวดรายจ่าย)"))
{
    // Shown ticked, so the report by account is the one printed unless cleared.
    showCheckBox(QStringLiteral("แสดงตามหมวดบัญชี"));
}

void FORMFDREPORT3::CMB_PRINT()
{
    printSummary(CHECKBOX1() ? expense::Kind::Account : expense::Kind::Item);
}
