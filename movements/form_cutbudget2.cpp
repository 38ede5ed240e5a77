/*
 * Shows the entry dialog for one disbursement. The constructor lays out controls in dialog units
 * and fills the expense-item combo from the shared list left by the list form. POSTINIT reads the
 * sub-activity's figures, so the balance brought forward and the limit are known before any input.
 * In add mode the inputs stay open and m_chkEdit is "1". Otherwise the stored row of
 * mis.ActivityPaid is shown, the inputs are locked and m_chkEdit is "2". Each line edit's
 * focus-out recalculates the balance through EDITFOCUSCHANGE. SAVE relies on that recalculation
 * and on m_cutOnSave to refuse a save whose amount was just cut back.
 */
#include "movements/form_cutbudget2.h"

#include "controls/designlayout.h"
#include "controls/dialogunits.h"
#include "controls/form_find1.h"
#include "foundation/dbaccess/query.h"
#include "foundation/dbaccess/readfailure.h"
#include "foundation/seams.h"
#include "foundation/sqltext.h"
#include "movements/disbursement.h"
#include "movements/movementcommon.h"
#include "shell/formstyle.h"
#include "shell/sharedstate.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCollator>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>

using namespace movements;

FORM_CUTBUDGET2::FORM_CUTBUDGET2(QWidget *owner, const QStringList &args)
    : MovementEntryDialog(owner, args)
{
    setObjectName(QStringLiteral("FORM_CUTBUDGET2"));
    setWindowTitle(QStringLiteral("บันทึกรายการตัดยอดงบประมาณ"));
    setFont(DialogUnits::defaultDialogFont());
    const DialogUnits du(font());
    // The size is fixed at 330 by 232 dialog units, which the font-based DialogUnits turns into
    // pixels.
    setFixedSize(du.size(330, 232));
    shell::setBackground(this, kFormCyan);
    const QFont f = thaiFormFont(16);

    makeHeader(du, {.idLabel = 122, .idCaption = {7, 7, 60, 13}, .id = {70, 6, 80, 14},
                    .nameLabel = 121, .nameCaption = {7, 22, 60, 13}, .name = {70, 22, 250, 13},
                    .dateLabel = 123, .dateText = QStringLiteral("วันที่ตัดยอด"), .dateCaption = {7, 38, 60, 13},
                    .dateName = "CUTPAID_DATE", .date = {70, 37, 60, 14}, .picker = {132, 37, 16, 14},
                    .numberLabel = 124, .numberText = QStringLiteral("เลขที่การตัดยอด"),
                    .numberCaption = {160, 38, 60, 13}, .numberName = "CUTPAID_NO", .number = {222, 37, 70, 14},
                    .captionFont = f, .editFont = f, .pickerFont = f,
                    .numberFont = QFont(QStringLiteral("Microsoft Sans Serif"), 11)});

    makeLabel(this, 125, QStringLiteral("เจ้าหน้าพัสดุ"), du.rect(7, 54, 60, 13), f);
    m_scId = makeEdit(this, "SC_ID", du.rect(70, 53, 50, 14), f, true);
    m_findSc = makeButton(this, "FINDSC", QStringLiteral("?"), du.rect(122, 53, 16, 14), f);
    m_scName = makeEdit(this, "SC_NAME", du.rect(140, 53, 180, 14), f, true);

    makeLabel(this, 126, QStringLiteral("รายการ"), du.rect(7, 70, 60, 13), f);
    m_item = makeEdit(this, "ITEM", du.rect(70, 69, 250, 14), f);
    makeLabel(this, 127, QStringLiteral("หมายเหตุ"), du.rect(7, 86, 60, 13), f);
    m_remark = makeEdit(this, "REMARK", du.rect(70, 85, 250, 14), f);

    m_processBox = new QGroupBox(QStringLiteral("วิธีดำเนินการ"), this);
    m_processBox->setObjectName(QStringLiteral("PROCESSTYPE"));
    m_processBox->setGeometry(du.rect(7, 101, 313, 27));
    m_processBox->setFont(f);
    m_process = new QButtonGroup(this);
    const char *processTexts[4] = {"ซื้อ", "จ้าง", "ทำเอง", "อื่นๆ"};
    // The four radio buttons sit 75 units apart, at x = 10, 85, 160 and 235, inside the group box.
    for (int i = 0; i < 4; ++i) {
        auto *r = new QRadioButton(QString::fromUtf8(processTexts[i]), m_processBox);
        r->setObjectName(QStringLiteral("PROCESSTYPE%1").arg(i + 1));
        r->setGeometry(du.rect(10 + i * 75, 11, 65, 13));
        r->setFont(f);
        shell::setBackground(r, kFormCyan);
        // Button ids start at 1 so that checkedId and button() match the stored ProcessType texts
        // "1" to "4".
        m_process->addButton(r, i + 1);
    }

    makeLabel(this, 128, QStringLiteral("ประเภทรายจ่าย"), du.rect(7, 133, 60, 13), f);
    m_gitem = new QComboBox(this);
    m_gitem->setObjectName(QStringLiteral("PAID_GITEM"));
    m_gitem->setGeometry(du.rect(70, 132, 250, 14));
    m_gitem->setFont(f);
    m_gitem->setEditable(true);
    // The edit part accepts free text, but typing never adds an item. PAID_GITEM maps the text
    // back to an item, or to none.
    m_gitem->setInsertPolicy(QComboBox::NoInsert);
    // The expense items as the list form's last lookup left them, sorted by
    // the shown text.
    RowSet items = shell::state().gaPaidGItem;
    QCollator collator{QLocale(QLocale::Thai, QLocale::Thailand)};
    // stable_sort keeps items with equal names in their database order.
    std::stable_sort(items.begin(), items.end(), [&collator](const Row &a, const Row &b) {
        return collator.compare(a.value(0).toString(), b.value(0).toString()) < 0;
    });
    for (const Row &r : items)
        m_gitem->addItem(DB_KELD1::valueText(r.value(0)).trimmed(), DB_KELD1::valueText(r.value(1)).trimmed());

    makeLabel(this, 129, QStringLiteral("ยอดยกมา"), du.rect(7, 151, 60, 13), f);
    m_income = makeEdit(this, "INCOME_AMT", du.rect(70, 150, 90, 14), f);
    makeAmountEdit(m_income, true);
    makeLabel(this, 130, QStringLiteral("จ่ายครั้งนี้"), du.rect(7, 167, 60, 13), f);
    m_cut = makeEdit(this, "CUT_AMT", du.rect(70, 166, 90, 14), f);
    makeAmountEdit(m_cut, false);
    makeLabel(this, 131, QStringLiteral("คงเหลือ"), du.rect(7, 183, 60, 13), f);
    m_balance = makeEdit(this, "BALANCE_AMT", du.rect(70, 182, 90, 14), f);
    makeAmountEdit(m_balance, true);

    makeButtons(du, {170, 206, 70, 18}, {250, 206, 70, 18}, f);

    connect(m_findSc, &QPushButton::clicked, this, &FORM_CUTBUDGET2::FINDSC);
    // The filter goes on every line edit found here, including the header's, so leaving any of
    // them recalculates the balance.
    for (QLineEdit *e : findChildren<QLineEdit *>())
        e->installEventFilter(this);
    enterMovesToNextInput(this);

    fitToFont(this, du);
    // POSTINIT runs last, after every control it writes to exists.
    POSTINIT();
}

