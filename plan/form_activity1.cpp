/*
 * Runs the dialog that adds or edits one sub-activity of the working budget year. The constructor
 * lays out labels, line edits, two combo boxes, twelve month boxes and two "?" lookup buttons in
 * dialog units, then hands the five texts to POSTINIT. POSTINIT fills the header lines and
 * defaults, and for an edit id it locks the id parts and loads the stored row through
 * LOADACTIVITY. The field accessor pairs read and write the controls. OK gathers them into a
 * plan::ActivityEntry for plan::saveActivity and writes back the values the save changed; FINDDEP
 * and FINDFUND fill code and name pairs from a table.
 */
#include "plan/form_activity1.h"

#include "controls/codeedit.h"
#include "controls/designlayout.h"
#include "controls/dialogunits.h"
#include "controls/form_find1.h"
#include "foundation/dbaccess/db_keld1.h"
#include "foundation/dbaccess/dialect.h"
#include "foundation/dbaccess/query.h"
#include "foundation/dbaccess/readfailure.h"
#include "foundation/numbers.h"
#include "controls/questionbox.h"
#include "foundation/seams.h"
#include "foundation/sqltext.h"
#include "plan/activitysave.h"
#include "plan/editpictures.h"
#include "shell/formstyle.h"
#include "shell/sharedstate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

namespace {

// Background of the dialog, every label and every month box, so that the controls sit on one
// colour.
const QColor kGreen(128, 255, 128);
// Text colour of the three MSG header lines; the field captions use kLabelText.
const QColor kHeaderText(0, 0, 128);
const QColor kLabelText(0, 0, 0);

// The month boxes in their order on the form (fiscal year, October first),
// as calendar month numbers, with their captions.
struct MonthBox
{
    // Calendar month, 1 to 12; the box is stored at m_months[month - 1], so the array runs January
    // first while the form runs October first.
    int month;
    const char *caption;
};
// Box i is placed in row i / 6 and column i % 6, so October is top left and April starts the
// second row; for example, entry 7 is May at column 1 of row 1.
const MonthBox kMonthBoxes[12] = {
    {10, "ต.ค."}, {11, "พ.ย."}, {12, "ธ.ค."}, {1, "ม.ค."},  {2, "ก.พ."},  {3, "มี.ค."},
    {4, "เม.ย."}, {5, "พ.ค."},  {6, "มิ.ย."}, {7, "ก.ค."}, {8, "ส.ค."}, {9, "ก.ย."},
};

} // namespace

// A code lookup of the "?" buttons.
struct FORM_ACTIVITY1::Lookup
{
    // Used in SQL as the table to search; codeColumn and nameColumn are its code and name columns,
    // and they also name the picker's columns.
    QString table;
    QString codeColumn;
    QString nameColumn;
    QString codeCaption;
    QString nameCaption;
    // Error text shown when the search finds no row; the two captions before it head the picker's
    // columns.
    QString notFound;
};

