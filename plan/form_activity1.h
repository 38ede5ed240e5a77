#pragma once
// FORM_ACTIVITY1: one sub-activity of the working budget year.
//
// Created by the budget entry form with five texts: the budget-type line, the
// project line, the main activity's name, the main activity's id (8
// characters) and the id of the sub-activity to edit (empty to add one). The
// sub-activity id is the main activity's id, the two characters typed into
// ACTIVITY_ID and the expense-category code of PAIDSUBTYPE.
//
// OK saves (mis.Activity, and for the budget types in gcGfCodeActTypes also
// mis.gf_Activity and mis.gf_Budget) in one transaction through
// plan::saveActivity (plan/activitysave.h), shows its outcome and closes
// with CHKOK() "1"; CANCEL closes with "0". Every refusal or failure leaves
// the form open.
#include "foundation/value.h"

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

class FORM_ACTIVITY1 : public QDialog
{
    Q_OBJECT
public:
    FORM_ACTIVITY1(QWidget *owner, const QStringList &handOver);

    QString CHKOK() const { return m_cChkOk; }
    QString CEDITLOCK() const { return m_cEditLock; }
    QString CACTTYPE_ID() const { return m_cActTypeId; }

    // The GF source-of-funds code of a budget year and an expense category
    // (plan/activitysave.h).
    static QString gfFundCode(const QString &budgetYear, const QString &category);

    // Field properties over the controls of the same name.
    QString ACTIVITY_ID() const;
    void ACTIVITY_ID(const QString &v);
    QString PAIDSUBTYPE() const;           // the chosen category's code
    void PAIDSUBTYPE(const QString &code);
    QString ACTIVITY_NAME() const;
    void ACTIVITY_NAME(const QString &v);
    double BUDGET_AMT() const;
    void BUDGET_AMT(const Value &v);
    QString BUDGETSUBTYPE() const;         // "0" to "4"
    void BUDGETSUBTYPE(const QString &v);
    QString REMARK() const;
    void REMARK(const QString &v);
    bool MON(int month) const;             // MON1 (January) ... MON12
    void MON(int month, bool planned);
    QString DEP_ID() const;
    void DEP_ID(const QString &v);
    QString FUND_ID() const;
    void FUND_ID(const QString &v);
    QString GF_BUDGET_ID() const;
    void GF_BUDGET_ID(const QString &v);
    QString GF_FUNCTION_ID() const;
    void GF_FUNCTION_ID(const QString &v);
    QString GF_FUND_ID() const;
    void GF_FUND_ID(const QString &v);

    // The spending plan of the month boxes: 12 characters, "1" for a ticked
    // calendar month, January first.
    QString scheduleMonth() const;

public slots:
    void OK();
    void CANCEL();
    void FINDDEP();
    void FINDFUND();
    void EDITFOCUSCHANGE();
    void LOADACTIVITY(const QString &actId);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Lookup;
    void POSTINIT(const QStringList &handOver);
    void find(const Lookup &lookup, QLineEdit *codeEdit, QLabel *nameText);
    void fillCombo(QComboBox *combo, const RowSet &items);
    static void selectValue(QComboBox *combo, const QString &value);

    QLabel *m_msg1;
    QLabel *m_msg2;
    QLabel *m_msg3;
    QLabel *m_leftId;
    QLabel *m_rightId;
    QLineEdit *m_activityId;
    QComboBox *m_paidSubType;
    QLineEdit *m_activityName;
    QLineEdit *m_budgetAmt;
    QComboBox *m_budgetSubType;
    QLineEdit *m_remark;
    QCheckBox *m_months[12] = {}; // by calendar month, January first
    QLineEdit *m_depId;
    QLineEdit *m_fundId;
    QLabel *m_depName;
    QLabel *m_fundName;
    QLineEdit *m_gfBudgetId;
    QLineEdit *m_gfFunctionId;
    QLineEdit *m_gfFundId;

    QString m_cChkOk;
    QString m_cEditLock;
    QString m_cActTypeId;
};
