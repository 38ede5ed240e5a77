// The allotment list and entry forms through their widgets, on the real
// SQLite and PostgreSQL databases of the fixture: lookup of the allotment
// budget types, the list, add with each refusal, the numbers and the sums,
// view mode, cancellation with its guard.
#include "foundation/dbaccess/sqlerrorguard.h"
#include "formdriver.h"
#include "movementfixture.h"
#include "movements/form_incbudget1.h"
#include "movements/form_incbudget2.h"
#include "movements/movementsforms.h"
#include "shell/formregistry.h"
#include "shell/sharedstate.h"

#include <QtTest>

using namespace formdriver;
using movtest::kActA;
using movtest::kActB;
using movtest::kActC;

namespace {


// The allotments of the fixture's year: kActA holds 400.00 and 200.00
// (Income_Amt 600.00), one cancelled, one marked "A", one of the year 2561.
const QStringList kAllotments = {
    "insert into mis.ActivityIncome (Budget_Year, Income_No, Income_Date, Act_Id, Item, Income_Amt, User_ID, Chk)"
    " values ('2562', '62000001', '2018-10-01', '101001010122', 'งวดที่ 1', 400, '00000', ' ')",
    "insert into mis.ActivityIncome (Budget_Year, Income_No, Income_Date, Act_Id, Item, Income_Amt, User_ID, Chk)"
    " values ('2562', '62000002', '2019-01-15', '101001010122', 'งวดที่ 2', 200, '00000', ' ')",
    "insert into mis.ActivityIncome (Budget_Year, Income_No, Income_Date, Act_Id, Item, Income_Amt, User_ID, Chk)"
    " values ('2562', '62000003', '2019-02-01', '101001010122', 'ยกเลิกแล้ว', 99, '00000', 'X')",
    "insert into mis.ActivityIncome (Budget_Year, Income_No, Income_Date, Act_Id, Item, Income_Amt, User_ID, Chk)"
    " values ('2562', '62000004', '2019-02-02', '101001010122', 'ใช้แล้ว', 0.5, '00000', 'A')",
    "insert into mis.ActivityIncome (Budget_Year, Income_No, Income_Date, Act_Id, Item, Income_Amt, User_ID, Chk)"
    " values ('2561', '61000005', '2018-03-01', '101001010122', 'ปีก่อน', 300, '00000', ' ')",
};

// Reads one value from DB_MIS1 and turns it into whole satang, so sums compare exactly as
// integers: 600.00 reads as 60000, and 1.10 as 110.
qint64 satangOf(budgetdb::TestDb *db, const QString &sql) { return movtest::satang(db->scalar("DB_MIS1", sql)); }
// kActA's income_amt for the year 2562, in satang; every test expects 60000 for it before its own
// change, and it is unchanged after each refusal.
qint64 incomeOf(budgetdb::TestDb *db, const QString &act)
{
    return satangOf(db, "select income_amt from mis.Activity where Budget_Year='2562' and act_id='" + act + "'");
}
// The stored Chk mark of one allotment: " " for a live row, "X" for a cancelled one, "A" for a
// marked one (see kAllotments). The cancel test expects "" for a number no row holds.
QString chkOf(budgetdb::TestDb *db, const QString &number)
{
    return db->scalar("DB_MIS1", "select chk from mis.ActivityIncome where Income_No='" + number + "'").toString();
}

// Typing the id and pressing FINDACT is what fills the six amounts, the list and the enabled state
// of the buttons that lookup() checks.
void lookUp(FORM_INCBUDGET1 &form, const QString &id)
{
    setText(&form, "ACT_ID", id);
    click(&form, "FINDACT");
}

// The defaults pass every check of the dialog for kActA: a valid date, an item that is not blank,
// and 100.00 under the 600.00 limit. So in addFailures only the statement run between opening and
// saving can make Entry{} fail.
struct Entry
{
    QString date = QStringLiteral("15/05/2019");
    QString item = QStringLiteral("งวดที่ 3");
    QString amount = QStringLiteral("100.00");
};

// chkOk is the dialog's flag after SAVE ("1" saved, "0" not). number is the INCOME_NO text, empty
// when nothing was saved. limit is NLIMITAMT as the dialog opened. closed is true when the dialog
// was accepted.
struct AddResult
{
    QString chkOk, number, limit;
    bool closed = false;
};

// One add through the list form's ADD button: fill the dialog, press save.
AddResult addThroughForm(ScriptedSeams &ui, FORM_INCBUDGET1 &form, const Entry &e,
                         const std::function<void()> &beforeSave = {})
{
    AddResult r;
    // The handler must be registered before the click on ADD, because that click opens the dialog
    // modally and the handler runs inside it. r is captured by reference and filled while click()
    // runs, so it is complete when the function returns.
    ui.modal.expect([&](QDialog *d) {
        auto *dlg = qobject_cast<FORM_INCBUDGET2 *>(d);
        setText(dlg, "INCOME_DATE", e.date);
        setText(dlg, "ITEM", e.item);
        setText(dlg, "INCOME_AMT", e.amount);
        // Read before SAVE, so it holds the limit the dialog opened with and not one a save might
        // change.
        r.limit = dlg->NLIMITAMT().toSqlText();
        // Runs after the fields are filled but before SAVE. addFailures uses it to change the
        // database after the dialog has read its limit and before it writes.
        if (beforeSave)
            beforeSave();
        click(dlg, "SAVE");
        // Read after SAVE, while the dialog object still exists.
        r.chkOk = dlg->CHKOK();
        r.number = text(dlg, "INCOME_NO");
        r.closed = dlg->result() == QDialog::Accepted;
        return d->result();
    });
    click(&form, "ADD");
    return r;
}

} // namespace