// Builds all controls first and calls POSTINIT last, because POSTINIT writes into the edits and
// combo boxes and may load a stored row into them.
FORM_ACTIVITY1::FORM_ACTIVITY1(QWidget *owner, const QStringList &handOver)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("FORM_ACTIVITY1"));
    setWindowTitle(QStringLiteral("บันทึกรายการกิจกรรมรอง"));
    setFont(thaiFormFont(16));
    shell::setBackground(this, kGreen);
    const DialogUnits du(font());
    setFixedSize(du.size(338, 152));

    // Each label is a child of the dialog, so Qt deletes it with the dialog; the returned pointer
    // is kept only for the labels whose text changes later.
    auto label = [&](const QString &name, const QString &text, QRect geometry,
                     const QColor &colour, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
        auto *l = new QLabel(text, this);
        l->setObjectName(name);
        l->setGeometry(geometry);
        l->setAlignment(align);
        shell::setBackground(l, kGreen);
        shell::setTextColour(l, colour);
        return l;
    };
    // 32767 is QLineEdit's own default length. Every edit made here installs the dialog as its
    // event filter, which is how eventFilter sees focus changes and refreshes the category code
    // beside the id.
    auto edit = [&](const char *name, QRect geometry, int maxLength = 32767) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setGeometry(geometry);
        e->setMaxLength(maxLength);
        e->installEventFilter(this);
        return e;
    };
    auto combo = [&](const char *name, QRect geometry) {
        auto *c = new QComboBox(this);
        c->setObjectName(QString::fromLatin1(name));
        c->setGeometry(geometry);
        return c;
    };
    // Without setAutoDefault(false), Enter in a line edit could press one of these buttons.
    auto button = [&](const char *name, const QString &text, QRect geometry) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(geometry);
        b->setAutoDefault(false);
        return b;
    };

    // Labels, in the order of their names FIXEDTEXT1 ... FIXEDTEXT15.
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    const struct { const char *text; QRect geometry; } captions[15] = {
        {"รหัสกิจกรรมรอง", du.rect(2, 31, 60, 9)},
        {"ชื่อกิจกรรมรอง", du.rect(2, 44, 60, 9)},
        {"หมาดรายจ่าย", du.rect(140, 31, 50, 9)},
        {"จำนวนงบประมาณ", du.rect(2, 57, 60, 9)},
        {"หมายเหตุ", du.rect(2, 70, 60, 9)},
        {"แผนการใช้เงิน", du.rect(2, 83, 60, 9)},
        {"หน่วยงานรับผิดชอบ", du.rect(2, 105, 60, 9)},
        {"กองทุน", du.rect(2, 117, 60, 9)},
        {"งาน/โครงการ", du.rect(2, 11, 60, 9)},
        {"งบประมาณ", du.rect(2, 2, 60, 9)},
        {"กิจกรรมหลัก", du.rect(2, 20, 60, 9)},
        {"รหัส งปม. GF", du.rect(2, 129, 60, 9)},
        {"รหัส กิจกรรมหลัก GF", du.rect(2, 141, 60, 9)},
        {"รหัสแหล่งเงิน GF", du.rect(150, 129, 60, 9)},
        {"งบย่อย", du.rect(140, 57, 50, 9)},
    };
    // Label names are FIXEDTEXT1 to FIXEDTEXT15, so entry i gets i + 1.
    for (int i = 0; i < 15; ++i)
        label(QStringLiteral("FIXEDTEXT%1").arg(i + 1), QString::fromUtf8(captions[i].text),
              captions[i].geometry, kLabelText, right);

    m_msg1 = label(QStringLiteral("MSG1"), QStringLiteral("เงินงบประมาณ"), du.rect(65, 2, 270, 9), kHeaderText);
    m_msg2 = label(QStringLiteral("MSG2"), QStringLiteral("งาน/โครงการ"), du.rect(65, 11, 270, 9), kHeaderText);
    m_msg3 = label(QStringLiteral("MSG3"), QStringLiteral("กิจกรรมหลัก"), du.rect(65, 20, 270, 9), kHeaderText);

    // Shows the main activity id that begins the sub-activity id; POSTINIT replaces the
    // placeholder with the fourth hand-over text.
    m_leftId = label(QStringLiteral("LEFT_ID"), QStringLiteral("00000000"), du.rect(65, 31, 40, 9),
                     kLabelText, right);
    // The two characters typed here become characters 8 and 9 of the sub-activity id, after the
    // eight of the main activity.
    m_activityId = edit("ACTIVITY_ID", du.rect(106, 30, 16, 11));
    setUpperCasePicture(m_activityId, 2);
    // Shows the chosen category code that ends the sub-activity id; EDITFOCUSCHANGE keeps it in
    // step, and it shows "00" while no category is chosen.
    m_rightId = label(QStringLiteral("RIGHT_ID"), QStringLiteral("00"), du.rect(124, 31, 14, 9), kLabelText);
    m_paidSubType = combo("PAIDSUBTYPE", du.rect(192, 30, 140, 12));

    m_activityName = edit("ACTIVITY_NAME", du.rect(65, 43, 267, 11), 255);
    m_budgetAmt = edit("BUDGET_AMT", du.rect(65, 56, 70, 11));
    // Eleven digits before the point, as the movements' amount edits.
    setAmountPicture(m_budgetAmt, 11);
    m_budgetSubType = combo("BUDGETSUBTYPE", du.rect(192, 56, 140, 12));
    m_remark = edit("REMARK", du.rect(65, 69, 267, 11), 255);

    // Example: i = 0 is October, stored at m_months[9] and placed at (65, 82); i = 7 is May,
    // stored at m_months[4] and placed at (109, 93).
    for (int i = 0; i < 12; ++i) {
        const MonthBox &m = kMonthBoxes[i];
        auto *box = new QCheckBox(QString::fromUtf8(m.caption), this);
        box->setObjectName(QStringLiteral("MON%1").arg(m.month));
        box->setGeometry(du.rect(65 + (i % 6) * 44, 82 + (i / 6) * 11, 40, 10));
        shell::setBackground(box, kGreen);
        m_months[m.month - 1] = box;
    }

    m_depId = edit("DEP_ID", du.rect(65, 104, 40, 11));
    auto *findDep = button("FINDDEP", QStringLiteral("?"), du.rect(107, 104, 12, 11));
    m_depName = label(QStringLiteral("DEP_NAME"), QStringLiteral("หน่วยงาน"), du.rect(122, 105, 210, 9), kLabelText);
    m_fundId = edit("FUND_ID", du.rect(65, 116, 40, 11));
    auto *findFund = button("FINDFUND", QStringLiteral("?"), du.rect(107, 116, 12, 11));
    m_fundName = label(QStringLiteral("FUND_NAME"), QStringLiteral("กองทุน"), du.rect(122, 117, 210, 9), kLabelText);

    m_gfBudgetId = edit("GF_BUDGET_ID", du.rect(65, 128, 80, 11), 16);
    m_gfFundId = edit("GF_FUND_ID", du.rect(212, 128, 50, 11));
    // The GF fund code is never typed; LOADACTIVITY or the outcome of the save fills it.
    m_gfFundId->setReadOnly(true);
    m_gfFunctionId = edit("GF_FUNCTION_ID", du.rect(65, 140, 80, 11), 14);
    // Codes are stored in upper case.
    for (QLineEdit *code : {m_depId, m_fundId, m_gfBudgetId, m_gfFunctionId})
        upperCaseInput(code);

    auto *ok = button("OK", QStringLiteral("บันทึก"), du.rect(212, 140, 40, 11));
    auto *cancel = button("CANCEL", QStringLiteral("ยกเลิก"), du.rect(260, 140, 40, 11));

    connect(ok, &QPushButton::clicked, this, &FORM_ACTIVITY1::OK);
    connect(cancel, &QPushButton::clicked, this, &FORM_ACTIVITY1::CANCEL);
    connect(findDep, &QPushButton::clicked, this, &FORM_ACTIVITY1::FINDDEP);
    connect(findFund, &QPushButton::clicked, this, &FORM_ACTIVITY1::FINDFUND);

    // The category rows come from the shared state. Clearing the selection afterwards means
    // PAIDSUBTYPE returns an empty string until the user picks one or POSTINIT selects the stored
    // code.
    fillCombo(m_paidSubType, shell::state().gaPaidSubType);
    m_paidSubType->setCurrentIndex(-1);

    fitToFont(this, du);
    POSTINIT(handOver);
}

