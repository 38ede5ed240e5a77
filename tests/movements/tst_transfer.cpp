// The transfer list and entry forms through their widgets, on the real
// SQLite and PostgreSQL databases of the fixture: the two blocks of the list,
// add with each refusal, the numbers and the sums of both sides, the
// receiving lookup, view mode, cancellation from the sender's list.
#include "foundation/dbaccess/sqlerrorguard.h"
#include "formdriver.h"
#include "movementfixture.h"
#include "movements/form_transbudget1.h"
#include "movements/form_transbudget2.h"
#include "movements/transfer.h"
#include "shell/sharedstate.h"

#include <QtTest>

using namespace formdriver;
using movtest::kActA;
using movtest::kActB;
using movtest::kActC;

namespace {

// Drives the transfer list form and its entry dialog through their widgets against each fixture
// backend, checking both the screens and the rows of mis.Activity, mis.ActivityTransfer and
// mis.RunNo afterwards. Each data-driven test loads the fixture transfers through load(), opens a
// FORM_TRANSBUDGET1, selects an activity with lookUp() and then scripts the dialogs it expects
// before the click that opens them. addThroughForm() fills the FORM_TRANSBUDGET2 that ADD opens
// and records what the dialog showed after SAVE. sumOf() and chkOf() read the stored results back;
// amounts are compared in satang, so 50.00 is 5000. kIncoming is the message expected when an
// incoming row is cancelled.
const QString kIncoming = QStringLiteral("รายการนี้เป็นการโอนเข้า ไม่สามารถลบได้!");

// The transfers of the fixture: kActA sent 50.00 to kActB and received
// 200.00 from it (its TransferOut_Amt 50.00, TransferIn_Amt 200.00); one
// cancelled transfer and one of the year 2561.
const QStringList kTransfers = {
    "insert into mis.ActivityTransfer (Budget_Year, Transfer_No, Transfer_Date, Act_Id, Act_Id2, Item, Transfer_Amt,"
    " User_ID, Chk) values ('2562', '62000001', '2018-12-01', '101001010122', '101001010241', 'โอนให้ ข', 50,"
    " '00000', ' ')",
    "insert into mis.ActivityTransfer (Budget_Year, Transfer_No, Transfer_Date, Act_Id, Act_Id2, Item, Transfer_Amt,"
    " User_ID, Chk) values ('2562', '62000002', '2019-03-05', '101001010241', '101001010122', 'รับจาก ข', 200,"
    " '00000', ' ')",
    "insert into mis.ActivityTransfer (Budget_Year, Transfer_No, Transfer_Date, Act_Id, Act_Id2, Item, Transfer_Amt,"
    " User_ID, Chk) values ('2562', '62000003', '2019-03-06', '101001010122', '101001010241', 'ยกเลิกแล้ว', 10,"
    " '00000', 'X')",
    "insert into mis.ActivityTransfer (Budget_Year, Transfer_No, Transfer_Date, Act_Id, Act_Id2, Item, Transfer_Amt,"
    " User_ID, Chk) values ('2561', '61000004', '2018-05-01', '101001010122', '101001010241', 'ปีก่อน', 20,"
    " '00000', ' ')",
};

// Reads one column of kActA's or kActB's 2562 mis.Activity row and converts it to satang, so a
// stored 850.00 compares as 85000.
qint64 sumOf(budgetdb::TestDb *db, const char *column, const QString &act)
{
    return movtest::satang(db->scalar("DB_MIS1", QStringLiteral("select %1 from mis.Activity where Budget_Year='2562'"
                                                                " and act_id='%2'")
                                                     .arg(QLatin1String(column), act)));
}
// Returns the Chk flag of a transfer as text: ' ' for a live row, 'X' for a cancelled one, and an
// empty string when no row has that number.
QString chkOf(budgetdb::TestDb *db, const QString &number)
{
    return db->scalar("DB_MIS1", "select chk from mis.ActivityTransfer where Transfer_No='" + number + "'").toString();
}

// Types the id and presses the find button, which fills the form's list and sums for that
// sub-activity.
void lookUp(FORM_TRANSBUDGET1 &form, const QString &id)
{
    setText(&form, "ACT_ID", id);
    click(&form, "FINDACT");
}

// Runs the statements on DB_MIS1 and prints the database error on failure, so a caller's QVERIFY
// shows why the setup step failed.
bool run(budgetdb::TestDb *db, const QStringList &statements)
{
    QString error;
    const bool ok = movtest::run(*db, QStringLiteral("DB_MIS1"), statements, &error);
    if (!ok)
        qWarning("%s", qPrintable(error));
    return ok;
}

// Default input for the entry dialog; an aggregate initialiser that names fewer fields keeps the
// later defaults, as when addSaves passes no date.
struct Entry
{
    QString receiver = kActB;
    QString amount = QStringLiteral("100.00");
    QString item = QStringLiteral("โอนเพื่อจัดซื้อ");
    QString date = QStringLiteral("15/05/2019");
};

// What the dialog showed after SAVE: chkOk is "1" on a save and "0" on a refusal, number is the
// transfer number shown, limit is the remaining limit read before saving, and closed tells whether
// the dialog was accepted.
struct AddResult
{
    QString chkOk, number, limit;
    bool closed = false;
    QStringList captions;
};

// Caption labels of the receiving sub-activity, in the order that the expected caption lists of
// the tests use.
const char *const kCaptions[6] = {"FUND_NAME", "ACT_NAME2", "BUDGETTYPE_NAME", "PLANTYPE_NAME", "DEP_NAME",
                                  "PAIDSUBTYPE_NAME"};

// Reads the six captions in kCaptions order, so the comparisons also check that each text sits in
// the right field.
QStringList captionsOf(QWidget *dlg)
{
    QStringList out;
    for (const char *name : kCaptions)
        out << text(dlg, name);
    return out;
}

// The handler must be registered before ADD is clicked, because the click opens the dialog modally
// and the handler runs inside that call. It fills the fields, reads the limit, runs beforeSave,
// presses SAVE and fills r by reference, and r is complete only once click() returns. beforeSave
// lets a test change the database after the dialog has opened but before the save reads it again.
AddResult addThroughForm(ScriptedSeams &ui, FORM_TRANSBUDGET1 &form, const Entry &e,
                         const std::function<void()> &beforeSave = {})
{
    AddResult r;
    ui.modal.expect([&](QDialog *d) {
        auto *dlg = qobject_cast<FORM_TRANSBUDGET2 *>(d);
        setText(dlg, "TRANSFER_DATE", e.date);
        setText(dlg, "ITEM", e.item);
        setText(dlg, "TRANSFER_AMT", e.amount);
        setText(dlg, "ACT_ID2", e.receiver);
        // Read before SAVE: the limit the dialog computed when it opened, such as 850.00 for
        // kActA.
        r.limit = dlg->NLIMITAMT().toSqlText();
        if (beforeSave)
            beforeSave();
        click(dlg, "SAVE");
        r.chkOk = dlg->CHKOK();
        r.number = text(dlg, "TRANSFER_NO");
        r.closed = dlg->result() == QDialog::Accepted;
        r.captions = captionsOf(dlg);
        // Returning the dialog's result lets the modal seam hand it back as if exec() had ended.
        return d->result();
    });
    click(&form, "ADD");
    return r;
}


} // namespace

