#pragma once
// DIALOG_ACTIVITYTYPE1: the modal dialog in which the user types a new main
// activity's two-character code and name, or renames a main activity.
//
// Its argument holds five values: the budget-type line, the project line,
// the six-character id prefix (budget-type letter + project code), the id of
// the main activity to rename (empty to add) and its current name. After OK
// the result is 1 and READDATA() gives {code as typed, name, id renamed or
// empty}; it is empty otherwise.
#include "foundation/value.h"

#include <QDialog>

class QLabel;
class QLineEdit;

class DIALOG_ACTIVITYTYPE1 : public QDialog
{
    Q_OBJECT
public:
    DIALOG_ACTIVITYTYPE1(QWidget *owner, const QVariantList &argument);

    Row READDATA() const { return m_aDataRet; }
    QString CEDITLOCK() const { return m_cEditLock; }

public slots:
    void OK();
    void CANCEL();

private:
    void POSTINIT(const QVariantList &argument);

    QLabel *m_msg1;
    QLabel *m_msg2;
    QLabel *m_leftId;
    QLineEdit *m_code;
    QLineEdit *m_name;
    QString m_cEditLock;
    Row m_aDataRet;
};