// Takes column 0 of each row as the shown text and column 1, trimmed, as the item data. The stable
// sort keeps rows with equal texts in their incoming order. Clearing first lets a second call
// replace the list rather than append to it.
void FORM_ACTIVITY1::fillCombo(QComboBox *combo, const RowSet &items)
{
    // Rows {text shown, value}; the box lists them sorted by their text.
    QList<QPair<QString, QString>> entries;
    for (const Row &r : items)
        entries.append({QZ_ASSTRING(r.value(0)), QZ_ASSTRING(r.value(1)).trimmed()});
    std::stable_sort(entries.begin(), entries.end(), [](const auto &a, const auto &b) {
        return QString::localeAwareCompare(a.first, b.first) < 0;
    });
    combo->clear();
    for (const auto &e : entries)
        combo->addItem(e.first, e.second);
}

// A blank value leaves nothing selected. A code the list lacks is appended with the code as both
// text and data; for example, a stored "7" becomes a new last item "7", which is then selected.
void FORM_ACTIVITY1::selectValue(QComboBox *combo, const QString &value)
{
    const QString v = value.trimmed();
    if (v.isEmpty()) {
        combo->setCurrentIndex(-1);
        return;
    }
    int index = combo->findData(v);
    if (index < 0) {
        // A stored code that the list does not offer is shown as it is, so
        // that an edit keeps it.
        combo->addItem(v, v);
        index = combo->count() - 1;
    }
    combo->setCurrentIndex(index);
}

