/*
 * Lists the allotments of one sub-activity and cancels them. allotmentLook sets the captions,
 * fonts and grid style. The lookup is narrowed to sub-activity ids whose first character is one of
 * gcIncActTypes, and it always uses a DB_MIS1 connection from openDb. LOADITEM fills the grid from
 * mis.ActivityIncome, leaving out rows whose chk is x or X, and converts the date and amount of
 * each row. DEL hands the confirmation and cancellation to runListCancellation, supplying the
 * stored-row query, cancelAllotment and the refresh.
 */
#include "movements/form_incbudget1.h"

#include "controls/dialogunits.h"
#include "foundation/dbaccess/query.h"
#include "foundation/seams.h"
#include "foundation/sqltext.h"
#include "foundation/thaidate.h"
#include "movements/allotment.h"
#include "movements/form_incbudget2.h"
#include "movements/movementcommon.h"
#include "movements/movementcancel.h"
#include "shell/sharedstate.h"

using namespace movements;

namespace {

MovementListForm::Look allotmentLook()
{
    MovementListForm::Look l = MovementListForm::Look::thai(
        QStringLiteral("บันทึกรายการงวดเงินงบประมาณ"), QStringLiteral("เพิ่มการตั้งยอด"), QStringLiteral("ยกเลิกการตั้งยอด"));
    l.idAndNamesFont = QFont(QStringLiteral("Microsoft Sans Serif"), 11);
    l.amountsFont = QFont(QStringLiteral("Microsoft Sans Serif"), 10);
    l.buttonsFont = DialogUnits::defaultDialogFont();
    // Unlike the disbursement list, this grid is drawn without grid lines.
    l.gridLines = false;
    return l;
}

} // namespace

FORM_INCBUDGET1::FORM_INCBUDGET1(QWidget *owner)
    : MovementListForm(owner, QStringLiteral("FORM_INCBUDGET1"), allotmentLook())
{
    POSTINIT(QVariantList{
        QVariantList{QStringLiteral("IncNo"), 10, QStringLiteral("เลขที่การตั้งยอด")},
        QVariantList{QStringLiteral("IncDate"), 8, QStringLiteral("วันที่ตั้งยอด")},
        QVariantList{QStringLiteral("Item"), 30, QStringLiteral("รายการ")},
        QVariantList{QStringLiteral("Amount"), 10, QStringLiteral("จำนวนเงิน"), 1},
    });
}

MovementEntryDialog *FORM_INCBUDGET1::createEntry(const QStringList &args)
{
    return new FORM_INCBUDGET2(this, args);
}

// The connection is always DB_MIS1, whatever connection the base form would choose.
std::unique_ptr<DB_KELD1> FORM_INCBUDGET1::openDb() const { return std::make_unique<DB_MIS1>(); }

QString FORM_INCBUDGET1::lookupSql(const QString &typedId) const
{
    // Only the budget types that take allotments; gcIncActTypes is the
    // program's own list text "('1','2','4','B')".
    return MovementListForm::lookupSql(typedId) + QStringLiteral("  and  substring(act_id,1,1) in ")
        + shell::state().gcIncActTypes + QStringLiteral(" ");
}

void FORM_INCBUDGET1::LOADITEM(DB_KELD1 &db)
{
    RowSet rows = QZ_SQLSELECTDBTOARRAY(QStringLiteral("select * from mis.ActivityIncome  where  act_id=")
                                            + QZ_SQLSTRING(shownActId())
                                            + QStringLiteral("  and chk not in ('x','X') "),
                                        &db,
                                        {QStringLiteral("Income_no"), QStringLiteral("Income_Date"),
                                         QStringLiteral("Item"), QStringLiteral("Income_Amt")},
                                        false);
    for (Row &r : rows) {
        r[1] = QZ_DATEENGTOTHAI(r.at(1), true);
        // Every row is assumed to carry the four requested columns. Amounts are turned into one
        // number form, as in the disbursement list.
        r[3] = Amount::fromValue(r.at(3)).toValue();
    }
    listItem()->APPENDSET2(rows);
}

void FORM_INCBUDGET1::DEL()
{
    const QString year = shell::state().gcBudgetYear;
    ListCancellation how;
    // The query ends open after "Income_no=", leaving the row's number to be added by the
    // cancellation run.
    how.selectStoredUpTo = QStringLiteral("select *  from  mis.ActivityIncome  where Budget_Year=") + QZ_SQLSTRING(year)
        + QStringLiteral(" and  Income_no=");
    // The cancellation uses the year read when DEL began and the sub-activity shown at the time of
    // the call.
    how.cancel = [&](DB_KELD1 &db, const QString &number) { return cancelAllotment(db, year, number, shownActId()); };
    how.refresh = [this] { refresh(); };
    runListCancellation(this, listItem(), how);
}
