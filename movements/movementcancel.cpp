#include "movements/movementcancel.h"

#include "controls/qz_listview.h"
#include "foundation/dbaccess/query.h"
#include "controls/questionbox.h"
#include "foundation/seams.h"
#include "foundation/sqltext.h"
#include "movements/movementcommon.h"

namespace movements {

void runListCancellation(QWidget *form, QZ_LISTVIEW *list, const ListCancellation &how)
{
    // No tracked row, or a tracked position beyond the last row: nothing to
    // cancel, and no message.
    if (!list->hasTrackedRow())
        return;
    const Row tracked = list->READDATA();
    if (tracked.isEmpty())
        return;
    if (how.rowTest) {
        const QString refusal = how.rowTest(tracked);
        if (!refusal.isEmpty()) {
            seam::errorBox(form, refusal);
            return;
        }
    }
    const QString number = DB_KELD1::valueText(tracked.value(0));
    auto db = std::make_unique<DB_MIS1>();
    const Row marks = QZ_SQLSELECTTOARRAY(how.selectStoredUpTo + QZ_SQLSTRING(number), db.get(),
                                          {QStringLiteral("chk")}, false);
    if (marks.isEmpty())
        return;
    if (markIsSet(marks.value(0))) {
        db.reset();
        seam::errorBox(form, kMsgInUse);
        return;
    }
    if (CONFIRMBOX::ask(form, kMsgConfirmCancel) != 1)
        return;
    // The stored row is read again inside the cancellation's transaction:
    // another user may have cancelled it since.
    const CancelOutcome out = how.cancel(*db, number);
    db.reset();
    switch (out.kind) {
    case CancelOutcome::Cancelled:
        seam::infoBox(form, kMsgCancelled, kCaptionCancelled);
        if (how.refresh)
            how.refresh();
        break;
    case CancelOutcome::Refused:
        seam::errorBox(form, out.refusal);
        break;
    case CancelOutcome::Failed:
        seam::errorBox(form, failureText(out.cause, kMsgCancelFailed, kMsgCancelUnknown));
        break;
    }
}

} // namespace movements