// QStringList::value returns an empty string past the end, so a shorter hand-over list leaves the
// missing headers blank and means "add". The result strings are cleared so that CHKOK reads empty
// until OK or CANCEL sets it.
void FORM_ACTIVITY1::POSTINIT(const QStringList &handOver)
{
    m_cChkOk.clear();
    m_cEditLock.clear();
    m_msg1->setText(handOver.value(0));
    m_msg2->setText(handOver.value(1));
    m_msg3->setText(handOver.value(2));
    m_leftId->setText(handOver.value(3));
    m_cActTypeId = handOver.value(3);
    // A new entry starts with remark "-", amount zero and budget sub-type "0"; LOADACTIVITY
    // overwrites them for an edit.
    REMARK(QStringLiteral("-"));
    BUDGET_AMT(0.0);
    // Each text begins with its code, so the locale-aware sort in fillCombo keeps them in the
    // order 0 to 4.
    fillCombo(m_budgetSubType, RowSet{{QStringLiteral("0, -"), QStringLiteral("0")},
                                      {QStringLiteral("1, งบพื้นฐาน"), QStringLiteral("1")},
                                      {QStringLiteral("2, งบดำเนินงาน"), QStringLiteral("2")},
                                      {QStringLiteral("3, งบลงทุน"), QStringLiteral("3")},
                                      {QStringLiteral("4, งบพัฒนา"), QStringLiteral("4")}});
    BUDGETSUBTYPE(QStringLiteral("0"));

    // An edit id holds the main activity id in characters 0 to 7, the typed code in 8 and 9, and
    // the category in 10 and 11; for example, "123456780105" gives ACTIVITY_ID "01" and
    // PAIDSUBTYPE "05".
    const QString editId = handOver.value(4);
    if (!editId.isEmpty()) {
        m_cEditLock = editId;
        ACTIVITY_ID(editId.mid(8, 2));
        PAIDSUBTYPE(editId.mid(10, 2));
        // These two parts of an existing id cannot change. The load runs after the defaults, so
        // stored values replace them.
        m_activityId->setReadOnly(true);
        m_paidSubType->setEnabled(false);
        LOADACTIVITY(editId);
    }
}

// --- fields -----------------------------------------------------------------------