// Data-driven Qt test of the transfer forms; every row except those of budgetTypes loads the
// fixture transfers into a fresh database for its backend and skips all checks when no database
// comes back.
class TstTransfer : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void budgetTypes_data();
    void budgetTypes();
    void list_data();
    void list();
    void addRefusals_data();
    void addRefusals();
    void addSaves_data();
    void addSaves();
    void addFailures_data();
    void addFailures();
    void receivingLookup_data();
    void receivingLookup();
    void viewMode_data();
    void viewMode();
    void cancel_data();
    void cancel();
    void cancelTransferToItself_data();
    void cancelTransferToItself();

private:
    budgetdb::TestDb *load(const QString &backend);
    movtest::MovementDbs m_dbs;
};

void TstTransfer::initTestCase()
{
    QString error;
    // The fixture databases are prepared once for the whole run; a failure stops every test with
    // the error text.
    QVERIFY2(m_dbs.init(&error), qPrintable(error));
}

// Shared state such as glYearReadOnly and gcUserId is reset before each row, so a flag set by one
// row does not reach the next.
void TstTransfer::init() { shell::resetSharedState(); }

// Returns null for a backend that gives no database, and every test then returns before any check.
budgetdb::TestDb *TstTransfer::load(const QString &backend) { return useWith(m_dbs, backend, kTransfers); }