// Each test runs once per backend through its _data function. Each row reloads the fixture with
// kAllotments and starts from reset shared state.
class TstAllotment : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void menuOpensTheMovementForms();
    void lookup_data();
    void lookup();
    void addRefusals_data();
    void addRefusals();
    void addSaves_data();
    void addSaves();
    void addFailures_data();
    void addFailures();
    void viewMode_data();
    void viewMode();
    void cancel_data();
    void cancel();

private:
    // A null result ends the test row early, with no checks made.
    budgetdb::TestDb *load(const QString &backend);
    // Set up once in initTestCase; each row then loads its data into it through load().
    movtest::MovementDbs m_dbs;
};

void TstAllotment::initTestCase()
{
    QString error;
    QVERIFY2(m_dbs.init(&error), qPrintable(error));
}

// Runs before every row, so flags set by one row (glYearReadOnly, gcUserId, gaPaidGItem) do not
// carry into the next.
void TstAllotment::init() { shell::resetSharedState(); }

namespace {
} // namespace

// Each of the three names must be a real form, not a placeholder. The object it creates must have
// the class of that name and the expected caption.
void TstAllotment::menuOpensTheMovementForms()
{
    shell::FormRegistry registry;
    shell::registerShellForms(registry);
    registerMovementsForms(registry);
    const struct
    {
        const char *name;
        const char *caption;
    } forms[] = {{"FORM_INCBUDGET1", "บันทึกรายการงวดเงินงบประมาณ"},
                 {"FORM_TRANSBUDGET1", "บันทึกรายการโอนหมาดรายจ่าย"},
                 {"FORMBBUDGET1", "การบันทึกการขอกันเงินเหลื่อมปี"}};
    for (const auto &f : forms) {
        QVERIFY(!registry.isPlaceholder(QLatin1String(f.name)));
        // The created dialog has no parent, so the unique_ptr owns it and deletes it at the end of
        // each pass.
        std::unique_ptr<QDialog> form(registry.create(QLatin1String(f.name), nullptr));
        QVERIFY(form);
        QCOMPARE(form->metaObject()->className(), f.name);
        QCOMPARE(form->windowTitle(), QString::fromUtf8(f.caption));
    }
}

