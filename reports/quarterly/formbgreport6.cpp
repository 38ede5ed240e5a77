/*
 * Passes this report's name, Thai title and the by-expense-type kind to QuarterBreakdownDialog.
 */
#include "reports/quarterly/formbgreport6.h"

FORMBGREPORT6::FORMBGREPORT6(QWidget *owner)
    : QuarterBreakdownDialog(owner, QStringLiteral("FORMBGREPORT6"),
                             QStringLiteral("รายงานยอดการตัดจ่ายงบประมาณ (แยกตามหมวดรายจ่าย)"), breakdown::Kind::ByExpenseType)
{
}
