#pragma once
// FORM_INCBUDGET2: the entry dialog of one allotment, opened by
// FORM_INCBUDGET1 with {sub-activity id, mode, allotment number}. In add mode
// a save checks the input, then runs the allotment save of
// movements/allotment.h (counter, row and allotment sum in one transaction,
// the limit checked again on the figures as they stand then). In view mode it
// shows a stored allotment with its inputs locked.
#include "foundation/value.h"
#include "movements/movemententrydialog.h"

class QLineEdit;

class FORM_INCBUDGET2 : public MovementEntryDialog
{
    Q_OBJECT
public:
    FORM_INCBUDGET2(QWidget *owner, const QStringList &args);

    // Fields, mirrored to the controls of the same names (ACT_ID: the base).
    QDate INCOME_DATE() const { return headerDate(); }
    void INCOME_DATE(const QDate &date) { setHeaderDate(date); }
    QString INCOME_NO() const { return headerNumber(); }
    void INCOME_NO(const QString &number) { setHeaderNumber(number); }
    QString ITEM() const;
    void ITEM(const QString &text);
    Amount INCOME_AMT() const;
    void INCOME_AMT(Amount a);

public slots:
    void SAVE() override;

private:
    void POSTINIT();
    void DISABLEALLCTRL();

    QLineEdit *m_item;
    QLineEdit *m_amount;
};
