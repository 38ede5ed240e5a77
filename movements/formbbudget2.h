#pragma once
// FORMBBUDGET2: the entry dialog of one carry-over reservation. The user
// types a sub-activity id and presses "?"; the dialog shows its name and
// remaining balance (budget + transfers in - transfers out - paid). A save
// checks the input (CHECKVALID) and inserts the reservation for the
// sub-activity that the lookup found; an id changed after the lookup asks for
// a new lookup.
#include "foundation/value.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

class FORMBBUDGET2 : public QDialog
{
    Q_OBJECT
public:
    explicit FORMBBUDGET2(QWidget *owner = nullptr);

    // Fields, mirrored to the controls of the same names.
    QString ACT_ID() const;
    void ACT_ID(const QString &id);
    QString ACT_NAME() const;
    void ACT_NAME(const QString &name);
    QString REMARK() const;
    void REMARK(const QString &text);
    // The amounts as the numbers their boxes' texts read.
    Amount BLOCK_AMT() const;
    void BLOCK_AMT(Amount a);
    Amount BALAN_AMT() const;
    void BALAN_AMT(Amount a);

    // The five checks, each with its own error box; true when all passed.
    bool CHECKVALID();

public slots:
    void FIND();
    void SAVE();
    void BTCLOSE();

private:
    void POSTINIT();

    QLineEdit *m_actId;
    QPushButton *m_find;
    QLineEdit *m_actName;
    QLineEdit *m_balance;
    QLineEdit *m_remark;
    QLineEdit *m_amount;
    QPushButton *m_save;
    QPushButton *m_close;
    QString m_foundActId; // the id of the last successful lookup
};
