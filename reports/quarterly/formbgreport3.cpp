/*
 * Passes this report's name, Thai title and the by-output kind to QuarterBreakdownDialog.
 */
#include "reports/quarterly/formbgreport3.h"

FORMBGREPORT3::FORMBGREPORT3(QWidget *owner)
    : QuarterBreakdownDialog(owner, QStringLiteral("FORMBGREPORT3"),
                             QStringLiteral("ยอดการตัดจ่ายงบประมาณ (แยกตามผลผลิต)"), breakdown::Kind::ByOutput)
{
}