// The amounts follow the order of names in lookup(). In both found rows CHANGEDUE equals BUDGET +
// TRANSFERIN - TRANSFEROUT - PAID, for example 1,000 + 200 - 50 - 300 = 850. The list leaves out
// the cancelled 62000003 but keeps the row marked "A" and the 2561 row. Dates show Buddhist-era
// years, so 2018-10-01 appears as 01/10/2561.
void TstAllotment::lookup_data()
{
    movtest::addBackendColumn();
    QTest::addColumn<QString>("id");
    QTest::addColumn<QStringList>("amounts");
    QTest::addColumn<QList<QStringList>>("rows");
    forEachBackend([](const QString &b) {
        QTest::newRow(qPrintable(b + ": allotment type, every year listed"))
            << b << kActA << QStringList{"1,000.00", "600.00", "200.00", "50.00", "300.00", "850.00"}
            << QList<QStringList>{{"61000005", "01/03/2561", "ปีก่อน", "300.00"},
                                  {"62000001", "01/10/2561", "งวดที่ 1", "400.00"},
                                  {"62000002", "15/01/2562", "งวดที่ 2", "200.00"},
                                  {"62000004", "02/02/2562", "ใช้แล้ว", "0.50"}};
        QTest::newRow(qPrintable(b + ": no allotments"))
            << b << kActB << QStringList{"100,000.00", "0.00", "5,000.00", "2,000.00", "40,000.00", "63,000.00"}
            << QList<QStringList>{};
        // Budget type 3 takes no allotments: not found here.
        QTest::newRow(qPrintable(b + ": type 3")) << b << kActC << QStringList(6, QStringLiteral("0.00"))
                                                  << QList<QStringList>{};
    });
}

void TstAllotment::lookup()
{
    budgetdb::TestDb *db = nullptr;
    QFETCH(QString, backend);
    QFETCH(QString, id);
    QFETCH(QStringList, amounts);
    QFETCH(QList<QStringList>, rows);
    db = load(backend);
    if (!db)
        return;
    // addFailures tells this guard in advance about the one SQL error it expects, with expect(1).
    dbaccess::SqlErrorGuard guard;
    // Records the message boxes the form shows and runs the scripted handlers for the modal
    // dialogs it opens.
    ScriptedSeams ui;
    // Whatever the working year, the form reads the current database.
    shell::setWorkingBudgetYear(QStringLiteral("2562"));
    // One row is seeded so the final check can show that the lookup leaves this list alone.
    shell::state().gaPaidGItem = {Row{"เก่า", "9999"}};
    FORM_INCBUDGET1 form;
    QVERIFY(!child<QZ_LISTVIEW>(&form, "LISTITEM")->showGrid());
    lookUp(form, id);
    // Only kActC, of budget type 3, is reported as not found, with the one message box.
    const bool found = id != kActC;
    QCOMPARE(ui.boxes.texts(), found ? QStringList() : QStringList{"ไม่พบข้อมูลกิจกรรม!"});
    const char *names[6] = {"BUDGET_AMT", "INCOME_AMT", "TRANSFERIN_AMT", "TRANSFEROUT_AMT", "PAID_AMT",
                            "CHANGEDUE_AMT"};
    for (int i = 0; i < 6; ++i)
        QCOMPARE(text(&form, names[i]), amounts.at(i));
    // ADD, DETAIL, DEL and PRINT1 are enabled exactly when the activity was found.
    for (const char *b : {"ADD", "DETAIL", "DEL", "PRINT1"})
        QCOMPARE(enabled(&form, b), found);
    QList<QStringList> shown = listRows(form.listItem());
    // The order of the list is not under test. Sorting by the first column, the number, puts
    // 61000005 first to match the expected rows.
    std::sort(shown.begin(), shown.end());
    QCOMPARE(shown, rows);
    // The expense items belong to the disbursement list.
    QCOMPARE(shell::state().gaPaidGItem.size(), 1);
}