void TstTransfer::budgetTypes_data()
{
    QTest::addColumn<QString>("year");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<bool>("allowed");
    // The first characters of the two codes match, so the transfer is allowed.
    QTest::newRow("same letter") << "2562" << "101" << "102" << true;
    QTest::newRow("letters differ") << "2562" << "201" << "B01" << false;
    // In 2555, '2' and 'B' are both in the set 234567BD, so a pair that is refused in 2562 is
    // accepted.
    QTest::newRow("2555: both among 234567BD") << "2555" << "201" << "B01" << true;
    QTest::newRow("2555: 1 is not among them") << "2555" << "101" << "201" << false;
}

void TstTransfer::budgetTypes()
{
    QFETCH(QString, year);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(bool, allowed);
    QCOMPARE(movements::budgetTypesMatch(year, from, to), allowed);
}

void TstTransfer::list_data()
{
    movtest::addBackendColumn();
    QTest::addColumn<QString>("id");
    QTest::addColumn<QList<QStringList>>("outgoing");
    QTest::addColumn<QList<QStringList>>("incoming");
    forEachBackend([](const QString &b) {
        // Fixture dates show in the Buddhist era: 2018-12-01 lists as 01/12/2561 (2018 + 543). The
        // columns are number, date, reason, amount in, amount out and the other sub-activity;
        // cancelled 62000003 is absent, while 2561's 61000004 still lists.
        QTest::newRow(qPrintable(b + ": sender side"))
            << b << kActA
            << QList<QStringList>{{"61000004", "01/05/2561", "ปีก่อน", "0.00", "20.00", kActB},
                                  {"62000001", "01/12/2561", "โอนให้ ข", "0.00", "50.00", kActB}}
            << QList<QStringList>{{"62000002", "05/03/2562", "รับจาก ข", "200.00", "0.00", kActB}};
        // The same transfers seen from kActB: its outgoing 62000002 shows its 200.00 in the out
        // column, and kActA's two sends become incoming rows.
        QTest::newRow(qPrintable(b + ": receiver side"))
            << b << kActB << QList<QStringList>{{"62000002", "05/03/2562", "รับจาก ข", "0.00", "200.00", kActA}}
            << QList<QStringList>{{"61000004", "01/05/2561", "ปีก่อน", "20.00", "0.00", kActA},
                                  {"62000001", "01/12/2561", "โอนให้ ข", "50.00", "0.00", kActA}};
    });
}

void TstTransfer::list()
{
    QFETCH(QString, backend);
    QFETCH(QString, id);
    QFETCH(QList<QStringList>, outgoing);
    QFETCH(QList<QStringList>, incoming);
    budgetdb::TestDb *db = load(backend);
    if (!db)
        return;
    dbaccess::SqlErrorGuard guard;
    ScriptedSeams ui;
    FORM_TRANSBUDGET1 form;
    // The list form is expected to open with a light green window before any lookup.
    QCOMPARE(form.palette().color(QPalette::Window), QColor(128, 255, 128));
    lookUp(form, id);
    QVERIFY(ui.boxes.shown.isEmpty());
    const QList<QStringList> rows = listRows(form.listItem());
    QCOMPARE(rows.size(), outgoing.size() + incoming.size());
    // Outgoing rows first, then incoming ones; each block in the database's order.
    QList<QStringList> first = rows.mid(0, outgoing.size());
    QList<QStringList> second = rows.mid(outgoing.size());
    // Sorting inside each block checks which block holds a row but not the order within it.
    std::sort(first.begin(), first.end());
    std::sort(second.begin(), second.end());
    QCOMPARE(first, outgoing);
    QCOMPARE(second, incoming);
}

