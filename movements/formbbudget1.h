#pragma once
// FORMBBUDGET1: the list of all carry-over reservations (menu command 22588).
// It adds reservations through FORMBBUDGET2 and deletes them; a deletion
// removes every reservation of the chosen row's sub-activity. Reservations
// carry no budget year and live in the current database (DB_MIS1).
#include <QDialog>

class QPushButton;
class QZ_LISTVIEW;

class FORMBBUDGET1 : public QDialog
{
    Q_OBJECT
public:
    explicit FORMBBUDGET1(QWidget *owner = nullptr);

    QZ_LISTVIEW *listItem() const { return m_list; }

public slots:
    void LOADDATAS();
    void ADD();
    void DELETE();
    // The list has tracked the row already (QZ_LISTVIEW); nothing more to do.
    void LISTVIEWKEYDOWN(int key);
    void LISTVIEWMOUSEBUTTONDOUBLECLICK(int row);

private:
    void POSTINIT();

    QPushButton *m_add;
    QPushButton *m_delete;
    QZ_LISTVIEW *m_list;
};
