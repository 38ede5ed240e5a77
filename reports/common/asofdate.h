#pragma once
// The as-of date of the report dialogs (the row of ReportDialog): an edit
// that holds a Buddhist-era "dd/mm/yyyy" text, the "?" button that fills it
// from the date picker, and the conversion that a run needs.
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

// The as-of text, trimmed, as the SQL date yyyy-mm-dd (bare). A text that is
// no valid date shows "ใส่ข้อมูลยังไม่ครบ!" with the dialog as owner and
// answers false.
bool sqlDate(QWidget *dialog, const QString &text, QString *sqlDate);

QString incompleteText();

// The date edits of the dialogs that take a range of dates with the
// Christian year ("dd/mm/yyyy", typed or picked): wide enough for a date,
// with the hint christianDateHint() as the tooltip. A typed date counts only
// with a year of 1957 to 2099 (typedDateFromText, foundation/thaidate.h), so
// that a Buddhist-era year typed by habit is refused.
void makeChristianDateEdit(QLineEdit *edit);
QString christianDateHint();

// After the box that refused the date of an edit: the edit takes the focus
// and shows its hint beside it.
void pointAtRefusedDate(QLineEdit *edit);

} // namespace asof
