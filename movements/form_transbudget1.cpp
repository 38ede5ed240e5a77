/*
 * Lists the transfers of the shown sub-activity and cancels the ones it sent. The constructor sets
 * six list columns that match the six values LOADITEM reads for each row. LOADITEM runs two
 * selects on DB_MIS1: first the transfers the sub-activity sent, then those it received, and
 * appends both to the one list. DEL gives the shared cancel steps a row test, the stored-row
 * select for the working year and the transfer cancellation, and refreshes the list after a
 * success.
 */
#include "movements/form_transbudget1.h"

#include "foundation/dbaccess/query.h"
#include "foundation/sqltext.h"
#include "foundation/thaidate.h"
#include "movements/form_transbudget2.h"
#include "movements/movementcancel.h"
#include "movements/movementcommon.h"
#include "movements/transfer.h"
#include "shell/sharedstate.h"

using namespace movements;

namespace {

// Uses the shared Thai look of list forms, with this form's title and button captions on a light
// green background.
MovementListForm::Look transferLook()
{
    MovementListForm::Look l = MovementListForm::Look::thai(
        QStringLiteral("บันทึกรายการโอนหมาดรายจ่าย"), QStringLiteral("เพิ่มการโอนยอด"), QStringLiteral("ยกเลิกการโอนยอด"));
    l.background = QColor(128, 255, 128);
    return l;
}

// Column 4 holds the amount received, column 5 the amount sent.
enum { InAmount = 3, OutAmount = 4 };

} // namespace

FORM_TRANSBUDGET1::FORM_TRANSBUDGET1(QWidget *owner)
    : MovementListForm(owner, QStringLiteral("FORM_TRANSBUDGET1"), transferLook())
{
    // The six columns follow the order in which LOADITEM fills each row: number, date, item,
    // amount in, amount out, then the other sub-activity.
    POSTINIT(QVariantList{
        QVariantList{QStringLiteral("TransNo"), 8, QStringLiteral("เลขที่การโอนยอด")},
        QVariantList{QStringLiteral("TransDate"), 8, QStringLiteral("วันที่โอนยอด")},
        QVariantList{QStringLiteral("Item"), 30, QStringLiteral("รายการ")},
        QVariantList{QStringLiteral("in_amt"), 10, QStringLiteral("จำนวนโอนเข้า"), 1},
        QVariantList{QStringLiteral("out_amt"), 10, QStringLiteral("จำนวนโอนออก"), 1},
        QVariantList{QStringLiteral("act_id2"), 10, QStringLiteral("โอน มา/ไป")},
    });
}

MovementEntryDialog *FORM_TRANSBUDGET1::createEntry(const QStringList &args)
{
    return new FORM_TRANSBUDGET2(this, args);
}

std::unique_ptr<DB_KELD1> FORM_TRANSBUDGET1::openDb() const { return std::make_unique<DB_MIS1>(); }

void FORM_TRANSBUDGET1::LOADITEM(DB_KELD1 &db)
{
    const QString id = QZ_SQLSTRING(shownActId());
    const QString active = QStringLiteral("  and chk not in ('x','X') ");
    // The transfers it sent (the other side is the receiver), then those it
    // received (the other side is the sender).
    const struct
    {
        const char *select;
        const char *other;
        // This is the index of the amount column that is set to zero for this block, so each row
        // shows only one direction.
        int zeroed;
    } blocks[2] = {{"select * from mis.ActivityTransfer  where  act_id=", "Act_Id2", InAmount},
                   {"select * from mis.ActivityTransfer  where  act_id2=", "Act_Id", OutAmount}};
    // For example, 5,000 sent from A to B shows in A's list from the first block as in 0, out
    // 5,000, other B. In B's list it comes from the second block as in 5,000, out 0, other A.
    for (const auto &b : blocks) {
        RowSet rows = QZ_SQLSELECTDBTOARRAY(QLatin1String(b.select) + id + active, &db,
                                            {QStringLiteral("Transfer_no"), QStringLiteral("Transfer_Date"),
                                             QStringLiteral("Item"), QStringLiteral("Transfer_Amt"),
                                             QStringLiteral("Transfer_Amt"), QLatin1String(b.other)},
                                            false);
        for (Row &r : rows) {
            r[1] = QZ_DATEENGTOTHAI(r.at(1), true);
            r[InAmount] = Amount::fromValue(r.at(InAmount)).toValue();
            r[OutAmount] = Amount::fromValue(r.at(OutAmount)).toValue();
            // Transfer_Amt was read into both amount columns, so this clears the one that does not
            // apply to the block.
            r[b.zeroed] = Amount().toValue();
        }
        listItem()->APPENDSET2(rows);
    }
}

void FORM_TRANSBUDGET1::DEL()
{
    const QString year = shell::state().gcBudgetYear;
    ListCancellation how;
    // A transfer is cancelled only from the list of the sub-activity that sent it.
    how.rowTest = [](const Row &tracked) {
        // LOADITEM clears out on received rows, so an out of zero or less marks a row that this
        // sub-activity did not send.
        return Amount::fromValue(tracked.value(OutAmount)) <= Amount() ? kMsgIncomingTransfer : QString();
    };
    how.selectStoredUpTo = QStringLiteral("select *  from  mis.ActivityTransfer  where Budget_Year=")
        + QZ_SQLSTRING(year) + QStringLiteral(" and  Transfer_no=");
    const QString letters = shell::state().gcIncomeLimitActTypes;
    // Year and letters are captured by reference; they are still alive because runListCancellation
    // calls this before DEL returns.
    how.cancel = [&](DB_KELD1 &db, const QString &number) {
        return cancelTransfer(db, year, number, shownActId(), letters);
    };
    how.refresh = [this] { refresh(); };
    runListCancellation(this, listItem(), how);
}
