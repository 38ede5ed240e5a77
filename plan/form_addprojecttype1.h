#pragma once
// FORM_ADDPROJECTTYPE1: adds one project under an output of the plan tree.
//
// Created with the output's three-character code. OK checks the two-digit
// number (01 to 99) and the name, inserts the row of mis.ProjectType and
// closes; READDATA() then gives "<5-character id> <name>". It is empty after
// Cancel, after closing through the frame and while an insert has not
// succeeded.
#include "foundation/value.h"

#include <QDialog>

class QLabel;
class QLineEdit;

class FORM_ADDPROJECTTYPE1 : public QDialog
{
    Q_OBJECT
public:
    FORM_ADDPROJECTTYPE1(QWidget *owner, const Value &outputCode);

    QString READDATA() const { return m_cRetData; }

    // The fields over the edits of the same name.
    QString PROJECTTYPE_ID() const;
    void PROJECTTYPE_ID(const QString &value);
    QString PROJECTTYPE_NAME() const;
    void PROJECTTYPE_NAME(const QString &value);

public slots:
    void OK();
    void CANCEL();

private:
    void POSTINIT(const Value &outputCode);

    QLineEdit *m_id;
    QLineEdit *m_name;
    QLabel *m_leftId;
    QString m_cRetData;
};