void TstTransfer::addRefusals_data()
{
    movtest::addBackendColumn();
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QString>("receiver");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("box");
    // kActA: budget 1,000.00 + in 200.00 - out 50.00 - paid 300.00 = 850.00.
    forEachBackend([](const QString &b) {
        const auto row = [&](const char *name, bool ro, const QString &receiver, const QString &amount,
                             const QString &item, const QString &date, const QString &box) {
            QTest::newRow(qPrintable(b + ": " + name)) << b << ro << receiver << amount << item << date << box;
        };
        // The blank receiver and zero amount would fail the input checks too, so this row proves
        // that the year check runs first.
        row("past year before any input test", true, "", "0", "", "15/05/2019",
            "ไม่ใช่ปีงบประมาณปัจจุบัน ไม่สามารถบันทึกได้!");
        row("reason of blanks", false, kActB, "100.00", "   ", "15/05/2019", kMsgIncompleteEntry);
        row("zero amount", false, kActB, "0", "โอน", "15/05/2019", kMsgIncompleteEntry);
        row("receiving id of blanks", false, "   ", "100.00", "โอน", "15/05/2019", kMsgIncompleteEntry);
        row("invalid date", false, kActB, "100.00", "โอน", "30/02/2019", kMsgWrongDate);
        row("across budget types", false, kActC, "100.00", "โอน", "15/05/2019", "โอนข้ามงบประมาณไม่ได้");
        // One satang over the 850.00 limit is refused, and the message quotes the limit.
        row("a satang above the limit", false, kActB, "850.01", "โอน", "15/05/2019",
            "ใส่ยอดโอนเกินยอดงวดเงิน! (850.00)");
        row("receiving id of no sub-activity", false, "101001019999", "100.00", "โอน", "15/05/2019", kMsgNotFound);
    });
}

void TstTransfer::addRefusals()
{
    QFETCH(QString, backend);
    QFETCH(bool, readOnly);
    QFETCH(QString, receiver);
    QFETCH(QString, amount);
    QFETCH(QString, item);
    QFETCH(QString, date);
    QFETCH(QString, box);
    budgetdb::TestDb *db = load(backend);
    if (!db)
        return;
    dbaccess::SqlErrorGuard guard;
    ScriptedSeams ui;
    FORM_TRANSBUDGET1 form;
    lookUp(form, kActA);
    // Set after the lookup and before ADD, so only the dialog sees the past-year flag.
    shell::state().glYearReadOnly = readOnly;
    const AddResult r = addThroughForm(ui, form, Entry{receiver, amount, item, date});
    QCOMPARE(ui.boxes.texts(), QStringList{box});
    // The check above leaves exactly one box, so only the first box's kind needs checking.
    QCOMPARE(int(ui.boxes.shown.first().kind), int(seam::BoxKind::Error));
    QCOMPARE(r.chkOk, QStringLiteral("0"));
    QVERIFY(!r.closed);
    QCOMPARE(r.number, QString());
    // Nothing written on either side.
    QCOMPARE(count(db, "select Transfer_No from mis.RunNo"), 9);
    QCOMPARE(count(db, "select count(*) from mis.ActivityTransfer"), 4);
    // 5000 and 500000 are the fixture sums unchanged: kActA's 50.00 out and kActB's 5000.00 in.
    QCOMPARE(sumOf(db, "TransferOut_Amt", kActA), 5000);
    QCOMPARE(sumOf(db, "TransferIn_Amt", kActB), 500000);
}

void TstTransfer::addSaves_data()
{
    movtest::addBackendColumn();
    QTest::addColumn<QString>("receiver");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("item");
    forEachBackend([](const QString &b) {
        // 850.00 is exactly the remaining limit, so the limit check accepts an equal amount.
        QTest::newRow(qPrintable(b + ": the whole limit")) << b << kActB << "850.00" << "โอนเพื่อจัดซื้อ";
        // A sub-activity may send to itself; surrounding spaces in the reason are stored trimmed.
        QTest::newRow(qPrintable(b + ": to itself, reason trimmed")) << b << kActA << "100.50" << "  ปรับยอด  ";
    });
}

