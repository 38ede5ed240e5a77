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

class QLabel;
class QLineEdit;
class QPushButton;

class FORM_TRANSBUDGET2 : public MovementEntryDialog
{
    Q_OBJECT
public:
    FORM_TRANSBUDGET2(QWidget *owner, const QStringList &args);

    // Fields, mirrored to the controls of the same names (ACT_ID: the base).
    QDate TRANSFER_DATE() const { return headerDate(); }
    void TRANSFER_DATE(const QDate &date) { setHeaderDate(date); }
    QString TRANSFER_NO() const { return headerNumber(); }
    void TRANSFER_NO(const QString &number) { setHeaderNumber(number); }
    QString ITEM() const;
    void ITEM(const QString &text);
    Amount TRANSFER_AMT() const;
    void TRANSFER_AMT(Amount a);
    QString ACT_ID2() const;
    void ACT_ID2(const QString &id);

public slots:
    void FINDACT();
    void SAVE() override;

private:
    void POSTINIT();
    void DISABLEALLCTRL();
    void showSender(const QString &actId);

    QLineEdit *m_item;
    QLineEdit *m_amount;
    QLineEdit *m_actId2;
    QPushButton *m_findAct;
    QLabel *m_names[6];
};
