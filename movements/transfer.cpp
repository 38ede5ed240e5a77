/*
 * Saves and cancels transfers between two sub-activities of a year, giving saveMovement and
 * cancelMovement a check or judge and a statement queue for each. A save's check locks both
 * mis.Activity rows and refuses an unknown receiver or an amount over the sender's limit. Its
 * queue inserts the mis.ActivityTransfer row and raises both running sums. A cancellation's judge
 * refuses a marked row, leaves alone a row the shown sub-activity did not send, and refuses one
 * the receiver can no longer give back. Its queue marks the row and lowers both sums, the
 * receiver's only while its balance stays at zero or above.
 */
#include "movements/transfer.h"

#include "foundation/dbaccess/query.h"
#include "foundation/sqltext.h"
#include "foundation/thaidate.h"
#include "movements/disbursement.h"
#include "movements/movementcommon.h"

namespace movements {

namespace {

// Locks the rows of the two sub-activities of the year in the order of their
// ids and answers the ids found.
QStringList lockActivities(DB_KELD1 &db, const QString &budgetYear, const QString &a, const QString &b)
{
    // Ordering by act_id makes every transaction lock the same pair in the same order. When both
    // ids are the same, only one row is locked and returned.
    const QString sql = QStringLiteral("select act_id from mis.Activity where Budget_Year=? and act_id in (?,?)"
                                       " order by act_id");
    // The three values are bound, not spliced in. lockedSelect adds the dialect's row lock, so the
    // rows stay locked until the surrounding transaction ends.
    db.selectKept(lockedSelect(db, sql), {sqlStringValue(budgetYear), sqlStringValue(a), sqlStringValue(b)});
    // An id with no row in that year is simply missing from the list. Callers test membership
    // instead of the count.
    QStringList found;
    for (const Row &r : db.DATATABLE(0, {}))
        found << DB_KELD1::valueText(r.value(0)).trimmed();
    return found;
}

QString sumUpdate(const QString &column, const QString &sign, const QString &amount, const QString &budgetYear,
                  const QString &actId)
{
    // The amount is spliced in as the SQL text the caller gives, while the year and id are quoted.
    // For example, column transferout_amt, sign "-" and amount text 500.00 give
    // "transferout_amt=transferout_amt-500.00".
    return QStringLiteral("update mis.Activity set ") + column + QStringLiteral("=") + column + sign + amount
        + QStringLiteral(" where Budget_Year=") + QZ_SQLSTRING(budgetYear) + QStringLiteral(" and act_id=")
        + QZ_SQLSTRING(actId);
}

} // namespace

QString overTransferLimitText(Amount limit)
{
    // The limit goes into the parentheses as its SQL text, with the blanks trimmed.
    return QStringLiteral("ใส่ยอดโอนเกินยอดงวดเงิน! (") + limit.toSqlText().trimmed() + QStringLiteral(")");
}

bool budgetTypesMatch(const QString &budgetYear, const QString &sendingId, const QString &receivingId)
{
    const QString a = sendingId.left(1);
    const QString b = receivingId.left(1);
    static const QString kMixable = QStringLiteral("234567BD");
    // Only in year "2555", when both letters are present and in the list, may types differ. For
    // example, "2..." to "B..." passes there but fails in any other year.
    if (budgetYear == QLatin1String("2555") && !a.isEmpty() && !b.isEmpty() && kMixable.contains(a)
        && kMixable.contains(b))
        return true;
    // Two empty ids compare equal here and pass.
    return a == b;
}

TransferSaved saveTransfer(DB_KELD1 &db, const TransferInput &in)
{
    TransferSaved result;
    const QString sender = in.actId.trimmed();
    const QString receiver = in.actId2.trimmed();
    // This runs as saveMovement's check, inside the transaction. It fills result.limit by
    // reference, so a save that fails before this point leaves the limit at its default.
    const auto check = [&](DB_KELD1 &db) -> QString {
        const QStringList found = lockActivities(db, in.budgetYear, sender, receiver);
        // The sender is not looked for in the list here. A missing sender shows up as figures not
        // found below.
        if (!found.contains(receiver))
            return kMsgNotFound;
        const DisbursementFigures f = readSavedFigures(db, in.budgetYear, sender, false);
        // When the sender's figures are missing, the limit is a default Amount and the amount is
        // compared against that.
        result.limit = f.found ? f.limit(sender, in.incomeLimitLetters) : Amount();
        if (in.amount > result.limit)
            return overTransferLimitText(result.limit);
        return QString();
    };
    // Each statement in the queue must change exactly one row. The insert is followed by
    // gsExpectRows(1), and queueSumUpdate adds the amount to each side.
    const auto queue = [&](DB_KELD1 &db, const QString &number) {
        db.GS_ADDFIELD(QStringLiteral("Budget_Year"), in.budgetYear);
        db.GS_ADDFIELD(QStringLiteral("Transfer_No"), number);
        db.GS_ADDFIELD(QStringLiteral("Transfer_Date"), QZ_SQLDATE(in.date, true));
        db.GS_ADDFIELD(QStringLiteral("Act_Id"), sender);
        db.GS_ADDFIELD(QStringLiteral("Act_Id2"), receiver);
        db.GS_ADDFIELD(QStringLiteral("Item"), in.item.trimmed());
        db.GS_ADDFIELD(QStringLiteral("Transfer_Amt"), in.amount.toValue());
        db.GS_ADDFIELD(QStringLiteral("User_ID"), in.userId);
        // A single blank counts as no mark under markIsSet, so a fresh transfer can be cancelled.
        db.GS_ADDFIELD(QStringLiteral("Chk"), QStringLiteral(" "));
        db.GS_CREATEINSERT(QStringLiteral("mis.ActivityTransfer"));
        db.gsExpectRows(1);
        queueSumUpdate(db, QStringLiteral("TransferOut_Amt"), QStringLiteral("+"), in.amount, in.budgetYear, sender);
        queueSumUpdate(db, QStringLiteral("TransferIn_Amt"), QStringLiteral("+"), in.amount, in.budgetYear, receiver);
    };
    result.outcome = saveMovement(db, kTransferCounter, check, queue);
    return result;
}

QString receiverShortfallText(const QString &receiver, Amount shortfall)
{
    // The failure text comes first, then a new line, with the receiver in %1 and the shortfall in
    // %2.
    return kMsgCancelFailed + QStringLiteral("\nกิจกรรม %1 ที่รับโอนได้ใช้เงินไปแล้ว ยอดคงเหลือจะติดลบ %2 บาท")
                                  .arg(receiver, amountText(shortfall));
}

CancelOutcome cancelTransfer(DB_KELD1 &db, const QString &budgetYear, const QString &number,
                             const QString &shownActId, const QString &incomeLimitLetters)
{
    const QString where = QStringLiteral(" where Budget_Year=") + QZ_SQLSTRING(budgetYear)
        + QStringLiteral(" and Transfer_No=") + QZ_SQLSTRING(number);
    // The order of these fields sets the indexes used below: 0 chk, 1 Transfer_Amt, 2 Act_Id, 3
    // Act_Id2.
    const QVariantList fields = {QStringLiteral("chk"), QStringLiteral("Transfer_Amt"), QStringLiteral("Act_Id"),
                                 QStringLiteral("Act_Id2")};
    // Runs inside the cancellation's transaction, on its connection.
    const auto judge = [&](const Row &stored) -> QString {
        if (markIsSet(stored.value(0)))
            return kMsgInUse;
        const QString storedSender = DB_KELD1::valueText(stored.value(2)).trimmed();
        // The stored sender is compared without regard to case. A mismatch yields kCancelFailed,
        // so nothing is written and no refusal text is shown.
        if (storedSender.compare(shownActId.trimmed(), Qt::CaseInsensitive) != 0)
            return kCancelFailed;
        // The receiver may have spent what it received: taking the amount
        // back must not leave its balance below zero. Both rows are locked
        // first, in the order of their ids, as a save locks them.
        const QString receiver = DB_KELD1::valueText(stored.value(3)).trimmed();
        lockActivities(db, budgetYear, storedSender, receiver);
        // For a transfer to itself the check is skipped, because lowering its TransferOut_Amt
        // raises the balance by as much as lowering TransferIn_Amt lowers it.
        if (storedSender.compare(receiver, Qt::CaseInsensitive) != 0) {
            const DisbursementFigures f = readDisbursementFigures(db, activityRowSql(budgetYear, receiver));
            if (!f.found)
                return kCancelFailed;
            const Amount amount = Amount::fromValue(stored.value(1));
            const Amount left = f.limit(receiver, incomeLimitLetters);
            // For example, an amount of 500 against 200 left refuses with a shortfall of 300.
            if (left < amount)
                return receiverShortfallText(receiver, amount - left);
        }
        return QString();
    };
    const auto queue = [&](DB_KELD1 &db, const Row &stored) {
        const QString amount = Amount::fromValue(stored.value(1)).toSqlText();
        const QString sender = DB_KELD1::valueText(stored.value(2)).trimmed();
        const QString receiver = DB_KELD1::valueText(stored.value(3)).trimmed();
        // The "not in ('x','X')" clause plus apExpectRows(1) makes a row already cancelled change
        // nothing, which undoes the whole cancellation.
        db.AP_ADD(QStringLiteral("update mis.ActivityTransfer set chk='X'") + where
                  + QStringLiteral(" and chk not in ('x','X')"));
        db.apExpectRows(1);
        // The sender's decrement is queued before the receiver's guarded update. The guard of a
        // transfer to itself relies on this order.
        db.AP_ADD(sumUpdate(QStringLiteral("transferout_amt"), QStringLiteral("-"), amount, budgetYear, sender));
        db.apExpectRows(1);
        // The same guard in the statement: where the receiver's balance would
        // drop below zero no row changes and the whole cancellation is undone.
        // (For a transfer to itself the sender's update above has raised the
        // balance by the amount already.)
        const QString base = incomeLimitLetters.contains(receiver.left(1)) && !receiver.isEmpty()
            ? QStringLiteral("income_amt")
            : QStringLiteral("budget_amt");
        // The WHERE compares the balance before the update with the amount. Balance minus amount
        // at or above zero is the same as that balance being at least the amount. The
        // !receiver.isEmpty() test above is needed because contains() of an empty left(1) is
        // always true.
        db.AP_ADD(sumUpdate(QStringLiteral("transferin_amt"), QStringLiteral("-"), amount, budgetYear, receiver)
                  + QStringLiteral(" and (") + base + QStringLiteral("+transferin_amt-transferout_amt-paid_amt)>=")
                  + amount);
        db.apExpectRows(1);
    };
    // cancelMovement adds the row lock to this select and treats no row as Failed.
    return cancelMovement(db, QStringLiteral("select * from mis.ActivityTransfer") + where, fields, judge, queue);
}

} // namespace movements