// kActA's limit is 1,000.00 + 200.00 - 600.00 = 600.00, so 600.01 is one satang over it. The
// past-year row fills every field wrongly yet expects kMsgPastYear, so the past-year refusal comes
// before any input check.
void TstAllotment::addRefusals_data()
{
    movtest::addBackendColumn();
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("box");
    // kActA: budget 1,000.00 + transfers in 200.00 - allotments 600.00.
    forEachBackend([](const QString &b) {
        const auto row = [&](const char *name, bool ro, const QString &item, const QString &date,
                             const QString &amount, const QString &box) {
            QTest::newRow(qPrintable(b + ": " + name)) << b << ro << item << date << amount << box;
        };
        row("past year before any input test", true, "", "15/05/2019", "0", kMsgPastYear);
        row("item of blanks", false, "   ", "15/05/2019", "100.00", kMsgIncompleteEntry);
        row("zero amount", false, "งวด", "15/05/2019", "0.00", kMsgIncompleteEntry);
        row("invalid date", false, "งวด", "31/02/2019", "100.00", kMsgWrongDate);
        row("empty date", false, "งวด", "", "100.00", kMsgIncompleteEntry);
        row("a satang above the limit", false, "งวด", "15/05/2019", "600.01",
            QStringLiteral("ใส่ยอดตั้งเกินยอดงวดเงิน! (600.00)"));
    });
}

// After any refusal nothing moves: the counter stays at 7, there are still 5 rows, the sum stays
// 60000, the dialog stays open with no number, and the one box is of the Error kind.
void TstAllotment::addRefusals()
{
    QFETCH(QString, backend);
    QFETCH(bool, readOnly);
    QFETCH(QString, item);
    QFETCH(QString, date);
    QFETCH(QString, amount);
    QFETCH(QString, box);
    budgetdb::TestDb *db = load(backend);
    if (!db)
        return;
    dbaccess::SqlErrorGuard guard;
    ScriptedSeams ui;
    FORM_INCBUDGET1 form;
    lookUp(form, kActA);
    // Set after the lookup, so only the add meets the past-year flag.
    shell::state().glYearReadOnly = readOnly;
    const AddResult r = addThroughForm(ui, form, Entry{date, item, amount});
    QCOMPARE(ui.boxes.texts(), QStringList{box});
    QCOMPARE(int(ui.boxes.shown.first().kind), int(seam::BoxKind::Error));
    QCOMPARE(r.chkOk, QStringLiteral("0"));
    QVERIFY(!r.closed);
    QCOMPARE(r.number, QString());
    // Reads the counter's value, which stays at 7 because the refused add drew no number.
    QCOMPARE(count(db, "select Income_No from mis.RunNo"), 7);
    QCOMPARE(count(db, "select count(*) from mis.ActivityIncome"), 5);
    QCOMPARE(incomeOf(db, kActA), 60000);
}

// One row takes the whole 600.00 limit. The other saves cents with an item padded by blanks, to
// show that the stored item is trimmed.
void TstAllotment::addSaves_data()
{
    movtest::addBackendColumn();
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("item");
    forEachBackend([](const QString &b) {
        QTest::newRow(qPrintable(b + ": the whole limit")) << b << QStringLiteral("600.00") << QStringLiteral("งวดที่ 3");
        QTest::newRow(qPrintable(b + ": cents, item trimmed"))
            << b << QStringLiteral("1.10") << QStringLiteral("  งวดย่อย  ");
    });
}