void TstTransfer::addSaves()
{
    QFETCH(QString, backend);
    QFETCH(QString, receiver);
    QFETCH(QString, amount);
    QFETCH(QString, item);
    budgetdb::TestDb *db = load(backend);
    if (!db)
        return;
    dbaccess::SqlErrorGuard guard;
    ScriptedSeams ui;
    // Set before the form is created; the saved row's User_ID is expected to carry it.
    shell::state().gcUserId = QStringLiteral("54321");
    FORM_TRANSBUDGET1 form;
    lookUp(form, kActA);
    // Sums are read before saving so the checks below compare differences; for a transfer to
    // itself, inR is kActA's own TransferIn_Amt.
    const qint64 outA = sumOf(db, "TransferOut_Amt", kActA);
    const qint64 inR = sumOf(db, "TransferIn_Amt", receiver);
    // The receiving id is typed without pressing "?": the captions keep their
    // initial texts and the save goes through all the same.
    const AddResult r = addThroughForm(ui, form, Entry{receiver, amount, item});
    QCOMPARE(ui.boxes.texts(), QStringList{"ทำการเพิ่มข้อมูลเรียบร้อยแล้ว"});
    QCOMPARE(r.limit, QStringLiteral("850.00"));
    QCOMPARE(r.captions, (QStringList{"กองทุน", "กิจกรรมรอง", "งบประมาณ", "แผนงาน", "หน่วยงาน", "หมาดรายจ่าย"}));
    QCOMPARE(r.chkOk, QStringLiteral("1"));
    QVERIFY(r.closed);
    // Counter 9 as read is the number; the counter then holds the next one.
    QCOMPARE(r.number, QStringLiteral("62000009"));
    QCOMPARE(count(db, "select Transfer_No from mis.RunNo"), 10);
    const qint64 cents = Amount::fromValue(amount).satang();
    QCOMPARE(sumOf(db, "TransferOut_Amt", kActA), outA + cents);
    QCOMPARE(sumOf(db, "TransferIn_Amt", receiver), inR + cents);
    const QString row = "select %1 from mis.ActivityTransfer where Transfer_No='62000009'";
    QCOMPARE(db->scalar("DB_MIS1", row.arg("Act_Id")).toString(), kActA);
    QCOMPARE(db->scalar("DB_MIS1", row.arg("Act_Id2")).toString(), receiver);
    QCOMPARE(db->scalar("DB_MIS1", row.arg("Item")).toString(), item.trimmed());
    QCOMPARE(db->scalar("DB_MIS1", row.arg("User_ID")).toString(), QStringLiteral("54321"));
    QCOMPARE(db->scalar("DB_MIS1", row.arg("Chk")).toString(), QStringLiteral(" "));
    QCOMPARE(movtest::satang(db->scalar("DB_MIS1", row.arg("Transfer_Amt"))), cents);
    // The refresh: the new row in the outgoing block (and, for a transfer to
    // itself, in the incoming one too); the remaining balance follows.
    const QList<QStringList> rows = listRows(form.listItem());
    // kActA lists two outgoing rows and one incoming row; a save adds one row, or two when the
    // receiver is kActA itself (3 + 2 = 5).
    QCOMPARE(rows.size(), receiver == kActA ? 5 : 4);
    // 15/05/2019 lists as 15/05/2562. The row with the amount in the out column appears once; for
    // a transfer to itself the incoming copy has the amounts swapped and does not match.
    QCOMPARE(rows.count(QStringList{"62000009", "15/05/2562", item.trimmed(), "0.00", Amount::fromSatang(cents).toSqlText(),
                                    receiver}),
             1);
    // The balance starts at 85000 satang. Sending 850.00 to kActB leaves 85000 - 85000 = 0;
    // sending to itself raises both the in and out sums, so the balance stays 85000.
    QCOMPARE(Amount::fromValue(text(&form, "CHANGEDUE_AMT")).satang(), 85000 - (receiver == kActA ? 0 : cents));
}

void TstTransfer::addFailures_data()
{
    movtest::addBackendColumn();
    QTest::addColumn<QString>("meanwhile"); // another user's statement between opening and saving
    QTest::addColumn<QString>("box");
    forEachBackend([](const QString &b) {
        // With no counter row no number can be taken, so the add fails.
        QTest::newRow(qPrintable(b + ": no counter row")) << b << "delete from mis.RunNo" << kMsgAddFailed;
        // Paid rises by 800.00, so the 850.00 limit drops to 50.00 and the 100.00 entry is refused
        // with the new limit in the message.
        QTest::newRow(qPrintable(b + ": limit spent meanwhile"))
            << b << "update mis.Activity set paid_amt=paid_amt+800 where act_id='101001010122'"
            << "ใส่ยอดโอนเกินยอดงวดเงิน! (50.00)";
        QTest::newRow(qPrintable(b + ": receiver gone meanwhile"))
            << b << "delete from mis.Activity where act_id='101001010241'" << kMsgNotFound;
    });
}

