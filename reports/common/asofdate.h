#pragma once
// The date fields of the report dialogs (controls/datefield.h): the as-of
// date of the ReportDialog row, a Buddhist-era "dd/mm/yyyy" text with the
// "?" button that fills it from the date picker, and the date ranges of the
// transfer and form 301 dialogs, "dd/mm/yyyy" with the Christian year. A
// print takes its dates first: a date that is none of its field's era and
// years (2500-2642 BE, 1957-2099 AD) reads nothing and shows
// datefield::wrongDateText(), with the field in focus showing its hint.
#include <QDate>
#include <QString>

class QLineEdit;
class QWidget;

namespace asof {

// A single-line edit for a Buddhist-era date (picture "99/99/9999").
QLineEdit *createEdit(QWidget *parent, const QString &objectName);

// Today as the edit shows it.
QString todayText();

// The "?" button: shows the date picker with the dialog as owner and, when a
// date was chosen, puts it into the edit. A cancelled picker leaves the text.
void pick(QWidget *dialog, QLineEdit *edit);

// The as-of date of the edit as the SQL date yyyy-mm-dd (bare). An empty
// edit shows "ใส่ข้อมูลยังไม่ครบ!", any other text that is no date of the
// field the wrong-date box (datefield::take); both answer false.
bool sqlDate(QWidget *dialog, QLineEdit *edit, QString *sqlDate);

QString incompleteText();

// The dates of a range's two Christian-era fields, the from-date first:
// false after the box of the first one refused (datefield::take), which
// then has the focus and shows its hint.
bool takeRange(QWidget *dialog, QLineEdit *from, QLineEdit *to, QDate *fromDate, QDate *toDate);

// Wide enough for "99/99/9999" and the edit's frame, in its font.
void fitDate(QLineEdit *edit);

// The date edits of the dialogs that take a range of dates with the
// Christian year ("dd/mm/yyyy", typed or picked): wide enough for a date,
// Christian-era date fields.
void makeChristianDateEdit(QLineEdit *edit);

} // namespace asof
