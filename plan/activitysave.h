#pragma once
// The save of one sub-activity, as the save button of FORM_ACTIVITY1 runs it,
// without the form: the checks in their order, the GF source-of-funds code,
// and the rows of mis.Activity (insert or update) with, for the budget types
// that carry GF codes, its rows of mis.gf_Activity and mis.gf_Budget.
//
// The checks, the first that fails ending the save with nothing written:
//   1. the working year is read-only (a past year): refused;
//   2. the entry is incomplete (the two-character number, the expense
//      category, the name, the department and the fund): refused;
//   3. an amount above kLargestActivityAmount (more than the 11 digits
//      before the point that the amount edit takes): refused;
//   4. an amount of 0 or below: the caller is asked whether to save it as 0
//      (saveZeroAmount); any answer but yes ends the save without a message;
//   5. a budget type with GF codes (its letter in gfLetters) without the GF
//      budget or function code: refused. Other budget types get "-" in the
//      three GF fields and no GF rows.
// The rows are written in one transaction (dbaccess::TransactionGuard) on a
// DB_MIS1 connection of their own: all or none, each statement changing the
// rows it is meant to. Whether the GF rows exist is read inside it. The GF
// budget code's row of mis.gf_Budget (its name, function code and amount) is
// written only while no other sub-activity uses the code: where others do,
// the row stays as it is and the sub-activity's own GF row points at it.
// The GF budget code is the key of mis.gf_Budget: when another save inserted
// the code's row after this save read that there was none (PostgreSQL reads
// without that lock), the key refuses the insert and the save runs once more,
// with the row and its users now there. A save that fails shows the failure
// box of its path ("ไม่สามารถทำการเพิ่มข้อมูลได้" / "...ปรับปรุงข้อมูลได้"),
// or, when another user held a row it needed up to the lock wait limit
// (connection.h), the box the movement saves show for that.
// A commit whose answer is lost is told by the mark that the transaction
// wrote (dbaccess::TransactionGuard), once the server session that held it
// is gone: the mark there, the save's success box; not there, its failure
// box; the look-up failed, or the database has no mark table yet: a
// failure box that says the outcome is not known and asks the user to look
// before saving again. A save whose outcome is not known is not run once
// more.
//     plan::ActivityEntry in = ...;   // the form's fields and the shared state
//     const plan::ActivitySaved out = plan::saveActivity(in, [&](const QString &question) {
//         return CONFIRMBOX::ask(form, question) == 1;
//     });
//     // out.amountZeroed, out.gfBudgetId ...: what goes back into the fields
//     // out.kind and out.message: the box to show
#include "foundation/value.h"

#include <QString>
#include <functional>
#include <optional>

namespace plan {

// What the save reads: the shared state and the form's fields as their read
// properties answer (codes in upper case, texts untrimmed).
struct ActivityEntry
{
    QString budgetYear;        // the working budget year
    bool yearReadOnly = false; // the working year is a past one
    QString gfLetters;         // the budget-type letters that carry GF codes

    QString mainActivityId; // the main activity's id (8 characters)
    QString editId;         // the sub-activity edited; empty to add one
    QString activityId;     // the two characters typed
    QString category;       // the expense category's code
    QString name;
    Amount amount;
    QString budgetSubType; // "0" to "4"
    QString remark;
    QString scheduleMonth; // 12 characters, "1" for a planned calendar month, January first
    QString depId;
    QString fundId;
    QString gfBudgetId;
    QString gfFunctionId;
    QString gfFundId;
};

struct ActivitySaved
{
    // Saved: an information box (message, caption); Refused and Failed: an
    // error box (message); Declined: the user did not want a zero amount, no
    // box.
    enum Kind { Saved, Refused, Declined, Failed };
    Kind kind = Failed;
    QString message;
    QString caption;

    // What the save put into the form's fields, set only where it did; the
    // values stay there for the next attempt, whatever the outcome.
    bool amountZeroed = false;
    std::optional<QString> gfBudgetId;
    std::optional<QString> gfFunctionId;
    std::optional<QString> gfFundId;
};

// The largest amount of a sub-activity: 99,999,999,999.99, the amount edits'
// picture.
inline constexpr Amount kLargestActivityAmount = Amount::fromSatang(9999999999999);

// The question of step 4: true to save the amount as 0.
using ZeroAmountQuestion = std::function<bool(const QString &question)>;

ActivitySaved saveActivity(const ActivityEntry &entry, const ZeroAmountQuestion &saveZeroAmount);

// The GF source-of-funds code of a budget year and an expense category: the
// year's third and fourth characters and a five-digit suffix chosen by the
// category; empty when the category chooses none.
QString gfFundCode(const QString &budgetYear, const QString &category);

} // namespace plan