void TstAllotment::addSaves()
{
    QFETCH(QString, backend);
    QFETCH(QString, amount);
    QFETCH(QString, item);
    budgetdb::TestDb *db = load(backend);
    if (!db)
        return;
    dbaccess::SqlErrorGuard guard;
    ScriptedSeams ui;
    // Set before the form opens so the saved row's User_ID can be checked against it.
    shell::state().gcUserId = QStringLiteral("12345");
    FORM_INCBUDGET1 form;
    lookUp(form, kActA);
    const AddResult r = addThroughForm(ui, form, Entry{QStringLiteral("15/05/2019"), item, amount});
    QCOMPARE(ui.boxes.texts(), QStringList{"ทำการเพิ่มข้อมูลเรียบร้อยแล้ว"});
    QCOMPARE(ui.boxes.shown.first().caption, QStringLiteral("การเพิ่มข้อมูล"));
    QCOMPARE(r.limit, QStringLiteral("600.00"));
    QCOMPARE(r.chkOk, QStringLiteral("1"));
    QVERIFY(r.closed);
    // Counter 7 as read is the number; the counter then holds the next one.
    QCOMPARE(r.number, QStringLiteral("62000007"));
    QCOMPARE(count(db, "select Income_No from mis.RunNo"), 8);
    // The expected sum comes from the entered amount: "600.00" gives 60000, "1.10" gives 110.
    const qint64 cents = Amount::fromValue(amount).satang();
    QCOMPARE(incomeOf(db, kActA), 60000 + cents);
    QCOMPARE(db->scalar("DB_MIS1", "select Item from mis.ActivityIncome where Income_No='62000007'").toString(),
             item.trimmed());
    QCOMPARE(db->scalar("DB_MIS1", "select User_ID from mis.ActivityIncome where Income_No='62000007'").toString(),
             QStringLiteral("12345"));
    QCOMPARE(chkOf(db, "62000007"), QStringLiteral(" "));
    QCOMPARE(satangOf(db, "select Income_Amt from mis.ActivityIncome where Income_No='62000007'"), cents);
    // Only the first ten characters are parsed as an ISO date, because a backend may return the
    // date with a time part after it.
    QCOMPARE(QDate::fromString(db->scalar("DB_MIS1", "select Income_Date from mis.ActivityIncome where "
                                                     "Income_No='62000007'")
                                   .toString()
                                   .left(10),
                               Qt::ISODate),
             QDate(2019, 5, 15));
    // The refresh shows the new row; the remaining balance does not move.
    QCOMPARE(listRows(form.listItem()).size(), 5);
    // An allotment is not part of CHANGEDUE's sum (850 = 1,000 + 200 - 50 - 300), so the value
    // does not move.
    QCOMPARE(text(&form, "CHANGEDUE_AMT"), QStringLiteral("850.00"));
    QCOMPARE(Amount::fromValue(text(&form, "INCOME_AMT")).satang(), 60000 + cents);

    // The next dialog opens with what is left of the limit.
    ui.boxes.clear();
    // The second dialog opens with the limit 60000 - cents. After 600.00 that limit is 0.00, so
    // 0.01 is refused with "(0.00)". After 1.10 it is 598.90, so 0.01 is saved.
    const AddResult next = addThroughForm(ui, form, Entry{QStringLiteral("16/05/2019"), "งวดถัดไป", "0.01"});
    QCOMPARE(next.limit, (Amount::fromSatang(60000 - cents)).toSqlText());
    QCOMPARE(ui.boxes.texts(), cents == 60000 ? QStringList{"ใส่ยอดตั้งเกินยอดงวดเงิน! (0.00)"}
                                              : QStringList{"ทำการเพิ่มข้อมูลเรียบร้อยแล้ว"});
}

// The three failures happen between opening and saving. The counter row is deleted. 550 is added
// to income_amt, making it 1,150, so the limit becomes 1,000 + 200 - 1,150 = 50.00 and the default
// 100.00 is refused. Or 62000007, the number the save would use, is inserted first, so the save's
// insert breaks the key.
void TstAllotment::addFailures_data()
{
    movtest::addBackendColumn();
    QTest::addColumn<QString>("meanwhile"); // another user's statement between opening and saving
    QTest::addColumn<QString>("box");
    forEachBackend([](const QString &b) {
        QTest::newRow(qPrintable(b + ": no counter row")) << b << QStringLiteral("delete from mis.RunNo") << kMsgAddFailed;
        QTest::newRow(qPrintable(b + ": limit taken meanwhile"))
            << b << QStringLiteral("update mis.Activity set income_amt=income_amt+550 where act_id='101001010122'")
            << QStringLiteral("ใส่ยอดตั้งเกินยอดงวดเงิน! (50.00)");
        QTest::newRow(qPrintable(b + ": number taken meanwhile"))
            << b
            << QStringLiteral("insert into mis.ActivityIncome (Budget_Year, Income_No, Act_Id, Income_Amt) values"
                              " ('2562', '62000007', '101001010241', 1)")
            << kMsgAddFailed;
    });
}

