#pragma once
// MovementListForm: the base of the three movement list forms
// (FORM_CUTBUDGET1, FORM_INCBUDGET1, FORM_TRANSBUDGET1). It holds
//   - the sub-activity budget header: the id edit ACT_ID with its "?" lookup
//     FINDACT, the six name captions, the six amounts with the remaining
//     balance CHANGEDUE_AMT, and labels 120 to 132;
//   - the list LISTITEM (QZ_LISTVIEW) and the buttons ADD, DETAIL, DEL,
//     PRINT1 (no action) and CLOSE;
//   - the shown sub-activity: the id of the last successful lookup, on which
//     ADD, DETAIL and DEL act whatever the id edit holds by then;
//   - the list-form and entry-dialog protocol (ADD, DETAIL, refresh).
//
// A subclass passes its look (caption, button texts, fonts, grid lines) to
// the constructor, declares its columns in its constructor with
// POSTINIT(columns), and implements:
//   LOADITEM(db)      fill the list of the shown sub-activity, reading
//                     through the lookup's own connection (db);
//   createEntry(args) its entry dialog for {id, mode, number};
//   DEL()             its cancellation (a slot);
// and may override:
//   openDb()          the connection of the lookup (default: the year rule;
//                     the allotment and transfer lists use DB_MIS1);
//   lookupSql(typed)  the select of the lookup (default: mis.v_Activity2 by
//                     working year and id);
//   lookupFound(db, id) / lookupNotFound()  extra work of a lookup (the
//                     disbursement list builds the expense items there).
// After its own successful cancellation a subclass calls refresh().
#include "controls/qz_listview.h"
#include "foundation/dbaccess/db_keld1.h"
#include "foundation/value.h"

#include <QColor>
#include <QDialog>
#include <QFont>
#include <QString>
#include <memory>

class MovementEntryDialog;
class QLabel;
class QLineEdit;
class QPushButton;

class MovementListForm : public QDialog
{
    Q_OBJECT
public:
    struct Look
    {
        QString caption;      // the form's caption
        QString addText;      // button 115
        QString delText;      // button 117
        QFont idAndNamesFont; // id edit 100 and the name captions 102..107
        QFont amountsFont;    // amounts 108..113 and labels 120..132
        QFont buttonsFont;    // the buttons and the list
        bool gridLines = true;
        QColor background = QColor(128, 255, 255); // the form and labels 120..132
        // CordiaUPC 16 everywhere, grid lines on.
        static Look thai(const QString &caption, const QString &addText, const QString &delText);
    };

    // Fields of the header, mirrored to the controls of the same names.
    QString ACT_ID() const;
    void ACT_ID(const QString &id);
    Amount BUDGET_AMT() const;
    void BUDGET_AMT(Amount a);
    Amount INCOME_AMT() const;
    void INCOME_AMT(Amount a);
    Amount TRANSFERIN_AMT() const;
    void TRANSFERIN_AMT(Amount a);
    Amount TRANSFEROUT_AMT() const;
    void TRANSFEROUT_AMT(Amount a);
    Amount PAID_AMT() const;
    void PAID_AMT(Amount a);
    Amount CHANGEDUE_AMT() const;
    void CHANGEDUE_AMT(Amount a);

    // The id of the shown sub-activity; empty when none is shown.
    QString shownActId() const { return m_shownActId; }
    QZ_LISTVIEW *listItem() const { return m_list; }

public slots:
    void FINDACT();
    void ADD();
    void DETAIL();
    virtual void DEL() = 0;
    void CLOSE();
    // The list has tracked the row already (QZ_LISTVIEW); nothing more to do.
    void LISTVIEWKEYDOWN(int key);
    void LISTVIEWMOUSEBUTTONDOUBLECLICK(int row);

protected:
    MovementListForm(QWidget *owner, const QString &className, const Look &look);

    // Declares the list's columns and sets the six amounts to 0.00.
    void POSTINIT(const QVariantList &columns);

    virtual void LOADITEM(DB_KELD1 &db) = 0;
    virtual MovementEntryDialog *createEntry(const QStringList &args) = 0;
    virtual std::unique_ptr<DB_KELD1> openDb() const;
    virtual QString lookupSql(const QString &typedId) const;
    virtual void lookupFound(DB_KELD1 &db, const QString &trimmedId);
    virtual void lookupNotFound();

    // The refresh after a save or cancellation: the shown id goes back into
    // the id edit and the lookup runs again.
    void refresh();

private:
    void openEntry(const QString &mode, const QString &number);
    void setButtonsEnabled(bool on);
    void clearHeader();

    QLineEdit *m_actId;
    QLabel *m_names[6];
    QLineEdit *m_amounts[6];
    QZ_LISTVIEW *m_list;
    QPushButton *m_add;
    QPushButton *m_detail;
    QPushButton *m_del;
    QPushButton *m_print;
    QPushButton *m_close;
    QString m_shownActId;
};
