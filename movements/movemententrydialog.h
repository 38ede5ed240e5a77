#pragma once
// MovementEntryDialog: the base of the movement entry dialogs
// (FORM_CUTBUDGET2, FORM_INCBUDGET2, FORM_TRANSBUDGET2), their side of the
// list-form and entry-dialog protocol (movementlistform.h).
//
// The list form creates the dialog with itself as owner and the three texts
// {sub-activity id, mode, document number}; mode "0" is add mode, every other
// mode view mode. After the dialog closes the list form asks CHKOK() (add
// path only): "1" when a save succeeded, "0" otherwise. A subclass sets
// CCHKOK to "1" after its successful save and then calls accept().
#include <QDialog>
#include <QString>
#include <QStringList>

class QLineEdit;

namespace movements {
struct SaveOutcome;
}

class MovementEntryDialog : public QDialog
{
    Q_OBJECT
public:
    QString CHKOK() const { return CCHKOK; }

    // The three texts of the protocol, as passed.
    QString argActId() const { return m_args.value(0); }
    QString argMode() const { return m_args.value(1); }
    QString argNumber() const { return m_args.value(2); }
    bool addModeAsked() const { return argMode() == QLatin1String("0"); }

protected:
    MovementEntryDialog(QWidget *owner, const QStringList &args);

    // The date picker CALENDARDLG over the dialog; a chosen date goes into
    // the date edit.
    void pickDate(QLineEdit *dateEdit);
    // What a save's outcome shows: saved, the number in its edit, the
    // information box, CCHKOK "1" and the dialog closes; refused, the
    // refusal's error box; failed, the failure box (the number edit is left
    // as it was: a number shows only once its save committed). The dialog
    // stays open but after a save.
    void showSaveOutcome(const movements::SaveOutcome &outcome, QLineEdit *numberEdit);

    QString CCHKOK = QStringLiteral("0");

private:
    QStringList m_args;
};
