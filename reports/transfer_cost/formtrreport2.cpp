/*
 * The transfer dialog with no fields of its own; its input adds nothing.
 */
#include "reports/transfer_cost/formtrreport2.h"

FORMTRREPORT2::FORMTRREPORT2(QWidget *owner)
    : TransferReportDialog(owner, QStringLiteral("FORMTRREPORT2"), QStringLiteral("รายงานการโอนเงินรวมทั้งหมด"))
{
    finishTransferLayout();
}