void TstTransfer::addFailures()
{
    QFETCH(QString, backend);
    QFETCH(QString, meanwhile);
    QFETCH(QString, box);
    budgetdb::TestDb *db = load(backend);
    if (!db)
        return;
    dbaccess::SqlErrorGuard guard;
    ScriptedSeams ui;
    FORM_TRANSBUDGET1 form;
    lookUp(form, kActA);
    // The default Entry sends 100.00 to kActB; the statement runs after the fields are filled and
    // just before SAVE.
    const AddResult r = addThroughForm(ui, form, Entry{}, [&] { QVERIFY(run(db, {meanwhile})); });
    QCOMPARE(ui.boxes.texts(), QStringList{box});
    QCOMPARE(r.chkOk, QStringLiteral("0"));
    QVERIFY(!r.closed);
    QCOMPARE(count(db, "select count(*) from mis.ActivityTransfer"), 4);
    QCOMPARE(sumOf(db, "TransferOut_Amt", kActA), 5000);
    // The counter row was deleted in that case, so there is nothing to compare.
    if (!meanwhile.startsWith(QLatin1String("delete from mis.RunNo")))
        QCOMPARE(count(db, "select Transfer_No from mis.RunNo"), 9);
}

void TstTransfer::receivingLookup_data()
{
    movtest::addBackendColumn();
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QStringList>("captions");
    forEachBackend([](const QString &b) {
        QTest::newRow(qPrintable(b + ": found"))
            << b << kActB << QStringList()
            << QStringList{"กองทุนเพื่อการศึกษา", "อุดหนุนกิจกรรมนักศึกษา", "งบประมาณแผ่นดิน", "แผนงานจัดการศึกษา",
                           "คณะวิทยาศาสตร์", "เงินอุดหนุน"};
        QTest::newRow(qPrintable(b + ": not found"))
            << b << QStringLiteral("101001019999") << QStringList{kMsgNotFound} << QStringList(6, QString());
        // An id one character short shows no message and leaves the captions at their initial
        // texts.
        QTest::newRow(qPrintable(b + ": 11 characters"))
            << b << QStringLiteral("10100101024") << QStringList()
            << QStringList{"กองทุน", "กิจกรรมรอง", "งบประมาณ", "แผนงาน", "หน่วยงาน", "หมาดรายจ่าย"};
    });
}

void TstTransfer::receivingLookup()
{
    QFETCH(QString, backend);
    QFETCH(QString, typed);
    QFETCH(QStringList, boxes);
    QFETCH(QStringList, captions);
    budgetdb::TestDb *db = load(backend);
    if (!db)
        return;
    dbaccess::SqlErrorGuard guard;
    ScriptedSeams ui;
    // The dialog is built directly for kActA, so the receiving lookup is tested without the list
    // form.
    FORM_TRANSBUDGET2 dlg(nullptr, {kActA, QStringLiteral("0"), QString()});
    QCOMPARE(text(&dlg, "ACT_NAME"), QStringLiteral("จัดซื้อวัสดุการเรียนการสอน"));
    setText(&dlg, "ACT_ID2", typed);
    click(&dlg, "FINDACT");
    QCOMPARE(ui.boxes.texts(), boxes);
    QCOMPARE(captionsOf(&dlg), captions);
    // The lookup never rewrites the typed id, whether it was found or not.
    QCOMPARE(text(&dlg, "ACT_ID2"), typed);
}

void TstTransfer::viewMode_data()
{
    movtest::addBackendColumn();
    QTest::addColumn<QString>("number");
    QTest::addColumn<QStringList>("shown"); // sender, date, number, reason, amount, receiver, receiver's name
    forEachBackend([](const QString &b) {
        // Opened from the receiver's list, the stored sender shows.
        QTest::newRow(qPrintable(b + ": incoming row"))
            << b << "62000002"
            << QStringList{kActB, "05/03/2562", "62000002", "รับจาก ข", "200.00", kActA, "จัดซื้อวัสดุการเรียนการสอน"};
        // A row of another year shows kActA, a date and blank fields rather than the stored 2561
        // row.
        QTest::newRow(qPrintable(b + ": another year"))
            << b << "61000004" << QStringList{kActA, "15/05/2019", "", "", "0.00", "", "กิจกรรมรอง"};
    });
}

