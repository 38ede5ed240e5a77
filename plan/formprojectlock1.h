#pragma once
// FORMPROJECTLOCK1: the switch that closes or opens the recording of all
// projects, the flag Lock1 of mis.ProjectLock1 on DB_MIS2 ("1" closed, "0"
// open). It reads the flag when it opens and writes it into every row of the
// table on BT_SAVE.
#include <QDialog>

class QCheckBox;
class QPushButton;

class FORMPROJECTLOCK1 : public QDialog
{
    Q_OBJECT
public:
    explicit FORMPROJECTLOCK1(QWidget *owner = nullptr);

    bool CHECKBOX1() const;
    void CHECKBOX1(bool checked);

public slots:
    void POSTINIT();
    void BT_SAVE();
    void BT_CLOSE();

private:
    QCheckBox *m_checkBox1;
    QPushButton *m_save;
    QPushButton *m_close;
};
