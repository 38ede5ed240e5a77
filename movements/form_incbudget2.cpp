/*
 * Shows the entry dialog for one allotment, with a date, a number, an item and an amount. The
 * constructor lays out the header and the two inputs in dialog units, then calls POSTINIT.
 * POSTINIT takes the limit from allotmentLimit when the sub-activity is found. Add mode leaves the
 * inputs open with m_chkEdit "1". Otherwise the stored row of mis.ActivityIncome is shown and the
 * inputs are locked with m_chkEdit "2". SAVE checks the inputs and the limit, then calls
 * saveAllotment, which can still refuse against figures changed by another user.
 */
#include "movements/form_incbudget2.h"

#include "controls/designlayout.h"
#include "controls/dialogunits.h"
#include "foundation/dbaccess/query.h"
#include "foundation/seams.h"
#include "foundation/sqltext.h"
#include "movements/allotment.h"
#include "movements/disbursement.h"
#include "movements/movementcommon.h"
#include "shell/formstyle.h"
#include "shell/sharedstate.h"

#include <QLineEdit>
#include <QPushButton>

using namespace movements;

FORM_INCBUDGET2::FORM_INCBUDGET2(QWidget *owner, const QStringList &args)
    : MovementEntryDialog(owner, args)
{
    setObjectName(QStringLiteral("FORM_INCBUDGET2"));
    setWindowTitle(QStringLiteral("บันทึกรายการตั้งยอดเงินงบประมาณ"));
    setFont(DialogUnits::defaultDialogFont());
    const DialogUnits du(font());
    // The size is fixed at 300 by 140 dialog units.
    setFixedSize(du.size(300, 140));
    shell::setBackground(this, kFormCyan);
    const QFont edits(QStringLiteral("Microsoft Sans Serif"), 11);
    const QFont labels(QStringLiteral("Microsoft Sans Serif"), 10);
    const QFont buttons = font();

    makeHeader(du, {.idLabel = 110, .idCaption = {7, 8, 60, 12}, .id = {70, 7, 80, 14},
                    .nameLabel = 109, .nameCaption = {7, 25, 60, 12}, .name = {70, 24, 222, 14},
                    .dateLabel = 111, .dateText = QStringLiteral("วันที่ตั้งยอด"), .dateCaption = {7, 42, 60, 12},
                    .dateName = "INCOME_DATE", .date = {70, 41, 60, 14}, .picker = {132, 41, 16, 14},
                    .numberLabel = 112, .numberText = QStringLiteral("เลขที่การตั้งยอด"),
                    .numberCaption = {155, 42, 60, 12}, .numberName = "INCOME_NO", .number = {217, 41, 75, 14},
                    .captionFont = labels, .editFont = edits, .pickerFont = buttons, .numberFont = edits});

    makeLabel(this, 113, QStringLiteral("รายการ"), du.rect(7, 59, 60, 12), labels);
    m_item = makeEdit(this, "ITEM", du.rect(70, 58, 222, 14), edits);
    makeLabel(this, 114, QStringLiteral("จำนวนเงิน"), du.rect(7, 76, 60, 12), labels);
    m_amount = makeEdit(this, "INCOME_AMT", du.rect(70, 75, 100, 14), edits);
    makeAmountEdit(m_amount, false);

    makeButtons(du, {160, 115, 60, 16}, {232, 115, 60, 16}, buttons);
    enterMovesToNextInput(this);

    fitToFont(this, du);
    POSTINIT();
}

void FORM_INCBUDGET2::POSTINIT()
{
    const SharedState &g = shell::state();
    resetHeader();
    INCOME_AMT(Amount());
    ITEM(QString());

    const DisbursementFigures fig = showActivity(argActId());
    // If the sub-activity is not found, m_limit keeps the value it held before.
    if (fig.found)
        m_limit = allotmentLimit(fig);

    if (addModeAsked()) {
        m_chkEdit = QStringLiteral("1");
        return;
    }
    const Row stored = QZ_SQLSELECTTOARRAY(
        QStringLiteral("select * from mis.ActivityIncome  where  Budget_Year=") + QZ_SQLSTRING(g.gcBudgetYear)
            + QStringLiteral(" and  Income_No=") + QZ_SQLSTRING(argNumber()),
        new DB_MIS1, {QStringLiteral("Income_Date"), QStringLiteral("Item"), QStringLiteral("Income_Amt")}, true);
    // With no stored row, the dialog still locks its inputs, showing an empty entry.
    if (!stored.isEmpty()) {
        INCOME_NO(argNumber());
        showStoredDate(stored.value(0));
        ITEM(DB_KELD1::valueText(stored.value(1)));
        INCOME_AMT(Amount::fromValue(stored.value(2)));
    }
    DISABLEALLCTRL();
    m_chkEdit = QStringLiteral("2");
}

QString FORM_INCBUDGET2::ITEM() const { return m_item->text(); }
void FORM_INCBUDGET2::ITEM(const QString &text) { m_item->setText(text); }
Amount FORM_INCBUDGET2::INCOME_AMT() const { return amountOf(m_amount); }
void FORM_INCBUDGET2::INCOME_AMT(Amount a) { setAmount(m_amount, a); }

void FORM_INCBUDGET2::SAVE()
{
    if (!saveAllowed())
        return;
    const SharedState &g = shell::state();
    // An amount of zero or below is incomplete, just like a blank item or date.
    if (ITEM().trimmed().isEmpty() || INCOME_AMT() <= Amount() || headerDateEmpty()) {
        seam::errorBox(this, kMsgIncompleteEntry);
        return;
    }
    if (!headerDateAccepted())
        return;
    // For example, with a limit of 5000, an amount of 6000 is refused and the limit is shown.
    if (INCOME_AMT() > m_limit) {
        seam::errorBox(this, overLimitText(m_limit));
        return;
    }

    AllotmentInput in;
    in.budgetYear = g.gcBudgetYear;
    in.actId = ACT_ID();
    in.date = INCOME_DATE();
    in.item = ITEM();
    in.userId = g.gcUserId;
    in.amount = INCOME_AMT();
    AllotmentSaved saved;
    {
        DB_MIS1 db;
        saved = saveAllotment(db, in);
    }
    // After a refusal, the refreshed limit applies to the user's next attempt within the same
    // dialog.
    if (saved.outcome.kind == SaveOutcome::Refused)
        m_limit = saved.limit; // another user's allotment took part of it meanwhile
    showSaveOutcome(saved.outcome);
}

void FORM_INCBUDGET2::DISABLEALLCTRL()
{
    lockHeader();
    // The amount edit is disabled along with the save button, while the item is only made
    // read-only, so its text stays selectable.
    for (QWidget *w : std::initializer_list<QWidget *>{m_amount, m_save})
        w->setEnabled(false);
    m_item->setReadOnly(true);
}
