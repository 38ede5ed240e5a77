/*
 * Runs the entry dialog for one transfer between sub-activities. The constructor lays out the
 * shared header, the item, amount and receiving-id inputs, and six captions for the receiver.
 * POSTINIT then either prepares an empty entry or loads a stored transfer and locks it. showSender
 * fills the sender's header and keeps its transfer limit in m_limit, which SAVE checks before it
 * hands the input to saveTransfer. FINDACT fills the receiver captions from mis.v_Activity2 for
 * the working year.
 */
#include "movements/form_transbudget2.h"

#include "controls/designlayout.h"
#include "controls/dialogunits.h"
#include "foundation/dbaccess/query.h"
#include "foundation/dbaccess/readfailure.h"
#include "foundation/seams.h"
#include "foundation/sqltext.h"
#include "movements/disbursement.h"
#include "movements/allotment.h"
#include "movements/movementcommon.h"
#include "movements/transfer.h"
#include "shell/formstyle.h"
#include "shell/sharedstate.h"
#include "controls/codeedit.h"
#include "foundation/dbaccess/dialect.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace movements;

namespace {

const QColor kTransferGreen(118, 254, 200);

// Describes one receiver caption: the control's name, the view column that fills it, its text
// before any lookup, and the number and text of the label beside it.
struct ReceiverCaption
{
    const char *name;    // control
    const char *column;  // column of mis.v_Activity2
    const char *initial; // initial caption
    int labelNo;
    const char *label;
};

// Controls 109..114 in control order: the receiving sub-activity.
const ReceiverCaption kReceiver[6] = {
    {"FUND_NAME", "FUND_NAME", "กองทุน", 124, "กองทุน"},
    {"ACT_NAME2", "ACT_NAME", "กิจกรรมรอง", 125, "กิจกรรมรอง"},
    {"BUDGETTYPE_NAME", "BudgetType_Name", "งบประมาณ", 126, "งบประมาณ"},
    {"PLANTYPE_NAME", "PLANTYPE_NAME", "แผนงาน", 128, "แผนงาน"},
    {"DEP_NAME", "DEP_NAME", "หน่วยงาน", 127, "หน่วยงาน"},
    {"PAIDSUBTYPE_NAME", "PaidSubType_Name", "หมาดรายจ่าย", 129, "หมวดรายจ่าย"},
};

} // namespace

