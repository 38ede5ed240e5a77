/*
 * Saves and cancels allotments, each as a pair of closures handed to saveMovement or
 * cancelMovement. The save's check re-reads the sub-activity's figures under lock and refuses any
 * amount above budget + transfers in - allotments. Its queue adds the mis.ActivityIncome row and
 * raises Income_Amt. The cancellation's judge looks at the stored row's mark and sub-activity, and
 * its queue holds two updates, each expected to change exactly one row.
 */
#include "movements/allotment.h"

#include "foundation/sqltext.h"
#include "foundation/thaidate.h"
#include "movements/movementcommon.h"

namespace movements {

// Example: budget 100.00, transfers in 20.00 and allotments 50.00 give 70.00, so an allotment of
// 70.00 passes the check and 70.01 is refused.
Amount allotmentLimit(const DisbursementFigures &f) { return f.budget + f.transferIn - f.income; }

AllotmentSaved saveAllotment(DB_KELD1 &db, const AllotmentInput &in)
{
    AllotmentSaved result;
    // check writes result.limit before it can refuse, so the caller sees the limit as it was read
    // inside the save whatever the outcome.
    const auto check = [&](DB_KELD1 &db) -> QString {
        const DisbursementFigures f = readSavedFigures(db, in.budgetYear, in.actId, true);
        // Without the sub-activity's row the limit is 0.00: every amount is refused.
        result.limit = f.found ? allotmentLimit(f) : Amount();
        if (in.amount > result.limit)
            return overLimitText(result.limit);
        return QString();
    };
    // number is the value saveMovement hands over from kAllotmentCounter; the insert and the
    // Income_Amt update go on the same batch, and each must touch one row.
    const auto queue = [&](DB_KELD1 &db, const QString &number) {
        db.GS_ADDFIELD(QStringLiteral("Budget_Year"), in.budgetYear);
        db.GS_ADDFIELD(QStringLiteral("Income_No"), number);
        db.GS_ADDFIELD(QStringLiteral("Income_Date"), QZ_SQLDATE(in.date, true));
        db.GS_ADDFIELD(QStringLiteral("Act_Id"), in.actId);
        db.GS_ADDFIELD(QStringLiteral("Item"), in.item.trimmed());
        db.GS_ADDFIELD(QStringLiteral("Income_Amt"), in.amount.toValue());
        db.GS_ADDFIELD(QStringLiteral("User_ID"), in.userId);
        db.GS_ADDFIELD(QStringLiteral("Chk"), QStringLiteral(" "));
        db.GS_CREATEINSERT(QStringLiteral("mis.ActivityIncome"));
        db.gsExpectRows(1);
        queueSumUpdate(db, QStringLiteral("income_amt"), QStringLiteral("+"), in.amount, in.budgetYear, in.actId);
    };
    result.outcome = saveMovement(db, kAllotmentCounter, check, queue);
    return result;
}

CancelOutcome cancelAllotment(DB_KELD1 &db, const QString &budgetYear, const QString &number,
                              const QString &shownActId)
{
    const QString where = QStringLiteral(" where Budget_Year=") + QZ_SQLSTRING(budgetYear)
        + QStringLiteral(" and Income_No=") + QZ_SQLSTRING(number);
    const QVariantList fields = {QStringLiteral("chk"), QStringLiteral("income_amt"), QStringLiteral("Act_Id")};
    // stored is read by the positions in fields: 0 chk, 1 income_amt, 2 Act_Id. An empty answer
    // lets queue run.
    const auto judge = [&](const Row &stored) -> QString {
        if (markIsSet(stored.value(0)))
            return kMsgInUse;
        const QString storedAct = DB_KELD1::valueText(stored.value(2)).trimmed();
        if (storedAct.compare(shownActId.trimmed(), Qt::CaseInsensitive) != 0)
            return kCancelFailed;
        return QString();
    };
    // Example of the guard: income 70.00, transfers in 20.00, paid 80.00 and a stored amount of
    // 15.00 give 70 + 20 - 80 = 10 < 15, so the Activity update changes no row.
    const auto queue = [&](DB_KELD1 &db, const Row &stored) {
        // The amount comes from the stored row, not the form, so Income_Amt drops by exactly what
        // the save added.
        const QString amount = Amount::fromValue(stored.value(1)).toSqlText();
        const QString act = DB_KELD1::valueText(stored.value(2)).trimmed();
        // The chk condition makes a second cancellation of the same row change no row, so its
        // expected single row is not met.
        db.AP_ADD(QStringLiteral("update mis.ActivityIncome set chk='X'") + where
                  + QStringLiteral(" and chk not in ('x','X')"));
        db.apExpectRows(1);
        // The guard keeps the allotments plus transfers in from dropping below
        // the disbursements; where it does not hold no row changes and the
        // whole cancellation is undone.
        db.AP_ADD(QStringLiteral("update mis.Activity set income_amt=income_amt-") + amount
                  + QStringLiteral(" where Budget_Year=") + QZ_SQLSTRING(budgetYear) + QStringLiteral(" and act_id=")
                  + QZ_SQLSTRING(act) + QStringLiteral(" and (income_amt+transferin_amt-paid_amt)>=") + amount);
        db.apExpectRows(1);
    };
    return cancelMovement(db, QStringLiteral("select * from mis.ActivityIncome") + where, fields, judge, queue);
}

} // namespace movements