QString FORM_ACTIVITY1::ACTIVITY_ID() const { return dbaccess::typedCode(m_activityId->text()); }
void FORM_ACTIVITY1::ACTIVITY_ID(const QString &v) { m_activityId->setText(v); }
// Returns the item's data (the code), not its shown text, and an empty string while no item is
// selected.
QString FORM_ACTIVITY1::PAIDSUBTYPE() const
{
    return m_paidSubType->currentIndex() < 0 ? QString() : m_paidSubType->currentData().toString();
}
void FORM_ACTIVITY1::PAIDSUBTYPE(const QString &code) { selectValue(m_paidSubType, code); }
QString FORM_ACTIVITY1::ACTIVITY_NAME() const { return m_activityName->text(); }
void FORM_ACTIVITY1::ACTIVITY_NAME(const QString &v) { m_activityName->setText(v); }
// Reads the value of the amount edit; OK turns it into an Amount before saving.
double FORM_ACTIVITY1::BUDGET_AMT() const { return amountPictureValue(m_budgetAmt); }
void FORM_ACTIVITY1::BUDGET_AMT(const Value &v) { m_budgetAmt->setText(formAmountText(Amount::fromValue(v))); }
QString FORM_ACTIVITY1::BUDGETSUBTYPE() const
{
    return m_budgetSubType->currentIndex() < 0 ? QString() : m_budgetSubType->currentData().toString();
}
void FORM_ACTIVITY1::BUDGETSUBTYPE(const QString &v) { selectValue(m_budgetSubType, v); }
QString FORM_ACTIVITY1::REMARK() const { return m_remark->text(); }
void FORM_ACTIVITY1::REMARK(const QString &v) { m_remark->setText(v); }
// Months outside 1 to 12 read as unticked, and the setter ignores them, so the array is never
// indexed out of range.
bool FORM_ACTIVITY1::MON(int month) const
{
    return month >= 1 && month <= 12 && m_months[month - 1]->isChecked();
}
void FORM_ACTIVITY1::MON(int month, bool planned)
{
    if (month >= 1 && month <= 12)
        m_months[month - 1]->setChecked(planned);
}
QString FORM_ACTIVITY1::DEP_ID() const { return dbaccess::typedCode(m_depId->text()); }
void FORM_ACTIVITY1::DEP_ID(const QString &v) { m_depId->setText(v); }
QString FORM_ACTIVITY1::FUND_ID() const { return dbaccess::typedCode(m_fundId->text()); }
void FORM_ACTIVITY1::FUND_ID(const QString &v) { m_fundId->setText(v); }
QString FORM_ACTIVITY1::GF_BUDGET_ID() const { return dbaccess::typedCode(m_gfBudgetId->text()); }
void FORM_ACTIVITY1::GF_BUDGET_ID(const QString &v) { m_gfBudgetId->setText(v); }
QString FORM_ACTIVITY1::GF_FUNCTION_ID() const { return dbaccess::typedCode(m_gfFunctionId->text()); }
void FORM_ACTIVITY1::GF_FUNCTION_ID(const QString &v) { m_gfFunctionId->setText(v); }
QString FORM_ACTIVITY1::GF_FUND_ID() const { return dbaccess::typedCode(m_gfFundId->text()); }
void FORM_ACTIVITY1::GF_FUND_ID(const QString &v) { m_gfFundId->setText(v); }

// Example: only March and October ticked gives "001000000100" (position 2 for March, position 9
// for October).
QString FORM_ACTIVITY1::scheduleMonth() const
{
    QString s;
    for (int month = 1; month <= 12; ++month)
        s += MON(month) ? QLatin1Char('1') : QLatin1Char('0');
    return s;
}

// --- loading ----------------------------------------------------------------------

void FORM_ACTIVITY1::LOADACTIVITY(const QString &actId)
{
    // One condition on the working year and the id serves both of the first two selects.
    const QString year = shell::state().gcBudgetYear;
    const QString condition = QStringLiteral(" where Budget_Year=") + QZ_SQLSTRING(year)
                              + QStringLiteral(" and Act_Id=") + QZ_SQLSTRING(actId);
    DB_MIS1 db;
    // The fields are read only when the select returns rows; otherwise the defaults from POSTINIT
    // stay.
    if (dbaccess::selectTelling(db, QStringLiteral("select * from mis.v_Activity2") + condition) > 0) {
        auto field = [&](const char *name) { return db.FIELDVALUE(0, 0, QLatin1String(name)); };
        ACTIVITY_NAME(QZ_ASSTRING(field("Act_Name")).trimmed());
        BUDGET_AMT(field("budget_amt"));
        REMARK(QZ_ASSTRING(field("remark")).trimmed());
        // Character month - 1 of the stored string ticks that month; a string that is too short
        // leaves the later months unticked, because mid returns an empty string for them.
        const QString schedule = QZ_ASSTRING(field("ScheduleMonth"));
        for (int month = 1; month <= 12; ++month)
            MON(month, schedule.mid(month - 1, 1) == QLatin1String("1"));
        DEP_ID(QZ_ASSTRING(field("dep_id")));
        FUND_ID(QZ_ASSTRING(field("fund_id")));
        m_depName->setText(QZ_ASSTRING(field("dep_name")));
        m_fundName->setText(QZ_ASSTRING(field("fund_name")));
    }
    // The budget sub-type is read from the base table under the same condition; selectValue adds
    // it to the list if it is not one of 0 to 4.
    if (dbaccess::selectTelling(db, QStringLiteral("select BudgetSubType, Project_Id, Chk from mis.Activity") + condition) > 0)
        BUDGETSUBTYPE(QZ_ASSTRING(db.FIELDVALUE(0, 0, QStringLiteral("BudgetSubType"))));
    // The GF row is looked up by id alone, without the year. When no row is found, all three GF
    // fields show "-".
    if (dbaccess::selectTelling(db, QStringLiteral("select act_id, budget_id, func_id, fund_id from mis.v_gf_Activity where Act_Id=")
                     + QZ_SQLSTRING(actId)) > 0) {
        GF_BUDGET_ID(QZ_ASSTRING(db.FIELDVALUE(0, 0, QStringLiteral("budget_id"))));
        GF_FUNCTION_ID(QZ_ASSTRING(db.FIELDVALUE(0, 0, QStringLiteral("func_id"))));
        GF_FUND_ID(QZ_ASSTRING(db.FIELDVALUE(0, 0, QStringLiteral("fund_id"))));
    } else {
        GF_BUDGET_ID(QStringLiteral("-"));
        GF_FUNCTION_ID(QStringLiteral("-"));
        GF_FUND_ID(QStringLiteral("-"));
    }
}

