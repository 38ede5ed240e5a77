// The spending lock and unlock lists through their widgets, against a year
// database with a few sub-activities: the list, the add dialog with each refusal, and the delete.
#include "admin_tests.h"

#include "controls/qz_listview.h"
#include "db/testing/testdb.h"
#include "foundation/dbaccess/sqlerrorguard.h"
#include "foundation/testing/scripted.h"
#include "plan/formactivitylock1.h"
#include "plan/formactivitylock2.h"
#include "plan/formactivityunlock1.h"
#include "plan/formactivityunlock2.h"
#include "shell/sharedstate.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>

#include <memory>

using budgetdb::TestDb;

namespace {

// The table, form class names and captions that differ between the lock and unlock variants, so
// that one set of tests covers both forms.
struct Kind
{
    QString table;
    QString listClass;
    QString entryClass;
    QString listCaption;
    QString entryCaption;
};

Kind kindOf(bool unlock)
{
    if (unlock)
        return {QStringLiteral("mis.ActivityUnLock"), QStringLiteral("FORMACTIVITYUNLOCK1"),
                QStringLiteral("FORMACTIVITYUNLOCK2"), QStringLiteral("บันทึกการเปิดให้ใช้งบประมาณตามกิจกรรม"),
                QStringLiteral("รายการกิจกรรมที่ต้องการเปิด")};
    return {QStringLiteral("mis.ActivityLock"), QStringLiteral("FORMACTIVITYLOCK1"),
            QStringLiteral("FORMACTIVITYLOCK2"), QStringLiteral("รายการงดการใช้เงิน"),
            QStringLiteral("รายการกิจกรรมที่ต้องการ Lock")};
}

// Both list forms are returned as ActivityLockListForm, which exposes list() for the checks.
std::unique_ptr<ActivityLockListForm> openList(bool unlock)
{
    if (unlock)
        return std::make_unique<FORMACTIVITYUNLOCK1>();
    return std::make_unique<FORMACTIVITYLOCK1>();
}

// The table's rows as "id|remark|stt", sorted.
QStringList tableRows(const TestDb &db, const QString &table)
{
    QSqlDatabase c = db.open(QStringLiteral("DB_MIS1"));
    QStringList rows;
    {
        QSqlQuery q(c);
        q.exec(QStringLiteral("select Act_Id,Remark,Lock_Stt from ") + table);
        while (q.next())
            rows << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString()}.join(
                QLatin1Char('|'));
    }
    dbconn::close(c);
    // Sorted so that comparisons do not depend on the order the table returns rows in.
    rows.sort();
    return rows;
}

