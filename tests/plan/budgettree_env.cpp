/*
 * Helpers for the budget-tree tests: a registry of test runners filled during static
 * initialization, queries against the DB_MIS1 connection of a test database, and widget drivers
 * that type into, click and double-click tree nodes and list rows. The list helpers count rows
 * from 1 and convert to the model's 0-based index only where a row is clicked. HeldByAnother
 * lowers the lock wait limit, drops idle pooled connections and only then opens its own
 * connection. A transaction begun through hold() therefore blocks the program's connections until
 * release() rolls it back or the destructor restores the old limits.
 */
#include "budgettree_env.h"

#include "controls/qz_listview.h"
#include "foundation/dbaccess/connection.h"
#include "foundation/dbaccess/connectionpool.h"
#include "shell/sharedstate.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QApplication>
#include <QKeyEvent>
#include <QTreeWidget>

QList<TestRunner> &budgetTreeTests()
{
    // Function-local static for the same reason as the admin registry: static registrations
    // elsewhere may run before any other initializer in this file.
    static QList<TestRunner> tests;
    return tests;
}

namespace planenv {

void resetState(const budgetdb::TestDb &db)
{
    shell::resetSharedState();
    SharedState &g = shell::state();
    g.gcGfCodeActTypes = QStringLiteral("1HIJKLRS");
    g.gaPaidSubType = rows(db, QStringLiteral("select PaidSubType_name, PaidSubType_id from mis.PaidSubType"));
}

RowSet rows(const budgetdb::TestDb &db, const QString &sql)
{
    RowSet out;
    QSqlDatabase c = db.open(QStringLiteral("DB_MIS1"));
    {
        QSqlQuery q(c);
        // A failed select only logs a warning and yields an empty set, so the calling test fails
        // on its own comparisons rather than here.
        if (!q.exec(sql))
            qWarning("test query failed: %s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
        while (q.next()) {
            Row r;
            for (int i = 0; i < q.record().count(); ++i)
                r << q.value(i);
            out << r;
        }
    }
    // The query sits in an inner block so it is destroyed before dbconn::close releases the
    // connection it uses.
    dbconn::close(c);
    return out;
}

QVariant scalar(const budgetdb::TestDb &db, const QString &sql)
{
    return db.scalar(QStringLiteral("DB_MIS1"), sql);
}

qint64 count(const budgetdb::TestDb &db, const QString &sql)
{
    return scalar(db, sql).toLongLong();
}

void exec(const budgetdb::TestDb &db, const QString &sql)
{
    QString error;
    // qFail marks the current test as failed but does not return from the caller, so any later
    // statements still run.
    if (!db.exec(QStringLiteral("DB_MIS1"), sql, &error))
        QTest::qFail(qPrintable(QStringLiteral("fixture statement failed: ") + error), __FILE__, __LINE__);
}

void type(QWidget *widget, const QString &text)
{
    for (const QChar ch : text) {
        // Key code 0 with the character as the event text, so characters of any script, Thai
        // included, reach the widget as typed input.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(widget, &release);
    }
}

QTreeWidgetItem *node(QTreeWidget *tree, const QString &code)
{
    QTreeWidgetItemIterator it(tree);
    for (; *it; ++it) {
        // Compares only the text before the first blank; with first-column text "101 Office", the
        // code "101" matches.
        if ((*it)->text(0).section(QLatin1Char(' '), 0, 0) == code)
            return *it;
    }
    return nullptr;
}

static QPoint itemPoint(QTreeWidget *tree, QTreeWidgetItem *item)
{
    // Expands every ancestor and scrolls to the item so it has a real on-screen rectangle; a
    // collapsed or scrolled-away item would not be hit by the click.
    for (QTreeWidgetItem *p = item->parent(); p; p = p->parent())
        p->setExpanded(true);
    tree->scrollToItem(item);
    return tree->visualItemRect(item).center();
}

void doubleClick(QTreeWidget *tree, QTreeWidgetItem *item)
{
    const QPoint p = itemPoint(tree, item);
    // The single click first selects the item, then the double click acts on it.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, p);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, p);
}

void click(QTreeWidget *tree, QTreeWidgetItem *item)
{
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, itemPoint(tree, item));
}

void doubleClickRow(QZ_LISTVIEW *list, int row)
{
    // row is 1-based as in READDATACOL, while the model index is 0-based.
    const QModelIndex index = list->model()->index(row - 1, 0);
    list->scrollTo(index);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
}

int rowOf(QZ_LISTVIEW *list, const QString &firstColumn)
{
    for (int r = 1; r <= list->ITEMCOUNT(); ++r)
        if (list->READDATACOL(r) == firstColumn)
            return r;
    return 0;
}

QStringList firstColumn(QZ_LISTVIEW *list)
{
    QStringList out;
    for (int r = 1; r <= list->ITEMCOUNT(); ++r)
        out << list->READDATACOL(r);
    return out;
}

HeldByAnother::HeldByAnother(const budgetdb::TestDb &db, int lockWaitMs)
    : m_old(dbconn::limits())
{
    dbconn::Limits l = m_old;
    l.lockWaitMs = lockWaitMs;
    dbconn::setLimits(l);
    // Idle pooled connections are dropped so that connections opened later pick up the new lock
    // wait limit; m_other itself is opened only after the change.
    dbconn::forgetIdle();
    dbconn::closeIdle();
    m_other = db.open(QStringLiteral("DB_MIS1"));
}

HeldByAnother::~HeldByAnother()
{
    // Rolling back first frees the other transaction's locks before its connection closes and the
    // old limits come back.
    release();
    dbconn::close(m_other);
    dbconn::setLimits(m_old);
    dbconn::forgetIdle();
    dbconn::closeIdle();
}

bool HeldByAnother::hold(const QStringList &statements, QString *failed)
{
    QSqlQuery q(m_other);
    for (const QString &sql : statements)
        if (!m_other.isOpen() || !q.exec(sql)) {
            *failed = sql;
            return false;
        }
    return true;
}

bool HeldByAnother::release()
{
    if (!m_other.isOpen())
        return false;
    QSqlQuery q(m_other);
    return q.exec(QStringLiteral("ROLLBACK"));
}

} // namespace planenv