void TstTransfer::viewMode()
{
    QFETCH(QString, backend);
    QFETCH(QString, number);
    QFETCH(QStringList, shown);
    budgetdb::TestDb *db = load(backend);
    if (!db)
        return;
    dbaccess::SqlErrorGuard guard;
    ScriptedSeams ui;
    FORM_TRANSBUDGET1 form;
    lookUp(form, kActA);
    const QList<QStringList> rows = listRows(form.listItem());
    // ITEMNO positions count from 1, hence i + 1.
    for (int i = 0; i < rows.size(); ++i)
        if (rows.at(i).first() == number)
            form.listItem()->ITEMNO(i + 1);
    QStringList got, open;
    QString chkEdit;
    bool reasonReadOnly = false;
    ui.modal.expect([&](QDialog *d) {
        auto *dlg = qobject_cast<FORM_TRANSBUDGET2 *>(d);
        got = QStringList{text(dlg, "ACT_ID"), text(dlg, "TRANSFER_DATE"), text(dlg, "TRANSFER_NO"),
                          text(dlg, "ITEM"), text(dlg, "TRANSFER_AMT"), text(dlg, "ACT_ID2"), text(dlg, "ACT_NAME2")};
        // Every control that could edit or save is listed; the expected list has only CANCEL
        // enabled.
        for (const char *name : {"TRANSFER_DATE", "FINDDATE1", "TRANSFER_NO", "TRANSFER_AMT", "ACT_ID2", "FINDACT",
                                 "SAVE", "CANCEL"})
            if (enabled(dlg, name))
                open << QLatin1String(name);
        reasonReadOnly = child<QLineEdit>(dlg, "ITEM")->isReadOnly();
        // The view dialog is expected to report edit mode "2".
        chkEdit = dlg->CCHKEDIT();
        click(dlg, "CANCEL");
        return d->result();
    });
    click(&form, "DETAIL");
    QCOMPARE(got, shown);
    QCOMPARE(open, QStringList{"CANCEL"});
    QVERIFY(reasonReadOnly);
    QCOMPARE(chkEdit, QStringLiteral("2"));
    QVERIFY(ui.boxes.shown.isEmpty());
}

void TstTransfer::cancel_data()
{
    movtest::addBackendColumn();
    QTest::addColumn<QString>("number");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QString>("chk");
    QTest::addColumn<qint64>("outA"); // kActA's TransferOut_Amt afterwards
    QTest::addColumn<qint64>("inB");  // kActB's TransferIn_Amt afterwards
    forEachBackend([](const QString &b) {
        const auto row = [&](const char *name, const QString &number, bool asked, bool confirm,
                             const QString &meanwhile, const QStringList &boxes, const QString &chk, qint64 outA,
                             qint64 inB) {
            QTest::newRow(qPrintable(b + ": " + name))
                << b << number << asked << confirm << meanwhile << boxes << chk << outA << inB;
        };
        // Cancelling the 50.00 send takes 5000 satang off both sides: kActA's out becomes 0 and
        // kActB's in drops from 500000 to 495000.
        row("outgoing", "62000001", true, true, "", {kMsgCancelled}, "X", 0, 495000);
        // An incoming row cannot be cancelled from the receiver's list, and no confirmation is
        // asked first.
        row("incoming refused", "62000002", false, true, "", {kIncoming}, " ", 5000, 500000);
        row("declined", "62000001", true, false, "", {}, " ", 5000, 500000);
        // A 2561 row is ignored silently: no question, no message and no change.
        row("another year", "61000004", false, true, "", {}, " ", 5000, 500000);
        // The tracked position lies beyond the last row (as after a refresh
        // with fewer rows): nothing happens, no message.
        row("tracked beyond the last row", "beyond", false, true, "", {}, "", 5000, 500000);
        row("cancelled by another user meanwhile", "62000001", true, true,
            "update mis.ActivityTransfer set chk='X' where Transfer_No='62000001'", {kMsgInUse}, "X", 5000, 500000);
        // The receiver's running sum would change no row: nothing is written.
        row("receiver gone meanwhile", "62000001", true, true, "delete from mis.Activity where act_id='101001010241'",
            {kMsgCancelFailed}, " ", 5000, 0);
    });
}

