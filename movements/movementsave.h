#pragma once
// The save and cancellation machinery of the movement forms (disbursements,
// allotments, transfers): document numbers from the counter row of mis.RunNo,
// and one transaction per save or cancellation (dbaccess::TransactionGuard).
//
// A save runs on one connection object, in one transaction, in this order:
//   1. the counter's increment ("update  mis.runno  set  <counter>=<counter>+1 ")
//      must change exactly one row; it also locks the counter row (SQLite:
//      the transaction holds the write lock of the mis file from its start),
//      so that all movement saves take
//      their turn one after the other. No counter row: the save fails.
//   2. the movement's check re-reads the figures it depends on (use
//      lockedSelect() for the rows it reads) and answers a refusal text, or
//      the empty text to go on. A refusal undoes the increment.
//   3. the counter row is read back and the document number formed (see
//      documentNumber()). On SQLite and PostgreSQL the increment itself
//      answers the counter ("... returning Budget_Year, <counter>"), the same
//      value, since the row stays locked.
// The statements go out with their values bound, prepared once per kept
// connection (DbComponent::gsAddBound, selectKept).
//   4. the movement's statements are queued on the statement batch
//      (GS_ADDFIELD / GS_CREATEINSERT, GS_ADDSTATEMENT) and run; each must be
//      followed by gsExpectRows(1) so that a statement that changes no row (or
//      several) undoes the whole save.
//   5. commit. When the commit's answer is lost (the connection broke, the
//      server did not answer within its limit), whether the document is
//      stored is not known from this connection. The connection ends the
//      server session that held the transaction first (DbComponent::
//      commitLoss: Settled), so that a COMMIT still on its way can no
//      longer store it afterwards. The outcome is then told by the mark
//      that the transaction wrote (dbaccess::TransactionGuard: on
//      PostgreSQL with the increment of step 1, elsewhere a statement of
//      its own after it), never by the number: once the session is gone,
//      another user's save may take the freed number. The mark there:
//      Saved; not there: Failed; the look-up failed, or the database has
//      no mark table yet: the cause OutcomeUnknown.
//      So the user is never asked to save a stored payment again, nor told
//      that another user's document is theirs. When the session could not
//      be ended (the server out of reach, or a login that may not end it),
//      the save fails with the cause OutcomeUnknown unless its mark is
//      there already: the user is told to look at the list before entering
//      the document again.
// Nothing is shown to the user while the transaction holds its locks: the
// caller shows the boxes after saveMovement() returns.
//
//     const SaveOutcome out = saveMovement(db, kDisbursementCounter,
//         [&](DB_KELD1 &db) -> QString {            // step 2
//             const Row r = QZ_SQLSELECTTOARRAY(lockedSelect(db, sql), &db, fields, false);
//             return balance < limit ? QString() : QStringLiteral("...");
//         },
//         [&](DB_KELD1 &db, const QString &number) { // step 4
//             db.GS_ADDFIELD("Budget_Year", year); ...
//             db.GS_CREATEINSERT("mis.ActivityPaid"); db.gsExpectRows(1);
//             db.GS_ADDSTATEMENT(update); db.gsExpectRows(1);
//         });
//     switch (out.kind) { case SaveOutcome::Saved: ... out.number ... }
//
// A cancellation (cancelMovement) runs the same way without the counter: it
// re-reads the stored document locked, writes its mark, lets the movement
// judge it, then runs the movement's statement list (AP_ADD, each followed
// by apExpectRows(1)). A lost answer is told by the mark as the save's is:
// Cancelled, Failed, or Failed with the cause OutcomeUnknown.
#include "foundation/dbaccess/db_keld1.h"
#include "foundation/dbaccess/transactionguard.h"
#include "foundation/value.h"

#include <QString>
#include <functional>

namespace movements {

// One kind of document number: its counter column of mis.RunNo, the
// increment statement, and what the number adds to the counter as it stood
// before the increment (disbursements: the counter plus one; allotments and
// transfers: the counter itself).
struct DocumentCounter
{
    QString column;
    QString increment;
    int addToCounter = 0;
};

extern const DocumentCounter kDisbursementCounter; // CutPaid_No, counter + 1
extern const DocumentCounter kAllotmentCounter;    // Income_No, counter
extern const DocumentCounter kTransferCounter;     // Transfer_No, counter

// The 8-character document number: the last two characters of the counter
// row's year, then n with six digits and leading zeros ("2562", 42 ->
// "62000042"). Empty when n lies outside 1..999999.
QString documentNumber(const QString &counterYear, qint64 n);

// The select with the row lock of the connection's dialect, for reads inside
// a save or cancellation: " for update" on PostgreSQL. SQLite needs none (the
// transaction holds the database from its start); other dialects get the
// select unchanged.
QString lockedSelect(const DbComponent &db, const QString &select);

// Why a save or cancellation failed, for the message the user sees:
//   RecordBusy      another user held a record it needed longer than the
//                   lock wait limit (connection.h); nothing was written;
//   OutcomeUnknown  the answer to the commit was lost and could not be
//                   settled: the document (or the cancellation) may be
//                   stored;
//   NoCause         anything else; nothing was written.
enum class FailureCause { NoCause, RecordBusy, OutcomeUnknown };

struct SaveOutcome
{
    enum Kind { Saved, Refused, Failed };
    Kind kind = Failed;
    QString number;  // the document number, only when Saved
    QString refusal; // the check's text (Refused)
    FailureCause cause = FailureCause::NoCause; // only when Failed
};

using MovementCheck = std::function<QString(DB_KELD1 &db)>;
using MovementQueue = std::function<void(DB_KELD1 &db, const QString &number)>;

SaveOutcome saveMovement(DB_KELD1 &db, const DocumentCounter &counter, const MovementCheck &check,
                         const MovementQueue &queue);

struct CancelOutcome
{
    enum Kind { Cancelled, Refused, Failed };
    Kind kind = Failed;
    QString refusal;
    FailureCause cause = FailureCause::NoCause; // only when Failed
};

// Judges the stored row (the fields asked for, in order) inside the
// transaction: the empty text to go on, a refusal text, or kCancelFailed for
// a row that must not be touched (the cancellation then fails).
using CancelJudge = std::function<QString(const Row &stored)>;
using CancelQueue = std::function<void(DB_KELD1 &db, const Row &stored)>;
extern const QString kCancelFailed;

// selectStored: the select of the stored document (without a lock; the lock
// is added here). No row: Failed.
CancelOutcome cancelMovement(DB_KELD1 &db, const QString &selectStored, const QVariantList &fields,
                             const CancelJudge &judge, const CancelQueue &queue);

// A mark counts as set when it holds any character other than blanks; no
// value counts as not set.
bool markIsSet(const Value &mark);

} // namespace movements
