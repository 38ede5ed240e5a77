#include "movements/movementsave.h"

#include "foundation/dbaccess/query.h"
#include "foundation/dbaccess/dialect.h"
#include "foundation/numbers.h"
#include "foundation/sqltext.h"

namespace movements {

const DocumentCounter kDisbursementCounter{QStringLiteral("CutPaid_No"),
                                           QStringLiteral("update  mis.runno  set  cutpaid_no=cutpaid_no+1 "), 1,
                                           QStringLiteral("mis.ActivityPaid")};
const DocumentCounter kAllotmentCounter{QStringLiteral("Income_No"),
                                        QStringLiteral("update  mis.runno  set  income_no=income_no+1 "), 0,
                                        QStringLiteral("mis.ActivityIncome")};
const DocumentCounter kTransferCounter{QStringLiteral("Transfer_No"),
                                       QStringLiteral("update  mis.runno  set  Transfer_No=Transfer_No+1 "), 0,
                                       QStringLiteral("mis.ActivityTransfer")};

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

StoredDocument documentStored(const QString &connectionName, const DocumentCounter &counter,
                              const QString &budgetYear, const QString &number, qint64 counterAfter,
                              const QList<QPair<QString, Value>> &written)
{
    DB_KELD1 fresh;
    if (written.isEmpty() || !fresh.OPEN(connectionName))
        return StoredDocument::Unknown;
    // The row counts as this save's only when it holds every value the
    // save's insert wrote.
    if (dbaccess::rowsHolding(fresh, counter.table, written) > 0)
        return StoredDocument::Stored;
    // Another row under the number: another save took it after this one was
    // undone, or this save's row was changed since; which of the two cannot
    // be told from here.
    if (dbaccess::rowsHolding(fresh, counter.table, {{QStringLiteral("Budget_Year"), budgetYear}, {counter.column, number}}) != 0)
        return StoredDocument::Unknown;
    // No row under the number. The counter never goes back: while it still
    // stands below what this save made of it, the save is not stored.
    // Otherwise its row may have been stored and removed since.
    if (fresh.selectBound(QStringLiteral("select ") + counter.column + QStringLiteral(" as n from mis.RunNo"), {}) != 1)
        return StoredDocument::Unknown;
    const qint64 now = qint64(QZ_INT(QZ_ASDECIMAL(fresh.FIELDVALUE(0, 0, QStringLiteral("n")))));
    return now < counterAfter ? StoredDocument::NotStored : StoredDocument::Unknown;
}

namespace {
// The cause of a failure from the transaction's first failure.
FailureCause causeOf(const DbComponent &db)
{
    return db.transactionFailure() == DbComponent::Failure::LockWait ? FailureCause::RecordBusy
                                                                     : FailureCause::NoCause;
}

SaveOutcome saveInTransaction(DB_KELD1 &db, const DocumentCounter &counter, const QString &budgetYear,
                              const MovementCheck &check, const MovementQueue &queue)
{
    SaveOutcome out;
    dbaccess::TransactionGuard tx(db);
    if (!tx.begun())
        return out;

    // 1. Take the counter: exactly one row, locked until the end. The
    // save's statements are prepared once per kept connection (the same
    // texts every save, values bound), so the server plans them once.
    // Where an UPDATE answers the rows it changed, the counter comes back
    // with its increment: one statement less while the row is held, and the
    // same value as read after the checks (nothing else can change the row
    // before this transaction ends).
    // On PostgreSQL the increment also answers the transaction's id and the
    // server's start time, which tell the save's outcome should the
    // commit's answer be lost (5.).
    const bool returning = dbaccess::updateReturnsRows(db.dialect(), db.throughOdbc());
    QString year;
    qint64 after = 0;
    const auto takeNumber = [&] {
        year = DB_KELD1::valueText(db.FIELDVALUE(0, 0, QStringLiteral("Budget_Year"))).trimmed();
        after = qint64(QZ_INT(QZ_ASDECIMAL(db.FIELDVALUE(0, 0, counter.column))));
    };
    if (returning) {
        if (db.selectKept(counter.increment + QStringLiteral("returning Budget_Year, ") + counter.column
                              + tx.serverMarkColumns(),
                          {})
            != 1)
            return out;
        takeNumber();
        tx.takeServerMarks();
    } else {
        db.GS_CLEARSTATEMENT();
        db.gsAddBound(counter.increment, {});
        db.gsExpectRows(1);
        if (db.SQLEXECUTERUNAUTO() <= 0)
            return out;
        if (!tx.readServerId())
            return out;
    }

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

    // 4. The movement's statements, each changing exactly one row. What
    // the movement's row holds is kept for the look-up of 5.
    db.GS_CLEARSTATEMENT();
    queue(db, number);
    const QList<QPair<QString, Value>> written = db.gsQueuedInsert(counter.table);
    if (db.SQLEXECUTERUNAUTO() <= 0)
        return out;

    // 5. Commit. A lost answer is told from this transaction alone, once
    // its server session is gone: by its id where the server keeps one, or
    // by the movement's row holding what this save wrote. A row that
    // another save stored under the number after this one was undone never
    // counts.
    bool stored = tx.commit();
    if (!stored) {
        const auto rows = [&] {
            switch (documentStored(db.connectionName(), counter, budgetYear, number, after, written)) {
            case StoredDocument::Stored:
                return dbaccess::TransactionGuard::Outcome::Committed;
            case StoredDocument::NotStored:
                return dbaccess::TransactionGuard::Outcome::NotCommitted;
            case StoredDocument::Unknown:
                break;
            }
            return dbaccess::TransactionGuard::Outcome::NotKnown;
        };
        const dbaccess::TransactionGuard::Outcome lost = tx.lostOutcome(rows);
        stored = lost == dbaccess::TransactionGuard::Outcome::Committed;
        if (lost == dbaccess::TransactionGuard::Outcome::NotKnown)
            out.cause = FailureCause::OutcomeUnknown;
    }
    if (stored) {
        out.kind = SaveOutcome::Saved;
        out.number = number;
    }
    return out;
}

CancelOutcome cancelInTransaction(DB_KELD1 &db, const QString &selectStored, const QVariantList &fields,
                                  const CancelJudge &judge, const CancelQueue &queue)
{
    CancelOutcome out;
    dbaccess::TransactionGuard tx(db);
    if (!tx.begun())
        return out;

    const Row stored = QZ_SQLSELECTTOARRAY(lockedSelect(db, selectStored), &db, fields, false);
    if (stored.isEmpty())
        return out;
    // The transaction's id (PostgreSQL), which tells a lost commit's outcome.
    if (!tx.readServerId())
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
    if (tx.commit()) {
        out.kind = CancelOutcome::Cancelled;
        return out;
    }
    // A lost answer: told by the transaction's id where the server keeps
    // one; elsewhere nothing written tells it apart from another user's
    // work, and the outcome is not known.
    const dbaccess::TransactionGuard::Outcome lost = tx.lostOutcome();
    if (lost == dbaccess::TransactionGuard::Outcome::Committed)
        out.kind = CancelOutcome::Cancelled;
    else if (lost == dbaccess::TransactionGuard::Outcome::NotKnown)
        out.cause = FailureCause::OutcomeUnknown;
    return out;
}
} // namespace

SaveOutcome saveMovement(DB_KELD1 &db, const DocumentCounter &counter, const QString &budgetYear,
                         const MovementCheck &check, const MovementQueue &queue)
{
    if (!db.CONNECTED())
        return {};
    SaveOutcome out = saveInTransaction(db, counter, budgetYear, check, queue);
    if (out.kind == SaveOutcome::Failed && out.cause == FailureCause::NoCause)
        out.cause = causeOf(db);
    return out;
}

CancelOutcome cancelMovement(DB_KELD1 &db, const QString &selectStored, const QVariantList &fields,
                             const CancelJudge &judge, const CancelQueue &queue)
{
    if (!db.CONNECTED())
        return {};
    CancelOutcome out = cancelInTransaction(db, selectStored, fields, judge, queue);
    if (out.kind == CancelOutcome::Failed && out.cause == FailureCause::NoCause)
        out.cause = causeOf(db);
    return out;
}

bool markIsSet(const Value &mark)
{
    return !isEmptyValue(mark) && !DB_KELD1::valueText(mark).trimmed().isEmpty();
}

} // namespace movements
