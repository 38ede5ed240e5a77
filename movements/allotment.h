#pragma once
// The allotment's save and cancellation, apart from the forms so that they
// can run on any thread with a connection of its own (FORM_INCBUDGET1 /
// FORM_INCBUDGET2 call them; so do the tests).
#include "foundation/dbaccess/db_keld1.h"
#include "foundation/value.h"
#include "movements/disbursement.h"
#include "movements/movementsave.h"

#include <QDate>
#include <QString>

namespace movements {

// The refusal of incomplete input of the allotment and transfer entries.
inline const QString kMsgIncompleteEntry = QStringLiteral("ใส่ข้อมูลยังไม่ครบ!");

// The part of the budget and of the transfers received that no allotment has
// taken yet: budget + transfers in - allotments. Transfers out and
// disbursements play no part in it.
Amount allotmentLimit(const DisbursementFigures &f);

struct AllotmentInput
{
    QString budgetYear;
    QString actId;
    QDate date;
    QString item;
    QString userId;
    Amount amount;
};

struct AllotmentSaved
{
    SaveOutcome outcome;
    Amount limit; // the limit as it stood inside the save's transaction
};

// One allotment save on a DB_MIS1 connection: counter, re-check of the limit
// on the current figures (over it: overLimitText), the mis.ActivityIncome row
// and the allotment sum Income_Amt, all in one transaction.
AllotmentSaved saveAllotment(DB_KELD1 &db, const AllotmentInput &in);

// Cancels the allotment of a year and number for the shown sub-activity, in
// one transaction: the stored row is read again locked; a row with a mark is
// refused (kMsgInUse); a row of another sub-activity is not touched (Failed).
// Otherwise the row is marked "X" while still active and its stored amount
// taken off Income_Amt, but only where allotments + transfers in - paid of
// the sub-activity are at least that amount; where they are not, nothing is
// written (Failed).
CancelOutcome cancelAllotment(DB_KELD1 &db, const QString &budgetYear, const QString &number,
                              const QString &shownActId);

} // namespace movements
