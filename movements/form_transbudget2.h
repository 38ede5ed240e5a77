#pragma once
// FORM_TRANSBUDGET2: the entry dialog of one transfer, opened by
// FORM_TRANSBUDGET1 with {sending sub-activity id, mode, transfer number}. In
// add mode a save checks the input, then runs the transfer save of
// movements/transfer.h (counter, row and both running sums in one
// transaction; the receiving id must name a sub-activity of the year; the
// limit checked again on the figures as they stand then). In view mode it
// shows a stored transfer with its inputs locked.
#include "foundation/value.h"
#include "movements/movemententrydialog.h"

#include <QDate>

class QLabel;
class QLineEdit;
class QPushButton;

class FORM_TRANSBUDGET2 : public MovementEntryDialog
{
    Q_OBJECT
public:
    FORM_TRANSBUDGET2(QWidget *owner, const QStringList &args);

    // Fields, mirrored to the controls of the same names.
    QString ACT_ID() const;
    void ACT_ID(const QString &id);
    // The date the edit holds (add mode: dd/mm/yyyy with the Christian year);
    // the empty date when it holds no valid date.
    QDate TRANSFER_DATE() const;
    void TRANSFER_DATE(const QDate &date);
    QString TRANSFER_NO() const;
    void TRANSFER_NO(const QString &number);
    QString ITEM() const;
    void ITEM(const QString &text);
    Amount TRANSFER_AMT() const;
    void TRANSFER_AMT(Amount a);
    QString ACT_ID2() const;
    void ACT_ID2(const QString &id);

    Amount NLIMITAMT() const { return m_limit; }
    QString CCHKEDIT() const { return m_chkEdit; }

public slots:
    void FINDDATE1();
    void FINDACT();
    void SAVE();
    void CANCEL();

private:
    void POSTINIT();
    void DISABLEALLCTRL();
    void showSender(const QString &actId);

    QLineEdit *m_actId;
    QLabel *m_actName;
    QLineEdit *m_date;
    QPushButton *m_findDate;
    QLineEdit *m_number;
    QLineEdit *m_item;
    QLineEdit *m_amount;
    QLineEdit *m_actId2;
    QPushButton *m_findAct;
    QLabel *m_names[6];
    QPushButton *m_save;
    QPushButton *m_cancel;

    Amount m_limit;
    QString m_chkEdit;
};
