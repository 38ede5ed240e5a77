// The carry-over reservation list and entry dialog through their widgets, on
// the real SQLite and PostgreSQL databases of the fixture: the list, the
// lookup, the five checks, saving the looked-up sub-activity, deleting.
#include "foundation/dbaccess/sqlerrorguard.h"
#include "formdriver.h"
#include "movementfixture.h"
#include "movements/formbbudget1.h"
#include "movements/formbbudget2.h"
#include "shell/sharedstate.h"

#include <QtTest>

using namespace formdriver;
using movtest::kActA;
using movtest::kActB;

namespace {

// The five texts the entry dialog's save can show. Every failing check shows its own box, in the
// order kNoId, kNoLookup, kShortReason, kNoAmount, kOverBalance, so one save may show several.
const QString kNoId = QStringLiteral("ยังไม่ได้ใส่ รหัสกิจกรรม");
const QString kNoLookup = QStringLiteral("ยังไม่ได้กด ? ตรวจสอบรหัสกิจกรรม");
const QString kShortReason = QStringLiteral("ต้องใส่เหตุผลที่ขอกันเหลื่อมปี อย่างน้อย 5 ตัวอักษร");
const QString kNoAmount = QStringLiteral("จำนวนเงินที่ขอกันเลือมปี จะต้องมากว่า 0.00 บาท");
const QString kOverBalance = QStringLiteral("จำนวนเงินที่ขอกันเลือมปี จะต้องไม่เกินยอดเงินคงเหลือ");

// Two reservations of kActA, one of a sub-activity that no longer exists.
const QStringList kReservations = {
    "delete from mis.ActivityBlock1",
    "insert into mis.ActivityBlock1 values ('101001010122', 'ซื้อครุภัณฑ์ไม่ทัน', 850, 300, ' ')",
    "insert into mis.ActivityBlock1 values ('101001010122', 'จ้างเหมาต่อเนื่อง', 850, 100.5, ' ')",
    "insert into mis.ActivityBlock1 values ('109999999999', 'กิจกรรมที่ยุบแล้ว', 10, 5, ' ')",
};



} // namespace

// Each test slot runs once for each backend row of its _data slot. A row whose database `load`
// cannot give ends at once without a check.
class TstReservation : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void list_data();
    void list();
    void lookup_data();
    void lookup();
    void checks_data();
    void checks();
    void saveStoresTheLookedUpSubActivity_data();
    void saveStoresTheLookedUpSubActivity();
    void deleteRemovesTheSubActivitysReservations_data();
    void deleteRemovesTheSubActivitysReservations();

private:
    // Puts kReservations into the backend's database and returns it. Gives null when that backend
    // is not there.
    budgetdb::TestDb *load(const QString &backend);
    movtest::MovementDbs m_dbs;
};

// Readies the fixture's databases once for the whole run. A failure here stops every test, and its
// message tells why.
void TstReservation::initTestCase()
{
    QString error;
    QVERIFY2(m_dbs.init(&error), qPrintable(error));
}

// Clears the program's shared state before each row, so nothing from an earlier form carries over.
void TstReservation::init() { shell::resetSharedState(); }

budgetdb::TestDb *TstReservation::load(const QString &backend) { return useWith(m_dbs, backend, kReservations); }

void TstReservation::list_data()
{
    movtest::addBackendColumn();
    forEachBackend([](const QString &b) { QTest::newRow(qPrintable(b)) << b; });
}

