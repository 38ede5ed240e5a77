/*
 * Builds the list form's fixed layout from two tables (name captions and amounts) and runs the
 * sub-activity lookup. FINDACT checks the typed id and opens a connection through the overridable
 * openDb. It selects with lookupSql, fills the captions and amounts from the first row and derives
 * the remaining balance. The subclass then loads its list through that same connection.
 * m_shownActId holds the id of the last successful lookup. openEntry passes that id to the
 * subclass's entry dialog; when an add-mode dialog answers CHKOK "1", refresh puts the id back and
 * runs the lookup again.
 */
#include "movements/movementlistform.h"

#include "controls/designlayout.h"
#include "controls/dialogunits.h"
#include "foundation/dbaccess/query.h"
#include "foundation/dbaccess/readfailure.h"
#include "foundation/seams.h"
#include "foundation/sqltext.h"
#include "movements/movementcommon.h"
#include "movements/movemententrydialog.h"
#include "shell/formstyle.h"
#include "shell/sharedstate.h"
#include "controls/codeedit.h"
#include "foundation/dbaccess/dialect.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace movements;

namespace {

// The table row for one name caption. It gives the label's object name, the mis.v_Activity2 column
// FINDACT reads into it, and its placeholder text. It also gives the number and text of the
// caption label beside it. For two entries the column's spelling differs from the control name.
struct NameCaption
{
    const char *name;    // control and view column
    const char *column;  // column of mis.v_Activity2
    const char *initial; // initial caption
    int labelNo;
    const char *label;
};

// Controls 102..107 in control order.
const NameCaption kNames[6] = {
    {"FUND_NAME", "FUND_NAME", "กองทุน", 121, "กองทุน"},
    {"ACT_NAME", "ACT_NAME", "กิจกรรมรอง", 122, "กิจกรรมรอง"},
    {"BUDGETTYPE_NAME", "BudgetType_Name", "งบประมาณ", 123, "งบประมาณ"},
    {"PLANTYPE_NAME", "PLANTYPE_NAME", "แผนงาน", 125, "แผนงาน"},
    {"DEP_NAME", "DEP_NAME", "หน่วยงาน", 124, "หน่วยงาน"},
    {"PAIDSUBTYPE_NAME", "PaidSubType_Name", "หมาดรายจ่าย", 126, "หมวดรายจ่าย"},
};

// Only the name is set on the edit; FINDACT reads the amount columns by its own literal names.
struct AmountField
{
    const char *name; // control and view column
    int labelNo;
    const char *label;
};

// Controls 108..113 in control order.
const AmountField kAmounts[6] = {
    {"BUDGET_AMT", 127, "ยอดเงินตั้ง"},     {"INCOME_AMT", 128, "เงินงวดที่มา"},
    {"TRANSFERIN_AMT", 129, "ยอดโอนเข้า"}, {"TRANSFEROUT_AMT", 130, "ยอดโอนออก"},
    {"PAID_AMT", 131, "ยอดตัดจ่าย"},       {"CHANGEDUE_AMT", 132, "ยอดคงเหลือ"},
};

// These indexes point into kAmounts and m_amounts, so their order must match kAmounts row for row.
enum { Budget, Income, TransferIn, TransferOut, Paid, ChangeDue };

} // namespace

// All three fonts get thaiFormFont(16); the background keeps Look's default cyan.
MovementListForm::Look MovementListForm::Look::thai(const QString &caption, const QString &addText,
                                                    const QString &delText)
{
    Look l;
    l.caption = caption;
    l.addText = addText;
    l.delText = delText;
    l.idAndNamesFont = l.amountsFont = l.buttonsFont = thaiFormFont(16);
    l.gridLines = true;
    return l;
}

