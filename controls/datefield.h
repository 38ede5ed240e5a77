#pragma once
// The date fields of the forms: a single-line edit that holds a date as
// "dd/mm/yyyy" in its era (foundation/thaidate.h), typed or put there by the
// date picker. Its tooltip gives the era and an example. A form takes the
// field's date with take() before it reads or saves anything: a date that is
// none of the field's era and years is refused there, with one box, the
// focus on the field and its hint shown beside it.
#include "foundation/thaidate.h"

#include <QDate>
#include <QString>

class QLineEdit;
class QWidget;

namespace datefield {

// Makes edit a date field of the era: its tooltip is hint(era), and take()
// reads it in that era.
void setEra(QLineEdit *edit, DateEra era);
// "วัน/เดือน/ปี พ.ศ. เช่น 31/12/2562", "วัน/เดือน/ปี ค.ศ. เช่น 31/12/2019".
QString hint(DateEra era);

// The box of a field whose text is no date of its era's years.
QString wrongDateText();

// Whether the field holds no date at all (no text, blanks, the blank mask).
bool isEmpty(const QLineEdit *edit);

// The date the field holds (with its Christian year). When it holds none:
// the error box with form as owner, wrongDateText() or, for an empty field,
// emptyText when one is given; then the field takes the focus and shows its
// hint; the answer is the empty date.
QDate take(QWidget *form, QLineEdit *edit, const QString &emptyText = QString());

} // namespace datefield
