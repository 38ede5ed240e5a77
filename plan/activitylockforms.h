#pragma once
// The list form and the add dialog that the spending lock list
// (mis.ActivityLock: FORMACTIVITYLOCK1 / FORMACTIVITYLOCK2) and the spending
// unlock list (mis.ActivityUnLock: FORMACTIVITYUNLOCK1 / FORMACTIVITYUNLOCK2)
// share. The two pairs differ only in what ActivityLockKind holds.
//
// The list shows the rows of the table with the sub-activity's name, ordered
// by id; ADD opens the add dialog and reloads the list afterwards; DELETE
// removes every row of the tracked row's id after a Yes/No question. The add
// dialog looks the sub-activity up by id ("?"), checks the entry and inserts
// one row (id, remark, "1"). Every database operation runs on a DB_MIS1 of its
// own; every text value enters the SQL as a QZ_SQLSTRING literal.
#include <QColor>
#include <QDialog>
#include <QSize>
#include <QString>

class QLineEdit;
class QPushButton;
class QZ_LISTVIEW;

struct ActivityLockKind
{
    QString table;          // "mis.ActivityLock" / "mis.ActivityUnLock"
    QString listCaption;
    QSize listSize;         // dialog units
    QString entryCaption;
    QSize entrySize;        // dialog units
    QColor background;      // of both forms and the add dialog's labels

    static ActivityLockKind spendingLock();   // mis.ActivityLock
    static ActivityLockKind spendingUnlock(); // mis.ActivityUnLock
};

class ActivityLockListForm : public QDialog
{
    Q_OBJECT
public:
    QZ_LISTVIEW *list() const { return m_list; }

public slots:
    void POSTINIT();
    void LOADDATAS();
    void ADD();
    void DELETE();
    // The list has already moved its tracked row; nothing more to do here.
    void LISTVIEWKEYDOWN(int key);
    void LISTVIEWMOUSEBUTTONDOUBLECLICK(int row);

protected:
    ActivityLockListForm(QWidget *owner, const QString &className, const ActivityLockKind &kind);
    // The add dialog of this list, owned by the caller.
    virtual QDialog *createEntry() = 0;

private:
    ActivityLockKind m_kind;
    QPushButton *m_add;
    QPushButton *m_delete;
    QZ_LISTVIEW *m_list;
};

class ActivityLockEntryForm : public QDialog
{
    Q_OBJECT
public:
    QString ACT_ID() const;
    void ACT_ID(const QString &value);
    QString ACT_NAME() const;
    void ACT_NAME(const QString &value);
    QString REMARK() const;
    void REMARK(const QString &value);

    bool CHECKVALID();

public slots:
    void POSTINIT();
    void FIND();
    void SAVE();
    void BTCLOSE();

protected:
    ActivityLockEntryForm(QWidget *owner, const QString &className, const ActivityLockKind &kind);

private:
    ActivityLockKind m_kind;
    QLineEdit *m_actId;
    QLineEdit *m_actName;
    QLineEdit *m_remark;
    QPushButton *m_save;
    QPushButton *m_btClose;
    QPushButton *m_find;
};
