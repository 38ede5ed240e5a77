#pragma once
// FORM_CUTBUDGET2: the entry dialog of one disbursement, opened by
// FORM_CUTBUDGET1 with {sub-activity id, mode, disbursement number}. In add
// mode a save checks the input, then runs the disbursement save of
// movements/disbursement.h (counter, row and paid sum in one transaction,
// balance and limit checked again on the figures as they stand then). In view
// mode it shows a stored disbursement with its inputs locked.
#include "foundation/value.h"
#include "movements/movemententrydialog.h"

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

class FORM_CUTBUDGET2 : public MovementEntryDialog
{
    Q_OBJECT
public:
    FORM_CUTBUDGET2(QWidget *owner, const QStringList &args);

    // Fields, mirrored to the controls of the same names (ACT_ID: the base).
    QDate CUTPAID_DATE() const { return headerDate(); }
    void CUTPAID_DATE(const QDate &date) { setHeaderDate(date); }
    QString CUTPAID_NO() const { return headerNumber(); }
    void CUTPAID_NO(const QString &number) { setHeaderNumber(number); }
    QString SC_ID() const;
    void SC_ID(const QString &id);
    QString SC_NAME() const;
    void SC_NAME(const QString &name);
    QString ITEM() const;
    void ITEM(const QString &text);
    QString REMARK() const;
    void REMARK(const QString &text);
    QString PROCESSTYPE() const; // "1" to "4"
    void PROCESSTYPE(const QString &value);
    QString PAID_GITEM() const; // PGI_ID of the chosen item; empty for none
    void PAID_GITEM(const QString &pgiId);
    Amount INCOME_AMT() const;
    void INCOME_AMT(Amount a);
    Amount CUT_AMT() const;
    void CUT_AMT(Amount a);
    Amount BALANCE_AMT() const;
    void BALANCE_AMT(Amount a);

    QString CSC_ID() const { return m_cscId; }

public slots:
    void FINDSC();
    void SAVE() override;
    void EDITFOCUSCHANGE();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void POSTINIT();
    void DISABLEALLCTRL();

    QLineEdit *m_scId;
    QPushButton *m_findSc;
    QLineEdit *m_scName;
    QLineEdit *m_item;
    QLineEdit *m_remark;
    QGroupBox *m_processBox;
    QButtonGroup *m_process;
    QComboBox *m_gitem;
    QLineEdit *m_income;
    QLineEdit *m_cut;
    QLineEdit *m_balance;

    // The amount was cut back to the balance as the focus went to the save
    // button: that save shows the cut amount instead of saving it.
    bool m_cutOnSave = false;
    QString m_cscId = QStringLiteral("09000");
};
