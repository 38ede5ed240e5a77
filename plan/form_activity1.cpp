#include "plan/form_activity1.h"

#include "controls/codeedit.h"
#include "controls/designlayout.h"
#include "controls/dialogunits.h"
#include "controls/form_find1.h"
#include "foundation/dbaccess/db_keld1.h"
#include "foundation/dbaccess/dialect.h"
#include "foundation/dbaccess/query.h"
#include "foundation/numbers.h"
#include "foundation/questionbox.h"
#include "foundation/seams.h"
#include "foundation/sqltext.h"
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

const QColor kGreen(128, 255, 128);
const QColor kHeaderText(0, 0, 128);
const QColor kLabelText(0, 0, 0);
const QString kIncomplete = QStringLiteral("ยังใส่ข้อมูลไม่ครบ  กรุณาตรวจสอบอีกครั้ง !");

// The month boxes in their order on the form (fiscal year, October first),
// as calendar month numbers, with their captions.
struct MonthBox
{
    int month;
    const char *caption;
};
const MonthBox kMonthBoxes[12] = {
    {10, "ต.ค."}, {11, "พ.ย."}, {12, "ธ.ค."}, {1, "ม.ค."},  {2, "ก.พ."},  {3, "มี.ค."},
    {4, "เม.ย."}, {5, "พ.ค."},  {6, "มิ.ย."}, {7, "ก.ค."}, {8, "ส.ค."}, {9, "ก.ย."},
};

bool isBlank(const QString &text) { return text.trimmed().isEmpty(); }

} // namespace

// A code lookup of the "?" buttons.
struct FORM_ACTIVITY1::Lookup
{
    QString table;
    QString codeColumn;
    QString nameColumn;
    QString codeCaption;
    QString nameCaption;
    QString notFound;
};

FORM_ACTIVITY1::FORM_ACTIVITY1(QWidget *owner, const QStringList &handOver)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("FORM_ACTIVITY1"));
    setWindowTitle(QStringLiteral("บันทึกรายการกิจกรรมรอง"));
    setFont(thaiFormFont(16));
    shell::setBackground(this, kGreen);
    const DialogUnits du(font());
    setFixedSize(du.size(338, 152));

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
    for (int i = 0; i < 15; ++i)
        label(QStringLiteral("FIXEDTEXT%1").arg(i + 1), QString::fromUtf8(captions[i].text),
              captions[i].geometry, kLabelText, right);

    m_msg1 = label(QStringLiteral("MSG1"), QStringLiteral("เงินงบประมาณ"), du.rect(65, 2, 270, 9), kHeaderText);
    m_msg2 = label(QStringLiteral("MSG2"), QStringLiteral("งาน/โครงการ"), du.rect(65, 11, 270, 9), kHeaderText);
    m_msg3 = label(QStringLiteral("MSG3"), QStringLiteral("กิจกรรมหลัก"), du.rect(65, 20, 270, 9), kHeaderText);

    m_leftId = label(QStringLiteral("LEFT_ID"), QStringLiteral("00000000"), du.rect(65, 31, 40, 9),
                     kLabelText, right);
    m_activityId = edit("ACTIVITY_ID", du.rect(106, 30, 16, 11));
    setUpperCasePicture(m_activityId, 2);
    m_rightId = label(QStringLiteral("RIGHT_ID"), QStringLiteral("00"), du.rect(124, 31, 14, 9), kLabelText);
    m_paidSubType = combo("PAIDSUBTYPE", du.rect(192, 30, 140, 12));

    m_activityName = edit("ACTIVITY_NAME", du.rect(65, 43, 267, 11), 255);
    m_budgetAmt = edit("BUDGET_AMT", du.rect(65, 56, 70, 11));
    setAmountPicture(m_budgetAmt, 10);
    m_budgetSubType = combo("BUDGETSUBTYPE", du.rect(192, 56, 140, 12));
    m_remark = edit("REMARK", du.rect(65, 69, 267, 11), 255);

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

    fillCombo(m_paidSubType, shell::state().gaPaidSubType);
    m_paidSubType->setCurrentIndex(-1);

    fitToFont(this, du);
    POSTINIT(handOver);
}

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

