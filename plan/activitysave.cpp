/*
 * Runs the save of one sub-activity: saveActivity applies the checks in order, works out the GF
 * fund code with gfFundCode, fills an ActivityRows and calls writeOnce at most twice through
 * dbaccess::runGuarded. writeOnce opens its own DB_MIS1 transaction, reads which GF rows exist and
 * whether other sub-activities use the GF budget code, then has queueActivity and queueGf queue
 * the statements before one execute and a guarded commit. codeTaken and busy are filled by
 * writeOnce and read by saveActivity to decide on a second run and on the message.
 */
#include "plan/activitysave.h"

#include "foundation/dbaccess/db_keld1.h"
#include "foundation/dbaccess/transactionguard.h"
#include "foundation/sqltext.h"
#include "shell/savemessages.h"

#include <QScopeGuard>

namespace plan {

namespace {

// The refusal messages of the checks; kZeroAmount is the question handed to the caller's
// saveZeroAmount rather than an error shown here.
const QString kPastYear = QStringLiteral("ไม่ใช่ปีงบประมาณปัจจุบัน ไม่สามารถบันทึกได้!");
const QString kIncomplete = QStringLiteral("ยังใส่ข้อมูลไม่ครบ  กรุณาตรวจสอบอีกครั้ง !");
const QString kZeroAmount = QStringLiteral("ไม่ได้ใส่จำนวนเงินตั้งยอด  ต้องการบันทึกข้อมูล หรือ ไม่?");
const QString kNoGfCodes = QStringLiteral("ยังไม่ได้ใส่ข้อมูลรหัสงบประมาณ GF!");
const QString kTooLarge = QStringLiteral("จำนวนเงินตั้งยอดเกิน 99,999,999,999.99 บาท กรุณาตรวจสอบอีกครั้ง !");

// A text of only spaces counts as missing.
bool isBlank(const QString &text) { return text.trimmed().isEmpty(); }

// The values written, once the checks have passed.
struct ActivityRows
{
    // True to insert a new sub-activity (no editId), false to update the row of year and actId.
    bool adding = true;
    bool withGf = false;
    QString year;
    QString actId;
    QString name; // trimmed
    QString depId;
    QString fundId;
    double amount = 0;
    QString remark; // trimmed
    QString scheduleMonth;
    QString budgetSubType;
    QString gfBudgetId;   // trimmed
    QString gfFunctionId; // trimmed
    QString gfFundId;     // trimmed
};

// Returns one row when the GF budget code already has its row in mis.gf_Budget; used both to
// choose update or insert and, after a failure, to tell whether another save inserted the code
// meanwhile.
QString gfBudgetSelect(const ActivityRows &r)
{
    return QStringLiteral("select budget_id from mis.gf_Budget where budget_id=") + QZ_SQLSTRING(r.gfBudgetId);
}

// The other sub-activities that use the GF budget code: those of
// mis.Activity (any year; mis.gf_Activity has no year) whose newest row of
// mis.gf_Activity names the code, as mis.v_gf_Activity links them. A
// sub-activity deleted since keeps its GF rows but no longer counts.
QString gfBudgetUsersSelect(const ActivityRows &r)
{
    return QStringLiteral("select g.act_id from mis.gf_Activity g where g.budget_id=") + QZ_SQLSTRING(r.gfBudgetId)
           + QStringLiteral(" and g.act_id<>") + QZ_SQLSTRING(r.actId)
           + QStringLiteral(" and g.Seq_No=(select max(x.Seq_No) from mis.gf_Activity x where x.act_id=g.act_id)"
                            " and exists (select 1 from mis.Activity a where a.Act_Id=g.act_id)");
}

// What the save does with the GF budget code's row of mis.gf_Budget.
enum class GfBudgetWrite { Leave, Update, Insert };

// On update, the year and id go only into the where clause and the five running sums are not
// touched, so the amounts already booked against the sub-activity are kept; an insert starts them
// at 0.
void queueActivity(DB_KELD1 &db, const ActivityRows &r)
{
    if (r.adding) {
        db.GS_ADDFIELD(QStringLiteral("Budget_Year"), r.year);
        db.GS_ADDFIELD(QStringLiteral("Act_Id"), r.actId);
    }
    db.GS_ADDFIELD(QStringLiteral("Act_Name"), r.name);
    db.GS_ADDFIELD(QStringLiteral("Dep_Id"), r.depId);
    db.GS_ADDFIELD(QStringLiteral("Fund_Id"), r.fundId);
    db.GS_ADDFIELD(QStringLiteral("Budget_Amt"), r.amount);
    if (r.adding)
        for (const char *sum : {"Income_Amt", "Paid_Amt", "ChangeDue_Amt", "TransferIn_Amt", "TransferOut_Amt"})
            db.GS_ADDFIELD(QString::fromLatin1(sum), 0.0);
    db.GS_ADDFIELD(QStringLiteral("Remark"), r.remark);
    db.GS_ADDFIELD(QStringLiteral("ScheduleMonth"), r.scheduleMonth);
    db.GS_ADDFIELD(QStringLiteral("BudgetSubType"), r.budgetSubType);
    if (r.adding) {
        db.GS_ADDFIELD(QStringLiteral("Project_Id"), QStringLiteral(" "));
        db.GS_ADDFIELD(QStringLiteral("Chk"), QStringLiteral(" "));
        db.GS_CREATEINSERT(QStringLiteral("mis.Activity"));
    } else {
        db.GS_CREATEUPDATE(QStringLiteral("mis.Activity"), QStringLiteral("budget_year=") + QZ_SQLSTRING(r.year)
                                                               + QStringLiteral(" and act_id=") + QZ_SQLSTRING(r.actId));
    }
    // The statement must change exactly one row, so an update that finds no row of that year and
    // id fails the whole transaction.
    db.gsExpectRows(1);
}

// The GF rows, by the rows of mis.gf_Activity that the transaction read and
// what it decided for the code's row (gfBudgetRows: the rows it read).
void queueGf(DB_KELD1 &db, const ActivityRows &r, int gfActivityRows, GfBudgetWrite budgetWrite, int gfBudgetRows)
{
    // gfActivityRows is what the transaction read for this act_id (always 0 when adding), so the
    // update must change every row it read.
    if (gfActivityRows > 0) {
        db.GS_ADDFIELD(QStringLiteral("budget_id"), r.gfBudgetId);
        db.GS_ADDFIELD(QStringLiteral("fund_id"), r.gfFundId);
        db.GS_ADDFIELD(QStringLiteral("limit_amount"), r.amount);
        db.GS_CREATEUPDATE(QStringLiteral("mis.gf_Activity"), QStringLiteral("act_id=") + QZ_SQLSTRING(r.actId));
        db.gsExpectRows(gfActivityRows);
    } else {
        db.GS_ADDFIELD(QStringLiteral("act_id"), r.actId);
        db.GS_ADDFIELD(QStringLiteral("budget_id"), r.gfBudgetId);
        db.GS_ADDFIELD(QStringLiteral("fund_id"), r.gfFundId);
        db.GS_ADDFIELD(QStringLiteral("limit_amount"), r.amount);
        db.GS_ADDFIELD(QStringLiteral("cut_amount"), 0.0);
        db.GS_ADDFIELD(QStringLiteral("chk"), QStringLiteral(" "));
        db.GS_CREATEINSERT(QStringLiteral("mis.gf_Activity"));
        db.gsExpectRows(1);
    }

    // The GF budget code's row: updated when it exists, so that an edited
    // function code is kept, inserted otherwise; left as it is when other
    // sub-activities use the code, whose names and amounts it gives.
    if (budgetWrite == GfBudgetWrite::Update) {
        db.GS_ADDFIELD(QStringLiteral("budget_name"), r.name);
        db.GS_ADDFIELD(QStringLiteral("fund_id"), r.gfFundId);
        db.GS_ADDFIELD(QStringLiteral("func_id"), r.gfFunctionId);
        db.GS_ADDFIELD(QStringLiteral("Budget_Amt"), r.amount);
        db.GS_CREATEUPDATE(QStringLiteral("mis.gf_Budget"), QStringLiteral("budget_id=") + QZ_SQLSTRING(r.gfBudgetId));
        db.gsExpectRows(gfBudgetRows);
    } else if (budgetWrite == GfBudgetWrite::Insert) {
        db.GS_ADDFIELD(QStringLiteral("budget_id"), r.gfBudgetId);
        db.GS_ADDFIELD(QStringLiteral("budget_name"), r.name);
        db.GS_ADDFIELD(QStringLiteral("fund_id"), r.gfFundId);
        db.GS_ADDFIELD(QStringLiteral("func_id"), r.gfFunctionId);
        db.GS_ADDFIELD(QStringLiteral("Budget_Amt"), r.amount);
        for (const char *phase : {"Phase1_Amt", "Phase2_Amt", "Phase3_Amt"})
            db.GS_ADDFIELD(QString::fromLatin1(phase), 0.0);
        db.GS_ADDFIELD(QStringLiteral("paid_group"), QStringLiteral(" "));
        db.GS_ADDFIELD(QStringLiteral("chk"), QStringLiteral(" "));
        db.GS_CREATEINSERT(QStringLiteral("mis.gf_Budget"));
        db.gsExpectRows(1);
    }
}

// One run of the save in a transaction on a connection of its own: Stored
// when it committed. A commit whose answer was lost is told by the
// transaction's mark (dbaccess::TransactionGuard): Stored, NotStored, or
// NotKnown where nothing can tell it. *codeTaken: it failed after reading
// that the GF budget code had no row, and the code's row is there now
// (another save inserted it meanwhile), so that running again finds that
// row and its users. *busy: it failed because another user held a row it
// needed up to the lock wait limit. *markRefused: as the transaction
// guard's (dbaccess::runGuarded).
dbaccess::Outcome writeOnce(const ActivityRows &r, bool *codeTaken, bool *busy, bool *markRefused)
{
    *codeTaken = false;
    // Each run gets a fresh connection, so a second attempt never reuses a transaction that has
    // failed.
    DB_MIS1 db;
    // Runs at every return of writeOnce. Locals are destroyed in reverse order, so this runs after
    // tx has gone and before db does, and it records whether the failure was a lock wait.
    const auto noteBusy = qScopeGuard(
        [&] { *busy = db.transactionFailure() == DbComponent::Failure::LockWait; });
    dbaccess::TransactionGuard tx(db, markRefused);
    // Nothing has been written when the transaction cannot begin or its mark cannot be written.
    if (!tx.begun() || !tx.writeMark())
        return dbaccess::Outcome::NotStored;
    int gfActivityRows = 0;
    int gfBudgetRows = 0;
    GfBudgetWrite budgetWrite = GfBudgetWrite::Leave;
    // The reads run inside the transaction so that the statements queued next match what was read.
    // A failed read (negative count) ends the run with nothing stored.
    if (r.withGf) {
        if (!r.adding) {
            gfActivityRows = db.SQLSELECT(QStringLiteral("select act_id from mis.gf_Activity where act_id=")
                                          + QZ_SQLSTRING(r.actId));
            if (gfActivityRows < 0)
                return dbaccess::Outcome::NotStored;
        }
        const int otherUsers = db.SQLSELECT(gfBudgetUsersSelect(r));
        if (otherUsers < 0)
            return dbaccess::Outcome::NotStored;
        // The code's own row is written only when no other sub-activity uses the code; otherwise
        // budgetWrite stays Leave and gfBudgetRows stays 0.
        if (otherUsers == 0) {
            gfBudgetRows = db.SQLSELECT(gfBudgetSelect(r));
            if (gfBudgetRows < 0)
                return dbaccess::Outcome::NotStored;
            budgetWrite = gfBudgetRows > 0 ? GfBudgetWrite::Update : GfBudgetWrite::Insert;
        }
    }
    queueActivity(db, r);
    if (r.withGf)
        queueGf(db, r, gfActivityRows, budgetWrite, gfBudgetRows);
    // Any statement failing or changing an unexpected number of rows fails the run.
    if (db.SQLEXECUTERUNAUTO() <= 0) {
        if (budgetWrite == GfBudgetWrite::Insert) {
            // The failed transaction is rolled back first, so the look-up runs outside it. A row
            // found now means another save inserted the code after this run read none, and a
            // second run will find it.
            tx.rollback();
            *codeTaken = db.SQLSELECT(gfBudgetSelect(r)) > 0;
        }
        return dbaccess::Outcome::NotStored;
    }
    const dbaccess::Outcome outcome = tx.commitOutcome();
    // A commit known to have failed gets the same look-up, but only while the connection is still
    // open to ask.
    if (outcome == dbaccess::Outcome::NotStored && budgetWrite == GfBudgetWrite::Insert && db.isOpen())
        *codeTaken = db.SQLSELECT(gfBudgetSelect(r)) > 0;
    return outcome;
}

} // namespace

// The category's first character picks the suffix, and "12", "13", "31" and "32" pick their own.
// For example, "12" gives "11120", "1A" gives "11110", and "3" or "35" gives none, so the function
// returns an empty string.
QString gfFundCode(const QString &budgetYear, const QString &category)
{
    const QString c = category.trimmed();
    const QChar group = c.isEmpty() ? QChar() : c.at(0);
    QString suffix;
    if (group == QLatin1Char('1'))
        suffix = c == QLatin1String("12") ? QStringLiteral("11120")
               : c == QLatin1String("13") ? QStringLiteral("11130")
                                          : QStringLiteral("11110");
    else if (group == QLatin1Char('2'))
        suffix = QStringLiteral("11220");
    else if (c == QLatin1String("31"))
        suffix = QStringLiteral("11310");
    else if (c == QLatin1String("32"))
        suffix = QStringLiteral("11320");
    else if (group == QLatin1Char('4'))
        suffix = QStringLiteral("11410");
    else if (group == QLatin1Char('5'))
        suffix = QStringLiteral("11500");
    // The suffix follows the budget year's third and fourth characters.
    return suffix.isEmpty() ? QString() : budgetYear.mid(2, 2) + suffix;
}

ActivitySaved saveActivity(const ActivityEntry &entry, const ZeroAmountQuestion &saveZeroAmount)
{
    ActivitySaved out;
    const auto refuse = [&out](const QString &message) {
        out.kind = ActivitySaved::Refused;
        out.message = message;
        return out;
    };
    // The checks run in the order the header lists; the first that fails returns a Refused result
    // with its message and writes nothing.
    if (entry.yearReadOnly)
        return refuse(kPastYear);
    const QString category = entry.category.trimmed();
    // The typed number must be exactly two characters once trimmed; the other fields only need to
    // be non-blank.
    if (entry.activityId.trimmed().length() != 2 || category.isEmpty() || isBlank(entry.name)
        || isBlank(entry.depId) || isBlank(entry.fundId))
        return refuse(kIncomplete);
    if (entry.amount > kLargestActivityAmount)
        return refuse(kTooLarge);
    Amount amount = entry.amount;
    // A zero or negative amount needs the caller's yes. With no question given, or any other
    // answer, the result is Declined without a message. With a yes, a negative amount is saved as
    // 0 and amountZeroed tells the form.
    if (amount <= Amount()) {
        if (!saveZeroAmount || !saveZeroAmount(kZeroAmount)) {
            out.kind = ActivitySaved::Declined;
            return out;
        }
        amount = Amount();
        out.amountZeroed = true;
    }
    const QString letter = entry.mainActivityId.left(1);
    // The empty check is needed because QString::contains with an empty string returns true, which
    // would give a blank main id GF codes.
    const bool withGf = !letter.isEmpty() && entry.gfLetters.contains(letter);
    QString gfFund = entry.gfFundId;
    if (withGf) {
        if (isBlank(entry.gfBudgetId) || isBlank(entry.gfFunctionId))
            return refuse(kNoGfCodes);
        const QString code = gfFundCode(entry.budgetYear, category);
        // The derived code replaces the typed GF fund and is reported back to the form; when the
        // category derives none, the typed value is kept.
        if (!code.isEmpty())
            out.gfFundId = gfFund = code;
    } else {
        // Only the reported fields become "-"; with withGf false no GF row is queued, so the rows'
        // GF values go unused.
        out.gfBudgetId = out.gfFunctionId = out.gfFundId = QStringLiteral("-");
    }

    ActivityRows rows;
    rows.adding = entry.editId.isEmpty();
    rows.withGf = withGf;
    rows.year = entry.budgetYear;
    // The full id is the main activity id, the two typed characters and the category code joined
    // in that order.
    rows.actId = entry.mainActivityId + entry.activityId.trimmed() + category;
    rows.name = entry.name.trimmed();
    rows.depId = entry.depId;
    rows.fundId = entry.fundId;
    rows.amount = amount.toDouble();
    rows.remark = entry.remark.trimmed();
    rows.scheduleMonth = entry.scheduleMonth;
    // Only budget-type letters "1" and "2" keep the chosen sub-type; all others store a single
    // space.
    rows.budgetSubType = (letter == QLatin1String("1") || letter == QLatin1String("2")) ? entry.budgetSubType
                                                                                       : QStringLiteral(" ");
    rows.gfBudgetId = entry.gfBudgetId.trimmed();
    rows.gfFunctionId = entry.gfFunctionId.trimmed();
    rows.gfFundId = gfFund.trimmed();

    dbaccess::Outcome written = dbaccess::Outcome::NotStored;
    // Starts true so that the first run happens. writeOnce resets it, and a second run happens
    // only when the first was NotStored after finding the code's row inserted meanwhile.
    bool codeTaken = true;
    bool busy = false;
    for (int attempt = 1; attempt <= 2 && written == dbaccess::Outcome::NotStored && codeTaken; ++attempt)
        written = dbaccess::runGuarded(
            [&](bool *markRefused) { return writeOnce(rows, &codeTaken, &busy, markRefused); });

    const bool saved = written == dbaccess::Outcome::Stored;
    out.kind = saved ? ActivitySaved::Saved : ActivitySaved::Failed;
    // Failures get no caption, so the caller shows the message alone in an error box.
    if (rows.adding) {
        out.message = saved ? QStringLiteral("ทำการเพิ่มข้อมูลเรียบร้อยแล้ว") : QStringLiteral("ไม่สามารถทำการเพิ่มข้อมูลได้");
        out.caption = saved ? QStringLiteral("การเพิ่มข้อมูล") : QString();
    } else {
        out.message = saved ? QStringLiteral("ทำการปรับปรุงข้อมูลเรียบร้อยแล้ว")
                            : QStringLiteral("ไม่สามารถทำการปรับปรุงข้อมูลได้");
        out.caption = saved ? QStringLiteral("การปรับปรุงข้อมูล") : QString();
    }
    // An unknown outcome replaces any other message. The busy message applies only to a failure,
    // and only when the last run failed on a lock wait.
    if (written == dbaccess::Outcome::NotKnown)
        out.message = shell::kMsgSaveUnknown;
    else if (!saved && busy)
        out.message = shell::kMsgRecordBusy;
    return out;
}

} // namespace plan
