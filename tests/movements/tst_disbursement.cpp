// The disbursement list and entry forms through their widgets, on the real
// SQLite and PostgreSQL databases of the fixture: lookup and header, the
// list, the year rule, add with every refusal, document numbers, view mode,
// the store-clerk search and cancellation.
#include "controls/calendardlg.h"
#include "controls/form_find1.h"
#include "foundation/dbaccess/connection.h"
#include "foundation/dbaccess/readfailure.h"
#include "foundation/dbaccess/sqlerrorguard.h"
#include "controls/questionbox.h"
#include "foundation/testing/scripted.h"
#include "formdriver.h"
#include "movementfixture.h"
#include "movements/form_cutbudget1.h"
#include "movements/form_cutbudget2.h"
#include "movements/movementsforms.h"
#include "shell/formregistry.h"
#include "shell/sharedstate.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QtTest>

using namespace formdriver;
using movtest::kActA;
using movtest::kActB;
using movtest::kActC;

namespace {

// The trailing blank belongs to the message; every comparison of box texts is exact, so the
// refusals in addRefusals and figuresReadAgainAtSave match only with it kept.
const QString kIncomplete = QStringLiteral("ใส่ข้อมูลยังไม่ครบ! ");

// Values of every list row, column by column, as shown.
QList<QStringList> listRows(FORM_CUTBUDGET1 &form) { return formdriver::listRows(form.listItem()); }

// Goes the way a clerk does: the id is typed into ACT_ID and FINDACT is pressed. Every test that
// needs a shown sub-activity starts here, so the form's own lookup fills the header, the expense
// items and the list.
void lookUp(FORM_CUTBUDGET1 &form, const QString &id)
{
    child<QLineEdit>(&form, "ACT_ID")->setText(id);
    click(&form, "FINDACT");
}

// Tracks the list's row of a disbursement number.
void trackRow(FORM_CUTBUDGET1 &form, const QString &number)
{
    // List rows are counted from 0 here, but ITEMNO takes a position counted from 1, hence i + 1.
    // If the number is not listed, nothing is tracked and the form keeps whatever position it had;
    // if it were listed twice, the last match would win.
    const QList<QStringList> rows = listRows(form);
    for (int i = 0; i < rows.size(); ++i)
        if (rows.at(i).first() == number)
            form.listItem()->ITEMNO(i + 1);
}

// An expense item the user leaves as the dialog opened it.
const QString kUntouched = QStringLiteral("<untouched>");

// The input of one add through the entry dialog.
struct Entry
{
    // Dates are typed day/month/year; addSaves reads this one back as QDate(2019, 5, 15).
    QString date = QStringLiteral("15/05/2019");
    QString item = QStringLiteral("ซื้อวัสดุสำนักงาน");
    QString remark = QStringLiteral("ใช้ในภาคเรียนที่ 1");
    QString gitem = QStringLiteral("วัสดุสำนักงาน");
    QString amount = QStringLiteral("100.00");
    // fill turns the number into a radio button name, so 2 checks PROCESSTYPE2, and addSaves finds
    // ProcessType stored as "2".
    int process = 2;
};

// Widgets are found by object name, so a renamed control fails here rather than in the form under
// test. The amount is typed last.
void fill(FORM_CUTBUDGET2 *d, const Entry &e)
{
    child<QLineEdit>(d, "CUTPAID_DATE")->setText(e.date);
    child<QLineEdit>(d, "ITEM")->setText(e.item);
    child<QLineEdit>(d, "REMARK")->setText(e.remark);
    // With kUntouched the combo box keeps its opening state. The row "expense item left as opened"
    // depends on this.
    if (e.gitem != kUntouched)
        child<QComboBox>(d, "PAID_GITEM")->setEditText(e.gitem);
    child<QRadioButton>(d, qPrintable(QStringLiteral("PROCESSTYPE%1").arg(e.process)))->setChecked(true);
    child<QLineEdit>(d, "CUT_AMT")->setText(e.amount);
}

// Reads the current year's database unless told otherwise; yearRule passes DB_MIS61 to read the
// archive.
QVariant scalar(budgetdb::TestDb *db, const QString &sql, const QString &name = QStringLiteral("DB_MIS1"))
{
    return db->scalar(name, sql);
}

qint64 paidOf(budgetdb::TestDb *db, const QString &act, const QString &name = QStringLiteral("DB_MIS1"))
{
    // The paid sum in satang, e.g. 300.00 stored for kActA comes back as 30000. The id is pasted
    // into the text, and callers pass only fixture ids.
    return movtest::satang(scalar(db, "select paid_amt from mis.Activity where act_id='" + act + "'", name));
}

} // namespace

// Each slot with a _data twin runs once per data row. Every row carries the backend column, after
// which MOVTEST_USE puts backend and db in scope for the test body.
class TstDisbursement : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before all slots; if the fixture databases cannot be set up, the error text is
    // reported and no test runs.
    void initTestCase();
    // Runs before every test row, so a working year, read-only flag, income limit letters or user
    // id set by one row does not leak into the next.
    void init();

    void menuOpensTheForm();
    void lookup_data();
    void lookup();
    void failedListRead_data() { backends(); }
    void failedListRead();
    void shortIdChangesNothing_data();
    void shortIdChangesNothing();
    void yearRule_data();
    void yearRule();
    void addRefusals_data();
    void addRefusals();
    void addSaves_data();
    void addSaves();
    void documentNumbers_data();
    void documentNumbers();
    void figuresReadAgainAtSave_data();
    void figuresReadAgainAtSave();
    void amountCutBack_data();
    void amountCutBack();
    void viewMode_data();
    void viewMode();
    void viewModeItemNotInList_data() { backends(); }
    void viewModeItemNotInList();
    void storeClerkSearch_data();
    void storeClerkSearch();
    void cancel_data();
    void cancel();
    void cancelRefusedWhenTakenMeanwhile_data();
    void cancelRefusedWhenTakenMeanwhile();

private:
    // The data for tests that vary only by database: one row for SQLite and one for PostgreSQL.
    void backends();
    movtest::MovementDbs m_dbs;
};

void TstDisbursement::initTestCase()
{
    QString error;
    QVERIFY2(m_dbs.init(&error), qPrintable(error));
}

void TstDisbursement::init() { shell::resetSharedState(); }

void TstDisbursement::backends()
{
    movtest::addBackendColumn();
    QTest::newRow("sqlite") << QStringLiteral("sqlite");
    QTest::newRow("postgres") << QStringLiteral("postgres");
}

// Needs no backend row. With only the shell's forms, FORM_CUTBUDGET1 is still a placeholder;
// registerMovementsForms must replace it with the real class.
void TstDisbursement::menuOpensTheForm()
{
    shell::FormRegistry registry;
    shell::registerShellForms(registry);
    QVERIFY(registry.isPlaceholder(QStringLiteral("FORM_CUTBUDGET1")));
    registerMovementsForms(registry);
    QVERIFY(!registry.isPlaceholder(QStringLiteral("FORM_CUTBUDGET1")));
    // The dialog is created without a parent, so the unique_ptr owns it and deletes it when the
    // test ends.
    std::unique_ptr<QDialog> form(registry.create(QStringLiteral("FORM_CUTBUDGET1"), nullptr));
    QVERIFY(qobject_cast<FORM_CUTBUDGET1 *>(form.get()));
    QCOMPARE(form->windowTitle(), QStringLiteral("บันทึกการตัดยอดงบประมาณ"));
    // Opened: initial captions, zero amounts, buttons 115..118 disabled.
    QCOMPARE(text(form.get(), "PAIDSUBTYPE_NAME"), QStringLiteral("หมาดรายจ่าย"));
    // Nothing has been looked up yet, so the change due shows zero.
    QCOMPARE(text(form.get(), "CHANGEDUE_AMT"), QStringLiteral("0.00"));
    for (const char *b : {"ADD", "DETAIL", "DEL", "PRINT1"})
        QVERIFY(!child<QPushButton>(form.get(), b)->isEnabled());
}