void FORM_ACTIVITY1::POSTINIT(const QStringList &handOver)
{
    m_cChkOk.clear();
    m_cEditLock.clear();
    m_msg1->setText(handOver.value(0));
    m_msg2->setText(handOver.value(1));
    m_msg3->setText(handOver.value(2));
    m_leftId->setText(handOver.value(3));
    m_cActTypeId = handOver.value(3);
    REMARK(QStringLiteral("-"));
    BUDGET_AMT(0.0);
    fillCombo(m_budgetSubType, RowSet{{QStringLiteral("0, -"), QStringLiteral("0")},
                                      {QStringLiteral("1, งบพื้นฐาน"), QStringLiteral("1")},
                                      {QStringLiteral("2, งบดำเนินงาน"), QStringLiteral("2")},
                                      {QStringLiteral("3, งบลงทุน"), QStringLiteral("3")},
                                      {QStringLiteral("4, งบพัฒนา"), QStringLiteral("4")}});
    BUDGETSUBTYPE(QStringLiteral("0"));

    const QString editId = handOver.value(4);
    if (!editId.isEmpty()) {
        m_cEditLock = editId;
        ACTIVITY_ID(editId.mid(8, 2));
        PAIDSUBTYPE(editId.mid(10, 2));
        m_activityId->setReadOnly(true);
        m_paidSubType->setEnabled(false);
        LOADACTIVITY(editId);
    }
}

// --- fields -----------------------------------------------------------------------