void TstReservation::list()
{
    QFETCH(QString, backend);
    budgetdb::TestDb *db = load(backend);
    if (!db)
        return;
    dbaccess::SqlErrorGuard guard;
    ScriptedSeams ui;
    FORMBBUDGET1 form;
    QCOMPARE(form.windowTitle(), QStringLiteral("การบันทึกการขอกันเงินเหลื่อมปี"));
    // The list is sorted as whole rows so the comparison below does not depend on the order of
    // kActA's two reservations. By text, "100.50" comes before "300.00".
    QList<QStringList> rows = listRows(form.listItem());
    std::sort(rows.begin(), rows.end());
    // Ordered by id; a reservation without its sub-activity still shows.
    QCOMPARE(rows, (QList<QStringList>{{kActA, "จัดซื้อวัสดุการเรียนการสอน", "100.50", "จ้างเหมาต่อเนื่อง", " "},
                                       {kActA, "จัดซื้อวัสดุการเรียนการสอน", "300.00", "ซื้อครุภัณฑ์ไม่ทัน", " "},
                                       {"109999999999", "", "5.00", "กิจกรรมที่ยุบแล้ว", " "}}));
    // This reads the form's own order, not the sorted copy: by id, "109999999999" comes after
    // kActA.
    QCOMPARE(listRows(form.listItem()).last().first(), QStringLiteral("109999999999"));
    // The fifth column, the reservation's mark (" " in every seeded row), is kept out of sight.
    QVERIFY(form.listItem()->isColumnHidden(4));
    // Closing the entry dialog without saving reloads the list too.
    QString error;
    // The row is deleted after the list has loaded, so a list of 2 at the end can only come from a
    // reload.
    QVERIFY2(movtest::run(*db, "DB_MIS1", {"delete from mis.ActivityBlock1 where act_id='109999999999'"}, &error),
             qPrintable(error));
    // The scripted modal presses the dialog's close button and hands back the dialog's result, as
    // exec would.
    ui.modal.expect([](QDialog *d) {
        click(d, "BTCLOSE");
        return d->result();
    });
    click(&form, "ADD");
    QCOMPARE(ui.modal.shownClasses, QStringList{"FORMBBUDGET2"});
    QCOMPARE(listRows(form.listItem()).size(), 2);
}

void TstReservation::lookup_data()
{
    movtest::addBackendColumn();
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QStringList>("shown"); // id, name, balance, reason, amount
    forEachBackend([](const QString &b) {
        // Found: the balance is the sub-activity's 850.00, and the reason and amount typed before
        // the lookup are cleared. Not found: one box, the id stays, and the rest is emptied. Empty
        // id: no box, and the typed reason "เหตุผล" and amount "1" stay.
        QTest::newRow(qPrintable(b + ": found"))
            << b << kActA << QStringList()
            << QStringList{kActA, "จัดซื้อวัสดุการเรียนการสอน", "850.00", "", "0.00"};
        QTest::newRow(qPrintable(b + ": not found"))
            << b << "101001019999" << QStringList{"ไม่พบข้อมูล!"} << QStringList{"101001019999", "", "0.00", "", "0.00"};
        QTest::newRow(qPrintable(b + ": empty")) << b << "" << QStringList() << QStringList{"", "", "0.00", "เหตุผล", "1"};
    });
}

void TstReservation::lookup()
{
    QFETCH(QString, backend);
    QFETCH(QString, typed);
    QFETCH(QStringList, boxes);
    QFETCH(QStringList, shown);
    budgetdb::TestDb *db = load(backend);
    if (!db)
        return;
    dbaccess::SqlErrorGuard guard;
    ScriptedSeams ui;
    FORMBBUDGET2 dlg;
    // The reason and amount are typed before the lookup so each row shows whether the lookup
    // resets them.
    setText(&dlg, "REMARK", "เหตุผล");
    setText(&dlg, "BLOCK_AMT", "1");
    setText(&dlg, "ACT_ID", typed);
    click(&dlg, "FIND");
    QCOMPARE(ui.boxes.texts(), boxes);
    QCOMPARE((QStringList{text(&dlg, "ACT_ID"), text(&dlg, "ACT_NAME"), text(&dlg, "BALAN_AMT"), text(&dlg, "REMARK"),
                          text(&dlg, "BLOCK_AMT")}),
             shown);
}