MovementListForm::MovementListForm(QWidget *owner, const QString &className, const Look &look)
    : QDialog(owner)
{
    setObjectName(className);
    setWindowTitle(look.caption);
    // The font is set before du is built, because du measures dialog units from font(); the fixed
    // size is 500×296 units.
    setFont(DialogUnits::defaultDialogFont());
    const DialogUnits du(font());
    setFixedSize(du.size(500, 296));
    shell::setBackground(this, look.background);

    // Header: the id and its lookup.
    makeLabel(this, 120, QStringLiteral("รหัสกิจกรรม"), du.rect(7, 7, 52, 13), look.amountsFont, look.background);
    m_actId = new QLineEdit(this);
    m_actId->setObjectName(QStringLiteral("ACT_ID"));
    m_actId->setGeometry(du.rect(62, 6, 80, 14));
    m_actId->setFont(look.idAndNamesFont);
    // The 12-character limit matches FINDACT, which rejects any trimmed id that is not exactly 12
    // characters long.
    m_actId->setMaxLength(12);
    upperCaseInput(m_actId);
    auto *find = makeButton(this, "FINDACT", QStringLiteral("?"), du.rect(145, 6, 16, 14), look.buttonsFont);
    connect(find, &QPushButton::clicked, this, &MovementListForm::FINDACT);

    // Six name captions in two columns of three.
    for (int i = 0; i < 6; ++i) {
        // Entries 0–2 go in the left column at x 7, and entries 3–5 at x 252, with rows every 15
        // units. For example, i=4 gives left 252 and top 26+15=41; the text label starts 55 units
        // right of its caption.
        const int left = i < 3 ? 7 : 252;
        const int top = 26 + (i % 3) * 15;
        makeLabel(this, kNames[i].labelNo, QString::fromUtf8(kNames[i].label), du.rect(left, top, 52, 13),
                  look.amountsFont, look.background);
        m_names[i] = new QLabel(QString::fromUtf8(kNames[i].initial), this);
        m_names[i]->setObjectName(QLatin1String(kNames[i].name));
        m_names[i]->setGeometry(du.rect(left + 55, top, 185, 13));
        m_names[i]->setFont(look.idAndNamesFont);
        m_names[i]->setFrameShape(QFrame::Panel);
        m_names[i]->setFrameShadow(QFrame::Sunken);
    }

    // Six amounts in two rows of three.
    for (int i = 0; i < 6; ++i) {
        // For example, i=4 gives left 7+165=172 and top 74+16=90. Each caption sits one unit lower
        // than its edit so the two line up.
        const int left = 7 + (i % 3) * 165;
        const int top = 74 + (i / 3) * 16;
        makeLabel(this, kAmounts[i].labelNo, QString::fromUtf8(kAmounts[i].label), du.rect(left, top + 1, 52, 13),
                  look.amountsFont, look.background);
        m_amounts[i] = new QLineEdit(this);
        m_amounts[i]->setObjectName(QLatin1String(kAmounts[i].name));
        m_amounts[i]->setGeometry(du.rect(left + 55, top, 100, 14));
        m_amounts[i]->setFont(look.amountsFont);
        makeAmountEdit(m_amounts[i], true);
    }

    m_list = new QZ_LISTVIEW(this);
    m_list->setObjectName(QStringLiteral("LISTITEM"));
    m_list->setGeometry(du.rect(7, 110, 486, 156));
    m_list->setFont(look.buttonsFont);
    m_list->setGridLines(look.gridLines);
    connect(m_list, &QZ_LISTVIEW::LISTVIEWKEYDOWN, this, &MovementListForm::LISTVIEWKEYDOWN);
    connect(m_list, &QZ_LISTVIEW::LISTVIEWMOUSEBUTTONDOUBLECLICK, this,
            &MovementListForm::LISTVIEWMOUSEBUTTONDOUBLECLICK);

    m_add = makeButton(this, "ADD", look.addText, du.rect(7, 272, 80, 17), look.buttonsFont);
    m_detail = makeButton(this, "DETAIL", QStringLiteral("แสดงรายละเอียด"), du.rect(91, 272, 80, 17),
                          look.buttonsFont);
    m_del = makeButton(this, "DEL", look.delText, du.rect(175, 272, 80, 17), look.buttonsFont);
    m_print = makeButton(this, "PRINT1", QStringLiteral("พิมพ์รายงาน"), du.rect(259, 272, 80, 17),
                         look.buttonsFont);
    m_close = makeButton(this, "CLOSE", QStringLiteral("ปิด"), du.rect(413, 272, 80, 17), look.buttonsFont);
    connect(m_add, &QPushButton::clicked, this, &MovementListForm::ADD);
    connect(m_detail, &QPushButton::clicked, this, &MovementListForm::DETAIL);
    // The lambda calls DEL through the virtual table, so the subclass's cancellation runs.
    connect(m_del, &QPushButton::clicked, this, [this] { DEL(); });
    connect(m_close, &QPushButton::clicked, this, &MovementListForm::CLOSE);
    // PRINT1 has no action.

    setButtonsEnabled(false);
    enterMovesToNextInput(this);
    fitToFont(this, du);
    m_actId->setFocus();
}

// A subclass calls this from its constructor; the amounts then show zero before any lookup.
void MovementListForm::POSTINIT(const QVariantList &columns)
{
    m_list->CREATECOLUMN(columns);
    for (QLineEdit *e : m_amounts)
        setAmount(e, Amount());
}

QString MovementListForm::ACT_ID() const { return dbaccess::typedCode(m_actId->text()); }
void MovementListForm::ACT_ID(const QString &id) { m_actId->setText(id); }
Amount MovementListForm::BUDGET_AMT() const { return amountOf(m_amounts[Budget]); }
void MovementListForm::BUDGET_AMT(Amount a) { setAmount(m_amounts[Budget], a); }
Amount MovementListForm::INCOME_AMT() const { return amountOf(m_amounts[Income]); }
void MovementListForm::INCOME_AMT(Amount a) { setAmount(m_amounts[Income], a); }
Amount MovementListForm::TRANSFERIN_AMT() const { return amountOf(m_amounts[TransferIn]); }
void MovementListForm::TRANSFERIN_AMT(Amount a) { setAmount(m_amounts[TransferIn], a); }
Amount MovementListForm::TRANSFEROUT_AMT() const { return amountOf(m_amounts[TransferOut]); }
void MovementListForm::TRANSFEROUT_AMT(Amount a) { setAmount(m_amounts[TransferOut], a); }
Amount MovementListForm::PAID_AMT() const { return amountOf(m_amounts[Paid]); }
void MovementListForm::PAID_AMT(Amount a) { setAmount(m_amounts[Paid], a); }
Amount MovementListForm::CHANGEDUE_AMT() const { return amountOf(m_amounts[ChangeDue]); }
void MovementListForm::CHANGEDUE_AMT(Amount a) { setAmount(m_amounts[ChangeDue], a); }