// --- look-ups ---------------------------------------------------------------------

void FORM_ACTIVITY1::FINDDEP()
{
    find({QStringLiteral("mis.Department"), QStringLiteral("dep_id"), QStringLiteral("dep_name"),
          QStringLiteral("รหัสหน่วยงาน"), QStringLiteral("ชื่อหน่วยงาน"), QStringLiteral("ไม่พบข้อมูลหน่วยงาน")},
         m_depId, m_depName);
}

void FORM_ACTIVITY1::FINDFUND()
{
    find({QStringLiteral("mis.fund"), QStringLiteral("fund_id"), QStringLiteral("fund_name"),
          QStringLiteral("รหัสกองทุน"), QStringLiteral("ชื่อกองทุน"), QStringLiteral("ไม่พบข้อมูลกองทุน")},
         m_fundId, m_fundName);
}

// Text that reads as a positive number is matched exactly against the code column; any other text,
// including "0", is matched against the name with like '%text%'. For example, "12" searches the
// code "12" and "sci" searches names containing "sci". The select uses *, so column 0 of each row
// is taken as the code and column 1 as the name.
void FORM_ACTIVITY1::find(const Lookup &lookup, QLineEdit *codeEdit, QLabel *nameText)
{
    // A number searches by code, any other text by a piece of the name, and
    // a blank field lists every row.
    const QString typed = codeEdit->text().trimmed();
    QString sql = QStringLiteral("select * from ") + lookup.table;
    if (!typed.isEmpty()) {
        if (readNumber(typed) > 0)
            sql += QStringLiteral(" where ") + lookup.codeColumn + QStringLiteral("=")
                   + QZ_SQLSTRING(dbaccess::typedCode(typed));
        else
            sql += QStringLiteral(" where ") + lookup.nameColumn + QStringLiteral(" like ")
                   + QZ_SQLSTRING(QStringLiteral("%") + typed + QStringLiteral("%"));
    }
    const RowSet rows = QZ_SQLSELECTDBTOARRAY(sql, new DB_MIS1, {}, true);
    // No match clears both the code and the name, so no stale pair is kept.
    if (rows.isEmpty()) {
        codeEdit->clear();
        nameText->clear();
        seam::errorBox(this, lookup.notFound);
        return;
    }
    // A single match fills the pair at once, without the picker.
    if (rows.size() == 1) {
        codeEdit->setText(QZ_ASSTRING(rows.first().value(0)));
        nameText->setText(QZ_ASSTRING(rows.first().value(1)).trimmed());
        return;
    }
    // Several matches open the picker with code and name columns 6 and 30 wide. Only RESULT "1"
    // counts as a pick; any other close clears both fields.
    FORM_FIND1 dialog(this);
    dialog.CREATECOLUMN(QVariantList{QVariantList{lookup.codeColumn, 6, lookup.codeCaption},
                                     QVariantList{lookup.nameColumn, 30, lookup.nameCaption}});
    for (const Row &r : rows)
        dialog.APPEND(QVariantList{QVariantList{lookup.codeColumn, r.value(0)},
                                   QVariantList{lookup.nameColumn, r.value(1)}});
    dialog.Show();
    if (dialog.RESULT() == QLatin1String("1")) {
        const Row picked = dialog.READDATA();
        codeEdit->setText(QZ_ASSTRING(picked.value(0)));
        nameText->setText(QZ_ASSTRING(picked.value(1)).trimmed());
    } else {
        codeEdit->clear();
        nameText->clear();
    }
}

