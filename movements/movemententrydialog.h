#pragma once
// MovementEntryDialog: the base of the movement entry dialogs
// (FORM_CUTBUDGET2, FORM_INCBUDGET2, FORM_TRANSBUDGET2), their side of the
// list-form and entry-dialog protocol (movementlistform.h), and what they
// show alike: the header and the two buttons.
//
// The list form creates the dialog with itself as owner and the three texts
// {sub-activity id, mode, document number}; mode "0" is add mode, every other
// mode view mode. After the dialog closes the list form asks CHKOK() (add
// path only): "1" when a save succeeded, "0" otherwise. A subclass sets
// CCHKOK to "1" after its successful save and then calls accept().
//
// The header: the sub-activity's id (ACT_ID, read-only) and name (ACT_NAME),
// then the document's date with its picker (FINDDATE1) and the document's
// number, read-only. Each dialog places it (EntryHeader) and builds it first:
//
//     FORM_X::FORM_X(QWidget *owner, const QStringList &args) : MovementEntryDialog(owner, args)
//     {
//         ... window, font, size ...
//         makeHeader(du, header);     // the header's controls, in this order
//         ... the dialog's own controls ...
//         makeButtons(du, saveRect, cancelRect, font);
//         fitToFont(this, du);
//         POSTINIT();                 // resetHeader(), showActivity(argActId()), ...
//     }
#include "foundation/value.h"
#include "movements/movementcommon.h"

#include <QDate>
#include <QDialog>
#include <QFont>
#include <QRect>
#include <QString>
#include <QStringList>

class DialogUnits;
class QLabel;
class QLineEdit;
class QPushButton;

namespace movements {
struct DisbursementFigures;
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

    // The sub-activity id the header shows.
    QString ACT_ID() const;
    void ACT_ID(const QString &id);

    // The most the save may take from the sub-activity, as last read.
    Amount NLIMITAMT() const { return m_limit; }
    // "1" in add mode, "2" in view mode, once the dialog is open.
    QString CCHKEDIT() const { return m_chkEdit; }

public slots:
    void FINDDATE1();
    virtual void SAVE() = 0;
    void CANCEL();

protected:
    MovementEntryDialog(QWidget *owner, const QStringList &args);

    // Where the header's controls stand, in dialog units, and their look.
    // The captions are LABEL<number> labels (makeLabel) in the caption font
    // and background; the id, name and date take the edit font.
    struct EntryHeader
    {
        int idLabel;
        QRect idCaption;
        QRect id;
        int nameLabel;
        QRect nameCaption;
        QRect name;
        int dateLabel;
        QString dateText;
        QRect dateCaption;
        const char *dateName; // the date edit's name, e.g. "CUTPAID_DATE"
        QRect date;
        QRect picker;
        int numberLabel;
        QString numberText;
        QRect numberCaption;
        const char *numberName; // the number edit's name, e.g. "CUTPAID_NO"
        QRect number;
        QFont captionFont;
        QFont editFont;
        QFont pickerFont;
        QFont numberFont;
        QColor captionBackground = movements::kFormCyan;
    };
    void makeHeader(const DialogUnits &du, const EntryHeader &header);
    // The buttons SAVE ("บันทึก") and CANCEL ("ยกเลิก"), in dialog units.
    void makeButtons(const DialogUnits &du, const QRect &save, const QRect &cancel, const QFont &font);

    // The header as a dialog opens: today's date, no number, no limit, and
    // CHKOK() "0".
    void resetHeader();
    // Shows a sub-activity of the working year in the header (its id, and
    // its name, empty without its row) and answers its figures.
    movements::DisbursementFigures showActivity(const QString &actId);
    // The header in view mode: the date, its picker and the number locked.
    void lockHeader();

    // The date the date edit holds (add mode: dd/mm/yyyy with the Christian
    // year); the empty date when it holds no valid date.
    QDate headerDate() const;
    // Whether the date edit holds nothing at all (an incomplete entry).
    bool headerDateEmpty() const;
    // The step of a save after its check for incomplete input: true when
    // the date edit holds a date of its era and years; else the wrong-date
    // box, the focus on the edit with its hint, and false.
    bool headerDateAccepted();
    void setHeaderDate(const QDate &date);
    // View mode: the stored date, shown as Buddhist-era text.
    void showStoredDate(const Value &stored);
    QString headerNumber() const;
    void setHeaderNumber(const QString &number);

    // The first steps of a save: in a read-only year the past-year box and
    // false; in view mode false without a box.
    bool saveAllowed();

    // What a save's outcome shows: saved, the number in its edit, the
    // information box, CCHKOK "1" and the dialog closes; refused, the
    // refusal's error box; failed, the failure box (the number edit is left
    // as it was: a number shows only once its save committed). The dialog
    // stays open but after a save.
    void showSaveOutcome(const movements::SaveOutcome &outcome);

    QString CCHKOK = QStringLiteral("0");
    Amount m_limit;
    QString m_chkEdit;
    QPushButton *m_save = nullptr;
    QPushButton *m_cancel = nullptr;

private:
    QStringList m_args;
    QLineEdit *m_actId = nullptr;
    QLabel *m_actName = nullptr;
    QLineEdit *m_date = nullptr;
    QPushButton *m_findDate = nullptr;
    QLineEdit *m_number = nullptr;
};
