#pragma once
// FORM_INCBUDGET2: the entry dialog of one allotment, opened by
// FORM_INCBUDGET1 with {sub-activity id, mode, allotment number}. In add mode
// a save checks the input, then runs the allotment save of
// movements/allotment.h (counter, row and allotment sum in one transaction,
// the limit checked again on the figures as they stand then). In view mode it
// shows a stored allotment with its inputs locked.
#include "foundation/value.h"
#include "movements/movemententrydialog.h"

#include <QDate>

class QLabel;
class QLineEdit;
class QPushButton;

class FORM_INCBUDGET2 : public MovementEntryDialog
{
    Q_OBJECT
public:
    FORM_INCBUDGET2(QWidget *owner, const QStringList &args);

    // Fields, mirrored to the controls of the same names.
    QString ACT_ID() const;
    void ACT_ID(const QString &id);
    // The date the edit holds (add mode: dd/mm/yyyy with the Christian year);
    // the empty date when it holds no valid date.
    QDate INCOME_DATE() const;
    void INCOME_DATE(const QDate &date);
    QString INCOME_NO() const;
    void INCOME_NO(const QString &number);
    QString ITEM() const;
    void ITEM(const QString &text);
    Amount INCOME_AMT() const;
    void INCOME_AMT(Amount a);

    Amount NLIMITAMT() const { return m_limit; }
    QString CCHKEDIT() const { return m_chkEdit; }

public slots:
    void FINDDATE1();
    void SAVE();
    void CANCEL();

private:
    void POSTINIT();
    void DISABLEALLCTRL();

    QLineEdit *m_actId;
    QLabel *m_actName;
    QLineEdit *m_date;
    QPushButton *m_findDate;
    QLineEdit *m_number;
    QLineEdit *m_item;
    QLineEdit *m_amount;
    QPushButton *m_save;
    QPushButton *m_cancel;

    Amount m_limit;
    QString m_chkEdit;
};
