#pragma once
// The transfer's save and cancellation, apart from the forms so that they
// can run on any thread with a connection of its own (FORM_TRANSBUDGET1 /
// FORM_TRANSBUDGET2 call them; so do the tests, the concurrency test among
// them).
//
// A transfer changes two rows of mis.Activity: TransferOut_Amt of the sending
// and TransferIn_Amt of the receiving sub-activity. Saves and cancellations
// lock both rows in the order of their ids before they change either, so
// that transfers between the same two sub-activities in both directions wait
// for each other instead of deadlocking.
#include "foundation/dbaccess/db_keld1.h"
#include "foundation/value.h"
#include "movements/movementsave.h"

#include <QDate>
#include <QString>

namespace movements {

inline const QString kMsgCrossBudgetType = QStringLiteral("โอนข้ามงบประมาณไม่ได้");
inline const QString kMsgIncomingTransfer = QStringLiteral("รายการนี้เป็นการโอนเข้า ไม่สามารถลบได้!");
// "ใส่ยอดโอนเกินยอดงวดเงิน! (" + limit + ")"
QString overTransferLimitText(Amount limit);

// Whether a transfer between the two ids may cross budget types: their
// budget-type letters (first characters) must be equal, except in the
// working year "2555" when both letters are among "234567BD".
bool budgetTypesMatch(const QString &budgetYear, const QString &sendingId, const QString &receivingId);

struct TransferInput
{
    QString budgetYear;
    QString actId;  // sending sub-activity
    QString actId2; // receiving sub-activity
    QDate date;
    QString item;
    QString userId;
    Amount amount;
    QString incomeLimitLetters;
};

struct TransferSaved
{
    SaveOutcome outcome;
    Amount limit; // the sender's limit as it stood inside the transaction
};

// One transfer save on a DB_MIS1 connection, in one transaction: the counter;
// the two sub-activities locked; a receiving id that names no sub-activity of
// the year is refused (kMsgNotFound); the sender's limit re-checked on the
// current figures (overTransferLimitText); the mis.ActivityTransfer row and
// both running sums.
TransferSaved saveTransfer(DB_KELD1 &db, const TransferInput &in);

// The refusal of a cancellation that would leave the receiving sub-activity
// below zero: the failure box's text, then the receiver and the amount its
// balance would fall below zero by.
QString receiverShortfallText(const QString &receiver, Amount shortfall);

// Cancels the transfer of a year and number sent by the shown sub-activity,
// in one transaction: the stored row is read again locked; a row with a mark
// is refused (kMsgInUse); a row that the shown sub-activity did not send is
// not touched (Failed). A transfer whose receiver has spent so much that its
// balance (its spending limit, the sender's limit rule with
// incomeLimitLetters) would fall below zero is refused with
// receiverShortfallText. Otherwise the row is marked "X" while still active
// and its stored amount taken off TransferOut_Amt of the stored sender and
// TransferIn_Amt of the stored receiver.
CancelOutcome cancelTransfer(DB_KELD1 &db, const QString &budgetYear, const QString &number,
                             const QString &shownActId, const QString &incomeLimitLetters = QStringLiteral("-"));

} // namespace movements
