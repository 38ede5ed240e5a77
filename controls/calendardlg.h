#pragma once
// CALENDARDLG: the modal date picker behind the "?" buttons of date fields.
// It opens at today, with today's date in its edit (day/month/four-digit
// Christian year). The user moves the calendar, or types a date and presses
// "&Go to"; "&Today" goes back to today; "เลือก" (Enter, or a double click in
// the calendar) chooses the edit's date, "ปิด" closes without a choice.
//
//     CALENDARDLG dlg(this);
//     if (dlg.Show() == 1)  // or dlg.RESULT() == 1
//         field = dlg.SELECTDATE();
#include <QDate>
#include <QDialog>

class CALENDARCONTROL;
class QLabel;
class QLineEdit;
class QPushButton;

class CALENDARDLG : public QDialog
{
    Q_OBJECT
public:
    explicit CALENDARDLG(QWidget *owner = nullptr);

    // Shows the dialog modally (through the modal seam); returns RESULT().
    int Show();
    // 1 after a choice, 0 otherwise.
    int RESULT() const { return result(); }
    // The date that the edit shows; the empty date when it holds none.
    QDate SELECTDATE() const;

    CALENDARCONTROL *calendar() const { return m_calendar; }

    // The text of a date in the edit's picture: dd/mm/yyyy, Christian year.
    static QString dateText(const QDate &d);
    static QDate textDate(const QString &text);

public slots:
    void DATECHANGED(const QDate &date);
    void PUSHBUTTON1(); // ปิด
    void PUSHBUTTON2(); // Go to
    void PUSHBUTTON3(); // Today
    void PUSHBUTTON4(); // เลือก

private:
    QLabel *m_label = nullptr;
    QLineEdit *m_edit = nullptr;
    QPushButton *m_close = nullptr;
    QPushButton *m_goto = nullptr;
    QPushButton *m_today = nullptr;
    QPushButton *m_select = nullptr;
    CALENDARCONTROL *m_calendar = nullptr;
};