// Shown amounts run budget, income, transfer in, transfer out, paid, change due. The change due
// leaves income out: kActA gives 1,000 + 200 - 50 - 300 = 850.00, and kActB gives 100,000 + 5,000
// - 2,000 - 40,000 = 63,000.00.
void TstDisbursement::lookup_data()
{
    movtest::addBackendColumn();
    QTest::addColumn<QString>("id");
    QTest::addColumn<QStringList>("captions"); // fund, act, budget type, plan, dep, expense category
    QTest::addColumn<QStringList>("amounts");  // the six amounts as shown
    QTest::addColumn<QStringList>("items");    // gaPaidGItem ids
    QTest::addColumn<int>("rows");
    for (const QString b : {"sqlite", "postgres"}) {
        QTest::newRow(qPrintable(b + ": category 22"))
            << b << kActA
            << QStringList{"กองทุนเพื่อการศึกษา", "จัดซื้อวัสดุการเรียนการสอน", "งบประมาณแผ่นดิน", "แผนงานจัดการศึกษา",
                           "คณะครุศาสตร์", "ค่าวัสดุ"}
            << QStringList{"1,000.00", "600.00", "200.00", "50.00", "300.00", "850.00"}
            << QStringList{"2201", "2202"} << 2;
        // kActB offers three expense items, one more than kActA. It has no disbursement rows, so
        // its list stays empty.
        QTest::newRow(qPrintable(b + ": group 4 offers every item"))
            << b << kActB
            << QStringList{"กองทุนเพื่อการศึกษา", "อุดหนุนกิจกรรมนักศึกษา", "งบประมาณแผ่นดิน", "แผนงานจัดการศึกษา",
                           "คณะวิทยาศาสตร์", "เงินอุดหนุน"}
            << QStringList{"100,000.00", "0.00", "5,000.00", "2,000.00", "40,000.00", "63,000.00"}
            << QStringList{"2201", "2202", "4101"} << 0;
        // An unknown id leaves six blank captions, six zero amounts, no expense items and no rows.
        QTest::newRow(qPrintable(b + ": not found")) << b << QStringLiteral("999999999999") << QStringList(6, QString())
                                                     << QStringList(6, QStringLiteral("0.00")) << QStringList() << 0;
    }
}

void TstDisbursement::lookup()
{
    MOVTEST_USE(m_dbs, db);
    QFETCH(QString, id);
    QFETCH(QStringList, captions);
    QFETCH(QStringList, amounts);
    QFETCH(QStringList, items);
    QFETCH(int, rows);
    dbaccess::SqlErrorGuard guard;
    ScriptedSeams ui;
    // A stale item is seeded first. The expected lists never hold "9999", so a lookup replaces the
    // shared list rather than appending to it, and a failed lookup empties it.
    shell::state().gaPaidGItem = {Row{"เก่า", "9999"}};
    FORM_CUTBUDGET1 form;
    // openCount counts connections handed out, kept ones included, so the difference measures one
    // lookup.
    const quint64 opensBefore = dbconn::openCount();
    lookUp(form, id);
    // Header, expense items and list come through one connection
    // (openCount counts each connection handed out, new or kept).
    if (backend == QLatin1String("sqlite"))
        QCOMPARE(dbconn::openCount() - opensBefore, quint64(1));

    // Only the not-found rows have no expense items, so an empty item list marks a failed lookup.
    const bool found = !items.isEmpty();
    // The not-found message is the only box, and it appears only when nothing was found.
    QCOMPARE(ui.boxes.texts(), found ? QStringList() : QStringList{"ไม่พบข้อมูลกิจกรรม!"});
    const char *names[6] = {"FUND_NAME", "ACT_NAME", "BUDGETTYPE_NAME", "PLANTYPE_NAME", "DEP_NAME", "PAIDSUBTYPE_NAME"};
    for (int i = 0; i < 6; ++i)
        QCOMPARE(text(&form, names[i]), captions.at(i));
    const char *amountNames[6] = {"BUDGET_AMT", "INCOME_AMT", "TRANSFERIN_AMT", "TRANSFEROUT_AMT", "PAID_AMT",
                                  "CHANGEDUE_AMT"};
    for (int i = 0; i < 6; ++i)
        QCOMPARE(text(&form, amountNames[i]), amounts.at(i));
    QStringList gotItems;
    for (const Row &r : shell::state().gaPaidGItem)
        gotItems << r.value(1).toString();
    // Ids are sorted before comparing, because the test does not hold the form to any order of
    // items.
    gotItems.sort();
    QCOMPARE(gotItems, items);
    for (const char *b : {"ADD", "DETAIL", "DEL", "PRINT1"})
        QCOMPARE(child<QPushButton>(&form, b)->isEnabled(), found);
    // shownActId is the id of the sub-activity on screen; after a miss it is empty even though the
    // edit still holds the typed id.
    QCOMPARE(form.shownActId(), found ? id : QString());
    const QList<QStringList> list = listRows(form);
    QCOMPARE(list.size(), rows);
    if (rows == 2) {
        // Cancelled rows never show; other marks show as stored.
        QList<QStringList> sorted = list;
        // Sorting the rows by their first column, the number, puts 62000001 first. The third
        // fixture row is cancelled and must not appear at all.
        std::sort(sorted.begin(), sorted.end());
        QCOMPARE(sorted.at(0), (QStringList{"62000001", "05/03/2562", "ซื้อกระดาษ", "150.00", " "}));
        QCOMPARE(sorted.at(1), (QStringList{"62000002", "06/03/2562", "ซื้อหมึก", "150.00", "A"}));
    }
    // Pressing "พิมพ์รายงาน" does nothing.
    ui.boxes.clear();
    // PRINT1 is enabled whenever a sub-activity was found, yet pressing it shows no box and opens
    // no dialog.
    click(&form, "PRINT1");
    QVERIFY(ui.boxes.shown.isEmpty());
    QCOMPARE(ui.modal.shownClasses, QStringList());
}

