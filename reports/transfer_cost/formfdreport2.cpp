/*
 * The FORMFDREPORT1 dialog under its own name and caption, printing the report by output.
 */
#include "reports/transfer_cost/formfdreport2.h"

FORMFDREPORT2::FORMFDREPORT2(QWidget *owner)
    : FORMFDREPORT1(owner, QStringLiteral("FORMFDREPORT2"), QStringLiteral("รายงานค่าใช้จ่าย (แยกตามผลผลิต)"))
{
}

void FORMFDREPORT2::CMB_PRINT()
{
    printSummary(expense::Kind::Output);
}
