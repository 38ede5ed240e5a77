#pragma once
// Shared set-up of the budget-tree form tests: a working folder with the demo
// databases, the shared state as the main window leaves it after start, the
// scripted seams, and small helpers that drive the widgets.
#include "db/testing/testdb.h"
#include "foundation/testing/scripted.h"
#include "foundation/value.h"

#include <QList>
#include <QPoint>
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

} // namespace planenv
