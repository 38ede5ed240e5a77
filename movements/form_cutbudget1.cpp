/*
 * Lists the disbursements of one sub-activity and cancels them. The constructor declares the list
 * columns. lookupFound fills the shared expense-item list gaPaidGItem, which FORM_CUTBUDGET2
 * copies when it is built. lookupNotFound empties that list. LOADITEM fills the grid from
 * mis.ActivityPaid, leaving out rows whose chk is x or X. DEL checks the year, the tracked row and
 * its marks, and asks the user before it calls cancelDisbursement. On success it also marks the
 * procurement row cancelled and refreshes the list.
 */
#include "movements/form_cutbudget1.h"

#include "foundation/dbaccess/query.h"
#include "controls/questionbox.h"
#include "foundation/seams.h"
#include "foundation/sqltext.h"
#include "foundation/thaidate.h"
#include "movements/disbursement.h"
#include "movements/form_cutbudget2.h"
#include "movements/movementcommon.h"
#include "shell/sharedstate.h"

using namespace movements;

FORM_CUTBUDGET1::FORM_CUTBUDGET1(QWidget *owner)
    : MovementListForm(owner, QStringLiteral("FORM_CUTBUDGET1"),
                       Look::thai(QStringLiteral("บันทึกการตัดยอดงบประมาณ"), QStringLiteral("เพิ่มการตัดยอด"),
                                  QStringLiteral("ยกเลิกการตัดยอด")))
{
    // Each entry gives a column name, a width and a Thai caption. The Amount column has a fourth
    // value of 1, which no other column has.
    POSTINIT(QVariantList{
        QVariantList{QStringLiteral("CutNo"), 8, QStringLiteral("เลขที่การตัดยอด")},
        QVariantList{QStringLiteral("CutDate"), 8, QStringLiteral("วันที่ตัดยอด")},
        QVariantList{QStringLiteral("Item"), 30, QStringLiteral("รายการ")},
        QVariantList{QStringLiteral("Amount"), 10, QStringLiteral("จำนวนเงิน"), 1},
        QVariantList{QStringLiteral("Stt"), 10, QStringLiteral("สถานะ")},
    });
}

MovementEntryDialog *FORM_CUTBUDGET1::createEntry(const QStringList &args)
{
    return new FORM_CUTBUDGET2(this, args);
}

void FORM_CUTBUDGET1::lookupFound(DB_KELD1 &db, const QString &trimmedId)
{
    // Expense group (character 11) 4 or 5: every item; otherwise the items of
    // the expense category (characters 11 and 12).
    const QString group = trimmedId.mid(10, 1);
    QString sql;
    // For example, an id whose eleventh character is 2 and which ends in "21" lists only the items
    // whose PGI_ID starts with "21". Group 4 or 5 lists every item, whatever the id ends with.
    if (group == QLatin1String("4") || group == QLatin1String("5"))
        sql = QStringLiteral("select  * from  mis.Paid_GItem  ");
    else
        sql = QStringLiteral("select  * from  mis.Paid_GItem  where  substring(PGI_ID,1,2)=")
            + QZ_SQLSTRING(trimmedId.right(2));
    // The result replaces the shared list outright, so an entry dialog opened later offers only
    // the items of this sub-activity.
    shell::state().gaPaidGItem =
        QZ_SQLSELECTDBTOARRAY(sql, &db, {QStringLiteral("PGI_NAME"), QStringLiteral("PGI_ID")}, false);
}

void FORM_CUTBUDGET1::lookupNotFound() { shell::state().gaPaidGItem.clear(); }

void FORM_CUTBUDGET1::LOADITEM(DB_KELD1 &db)
{
    RowSet rows = QZ_SQLSELECTDBTOARRAY(
        QStringLiteral("select CutPaid_no,CutPaid_Date,Item,Cut_Amt,chk from mis.ActivityPaid  where  act_id=")
            + QZ_SQLSTRING(shownActId()) + QStringLiteral("  and chk not IN ('x','X') "),
        &db, {}, false);
    for (Row &r : rows) {
        // Short rows are not dropped. They still go to the grid, just without the date and amount
        // conversion.
        if (r.size() < 5)
            continue;
        r[1] = QZ_DATEENGTOTHAI(r.at(1), true);
        // One form of number whatever the backend hands back (SQLite gives
        // whole amounts as integers).
        r[3] = Amount::fromValue(r.at(3)).toValue();
    }
    listItem()->APPENDSET2(rows);
}

void FORM_CUTBUDGET1::DEL()
{
    const SharedState &g = shell::state();
    if (g.glYearReadOnly) {
        seam::errorBox(this, kMsgPastYear);
        return;
    }
    // No tracked row, or a tracked position beyond the last row: no message.
    if (!listItem()->hasTrackedRow())
        return;
    // The connection is opened before the tracked row is read. That same connection serves the
    // mark check, the cancellation and the procurement update.
    std::unique_ptr<DB_KELD1> db = yearRuleDb();
    const Row tracked = listItem()->READDATA();
    if (tracked.isEmpty())
        return;
    const QString number = DB_KELD1::valueText(tracked.value(0));
    const Row marks = QZ_SQLSELECTTOARRAY(QStringLiteral("select *  from  mis.ActivityPaid  where Budget_Year=")
                                              + QZ_SQLSTRING(g.gcBudgetYear) + QStringLiteral(" and  CutPaid_no=")
                                              + QZ_SQLSTRING(number),
                                          db.get(),
                                          {QStringLiteral("financechk"), QStringLiteral("planchk"),
                                           QStringLiteral("chk")},
                                          false);
    // No stored row matches the number, for example because another user removed it. The form
    // returns without a message.
    if (marks.isEmpty())
        return;
    // Any one of the three marks blocks the cancellation.
    if (markIsSet(marks.value(0)) || markIsSet(marks.value(1)) || markIsSet(marks.value(2))) {
        seam::errorBox(this, kMsgInUse);
        return;
    }
    // Only an answer of 1 goes on. Any other answer leaves the row as it is.
    if (CONFIRMBOX::ask(this, kMsgConfirmCancel) != 1)
        return;
    // The marks and the amount are read again inside the cancellation's
    // transaction: another user may have cancelled or taken up the row since.
    const CancelOutcome out = cancelDisbursement(*db, g.gcBudgetYear, number, shownActId());
    switch (out.kind) {
    case CancelOutcome::Cancelled:
        // A cancellation whose answer was lost and found stored afterwards
        // left its connection closed.
        if (!db->isOpen())
            db = yearRuleDb();
        markProcurementCancelled(*db, g.gcBudgetYear, number);
        // The connection is released before the modal message and before refresh, which opens its
        // own data access.
        db.reset();
        seam::infoBox(this, kMsgCancelled, kCaptionCancelled);
        refresh();
        break;
    case CancelOutcome::Refused:
        db.reset();
        seam::errorBox(this, out.refusal);
        break;
    case CancelOutcome::Failed:
        db.reset();
        seam::errorBox(this, failureText(out.cause, kMsgCancelFailed, kMsgCancelUnknown));
        break;
    }
}