// The list of disbursements cannot be read (its table has gone): the header
// shows, the list stays empty, and the clerk is told once that it could not
// be read, with the database's reason, so that an empty list is not taken
// for no disbursements. The next lookup that fails is told again.
void TstDisbursement::failedListRead()
{
    // Renaming the table makes only the list read fail; the header reads still succeed, which the
    // caption checks below rely on.
    MOVTEST_USE(m_dbs, db);
    QString error;
    QVERIFY2(movtest::run(*db, QStringLiteral("DB_MIS1"),
                          {QStringLiteral("ALTER TABLE mis.ActivityPaid RENAME TO ActivityPaid_aside")}, &error),
             qPrintable(error));
    // The scope guard puts the table back even when a QCOMPARE returns early, so later tests find
    // it. A failed rename back can only warn, since the test may already be over.
    const auto back = qScopeGuard([db] {
        QString why;
        if (!movtest::run(*db, QStringLiteral("DB_MIS1"),
                          {QStringLiteral("ALTER TABLE mis.ActivityPaid_aside RENAME TO ActivityPaid")}, &why))
            qWarning("%s", qPrintable(why));
    });
    // Events left pending by earlier tests are handled first, so their reports do not count
    // against this lookup.
    QCoreApplication::processEvents(); // what earlier tests left told
    // The watch records each database error reported from here on; its count and message are
    // checked below.
    dbaccess::SqlErrorWatch watch;
    ScriptedSeams ui;
    FORM_CUTBUDGET1 form;
    {
        dbaccess::SqlErrorGuard guard;
        // Declares the one failing read this lookup is meant to cause.
        guard.expect(1);
        lookUp(form, kActA);
    }
    // Exactly one error: the header reads succeed and only the list read fails.
    QCOMPARE(watch.count(), 1);
    const QString reason = watch.errors().first().message;
    QVERIFY2(reason.contains(QStringLiteral("ActivityPaid"), Qt::CaseInsensitive), qPrintable(reason));
    // The box shows the database's own reason through readFailureText, not a bare "no rows", and
    // it has the error kind.
    QCOMPARE(ui.boxes.texts(), QStringList{dbaccess::readFailureText(reason)});
    QCOMPARE(ui.boxes.shown.first().kind, seam::BoxKind::Error);
    // The header still shows, from before the failing list read.
    QCOMPARE(text(&form, "ACT_NAME"), QStringLiteral("จัดซื้อวัสดุการเรียนการสอน"));
    QCOMPARE(text(&form, "PAID_AMT"), QStringLiteral("300.00"));
    QCOMPARE(listRows(form), QList<QStringList>());

    // The next lookup is another operation.
    QCoreApplication::processEvents();
    {
        dbaccess::SqlErrorGuard guard;
        guard.expect(1);
        lookUp(form, kActA);
    }
    // The second failed lookup is a new operation, so the same box shows again, two in all.
    QCOMPARE(ui.boxes.texts(), (QStringList{dbaccess::readFailureText(reason), dbaccess::readFailureText(reason)}));
    QCOMPARE(listRows(form), QList<QStringList>());
}

// Each typed value is unusable as an id: one character short of the twelve in kActA, twelve
// blanks, or nothing.
void TstDisbursement::shortIdChangesNothing_data()
{
    movtest::addBackendColumn();
    QTest::addColumn<QString>("typed");
    for (const QString b : {"sqlite", "postgres"}) {
        // Eleven characters, one short of a twelve-digit id.
        QTest::newRow(qPrintable(b + ": 11 characters")) << b << QStringLiteral("10100101012");
        // Twelve characters, yet blanks alone must still not replace the shown sub-activity.
        QTest::newRow(qPrintable(b + ": blanks")) << b << QStringLiteral("            ");
        QTest::newRow(qPrintable(b + ": empty")) << b << QString();
    }
}

// A real lookup comes first, so there is something that the unusable id must leave alone.
void TstDisbursement::shortIdChangesNothing()
{
    MOVTEST_USE(m_dbs, db);
    QFETCH(QString, typed);
    dbaccess::SqlErrorGuard guard;
    ScriptedSeams ui;
    FORM_CUTBUDGET1 form;
    lookUp(form, kActA);
    lookUp(form, typed);
    QVERIFY(ui.boxes.shown.isEmpty());
    QCOMPARE(form.shownActId(), kActA);
    QCOMPARE(text(&form, "ACT_NAME"), QStringLiteral("จัดซื้อวัสดุการเรียนการสอน"));
    QCOMPARE(listRows(form).size(), 2);
    QVERIFY(child<QPushButton>(&form, "ADD")->isEnabled());
    // Add still acts on the shown sub-activity, whatever the edit holds.
    QString entryId;
    // Reads the id the entry dialog was opened with, then rejects it, so nothing is saved.
    ui.modal.expect([&entryId](QDialog *d) {
        entryId = child<QLineEdit>(d, "ACT_ID")->text();
        d->reject();
        return d->result();
    });
    click(&form, "ADD");
    QCOMPARE(ui.modal.shownClasses, QStringList{"FORM_CUTBUDGET2"});
    // The entry dialog gets the shown sub-activity's id, not the text left in the list form's
    // edit.
    QCOMPARE(entryId, kActA);
}

void TstDisbursement::yearRule_data() { backends(); }

// With working year 2561 and the year writable, the lookup reads the archive database DB_MIS61,
// with its own name, change due and single row.
void TstDisbursement::yearRule()
{
    MOVTEST_USE(m_dbs, db);
    dbaccess::SqlErrorGuard guard;
    ScriptedSeams ui;
    // Sets the working year before the form is built, so every read below goes to the 2561
    // archive.
    shell::setWorkingBudgetYear(QStringLiteral("2561"));
    shell::state().glYearReadOnly = false;
    FORM_CUTBUDGET1 form;
    lookUp(form, kActA);
    QCOMPARE(text(&form, "ACT_NAME"), QStringLiteral("กิจกรรมปี 2561"));
    QCOMPARE(text(&form, "CHANGEDUE_AMT"), QStringLiteral("400.00"));
    QCOMPARE(listRows(form).size(), 1);
    QCOMPARE(listRows(form).first().first(), QStringLiteral("61000001"));

    // Cancellation follows the same rule: the archive's row and sums change.
    form.listItem()->ITEMNO(1);
    // Confirms the delete question as soon as it opens.
    ui.modal.expect([](QDialog *d) {
        static_cast<CONFIRMBOX *>(d)->OK();
        return d->result();
    });
    click(&form, "DEL");
    QCOMPARE(ui.boxes.texts(), QStringList{"ทำการลบข้อมูลเรียบร้อยแล้ว"});
    // The cancel mark is written in the archive, not in the current year's database.
    QCOMPARE(scalar(db, "select chk from mis.ActivityPaid where CutPaid_No='61000001'", "DB_MIS61").toString(),
             QStringLiteral("X"));
    // The archive's paid sum falls from 100.00 to 0 and the change due rises from 400.00 to
    // 500.00, so the cancelled row was 100.00.
    QCOMPARE(paidOf(db, kActA, "DB_MIS61"), 0);
    QCOMPARE(paidOf(db, kActA), 30000); // the current year is untouched
    QCOMPARE(listRows(form).size(), 0);
    // The list and change due are read again from the archive after the cancellation.
    QCOMPARE(text(&form, "CHANGEDUE_AMT"), QStringLiteral("500.00"));
}

namespace {

// Runs one add through the list form's ADD button: the handler fills the
// entry dialog and presses its save button. Returns the dialog's CHKOK and
// number as seen when it closed.
struct AddResult
{
    // CHKOK() reads "1" after a save and "0" after a refusal.
    QString chkOk;
    QString number;
    // True only when the entry dialog ended Accepted; a refusal leaves it open.
    bool closed = false;
    QString income, balance;
};

// The handler is queued before ADD is pressed, because the entry dialog opens modally inside that
// click and runs the handler there. The handler fills r by reference before the click returns.
// before runs after fill and before SAVE; tests use it to pick a clerk or to change the database
// behind the open dialog.
AddResult addThroughForm(ScriptedSeams &ui, FORM_CUTBUDGET1 &form, const Entry &e,
                         const std::function<void(FORM_CUTBUDGET2 *)> &before = {})
{
    AddResult r;
    ui.modal.expect([&](QDialog *d) {
        auto *dlg = qobject_cast<FORM_CUTBUDGET2 *>(d);
        fill(dlg, e);
        if (before)
            before(dlg);
        // The fields are read after SAVE, so a refusal shows figures as the save left them, not as
        // the dialog opened.
        click(dlg, "SAVE");
        r.chkOk = dlg->CHKOK();
        r.number = text(dlg, "CUTPAID_NO");
        r.closed = dlg->result() == QDialog::Accepted;
        r.income = text(dlg, "INCOME_AMT");
        r.balance = text(dlg, "BALANCE_AMT");
        return d->result();
    });
    // r is complete only once this click has returned.
    click(&form, "ADD");
    return r;
}


} // namespace