void TstAllotment::addFailures()
{
    QFETCH(QString, backend);
    QFETCH(QString, meanwhile);
    QFETCH(QString, box);
    budgetdb::TestDb *db = load(backend);
    if (!db)
        return;
    dbaccess::SqlErrorGuard guard;
    ScriptedSeams ui;
    FORM_INCBUDGET1 form;
    lookUp(form, kActA);
    const qint64 rowsBefore = count(db, "select count(*) from mis.ActivityIncome");
    const qint64 incomeBefore = incomeOf(db, kActA);
    QString error;
    // Only the insert row adds a row of its own and brings a SQL error, which the guard is told to
    // expect.
    const bool duplicate = meanwhile.startsWith(QLatin1String("insert"));
    if (duplicate)
        guard.expect(1); // the insert of the taken number is refused by the key
    // The statement runs inside the dialog, after its limit was read, so only a check made at save
    // time can see the change.
    const AddResult r = addThroughForm(ui, form, Entry{}, [&] {
        QVERIFY2(movtest::run(*db, QStringLiteral("DB_MIS1"), {meanwhile}, &error), qPrintable(error));
    });
    QCOMPARE(ui.boxes.texts(), QStringList{box});
    QCOMPARE(r.chkOk, QStringLiteral("0"));
    QVERIFY(!r.closed);
    // Nothing of the save is written: neither the counter, nor a row, nor the sum.
    QCOMPARE(count(db, "select count(*) from mis.ActivityIncome"), rowsBefore + (duplicate ? 1 : 0));
    // The update row adds 550.00 itself, which is 55000 satang. The save adds nothing in any row.
    QCOMPARE(incomeOf(db, kActA), incomeBefore + (meanwhile.contains("550") ? 55000 : 0));
    // When the counter row is deleted there is no counter left to read.
    if (!meanwhile.startsWith(QLatin1String("delete")))
        QCOMPARE(count(db, "select Income_No from mis.RunNo"), 7);
    // A failed save shows no number: the one tried was not used.
    QCOMPARE(r.number, QString());
}

// For the 2561 row the dialog finds nothing in the working year. It shows its defaults: today's
// entry date from the fixture, empty number and item, and 0.00.
void TstAllotment::viewMode_data()
{
    movtest::addBackendColumn();
    QTest::addColumn<QString>("number");
    QTest::addColumn<QStringList>("shown"); // date, number, item, amount
    forEachBackend([](const QString &b) {
        QTest::newRow(qPrintable(b + ": stored row"))
            << b << QStringLiteral("62000001")
            << QStringList{"01/10/2561", "62000001", "งวดที่ 1", "400.00"};
        // Another year's allotment: the working year does not hold the number.
        QTest::newRow(qPrintable(b + ": another year"))
            << b << QStringLiteral("61000005") << QStringList{"15/05/2019", "", "", "0.00"};
    });
}

