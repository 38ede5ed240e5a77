/*
 * Builds the modal dialog for adding or renaming a main activity, lays out its labels, code and
 * name edits in dialog units, then fills them from the argument list in POSTINIT. OK checks the
 * entry, stores {code, name, renamed id} for READDATA and closes with 1; CANCEL closes with 0 and
 * leaves READDATA empty.
 */
#include "plan/dialog_activitytype1.h"

#include "controls/designlayout.h"
#include "controls/dialogunits.h"
#include "foundation/dbaccess/dialect.h"
#include "foundation/numbers.h"
#include "foundation/seams.h"
#include "plan/editpictures.h"
#include "shell/formstyle.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
const QColor kGreen(128, 255, 128);
const QColor kInfoText(0, 0, 128);
const QColor kCaptionText(0, 0, 0);
} // namespace

DIALOG_ACTIVITYTYPE1::DIALOG_ACTIVITYTYPE1(QWidget *owner, const QVariantList &argument)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("DIALOG_ACTIVITYTYPE1"));
    setWindowTitle(QStringLiteral("บันทึกรายการกิจกรรมหลัก"));
    setFont(thaiFormFont(16));
    shell::setBackground(this, kGreen);
    const DialogUnits du(font());
    // Dialog units are converted through the dialog's own font, so the font is set before the size
    // is taken.
    setFixedSize(du.size(285, 59));

    // Every label shares the green background; rightAligned is used for the captions that sit to
    // the left of their fields.
    auto label = [&](const char *name, const QString &text, QRect geometry, bool rightAligned,
                     const QColor &colour) {
        auto *l = new QLabel(text, this);
        l->setObjectName(QString::fromLatin1(name));
        l->setGeometry(geometry);
        if (rightAligned)
            l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        shell::setBackground(l, kGreen);
        shell::setTextColour(l, colour);
        return l;
    };
    m_msg1 = label("MSG1", QStringLiteral("เงินงบประมาณ"), du.rect(50, 2, 230, 8), false, kInfoText);
    m_msg2 = label("MSG2", QStringLiteral("งาน/โครงการ"), du.rect(50, 11, 230, 8), false, kInfoText);
    // The placeholder id prefix is overwritten by the third argument in POSTINIT.
    m_leftId = label("LEFT_ID", QStringLiteral("000000"), du.rect(74, 22, 45, 8), true, kCaptionText);

    m_code = new QLineEdit(this);
    m_code->setObjectName(QStringLiteral("ACTIVITYTYPE_ID"));
    m_code->setGeometry(du.rect(120, 19, 20, 11));
    // Two characters, typed in upper case.
    setUpperCasePicture(m_code, 2);

    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("ACTIVITYTYPE_NAME"));
    m_name->setGeometry(du.rect(75, 33, 205, 11));
    m_name->setMaxLength(255);

    auto *ok = new QPushButton(QStringLiteral("ตกลง"), this);
    ok->setObjectName(QStringLiteral("OK"));
    ok->setGeometry(du.rect(58, 46, 40, 10));
    auto *cancel = new QPushButton(QStringLiteral("ยกเลิก"), this);
    cancel->setObjectName(QStringLiteral("CANCEL"));
    cancel->setGeometry(du.rect(168, 46, 40, 10));
    cancel->setAutoDefault(false);
    ok->setDefault(true);

    label("FIXEDTEXT1", QStringLiteral("รหัสกิจกรรมหลัก"), du.rect(4, 22, 65, 8), true, kCaptionText);
    label("FIXEDTEXT2", QStringLiteral("ชื่อกิจกรรมหลัก"), du.rect(4, 35, 65, 8), true, kCaptionText);
    label("FIXEDTEXT3", QStringLiteral("งบประมาณ"), du.rect(5, 2, 40, 9), true, kCaptionText);
    label("FIXEDTEXT4", QStringLiteral("งาน/โครงการ"), du.rect(5, 11, 40, 8), true, kCaptionText);

    connect(ok, &QPushButton::clicked, this, &DIALOG_ACTIVITYTYPE1::OK);
    connect(cancel, &QPushButton::clicked, this, &DIALOG_ACTIVITYTYPE1::CANCEL);

    // Runs after every child exists so that all of them are fitted to the font.
    fitToFont(this, du);
    // Called last because it writes into the labels and edits created above.
    POSTINIT(argument);
}

void DIALOG_ACTIVITYTYPE1::POSTINIT(const QVariantList &argument)
{
    // An empty m_cEditLock means adding a main activity; a non-empty one holds the id being
    // renamed.
    m_cEditLock.clear();
    m_msg1->setText(QZ_ASSTRING(argument.value(0)));
    m_msg2->setText(QZ_ASSTRING(argument.value(1)));
    m_leftId->setText(QZ_ASSTRING(argument.value(2)));
    const QString editId = QZ_ASSTRING(argument.value(3));
    if (!editId.isEmpty()) {
        m_cEditLock = editId;
        // The whole id is shown; the rename takes its key from the list row.
        m_code->setMaxLength(editId.length());
        m_code->setText(editId);
        m_code->setReadOnly(true);
        m_name->setText(QZ_ASSTRING(argument.value(4)).trimmed());
    }
    // Cleared here so that a dialog closed without OK gives an empty READDATA.
    m_aDataRet.clear();
}

void DIALOG_ACTIVITYTYPE1::OK()
{
    const QString code = dbaccess::typedCode(m_code->text());
    const QString name = m_name->text();
    bool refused;
    // Adding needs a two-character code and a name. Renaming needs only a name, because the code
    // edit is read-only and holds the whole id.
    if (m_cEditLock.isEmpty())
        refused = code.trimmed().isEmpty() || code.trimmed().length() != 2 || name.trimmed().isEmpty();
    else
        refused = name.trimmed().isEmpty();
    if (refused) {
        seam::errorBox(this, QStringLiteral("ยังใส่ข้อมูลไม่ครบ  กรุณาตรวจสอบอีกครั้ง !"));
        return;
    }
    // The third value is empty when adding, and it tells the caller which id to rename.
    m_aDataRet = Row{code, name, m_cEditLock.isEmpty() ? QString() : m_cEditLock};
    done(1);
}

void DIALOG_ACTIVITYTYPE1::CANCEL()
{
    done(0);
}