void FORM_CUTBUDGET2::POSTINIT()
{
    const SharedState &g = shell::state();
    resetHeader();
    INCOME_AMT(Amount());
    CUT_AMT(Amount());
    BALANCE_AMT(Amount());
    // The first radio button is the default choice.
    PROCESSTYPE(QStringLiteral("1"));
    // No expense item is chosen until the user picks one.
    m_gitem->setCurrentIndex(-1);
    // This default department id is used when the sub-activity is not found. It also decides which
    // store clerks FINDSC lists when no clerk id is typed.
    m_cscId = QStringLiteral("09000");

    const DisbursementFigures fig = showActivity(argActId());
    if (fig.found)
        m_cscId = fig.depId;
    INCOME_AMT(fig.broughtForward());
    // Before any amount is entered, the balance equals the amount brought forward.
    BALANCE_AMT(fig.broughtForward());
    m_limit = fig.limit(argActId(), g.gcIncomeLimitActTypes);

    // Add mode returns here with the inputs open and nothing loaded.
    if (addModeAsked()) {
        m_chkEdit = QStringLiteral("1");
        return;
    }
    const Row stored = QZ_SQLSELECTTOARRAY(
        QStringLiteral("select * from mis.ActivityPaid  where  Budget_Year=") + QZ_SQLSTRING(g.gcBudgetYear)
            + QStringLiteral(" and  CutPaid_No=") + QZ_SQLSTRING(argNumber()),
        new DB_MIS1,
        {QStringLiteral("CutPaid_Date"), QStringLiteral("Item"), QStringLiteral("Remark"),
         QStringLiteral("ProcessType"), QStringLiteral("PGI_ID"), QStringLiteral("SC_ID"),
         QStringLiteral("Income_Amt"), QStringLiteral("Cut_Amt"), QStringLiteral("Balance_Amt")},
        true);
    // With no stored row, the dialog still goes on to lock its inputs, so it shows the figures
    // only.
    if (!stored.isEmpty()) {
        CUTPAID_NO(argNumber());
        showStoredDate(stored.value(0));
        ITEM(DB_KELD1::valueText(stored.value(1)));
        REMARK(DB_KELD1::valueText(stored.value(2)));
        PROCESSTYPE(DB_KELD1::valueText(stored.value(3)).trimmed());
        PAID_GITEM(DB_KELD1::valueText(stored.value(4)).trimmed());
        SC_ID(DB_KELD1::valueText(stored.value(5)));
        INCOME_AMT(Amount::fromValue(stored.value(6)));
        CUT_AMT(Amount::fromValue(stored.value(7)));
        BALANCE_AMT(Amount::fromValue(stored.value(8)));
        // SC_ID is set at this point, so FINDSC looks the clerk up by id and fills in the name. If
        // no clerk matches, the id is left as a single space.
        FINDSC();
    }
    DISABLEALLCTRL();
    m_chkEdit = QStringLiteral("2");
}

