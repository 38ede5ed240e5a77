/*
 * Reads a sub-activity's figures from mis.Activity and saves and cancels disbursements against
 * them. Both readers map the same seven columns through figuresOf, by position, into
 * DisbursementFigures. readSavedFigures binds the year and id to a kept prepared select,
 * row-locked on request. saveDisbursement's check records brought forward, balance and limit
 * before judging, and its queue inserts the mis.ActivityPaid row and raises paid_amt.
 * cancelDisbursement refuses marked rows or rows of another sub-activity, then marks the row and
 * lowers paid_amt by the stored Cut_Amt.
 */
#include "movements/disbursement.h"

#include "foundation/dbaccess/query.h"
#include "foundation/sqltext.h"
#include "foundation/thaidate.h"
#include "movements/movementcommon.h"

namespace movements {

// The budget-type letter is the id's first character; an empty id never takes the allotments.
// Example: letters "BC", income 500.00, budget 900.00, transfers in 50.00, out 20.00, paid 100.00.
// Id "B123" gives 500 + 50 - 20 - 100 = 430.00, and "A123" gives 830.00.
Amount DisbursementFigures::limit(const QString &actId, const QString &incomeLimitLetters) const
{
    const QString letter = actId.left(1);
    const bool fromIncome = !letter.isEmpty() && incomeLimitLetters.contains(letter);
    return (fromIncome ? income : budget) + transferIn - transferOut - paid;
}

QString activityRowSql(const QString &budgetYear, const QString &actId)
{
    return QStringLiteral("select * from mis.Activity  where  Budget_Year=") + QZ_SQLSTRING(budgetYear)
        + QStringLiteral(" and act_id=") + QZ_SQLSTRING(actId);
}

namespace {

// figuresOf reads in this order, 0 act_name to 6 transferout_amt. The select text in
// readSavedFigures lists the same columns in the same order, so the three must change together.
const QVariantList &figureFields()
{
    static const QVariantList fields = {QStringLiteral("act_name"),       QStringLiteral("budget_amt"),
                                        QStringLiteral("income_amt"),     QStringLiteral("paid_amt"),
                                        QStringLiteral("dep_id"),         QStringLiteral("transferin_amt"),
                                        QStringLiteral("transferout_amt")};
    return fields;
}

// Declared ahead so that both readers above can use it before its definition.
DisbursementFigures figuresOf(const Row &r);

} // namespace

DisbursementFigures readDisbursementFigures(DB_KELD1 &db, const QString &sql)
{
    return figuresOf(QZ_SQLSELECTTOARRAY(sql, &db, figureFields(), false));
}

DisbursementFigures readSavedFigures(DB_KELD1 &db, const QString &budgetYear, const QString &actId, bool locked)
{
    // The columns named, not "*": a statement kept prepared on PostgreSQL
    // fails once its table gains a column, if it selects them all.
    const QString select = QStringLiteral("select act_name, budget_amt, income_amt, paid_amt, dep_id, transferin_amt,"
                                          " transferout_amt from mis.Activity  where  Budget_Year=? and act_id=?");
    // The placeholders take the year, then the id. DATAROW(0, 0, ...) hands figuresOf the first
    // row of that answer.
    db.selectKept(locked ? lockedSelect(db, select) : select, {sqlStringValue(budgetYear), sqlStringValue(actId)});
    return figuresOf(db.DATAROW(0, 0, figureFields()));
}

void queueSumUpdate(DB_KELD1 &db, const QString &column, const QString &sign, Amount amount,
                    const QString &budgetYear, const QString &actId)
{
    // Only the amount, year and id are bound; column and sign go into the text as given, and the
    // callers here pass fixed literals. Example: ("paid_amt", "+", 150.00) queues "update
    // mis.Activity set paid_amt=paid_amt+? where Budget_Year=? and act_id=?" with 150.00 bound
    // first.
    db.gsAddBound(QStringLiteral("update mis.Activity set ") + column + QStringLiteral("=") + column + sign
                      + QStringLiteral("? where Budget_Year=? and act_id=?"),
                  {amount.toSqlText(), sqlStringValue(budgetYear), sqlStringValue(actId)});
    db.gsExpectRows(1);
}

namespace {

DisbursementFigures figuresOf(const Row &r)
{
    DisbursementFigures f;
    // A missing row leaves found false and every amount at zero. In saveDisbursement it then shows
    // as incomplete, since the balance is minus the amount.
    if (r.isEmpty())
        return f;
    f.found = true;
    f.actName = DB_KELD1::valueText(r.value(0)).trimmed();
    f.budget = Amount::fromValue(r.value(1));
    f.income = Amount::fromValue(r.value(2));
    f.paid = Amount::fromValue(r.value(3));
    f.depId = DB_KELD1::valueText(r.value(4));
    f.transferIn = Amount::fromValue(r.value(5));
    f.transferOut = Amount::fromValue(r.value(6));
    return f;
}

} // namespace

QString overLimitText(Amount limit)
{
    return QStringLiteral("ใส่ยอดตั้งเกินยอดงวดเงิน! (") + limit.toSqlText().trimmed() + QStringLiteral(")");
}

DisbursementSaved saveDisbursement(DB_KELD1 &db, const DisbursementInput &in)
{
    DisbursementSaved result;
    // The figures go into result first, so the caller sees them on any refusal. Incomplete input
    // or a negative balance is refused with kMsgIncomplete before the limit is tried. Example:
    // brought forward 430.00 and an amount of 500.00 give a balance of -70.00, which is refused as
    // incomplete even though it is also over the limit.
    const auto check = [&](DB_KELD1 &db) -> QString {
        const DisbursementFigures f = readSavedFigures(db, in.budgetYear, in.actId, true);
        result.broughtForward = f.broughtForward();
        result.balance = result.broughtForward - in.amount;
        result.limit = f.limit(in.actId, in.incomeLimitLetters);
        const bool complete = !in.item.trimmed().isEmpty() && !in.remark.trimmed().isEmpty()
            && in.amount > Amount() && !in.pgiId.trimmed().isEmpty() && in.date.isValid();
        // "Above -0.01" in satang: not below zero.
        if (!complete || result.balance < Amount())
            return kMsgIncomplete;
        if (in.amount > result.limit)
            return overLimitText(result.limit);
        return QString();
    };
    // Income_Amt of the paid row records the brought-forward balance as read under lock,
    // Balance_Amt what remains after this amount, and Actual_Amt starts at zero.
    const auto queue = [&](DB_KELD1 &db, const QString &number) {
        db.GS_ADDFIELD(QStringLiteral("Budget_Year"), in.budgetYear);
        db.GS_ADDFIELD(QStringLiteral("CutPaid_No"), number);
        db.GS_ADDFIELD(QStringLiteral("CutPaid_Date"), QZ_SQLDATE(in.date, true));
        db.GS_ADDFIELD(QStringLiteral("Act_Id"), in.actId);
        db.GS_ADDFIELD(QStringLiteral("Item"), in.item.trimmed());
        db.GS_ADDFIELD(QStringLiteral("Remark"), in.remark.trimmed());
        db.GS_ADDFIELD(QStringLiteral("ProcessType"), in.processType);
        db.GS_ADDFIELD(QStringLiteral("PGI_ID"), in.pgiId);
        db.GS_ADDFIELD(QStringLiteral("SC_ID"), in.scId);
        db.GS_ADDFIELD(QStringLiteral("Income_Amt"), result.broughtForward.toValue());
        db.GS_ADDFIELD(QStringLiteral("Cut_Amt"), in.amount.toValue());
        db.GS_ADDFIELD(QStringLiteral("Balance_Amt"), result.balance.toValue());
        db.GS_ADDFIELD(QStringLiteral("Actual_Amt"), Amount().toValue());
        db.GS_ADDFIELD(QStringLiteral("User_ID"), in.userId);
        db.GS_CREATEINSERT(QStringLiteral("mis.ActivityPaid"));
        db.gsExpectRows(1);
        queueSumUpdate(db, QStringLiteral("paid_amt"), QStringLiteral("+"), in.amount, in.budgetYear, in.actId);
    };
    result.outcome = saveMovement(db, kDisbursementCounter, check, queue);
    return result;
}

CancelOutcome cancelDisbursement(DB_KELD1 &db, const QString &budgetYear, const QString &number,
                                 const QString &shownActId)
{
    const QString where = QStringLiteral(" where Budget_Year=") + QZ_SQLSTRING(budgetYear)
        + QStringLiteral(" and CutPaid_No=") + QZ_SQLSTRING(number);
    // stored is read by these positions: 0 financechk, 1 planchk, 2 chk, 3 Cut_Amt, 4 Act_Id. Any
    // of the first three being set refuses the cancellation.
    const QVariantList fields = {QStringLiteral("financechk"), QStringLiteral("planchk"), QStringLiteral("chk"),
                                 QStringLiteral("Cut_Amt"), QStringLiteral("Act_Id")};
    const auto judge = [&](const Row &stored) -> QString {
        if (markIsSet(stored.value(0)) || markIsSet(stored.value(1)) || markIsSet(stored.value(2)))
            return kMsgInUse;
        const QString storedAct = DB_KELD1::valueText(stored.value(4)).trimmed();
        if (storedAct.compare(shownActId.trimmed(), Qt::CaseInsensitive) != 0)
            return kCancelFailed;
        return QString();
    };
    const auto queue = [&](DB_KELD1 &db, const Row &stored) {
        // The chk condition makes a repeated cancellation change no row, so paid_amt is not
        // lowered twice.
        db.AP_ADD(QStringLiteral("update mis.ActivityPaid set chk='X'") + where
                  + QStringLiteral(" and chk not in ('x','X')"));
        db.apExpectRows(1);
        // The amount is the stored Cut_Amt, so paid_amt falls by exactly what the save added. The
        // act_id is shownActId, which judge has matched to the stored Act_Id after trimming,
        // ignoring case.
        db.AP_ADD(QStringLiteral("update mis.Activity set paid_amt=paid_amt-")
                  + Amount::fromValue(stored.value(3)).toSqlText() + QStringLiteral(" where Budget_Year=")
                  + QZ_SQLSTRING(budgetYear) + QStringLiteral(" and act_id=") + QZ_SQLSTRING(shownActId));
        db.apExpectRows(1);
    };
    return cancelMovement(db, QStringLiteral("select * from mis.ActivityPaid") + where, fields, judge, queue);
}

int markProcurementCancelled(DB_KELD1 &db, const QString &budgetYear, const QString &number)
{
    const QString where = QStringLiteral(" where Budget_Year=") + QZ_SQLSTRING(budgetYear)
        + QStringLiteral(" and CutPaid_No=") + QZ_SQLSTRING(number);
    // The list is cleared first so that only these four updates run; a table without a row for the
    // number changes nothing, and the count is passed back unread.
    db.AP_CLEAR();
    for (const char *table : {"mis.gf_buy_head", "mis.gf_buy2_head", "mis.gf_buy3_head", "mis.gf_PO_head"})
        db.AP_ADD(QStringLiteral("update ") + QLatin1String(table) + QStringLiteral(" set chk='X'") + where);
    return db.SQLEXECUTESETAUTO();
}

} // namespace movements
