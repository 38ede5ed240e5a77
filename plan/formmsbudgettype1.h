#pragma once
// FORMMSBUDGETTYPE1: the administrators' editor of mis.BudgetType.
//
// The whole table is loaded into an in-memory row store and shown in an
// editable grid. Adding (through FORMMSBUDGETTYPE2), editing a cell and
// deleting change only the store and append entries to the change log
// ABCOMMAND (the add dialog refuses a code that the grid or the table holds
// already; a cell edit is logged against the record it was opened on):
//     "A<n>"      record n was added
//     "E<n>,<f>"  field f (1..4) of record n was edited
//     "D<n>"      record n was deleted (the record stays in the store, marked)
// SAVE replays the log, in order, as one statement batch on DB_MIS1: all of it
// or nothing. Each statement carries the record's values as they stand when
// SAVE runs. On success the log is emptied and the store packed; on failure
// both stay as they were, so the next SAVE replays the same log from the start.
//
// Only the user codes "00000" and "ADMIN" (in any letter case) may open it.
//
// When the table cannot be read at opening, the grid starts empty and the
// box of foundation/dbaccess/readfailure.h says why; PRINT then shows that
// box again instead of printing the grid, which is no list of the table.
#include "foundation/value.h"

#include <QDialog>
#include <QStringList>

#include <memory>

class DB_KELD1;
class QPushButton;
class QTableView;
class RowStore;
class RowStoreModel;

class FORMMSBUDGETTYPE1 : public QDialog
{
    Q_OBJECT
public:
    explicit FORMMSBUDGETTYPE1(QWidget *owner = nullptr);
    ~FORMMSBUDGETTYPE1() override;

    // The cell-edit event of the grid. editMode 1: an edit opens on the
    // column (view index) of the current record; 3: the edit ended with
    // editText in the edit control and is logged against the record it was
    // opened on. Other modes do nothing.
    void CELLEDIT(int editMode, int column, const QString &editText = QString());
    // Whether the form may close now (asks when changes are pending).
    bool QUERYCLOSE();

    QStringList ABCOMMAND() const { return m_abCommand; }
    QString UEDITDATA() const { return m_uEditData; }
    RowStore *rowStore() const { return m_store.get(); }
    QTableView *grid() const { return m_grid; }
    // True when the user may not use the editor (the form closed at once).
    bool refused() const { return m_refused; }
    // The statements of the last SAVE that ran a batch, in order; the values
    // of the INSERTs shown as the literals they stand for.
    QStringList lastBatch() const { return m_lastBatch; }

    // A refused form does not show itself.
    int exec() override;
    // Every close passes QUERYCLOSE.
    void done(int result) override;

    // The user codes that may open the editor.
    static bool isAdministrator(const QString &userId);

public slots:
    void POSTINIT();
    void ADDNEW();
    void DELETE();
    void PRINT();
    void SAVE();
    void BTCLOSE();

private:
    int currentRecNo() const;
    // Whether a new budget type may not take the code: a record of the grid
    // holds it, or the table does (unless the grid deletes it first).
    bool codeTaken(const QString &code) const;
    void makeCurrent(int recNo);
    void replay(DB_KELD1 &db);

    QTableView *m_grid;
    QPushButton *m_addNew;
    QPushButton *m_delete;
    QPushButton *m_print;
    QPushButton *m_save;
    QPushButton *m_btClose;
    std::unique_ptr<RowStore> m_store;
    RowStoreModel *m_model = nullptr;
    QStringList m_abCommand;
    QString m_uEditData;
    int m_editRecNo = 0; // the record whose cell edit is open
    QStringList m_lastBatch;
    bool m_refused = false;
    // Why the table could not be read when the form opened (empty: it was).
    QString m_readFailure;
};