// Each row edits the default Entry through "field=value" changes. limitLetters sets
// gcIncomeLimitActTypes; rows with "-" never meet the limit from allotments, rows with "1" do.
void TstDisbursement::addRefusals_data()
{
    movtest::addBackendColumn();
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QString>("limitLetters");
    QTest::addColumn<QStringList>("changes"); // field=value
    QTest::addColumn<QString>("box");
    // Also tied to the figures: the limit falls with income, 450.00 at income 600.00 here and
    // 50.00 at income 200.00 in figuresReadAgainAtSave.
    const QString overLimit = QStringLiteral("ใส่ยอดตั้งเกินยอดงวดเงิน! (450.00)");
    for (const QString b : {"sqlite", "postgres"}) {
        const auto row = [&](const char *name, bool ro, const QString &letters, const QStringList &changes,
                             const QString &box) {
            QTest::newRow(qPrintable(b + ": " + name)) << b << ro << letters << changes << box;
        };
        // The item is missing and the amount is over the limit, yet the past-year message wins, so
        // the year is checked before anything else.
        row("past year first", true, "1", {"item=", "amount=500"}, "ไม่ใช่ปีงบประมาณปัจจุบัน ไม่สามารถบันทึกได้!");
        // An item of blanks counts as empty.
        row("empty item", false, "-", {"item=  "}, kIncomplete);
        row("empty remark", false, "-", {"remark="}, kIncomplete);
        row("zero amount", false, "-", {"amount=0"}, kIncomplete);
        row("no expense item", false, "-", {"gitem="}, kIncomplete);
        // Leaves the expense item combo box as the dialog opened it, which must be refused like an
        // empty one.
        row("expense item left as opened", false, "-", {"gitem=" + kUntouched}, kIncomplete);
        // Text that names no offered item is refused just like no item.
        row("expense item text of no item", false, "-", {"gitem=วัสดุอื่น"}, kIncomplete);
        // 31 February does not exist, so the wrong-date message shows; an empty date instead
        // counts as incomplete input.
        row("invalid date", false, "-", {"date=31/02/2019"}, kMsgWrongDate);
        row("empty date", false, "-", {"date="}, kIncomplete);
        // Both incomplete and over the limit: the incomplete message wins, so completeness is
        // checked before the limit.
        row("incomplete before the limit", false, "1", {"remark=", "amount=500"}, kIncomplete);
        row("above the limit from allotments", false, "1", {"amount=500"}, overLimit);
    }
}

void TstDisbursement::addRefusals()
{
    MOVTEST_USE(m_dbs, db);
    QFETCH(bool, readOnly);
    QFETCH(QString, limitLetters);
    QFETCH(QStringList, changes);
    QFETCH(QString, box);
    dbaccess::SqlErrorGuard guard;
    ScriptedSeams ui;
    // Set before the form is built so the lookup and the save both see the letters.
    shell::state().gcIncomeLimitActTypes = limitLetters;
    FORM_CUTBUDGET1 form;
    lookUp(form, kActA);
    // The read-only flag is set after the lookup, so only the add sees it.
    shell::state().glYearReadOnly = readOnly;
    Entry e;
    for (const QString &c : changes) {
        // section splits at the first '=', so the value keeps anything after it, and "gitem="
        // gives an empty item.
        const QString key = c.section(QLatin1Char('='), 0, 0);
        const QString value = c.section(QLatin1Char('='), 1);
        if (key == QLatin1String("item"))
            e.item = value;
        else if (key == QLatin1String("remark"))
            e.remark = value;
        else if (key == QLatin1String("amount"))
            e.amount = value;
        else if (key == QLatin1String("gitem"))
            e.gitem = value;
        else if (key == QLatin1String("date"))
            e.date = value;
    }
    // Every row goes through the same add, and all of them must be refused.
    const AddResult r = addThroughForm(ui, form, e);
    // Exactly one box and it is an error; a second box would mean two checks fired.
    QCOMPARE(ui.boxes.texts(), QStringList{box});
    QCOMPARE(int(ui.boxes.shown.first().kind), int(seam::BoxKind::Error));
    // The dialog reports no save, stays open and shows no number.
    QCOMPARE(r.chkOk, QStringLiteral("0"));
    QVERIFY(!r.closed);
    QCOMPARE(r.number, QString());
    // Nothing written.
    QCOMPARE(count(db, "select CutPaid_No from mis.RunNo"), 41);
    // Nothing was written: the counter stays at 41, ActivityPaid keeps its 3 rows and kActA's paid
    // sum stays 300.00.
    QCOMPARE(count(db, "select count(*) from mis.ActivityPaid"), 3);
    QCOMPARE(paidOf(db, kActA), 30000);
}

// With no clerk chosen, SC_ID stores kActA's department id 01000; with a clerk, that clerk's id.
void TstDisbursement::addSaves_data()
{
    movtest::addBackendColumn();
    QTest::addColumn<QString>("clerk");    // row of the store-clerk lookup to take, "" for none
    QTest::addColumn<QString>("storedSc"); // SC_ID stored
    for (const QString b : {"sqlite", "postgres"}) {
        QTest::newRow(qPrintable(b + ": no clerk chosen")) << b << QString() << QStringLiteral("01000");
        QTest::newRow(qPrintable(b + ": clerk chosen")) << b << QStringLiteral("SC003") << QStringLiteral("SC003");
    }
}