// --- focus --------------------------------------------------------------------------

bool FORM_ACTIVITY1::eventFilter(QObject *watched, QEvent *event)
{
    // Only the line edits made by the edit lambda install this filter. The event is always passed
    // on, so the edits still get their focus.
    if ((event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
        && qobject_cast<QLineEdit *>(watched))
        EDITFOCUSCHANGE();
    return QDialog::eventFilter(watched, event);
}

// No signal links the category combo to m_rightId, so the code beside the id catches up on the
// next focus change of any edit.
void FORM_ACTIVITY1::EDITFOCUSCHANGE()
{
    const QString code = PAIDSUBTYPE();
    m_rightId->setText(code.isEmpty() ? QStringLiteral("00") : code);
}

// --- save ---------------------------------------------------------------------------

QString FORM_ACTIVITY1::gfFundCode(const QString &budgetYear, const QString &category)
{
    // Forwards to plan::gfFundCode so callers can reach it through the form.
    return plan::gfFundCode(budgetYear, category);
}

void FORM_ACTIVITY1::OK()
{
    const SharedState &g = shell::state();
    plan::ActivityEntry in;
    in.budgetYear = g.gcBudgetYear;
    in.yearReadOnly = g.glYearReadOnly;
    in.gfLetters = g.gcGfCodeActTypes;
    in.mainActivityId = m_cActTypeId;
    in.editId = m_cEditLock;
    in.activityId = ACTIVITY_ID();
    in.category = PAIDSUBTYPE();
    in.name = ACTIVITY_NAME();
    in.amount = Amount::fromDouble(BUDGET_AMT());
    in.budgetSubType = BUDGETSUBTYPE();
    in.remark = REMARK();
    in.scheduleMonth = scheduleMonth();
    in.depId = DEP_ID();
    in.fundId = FUND_ID();
    in.gfBudgetId = GF_BUDGET_ID();
    in.gfFunctionId = GF_FUNCTION_ID();
    in.gfFundId = GF_FUND_ID();
    // The callback gives plan::saveActivity the user's answer to each question it asks, and counts
    // only a CONFIRMBOX result of 1 as yes.
    const plan::ActivitySaved out = plan::saveActivity(in, [this](const QString &question) {
        return CONFIRMBOX::ask(this, question) == 1;
    });

    // Values the save reset or derived are written back whatever the outcome, so a form left open
    // shows them.
    if (out.amountZeroed)
        BUDGET_AMT(0.0);
    if (out.gfBudgetId)
        GF_BUDGET_ID(*out.gfBudgetId);
    if (out.gfFunctionId)
        GF_FUNCTION_ID(*out.gfFunctionId);
    if (out.gfFundId)
        GF_FUND_ID(*out.gfFundId);
    // Only Saved sets CHKOK to "1" and closes the dialog. Refused and Failed show the message and
    // keep it open; Declined keeps it open without a message.
    switch (out.kind) {
    case plan::ActivitySaved::Saved:
        seam::infoBox(this, out.message, out.caption);
        m_cChkOk = QStringLiteral("1");
        done(1);
        break;
    case plan::ActivitySaved::Refused:
    case plan::ActivitySaved::Failed:
        seam::errorBox(this, out.message);
        break;
    case plan::ActivitySaved::Declined:
        break;
    }
}

// Sets CHKOK to "0" so the caller does not reload its list.
void FORM_ACTIVITY1::CANCEL()
{
    m_cChkOk = QStringLiteral("0");
    done(0);
}
