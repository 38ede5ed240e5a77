#pragma once
// Driving the movement forms through their widgets in tests: controls by
// name, their texts, button clicks, the rows of a list as shown, and the
// scripted answers of the question boxes.
#include "controls/qz_listview.h"
#include "controls/questionbox.h"
#include "foundation/testing/scripted.h"
#include "movementfixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QPushButton>
#include <QStringList>
#include <QWidget>
#include <QtTest>
#include <functional>

namespace formdriver {

template <class W>
W *child(QWidget *form, const char *name)
{
    W *w = form->findChild<W *>(QLatin1String(name));
    if (!w)
        qFatal("no control %s", name);
    return w;
}

// The text of an edit or a label.
inline QString text(QWidget *form, const char *name)
{
    if (auto *e = form->findChild<QLineEdit *>(QLatin1String(name)))
        return e->text();
    return child<QLabel>(form, name)->text();
}

inline void setText(QWidget *form, const char *name, const QString &value)
{
    child<QLineEdit>(form, name)->setText(value);
}

inline void click(QWidget *form, const char *name) { child<QPushButton>(form, name)->click(); }

inline bool enabled(QWidget *form, const char *name) { return child<QWidget>(form, name)->isEnabled(); }

// Every row of a list, column by column, as shown.
inline QList<QStringList> listRows(QZ_LISTVIEW *list)
{
    QList<QStringList> out;
    for (int r = 0; r < list->model()->rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < list->model()->columnCount(); ++c)
            row << list->model()->index(r, c).data().toString();
        out << row;
    }
    return out;
}

// Answers the next CONFIRMBOX with OK (true) or Cancel (false); before
// answering, `meanwhile` runs (another user's work while the box is open).
inline void answerConfirm(ScriptedSeams &ui, bool ok, const std::function<void()> &meanwhile = {})
{
    ui.modal.expect([ok, meanwhile](QDialog *d) {
        if (meanwhile)
            meanwhile();
        auto *box = static_cast<CONFIRMBOX *>(d);
        ok ? box->OK() : box->CANCEL();
        return d->result();
    });
}

// Lists the documents of the sub-activity `act` in a movement list form and
// makes the row whose first column (its number) is `number` the tracked
// row, with the next question of the form (the cancellation's) answered
// yes; false when no row holds the number.
template <class ListForm>
bool trackDocument(ScriptedSeams &ui, ListForm &form, const QString &act, const QString &number)
{
    setText(&form, "ACT_ID", act);
    click(&form, "FINDACT");
    const QList<QStringList> rows = listRows(form.listItem());
    for (int i = 0; i < rows.size(); ++i)
        if (rows.at(i).first() == number) {
            form.listItem()->ITEMNO(i + 1);
            answerConfirm(ui, true);
            return true;
        }
    return false;
}

// The boxes the movement forms show, as the tests expect them.
inline const QString kMsgIncompleteEntry = QStringLiteral("ใส่ข้อมูลยังไม่ครบ!");
inline const QString kMsgWrongDate = QStringLiteral("ไม่พบข้อมูลที่ต้องการ!");
inline const QString kMsgPastYear = QStringLiteral("ไม่ใช่ปีงบประมาณปัจจุบัน ไม่สามารถบันทึกได้!");
inline const QString kMsgNotFound = QStringLiteral("ไม่พบข้อมูลกิจกรรม!");
inline const QString kMsgAdded = QStringLiteral("ทำการเพิ่มข้อมูลเรียบร้อยแล้ว");
inline const QString kMsgAddFailed = QStringLiteral("ไม่สามารถทำการเพิ่มข้อมูลได้");
inline const QString kMsgInUse = QStringLiteral("มีการใช้ข้อมูลแล้ว ไม่สามารถลบได้!");
inline const QString kMsgCancelled = QStringLiteral("ทำการลบข้อมูลเรียบร้อยแล้ว");
inline const QString kMsgCancelFailed = QStringLiteral("ไม่สามารถทำการลบข้อมูลได้");

// Adds one data row per backend ("sqlite", "postgres"); the callback adds it.
inline void forEachBackend(const std::function<void(const QString &backend)> &addRow)
{
    for (const QString b : {"sqlite", "postgres"})
        addRow(b);
}

// The fixture's databases of a backend with extra rows loaded into DB_MIS1;
// skips the test function when the backend is unavailable, fails it when the
// rows do not load. nullptr then: the caller returns.
inline budgetdb::TestDb *useWith(movtest::MovementDbs &dbs, const QString &backend, const QStringList &rows)
{
    QString error;
    budgetdb::TestDb *db = dbs.use(backend, &error);
    if (!db) {
        if (error.isEmpty())
            QTest::qSkip("PostgreSQL is not available (BUDGET_PG_HOST is not set)", __FILE__, __LINE__);
        else
            QTest::qFail(qPrintable(error), __FILE__, __LINE__);
        return nullptr;
    }
    if (!movtest::run(*db, QStringLiteral("DB_MIS1"), rows, &error)) {
        QTest::qFail(qPrintable(error), __FILE__, __LINE__);
        return nullptr;
    }
    return db;
}

// A whole number read from DB_MIS1 (counts, counters).
inline qint64 count(budgetdb::TestDb *db, const QString &sql) { return db->scalar("DB_MIS1", sql).toLongLong(); }

} // namespace formdriver
