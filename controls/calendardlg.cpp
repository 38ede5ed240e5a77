/*
 * Builds a fixed-size date dialog in dialog units: a label, an edit masked for day/month/year,
 * four buttons wired to the four slots, and a calendar control. Dates cross between edit and
 * calendar as text through dateText and textDate: PUSHBUTTON2 and PUSHBUTTON3 push a date into the
 * calendar, and DATECHANGED writes one into the edit. PUSHBUTTON4 ends with result 1 only when the
 * edit's text parses; PUSHBUTTON1 ends with 0.
 */
#include "controls/calendardlg.h"

#include "controls/calendarcontrol.h"
#include "controls/designlayout.h"
#include "controls/dialogunits.h"
#include "controls/icons.h"
#include "foundation/seams.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

CALENDARDLG::CALENDARDLG(QWidget *owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("CALENDARDLG"));
    setFont(DialogUnits::defaultDialogFont());
    const DialogUnits du(font());
    // fitToFont later reads this size as the designed area, then drops the fixed size and sizes
    // the form from its layout.
    setFixedSize(du.size(258, 132));

    m_label = new QLabel(QStringLiteral("&Selected:"), this);
    m_label->setObjectName(QStringLiteral("FIXEDTEXT1"));
    m_label->setGeometry(du.rect(3, 115, 33, 13));

    // The edit exists before the calendar, so that the calendar's first date
    // (today) already shows in it.
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("SINGLELINEEDIT1"));
    m_edit->setGeometry(du.rect(37, 113, 51, 13));
    // A partly filled mask fails to parse in textDate, so it counts as no date.
    m_edit->setInputMask(QStringLiteral("99/99/9999"));
    m_label->setBuddy(m_edit);

    // With auto-default off, Enter never goes to whichever button has focus, only to the default
    // one.
    const auto button = [&](const char *name, const QString &text, QRect r) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(r);
        b->setAutoDefault(false);
        return b;
    };
    m_close = button("PUSHBUTTON1", QStringLiteral("ปิด"), du.rect(220, 113, 32, 13));
    m_goto = button("PUSHBUTTON2", QStringLiteral("&Go to"), du.rect(94, 113, 33, 13));
    m_today = button("PUSHBUTTON3", QStringLiteral("&Today"), du.rect(134, 113, 32, 13));
    m_select = button("PUSHBUTTON4", QStringLiteral("เลือก"), du.rect(172, 113, 33, 13));
    // Enter presses this button, so it runs PUSHBUTTON4's check.
    m_select->setDefault(true);

    m_calendar = new CALENDARCONTROL(this);
    m_calendar->setGeometry(du.rect(3, 3, 249, 103));

    connect(m_close, &QPushButton::clicked, this, &CALENDARDLG::PUSHBUTTON1);
    connect(m_goto, &QPushButton::clicked, this, &CALENDARDLG::PUSHBUTTON2);
    connect(m_today, &QPushButton::clicked, this, &CALENDARDLG::PUSHBUTTON3);
    connect(m_select, &QPushButton::clicked, this, &CALENDARDLG::PUSHBUTTON4);

    setWindowTitle(QStringLiteral("Calendar (ปฏิทิน)"));
    setWindowIcon(CALENDARICON());
    // This comes after every child is placed, because fitToFont reads the children's current
    // geometry back into dialog units.
    fitToFont(this, du);
    m_edit->setFocus();
}

QString CALENDARDLG::dateText(const QDate &d) { return d.toString(QStringLiteral("dd/MM/yyyy")); }

QDate CALENDARDLG::textDate(const QString &text)
{
    return QDate::fromString(text.trimmed(), QStringLiteral("dd/MM/yyyy"));
}

int CALENDARDLG::Show() { return seam::showModal(this); }

QDate CALENDARDLG::SELECTDATE() const { return textDate(m_edit->text()); }

void CALENDARDLG::DATECHANGED(const QDate &date)
{
    // m_edit is null until the constructor creates it, so a date that arrives earlier is dropped.
    if (m_edit)
        m_edit->setText(dateText(date));
}

void CALENDARDLG::PUSHBUTTON1() { done(0); }

void CALENDARDLG::PUSHBUTTON2()
{
    // A text that is no date reads as the empty date, which the calendar ignores.
    m_calendar->CURRENTDATE(textDate(m_edit->text()));
}

void CALENDARDLG::PUSHBUTTON3() { m_calendar->CURRENTDATE(seam::clock().today()); }

void CALENDARDLG::PUSHBUTTON4()
{
    // A date that does not parse keeps the dialog open, with an error box and the focus back in
    // the edit.
    if (!SELECTDATE().isValid()) {
        seam::errorBox(this, QStringLiteral("วันที่ไม่ถูกต้อง กรุณาใส่วันที่ใหม่"));
        m_edit->setFocus();
        return;
    }
    done(1);
}
