/*
 * Builds the as-of date row of a disbursement report dialog (label, masked edit and "?" button,
 * placed in dialog units). It fills the edit with today's date, or a date picked from the
 * calendar, in Thai form. It turns the edited text into an SQL date and shows an error box when
 * the text does not read as a date.
 */
#include "reports/disbursement/asofdate.h"

#include "controls/calendardlg.h"
#include "controls/dialogunits.h"
#include "foundation/seams.h"
#include "foundation/thaidate.h"
#include "reports/disbursement/reportform.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace asof {

QLineEdit *createEdit(QWidget *parent, const QString &objectName)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(objectName);
    // Each 9 allows but does not require a digit, so a partly filled date passes the mask and is
    // caught later by sqlDate().
    edit->setInputMask(QStringLiteral("99/99/9999"));
    return edit;
}

DateRow createDateRow(QWidget *dialog, const DialogUnits &du)
{
    DateRow row;
    row.label = reportform::label(dialog, QStringLiteral("FIXEDTEXT9"), QStringLiteral("รายงานยอดถึง ณ วันที่"),
                                  du.rect(5, 5, 80, 12));
    row.edit = createEdit(dialog, QStringLiteral("TXT_START_DATE"));
    row.edit->setFont(reportform::angsanaFont());
    row.edit->setGeometry(du.rect(88, 4, 60, 13));
    row.find = new QPushButton(QStringLiteral("?"), dialog);
    row.find->setObjectName(QStringLiteral("CMB_FIND_START_DATE"));
    row.find->setGeometry(du.rect(150, 4, 14, 13));
    return row;
}

QString todayText()
{
    return QZ_DATEENGTOTHAI(seam::clock().today(), true);
}

void pick(QWidget *dialog, QLineEdit *edit)
{
    CALENDARDLG picker(dialog);
    // Only a Show() result of 1 writes the picked date; any other result leaves the edit's text as
    // it was.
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
    // A text that gives no valid date shows the incomplete-input message and leaves *sqlDate
    // untouched, so callers must stop on false.
    if (!date.isValid()) {
        seam::errorBox(dialog, incompleteText());
        return false;
    }
    *sqlDate = QZ_SQLDATE(date, true);
    return true;
}

} // namespace asof
