#pragma once
// The disbursement's figures, save and cancellation, apart from the forms so
// that they can run on any thread with a connection of its own (the forms
// FORM_CUTBUDGET1 / FORM_CUTBUDGET2 call them; so do the concurrency test and
// the benchmark).
#include "foundation/dbaccess/db_keld1.h"
#include "foundation/value.h"
#include "movements/movementsave.h"

#include <QDate>
#include <QString>

namespace movements {

// The figures of a sub-activity that a disbursement depends on.
struct DisbursementFigures
{
    bool found = false;
    QString actName;
    QString depId;
    Amount budget, income, paid, transferIn, transferOut;

    // Balance brought forward: budget + transfers in - transfers out - paid.
    Amount broughtForward() const { return budget + transferIn - transferOut - paid; }
    // Spending limit: the same from the allotments instead of the budget when
    // the budget-type letter of the id is one of incomeLimitLetters.
    Amount limit(const QString &actId, const QString &incomeLimitLetters) const;
};

// The select of the sub-activity's row of mis.Activity for a year and an id.
QString activityRowSql(const QString &budgetYear, const QString &actId);
// Reads the figures (first row of activityRowSql) on the connection.
DisbursementFigures readDisbursementFigures(DB_KELD1 &db, const QString &sql);
// The same figures inside a save: the select of activityRowSql with the year
// and id bound (prepared once per kept connection), with the row lock of
// lockedSelect when locked.
DisbursementFigures readSavedFigures(DB_KELD1 &db, const QString &budgetYear, const QString &actId, bool locked);

// A sum column of mis.Activity changed by an amount ("+" or "-") for a year
// and id, queued on the batch with the values bound, to change exactly one
// row: "update mis.Activity set <column>=<column><sign><amount> where
// Budget_Year=<year> and act_id=<id>".
void queueSumUpdate(DB_KELD1 &db, const QString &column, const QString &sign, Amount amount,
                    const QString &budgetYear, const QString &actId);

// The refusal texts of a disbursement save.
inline const QString kMsgIncomplete = QStringLiteral("ใส่ข้อมูลยังไม่ครบ! ");
QString overLimitText(Amount limit); // "ใส่ยอดตั้งเกินยอดงวดเงิน! (" + limit + ")"

struct DisbursementInput
{
    QString budgetYear;
    QString actId;
    QDate date;
    QString item;
    QString remark;
    QString processType;
    QString pgiId;
    QString scId;
    QString userId;
    Amount amount;
    QString incomeLimitLetters;
};

struct DisbursementSaved
{
    SaveOutcome outcome;
    // The figures as they stood inside the save's transaction (when read).
    Amount broughtForward, balance, limit;
};

// One disbursement save on a DB_MIS1 connection: counter, re-check of the
// balance and the limit on the current figures, the mis.ActivityPaid row and
// the paid sum, all in one transaction (movementsave.h).
DisbursementSaved saveDisbursement(DB_KELD1 &db, const DisbursementInput &in);

// Cancels the disbursement of a year and number for the shown sub-activity,
// in one transaction: the stored row is read again locked; a row with any
// mark set is refused (kMsgInUse), a row of another sub-activity is not
// touched (Failed); otherwise the row is marked "X" while still active and
// its stored amount is taken off the paid sum.
CancelOutcome cancelDisbursement(DB_KELD1 &db, const QString &budgetYear, const QString &number,
                                 const QString &shownActId);

// Marks the procurement documents of a cancelled disbursement (best effort;
// the answer is the statement list's result).
int markProcurementCancelled(DB_KELD1 &db, const QString &budgetYear, const QString &number);

} // namespace movements