std::unique_ptr<DB_KELD1> MovementListForm::openDb() const { return yearRuleDb(); }

QString MovementListForm::lookupSql(const QString &typedId) const { return activityViewSql(typedId); }

void MovementListForm::lookupFound(DB_KELD1 &, const QString &) {}
void MovementListForm::lookupNotFound() {}

// A typed id of "  1234567890" trims to 10 characters, so the lookup returns with no box, and the
// list and header stay as they were. lookupSql receives the untrimmed text, while lookupFound and
// m_shownActId get the trimmed id.
void MovementListForm::FINDACT()
{
    const QString typed = ACT_ID();
    const QString id = typed.trimmed();
    if (typed.isEmpty() || id.size() != 12)
        return;
    // The list is cleared before the select, so a lookup that finds nothing leaves it empty.
    m_list->DELETEALL();
    std::unique_ptr<DB_KELD1> db = openDb();
    // Any result not above zero takes the not-found path; only row 0 of a found select is read.
    if (dbaccess::selectTelling(*db, lookupSql(typed)) > 0) {
        for (int i = 0; i < 6; ++i)
            m_names[i]->setText(DB_KELD1::valueText(db->FIELDVALUE(0, 0, QLatin1String(kNames[i].column))));
        const auto amount = [&db](const char *column) {
            return Amount::fromValue(db->FIELDVALUE(0, 0, QLatin1String(column)));
        };
        BUDGET_AMT(amount("Budget_Amt"));
        INCOME_AMT(amount("Income_Amt"));
        TRANSFERIN_AMT(amount("TransferIn_Amt"));
        TRANSFEROUT_AMT(amount("TransferOut_Amt"));
        PAID_AMT(amount("Paid_Amt"));
        // Allotments take no part in the remaining balance.
        CHANGEDUE_AMT(BUDGET_AMT() + TRANSFERIN_AMT() - TRANSFEROUT_AMT() - PAID_AMT());
        lookupFound(*db, id);
        setButtonsEnabled(true);
        // The shown id is set before LOADITEM, so the subclass can read it through shownActId
        // while it fills the list.
        m_shownActId = id;
        // The list comes from the same database as the header: one
        // connection per lookup.
        LOADITEM(*db);
    } else {
        seam::errorBox(this, kMsgNotFound);
        clearHeader();
        lookupNotFound();
        setButtonsEnabled(false);
        // Clearing the shown id makes ADD and DETAIL do nothing until the next successful lookup.
        m_shownActId.clear();
    }
}

void MovementListForm::clearHeader()
{
    for (QLabel *l : m_names)
        l->clear();
    for (QLineEdit *e : m_amounts)
        setAmount(e, Amount());
}

void MovementListForm::setButtonsEnabled(bool on)
{
    for (QPushButton *b : {m_add, m_detail, m_del, m_print})
        b->setEnabled(on);
}

// The dialog is owned here and deleted after its modal run. Only an add-mode dialog that answers
// CHKOK "1" triggers a refresh; view mode never does.
void MovementListForm::openEntry(const QString &mode, const QString &number)
{
    if (m_shownActId.isEmpty())
        return;
    std::unique_ptr<MovementEntryDialog> entry(createEntry({m_shownActId, mode, number}));
    seam::showModal(entry.get());
    // The answer is read before reset() destroys the dialog; refresh then runs with no dialog
    // alive.
    const bool saved = mode == QLatin1String("0") && entry->CHKOK() == QLatin1String("1");
    entry.reset();
    if (saved)
        refresh();
}

void MovementListForm::ADD() { openEntry(QStringLiteral("0"), QString()); }

void MovementListForm::DETAIL()
{
    // An empty row means nothing is selected; the document number comes from the row's first
    // column.
    const Row row = m_list->READDATA();
    if (row.isEmpty())
        return;
    openEntry(QStringLiteral("1"), DB_KELD1::valueText(row.value(0)));
}

// The shown id replaces whatever the user has since typed. If the repeated lookup now finds
// nothing, the not-found box shows and the shown id is cleared.
void MovementListForm::refresh()
{
    ACT_ID(m_shownActId);
    FINDACT();
}

void MovementListForm::CLOSE() { reject(); }

void MovementListForm::LISTVIEWKEYDOWN(int) {}
void MovementListForm::LISTVIEWMOUSEBUTTONDOUBLECLICK(int) {}
