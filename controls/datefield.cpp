/*
 * Keeps each field's era as a dynamic property on the edit. isEmpty and take read the text in that
 * era through readFieldDate. take reports a failure with an error box, the focus and the tooltip
 * hint.
 */
#include "controls/datefield.h"

#include "foundation/seams.h"

#include <QLineEdit>
#include <QToolTip>
#include <QVariant>

namespace datefield {

namespace {

const char *const kEraProperty = "dateFieldEra";

DateEra eraOf(const QLineEdit *edit)
{
    // Any stored value other than Buddhist's reads as Christian.
    return edit->property(kEraProperty).toInt() == int(DateEra::Buddhist) ? DateEra::Buddhist : DateEra::Christian;
}

} // namespace

void setEra(QLineEdit *edit, DateEra era)
{
    edit->setProperty(kEraProperty, int(era));
    edit->setToolTip(hint(era));
}

QString hint(DateEra era)
{
    return era == DateEra::Buddhist ? QStringLiteral("วัน/เดือน/ปี พ.ศ. เช่น 31/12/2562")
                                    : QStringLiteral("วัน/เดือน/ปี ค.ศ. เช่น 31/12/2019");
}

QString wrongDateText()
{
    return QStringLiteral("ไม่พบข้อมูลที่ต้องการ!");
}

bool isEmpty(const QLineEdit *edit)
{
    return readFieldDate(edit->text(), eraOf(edit)).kind == FieldDate::Empty;
}

QDate take(QWidget *form, QLineEdit *edit, const QString &emptyText)
{
    const FieldDate read = readFieldDate(edit->text(), eraOf(edit));
    if (read.kind == FieldDate::Valid)
        return read.date;
    // emptyText replaces the generic message only for an empty field, and only when it is given.
    seam::errorBox(form, read.kind == FieldDate::Empty && !emptyText.isEmpty() ? emptyText : wrongDateText());
    edit->setFocus();
    // The hint shows just below the edit's bottom-left corner, mapped to screen coordinates.
    QToolTip::showText(edit->mapToGlobal(QPoint(0, edit->height())), edit->toolTip(), edit);
    return QDate();
}

} // namespace datefield