// The list's rows as "id|name|remark|stt".
QStringList listRows(QZ_LISTVIEW *list)
{
    QStringList rows;
    // ITEMCOUNT and READDATA count rows from 1; the cells of each row are joined in column order,
    // including the hidden status column.
    for (int n = 1; n <= list->ITEMCOUNT(); ++n) {
        QStringList cells;
        for (const Value &v : list->READDATA(n))
            cells << v.toString();
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

// Covers the lock and unlock list forms: the list contents, adding through the entry dialog with
// each refusal, and deleting the tracked row. Each test builds its own empty SQLite database.
class TstActivityLock : public QObject
{
    Q_OBJECT

    QString m_id;   // a sub-activity id of the demo year
    QString m_name; // its name
    QString m_id2;  // another one

    // Sub-activities of the year database: two of this year, one recorded for
    // two budget years (1SHORT) and one with a short id (1TRIM).
    bool prepare(TestDb &db)
    {
        // 1SHORT is inserted for both 2561 and 2562, which list() expects to appear twice.
        // prepare() returns false at the first failed insert, and otherwise returns db.ok().
        m_id = QStringLiteral("10110101101");
        m_id2 = QStringLiteral("20220202202");
        m_name = QStringLiteral("จัดซื้อวัสดุสำนักงาน");
        const QStringList rows = {"'2562','" + m_id + "','" + m_name + "'",
                                  "'2562','" + m_id2 + "','ค่าเดินทางไปราชการ'",
                                  "'2562','1SHORT','สั้น'", "'2561','1SHORT','สั้นเก่า'", "'2562','1TRIM','ตัด'"};
        for (const QString &values : rows)
            if (!db.exec("DB_MIS1", "insert into mis.Activity (Budget_Year,Act_Id,Act_Name) values (" + values + ")"))
                return false;
        return db.ok();
    }

    QString fill(QString text) const
    {
        // @ID2 is replaced before @ID; in the other order, "@ID2" would become the first id
        // followed by "2".
        return text.replace(QLatin1String("@ID2"), m_id2)
            .replace(QLatin1String("@ID"), m_id)
            .replace(QLatin1String("@NAME"), m_name);
    }

private slots:
    void init() { shell::resetSharedState(); }

    void list_data()
    {
        QTest::addColumn<bool>("unlock");
        QTest::newRow("lock") << false;
        QTest::newRow("unlock") << true;
    }

    void list()
    {
        QFETCH(bool, unlock);
        const Kind kind = kindOf(unlock);
        TestDb db(TestDb::SQLite, TestDb::Empty);
        BUDGETDB_REQUIRE(db);
        QVERIFY(prepare(db));
        // The rows go in out of id order and include 0NOTANID, which has no mis.Activity row, so
        // the test can check both the form's ordering and its missing names.
        QVERIFY(db.exec("DB_MIS1", "insert into " + kind.table + " values ('" + m_id2 + "','ปิดปลายปี','1')"));
        QVERIFY(db.exec("DB_MIS1", "insert into " + kind.table + " values ('0NOTANID','-','1')"));
        QVERIFY(db.exec("DB_MIS1", "insert into " + kind.table + " values ('" + m_id + "','หยุด','1')"));
        QVERIFY(db.exec("DB_MIS1", "insert into " + kind.table + " values ('1SHORT','สองปี','1')"));
        // The name the list should show for m_id2, read back from the database instead of repeated
        // here.
        const QString name2 =
            db.scalar("DB_MIS1", "select min(Act_Name) from mis.Activity where Act_Id='" + m_id2 + "'").toString();
        dbaccess::SqlErrorGuard sqlGuard;
        ScriptedSeams ui;

        auto form = openList(unlock);
        QCOMPARE(form->objectName(), kind.listClass);
        QCOMPARE(form->windowTitle(), kind.listCaption);
        // Ordered by id; an id without a sub-activity has no name; an id of
        // two budget years shows once for each.
        const QStringList rows = listRows(form->list());
        QStringList ids;
        for (const QString &r : rows)
            ids << r.section(QLatin1Char('|'), 0, 0);
        // The order and the contents are checked separately: the ids must already be sorted as
        // shown, while the full rows are compared after sorting both sides.
        QStringList ordered = ids;
        ordered.sort();
        QCOMPARE(ids, ordered);
        // 0NOTANID gets an empty name column; 1SHORT appears once for each budget year, each time
        // with that year's name.
        QStringList expected = {"0NOTANID||-|1", m_id + "|" + m_name + "|หยุด|1",
                                m_id2 + "|" + name2 + "|ปิดปลายปี|1", "1SHORT|สั้น|สองปี|1",
                                "1SHORT|สั้นเก่า|สองปี|1"};
        expected.sort();
        QStringList sorted = rows;
        sorted.sort();
        QCOMPARE(sorted, expected);
        // The fourth column (index 3, the status shown as "1" in each row) must be hidden in the
        // list.
        QVERIFY(form->list()->isColumnHidden(3));
        QVERIFY(ui.boxes.shown.isEmpty());
    }

    void add_data()
    {
        QTest::addColumn<bool>("unlock");
        QTest::addColumn<QString>("typedId");
        QTest::addColumn<bool>("find");
        QTest::addColumn<QString>("idAfterFind");
        QTest::addColumn<QString>("remark");
        QTest::addColumn<bool>("present");      // the id is in the table already
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("shownId");   // the id edit after FIND
        QTest::addColumn<QString>("shownName"); // the name edit after FIND
        QTest::addColumn<QString>("shownRemark"); // the remark edit after SAVE
        QTest::addColumn<QString>("saved");     // the new row, empty when none

        // Every case runs for both forms; @ID, @ID2 and @NAME in the data are replaced through
        // fill() at run time.
        for (bool unlock : {false, true}) {
            const char *k = unlock ? "unlock" : "lock";
            // With an empty id, both messages appear, and after SAVE the remark edit shows "-".
            QTest::addRow("%s: id and name empty", k)
                << unlock << "" << false << "" << "" << false
                << QStringList{"ยังไม่ได้ใส่ รหัสกิจกรรม", "ยังไม่ได้กด ? ตรวจสอบรหัสกิจกรรม"} << "" << "" << "-" << "";
            QTest::addRow("%s: not looked up", k)
                << unlock << "@ID" << false << "" << "ก" << false
                << QStringList{"ยังไม่ได้กด ? ตรวจสอบรหัสกิจกรรม"} << "@ID" << "" << "ก" << "";
            QTest::addRow("%s: lookup without a row", k)
                << unlock << "NOSUCHID" << true << "" << "ก" << false
                << QStringList{"ไม่พบข้อมูล!", "ยังไม่ได้กด ? ตรวจสอบรหัสกิจกรรม"} << "NOSUCHID" << "" << "ก" << "";
            // The lookup and the saved row use the trimmed id and remark, while the remark edit
            // still shows the blanks as typed.
            QTest::addRow("%s: blanks trimmed in lookup and insert", k)
                << unlock << "  1TRIM  " << true << "" << "  หยุดจ่าย  " << false << QStringList{} << "1TRIM"
                << "ตัด" << "  หยุดจ่าย  " << "1TRIM|หยุดจ่าย|1";
            QTest::addRow("%s: empty remark becomes -", k)
                << unlock << "@ID" << true << "" << "  " << false << QStringList{} << "@ID" << "@NAME" << "-"
                << "@ID|-|1";
            QTest::addRow("%s: apostrophe stored as typed", k)
                << unlock << "@ID" << true << "" << "it's" << false << QStringList{} << "@ID" << "@NAME" << "it's"
                << "@ID|it's|1";
            // The id edited after FIND is the one saved: the row gets @ID2, while the name shown
            // stays the one looked up for @ID.
            QTest::addRow("%s: id changed after the lookup", k)
                << unlock << "@ID" << true << "@ID2" << "x" << false << QStringList{} << "@ID" << "@NAME" << "x"
                << "@ID2|x|1";
            // An id already in the table makes the insert fail, so the dialog shows the save
            // error, is rejected and leaves the table unchanged.
            QTest::addRow("%s: id already in the list", k)
                << unlock << "@ID" << true << "" << "x" << true << QStringList{"ไม่สามารถบันทึกข้อมูลได้!"} << "@ID"
                << "@NAME" << "x" << "";
        }
    }

    void add()
    {
        QFETCH(bool, unlock);
        QFETCH(QString, typedId);
        QFETCH(bool, find);
        QFETCH(QString, idAfterFind);
        QFETCH(QString, remark);
        QFETCH(bool, present);
        QFETCH(QStringList, messages);
        QFETCH(QString, shownId);
        QFETCH(QString, shownName);
        QFETCH(QString, shownRemark);
        QFETCH(QString, saved);
        const Kind kind = kindOf(unlock);
        TestDb db(TestDb::SQLite, TestDb::Empty);
        BUDGETDB_REQUIRE(db);
        QVERIFY(prepare(db));
        QStringList before;
        // present seeds a row for m_id so that the form's insert collides with it.
        if (present) {
            QVERIFY(db.exec("DB_MIS1", "insert into " + kind.table + " values ('" + m_id + "','เดิม','1')"));
            before << m_id + "|เดิม|1";
        }
        dbaccess::SqlErrorGuard sqlGuard;
        // The duplicate makes the form's insert fail once, and the guard is told to expect that
        // single SQL error.
        if (present)
            sqlGuard.expect(1);
        ScriptedSeams ui;
        auto form = openList(unlock);

        QString idSeen, nameSeen, remarkSeen, entryClass, entryCaption;
        int result = -1;
        // The scripted handler drives the entry dialog that ADD opens. It returns -1 early when a
        // field is missing or the name edit is editable, which makes the later comparisons fail.
        ui.modal.expect([&](QDialog *d) {
            entryClass = d->objectName();
            entryCaption = d->windowTitle();
            auto *id = d->findChild<QLineEdit *>(QStringLiteral("ACT_ID"));
            auto *name = d->findChild<QLineEdit *>(QStringLiteral("ACT_NAME"));
            auto *rem = d->findChild<QLineEdit *>(QStringLiteral("REMARK"));
            if (!id || !name || !rem || !name->isReadOnly())
                return -1;
            id->setText(fill(typedId));
            rem->setText(remark);
            if (find)
                QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("FIND")), Qt::LeftButton);
            // Captured after FIND but before any id change, to record what the lookup put in the
            // edits.
            idSeen = id->text();
            nameSeen = name->text();
            if (!idAfterFind.isEmpty())
                id->setText(fill(idAfterFind));
            QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("SAVE")), Qt::LeftButton);
            // Read after SAVE, because saving turns an empty or blank remark into "-" in the edit.
            remarkSeen = rem->text();
            result = d->result();
            return result;
        });
        CLICK(form.get(), "ADD");
        // ADD must open exactly one modal dialog, which uses up the single expectation.
        QCOMPARE(ui.modal.pending(), 0);
        QCOMPARE(entryClass, kind.entryClass);
        QCOMPARE(entryCaption, kind.entryCaption);
        QCOMPARE(ui.boxes.texts(), messages);
        QCOMPARE(idSeen, fill(shownId));
        QCOMPARE(nameSeen, fill(shownName));
        QCOMPARE(remarkSeen, shownRemark);
        // The dialog is accepted exactly when the case expects a saved row.
        QCOMPARE(result, int(saved.isEmpty() ? QDialog::Rejected : QDialog::Accepted));
        QStringList after = before;
        if (!saved.isEmpty())
            after << fill(saved);
        after.sort();
        // The table must hold the seeded row, if there is one, plus the newly saved row.
        QCOMPARE(tableRows(db, kind.table), after);
        // The list is reloaded after the dialog, saved or not.
        QCOMPARE(form->list()->ITEMCOUNT(), after.size());
    }

    void remove_data()
    {
        QTest::addColumn<bool>("unlock");
        QTest::newRow("lock") << false;
        QTest::newRow("unlock") << true;
    }

    void remove()
    {
        QFETCH(bool, unlock);
        const Kind kind = kindOf(unlock);
        TestDb db(TestDb::SQLite, TestDb::Empty);
        BUDGETDB_REQUIRE(db);
        QVERIFY(prepare(db));
        for (const QString &id : {QStringLiteral("A1"), QStringLiteral("A2"), QStringLiteral("A3")})
            QVERIFY(db.exec("DB_MIS1", "insert into " + kind.table + " values ('" + id + "','r','1')"));
        dbaccess::SqlErrorGuard sqlGuard;
        ScriptedSeams ui;
        auto form = openList(unlock);
        form->show();
        QZ_LISTVIEW *list = form->list();
        // A1 to A3 have no mis.Activity rows, so the list shows them with empty names, as the
        // final "A1||r|1" check confirms.
        QCOMPARE(list->ITEMCOUNT(), 3);

        // No tracked row: only the list's own message; a single click tracks nothing.
        CLICK(form.get(), "DELETE");
        QCOMPARE(ui.boxes.texts(), QStringList{QStringLiteral("ท่านยังไม่ได้เลือกรายการ")});
        QCOMPARE(ui.boxes.shown.first().kind, seam::BoxKind::Error);

        // A double click tracks the second row; No deletes nothing.
        ui.boxes.clear();
        // Model row 1 is list row 2, because ITEMNO counts from 1.
        const QPoint second = list->visualRect(list->model()->index(1, 0)).center();
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, second);
        QCOMPARE(list->ITEMNO(), 2);
        // yesNoAnswers are used in order, one answer for each confirmation box.
        ui.boxes.yesNoAnswers << false;
        CLICK(form.get(), "DELETE");
        QCOMPARE(ui.boxes.texts(), QStringList{QStringLiteral("คุณต้องการลบข้อมูลนี้หรือไม่?")});
        QCOMPARE(ui.boxes.shown.first().caption, QStringLiteral("ขอคำยืนยัน"));
        QCOMPARE(ui.boxes.shown.first().kind, seam::BoxKind::YesNo);
        QCOMPARE(tableRows(db, kind.table).size(), 3);

        // Yes deletes the tracked id; the list is reloaded and the tracked
        // number stays, so the next Delete asks about the row now there.
        ui.boxes.yesNoAnswers << true << true;
        // Deletes A2, then the row that has moved up to number 2, A3; the tracked number stays at
        // 2 across each reload.
        CLICK(form.get(), "DELETE");
        QCOMPARE(tableRows(db, kind.table), (QStringList{"A1|r|1", "A3|r|1"}));
        QCOMPARE(list->ITEMCOUNT(), 2);
        QCOMPARE(list->ITEMNO(), 2);
        CLICK(form.get(), "DELETE");
        QCOMPARE(tableRows(db, kind.table), QStringList{"A1|r|1"});
        QCOMPARE(listRows(list), QStringList{"A1||r|1"});

        // The tracked number is now past the last row: nothing is tracked.
        ui.boxes.clear();
        // With one row left, tracked number 2 is past the end, so the delete reports that nothing
        // is selected.
        CLICK(form.get(), "DELETE");
        QCOMPARE(ui.boxes.texts(), QStringList{QStringLiteral("ท่านยังไม่ได้เลือกรายการ")});
    }

    void removeFailure()
    {
        TestDb db(TestDb::SQLite, TestDb::Empty);
        BUDGETDB_REQUIRE(db);
        QVERIFY(prepare(db));
        QVERIFY(db.exec("DB_MIS1", "insert into mis.ActivityLock values ('A1','r','1')"));
        dbaccess::SqlErrorGuard sqlGuard;
        ScriptedSeams ui;
        FORMACTIVITYLOCK1 form;
        // Tracks row 1 directly without a click, then the row is deleted behind the form's back.
        form.list()->ITEMNO(1);
        // Someone else removed the row meanwhile: the delete changes nothing.
        QVERIFY(db.exec("DB_MIS1", "delete from mis.ActivityLock"));
        ui.boxes.yesNoAnswers << true;
        CLICK(&form, "DELETE");
        QCOMPARE(ui.boxes.texts(),
                 (QStringList{QStringLiteral("คุณต้องการลบข้อมูลนี้หรือไม่?"), QStringLiteral("ไม่สามารถลบข้อมูลได้!")}));
        // After a failed delete the list is not reloaded and still shows the vanished row.
        QCOMPARE(form.list()->ITEMCOUNT(), 1); // not reloaded
    }
};

} // namespace

// Registers the class with the shared admin test executable, whose main() runs it with the others.
ADMIN_TEST(TstActivityLock)
#include "tst_activitylock.moc"
