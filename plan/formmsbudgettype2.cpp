/*
 * Builds the add dialog: four captions, the code and name edits and two combo boxes, all placed in
 * dialog units, then fills the combos in POSTINIT with fixed items whose data hold the codes "0"
 * to "2" and "1" to "2". SAVE runs CHECKVALID, which stops at the first check that fails. Only
 * when every check passes does SAVE put the four values into m_aRet and accept. SAVE, BTCLOSE and
 * POSTINIT each empty m_aRet first, and it is filled only just before accept, so CHECKRESULT is
 * true only after an accepted SAVE. Whether a code is taken is left to the callback given to
 * setCodeTaken.
 */
#include "plan/formmsbudgettype2.h"

#include "controls/designlayout.h"
#include "controls/dialogunits.h"
#include "controls/icons.h"
#include "foundation/dbaccess/dialect.h"
#include "foundation/seams.h"
#include "plan/formparts.h"
#include "shell/formstyle.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

const QColor kBackground(175, 240, 254);

// The combo boxes are filled by POSTINIT.
QComboBox *combo(QWidget *form, const DialogUnits &du, const char *name, int y)
{
    auto *c = new QComboBox(form);
    c->setObjectName(QString::fromLatin1(name));
    c->setGeometry(du.rect(86, y, 100, 11));
    return c;
}

// Gives empty text while nothing is chosen (index -1, the state POSTINIT leaves both combos in),
// otherwise the item's data code rather than its caption. CHECKVALID tests for that empty text.
QString chosenValue(const QComboBox *c)
{
    return c->currentIndex() < 0 ? QString() : c->currentData().toString();
}

} // namespace

FORMMSBUDGETTYPE2::FORMMSBUDGETTYPE2(QWidget *owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("FORMMSBUDGETTYPE2"));
    setWindowTitle(QStringLiteral("รายการประเภทงบประมาณ"));
    setFont(thaiFormFont(16));
    shell::setBackground(this, kBackground);
    const DialogUnits du(font());
    // The size is 256 by 69 dialog units, turned into pixels by the form's font, so a larger font
    // gives a larger dialog.
    setFixedSize(du.size(256, 69));

    const QStringList captions = {QStringLiteral("รหัสประเภทงบประมาณ"), QStringLiteral("ชื่อประเภทงบประมาณ"),
                                  QStringLiteral("รหัสสถานะ"), QStringLiteral("รหัสประเภทย่อย")};
    // Captions stand 13 units apart from y 2, at 2, 15, 28 and 41, the same rows as the code edit,
    // the name edit and the two combos.
    for (int i = 0; i < captions.size(); ++i)
        shell::setBackground(formparts::label(this, du, captions.at(i), 2, 2 + 13 * i, 80, 11), kBackground);

    // The code takes at most one character and, through upperCaseInput, letters turn upper case;
    // the name takes up to 50.
    m_id = formparts::edit(this, du, "BUDGETTYPE_ID", 1, 86, 2, 30, 11);
    formparts::upperCaseInput(m_id);
    m_name = formparts::edit(this, du, "BUDGETTYPE_NAME", 50, 86, 15, 164, 11);
    m_stt = combo(this, du, "BUDGETTYPE_STT", 28);
    m_subType = combo(this, du, "BUDGETSUBTYPE_ID", 41);

    m_save = formparts::button(this, du, "SAVE", QStringLiteral("บันทึก"), 86, 55, 30, 10, ICON_APPLY1(),
                               QStringLiteral("ทำการบันทึกข้อมูล"));
    m_close = formparts::button(this, du, "BTCLOSE", QStringLiteral("ปิด"), 220, 55, 30, 10, ICON_CANCEL1(),
                                QStringLiteral("ปิดหน้าจอนี้"));
    connect(m_save, &QPushButton::clicked, this, &FORMMSBUDGETTYPE2::SAVE);
    connect(m_close, &QPushButton::clicked, this, &FORMMSBUDGETTYPE2::BTCLOSE);

    fitToFont(this, du);
    // Run from the constructor, so the combos hold their items before the dialog first shows.
    POSTINIT();
}

void FORMMSBUDGETTYPE2::POSTINIT()
{
    m_aRet.clear();
    m_stt->clear();
    m_stt->addItem(QStringLiteral("งบประมาณแผนดิน"), QStringLiteral("0"));
    m_stt->addItem(QStringLiteral("เงินรายได้"), QStringLiteral("1"));
    m_stt->addItem(QStringLiteral("อื่นๆ"), QStringLiteral("2"));
    // Index -1 leaves no kind preselected, so CHECKVALID makes the user choose one.
    m_stt->setCurrentIndex(-1);
    m_subType->clear();
    m_subType->addItem(QStringLiteral("จัดแบบงบแผ่นดิน"), QStringLiteral("1"));
    m_subType->addItem(QStringLiteral("จัดแบบงบรายได้"), QStringLiteral("2"));
    m_subType->setCurrentIndex(-1);
}

// Reads the edit as it stands now, through typedCode, not m_budgetTypeId; the setter fills both,
// so a later user change shows here but not in m_budgetTypeId.
QString FORMMSBUDGETTYPE2::BUDGETTYPE_ID() const { return dbaccess::typedCode(m_id->text()); }

void FORMMSBUDGETTYPE2::BUDGETTYPE_ID(const QString &value)
{
    m_budgetTypeId = value;
    m_id->setText(value);
}

QString FORMMSBUDGETTYPE2::BUDGETTYPE_NAME() const { return m_name->text(); }

void FORMMSBUDGETTYPE2::BUDGETTYPE_NAME(const QString &value)
{
    m_budgetTypeName = value;
    m_name->setText(value);
}

bool FORMMSBUDGETTYPE2::CHECKVALID()
{
    // The first check that fails shows its box and ends the check: one box
    // per SAVE. A series of boxes would take the user's next keys and clicks,
    // one error after another, before the dialog's buttons answer again.
    const auto refuse = [this](const QString &message) {
        seam::errorBox(this, message);
        return false;
    };
    // Trimmed, so a code of blanks counts as missing, and the taken test gets the code without
    // surrounding blanks.
    const QString code = m_id->text().trimmed();
    if (code.isEmpty())
        return refuse(QStringLiteral("ยังไม่ได้ใส่ รหัสประเภทงบประมาณ"));
    // A code that exists already would make every later save of the editor
    // fail: refused here.
    if (m_codeTaken && m_codeTaken(code))
        return refuse(QStringLiteral("รหัสประเภทงบประมาณ %1 มีอยู่แล้ว กรุณาใส่รหัสใหม่!").arg(code));
    if (m_name->text().trimmed().isEmpty())
        return refuse(QStringLiteral("ยังไม่ได้ใส่ ชื่อประเภทงบประมาณ"));
    if (chosenValue(m_stt).isEmpty())
        return refuse(QStringLiteral("ยังไม่ได้เลือก รหัสสถานะ"));
    if (chosenValue(m_subType).isEmpty())
        return refuse(QStringLiteral("ยังไม่ได้เลือก รหัสประเภทย่อย"));
    return true;
}

void FORMMSBUDGETTYPE2::SAVE()
{
    m_aRet.clear();
    if (!CHECKVALID())
        return;
    // The stored code and name are the untrimmed edit texts; the last two are the data codes of
    // the chosen items, in the order code, name, kind, layout.
    m_aRet = {m_id->text(), m_name->text(), chosenValue(m_stt), chosenValue(m_subType)};
    accept();
}

void FORMMSBUDGETTYPE2::BTCLOSE()
{
    m_aRet.clear();
    reject();
}