void TstAllotment::viewMode()
{
    QFETCH(QString, backend);
    QFETCH(QString, number);
    QFETCH(QStringList, shown);
    budgetdb::TestDb *db = load(backend);
    if (!db)
        return;
    dbaccess::SqlErrorGuard guard;
    ScriptedSeams ui;
    FORM_INCBUDGET1 form;
    lookUp(form, kActA);
    const QList<QStringList> rows = listRows(form.listItem());
    // at is the row's index in the list, or rows.size() when no row holds the number. The QVERIFY
    // that follows rules that case out.
    const int at = int(std::find_if(rows.begin(), rows.end(), [&](const QStringList &r) { return r.first() == number; })
                       - rows.begin());
    QVERIFY(at < rows.size());
    // ITEMNO counts from 1, so row index at is item at + 1.
    form.listItem()->ITEMNO(at + 1);
    QStringList got;
    QString chkEdit, chkOk;
    QStringList locked;
    bool itemReadOnly = false, cancelOpen = false;
    QString actId;
    // Everything is recorded inside the dialog before CANCEL closes it. In view mode the five
    // fields and SAVE are disabled, the item is read-only, only CANCEL is open, CCHKEDIT is "2",
    // and leaving through CANCEL leaves CHKOK at "0".
    ui.modal.expect([&](QDialog *d) {
        auto *dlg = qobject_cast<FORM_INCBUDGET2 *>(d);
        got = QStringList{text(dlg, "INCOME_DATE"), text(dlg, "INCOME_NO"), text(dlg, "ITEM"), text(dlg, "INCOME_AMT")};
        for (const char *name : {"INCOME_DATE", "FINDDATE1", "INCOME_NO", "INCOME_AMT", "SAVE"})
            if (!enabled(dlg, name))
                locked << QLatin1String(name);
        itemReadOnly = child<QLineEdit>(dlg, "ITEM")->isReadOnly();
        cancelOpen = enabled(dlg, "CANCEL");
        actId = text(dlg, "ACT_ID");
        chkEdit = dlg->CCHKEDIT();
        click(dlg, "CANCEL");
        chkOk = dlg->CHKOK();
        return d->result();
    });
    click(&form, "DETAIL");
    QCOMPARE(got, shown);
    QCOMPARE(locked, (QStringList{"INCOME_DATE", "FINDDATE1", "INCOME_NO", "INCOME_AMT", "SAVE"}));
    QVERIFY(itemReadOnly);
    QVERIFY(cancelOpen);
    QCOMPARE(actId, kActA);
    QCOMPARE(chkEdit, QStringLiteral("2"));
    QCOMPARE(chkOk, QStringLiteral("0"));
    QVERIFY(ui.boxes.shown.isEmpty());
}

// kActA holds 600.00 in allotments and 200.00 in transfers in. A cancel succeeds when 600 + 200 -
// paid is at least the cancelled amount, and it then lowers the sum by that amount: cancelling
// 62000002 leaves 60000 - 20000 = 40000, and cancelling 62000001 leaves 20000.
void TstAllotment::cancel_data()
{
    movtest::addBackendColumn();
    QTest::addColumn<QString>("number");    // the tracked row's number; empty: no tracked row
    QTest::addColumn<QString>("paid");      // kActA's paid sum before
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<QString>("meanwhile"); // while the question is open
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QString>("chk");       // the stored mark afterwards
    QTest::addColumn<qint64>("income");     // kActA's allotment sum afterwards
    forEachBackend([](const QString &b) {
        const auto row = [&](const char *name, const QString &number, const QString &paid, bool confirm,
                             const QString &meanwhile, const QStringList &boxes, const QString &chk, qint64 income) {
            QTest::newRow(qPrintable(b + ": " + name))
                << b << number << paid << confirm << meanwhile << boxes << chk << income;
        };
        // 600 + 200 - 300 = 500 >= 200: the guard holds.
        row("cancelled", "62000002", "300", true, "", {kMsgCancelled}, "X", 40000);
        // 600 + 200 - 400 = 400 >= 400: exactly at the guard.
        row("guard exactly met", "62000001", "400", true, "", {kMsgCancelled}, "X", 20000);
        // 600 + 200 - 400.01 = 399.99 < 400: refused, nothing written.
        row("guard fails by a satang", "62000001", "400.01", true, "", {kMsgCancelFailed}, " ", 60000);
        // A row marked "A" is refused as in use without any question, and its mark stays.
        row("marked", "62000004", "300", true, "", {kMsgInUse}, "A", 60000);
        row("declined", "62000002", "300", false, "", {}, " ", 60000);
        // The 2561 row brings neither a question nor a message, and nothing is written.
        row("another year", "61000005", "300", true, "", {}, " ", 60000);
        // With no number no row is selected. chk is then not checked, because the check is skipped
        // for an empty number.
        row("no tracked row", "", "300", true, "", {}, "", 60000);
        // The tracked position lies beyond the last row (as after a refresh
        // with fewer rows): nothing happens, no message.
        row("tracked beyond the last row", "beyond", "300", true, "", {}, "", 60000);
        // The mark changes to "X" while the question is open, and the form refuses with kMsgInUse
        // and writes no sum. So the mark is read again after the answer.
        row("cancelled by another user meanwhile", "62000002", "300", true,
            "update mis.ActivityIncome set chk='X' where Income_No='62000002'", {kMsgInUse}, "X", 60000);
    });
}