QString FORM_ACTIVITY1::ACTIVITY_ID() const { return dbaccess::typedCode(m_activityId->text()); }
void FORM_ACTIVITY1::ACTIVITY_ID(const QString &v) { m_activityId->setText(v); }
QString FORM_ACTIVITY1::PAIDSUBTYPE() const
{
    return m_paidSubType->currentIndex() < 0 ? QString() : m_paidSubType->currentData().toString();
}
void FORM_ACTIVITY1::PAIDSUBTYPE(const QString &code) { selectValue(m_paidSubType, code); }
QString FORM_ACTIVITY1::ACTIVITY_NAME() const { return m_activityName->text(); }
void FORM_ACTIVITY1::ACTIVITY_NAME(const QString &v) { m_activityName->setText(v); }
double FORM_ACTIVITY1::BUDGET_AMT() const { return amountPictureValue(m_budgetAmt); }
void FORM_ACTIVITY1::BUDGET_AMT(const Value &v) { m_budgetAmt->setText(formAmountText(Amount::fromValue(v))); }
QString FORM_ACTIVITY1::BUDGETSUBTYPE() const
{
    return m_budgetSubType->currentIndex() < 0 ? QString() : m_budgetSubType->currentData().toString();
}
void FORM_ACTIVITY1::BUDGETSUBTYPE(const QString &v) { selectValue(m_budgetSubType, v); }
QString FORM_ACTIVITY1::REMARK() const { return m_remark->text(); }
void FORM_ACTIVITY1::REMARK(const QString &v) { m_remark->setText(v); }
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
    const QString year = shell::state().gcBudgetYear;
    const QString condition = QStringLiteral(" where Budget_Year=") + QZ_SQLSTRING(year)
                              + QStringLiteral(" and Act_Id=") + QZ_SQLSTRING(actId);
    DB_MIS1 db;
    if (db.SQLSELECT(QStringLiteral("select * from mis.v_Activity2") + condition) > 0) {
        auto field = [&](const char *name) { return db.FIELDVALUE(0, 0, QLatin1String(name)); };
        ACTIVITY_NAME(QZ_ASSTRING(field("Act_Name")).trimmed());
        BUDGET_AMT(field("budget_amt"));
        REMARK(QZ_ASSTRING(field("remark")).trimmed());
        const QString schedule = QZ_ASSTRING(field("ScheduleMonth"));
        for (int month = 1; month <= 12; ++month)
            MON(month, schedule.mid(month - 1, 1) == QLatin1String("1"));
        DEP_ID(QZ_ASSTRING(field("dep_id")));
        FUND_ID(QZ_ASSTRING(field("fund_id")));
        m_depName->setText(QZ_ASSTRING(field("dep_name")));
        m_fundName->setText(QZ_ASSTRING(field("fund_name")));
    }
    if (db.SQLSELECT(QStringLiteral("select BudgetSubType, Project_Id, Chk from mis.Activity") + condition) > 0)
        BUDGETSUBTYPE(QZ_ASSTRING(db.FIELDVALUE(0, 0, QStringLiteral("BudgetSubType"))));
    if (db.SQLSELECT(QStringLiteral("select act_id, budget_id, func_id, fund_id from mis.v_gf_Activity where Act_Id=")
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
    if (rows.isEmpty()) {
        codeEdit->clear();
        nameText->clear();
        seam::errorBox(this, lookup.notFound);
        return;
    }
    if (rows.size() == 1) {
        codeEdit->setText(QZ_ASSTRING(rows.first().value(0)));
        nameText->setText(QZ_ASSTRING(rows.first().value(1)).trimmed());
        return;
    }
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
    if ((event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
        && qobject_cast<QLineEdit *>(watched))
        EDITFOCUSCHANGE();
    return QDialog::eventFilter(watched, event);
}

void FORM_ACTIVITY1::EDITFOCUSCHANGE()
{
    const QString code = PAIDSUBTYPE();
    m_rightId->setText(code.isEmpty() ? QStringLiteral("00") : code);
}

// --- save ---------------------------------------------------------------------------

QString FORM_ACTIVITY1::gfFundCode(const QString &budgetYear, const QString &category)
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
    return suffix.isEmpty() ? QString() : budgetYear.mid(2, 2) + suffix;
}

void FORM_ACTIVITY1::OK()
{
    const SharedState &g = shell::state();
    if (g.glYearReadOnly) {
        seam::errorBox(this, QStringLiteral("ไม่ใช่ปีงบประมาณปัจจุบัน ไม่สามารถบันทึกได้!"));
        return;
    }
    const QString category = PAIDSUBTYPE().trimmed();
    if (ACTIVITY_ID().trimmed().length() != 2 || category.isEmpty() || isBlank(ACTIVITY_NAME())
        || isBlank(DEP_ID()) || isBlank(FUND_ID())) {
        seam::errorBox(this, kIncomplete);
        return;
    }
    if (Amount::fromDouble(BUDGET_AMT()) <= Amount()) {
        if (CONFIRMBOX::ask(this, QStringLiteral("ไม่ได้ใส่จำนวนเงินตั้งยอด  ต้องการบันทึกข้อมูล หรือ ไม่?")) != 1)
            return;
        BUDGET_AMT(0.0);
    }
    const QString letter = m_cActTypeId.left(1);
    const bool withGf = !letter.isEmpty() && g.gcGfCodeActTypes.contains(letter);
    if (withGf) {
        if (isBlank(GF_BUDGET_ID()) || isBlank(GF_FUNCTION_ID())) {
            seam::errorBox(this, QStringLiteral("ยังไม่ได้ใส่ข้อมูลรหัสงบประมาณ GF!"));
            return;
        }
        const QString fundCode = gfFundCode(g.gcBudgetYear, category);
        if (!fundCode.isEmpty())
            GF_FUND_ID(fundCode);
    } else {
        GF_BUDGET_ID(QStringLiteral("-"));
        GF_FUNCTION_ID(QStringLiteral("-"));
        GF_FUND_ID(QStringLiteral("-"));
    }

    const bool adding = m_cEditLock.isEmpty();
    const QString actId = m_cActTypeId + ACTIVITY_ID().trimmed() + category;
    const QString budgetSubType = (letter == QLatin1String("1") || letter == QLatin1String("2"))
                                      ? BUDGETSUBTYPE() : QStringLiteral(" ");
    const double amount = Amount::fromDouble(BUDGET_AMT()).toDouble();
    const QString gfBudgetId = GF_BUDGET_ID().trimmed();

    // The sub-activity and its GF rows are written in one run: all or none.
    // Each statement must change the rows it is meant to, so that an update
    // that finds nothing fails the run instead of passing for a success.
    // Whether the GF rows exist is read inside the save's transaction (on
    // SQLite it holds the write lock from its start). The GF budget code is
    // the key of mis.gf_Budget: when another save inserted the code's row
    // after our read (PostgreSQL reads without that lock), the key refuses
    // our insert and the save runs once more, updating the row now there.
    bool saved = false;
    for (int attempt = 1; attempt <= 2 && !saved; ++attempt) {
        DB_MIS1 db;
        if (!db.beginTransaction())
            break;
        int gfActivityRows = 0;
        int gfBudgetRows = 0;
        bool readsOk = true;
        if (withGf) {
            if (!adding) {
                gfActivityRows = db.SQLSELECT(QStringLiteral("select act_id from mis.gf_Activity where act_id=")
                                              + QZ_SQLSTRING(actId));
                readsOk = gfActivityRows >= 0;
            }
            gfBudgetRows = db.SQLSELECT(QStringLiteral("select budget_id from mis.gf_Budget where budget_id=")
                                        + QZ_SQLSTRING(gfBudgetId));
            readsOk = readsOk && gfBudgetRows >= 0;
        }
        if (readsOk) {
            if (adding) {
                db.GS_ADDFIELD(QStringLiteral("Budget_Year"), g.gcBudgetYear);
                db.GS_ADDFIELD(QStringLiteral("Act_Id"), actId);
                db.GS_ADDFIELD(QStringLiteral("Act_Name"), ACTIVITY_NAME().trimmed());
                db.GS_ADDFIELD(QStringLiteral("Dep_Id"), DEP_ID());
                db.GS_ADDFIELD(QStringLiteral("Fund_Id"), FUND_ID());
                db.GS_ADDFIELD(QStringLiteral("Budget_Amt"), amount);
                for (const char *sum : {"Income_Amt", "Paid_Amt", "ChangeDue_Amt", "TransferIn_Amt",
                                        "TransferOut_Amt"})
                    db.GS_ADDFIELD(QString::fromLatin1(sum), 0.0);
                db.GS_ADDFIELD(QStringLiteral("Remark"), REMARK().trimmed());
                db.GS_ADDFIELD(QStringLiteral("ScheduleMonth"), scheduleMonth());
                db.GS_ADDFIELD(QStringLiteral("BudgetSubType"), budgetSubType);
                db.GS_ADDFIELD(QStringLiteral("Project_Id"), QStringLiteral(" "));
                db.GS_ADDFIELD(QStringLiteral("Chk"), QStringLiteral(" "));
                db.GS_CREATEINSERT(QStringLiteral("mis.Activity"));
            } else {
                db.GS_ADDFIELD(QStringLiteral("Act_Name"), ACTIVITY_NAME().trimmed());
                db.GS_ADDFIELD(QStringLiteral("Dep_Id"), DEP_ID());
                db.GS_ADDFIELD(QStringLiteral("Fund_Id"), FUND_ID());
                db.GS_ADDFIELD(QStringLiteral("Budget_Amt"), amount);
                db.GS_ADDFIELD(QStringLiteral("Remark"), REMARK().trimmed());
                db.GS_ADDFIELD(QStringLiteral("ScheduleMonth"), scheduleMonth());
                db.GS_ADDFIELD(QStringLiteral("BudgetSubType"), budgetSubType);
                db.GS_CREATEUPDATE(QStringLiteral("mis.Activity"),
                                   QStringLiteral("budget_year=") + QZ_SQLSTRING(g.gcBudgetYear)
                                       + QStringLiteral(" and act_id=") + QZ_SQLSTRING(actId));
            }
            db.gsExpectRows(1);

            if (withGf) {
                if (gfActivityRows > 0) {
                    db.GS_ADDFIELD(QStringLiteral("budget_id"), gfBudgetId);
                    db.GS_ADDFIELD(QStringLiteral("fund_id"), GF_FUND_ID().trimmed());
                    db.GS_ADDFIELD(QStringLiteral("limit_amount"), amount);
                    db.GS_CREATEUPDATE(QStringLiteral("mis.gf_Activity"),
                                       QStringLiteral("act_id=") + QZ_SQLSTRING(actId));
                    db.gsExpectRows(gfActivityRows);
                } else {
                    db.GS_ADDFIELD(QStringLiteral("act_id"), actId);
                    db.GS_ADDFIELD(QStringLiteral("budget_id"), gfBudgetId);
                    db.GS_ADDFIELD(QStringLiteral("fund_id"), GF_FUND_ID().trimmed());
                    db.GS_ADDFIELD(QStringLiteral("limit_amount"), amount);
                    db.GS_ADDFIELD(QStringLiteral("cut_amount"), 0.0);
                    db.GS_ADDFIELD(QStringLiteral("chk"), QStringLiteral(" "));
                    db.GS_CREATEINSERT(QStringLiteral("mis.gf_Activity"));
                    db.gsExpectRows(1);
                }

                // The GF budget code's row: updated when it exists, so that
                // an edited function code is kept, inserted otherwise.
                if (gfBudgetRows > 0) {
                    db.GS_ADDFIELD(QStringLiteral("budget_name"), ACTIVITY_NAME().trimmed());
                    db.GS_ADDFIELD(QStringLiteral("fund_id"), GF_FUND_ID().trimmed());
                    db.GS_ADDFIELD(QStringLiteral("func_id"), GF_FUNCTION_ID().trimmed());
                    db.GS_ADDFIELD(QStringLiteral("Budget_Amt"), amount);
                    db.GS_CREATEUPDATE(QStringLiteral("mis.gf_Budget"),
                                       QStringLiteral("budget_id=") + QZ_SQLSTRING(gfBudgetId));
                    db.gsExpectRows(gfBudgetRows);
                } else {
                    db.GS_ADDFIELD(QStringLiteral("budget_id"), gfBudgetId);
                    db.GS_ADDFIELD(QStringLiteral("budget_name"), ACTIVITY_NAME().trimmed());
                    db.GS_ADDFIELD(QStringLiteral("fund_id"), GF_FUND_ID().trimmed());
                    db.GS_ADDFIELD(QStringLiteral("func_id"), GF_FUNCTION_ID().trimmed());
                    db.GS_ADDFIELD(QStringLiteral("Budget_Amt"), amount);
                    for (const char *phase : {"Phase1_Amt", "Phase2_Amt", "Phase3_Amt"})
                        db.GS_ADDFIELD(QString::fromLatin1(phase), 0.0);
                    db.GS_ADDFIELD(QStringLiteral("paid_group"), QStringLiteral(" "));
                    db.GS_ADDFIELD(QStringLiteral("chk"), QStringLiteral(" "));
                    db.GS_CREATEINSERT(QStringLiteral("mis.gf_Budget"));
                    db.gsExpectRows(1);
                }
            }
            saved = db.SQLEXECUTERUNAUTO() > 0 && db.commitTransaction();
        }
        if (saved || !withGf || !readsOk || gfBudgetRows > 0)
            break;
        db.rollbackTransaction();
        if (db.SQLSELECT(QStringLiteral("select budget_id from mis.gf_Budget where budget_id=")
                         + QZ_SQLSTRING(gfBudgetId)) <= 0)
            break; // not the key: the failure stands
    }

    if (adding && saved)
        seam::infoBox(this, QStringLiteral("ทำการเพิ่มข้อมูลเรียบร้อยแล้ว"), QStringLiteral("การเพิ่มข้อมูล"));
    else if (adding)
        seam::errorBox(this, QStringLiteral("ไม่สามารถทำการเพิ่มข้อมูลได้"));
    else if (saved)
        seam::infoBox(this, QStringLiteral("ทำการปรับปรุงข้อมูลเรียบร้อยแล้ว"), QStringLiteral("การปรับปรุงข้อมูล"));
    else
        seam::errorBox(this, QStringLiteral("ไม่สามารถทำการปรับปรุงข้อมูลได้"));
    if (saved) {
        m_cChkOk = QStringLiteral("1");
        done(1);
    }
}

void FORM_ACTIVITY1::CANCEL()
{
    m_cChkOk = QStringLiteral("0");
    done(0);
}