QString FORM_CUTBUDGET2::SC_ID() const { return m_scId->text(); }
void FORM_CUTBUDGET2::SC_ID(const QString &id) { m_scId->setText(id); }
QString FORM_CUTBUDGET2::SC_NAME() const { return m_scName->text(); }
void FORM_CUTBUDGET2::SC_NAME(const QString &name) { m_scName->setText(name); }
QString FORM_CUTBUDGET2::ITEM() const { return m_item->text(); }
void FORM_CUTBUDGET2::ITEM(const QString &text) { m_item->setText(text); }
QString FORM_CUTBUDGET2::REMARK() const { return m_remark->text(); }
void FORM_CUTBUDGET2::REMARK(const QString &text) { m_remark->setText(text); }

QString FORM_CUTBUDGET2::PROCESSTYPE() const
{
    const int id = m_process->checkedId();
    // When no button is checked, checkedId is -1 and the result is empty.
    return id > 0 ? QString::number(id) : QString();
}

void FORM_CUTBUDGET2::PROCESSTYPE(const QString &value)
{
    // A text that is not a number gives 0, and there is no button 0, so the previous choice stays
    // checked.
    if (QAbstractButton *b = m_process->button(value.toInt()))
        b->setChecked(true);
}

QString FORM_CUTBUDGET2::PAID_GITEM() const
{
    // The edit part may hold a text that names no item: no value then.
    const QString shown = m_gitem->currentText().trimmed();
    // For example, a typed "abc" that no item shows gives -1, so the result is empty and SAVE
    // treats the entry as incomplete.
    const int i = m_gitem->findText(shown, Qt::MatchExactly);
    return i >= 0 ? m_gitem->itemData(i).toString() : QString();
}

