#pragma once
// The modal OK/Cancel question dialogs. The caller creates one with its owner
// and the question, shows it through seam::showModal and reads the result:
// 1 for OK, 0 for Cancel (also when the dialog is closed otherwise).
#include <QDialog>

class QLabel;

class OKCANCELBOX : public QDialog
{
    Q_OBJECT
public:
    OKCANCELBOX(QWidget *owner, const QString &question);

    // Creates the box, shows it modally and returns its result.
    static int ask(QWidget *owner, const QString &question);

    QString question() const;

public slots:
    void OK();
    void CANCEL();

private:
    QLabel *m_message;
};

// The same dialog for the confirmations before deleting, cancelling or saving
// without an amount.
class CONFIRMBOX : public OKCANCELBOX
{
    Q_OBJECT
public:
    CONFIRMBOX(QWidget *owner, const QString &question);

    static int ask(QWidget *owner, const QString &question);
};