void TstDisbursement::addSaves()
{
    MOVTEST_USE(m_dbs, db);
    QFETCH(QString, clerk);
    QFETCH(QString, storedSc);
    dbaccess::SqlErrorGuard guard;
    ScriptedSeams ui;
    // Stored with the new row as User_ID.
    shell::state().gcUserId = QStringLiteral("U0001");
    FORM_CUTBUDGET1 form;
    lookUp(form, kActA);
    Entry e;
    // Item and remark carry blanks on both sides; they are stored trimmed.
    e.amount = QStringLiteral("123.45");
    e.item = QStringLiteral("  ซื้อปากกา  ");
    e.remark = QStringLiteral(" ใช้สอน ");
    // Without a clerk the lookup is not opened at all. Otherwise its handler is queued before
    // FINDSC is pressed.
    const AddResult r = addThroughForm(ui, form, e, [&](FORM_CUTBUDGET2 *d) {
        if (clerk.isEmpty())
            return;
        ui.modal.expect([&](QDialog *f) {
            auto *find = qobject_cast<FORM_FIND1 *>(f);
            // The lookup list counts positions from 1. The row whose ID matches is tracked before
            // OK.
            for (int i = 1; i <= find->list()->ITEMCOUNT(); ++i)
                if (find->list()->GETVALUE(i, QStringLiteral("ID")).toString() == clerk)
                    find->list()->ITEMNO(i);
            find->OK();
            return f->result();
        });
        click(d, "FINDSC");
    });
    QCOMPARE(ui.boxes.texts(), QStringList{"ทำการเพิ่มข้อมูลเรียบร้อยแล้ว"});
    QCOMPARE(ui.boxes.shown.first().caption, QStringLiteral("การเพิ่มข้อมูล"));
    QCOMPARE(int(ui.boxes.shown.first().kind), int(seam::BoxKind::Information));
    // Saved: CHKOK is "1", the dialog closed, and the number is the counter after its increment,
    // 41 + 1, after the year's last two digits: "62" + "000042".
    QCOMPARE(r.chkOk, QStringLiteral("1"));
    QVERIFY(r.closed);
    QCOMPARE(r.number, QStringLiteral("62000042"));

    // The counter moved from 41 to 42.
    QCOMPARE(count(db, "select CutPaid_No from mis.RunNo"), 42);
    // The row is read on its own connection, apart from the form's, to see what was committed.
    QSqlDatabase c = db->open(QStringLiteral("DB_MIS1"));
    QSqlQuery q(c);
    QVERIFY(q.exec("select Budget_Year, CutPaid_Date, Act_Id, Item, Remark, ProcessType, PGI_ID, SC_ID, Income_Amt,"
                   " Cut_Amt, Balance_Amt, Actual_Amt, User_ID, chk, financechk, planchk"
                   " from mis.ActivityPaid where CutPaid_No='62000042'"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("2562"));
    QCOMPARE(q.value(1).toDate(), QDate(2019, 5, 15));
    QCOMPARE(q.value(2).toString(), kActA);
    QCOMPARE(q.value(3).toString(), QStringLiteral("ซื้อปากกา"));
    QCOMPARE(q.value(4).toString(), QStringLiteral("ใช้สอน"));
    QCOMPARE(q.value(5).toString(), QStringLiteral("2"));
    QCOMPARE(q.value(6).toString(), QStringLiteral("2201"));
    QCOMPARE(q.value(7).toString(), storedSc);
    // Income_Amt holds the balance brought forward as the dialog opened, 850.00. Cut_Amt is
    // 123.45, and Balance_Amt is 850.00 - 123.45 = 726.55.
    QCOMPARE(movtest::satang(q.value(8)), 85000);
    QCOMPARE(movtest::satang(q.value(9)), 12345);
    QCOMPARE(movtest::satang(q.value(10)), 72655);
    QCOMPARE(movtest::satang(q.value(11)), 0);
    QCOMPARE(q.value(12).toString(), QStringLiteral("U0001"));
    // A new row gets an empty or blank chk; the finance and plan marks stay null.
    QVERIFY(q.value(13).toString().trimmed().isEmpty());
    QVERIFY(q.value(14).isNull() && q.value(15).isNull());
    // The query is finished and its connection closed before the form and the database are read
    // again.
    q.finish();
    dbconn::close(c);
    // 300.00 + 123.45 = 423.45 paid, or 42345 satang.
    QCOMPARE(paidOf(db, kActA), 42345);

    // The list form looked the sub-activity up again.
    QCOMPARE(text(&form, "PAID_AMT"), QStringLiteral("423.45"));
    // The change due falls by the new amount: 850.00 - 123.45 = 726.55.
    QCOMPARE(text(&form, "CHANGEDUE_AMT"), QStringLiteral("726.55"));
    QCOMPARE(listRows(form).size(), 3);
}

// counterAfter is the counter's value after the add; when the save fails it is the value set up.
void TstDisbursement::documentNumbers_data()
{
    movtest::addBackendColumn();
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("number"); // empty: the save fails
    QTest::addColumn<qint64>("counterAfter");
    for (const QString b : {"sqlite", "postgres"}) {
        QTest::newRow(qPrintable(b + ": counter 41")) << b << QString() << QStringLiteral("62000042") << qint64(42);
        // At 999998 the counter takes its last six-digit value, giving "62" + "999999".
        QTest::newRow(qPrintable(b + ": largest six digits"))
            << b << QStringLiteral("update mis.RunNo set CutPaid_No=999998") << QStringLiteral("62999999")
            << qint64(999999);
        // The year prefix comes from the counter row's Budget_Year, 2563 giving "63000042", not
        // from the working year.
        QTest::newRow(qPrintable(b + ": year of the counter row"))
            << b << QStringLiteral("update mis.RunNo set Budget_Year='2563'") << QStringLiteral("63000042")
            << qint64(42);
        // At 999999 there is no next six-digit number, so the save fails and the counter stays.
        QTest::newRow(qPrintable(b + ": counter full"))
            << b << QStringLiteral("update mis.RunNo set CutPaid_No=999999") << QString() << qint64(999999);
        // Without a counter row the save fails; the coalesce below reads the missing sum as 0.
        QTest::newRow(qPrintable(b + ": no counter row"))
            << b << QStringLiteral("delete from mis.RunNo") << QString() << qint64(0);
    }
}

void TstDisbursement::documentNumbers()
{
    MOVTEST_USE(m_dbs, db);
    QFETCH(QString, setup);
    QFETCH(QString, number);
    QFETCH(qint64, counterAfter);
    // The setup statement runs before the form opens, so the lookup and the save both see it.
    if (!setup.isEmpty()) {
        QString error;
        QVERIFY2(movtest::run(*db, QStringLiteral("DB_MIS1"), {setup}, &error), qPrintable(error));
    }
    dbaccess::SqlErrorGuard guard;
    ScriptedSeams ui;
    FORM_CUTBUDGET1 form;
    lookUp(form, kActA);
    const AddResult r = addThroughForm(ui, form, Entry());
    // An empty expected number means a failed save: one failure box, nothing added, the paid sum
    // untouched.
    if (number.isEmpty()) {
        QCOMPARE(ui.boxes.texts(), QStringList{"ไม่สามารถทำการเพิ่มข้อมูลได้"});
        QCOMPARE(r.chkOk, QStringLiteral("0"));
        QVERIFY(!r.closed);
        QCOMPARE(count(db, "select count(*) from mis.ActivityPaid"), 3);
        QCOMPARE(paidOf(db, kActA), 30000);
    } else {
        QCOMPARE(r.number, number);
        QCOMPARE(count(db, "select count(*) from mis.ActivityPaid where CutPaid_No='" + number + "'"), 1);
        // The default Entry adds 100.00: 300.00 + 100.00 = 400.00, or 40000 satang.
        QCOMPARE(paidOf(db, kActA), 40000);
    }
    // The sum with coalesce also covers "no counter row", where there is nothing to sum.
    QCOMPARE(count(db, "select coalesce(sum(CutPaid_No), 0) from mis.RunNo"), counterAfter);
}

// meanwhile runs after the dialog has opened and been filled but before SAVE, so the shown figures
// are out of date and the save must read them again.
void TstDisbursement::figuresReadAgainAtSave_data()
{
    movtest::addBackendColumn();
    QTest::addColumn<QString>("act");
    QTest::addColumn<QString>("limitLetters");
    QTest::addColumn<QString>("meanwhile"); // another user's change after the dialog opened
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("income"); // balance brought forward shown afterwards
    QTest::addColumn<qint64>("paid");    // paid sum afterwards, satang
    const QString saved = QStringLiteral("ทำการเพิ่มข้อมูลเรียบร้อยแล้ว");
    for (const QString b : {"sqlite", "postgres"}) {
        // kActA has 850.00 left; another 800.00 paid leaves 50.00, so 100.00 is refused. Paid ends
        // at 300 + 800 = 1,100.00, and the dialog then shows 50.00.
        QTest::newRow(qPrintable(b + ": balance spent meanwhile"))
            << b << kActA << "-" << "update mis.Activity set paid_amt=paid_amt+800 where act_id='" + kActA + "'"
            << "100.00" << kIncomplete << "50.00" << qint64(110000);
        // Income drops 600.00 to 200.00 and the limit 450.00 to 50.00. The balance of 850.00 does
        // not involve income and stays as shown.
        QTest::newRow(qPrintable(b + ": allotment taken back meanwhile"))
            << b << kActA << "1" << "update mis.Activity set income_amt=income_amt-400 where act_id='" + kActA + "'"
            << "100.00" << "ใส่ยอดตั้งเกินยอดงวดเงิน! (50.00)" << "850.00" << qint64(30000);
        // kActC has 0.30 left; after 0.10 elsewhere, 0.20 fits exactly and is saved: paid 10 + 20
        // = 30 satang. The dialog still shows 0.30 as opened.
        QTest::newRow(qPrintable(b + ": satang: 0.20 within 0.30 after 0.10"))
            << b << kActC << "-" << "update mis.Activity set paid_amt=paid_amt+0.10 where act_id='" + kActC + "'"
            << "0.20" << saved << "0.30" << qint64(30);
        // 0.21 exceeds the 0.20 left by one satang and is refused; the dialog then shows 0.20 read
        // again, and paid stays 10 satang.
        QTest::newRow(qPrintable(b + ": satang: 0.21 beyond 0.30 after 0.10"))
            << b << kActC << "-" << "update mis.Activity set paid_amt=paid_amt+0.10 where act_id='" + kActC + "'"
            << "0.21" << kIncomplete << "0.20" << qint64(10);
    }
}

void TstDisbursement::figuresReadAgainAtSave()
{
    MOVTEST_USE(m_dbs, db);
    QFETCH(QString, act);
    QFETCH(QString, limitLetters);
    QFETCH(QString, meanwhile);
    QFETCH(QString, amount);
    QFETCH(QString, box);
    QFETCH(QString, income);
    QFETCH(qint64, paid);
    dbaccess::SqlErrorGuard guard;
    ScriptedSeams ui;
    shell::state().gcIncomeLimitActTypes = limitLetters;
    FORM_CUTBUDGET1 form;
    lookUp(form, act);
    Entry e;
    e.amount = amount;
    // The statement runs on the fixture's own connection, playing another user.
    const AddResult r = addThroughForm(ui, form, e, [&](FORM_CUTBUDGET2 *) {
        QString error;
        QVERIFY2(movtest::run(*db, QStringLiteral("DB_MIS1"), {meanwhile}, &error), qPrintable(error));
    });
    QCOMPARE(ui.boxes.texts(), QStringList{box});
    // Only the saved message means the row was written; every other box is a refusal.
    const bool saved = box == QStringLiteral("ทำการเพิ่มข้อมูลเรียบร้อยแล้ว");
    QCOMPARE(r.closed, saved);
    QCOMPARE(r.income, income);
    QCOMPARE(paidOf(db, act), paid);
    // A refusal takes no number and writes no row.
    QCOMPARE(count(db, "select CutPaid_No from mis.RunNo"), saved ? 42 : 41);
    QCOMPARE(count(db, "select count(*) from mis.ActivityPaid"), saved ? 4 : 3);
}

void TstDisbursement::amountCutBack_data() { backends(); }

// kActB has 63,000.00 left; 70,000.00 is typed, cut back to the limit when focus leaves the
// amount, and saved as 63,000.00.
void TstDisbursement::amountCutBack()
{
    MOVTEST_USE(m_dbs, db);
    dbaccess::SqlErrorGuard guard;
    ScriptedSeams ui;
    FORM_CUTBUDGET1 form;
    lookUp(form, kActB);
    Entry e;
    e.gitem = QStringLiteral("เงินอุดหนุนทั่วไป");
    // More than the 63,000.00 left, so it has to be cut back.
    e.amount = QStringLiteral("70,000.00");
    QString shownLimit, cut, balance;
    ui.modal.expect([&](QDialog *d) {
        // The handler records the limit and the figures as the dialog opened, before fill changes
        // anything.
        auto *dlg = qobject_cast<FORM_CUTBUDGET2 *>(d);
        // Balance brought forward, remaining balance and limit open at 63,000.00.
        shownLimit = dlg->NLIMITAMT().toSqlText() + " " + text(dlg, "INCOME_AMT") + " " + text(dlg, "BALANCE_AMT");
        // Filled before the focus change, which then sees the typed 70,000.00.
        fill(dlg, e);
        // Called directly, as leaving the amount edit would.
        dlg->EDITFOCUSCHANGE();
        cut = text(dlg, "CUT_AMT");
        balance = text(dlg, "BALANCE_AMT");
        click(dlg, "SAVE");
        return d->result();
    });
    click(&form, "ADD");
    // NLIMITAMT().toSqlText() has no thousands separator; the shown fields have one.
    QCOMPARE(shownLimit, QStringLiteral("63000.00 63,000.00 63,000.00"));
    QCOMPARE(cut, QStringLiteral("63,000.00"));
    QCOMPARE(balance, QStringLiteral("0.00"));
    QCOMPARE(ui.boxes.texts(), QStringList{"ทำการเพิ่มข้อมูลเรียบร้อยแล้ว"});
    // 40,000.00 + 63,000.00 = 103,000.00 paid, or 10300000 satang.
    QCOMPARE(paidOf(db, kActB), 10300000);
    // The whole balance was used, so nothing is left.
    QCOMPARE(text(&form, "CHANGEDUE_AMT"), QStringLiteral("0.00"));
}

// 62000001 stores clerk SC002 with a name; 62000002 stores a blank SC_ID and shows no name.
void TstDisbursement::viewMode_data()
{
    movtest::addBackendColumn();
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("scId");
    QTest::addColumn<QString>("scName");
    for (const QString b : {"sqlite", "postgres"}) {
        QTest::newRow(qPrintable(b + ": clerk stored")) << b << "62000001" << "SC002" << "นางสมศรี  มีสุข";
        QTest::newRow(qPrintable(b + ": department stored")) << b << "62000002" << " " << "";
    }
}

void TstDisbursement::viewMode()
{
    MOVTEST_USE(m_dbs, db);
    QFETCH(QString, number);
    QFETCH(QString, scId);
    QFETCH(QString, scName);
    dbaccess::SqlErrorGuard guard;
    ScriptedSeams ui;
    FORM_CUTBUDGET1 form;
    lookUp(form, kActA);

    // Without a tracked row the list says so and nothing opens.
    click(&form, "DETAIL");
    // The no-selection message shows and no dialog opens.
    QCOMPARE(ui.boxes.texts(), QStringList{"ท่านยังไม่ได้เลือกรายการ"});
    QVERIFY(ui.modal.shownClasses.isEmpty());
    // Cleared so that the final check on boxes covers only the view.
    ui.boxes.clear();

    trackRow(form, number);
    QStringList seen;
    // The handler records what the dialog shows, then adds a note for any control in the wrong
    // state: one of the eight named controls enabled, item or remark editable, CANCEL or CUT_AMT
    // disabled, or PROCESSTYPE1 not checked. The expected list holds no such notes.
    ui.modal.expect([&](QDialog *d) {
        seen << text(d, "CUTPAID_NO") << text(d, "CUTPAID_DATE") << text(d, "ITEM")
             << child<QComboBox>(d, "PAID_GITEM")->currentText() << text(d, "SC_ID") << text(d, "SC_NAME")
             << text(d, "INCOME_AMT") << text(d, "CUT_AMT") << text(d, "BALANCE_AMT");
        for (const char *n : {"CUTPAID_DATE", "FINDDATE1", "CUTPAID_NO", "FINDSC", "PROCESSTYPE", "PROCESSTYPE1",
                              "PAID_GITEM", "SAVE"})
            if (d->findChild<QWidget *>(QLatin1String(n))->isEnabled())
                seen << QStringLiteral("enabled ") + n;
        if (!child<QLineEdit>(d, "ITEM")->isReadOnly() || !child<QLineEdit>(d, "REMARK")->isReadOnly())
            seen << QStringLiteral("item or remark editable");
        if (!child<QPushButton>(d, "CANCEL")->isEnabled() || !child<QLineEdit>(d, "CUT_AMT")->isEnabled())
            seen << QStringLiteral("cancel or amount locked");
        if (!child<QRadioButton>(d, "PROCESSTYPE1")->isChecked())
            seen << QStringLiteral("process type");
        // CANCEL closes the view without saving.
        click(d, "CANCEL");
        return d->result();
    });
    click(&form, "DETAIL");
    const bool first = number == QLatin1String("62000001");
    // The view shows stored figures, not current ones: 62000001 was cut from 1,000.00 to 850.00,
    // and 62000002 from 850.00 to 700.00, each by 150.00.
    QCOMPARE(seen, (QStringList{number, first ? "05/03/2562" : "06/03/2562", first ? "ซื้อกระดาษ" : "ซื้อหมึก",
                                "วัสดุสำนักงาน", scId, scName, first ? "1,000.00" : "850.00", "150.00",
                                first ? "850.00" : "700.00"}));
    QVERIFY(ui.boxes.shown.isEmpty());
}

// A stored expense item that the list does not hold shows as no item.
void TstDisbursement::viewModeItemNotInList()
{
    // PGI_ID is set to an id that no offered expense item has.
    MOVTEST_USE(m_dbs, db);
    QString error;
    QVERIFY2(movtest::run(*db, QStringLiteral("DB_MIS1"),
                          {"update mis.ActivityPaid set PGI_ID='ZZ99' where CutPaid_No='62000001'"}, &error),
             qPrintable(error));
    dbaccess::SqlErrorGuard guard;
    ScriptedSeams ui;
    FORM_CUTBUDGET1 form;
    lookUp(form, kActA);
    trackRow(form, QStringLiteral("62000001"));
    QStringList seen;
    ui.modal.expect([&](QDialog *d) {
        auto *gitem = child<QComboBox>(d, "PAID_GITEM");
        seen << text(d, "ITEM") << gitem->currentText() << QString::number(gitem->currentIndex())
             << QString::number(gitem->count());
        click(d, "CANCEL");
        return d->result();
    });
    click(&form, "DETAIL");
    QVERIFY(!shell::state().gaPaidGItem.isEmpty()); // the list the dialog offers is not empty
    // The combo box shows no text and index -1, and its count equals the offered list's size, so
    // the unknown id was not added as an item.
    QCOMPARE(seen, (QStringList{"ซื้อกระดาษ", "", "-1", QString::number(shell::state().gaPaidGItem.size())}));
    QVERIFY(ui.boxes.shown.isEmpty());
}

// offered is the lookup dialog's row count, or 0 when no dialog opens.
void TstDisbursement::storeClerkSearch_data()
{
    movtest::addBackendColumn();
    QTest::addColumn<QString>("act");
    QTest::addColumn<QString>("setup");
    QTest::addColumn<int>("offered"); // rows of the lookup dialog, 0 when none opens
    QTest::addColumn<QString>("scId");
    QTest::addColumn<QString>("scName");
    for (const QString b : {"sqlite", "postgres"}) {
        // Three clerks open the lookup; the handler picks the third row, SC003.
        QTest::newRow(qPrintable(b + ": three clerks")) << b << kActA << QString() << 3 << "SC003"
                                                        << "นางสาวดวงใจ  รักงาน";
        // A single clerk is filled in directly, without a dialog.
        QTest::newRow(qPrintable(b + ": one clerk")) << b << kActB << QString() << 0 << "SC004"
                                                     << "นายประเสริฐ  ยอดเยี่ยม";
        // After kActC is moved to department 03000, no clerk matches: SC_ID becomes a blank and
        // the name empty.
        QTest::newRow(qPrintable(b + ": no clerk"))
            << b << kActC << "update mis.Activity set Dep_Id='03000' where act_id='" + kActC + "'" << 0 << " " << "";
    }
}

void TstDisbursement::storeClerkSearch()
{
    MOVTEST_USE(m_dbs, db);
    QFETCH(QString, act);
    QFETCH(QString, setup);
    QFETCH(int, offered);
    QFETCH(QString, scId);
    QFETCH(QString, scName);
    if (!setup.isEmpty()) {
        QString error;
        QVERIFY2(movtest::run(*db, QStringLiteral("DB_MIS1"), {setup}, &error), qPrintable(error));
    }
    dbaccess::SqlErrorGuard guard;
    ScriptedSeams ui;
    // Stays 0 unless the lookup dialog opens.
    int rows = 0;
    if (offered > 0)
        ui.modal.expect([&](QDialog *f) {
            auto *find = qobject_cast<FORM_FIND1 *>(f);
            rows = find->list()->ITEMCOUNT();
            // Position 3, counted from 1, is the third clerk.
            find->list()->ITEMNO(3);
            find->OK();
            return f->result();
        });
    // The entry dialog is opened directly, not through the list form, with the act id and the
    // other two arguments as given.
    FORM_CUTBUDGET2 dlg(nullptr, {act, QStringLiteral("0"), QString()});
    click(&dlg, "FINDSC");
    QCOMPARE(rows, offered);
    // The lookup dialog opens only when more than one clerk matches.
    QCOMPARE(ui.modal.shownClasses, offered ? QStringList{"FORM_FIND1"} : QStringList());
    QCOMPARE(text(&dlg, "SC_ID"), scId);
    QCOMPARE(text(&dlg, "SC_NAME"), scName);
    QVERIFY(ui.boxes.shown.isEmpty());
}

// boxes lists the box texts expected; cancelled says whether 62000001 ends marked X.
void TstDisbursement::cancel_data()
{
    movtest::addBackendColumn();
    QTest::addColumn<QString>("number"); // tracked row; empty for none
    QTest::addColumn<QString>("setup");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<bool>("cancelled");
    const QString done = QStringLiteral("ทำการลบข้อมูลเรียบร้อยแล้ว");
    const QString inUse = QStringLiteral("มีการใช้ข้อมูลแล้ว ไม่สามารถลบได้!");
    for (const QString b : {"sqlite", "postgres"}) {
        QTest::newRow(qPrintable(b + ": cancelled")) << b << "62000001" << QString() << false << true
                                                     << QStringList{done} << true;
        // With gf_PO_head emptied, the cancellation still succeeds and marks the other three
        // procurement tables.
        QTest::newRow(qPrintable(b + ": without procurement documents"))
            << b << "62000001" << "delete from mis.gf_PO_head" << false << true << QStringList{done} << true;
        // 62000002 already carries the mark "A", so it counts as in use.
        QTest::newRow(qPrintable(b + ": status mark set")) << b << "62000002" << QString() << false << true
                                                           << QStringList{inUse} << false;
        // A finance mark makes the row in use.
        QTest::newRow(qPrintable(b + ": finance mark set"))
            << b << "62000001" << "update mis.ActivityPaid set financechk='Y' where CutPaid_No='62000001'" << false
            << true << QStringList{inUse} << false;
        QTest::newRow(qPrintable(b + ": plan mark set"))
            << b << "62000001" << "update mis.ActivityPaid set planchk='1' where CutPaid_No='62000001'" << false
            << true << QStringList{inUse} << false;
        // Blank marks count as unset, so the cancellation goes ahead.
        QTest::newRow(qPrintable(b + ": blank marks count as unset"))
            << b << "62000001" << "update mis.ActivityPaid set financechk=' ', planchk=' ' where CutPaid_No='62000001'"
            << false << true << QStringList{done} << true;
        // The question is declined: no box, nothing changes.
        QTest::newRow(qPrintable(b + ": question declined")) << b << "62000001" << QString() << false << false
                                                             << QStringList() << false;
        // Without a tracked row, DEL does nothing, asks nothing and shows no box.
        QTest::newRow(qPrintable(b + ": no tracked row")) << b << QString() << QString() << false << true
                                                          << QStringList() << false;
        // The tracked position lies beyond the last row (as after a refresh
        // with fewer rows): nothing happens, no message.
        QTest::newRow(qPrintable(b + ": tracked beyond the last row")) << b << "beyond" << QString() << false << true
                                                                       << QStringList() << false;
        // A read-only year is refused before any question.
        QTest::newRow(qPrintable(b + ": past year")) << b << "62000001" << QString() << true << true
                                                     << QStringList{"ไม่ใช่ปีงบประมาณปัจจุบัน ไม่สามารถบันทึกได้!"}
                                                     << false;
    }
}

// The setup runs before the form opens, so the lookup already sees the changed marks or documents.
void TstDisbursement::cancel()
{
    MOVTEST_USE(m_dbs, db);
    QFETCH(QString, number);
    QFETCH(QString, setup);
    QFETCH(bool, readOnly);
    QFETCH(bool, confirm);
    QFETCH(QStringList, boxes);
    QFETCH(bool, cancelled);
    if (!setup.isEmpty()) {
        QString error;
        QVERIFY2(movtest::run(*db, QStringLiteral("DB_MIS1"), {setup}, &error), qPrintable(error));
    }
    dbaccess::SqlErrorGuard guard;
    ScriptedSeams ui;
    FORM_CUTBUDGET1 form;
    lookUp(form, kActA);
    // Tracks the row the same way trackRow does, position counted from 1.
    const QList<QStringList> rows = listRows(form);
    for (int i = 0; i < rows.size(); ++i)
        if (rows.at(i).first() == number)
            form.listItem()->ITEMNO(i + 1);
    const bool beyond = number == QLatin1String("beyond");
    // With two rows listed this tracks position 3.
    if (beyond)
        form.listItem()->ITEMNO(int(rows.size()) + 1);
    // Set after the lookup, so only the cancellation sees it.
    shell::state().glYearReadOnly = readOnly;
    QString question;
    ui.modal.expect([&](QDialog *d) {
        question = static_cast<CONFIRMBOX *>(d)->question();
        if (confirm)
            static_cast<CONFIRMBOX *>(d)->OK();
        else
            static_cast<CONFIRMBOX *>(d)->CANCEL();
        return d->result();
    });
    click(&form, "DEL");
    QCOMPARE(ui.boxes.texts(), boxes);
    // The question text is empty unless the confirm box opened.
    const bool asked = !question.isEmpty();
    // With no box, the question was asked only for a tracked row in range of a writable year, the
    // declined case. With a box, it was asked only when the cancellation went through, so the mark
    // and year refusals come before the question.
    QCOMPARE(asked, boxes.isEmpty() ? !number.isEmpty() && !beyond && !readOnly : cancelled);
    if (asked)
        QCOMPARE(question, QStringLiteral("ท่านต้องการลบข้อมูล หรือ ไม่?"));
    // Blank marks may come back padded, so chk is trimmed before comparing.
    const QString chk = scalar(db, "select chk from mis.ActivityPaid where CutPaid_No='62000001'").toString();
    QCOMPARE(chk.trimmed(), cancelled ? QStringLiteral("X") : QString());
    // Cancelling 62000001 takes its 150.00 back: 300.00 - 150.00 = 150.00, or 15000 satang.
    QCOMPARE(paidOf(db, kActA), cancelled ? 15000 : 30000);
    if (cancelled) {
        QCOMPARE(ui.boxes.shown.first().caption, QStringLiteral("การลบข้อมูล"));
        // Each procurement table has one row marked X for the cancelled disbursement, except a
        // table the setup emptied.
        for (const char *t : {"gf_buy_head", "gf_buy2_head", "gf_buy3_head", "gf_PO_head"})
            QCOMPARE(count(db, QStringLiteral("select count(*) from mis.%1 where chk='X'").arg(QLatin1String(t))),
                     setup.contains(QLatin1String(t)) ? 0 : 1);
        // Refreshed: the row left the list, the balance rose by its amount.
        QCOMPARE(listRows(form).size(), 1);
        // The change due rises by the cancelled 150.00: 850.00 + 150.00 = 1,000.00.
        QCOMPARE(text(&form, "CHANGEDUE_AMT"), QStringLiteral("1,000.00"));
    } else {
        // Not cancelled: both rows stay and no procurement row is marked.
        QCOMPARE(listRows(form).size(), 2);
        QCOMPARE(count(db, "select count(*) from mis.gf_buy_head where chk='X'"), 0);
    }
}

void TstDisbursement::cancelRefusedWhenTakenMeanwhile_data()
{
    movtest::addBackendColumn();
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<qint64>("paid");
    for (const QString b : {"sqlite", "postgres"}) {
        // Two statements split at ';' below. The other user already cancelled and subtracted
        // 150.00, so the paid sum must stay 150.00 and not drop again.
        QTest::newRow(qPrintable(b + ": cancelled by another user"))
            << b
            << "update mis.ActivityPaid set chk='X' where CutPaid_No='62000001';"
               "update mis.Activity set paid_amt=paid_amt-150 where act_id='" + kActA + "'"
            << qint64(15000);
        // Finance takes the row up first, so the paid sum stays 300.00.
        QTest::newRow(qPrintable(b + ": taken up by finance"))
            << b << "update mis.ActivityPaid set financechk='Y' where CutPaid_No='62000001'" << qint64(30000);
    }
}

void TstDisbursement::cancelRefusedWhenTakenMeanwhile()
{
    MOVTEST_USE(m_dbs, db);
    QFETCH(QString, meanwhile);
    QFETCH(qint64, paid);
    dbaccess::SqlErrorGuard guard;
    ScriptedSeams ui;
    FORM_CUTBUDGET1 form;
    lookUp(form, kActA);
    // Tracks 62000001 before DEL is pressed.
    trackRow(form, QStringLiteral("62000001"));
    // While the question is open, another user gets there first.
    ui.modal.expect([&](QDialog *d) {
        // The handler runs while the confirm box is open, so the form has to check the row again
        // when the cancellation runs, not when the question opened.
        QString error;
        // A failed statement only warns; the checks below then show what went wrong.
        if (!movtest::run(*db, QStringLiteral("DB_MIS1"), meanwhile.split(QLatin1Char(';')), &error))
            qWarning("%s", qPrintable(error));
        // The user confirms after the other change has landed.
        static_cast<CONFIRMBOX *>(d)->OK();
        return d->result();
    });
    click(&form, "DEL");
    // Refused as in use, whichever user got there first.
    QCOMPARE(ui.boxes.texts(), QStringList{"มีการใช้ข้อมูลแล้ว ไม่สามารถลบได้!"});
    QCOMPARE(paidOf(db, kActA), paid);
    // No procurement row is marked, so the refusal changed nothing.
    QCOMPARE(count(db, "select count(*) from mis.gf_buy_head where chk='X'"), 0);
}

// The test class is declared with Q_OBJECT in this .cpp, so the moc output has to be included
// here.
QTEST_MAIN(TstDisbursement)
#include "tst_disbursement.moc"