void FORM_CUTBUDGET2::PAID_GITEM(const QString &pgiId)
{
    // An id that names no item of the list shows as no item.
    const int i = m_gitem->findData(pgiId);
    // An index of -1 leaves no item current, and the cleared edit text keeps a stale typed name
    // from showing.
    m_gitem->setCurrentIndex(i);
    if (i < 0)
        m_gitem->setEditText(QString());
}

Amount FORM_CUTBUDGET2::INCOME_AMT() const { return amountOf(m_income); }
void FORM_CUTBUDGET2::INCOME_AMT(Amount a) { setAmount(m_income, a); }
Amount FORM_CUTBUDGET2::CUT_AMT() const { return amountOf(m_cut); }
void FORM_CUTBUDGET2::CUT_AMT(Amount a) { setAmount(m_cut, a); }
Amount FORM_CUTBUDGET2::BALANCE_AMT() const { return amountOf(m_balance); }
void FORM_CUTBUDGET2::BALANCE_AMT(Amount a) { setAmount(m_balance, a); }

bool FORM_CUTBUDGET2::eventFilter(QObject *watched, QEvent *event)
{
    // The base filter runs first and its answer is returned, so the focus event still reaches the
    // edit.
    const bool handled = QDialog::eventFilter(watched, event);
    if (event->type() == QEvent::FocusOut && qobject_cast<QLineEdit *>(watched)) {
        // The focus has already moved when the edit hears that it lost it.
        const bool toSave = QApplication::focusWidget() == m_save;
        const Amount before = CUT_AMT();
        EDITFOCUSCHANGE();
        // This is set only when the focus moved to the save button and the recalculation changed
        // the amount. Any other focus-out clears it.
        m_cutOnSave = toSave && CUT_AMT() != before;
    }
    return handled;
}

void FORM_CUTBUDGET2::EDITFOCUSCHANGE()
{
    // For example, with 1000 brought forward and 1200 typed, the balance would be -200, so the
    // amount becomes 1000 and the balance 0.
    BALANCE_AMT(INCOME_AMT() - CUT_AMT());
    if (BALANCE_AMT() < Amount()) {
        // An amount above the balance brought forward is cut back to it.
        CUT_AMT(INCOME_AMT());
        BALANCE_AMT(INCOME_AMT() - CUT_AMT());
    }
}

void FORM_CUTBUDGET2::FINDSC()
{
    QString sql;
    // With no clerk id, every clerk of department m_cscId is a candidate. Otherwise only the clerk
    // with the typed id is.
    if (SC_ID().trimmed().isEmpty())
        sql = QStringLiteral("SELECT * FROM  mis.StoreClerk  WHERE  dep_id=") + QZ_SQLSTRING(m_cscId);
    else
        sql = QStringLiteral("SELECT * FROM  mis.StoreClerk  WHERE  sc_id=") + QZ_SQLSTRING(SC_ID());
    RowSet candidates;
    {
        // The connection lives only for this block and closes before the choice dialog opens.
        DB_MIS1 db;
        const int n = dbaccess::selectTelling(db, sql) > 0 ? db.ROWSCOUNT(0) : 0;
        for (int i = 0; i < n; ++i) {
            const auto part = [&](const char *column) {
                return DB_KELD1::valueText(db.FIELDVALUE(0, i, QLatin1String(column))).trimmed();
            };
            // The name joins the prefix and first name with no gap, then two spaces, then the last
            // name.
            candidates.append(Row{part("SC_ID"), part("PNAME") + part("FNAME") + QStringLiteral("  ") + part("LNAME")});
        }
    }
    // The id is first set to a single space. If the user makes no choice or nothing matches, it
    // trims to empty, and SAVE then falls back to m_cscId.
    SC_ID(QStringLiteral(" "));
    SC_NAME(QString());
    if (candidates.size() > 1) {
        FORM_FIND1 find(this);
        find.CREATECOLUMN(QVariantList{QVariantList{QStringLiteral("ID"), 10, QStringLiteral("รหัส")},
                                       QVariantList{QStringLiteral("NAME"), 30, QStringLiteral("ชื่อเจ้าหน้าที่พัสดุ")}});
        find.APPENDSET2(candidates);
        find.Show();
        // A RESULT of "1" means the user picked a row. Any other result leaves the id blank.
        if (find.RESULT() == QLatin1String("1")) {
            const Row chosen = find.READDATA();
            SC_ID(DB_KELD1::valueText(chosen.value(0)));
            SC_NAME(DB_KELD1::valueText(chosen.value(1)));
        }
    } else if (candidates.size() == 1) {
        SC_ID(candidates.first().value(0).toString());
        SC_NAME(candidates.first().value(1).toString());
    }
}