FORM_TRANSBUDGET2::FORM_TRANSBUDGET2(QWidget *owner, const QStringList &args)
    : MovementEntryDialog(owner, args)
{
    setObjectName(QStringLiteral("FORM_TRANSBUDGET2"));
    setWindowTitle(QStringLiteral("บันทึกรายการโอนยอดเงินงบประมาณ"));
    setFont(DialogUnits::defaultDialogFont());
    const DialogUnits du(font());
    setFixedSize(du.size(330, 250));
    shell::setBackground(this, kTransferGreen);
    const QFont f = thaiFormFont(16);
    // Places a numbered caption one dialog unit below the top of its input, on the dialog's green
    // background.
    const auto label = [&](int number, const char *text, int top) {
        makeLabel(this, number, QString::fromUtf8(text), du.rect(7, top + 1, 70, 13), f, kTransferGreen);
    };

    makeHeader(du, {.idLabel = 118, .idCaption = {7, 7, 70, 13}, .id = {80, 6, 80, 14},
                    .nameLabel = 117, .nameCaption = {7, 23, 70, 13}, .name = {80, 23, 243, 13},
                    .dateLabel = 119, .dateText = QStringLiteral("วันที่โอน"), .dateCaption = {7, 39, 70, 13},
                    .dateName = "TRANSFER_DATE", .date = {80, 38, 60, 14}, .picker = {142, 38, 16, 14},
                    .numberLabel = 120, .numberText = QStringLiteral("เลขที่การโอน"),
                    .numberCaption = {175, 39, 60, 13}, .numberName = "TRANSFER_NO", .number = {240, 38, 83, 14},
                    .captionFont = f, .editFont = f, .pickerFont = f, .numberFont = f,
                    .captionBackground = kTransferGreen});

    label(121, "เหตุผลที่โอน", 54);
    m_item = makeEdit(this, "ITEM", du.rect(80, 54, 243, 14), f);
    label(122, "จำนวนเงิน", 70);
    m_amount = makeEdit(this, "TRANSFER_AMT", du.rect(80, 70, 100, 14), f);
    // Makes the amount edit writable, validated to eleven whole digits and two decimals, and
    // reformatted when the user leaves it.
    makeAmountEdit(m_amount, false);

    label(123, "รหัสกิจกรรมที่โอนไป", 90);
    m_actId2 = makeEdit(this, "ACT_ID2", du.rect(80, 90, 80, 14), f);
    // Twelve characters is the length FINDACT requires before it looks the id up.
    m_actId2->setMaxLength(12);
    upperCaseInput(m_actId2);
    m_findAct = makeButton(this, "FINDACT", QStringLiteral("?"), du.rect(162, 90, 16, 14), f);
    for (int i = 0; i < 6; ++i) {
        // The rows are 17 dialog units apart starting at 108, so the sixth caption sits at 193.
        const int top = 108 + i * 17;
        label(kReceiver[i].labelNo, kReceiver[i].label, top);
        m_names[i] = new QLabel(QString::fromUtf8(kReceiver[i].initial), this);
        m_names[i]->setObjectName(QLatin1String(kReceiver[i].name));
        m_names[i]->setGeometry(du.rect(80, top, 243, 15));
        m_names[i]->setFont(f);
        m_names[i]->setFrameShape(QFrame::Panel);
        m_names[i]->setFrameShadow(QFrame::Sunken);
    }

    makeButtons(du, {180, 225, 68, 18}, {255, 225, 68, 18}, f);
    connect(m_findAct, &QPushButton::clicked, this, &FORM_TRANSBUDGET2::FINDACT);
    // This is called after every line edit exists, because only the edits present at this call get
    // the Enter handling.
    enterMovesToNextInput(this);

    fitToFont(this, du);
    POSTINIT();
}

void FORM_TRANSBUDGET2::showSender(const QString &actId)
{
    const DisbursementFigures fig = showActivity(actId);
    // A sender that is not found leaves a limit of zero, so SAVE refuses any positive amount.
    m_limit = fig.found ? fig.limit(actId, shell::state().gcIncomeLimitActTypes) : Amount();
}

void FORM_TRANSBUDGET2::POSTINIT()
{
    const SharedState &g = shell::state();
    resetHeader();
    TRANSFER_AMT(Amount());
    ITEM(QString());
    ACT_ID2(QString());
    showSender(argActId());

    // In add mode the stored row is not read. m_chkEdit is "1" here and "2" in view mode.
    if (addModeAsked()) {
        m_chkEdit = QStringLiteral("1");
        return;
    }
    // A viewed transfer is never saved, so its limit is not kept.
    m_limit = Amount();
    const Row stored = QZ_SQLSELECTTOARRAY(
        QStringLiteral("select * from mis.ActivityTransfer  where  Budget_Year=") + QZ_SQLSTRING(g.gcBudgetYear)
            + QStringLiteral(" and  Transfer_No=") + QZ_SQLSTRING(argNumber()),
        new DB_MIS1,
        {QStringLiteral("Transfer_Date"), QStringLiteral("Item"), QStringLiteral("Transfer_amt"),
         QStringLiteral("act_id2"), QStringLiteral("Act_Id")},
        true);
    // When no stored row matches, the fields stay blank but the dialog is still locked below.
    if (!stored.isEmpty()) {
        // A transfer opened from the receiver's list shows its real sender.
        const QString sender = DB_KELD1::valueText(stored.value(4)).trimmed();
        if (!sender.isEmpty() && sender != argActId().trimmed())
            showSender(sender);
        TRANSFER_NO(argNumber());
        showStoredDate(stored.value(0));
        ITEM(DB_KELD1::valueText(stored.value(1)));
        TRANSFER_AMT(Amount::fromValue(stored.value(2)));
        ACT_ID2(DB_KELD1::valueText(stored.value(3)).trimmed());
        // Fills the receiver captions from the stored receiving id.
        FINDACT();
    }
    DISABLEALLCTRL();
    m_chkEdit = QStringLiteral("2");
}