void TstAllotment::cancel()
{
    QFETCH(QString, backend);
    QFETCH(QString, number);
    QFETCH(QString, paid);
    QFETCH(bool, confirm);
    QFETCH(QString, meanwhile);
    QFETCH(QStringList, boxes);
    QFETCH(QString, chk);
    QFETCH(qint64, income);
    budgetdb::TestDb *db = load(backend);
    if (!db)
        return;
    QString error;
    // The paid sum is written before the form opens, so the lookup reads it and the guard in the
    // cancel uses it.
    QVERIFY2(movtest::run(*db, "DB_MIS1",
                          {"update mis.Activity set paid_amt=" + paid + " where act_id='101001010122'"}, &error),
             qPrintable(error));
    dbaccess::SqlErrorGuard guard;
    ScriptedSeams ui;
    // The allotment list reads no past-year flag.
    shell::state().glYearReadOnly = true;
    FORM_INCBUDGET1 form;
    lookUp(form, kActA);
    const QList<QStringList> before = listRows(form.listItem());
    // Selects the row whose number matches. For "" and "beyond" no row matches, so nothing is
    // selected here.
    for (int i = 0; i < before.size(); ++i)
        if (before.at(i).first() == number)
            form.listItem()->ITEMNO(i + 1);
    if (number == QLatin1String("beyond"))
        form.listItem()->ITEMNO(int(before.size()) + 1);
    // The rows where the form must ask before cancelling. For the marked row, the other year,
    // "beyond" and no row it asks nothing, and no handler is registered.
    const bool asked = !number.isEmpty() && number != "62000004" && number != "61000005" && number != "beyond";
    if (asked)
        answerConfirm(ui, confirm, [&] {
            if (!meanwhile.isEmpty())
                QVERIFY2(movtest::run(*db, "DB_MIS1", {meanwhile}, &error), qPrintable(error));
        });
    click(&form, "DEL");
    QCOMPARE(ui.boxes.texts(), boxes);
    // Zero pending handlers shows that every scripted question was asked and no dialog was left
    // unanswered.
    QCOMPARE(ui.modal.pending(), 0);
    // For "beyond", chkOf finds no row and expects "".
    if (!number.isEmpty())
        QCOMPARE(chkOf(db, number), chk);
    QCOMPARE(incomeOf(db, kActA), income);
    // Only a successful cancel drops the row from the refreshed list and shows the lowered sum.
    // Every other row keeps the list's size and shows 60000.
    const bool done = boxes == QStringList{kMsgCancelled};
    QCOMPARE(listRows(form.listItem()).size(), before.size() - (done ? 1 : 0));
    QCOMPARE(Amount::fromValue(text(&form, "INCOME_AMT")).satang(), done ? income : 60000);
}

// Every test row loads the fixture's data plus the five allotments of kAllotments into the chosen
// backend.
budgetdb::TestDb *TstAllotment::load(const QString &backend) { return useWith(m_dbs, backend, kAllotments); }

QTEST_MAIN(TstAllotment)
#include "tst_allotment.moc"
