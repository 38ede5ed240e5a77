#include "reports/common/asofdate.h"

#include "controls/calendardlg.h"
#include "foundation/seams.h"
#include "foundation/thaidate.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QToolTip>

namespace asof {

QLineEdit *createEdit(QWidget *parent, const QString &objectName)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(objectName);
    edit->setInputMask(QStringLiteral("99/99/9999"));
    return edit;
}

QString todayText()
{
    return QZ_DATEENGTOTHAI(seam::clock().today(), true);
}

void pick(QWidget *dialog, QLineEdit *edit)
{
    CALENDARDLG picker(dialog);
    if (picker.Show() == 1)
        edit->setText(QZ_DATEENGTOTHAI(picker.SELECTDATE(), true));
}

QString incompleteText()
{
    return QStringLiteral("ใส่ข้อมูลยังไม่ครบ!");
}

bool sqlDate(QWidget *dialog, const QString &text, QString *sqlDate)
{
    const QDate date = QZ_DATETHAITOENG(text.trimmed());
    if (!date.isValid()) {
        seam::errorBox(dialog, incompleteText());
        return false;
    }
    *sqlDate = QZ_SQLDATE(date, true);
    return true;
}

void makeChristianDateEdit(QLineEdit *edit)
{
    edit->setMinimumWidth(QFontMetrics(edit->font()).horizontalAdvance(QStringLiteral("00/00/00000")) + 16);
    edit->setToolTip(christianDateHint());
}

QString christianDateHint()
{
    return QStringLiteral("วัน/เดือน/ปี ค.ศ. เช่น 31/12/2019");
}

void pointAtRefusedDate(QLineEdit *edit)
{
    edit->setFocus();
    QToolTip::showText(edit->mapToGlobal(QPoint(0, edit->height())), edit->toolTip(), edit);
}

} // namespace asof