void FORM_CUTBUDGET2::SAVE()
{
    if (!saveAllowed())
        return;
    const SharedState &g = shell::state();
    // Pressing the button takes the focus from the amount: the balance
    // follows the amount as typed. An amount above the balance brought
    // forward is cut back to it there, but not saved in the same click: the
    // user sees the cut amount with the limit and saves again to take it.
    const Amount typed = CUT_AMT();
    EDITFOCUSCHANGE();
    // For example, with 1000 brought forward, typing 1200 and clicking save cuts the amount to
    // 1000 on focus-out and refuses this click. A second click finds the amount unchanged, so the
    // save goes on.
    const bool cut = m_cutOnSave || CUT_AMT() != typed;
    // The flag is cleared here so that it blocks only the one click that followed the cut.
    m_cutOnSave = false;
    if (cut) {
        seam::errorBox(this, overLimitText(m_limit));
        return;
    }
    // The balance test can only fail if the figures above were changed by hand, since
    // EDITFOCUSCHANGE never leaves it negative.
    const bool complete = !ITEM().trimmed().isEmpty() && !REMARK().trimmed().isEmpty() && CUT_AMT() > Amount()
        && !PAID_GITEM().isEmpty() && !headerDateEmpty() && BALANCE_AMT() >= Amount();
    if (!complete) {
        seam::errorBox(this, kMsgIncomplete);
        return;
    }
    // A refused date returns without a message from this method.
    if (!headerDateAccepted())
        return;
    // The limit is a separate bound from the balance brought forward, so an amount within the
    // balance can still exceed it.
    if (CUT_AMT() > m_limit) {
        seam::errorBox(this, overLimitText(m_limit));
        return;
    }

    DisbursementInput in;
    in.budgetYear = g.gcBudgetYear;
    in.actId = ACT_ID();
    in.date = CUTPAID_DATE();
    in.item = ITEM();
    in.remark = REMARK();
    in.processType = PROCESSTYPE();
    in.pgiId = PAID_GITEM();
    // The chosen store clerk; without one, the sub-activity's department as
    // the rows before held.
    in.scId = SC_ID().trimmed().isEmpty() ? m_cscId : SC_ID().trimmed();
    in.userId = g.gcUserId;
    in.amount = CUT_AMT();
    in.incomeLimitLetters = g.gcIncomeLimitActTypes;

    DisbursementSaved saved;
    {
        // The connection closes at the end of this block, before the outcome is shown.
        DB_MIS1 db;
        saved = saveDisbursement(db, in);
    }
    // After a refusal, the stored figures replace the shown ones and the limit, so the next
    // attempt is checked against them.
    if (saved.outcome.kind == SaveOutcome::Refused) {
        // Another user's movement changed the figures since the dialog opened.
        INCOME_AMT(saved.broughtForward);
        BALANCE_AMT(saved.balance);
        m_limit = saved.limit;
    }
    showSaveOutcome(saved.outcome);
}

void FORM_CUTBUDGET2::DISABLEALLCTRL()
{
    lockHeader();
    // Disabling the group box also greys its buttons. The buttons are disabled one by one below as
    // well.
    for (QWidget *w : std::initializer_list<QWidget *>{m_findSc, m_processBox, m_gitem, m_save})
        w->setEnabled(false);
    for (QAbstractButton *b : m_process->buttons())
        b->setEnabled(false);
    // Item and remark become read-only rather than disabled, so their text can still be selected.
    m_item->setReadOnly(true);
    m_remark->setReadOnly(true);
}