void TstReservation::checks_data()
{
    movtest::addBackendColumn();
    QTest::addColumn<QString>("lookUp"); // the id looked up before; empty: none
    QTest::addColumn<QString>("typed");  // the id box at the save
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QStringList>("boxes");
    forEachBackend([](const QString &b) {
        const auto row = [&](const char *name, const QString &lookUp, const QString &typed, const QString &reason,
                             const QString &amount, const QStringList &boxes) {
            QTest::newRow(qPrintable(b + ": " + name)) << b << lookUp << typed << reason << amount << boxes;
        };
        // 0.00 is not above a balance of 0.00: four boxes, not five.
        row("never filled", "", "", "", "0.00", {kNoId, kNoLookup, kShortReason, kNoAmount});
        // The balance is still 0.00 without a lookup, so 10 is over it and kOverBalance shows as
        // well.
        row("no lookup", "", kActA, "เหตุผลยาว", "10", {kNoLookup, kOverBalance});
        // The lookup of kActA left a balance of 850.00, and 10 is within it. Only the changed id
        // is reported.
        row("id changed after the lookup", kActA, kActB, "เหตุผลยาว", "10", {kNoLookup});
        // Trimmed, the reason is 4 characters, one short of the 5 needed.
        row("reason of 4 characters, blanks around", kActA, kActA, "  กขคง  ", "10", {kShortReason});
        row("negative amount", kActA, kActA, "เหตุผลยาว", "-1", {kNoAmount});
        // 850.01 is 85001 satang against a balance of 85000.
        row("a satang above the balance", kActA, kActA, "เหตุผลยาว", "850.01", {kOverBalance});
    });
}

void TstReservation::checks()
{
    QFETCH(QString, backend);
    QFETCH(QString, lookUp);
    QFETCH(QString, typed);
    QFETCH(QString, reason);
    QFETCH(QString, amount);
    QFETCH(QStringList, boxes);
    budgetdb::TestDb *db = load(backend);
    if (!db)
        return;
    dbaccess::SqlErrorGuard guard;
    ScriptedSeams ui;
    FORMBBUDGET2 dlg;
    // The id box is typed over after the lookup, so the dialog must tell that the id it checked is
    // not the one being saved.
    if (!lookUp.isEmpty()) {
        setText(&dlg, "ACT_ID", lookUp);
        click(&dlg, "FIND");
    }
    setText(&dlg, "ACT_ID", typed);
    setText(&dlg, "REMARK", reason);
    setText(&dlg, "BLOCK_AMT", amount);
    click(&dlg, "SAVE");
    QCOMPARE(ui.boxes.texts(), boxes);
    // A refused save leaves the dialog open with no accept. The table still holds only its 3
    // seeded rows.
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
    QCOMPARE(count(db, "select count(*) from mis.ActivityBlock1"), 3);
}

void TstReservation::saveStoresTheLookedUpSubActivity_data()
{
    movtest::addBackendColumn();
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("amount");
    // Both are in satang. 850.00 is 85000, the whole balance, which is accepted because it is not
    // above it.
    QTest::addColumn<qint64>("balance");
    QTest::addColumn<qint64>("stored");
    forEachBackend([](const QString &b) {
        QTest::newRow(qPrintable(b + ": 5 characters, the whole balance"))
            << b << kActA << "  กขคงจ  " << "850.00" << qint64(85000) << qint64(85000);
        // kActB's balance is 63,000.00 (6300000 satang). "1,000.50" must be read past its comma as
        // 100050.
        QTest::newRow(qPrintable(b + ": thousands separator"))
            << b << kActB << "เหตุผลยาว" << "1,000.50" << qint64(6300000) << qint64(100050);
    });
}

