/*
 * Builds and reads the date edits of the report dialogs. createEdit makes a masked Buddhist-era
 * edit, and todayText and pick fill it through the same date conversion. sqlDate and takeRange
 * turn the typed text into dates through datefield::take, which shows its own box when it refuses
 * a text, so a caller only has to return. makeChristianDateEdit widens an edit and switches it to
 * the Christian era, which is the era later takes read it in.
 */
#include "reports/common/asofdate.h"

#include "controls/calendardlg.h"
#include "controls/datefield.h"
#include "foundation/seams.h"
#include "foundation/thaidate.h"

#include <QFontMetrics>
#include <QLineEdit>

namespace asof {

void fitDate(QLineEdit *edit)
{
    // The sample has one digit more than the mask and adds 16 pixels for the frame; the width
    // follows the font the edit has now, so call this after setFont.
    edit->setMinimumWidth(QFontMetrics(edit->font()).horizontalAdvance(QStringLiteral("00/00/00000")) + 16);
}

QLineEdit *createEdit(QWidget *parent, const QString &objectName)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(objectName);
    edit->setInputMask(QStringLiteral("99/99/9999"));
    datefield::setEra(edit, DateEra::Buddhist);
    return edit;
}

QString todayText()
{
    return QZ_DATEENGTOTHAI(seam::clock().today(), true);
}

void pick(QWidget *dialog, QLineEdit *edit)
{
    CALENDARDLG picker(dialog);
    // Only a result of 1 fills the edit; any other result leaves the text as it was.
    if (picker.Show() == 1)
        edit->setText(QZ_DATEENGTOTHAI(picker.SELECTDATE(), true));
}

QString incompleteText()
{
    return QStringLiteral("ใส่ข้อมูลยังไม่ครบ!");
}

bool sqlDate(QWidget *dialog, QLineEdit *edit, QString *sqlDate)
{
    // An invalid date means take has already shown its box, whether for the empty edit or for a
    // wrong date.
    const QDate date = datefield::take(dialog, edit, incompleteText());
    if (!date.isValid())
        return false;
    *sqlDate = QZ_SQLDATE(date, true);
    return true;
}

bool takeRange(QWidget *dialog, QLineEdit *from, QLineEdit *to, QDate *fromDate, QDate *toDate)
{
    *fromDate = datefield::take(dialog, from);
    if (!fromDate->isValid())
        return false;
    *toDate = datefield::take(dialog, to);
    return toDate->isValid();
}

void makeChristianDateEdit(QLineEdit *edit)
{
    fitDate(edit);
    datefield::setEra(edit, DateEra::Christian);
}

} // namespace asof