QString FORM_TRANSBUDGET2::ITEM() const { return m_item->text(); }
void FORM_TRANSBUDGET2::ITEM(const QString &text) { m_item->setText(text); }
Amount FORM_TRANSBUDGET2::TRANSFER_AMT() const { return amountOf(m_amount); }
void FORM_TRANSBUDGET2::TRANSFER_AMT(Amount a) { setAmount(m_amount, a); }
QString FORM_TRANSBUDGET2::ACT_ID2() const { return dbaccess::typedCode(m_actId2->text()); }
void FORM_TRANSBUDGET2::ACT_ID2(const QString &id) { m_actId2->setText(id); }

void FORM_TRANSBUDGET2::FINDACT()
{
    const QString typed = ACT_ID2();
    // An id that is not exactly twelve characters after trimming is ignored without a message, and
    // the captions stay as they were.
    if (typed.isEmpty() || typed.trimmed().size() != 12)
        return;
    DB_MIS1 db;
    if (dbaccess::selectTelling(db, activityViewSql(typed)) > 0) {
        for (int i = 0; i < 6; ++i)
            m_names[i]->setText(DB_KELD1::valueText(db.FIELDVALUE(0, 0, QLatin1String(kReceiver[i].column))));
        return;
    }
    // The connection is released before the error box shows.
    db.DESTROY();
    seam::errorBox(this, kMsgNotFound);
    for (QLabel *l : m_names)
        l->clear();
}

void FORM_TRANSBUDGET2::SAVE()
{
    if (!saveAllowed())
        return;
    const SharedState &g = shell::state();
    // The checks run in this order and stop at the first failure, so a missing item is reported
    // before a bad date, a budget-type mismatch or an amount over the limit.
    if (ITEM().trimmed().isEmpty() || TRANSFER_AMT() <= Amount() || ACT_ID2().trimmed().isEmpty()
        || headerDateEmpty()) {
        seam::errorBox(this, kMsgIncompleteEntry);
        return;
    }
    if (!headerDateAccepted())
        return;
    if (!budgetTypesMatch(g.gcBudgetYear, ACT_ID(), ACT_ID2())) {
        seam::errorBox(this, kMsgCrossBudgetType);
        return;
    }
    // For example, with a limit of 50,000.00 an amount of 50,000.01 is refused here, while exactly
    // 50,000.00 goes on to saveTransfer.
    if (TRANSFER_AMT() > m_limit) {
        seam::errorBox(this, overTransferLimitText(m_limit));
        return;
    }

    TransferInput in;
    in.budgetYear = g.gcBudgetYear;
    in.actId = ACT_ID();
    in.actId2 = ACT_ID2();
    in.date = TRANSFER_DATE();
    in.item = ITEM();
    in.userId = g.gcUserId;
    in.amount = TRANSFER_AMT();
    in.incomeLimitLetters = g.gcIncomeLimitActTypes;
    TransferSaved saved;
    {
        DB_MIS1 db;
        saved = saveTransfer(db, in);
    }
    // Any refusal other than not-found carries the limit as the save recomputed it. Keeping that
    // figure makes the next attempt check against it instead of the one shown when the dialog
    // opened.
    if (saved.outcome.kind == SaveOutcome::Refused && saved.outcome.refusal != kMsgNotFound)
        m_limit = saved.limit; // another user's movement changed it meanwhile
    showSaveOutcome(saved.outcome);
}

void FORM_TRANSBUDGET2::DISABLEALLCTRL()
{
    lockHeader();
    // The item is only made read-only, not disabled, so its text can still be selected and
    // scrolled.
    for (QWidget *w : std::initializer_list<QWidget *>{m_amount, m_actId2, m_findAct, m_save})
        w->setEnabled(false);
    m_item->setReadOnly(true);
}
