#include "movements/form_incbudget2.h"

#include "controls/designlayout.h"
#include "controls/dialogunits.h"
#include "foundation/dbaccess/query.h"
#include "foundation/seams.h"
#include "foundation/sqltext.h"
#include "foundation/thaidate.h"
#include "movements/allotment.h"
#include "movements/disbursement.h"
#include "movements/movementcommon.h"
#include "shell/formstyle.h"
#include "shell/sharedstate.h"

#include <QLabel>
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
    setFixedSize(du.size(300, 140));
    shell::setBackground(this, kFormCyan);
    const QFont edits(QStringLiteral("Microsoft Sans Serif"), 11);
    const QFont labels(QStringLiteral("Microsoft Sans Serif"), 10);
    const QFont buttons = font();

    makeLabel(this, 110, QStringLiteral("รหัสกิจกรรม"), du.rect(7, 8, 60, 12), labels);
    m_actId = makeEdit(this, "ACT_ID", du.rect(70, 7, 80, 14), edits, true);
    m_actId->setMaxLength(12);
    makeLabel(this, 109, QStringLiteral("กิจกรรมรอง"), du.rect(7, 25, 60, 12), labels);
    m_actName = new QLabel(QStringLiteral("กิจกรรมรอง"), this);
    m_actName->setObjectName(QStringLiteral("ACT_NAME"));
    m_actName->setGeometry(du.rect(70, 24, 222, 14));
    m_actName->setFont(edits);

    makeLabel(this, 111, QStringLiteral("วันที่ตั้งยอด"), du.rect(7, 42, 60, 12), labels);
    m_date = makeEdit(this, "INCOME_DATE", du.rect(70, 41, 60, 14), edits);
    makeDateEdit(m_date);
    m_findDate = makeButton(this, "FINDDATE1", QStringLiteral("?"), du.rect(132, 41, 16, 14), buttons);
    makeLabel(this, 112, QStringLiteral("เลขที่การตั้งยอด"), du.rect(155, 42, 60, 12), labels);
    m_number = makeEdit(this, "INCOME_NO", du.rect(217, 41, 75, 14), edits, true);

    makeLabel(this, 113, QStringLiteral("รายการ"), du.rect(7, 59, 60, 12), labels);
    m_item = makeEdit(this, "ITEM", du.rect(70, 58, 222, 14), edits);
    makeLabel(this, 114, QStringLiteral("จำนวนเงิน"), du.rect(7, 76, 60, 12), labels);
    m_amount = makeEdit(this, "INCOME_AMT", du.rect(70, 75, 100, 14), edits);
    makeAmountEdit(m_amount, false);

    m_save = makeButton(this, "SAVE", QStringLiteral("บันทึก"), du.rect(160, 115, 60, 16), buttons);
    m_cancel = makeButton(this, "CANCEL", QStringLiteral("ยกเลิก"), du.rect(232, 115, 60, 16), buttons);
    connect(m_findDate, &QPushButton::clicked, this, &FORM_INCBUDGET2::FINDDATE1);
    connect(m_save, &QPushButton::clicked, this, &FORM_INCBUDGET2::SAVE);
    connect(m_cancel, &QPushButton::clicked, this, &FORM_INCBUDGET2::CANCEL);
    enterMovesToNextInput(this);

    fitToFont(this, du);
    POSTINIT();
}

void FORM_INCBUDGET2::POSTINIT()
{
    const SharedState &g = shell::state();
    INCOME_DATE(seam::clock().today());
    INCOME_NO(QString());
    INCOME_AMT(Amount());
    ITEM(QString());
    m_limit = Amount();
    CCHKOK = QStringLiteral("0");

    DB_MIS1 db;
    const DisbursementFigures fig = readDisbursementFigures(db, activityRowSql(g.gcBudgetYear, argActId()));
    ACT_ID(argActId());
    // Without the sub-activity's row the dialog opens with an empty name and
    // a limit of 0.00, with which every save is refused.
    m_actName->setText(fig.actName);
    if (fig.found)
        m_limit = allotmentLimit(fig);

    if (addModeAsked()) {
        m_chkEdit = QStringLiteral("1");
        return;
    }
    const Row stored = QZ_SQLSELECTTOARRAY(
        QStringLiteral("select * from mis.ActivityIncome  where  Budget_Year=") + QZ_SQLSTRING(g.gcBudgetYear)
            + QStringLiteral(" and  Income_No=") + QZ_SQLSTRING(argNumber()),
        &db, {QStringLiteral("Income_Date"), QStringLiteral("Item"), QStringLiteral("Income_Amt")}, false);
    if (!stored.isEmpty()) {
        INCOME_NO(argNumber());
        m_date->setText(QZ_DATEENGTOTHAI(stored.value(0), true));
        ITEM(DB_KELD1::valueText(stored.value(1)));
        INCOME_AMT(Amount::fromValue(stored.value(2)));
    }
    DISABLEALLCTRL();
    m_chkEdit = QStringLiteral("2");
}

QString FORM_INCBUDGET2::ACT_ID() const { return m_actId->text(); }
void FORM_INCBUDGET2::ACT_ID(const QString &id) { m_actId->setText(id); }
QDate FORM_INCBUDGET2::INCOME_DATE() const { return dateOf(m_date); }
void FORM_INCBUDGET2::INCOME_DATE(const QDate &date) { setDate(m_date, date); }
QString FORM_INCBUDGET2::INCOME_NO() const { return m_number->text(); }
void FORM_INCBUDGET2::INCOME_NO(const QString &number) { m_number->setText(number); }
QString FORM_INCBUDGET2::ITEM() const { return m_item->text(); }
void FORM_INCBUDGET2::ITEM(const QString &text) { m_item->setText(text); }
Amount FORM_INCBUDGET2::INCOME_AMT() const { return amountOf(m_amount); }
void FORM_INCBUDGET2::INCOME_AMT(Amount a) { setAmount(m_amount, a); }

void FORM_INCBUDGET2::FINDDATE1() { pickDate(m_date); }

void FORM_INCBUDGET2::SAVE()
{
    const SharedState &g = shell::state();
    if (g.glYearReadOnly) {
        seam::errorBox(this, kMsgPastYear);
        return;
    }
    if (m_chkEdit != QLatin1String("1"))
        return;
    if (ITEM().trimmed().isEmpty() || INCOME_AMT() <= Amount() || !INCOME_DATE().isValid()) {
        seam::errorBox(this, kMsgIncompleteEntry);
        return;
    }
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
    if (saved.outcome.kind == SaveOutcome::Refused)
        m_limit = saved.limit; // another user's allotment took part of it meanwhile
    showSaveOutcome(saved.outcome, m_number);
}

void FORM_INCBUDGET2::CANCEL()
{
    CCHKOK = QStringLiteral("0");
    reject();
}

void FORM_INCBUDGET2::DISABLEALLCTRL()
{
    for (QWidget *w : std::initializer_list<QWidget *>{m_date, m_findDate, m_number, m_amount, m_save})
        w->setEnabled(false);
    m_item->setReadOnly(true);
}
