#pragma once
// Shared set-up of the budget-tree form tests: a working folder with the demo
// databases, the shared state as the main window leaves it after start, the
// scripted seams, and small helpers that drive the widgets.
#include "db/testing/testdb.h"
#include "foundation/dbaccess/connection.h"
#include "foundation/testing/scripted.h"
#include "foundation/value.h"

#include <QList>
#include <QPoint>
#include <QSqlDatabase>
#include <QString>
#include <QtTest>
#include <functional>
#include <memory>

class QTreeWidget;
class QTreeWidgetItem;
class QZ_LISTVIEW;
class QWidget;

using TestRunner = std::function<int(int, char **)>;
QList<TestRunner> &budgetTreeTests();

struct RegisterBudgetTreeTest
{
    explicit RegisterBudgetTreeTest(TestRunner r) { budgetTreeTests().append(std::move(r)); }
};

namespace planenv {

// Resets the shared state to what start-up leaves (working year 2562, the
// GF letter set, the expense categories read from the database).
void resetState(const budgetdb::TestDb &db);

// A value of the first row of a select on DB_MIS1 (invalid when none).
QVariant scalar(const budgetdb::TestDb &db, const QString &sql);
qint64 count(const budgetdb::TestDb &db, const QString &sql);
// Every row of a select on DB_MIS1, values in select order.
RowSet rows(const budgetdb::TestDb &db, const QString &sql);
void exec(const budgetdb::TestDb &db, const QString &sql);

// Types the text into a widget key by key (any script).
void type(QWidget *widget, const QString &text);

// The tree node whose code (the text before the first blank) is given.
QTreeWidgetItem *node(QTreeWidget *tree, const QString &code);
// Double-clicks a node, or a row (1-based) of a list.
void doubleClick(QTreeWidget *tree, QTreeWidgetItem *item);
void click(QTreeWidget *tree, QTreeWidgetItem *item);
void doubleClickRow(QZ_LISTVIEW *list, int row);
// The row (1-based) whose first column is the text; 0 when none.
int rowOf(QZ_LISTVIEW *list, const QString &firstColumn);
// The values of the first column of every row.
QStringList firstColumn(QZ_LISTVIEW *list);

// Another user's transaction on DB_MIS1 that holds what its statements lock,
// under a lock wait limit of lockWaitMs for the program's own connections
// (their idle ones dropped, so that the limit reaches them), until release()
// or its end; the limits as they were afterwards.
class HeldByAnother
{
public:
    HeldByAnother(const budgetdb::TestDb &db, int lockWaitMs);
    ~HeldByAnother();
    HeldByAnother(const HeldByAnother &) = delete;
    HeldByAnother &operator=(const HeldByAnother &) = delete;
    // Runs the statements (the first one BEGIN ...); false, with the failed
    // one in *failed, when one did not run.
    bool hold(const QStringList &statements, QString *failed);
    // Rolls the other transaction back; false when that failed.
    bool release();

private:
    QSqlDatabase m_other;
    dbconn::Limits m_old;
};

} // namespace planenv