void TstReservation::saveStoresTheLookedUpSubActivity()
{
    QFETCH(QString, backend);
    QFETCH(QString, id);
    QFETCH(QString, reason);
    QFETCH(QString, amount);
    QFETCH(qint64, balance);
    QFETCH(qint64, stored);
    budgetdb::TestDb *db = load(backend);
    if (!db)
        return;
    QString error;
    // The table is emptied first so each single-value select below reads the row this dialog
    // saved.
    QVERIFY2(movtest::run(*db, "DB_MIS1", {"delete from mis.ActivityBlock1"}, &error), qPrintable(error));
    dbaccess::SqlErrorGuard guard;
    ScriptedSeams ui;
    FORMBBUDGET1 form;
    ui.modal.expect([&](QDialog *d) {
        setText(d, "ACT_ID", id);
        click(d, "FIND");
        setText(d, "REMARK", reason);
        setText(d, "BLOCK_AMT", amount);
        click(d, "SAVE");
        return d->result();
    });
    click(&form, "ADD");
    // A valid save shows no box at all.
    QVERIFY(ui.boxes.shown.isEmpty());
    QCOMPARE(count(db, "select count(*) from mis.ActivityBlock1"), 1);
    const QString row = "select %1 from mis.ActivityBlock1";
    QCOMPARE(db->scalar("DB_MIS1", row.arg("Act_Id")).toString(), id);
    // The reason is stored trimmed: "  กขคงจ  " is kept as its 5 characters.
    QCOMPARE(db->scalar("DB_MIS1", row.arg("Remark")).toString(), reason.trimmed());
    QCOMPARE(movtest::satang(db->scalar("DB_MIS1", row.arg("Balan_Amt"))), balance);
    QCOMPARE(movtest::satang(db->scalar("DB_MIS1", row.arg("Block_Amt"))), stored);
    QCOMPARE(db->scalar("DB_MIS1", row.arg("Chk")).toString(), QStringLiteral(" "));
    // The list reloads after the dialog closes.
    QCOMPARE(listRows(form.listItem()).size(), 1);
}

void TstReservation::deleteRemovesTheSubActivitysReservations_data()
{
    movtest::addBackendColumn();
    // `tracked` is the list row given to ITEMNO, counted from 1, with -1 meaning no row chosen.
    // `yes` is the answer to the confirmation, and `left` is the number of rows left in the table
    // and the list.
    QTest::addColumn<int>("tracked");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<int>("left");
    forEachBackend([](const QString &b) {
        // Yes deletes both kActA rows and leaves only the orphan. No keeps all 3. With no row
        // chosen, only the warning shows and the queued answer is never asked for.
        QTest::newRow(qPrintable(b + ": yes")) << b << 1 << true << QStringList() << 1;
        QTest::newRow(qPrintable(b + ": no")) << b << 1 << false << QStringList() << 3;
        QTest::newRow(qPrintable(b + ": no chosen row")) << b << -1 << true << QStringList{"ท่านยังไม่ได้เลือกรายการ"} << 3;
    });
}

void TstReservation::deleteRemovesTheSubActivitysReservations()
{
    QFETCH(QString, backend);
    QFETCH(int, tracked);
    QFETCH(bool, yes);
    QFETCH(QStringList, boxes);
    QFETCH(int, left);
    budgetdb::TestDb *db = load(backend);
    if (!db)
        return;
    dbaccess::SqlErrorGuard guard;
    ScriptedSeams ui;
    // The answer is queued before the form exists, so the confirmation box finds it waiting.
    ui.boxes.yesNoAnswers << yes;
    FORMBBUDGET1 form;
    // Row 1 is one of kActA's two reservations: both go.
    form.listItem()->ITEMNO(tracked);
    click(&form, "DELETE");
    // The confirmation comes before any further box, but only when a row was chosen.
    QCOMPARE(ui.boxes.texts(), tracked > 0 ? QStringList{"คุณต้องการลบข้อมูลนี้หรือไม่?"} + boxes : boxes);
    if (tracked > 0)
        QCOMPARE(ui.boxes.shown.first().caption, QStringLiteral("ขอคำยืนยัน"));
    QCOMPARE(count(db, "select count(*) from mis.ActivityBlock1"), left);
    // The list is reloaded to match the table after the delete, or after the delete is declined.
    QCOMPARE(listRows(form.listItem()).size(), left);
}

QTEST_MAIN(TstReservation)
#include "tst_reservation.moc"