void TstTransfer::cancel()
{
    QFETCH(QString, backend);
    QFETCH(QString, number);
    QFETCH(bool, asked);
    QFETCH(bool, confirm);
    QFETCH(QString, meanwhile);
    QFETCH(QStringList, boxes);
    QFETCH(QString, chk);
    QFETCH(qint64, outA);
    QFETCH(qint64, inB);
    budgetdb::TestDb *db = load(backend);
    if (!db)
        return;
    dbaccess::SqlErrorGuard guard;
    ScriptedSeams ui;
    // The transfer list reads no past-year flag.
    shell::state().glYearReadOnly = true;
    FORM_TRANSBUDGET1 form;
    lookUp(form, kActA);
    const QList<QStringList> before = listRows(form.listItem());
    for (int i = 0; i < before.size(); ++i)
        if (before.at(i).first() == number)
            form.listItem()->ITEMNO(i + 1);
    // "beyond" matches no row in the loop above, so this is the only place that sets its position.
    if (number == QLatin1String("beyond"))
        form.listItem()->ITEMNO(int(before.size()) + 1);
    // A confirmation is scripted only for rows that expect one; meanwhile runs while that question
    // is open, before the cancel writes.
    if (asked)
        answerConfirm(ui, confirm, [&] {
            if (!meanwhile.isEmpty())
                QVERIFY(run(db, {meanwhile}));
        });
    click(&form, "DEL");
    QCOMPARE(ui.boxes.texts(), boxes);
    // Zero pending handlers shows that a scripted confirmation was actually asked.
    QCOMPARE(ui.modal.pending(), 0);
    QCOMPARE(chkOf(db, number), chk);
    QCOMPARE(sumOf(db, "TransferOut_Amt", kActA), outA);
    QCOMPARE(sumOf(db, "TransferIn_Amt", kActB), inB);
    // Only a completed cancel shows the cancelled message alone, and only then should the list and
    // the sum change.
    const bool done = boxes == QStringList{kMsgCancelled};
    QCOMPARE(listRows(form.listItem()).size(), before.size() - (done ? 1 : 0));
    // The form's out sum shows kActA's 50.00 and falls to 0.00 once that send is cancelled.
    QCOMPARE(text(&form, "TRANSFEROUT_AMT"), done ? QStringLiteral("0.00") : QStringLiteral("50.00"));
    if (done) {
        // Gone from the receiver's list as well.
        FORM_TRANSBUDGET1 receiver;
        lookUp(receiver, kActB);
        for (const QStringList &r : listRows(receiver.listItem()))
            QVERIFY(r.first() != number);
    }
}

void TstTransfer::cancelTransferToItself_data()
{
    movtest::addBackendColumn();
    forEachBackend([](const QString &b) { QTest::newRow(qPrintable(b)) << b; });
}

void TstTransfer::cancelTransferToItself()
{
    QFETCH(QString, backend);
    budgetdb::TestDb *db = load(backend);
    if (!db)
        return;
    // The extra transfer of 30.00 to itself is added to both sums: out 50 + 30 = 80 and in 200 +
    // 30 = 230.
    QVERIFY(run(db, {"insert into mis.ActivityTransfer (Budget_Year, Transfer_No, Transfer_Date, Act_Id, Act_Id2, Item,"
                     " Transfer_Amt, User_ID, Chk) values ('2562', '62000008', '2019-04-01', '101001010122',"
                     " '101001010122', 'ปรับยอด', 30, '00000', ' ')",
                     "update mis.Activity set TransferOut_Amt=80, TransferIn_Amt=230 where act_id='101001010122'"}));
    dbaccess::SqlErrorGuard guard;
    ScriptedSeams ui;
    FORM_TRANSBUDGET1 form;
    lookUp(form, kActA);
    QList<QStringList> rows = listRows(form.listItem());
    // A transfer to itself lists twice, once in each block with the amounts mirrored.
    QCOMPARE(rows.count(QStringList{"62000008", "01/04/2562", "ปรับยอด", "0.00", "30.00", kActA}), 1);
    QCOMPARE(rows.count(QStringList{"62000008", "01/04/2562", "ปรับยอด", "30.00", "0.00", kActA}), 1);
    // Cancel from the outgoing row: both sums of the sub-activity go back.
    const int outgoing = int(rows.indexOf(QStringList{"62000008", "01/04/2562", "ปรับยอด", "0.00", "30.00", kActA}));
    form.listItem()->ITEMNO(outgoing + 1);
    answerConfirm(ui, true);
    click(&form, "DEL");
    QCOMPARE(ui.boxes.texts(), QStringList{kMsgCancelled});
    // One cancel restores both sums, 80.00 to 50.00 and 230.00 to 200.00, and removes both list
    // rows.
    QCOMPARE(sumOf(db, "TransferOut_Amt", kActA), 5000);
    QCOMPARE(sumOf(db, "TransferIn_Amt", kActA), 20000);
    rows = listRows(form.listItem());
    for (const QStringList &r : rows)
        QVERIFY(r.first() != QLatin1String("62000008"));
}

QTEST_MAIN(TstTransfer)
#include "tst_transfer.moc"
