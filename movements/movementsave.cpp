#include "movements/movementsave.h"

#include "foundation/dbaccess/query.h"
#include "foundation/dbaccess/dialect.h"
#include "foundation/numbers.h"
#include "foundation/sqltext.h"

namespace movements {

const DocumentCounter kDisbursementCounter{QStringLiteral("CutPaid_No"),
                                           QStringLiteral("update  mis.runno  set  cutpaid_no=cutpaid_no+1 "), 1};
const DocumentCounter kAllotmentCounter{QStringLiteral("Income_No"),
                                        QStringLiteral("update  mis.runno  set  income_no=income_no+1 "), 0};
const DocumentCounter kTransferCounter{QStringLiteral("Transfer_No"),
                                       QStringLiteral("update  mis.runno  set  Transfer_No=Transfer_No+1 "), 0};

const QString kCancelFailed = QStringLiteral("\x01cancel-failed");

QString documentNumber(const QString &counterYear, qint64 n)
{
    if (n < 1 || n > 999999)
        return QString();
    return counterYear.right(2) + QString::number(1000000 + n).right(6);
}

QString lockedSelect(const DbComponent &db, const QString &select)
{
    return dbaccess::lockedSelect(select, db.dialect());
}

namespace {
// The cause of a failure from the transaction's first failure.
FailureCause causeOf(const DbComponent &db)
{
    return db.transactionFailure() == DbComponent::Failure::LockWait ? FailureCause::RecordBusy
                                                                     : FailureCause::NoCause;
}

SaveOutcome saveInTransaction(DB_KELD1 &db, const DocumentCounter &counter, const MovementCheck &check,
                              const MovementQueue &queue, bool *markRefused)
{
    SaveOutcome out;
    dbaccess::TransactionGuard tx(db, markRefused);
    if (!tx.begun())
        return out;

    // 1. Take the counter: exactly one row, locked until the end. The
    // save's statements are prepared once per kept connection (the same
    // texts every save, values bound), so the server plans them once.
    // Where an UPDATE answers the rows it changed, the counter comes back
    // with its increment: one statement less while the row is held, and the
    // same value as read after the checks (nothing else can change the row
    // before this transaction ends).
    // The transaction's mark (transactionguard.h), which tells its outcome
    // should the commit's answer be lost (5.), goes with the increment
    // through Qt's PostgreSQL driver (a data-modifying WITH); elsewhere it
    // is a statement of its own.
    const bool returning = dbaccess::updateReturnsRows(db.dialect(), db.throughOdbc());
    QString year;
    qint64 after = 0;
    const auto takeNumber = [&] {
        year = DB_KELD1::valueText(db.FIELDVALUE(0, 0, QStringLiteral("Budget_Year"))).trimmed();
        after = qint64(QZ_INT(QZ_ASDECIMAL(db.FIELDVALUE(0, 0, counter.column))));
    };
    if (returning) {
        if (tx.selectKeptMarked(counter.increment + QStringLiteral("returning Budget_Year, ") + counter.column, {})
            != 1)
            return out;
        takeNumber();
    } else {
        db.GS_CLEARSTATEMENT();
        db.gsAddBound(counter.increment, {});
        db.gsExpectRows(1);
        if (db.SQLEXECUTERUNAUTO() <= 0)
            return out;
    }
    if (!tx.writeMark())
        return out;

    // 2. The movement's checks on the figures as they stand now. A check
    // whose reads failed judged figures it did not have: the save fails.
    if (check) {
        const QString refusal = check(db);
        if (db.transactionFailure() != DbComponent::Failure::None)
            return out;
        if (!refusal.isEmpty()) {
            out.kind = SaveOutcome::Refused;
            out.refusal = refusal;
            return out;
        }
    }

    // 3. The number: the counter as it stood before the increment, plus the
    // kind's addition. The two columns by name (a kept statement of "*"
    // would fail once the table gained a column).
    if (!returning) {
        if (db.selectKept(QStringLiteral("SELECT Budget_Year, ") + counter.column + QStringLiteral(" FROM mis.RunNo "),
                          {})
            <= 0)
            return out;
        takeNumber();
    }
    const QString number = documentNumber(year, after - 1 + counter.addToCounter);
    if (number.isEmpty())
        return out;

    // 4. The movement's statements, each changing exactly one row.
    db.GS_CLEARSTATEMENT();
    queue(db, number);
    if (db.SQLEXECUTERUNAUTO() <= 0)
        return out;

    // 5. Commit. A lost answer is told by the transaction's mark, once its
    // server session is gone; never by the number, which another save may
    // have taken once this one was undone.
    const dbaccess::Outcome outcome = tx.commitOutcome();
    if (outcome == dbaccess::Outcome::Stored) {
        out.kind = SaveOutcome::Saved;
        out.number = number;
    } else if (outcome == dbaccess::Outcome::NotKnown) {
        out.cause = FailureCause::OutcomeUnknown;
    }
    return out;
}

CancelOutcome cancelInTransaction(DB_KELD1 &db, const QString &selectStored, const QVariantList &fields,
                                  const CancelJudge &judge, const CancelQueue &queue, bool *markRefused)
{
    CancelOutcome out;
    dbaccess::TransactionGuard tx(db, markRefused);
    if (!tx.begun())
        return out;

    const Row stored = QZ_SQLSELECTTOARRAY(lockedSelect(db, selectStored), &db, fields, false);
    if (stored.isEmpty())
        return out;
    // The transaction's mark, which tells a lost commit's outcome.
    if (!tx.writeMark())
        return out;
    const QString verdict = judge ? judge(stored) : QString();
    if (verdict == kCancelFailed)
        return out;
    if (!verdict.isEmpty()) {
        out.kind = CancelOutcome::Refused;
        out.refusal = verdict;
        return out;
    }

    db.AP_CLEAR();
    queue(db, stored);
    if (db.SQLEXECUTESETAUTO() <= 0)
        return out;
    // A lost answer is told by the transaction's mark.
    const dbaccess::Outcome outcome = tx.commitOutcome();
    if (outcome == dbaccess::Outcome::Stored)
        out.kind = CancelOutcome::Cancelled;
    else if (outcome == dbaccess::Outcome::NotKnown)
        out.cause = FailureCause::OutcomeUnknown;
    return out;
}
} // namespace

SaveOutcome saveMovement(DB_KELD1 &db, const DocumentCounter &counter, const MovementCheck &check,
                         const MovementQueue &queue)
{
    if (!db.CONNECTED())
        return {};
    SaveOutcome out = dbaccess::runGuarded(
        [&](bool *markRefused) { return saveInTransaction(db, counter, check, queue, markRefused); });
    if (out.kind == SaveOutcome::Failed && out.cause == FailureCause::NoCause)
        out.cause = causeOf(db);
    return out;
}

CancelOutcome cancelMovement(DB_KELD1 &db, const QString &selectStored, const QVariantList &fields,
                             const CancelJudge &judge, const CancelQueue &queue)
{
    if (!db.CONNECTED())
        return {};
    CancelOutcome out = dbaccess::runGuarded(
        [&](bool *markRefused) { return cancelInTransaction(db, selectStored, fields, judge, queue, markRefused); });
    if (out.kind == CancelOutcome::Failed && out.cause == FailureCause::NoCause)
        out.cause = causeOf(db);
    return out;
}

bool markIsSet(const Value &mark)
{
    return !isEmptyValue(mark) && !DB_KELD1::valueText(mark).trimmed().isEmpty();
}

} // namespace movements
