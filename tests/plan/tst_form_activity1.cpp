// FORM_ACTIVITY1: opening, loading, look-ups and the save of a sub-activity
// with its GF rows, against the demo database.
#include "budgettree_env.h"

#include "controls/form_find1.h"
#include "controls/qz_listview.h"
#include "foundation/dbaccess/connectionpool.h"
#include "foundation/dbaccess/db_keld1.h"
#include "foundation/dbaccess/sqlerrorguard.h"
#include "plan/form_activity1.h"
#include "shell/sharedstate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSqlQuery>
#include <QThread>

using budgetdb::TestDb;

namespace {

const QString kIncomplete = QStringLiteral("ยังใส่ข้อมูลไม่ครบ  กรุณาตรวจสอบอีกครั้ง !");
const QString kAddedText = QStringLiteral("ทำการเพิ่มข้อมูลเรียบร้อยแล้ว");
const QString kUpdatedText = QStringLiteral("ทำการปรับปรุงข้อมูลเรียบร้อยแล้ว");

// Builds a form with no parent from five strings: three fixed header texts, the main activity id
// and the edit id. An empty editId opens the form for adding, and a full sub-activity id opens
// that row for editing. Tests declare the form after their ScriptedSeams, so the form is destroyed
// first when the scope ends, while the seams that answer its boxes and dialogs still exist.
std::unique_ptr<FORM_ACTIVITY1> openForm(const QString &mainId, const QString &editId = QString())
{
    return std::make_unique<FORM_ACTIVITY1>(
        nullptr, QStringList{QStringLiteral("H เงินงบประมาณแผ่นดิน (งบกลาง)"),
                             QStringLiteral("01101 โครงการทดสอบ"), QStringLiteral("กิจกรรมหลักทดสอบ"),
                             mainId, editId});
}

// Looks a child widget up by object name and type. A missing or renamed widget ends the whole run
// through qFatal, so later lines never act on a null pointer.
template <class W>
W *child(QWidget *form, const char *name)
{
    W *w = form->findChild<W *>(QString::fromLatin1(name));
    if (!w)
        qFatal("no child %s", name);
    return w;
}

// Clearing first makes the text replace what the edit held rather than add to it. The text then
// goes in through planenv::type, the keyed path, which amountTakesElevenDigits treats apart from
// insert().
void typeInto(QWidget *form, const char *name, const QString &text)
{
    auto *edit = child<QLineEdit>(form, name);
    edit->clear();
    planenv::type(edit, text);
}

// A complete, valid sub-activity, so each test changes only the field it exercises. depId has no
// default because it comes from the database through entry(). code and category become the last
// four characters of the activity id: main id H01101T3 with Q1 and 22 gives H01101T3Q122, as read
// back in negativeAmountConfirmedSavesZero.
struct Entry
{
    QString code = QStringLiteral("Q1");
    QString category = QStringLiteral("22");
    QString name = QStringLiteral("อบรมการใช้งานระบบ");
    QString amount = QStringLiteral("15000.50");
    QString subType = QStringLiteral("2");
    QString depId;
    QString fundId = QStringLiteral("01");
    QString gfBudget = QStringLiteral("GFB001");
    QString gfFunction = QStringLiteral("FN001");
};

// Category and budget subtype are combo boxes, so they are set through the form's setters rather
// than typed. Months 1 and 10 are ticked, and addsByBudgetTypeLetter reads them back as
// ScheduleMonth "100000000100". In the stored string January is position 1 and October is position
// 10.
void fill(FORM_ACTIVITY1 &f, const Entry &e)
{
    typeInto(&f, "ACTIVITY_ID", e.code);
    f.PAIDSUBTYPE(e.category);
    typeInto(&f, "ACTIVITY_NAME", e.name);
    typeInto(&f, "BUDGET_AMT", e.amount);
    f.BUDGETSUBTYPE(e.subType);
    f.MON(1, true);
    f.MON(10, true);
    typeInto(&f, "DEP_ID", e.depId);
    typeInto(&f, "FUND_ID", e.fundId);
    typeInto(&f, "GF_BUDGET_ID", e.gfBudget);
    typeInto(&f, "GF_FUNCTION_ID", e.gfFunction);
}

// Saves by clicking OK, so the button's whole path runs, including the boxes and modal dialogs
// that ScriptedSeams records and answers.
void save(FORM_ACTIVITY1 &f) { child<QPushButton>(&f, "OK")->click(); }

} // namespace

// Runs once per backend, and the registrations at the end choose which backend and which test
// functions.
class TstFormActivity1 : public QObject
{
    Q_OBJECT
public:
    // Only the test functions named run when the list is not empty; the
    // others are skipped.
    TstFormActivity1(TestDb::Backend backend, QStringList only = {})
        : m_backend(backend), m_only(std::move(only)) {}

private:
    // The backend this instance opens its database on, fixed at registration.
    TestDb::Backend m_backend;
    // Test functions allowed to run. When it is empty, init lets every function run.
    QStringList m_only;
    // The demo database, opened once in initTestCase and kept across every test function and data
    // row.
    std::unique_ptr<TestDb> m_db;
    // The smallest department id in the demo data, used as the valid department in every Entry.
    QString m_depId;

    // Runs a select count(*) on the test database and returns its number.
    qint64 count(const QString &sql) { return planenv::count(*m_db, sql); }
    // Counts rows of this id in every budget year, not only 2562.
    qint64 activityRows(const QString &actId)
    {
        return count(QStringLiteral("select count(*) from mis.Activity where Act_Id='%1'").arg(actId));
    }
    // Entry's defaults cannot hold the department id because it is read at run time, so it is
    // filled in here.
    Entry entry()
    {
        Entry e;
        e.depId = m_depId;
        return e;
    }

private slots:
    // The demo database must open and must hold at least one department, or the whole case fails
    // before any test function runs.
    void initTestCase()
    {
        m_db = std::make_unique<TestDb>(m_backend, TestDb::Demo);
        BUDGETDB_REQUIRE(*m_db);
        m_depId = planenv::scalar(*m_db, QStringLiteral("select min(dep_id) from mis.Department")).toString();
        QVERIFY(!m_depId.isEmpty());
    }
    // The skip comes before the reset, so a function that is left out does not touch the database
    // either. Qt Test calls init for each data row, so the check and the reset run per row.
    void init()
    {
        if (!m_only.isEmpty() && !m_only.contains(QString::fromLatin1(QTest::currentTestFunction())))
            QSKIP("runs on the other backend");
        // Returns the shared database to a known state, because many tests count rows by id or id
        // prefix and would see rows written by an earlier test.
        planenv::resetState(*m_db);
    }
    // Closes the database after the last test function.
    void cleanupTestCase() { m_db.reset(); }

    // A form opened for adding starts with default values: empty code, remark "-", amount 0,
    // subtype "0", no months ticked and no GF codes.
    void opensEmptyForAdding()
    {
        ScriptedSeams ui;
        auto f = openForm(QStringLiteral("H0110199"));
        // LEFT_ID shows the main activity id passed to openForm.
        QCOMPARE(child<QLabel>(f.get(), "LEFT_ID")->text(), QStringLiteral("H0110199"));
        QCOMPARE(child<QLabel>(f.get(), "MSG3")->text(), QStringLiteral("กิจกรรมหลักทดสอบ"));
        QCOMPARE(f->ACTIVITY_ID(), QString());
        // RIGHT_ID shows "00" until a category is chosen and focus moves, as the next test shows.
        QCOMPARE(child<QLabel>(f.get(), "RIGHT_ID")->text(), QStringLiteral("00"));
        QCOMPARE(f->REMARK(), QStringLiteral("-"));
        QCOMPARE(f->BUDGET_AMT(), 0.0);
        QCOMPARE(f->BUDGETSUBTYPE(), QStringLiteral("0"));
        QCOMPARE(child<QComboBox>(f.get(), "BUDGETSUBTYPE")->currentText(), QStringLiteral("0, -"));
        // Twelve zeros mean that no month box is ticked.
        QCOMPARE(f->scheduleMonth(), QStringLiteral("000000000000"));
        // The three GF getters are joined into one string, so one empty comparison checks them
        // all.
        QCOMPARE(f->GF_BUDGET_ID() + f->GF_FUNCTION_ID() + f->GF_FUND_ID(), QString());
        QVERIFY(child<QComboBox>(f.get(), "PAIDSUBTYPE")->isEnabled());
        // When adding, the category can be changed and the code can be typed, which is the reverse
        // of editing.
        QVERIFY(!child<QLineEdit>(f.get(), "ACTIVITY_ID")->isReadOnly());
        // The month boxes follow the fiscal year: October's box comes first.
        QCOMPARE(child<QCheckBox>(f.get(), "MON10")->text(), QStringLiteral("ต.ค."));
        // Compares the boxes' x positions, so the order on screen is checked and not only their
        // labels.
        QVERIFY(child<QCheckBox>(f.get(), "MON10")->x() < child<QCheckBox>(f.get(), "MON1")->x());
        // Opening the form must show no message box.
        QVERIFY(ui.boxes.shown.isEmpty());
    }

    // RIGHT_ID follows the category only when focus changes, not at the moment the category is
    // set.
    void rightIdFollowsCategoryOnFocusChange()
    {
        ScriptedSeams ui;
        auto f = openForm(QStringLiteral("H0110199"));
        f->PAIDSUBTYPE(QStringLiteral("23"));
        QCOMPARE(child<QLabel>(f.get(), "RIGHT_ID")->text(), QStringLiteral("00"));
        QFocusEvent in(QEvent::FocusIn);
        // A FocusIn event sent to the name edit stands for the user leaving the category combo.
        QApplication::sendEvent(child<QLineEdit>(f.get(), "ACTIVITY_NAME"), &in);
        QCOMPARE(child<QLabel>(f.get(), "RIGHT_ID")->text(), QStringLiteral("23"));
    }

    // Loads a 2562 sub-activity that has a GF row and checks that every field matches the
    // database.
    void loadsSubActivityForEditing()
    {
        ScriptedSeams ui;
        // The join with v_gf_Activity keeps only activities that have GF rows. value(0) gives an
        // empty Row when none match, and the QVERIFY below catches that.
        const Row demo = planenv::rows(*m_db, QStringLiteral(
            "select a.Act_Id, a.Act_Name, a.Budget_Amt, a.Dep_Id, a.Fund_Id, a.BudgetSubType, g.budget_id,"
            " g.func_id, g.fund_id from mis.Activity a join mis.v_gf_Activity g on g.act_id = a.Act_Id"
            " where a.Budget_Year = '2562' order by a.Act_Id")).value(0);
        QVERIFY(!demo.isEmpty());
        const QString actId = demo.at(0).toString();
        // A schedule with only the first and last months ticked checks both ends of the
        // twelve-character string.
        planenv::exec(*m_db, QStringLiteral("update mis.Activity set ScheduleMonth='100000000001'"
                                            " where Budget_Year='2562' and Act_Id='%1'").arg(actId));

        // An id is eight characters of main activity, two of code and two of category.
        // H01101T4Q121, for example, splits into H01101T4, Q1 and 21, which is what the mid()
        // checks below expect.
        auto f = openForm(actId.left(8), actId);
        QCOMPARE(f->CEDITLOCK(), actId);
        QCOMPARE(f->ACTIVITY_ID(), actId.mid(8, 2));
        QCOMPARE(f->PAIDSUBTYPE(), actId.mid(10, 2));
        // When editing, the code and category that make up the id are locked: the code edit is
        // read-only and the category combo is disabled.
        QVERIFY(child<QLineEdit>(f.get(), "ACTIVITY_ID")->isReadOnly());
        QVERIFY(!child<QComboBox>(f.get(), "PAIDSUBTYPE")->isEnabled());
        // The loaded name is compared trimmed, because the form trims what the column holds.
        QCOMPARE(f->ACTIVITY_NAME(), demo.at(1).toString().trimmed());
        QCOMPARE(f->BUDGET_AMT(), demo.at(2).toDouble());
        QCOMPARE(f->DEP_ID(), demo.at(3).toString());
        QCOMPARE(f->FUND_ID(), demo.at(4).toString());
        QCOMPARE(f->BUDGETSUBTYPE(), demo.at(5).toString().trimmed());
        QCOMPARE(f->GF_BUDGET_ID(), demo.at(6).toString());
        QCOMPARE(f->GF_FUNCTION_ID(), demo.at(7).toString());
        QCOMPARE(f->GF_FUND_ID(), demo.at(8).toString());
        QVERIFY(f->MON(1));
        QVERIFY(f->MON(12));
        QCOMPARE(f->scheduleMonth(), QStringLiteral("100000000001"));
        // The department name is looked up from DEP_ID when the record loads.
        QVERIFY(!child<QLabel>(f.get(), "DEP_NAME")->text().isEmpty());
    }

    // A stored schedule shorter than twelve characters, with no GF row at all, must still load.
    void loadsShortScheduleAndMissingGfRow()
    {
        ScriptedSeams ui;
        // Main id H01101L1, code L1 and category 22.
        const QString actId = QStringLiteral("H01101L1L122");
        // ScheduleMonth is given only two characters, and no gf_Activity row is inserted for this
        // id.
        planenv::exec(*m_db, QStringLiteral(
            "insert into mis.Activity (Budget_Year, Act_Id, Act_Name, Dep_Id, Fund_Id, ScheduleMonth)"
            " values ('2562', '%1', 'ทดสอบ', '%2', '01', '01')").arg(actId, m_depId));
        auto f = openForm(actId.left(8), actId);
        // The form pads the short schedule on the right with zeros: "01" becomes "010000000000",
        // so only February is ticked.
        QCOMPARE(f->scheduleMonth(), QStringLiteral("010000000000"));
        // With no GF row, each of the three GF fields shows "-" instead of staying empty.
        QCOMPARE(f->GF_BUDGET_ID(), QStringLiteral("-"));
        QCOMPARE(f->GF_FUNCTION_ID(), QStringLiteral("-"));
        QCOMPARE(f->GF_FUND_ID(), QStringLiteral("-"));
    }

    // Maps a category to its GF fund code for year 2562. Categories 21 and 24 share 6211220, and
    // 33, 61 and an empty category give an empty code.
    void gfFundCode_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("code");
        QTest::newRow("11") << "11" << "6211110";
        QTest::newRow("12") << "12" << "6211120";
        QTest::newRow("13") << "13" << "6211130";
        QTest::newRow("21") << "21" << "6211220";
        QTest::newRow("24") << "24" << "6211220";
        QTest::newRow("31") << "31" << "6211310";
        QTest::newRow("32") << "32" << "6211320";
        QTest::newRow("33") << "33" << "";
        QTest::newRow("41") << "41" << "6211410";
        QTest::newRow("51") << "51" << "6211500";
        QTest::newRow("61") << "61" << "";
        QTest::newRow("empty") << "" << "";
    }
    void gfFundCode()
    {
        QFETCH(QString, category);
        QFETCH(QString, code);
        // Called statically, with no form open.
        QCOMPARE(FORM_ACTIVITY1::gfFundCode(QStringLiteral("2562"), category), code);
    }

    // The first character of the main id selects the budget type. Letters 1 and H save GF rows,
    // while 2 and 4 save none, and their GF fields show "-" after the save.
    void addsByBudgetTypeLetter_data()
    {
        QTest::addColumn<QString>("letter");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("gfFund");      // "-" when no GF rows
        QTest::addColumn<QString>("budgetSubType");
        // The saved BudgetSubType is the subtype "2" entered by fill for letters 1 and 2, and a
        // single blank for H, K and 4.
        QTest::newRow("state budget 1, category 12") << "1" << "12" << "6211120" << "2";
        QTest::newRow("letter H, category 21") << "H" << "21" << "6211220" << " ";
        QTest::newRow("letter H, category 31") << "H" << "31" << "6211310" << " ";
        // Category 33 has no fund code, yet GF rows are still written, with an empty fund id.
        QTest::newRow("letter H, category 33 keeps empty") << "H" << "33" << "" << " ";
        QTest::newRow("letter K, category 61 keeps empty") << "K" << "61" << "" << " ";
        QTest::newRow("revenue 2, no GF") << "2" << "22" << "-" << "2";
        QTest::newRow("letter 4, no GF") << "4" << "41" << "-" << " ";
    }
    void addsByBudgetTypeLetter()
    {
        QFETCH(QString, letter);
        QFETCH(QString, category);
        QFETCH(QString, gfFund);
        QFETCH(QString, budgetSubType);
        dbaccess::SqlErrorGuard guard;
        ScriptedSeams ui;
        // For letter H and category 21: mainId H01101T1 and actId H01101T1Q121.
        const QString mainId = letter + QStringLiteral("01101T1");
        const QString actId = mainId + QStringLiteral("Q1") + category;
        const bool withGf = gfFund != QLatin1String("-");
        Entry e = entry();
        e.code = QStringLiteral("q1"); // the picture turns it to upper case
        e.category = category;
        // Each data row gets its own GF budget code, for example GFBH21, so the rows never share a
        // gf_Budget row.
        e.gfBudget = QStringLiteral("GFB") + letter + category;
        e.gfFunction = QStringLiteral("FN") + category;

        auto f = openForm(mainId);
        fill(*f, e);
        save(*f);

        // Exactly one box is expected, so an extra warning before the success message fails the
        // row.
        QCOMPARE(ui.boxes.texts(), QStringList{kAddedText});
        QCOMPARE(ui.boxes.shown.first().caption, QStringLiteral("การเพิ่มข้อมูล"));
        QCOMPARE(ui.boxes.shown.first().kind, seam::BoxKind::Information);
        // CHKOK "1" and dialog result 1 mark a save that succeeded and closed the form as
        // accepted.
        QCOMPARE(f->CHKOK(), QStringLiteral("1"));
        QCOMPARE(f->result(), 1);
        // After the save GF_FUND_ID shows the code derived from the category, or "-" when the
        // letter writes no GF rows.
        QCOMPARE(f->GF_FUND_ID(), gfFund);

        // value(0) gives an empty Row when nothing was saved, and the size check of 14 below
        // catches that before any at() call.
        const Row a = planenv::rows(*m_db, QStringLiteral(
            "select Act_Name, Dep_Id, Fund_Id, Budget_Amt, Income_Amt, Paid_Amt, ChangeDue_Amt,"
            " TransferIn_Amt, TransferOut_Amt, Remark, ScheduleMonth, BudgetSubType, Project_Id, Chk"
            " from mis.Activity where Budget_Year='2562' and Act_Id='%1'").arg(actId)).value(0);
        QCOMPARE(a.size(), 14);
        QCOMPARE(a.at(0).toString(), e.name);
        QCOMPARE(a.at(1).toString(), m_depId);
        QCOMPARE(a.at(2).toString(), QStringLiteral("01"));
        QCOMPARE(a.at(3).toDouble(), 15000.50);
        // Income, paid, change-due, transfer-in and transfer-out amounts are all zero on a new
        // row.
        for (int i = 4; i <= 8; ++i)
            QCOMPARE(a.at(i).toDouble(), 0.0);
        // The remark keeps the default "-" that the form opens with.
        QCOMPARE(a.at(9).toString(), QStringLiteral("-"));
        // January and October, as ticked by fill.
        QCOMPARE(a.at(10).toString(), QStringLiteral("100000000100"));
        QCOMPARE(a.at(11).toString(), budgetSubType);

        // gf_Activity links the activity to its GF budget code, and gf_Budget holds one row for
        // that code.
        const RowSet gfAct = planenv::rows(*m_db, QStringLiteral(
            "select budget_id, fund_id, limit_amount, cut_amount from mis.gf_Activity where act_id='%1'").arg(actId));
        const RowSet gfBud = planenv::rows(*m_db, QStringLiteral(
            "select budget_name, fund_id, func_id, Budget_Amt, Phase1_Amt from mis.gf_Budget where budget_id='%1'")
            .arg(e.gfBudget));
        // Without GF, the form shows "-" and neither GF table gets a row.
        if (!withGf) {
            QCOMPARE(f->GF_BUDGET_ID(), QStringLiteral("-"));
            QCOMPARE(f->GF_FUNCTION_ID(), QStringLiteral("-"));
            QCOMPARE(gfAct.size(), 0);
            QCOMPARE(gfBud.size(), 0);
            return;
        }
        // One link row whose limit equals the amount and whose cut is 0, and one budget row named
        // after the activity that carries the function code, the amount and a zero Phase1_Amt.
        QCOMPARE(gfAct.size(), 1);
        QCOMPARE(gfAct.at(0).at(0).toString(), e.gfBudget);
        QCOMPARE(gfAct.at(0).at(1).toString(), gfFund);
        QCOMPARE(gfAct.at(0).at(2).toDouble(), 15000.50);
        QCOMPARE(gfAct.at(0).at(3).toDouble(), 0.0);
        QCOMPARE(gfBud.size(), 1);
        QCOMPARE(gfBud.at(0).at(0).toString(), e.name);
        QCOMPARE(gfBud.at(0).at(1).toString(), gfFund);
        QCOMPARE(gfBud.at(0).at(2).toString(), e.gfFunction);
        QCOMPARE(gfBud.at(0).at(3).toDouble(), 15000.50);
        QCOMPARE(gfBud.at(0).at(4).toDouble(), 0.0);
    }

    // Each row makes one change to a valid Entry, written as key:value, and gives the boxes the
    // save must show. Amount rows reach a confirmation question instead of an error box.
    void refusesAndWritesNothing_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("boxes");
        const QString pastYear = QStringLiteral("ไม่ใช่ปีงบประมาณปัจจุบัน ไม่สามารถบันทึกได้!");
        const QString noGf = QStringLiteral("ยังไม่ได้ใส่ข้อมูลรหัสงบประมาณ GF!");
        QTest::newRow("past year") << "pastYear" << QStringList{pastYear};
        QTest::newRow("one-character id") << "code:A" << QStringList{kIncomplete};
        QTest::newRow("letter and blank as id") << "code:A " << QStringList{kIncomplete};
        QTest::newRow("no category") << "category:" << QStringList{kIncomplete};
        QTest::newRow("blank name") << "name:   " << QStringList{kIncomplete};
        QTest::newRow("no department") << "dep:" << QStringList{kIncomplete};
        QTest::newRow("blank fund") << "fund: " << QStringList{kIncomplete};
        QTest::newRow("no GF budget code") << "gfBudget: " << QStringList{noGf};
        QTest::newRow("no GF function code") << "gfFunction:" << QStringList{noGf};
        // Zero or negative amounts ask whether to go on, and the question is cancelled, so no box
        // follows.
        QTest::newRow("zero amount, question cancelled") << "amount:0" << QStringList{};
        QTest::newRow("negative amount, question cancelled") << "amount:-5" << QStringList{};
    }
    void refusesAndWritesNothing()
    {
        QFETCH(QString, change);
        QFETCH(QStringList, boxes);
        dbaccess::SqlErrorGuard guard;
        ScriptedSeams ui;
        Entry e = entry();
        // The text splits at the first colon only: "code:A " gives key "code" and value "A ", and
        // "name:   " gives three blanks, which count as empty.
        const QString key = change.section(QLatin1Char(':'), 0, 0);
        const QString value = change.section(QLatin1Char(':'), 1);
        // pastYear changes no field. It marks the budget year read-only in the shared shell state.
        if (key == QLatin1String("pastYear"))
            shell::state().glYearReadOnly = true;
        else if (key == QLatin1String("code"))
            e.code = value;
        else if (key == QLatin1String("category"))
            e.category = value;
        else if (key == QLatin1String("name"))
            e.name = value;
        else if (key == QLatin1String("dep"))
            e.depId = value;
        else if (key == QLatin1String("fund"))
            e.fundId = value;
        else if (key == QLatin1String("gfBudget"))
            e.gfBudget = value;
        else if (key == QLatin1String("gfFunction"))
            e.gfFunction = value;
        else if (key == QLatin1String("amount"))
            e.amount = value;
        // Answers any modal dialog: 0 for the confirmation box, which cancels the question, and 1
        // for every other class.
        ui.modal.expect([](QDialog *d) { return d->metaObject()->className() == QByteArray("CONFIRMBOX") ? 0 : 1; });

        // Every row uses main id H01101T2, and GFB001 is Entry's default GF code, so the counts
        // below cover whatever any row could write.
        auto f = openForm(QStringLiteral("H01101T2"));
        fill(*f, e);
        save(*f);

        QCOMPARE(ui.boxes.texts(), boxes);
        // Every box shown in a refusal is an error box.
        for (const scripted::BoxRecord &b : ui.boxes.shown)
            QCOMPARE(b.kind, seam::BoxKind::Error);
        // Only the amount rows get as far as the confirmation question, and every other change is
        // refused before it.
        QCOMPARE(ui.modal.shownClasses.size(), key == QLatin1String("amount") ? 1 : 0);
        // An empty CHKOK means neither saved ("1") nor cancelled ("0").
        QCOMPARE(f->CHKOK(), QString());
        QCOMPARE(count(QStringLiteral("select count(*) from mis.Activity where Act_Id like 'H01101T2%'")), 0);
        QCOMPARE(count(QStringLiteral("select count(*) from mis.gf_Activity where act_id like 'H01101T2%'")), 0);
        QCOMPARE(count(QStringLiteral("select count(*) from mis.gf_Budget where budget_id='GFB001'")), 0);
    }

    // The confirmation is answered with 1, so the save goes ahead and stores 0 in place of -5,
    // both in the form and in the database.
    void negativeAmountConfirmedSavesZero()
    {
        dbaccess::SqlErrorGuard guard;
        ScriptedSeams ui;
        ui.modal.expect([](QDialog *) { return 1; });
        Entry e = entry();
        e.amount = QStringLiteral("-5");
        e.gfBudget = QStringLiteral("GFNEG");
        auto f = openForm(QStringLiteral("H01101T3"));
        fill(*f, e);
        save(*f);
        QCOMPARE(ui.modal.shownClasses, QStringList{QStringLiteral("CONFIRMBOX")});
        QCOMPARE(ui.boxes.texts(), QStringList{kAddedText});
        QCOMPARE(f->BUDGET_AMT(), 0.0);
        // H01101T3 with Entry's Q1 and 22.
        QCOMPARE(planenv::scalar(*m_db, QStringLiteral("select Budget_Amt from mis.Activity"
                                                       " where Act_Id='H01101T3Q122'")).toDouble(), 0.0);
    }

    // The amount edit takes at most eleven digits before the point (the
    // thousands separators not counted) and two after, as the movements'
    // amount edits: a key or a paste that would make more is refused, and
    // the amount saved is the one the edit holds.
    void amountTakesElevenDigits_data()
    {
        // The text put into the amount edit, typed key by key or inserted at once.
        QTest::addColumn<QString>("typed");
        // True puts the whole text in through insert(), as a paste would.
        QTest::addColumn<bool>("pasted");
        QTest::addColumn<QString>("held"); // the edit's text after the keys or the paste
        QTest::addColumn<QString>("saved"); // in mis.Activity; empty: not saved
        // Typed keys past the eleventh digit are refused, so 12345678901 stays and saves as
        // 12345678901.00. A pasted text that is too long is refused whole, which leaves the edit
        // empty.
        QTest::newRow("13 digits typed") << "1234567890123" << false << "12345678901" << "12345678901.00";
        QTest::newRow("13 digits pasted") << "1234567890123" << true << "" << "";
        // Separators do not count as digits, so the twelfth digit typed is refused and
        // "123,456,789,01" stays.
        QTest::newRow("12 digits with separators typed") << "123,456,789,012" << false << "123,456,789,01"
                                                         << "12345678901.00";
        // The largest value, eleven nines with two decimals, is taken either with separators or
        // pasted.
        QTest::newRow("the largest amount") << "99,999,999,999.99" << false << "99,999,999,999.99"
                                            << "99999999999.99";
        QTest::newRow("11 digits pasted") << "99999999999.99" << true << "99999999999.99" << "99999999999.99";
        // A third decimal key is refused, so 12.34 stays and is saved.
        QTest::newRow("a third decimal typed") << "12.345" << false << "12.34" << "12.34";
    }
    void amountTakesElevenDigits()
    {
        QFETCH(QString, typed);
        QFETCH(bool, pasted);
        QFETCH(QString, held);
        QFETCH(QString, saved);
        // Every data row saves under H01101TBQ122 and GFAMT, so rows left by an earlier data row
        // are deleted from all three tables first.
        for (const char *table : {"mis.Activity where Act_Id", "mis.gf_Activity where act_id"})
            planenv::exec(*m_db, QStringLiteral("delete from %1='H01101TBQ122'").arg(QLatin1String(table)));
        planenv::exec(*m_db, QStringLiteral("delete from mis.gf_Budget where budget_id='GFAMT'"));
        dbaccess::SqlErrorGuard guard;
        ScriptedSeams ui;
        Entry e = entry();
        // An empty amount leaves the edit blank after fill, so it holds only what this row puts
        // in.
        e.amount.clear();
        e.gfBudget = QStringLiteral("GFAMT");
        auto f = openForm(QStringLiteral("H01101TB"));
        fill(*f, e);
        auto *amount = child<QLineEdit>(f.get(), "BUDGET_AMT");
        if (pasted)
            amount->insert(typed); // as a paste inserts it, through the validator
        else
            planenv::type(amount, typed);
        QCOMPARE(amount->text(), held);
        save(*f);
        // Reads the amount as whole hundredths, so large values compare as integers:
        // 99999999999.99 becomes 9999999999999.
        const QVariant stored = planenv::scalar(*m_db, QStringLiteral(
            "select round(Budget_Amt*100) from mis.Activity where Act_Id='H01101TBQ122'"));
        // A paste that is refused leaves no amount, so the save asks its question, and the seams'
        // answer declines it.
        if (saved.isEmpty()) { // no amount: the question whether to save 0, answered no
            QCOMPARE(ui.modal.shownClasses, QStringList{QStringLiteral("CONFIRMBOX")});
            // An invalid QVariant means the select found no row.
            QVERIFY(!stored.isValid());
            return;
        }
        QCOMPARE(ui.boxes.texts(), QStringList{kAddedText});
        // The expected text goes through Amount, so both sides are compared in hundredths.
        QCOMPARE(stored.toLongLong(), Amount::fromValue(saved).satang());
        // The gf_Budget row receives the same amount as the activity.
        QCOMPARE(planenv::scalar(*m_db, QStringLiteral("select round(Budget_Amt*100) from mis.gf_Budget"
                                                       " where budget_id='GFAMT'")).toLongLong(),
                 Amount::fromValue(saved).satang());
    }

    // An amount beyond the edit's eleven digits that reaches the form from
    // the database (saved before the edit held it to them) is refused by the
    // save: nothing is written.
    void storedAmountBeyondTheLimitIsRefused()
    {
        dbaccess::SqlErrorGuard guard;
        ScriptedSeams ui;
        const QString actId = QStringLiteral("H01101TCQ122");
        // A 13-digit amount is written directly, bypassing the edit's eleven-digit limit.
        planenv::exec(*m_db, QStringLiteral(
            "insert into mis.Activity (Budget_Year, Act_Id, Act_Name, Dep_Id, Fund_Id, Budget_Amt)"
            " values ('2562', '%1', 'ยอดเกิน', '%2', '02', 1234567890123)").arg(actId, m_depId));
        auto f = openForm(actId.left(8), actId);
        // New GF codes and a new name are entered, so any write the save made would show in the
        // checks below.
        typeInto(f.get(), "GF_BUDGET_ID", QStringLiteral("GFBIG"));
        typeInto(f.get(), "GF_FUNCTION_ID", QStringLiteral("FNBIG"));
        typeInto(f.get(), "ACTIVITY_NAME", QStringLiteral("ชื่อใหม่"));
        save(*f);
        // The single error box names the largest amount allowed.
        QCOMPARE(ui.boxes.texts(),
                 QStringList{QStringLiteral("จำนวนเงินตั้งยอดเกิน 99,999,999,999.99 บาท กรุณาตรวจสอบอีกครั้ง !")});
        QCOMPARE(ui.boxes.shown.first().kind, seam::BoxKind::Error);
        QCOMPARE(f->CHKOK(), QString());
        // The unchanged name shows that the activity row was not updated.
        QCOMPARE(planenv::scalar(*m_db, QStringLiteral("select Act_Name from mis.Activity where Act_Id='%1'")
                                            .arg(actId)).toString(), QStringLiteral("ยอดเกิน"));
        QCOMPARE(count(QStringLiteral("select count(*) from mis.gf_Activity where act_id='%1'").arg(actId)), 0);
        QCOMPARE(count(QStringLiteral("select count(*) from mis.gf_Budget where budget_id='GFBIG'")), 0);
    }

    // Adds a sub-activity through the form, then edits it. The GF rows must be updated in place
    // rather than inserted again.
    void editUpdatesGfRowsInPlace()
    {
        dbaccess::SqlErrorGuard guard;
        // H01101T4 with Q1 and category 21.
        const QString actId = QStringLiteral("H01101T4Q121");
        {
            // The add runs in its own scope, so its form and seams are gone before the edit form
            // opens.
            ScriptedSeams ui;
            Entry e = entry();
            e.category = QStringLiteral("21");
            e.gfBudget = QStringLiteral("GFEDIT");
            auto f = openForm(QStringLiteral("H01101T4"));
            fill(*f, e);
            save(*f);
            QCOMPARE(ui.boxes.texts(), QStringList{kAddedText});
        }
        ScriptedSeams ui;
        auto f = openForm(QStringLiteral("H01101T4"), actId);
        QCOMPARE(f->GF_BUDGET_ID(), QStringLiteral("GFEDIT"));
        QCOMPARE(f->GF_FUNCTION_ID(), QStringLiteral("FN001"));
        // Category 21 gives fund code 6211220, as in gfFundCode_data.
        QCOMPARE(f->GF_FUND_ID(), QStringLiteral("6211220"));
        typeInto(f.get(), "GF_FUNCTION_ID", QStringLiteral("FN777"));
        typeInto(f.get(), "BUDGET_AMT", QStringLiteral("2000"));
        // The blanks around the name are trimmed before saving, as the check against "ชื่อใหม่"
        // shows.
        typeInto(f.get(), "ACTIVITY_NAME", QStringLiteral("  ชื่อใหม่  "));
        save(*f);

        QCOMPARE(ui.boxes.texts(), QStringList{kUpdatedText});
        QCOMPARE(ui.boxes.shown.first().caption, QStringLiteral("การปรับปรุงข้อมูล"));
        QCOMPARE(f->CHKOK(), QStringLiteral("1"));
        const RowSet act = planenv::rows(*m_db, QStringLiteral(
            "select Act_Name, Budget_Amt from mis.Activity where Act_Id='%1'").arg(actId));
        // Still one activity row, so the edit updated it and did not insert another.
        QCOMPARE(act.size(), 1);
        QCOMPARE(act.at(0).at(0).toString(), QStringLiteral("ชื่อใหม่"));
        QCOMPARE(act.at(0).at(1).toDouble(), 2000.0);
        const RowSet gfAct = planenv::rows(*m_db, QStringLiteral(
            "select limit_amount from mis.gf_Activity where act_id='%1'").arg(actId));
        // The link row's limit follows the new amount.
        QCOMPARE(gfAct.size(), 1);
        QCOMPARE(gfAct.at(0).at(0).toDouble(), 2000.0);
        const RowSet gfBud = planenv::rows(*m_db, QStringLiteral(
            "select func_id, budget_name, Budget_Amt from mis.gf_Budget where budget_id='GFEDIT'"));
        // The gf_Budget row changes in place: new function code, the trimmed name and the new
        // amount.
        QCOMPARE(gfBud.size(), 1);
        QCOMPARE(gfBud.at(0).at(0).toString(), QStringLiteral("FN777"));
        QCOMPARE(gfBud.at(0).at(1).toString(), QStringLiteral("ชื่อใหม่"));
        QCOMPARE(gfBud.at(0).at(2).toDouble(), 2000.0);
        // What the form shows on the next opening.
        ScriptedSeams again;
        auto reopened = openForm(QStringLiteral("H01101T4"), actId);
        QCOMPARE(reopened->GF_FUNCTION_ID(), QStringLiteral("FN777"));
    }

    // Editing an activity that has no GF link inserts the link and the gf_Budget row.
    void editWithoutGfRowInsertsIt()
    {
        dbaccess::SqlErrorGuard guard;
        ScriptedSeams ui;
        const QString actId = QStringLiteral("H01101T5Q123");
        // Written directly with no gf_Activity row and a Budget_Amt of 300. Category 23 comes from
        // the id's last two characters.
        planenv::exec(*m_db, QStringLiteral(
            "insert into mis.Activity (Budget_Year, Act_Id, Act_Name, Dep_Id, Fund_Id, Budget_Amt)"
            " values ('2562', '%1', 'ไม่มีรหัส GF', '%2', '02', 300)").arg(actId, m_depId));
        auto f = openForm(actId.left(8), actId);
        // A missing GF row shows "-" in the edit form too.
        QCOMPARE(f->GF_BUDGET_ID(), QStringLiteral("-"));
        typeInto(f.get(), "GF_BUDGET_ID", QStringLiteral("GFNEW"));
        typeInto(f.get(), "GF_FUNCTION_ID", QStringLiteral("FNNEW"));
        save(*f);
        QCOMPARE(ui.boxes.texts(), QStringList{kUpdatedText});
        const RowSet gfAct = planenv::rows(*m_db, QStringLiteral(
            "select budget_id, fund_id, limit_amount from mis.gf_Activity where act_id='%1'").arg(actId));
        QCOMPARE(gfAct.size(), 1);
        QCOMPARE(gfAct.at(0).at(0).toString(), QStringLiteral("GFNEW"));
        // The fund code stored for category 23 is 6211220.
        QCOMPARE(gfAct.at(0).at(1).toString(), QStringLiteral("6211220"));
        // The link's limit takes the activity's amount of 300.
        QCOMPARE(gfAct.at(0).at(2).toDouble(), 300.0);
        QCOMPARE(count(QStringLiteral("select count(*) from mis.gf_Budget where budget_id='GFNEW'")), 1);
    }

    // When the activity update fails, no GF row is written either.
    void failedEditWritesNoGfRows()
    {
        dbaccess::SqlErrorGuard guard;
        ScriptedSeams ui;
        const QString actId = QStringLiteral("H01101T6Q122");
        planenv::exec(*m_db, QStringLiteral(
            "insert into mis.Activity (Budget_Year, Act_Id, Act_Name, Dep_Id, Fund_Id, Budget_Amt)"
            " values ('2562', '%1', 'จะหายไป', '%2', '02', 300)").arg(actId, m_depId));
        auto f = openForm(actId.left(8), actId);
        typeInto(f.get(), "GF_BUDGET_ID", QStringLiteral("GFGONE"));
        typeInto(f.get(), "GF_FUNCTION_ID", QStringLiteral("FNGONE"));
        // Another user deletes the sub-activity while the form is open.
        planenv::exec(*m_db, QStringLiteral("delete from mis.Activity where Act_Id='%1'").arg(actId));
        save(*f);
        // The update-failure box is the only box shown.
        QCOMPARE(ui.boxes.texts(), QStringList{QStringLiteral("ไม่สามารถทำการปรับปรุงข้อมูลได้")});
        QCOMPARE(f->CHKOK(), QString());
        QCOMPARE(count(QStringLiteral("select count(*) from mis.gf_Activity where act_id='%1'").arg(actId)), 0);
        QCOMPARE(count(QStringLiteral("select count(*) from mis.gf_Budget where budget_id='GFGONE'")), 0);
    }

    // Another user holds the sub-activity's row (SQLite: the database)
    // longer than the lock wait limit: the box says that another user is
    // working on the record, the form stays open, and nothing is written.
    void heldRowShowsAnotherUser()
    {
        // The held row must make the save show the another-user box, leave CHKOK empty and keep
        // the old name.
        ScriptedSeams ui;
        const QString actId = QStringLiteral("H01101T8Q122");
        planenv::exec(*m_db, QStringLiteral(
            "insert into mis.Activity (Budget_Year, Act_Id, Act_Name, Dep_Id, Fund_Id, Budget_Amt)"
            " values ('2562', '%1', 'ชื่อเดิม', '%2', '02', 300)").arg(actId, m_depId));
        auto f = openForm(actId.left(8), actId);
        typeInto(f.get(), "ACTIVITY_NAME", QStringLiteral("ชื่อใหม่"));
        planenv::HeldByAnother other(*m_db, 800);
        {
            // SQLite locks the whole database with BEGIN IMMEDIATE. PostgreSQL locks this one row
            // with select for update inside an open transaction.
            const QStringList held =
                m_backend == TestDb::SQLite
                    ? QStringList{QStringLiteral("BEGIN IMMEDIATE")}
                    : QStringList{QStringLiteral("BEGIN"),
                                  QStringLiteral("select * from mis.Activity where Act_Id='%1' for update").arg(actId)};
            QString failed;
            // If the hold cannot be taken, the failure text explains why.
            QVERIFY2(other.hold(held, &failed), qPrintable(failed));
        }
        // The guard starts only after the hold is in place, and expects exactly one error.
        dbaccess::SqlErrorGuard guard;
        guard.expect(1); // the lock wait that ran out
        save(*f);
        QCOMPARE(ui.boxes.texts(),
                 QStringList{QStringLiteral("มีผู้ใช้อื่นกำลังทำงานกับข้อมูลนี้อยู่ กรุณารอสักครู่แล้วลองใหม่อีกครั้ง")});
        QCOMPARE(f->CHKOK(), QString());
        // The hold is released before the read below, so that read is not blocked.
        QVERIFY(other.release());
        // The old name still stands, so the save changed nothing.
        QCOMPARE(planenv::scalar(*m_db, QStringLiteral("select Act_Name from mis.Activity where Act_Id='%1'")
                                            .arg(actId)).toString(), QStringLiteral("ชื่อเดิม"));
    }

    // Adding under an id that already exists must fail on the key, without writing GF rows or
    // changing the existing row.
    void failedAddWritesNoGfRows()
    {
        dbaccess::SqlErrorGuard guard;
        ScriptedSeams ui;
        const QString actId = QStringLiteral("H01101T7Q122");
        planenv::exec(*m_db, QStringLiteral(
            "insert into mis.Activity (Budget_Year, Act_Id, Act_Name, Dep_Id, Fund_Id, Budget_Amt)"
            " values ('2562', '%1', 'มีอยู่แล้ว', '%2', '02', 300)").arg(actId, m_depId));
        Entry e = entry();
        e.gfBudget = QStringLiteral("GFDUP");
        // The first eight characters, with Entry's Q1 and 22, rebuild the same id H01101T7Q122.
        auto f = openForm(actId.left(8));
        fill(*f, e);
        guard.expect(1); // the database refuses the second row with that key
        save(*f);
        // The add-failure box is the only box shown.
        QCOMPARE(ui.boxes.texts(), QStringList{QStringLiteral("ไม่สามารถทำการเพิ่มข้อมูลได้")});
        QCOMPARE(f->CHKOK(), QString());
        QCOMPARE(count(QStringLiteral("select count(*) from mis.gf_Activity where act_id='%1'").arg(actId)), 0);
        QCOMPARE(count(QStringLiteral("select count(*) from mis.gf_Budget where budget_id='GFDUP'")), 0);
        // The row that existed before keeps its name.
        QCOMPARE(planenv::scalar(*m_db, QStringLiteral("select Act_Name from mis.Activity where Act_Id='%1'")
                                            .arg(actId)).toString(), QStringLiteral("มีอยู่แล้ว"));
    }

    // Another user's first save of the same GF budget code commits while this
    // save runs: the code keeps one row of mis.gf_Budget, and this save
    // succeeds by updating that row.
    void firstSavesOfOneGfCodeAtOnce()
    {
        // With two saves of one new GF code at the same time, the code must keep a single
        // gf_Budget row holding this save's values.
        dbaccess::SqlErrorGuard guard;
        ScriptedSeams ui;
        const QString actId = QStringLiteral("H01101TAQ122");
        Entry e = entry();
        e.gfBudget = QStringLiteral("GFRACE");
        auto f = openForm(actId.left(8));
        fill(*f, e);

        // The other user: the code's row inserted in an open transaction,
        // committed once this save waits for it (PostgreSQL: a session of the
        // database waits for a lock; SQLite: this save waits for the write
        // lock from its start, so a short pause is enough).
        const bool pg = m_backend == TestDb::PostgreSQL;
        // The main thread waits on this until the other thread has tried its insert, so the save
        // starts while the other transaction is open.
        QSemaphore inserted;
        bool otherSaved = false;
        // The thread makes its own DB_MIS1 objects, so its transaction is apart from the form's
        // save. The lambda captures by reference, so the thread must end before this scope does,
        // and the wait below makes sure of that.
        std::unique_ptr<QThread> other(QThread::create([&] {
            DB_MIS1 db;
            const bool begun = db.beginTransaction();
            const bool added = begun && db.SQLEXECUTE(QStringLiteral(
                "insert into mis.gf_Budget (budget_id, budget_name, fund_id, func_id, Budget_Amt)"
                " values ('GFRACE', 'ของผู้อื่น', '6200000', 'FNOTHER', 1)")) == 1;
            // Released even when the insert failed, so the main thread never waits forever. The
            // thread then returns without a commit, otherSaved stays false, and the test fails.
            inserted.release();
            if (!added)
                return;
            // A second object polls pg_stat_activity while the first still holds the transaction
            // open.
            DB_MIS1 watch;
            // 250 pauses of 20 ms. On PostgreSQL the loop stops once any session of the database
            // waits for a lock, which is this save blocked on the key. On SQLite it stops after 25
            // pauses, about half a second.
            for (int i = 0; i < 250; ++i) { // at most about 5 seconds
                if (pg && watch.SQLSELECT(QStringLiteral(
                              "select pid from pg_stat_activity where datname = current_database()"
                              " and wait_event_type = 'Lock'")) > 0)
                    break;
                if (!pg && i == 25)
                    break;
                QThread::msleep(20);
            }
            // The commit ends the wait. On PostgreSQL this save's insert then fails on the key
            // (the one expected error), and the save updates the committed row instead.
            otherSaved = db.commitTransaction();
        }));
        other->start();
        inserted.acquire();
        if (pg)
            guard.expect(1); // the key refuses this save's first insert of the code's row
        save(*f);
        // Waits up to 30 seconds for the thread to finish before its result is read.
        QVERIFY(other->wait(30000));
        QVERIFY(otherSaved);

        QCOMPARE(ui.boxes.texts(), QStringList{kAddedText});
        QCOMPARE(f->CHKOK(), QStringLiteral("1"));
        const RowSet gfBud = planenv::rows(*m_db, QStringLiteral(
            "select budget_name, func_id, Budget_Amt from mis.gf_Budget where budget_id='GFRACE'"));
        // One row of the code, holding this save's name, function and amount, which overwrite what
        // the other thread wrote.
        QCOMPARE(gfBud.size(), 1);
        QCOMPARE(gfBud.at(0).at(0).toString(), e.name);
        QCOMPARE(gfBud.at(0).at(1).toString(), e.gfFunction);
        QCOMPARE(gfBud.at(0).at(2).toDouble(), 15000.50);
        QCOMPARE(activityRows(actId), 1);
        // The activity and its link row are written once each.
        QCOMPARE(count(QStringLiteral("select count(*) from mis.gf_Activity where act_id='%1'").arg(actId)), 1);
    }

    // A database made before the GF budget code was the key of mis.gf_Budget
    // may hold several rows of one code: budgetdb upgrade keeps them and
    // leaves the key off. Saves work there without the key: an edit of the
    // code's only user updates every row of its code, an add under a code
    // that another sub-activity uses leaves its rows as they are, an add with
    // a new code inserts one, and the newest row of a code is what the view
    // (and the form) reads.
    void savesWhereGfCodesShareRows()
    {
        // A separate, empty database, given the gf_Budget shape it had before the GF code was its
        // key, so rows may repeat a code.
        TestDb own(m_backend, TestDb::Empty);
        BUDGETDB_REQUIRE(own);
        QString error;
        QVERIFY2(own.shapeOfBefore(QStringLiteral("DB_MIS1"), QStringLiteral("gf_Budget"), true, {}, &error),
                 qPrintable(error));
        const QString actId = QStringLiteral("H01101T6Q122");
        // Seeds one activity linked to GFDUP and two gf_Budget rows of that code, FNOLD1 first and
        // FNOLD2 second.
        for (const QString &sql : {
                 QStringLiteral("insert into mis.Activity (Budget_Year, Act_Id, Act_Name, Dep_Id, Fund_Id, Budget_Amt)"
                                " values ('2562', '%1', 'มีรหัสซ้ำ', '%2', '01', 300)").arg(actId, m_depId),
                 QStringLiteral("insert into mis.gf_Activity (act_id, budget_id, fund_id, limit_amount)"
                                " values ('%1', 'GFDUP', '6211220', 300)").arg(actId),
                 QStringLiteral("insert into mis.gf_Budget (budget_id, budget_name, fund_id, func_id, Budget_Amt)"
                                " values ('GFDUP', 'เก่า', '6211220', 'FNOLD1', 300)"),
                 QStringLiteral("insert into mis.gf_Budget (budget_id, budget_name, fund_id, func_id, Budget_Amt)"
                                " values ('GFDUP', 'ใหม่', '6211220', 'FNOLD2', 300)")})
            QVERIFY2(own.exec(QStringLiteral("DB_MIS1"), sql, &error), qPrintable(error));
        // Lists the function codes of every gf_Budget row of a code, in Seq_No order.
        const auto funcs = [&](const QString &code) {
            QStringList out;
            for (const Row &r : planenv::rows(own, QStringLiteral("select func_id from mis.gf_Budget"
                                                                  " where budget_id='%1' order by Seq_No").arg(code)))
                out << r.at(0).toString();
            return out;
        };
        // Returns the function code that v_gf_Activity shows for an activity.
        const auto viewed = [&](const QString &act) {
            return planenv::scalar(own, QStringLiteral("select func_id from mis.v_gf_Activity where act_id='%1'")
                                            .arg(act)).toString();
        };
        dbaccess::SqlErrorGuard guard;
        {
            ScriptedSeams ui;
            auto f = openForm(actId.left(8), actId);
            QCOMPARE(f->GF_BUDGET_ID(), QStringLiteral("GFDUP"));
            QCOMPARE(f->GF_FUNCTION_ID(), QStringLiteral("FNOLD2")); // the newest row
            typeInto(f.get(), "GF_FUNCTION_ID", QStringLiteral("FN777"));
            save(*f);
            QCOMPARE(ui.boxes.texts(), QStringList{kUpdatedText});
        }
        // The edit rewrote both rows of GFDUP, not only the newest.
        QCOMPARE(funcs(QStringLiteral("GFDUP")), (QStringList{"FN777", "FN777"}));
        QCOMPARE(viewed(actId), QStringLiteral("FN777"));
        // Adds another sub-activity of the main activity with a GF code.
        const auto add = [&](const QString &code, const QString &gfBudget, const QString &gfFunction) {
            ScriptedSeams ui;
            Entry e = entry();
            e.code = code;
            e.gfBudget = gfBudget;
            e.gfFunction = gfFunction;
            auto f = openForm(actId.left(8));
            fill(*f, e);
            save(*f);
            return ui.boxes.texts();
        };
        // Adding under GFDUP, which another sub-activity uses, leaves its rows as they were, so
        // FN778 is not stored and the new activity H01101T6Q222 shows FN777.
        QCOMPARE(add(QStringLiteral("Q2"), QStringLiteral("GFDUP"), QStringLiteral("FN778")), QStringList{kAddedText});
        QCOMPARE(funcs(QStringLiteral("GFDUP")), (QStringList{"FN777", "FN777"}));
        QCOMPARE(viewed(QStringLiteral("H01101T6Q222")), QStringLiteral("FN777"));
        QCOMPARE(viewed(actId), QStringLiteral("FN777"));
        // A new code inserts exactly one row, and its activity shows that row's function.
        QCOMPARE(add(QStringLiteral("Q3"), QStringLiteral("GFONE"), QStringLiteral("FN779")), QStringList{kAddedText});
        QCOMPARE(funcs(QStringLiteral("GFONE")), QStringList{"FN779"});
        QCOMPARE(viewed(QStringLiteral("H01101T6Q322")), QStringLiteral("FN779"));
    }

    // Cancel closes the form as rejected, with CHKOK "0" and dialog result 0.
    void cancelCloses()
    {
        ScriptedSeams ui;
        auto f = openForm(QStringLiteral("H01101T8"));
        child<QPushButton>(f.get(), "CANCEL")->click();
        QCOMPARE(f->CHKOK(), QStringLiteral("0"));
        QCOMPARE(f->result(), 0);
    }

    // The department search takes the text in DEP_ID. A code or a whole name finds the department
    // directly, while blank text opens the FORM_FIND1 list.
    void findDepartment_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("pick");          // row picked in the lookup dialog; 0 cancels; -1 no dialog
        QTest::addColumn<bool>("found");
        QTest::newRow("code") << "CODE" << -1 << true;
        QTest::newRow("whole name") << "NAME" << -1 << true;
        // Zeros are searched by name and find nothing.
        QTest::newRow("zeros search by name") << "00000" << -1 << false;
        // An apostrophe in the text finds nothing and must not make the search fail.
        QTest::newRow("apostrophe") << "คณะ'วิทย" << -1 << false;
        // Blank text lists every department, and the second one is picked.
        QTest::newRow("blank lists all, second picked") << "" << 2 << true;
        // A single blank also opens the list. Cancelling it finds nothing and shows no box.
        QTest::newRow("blank lists all, cancelled") << " " << 0 << false;
    }
    void findDepartment()
    {
        QFETCH(QString, typed);
        QFETCH(int, pick);
        QFETCH(bool, found);
        dbaccess::SqlErrorGuard guard;
        ScriptedSeams ui;
        // The expected pick is read from this select at index pick - 1, matching the list's
        // one-based ITEMNO.
        const RowSet deps = planenv::rows(*m_db, QStringLiteral("select dep_id, dep_name from mis.Department"));
        QVERIFY(deps.size() > 2);
        QString expectedId = m_depId;
        QString expectedName = planenv::scalar(*m_db, QStringLiteral("select dep_name from mis.Department"
                                                                     " where dep_id='%1'").arg(m_depId)).toString();
        // CODE and NAME stand for the department's real id and name, which are known only once the
        // database is open.
        if (typed == QLatin1String("CODE"))
            typed = m_depId;
        else if (typed == QLatin1String("NAME"))
            typed = expectedName;
        if (pick > 0) {
            expectedId = deps.at(pick - 1).at(0).toString();
            expectedName = deps.at(pick - 1).at(1).toString();
            // The scripted dialog selects the item, clicks OK and returns the dialog's own result
            // as the modal's answer.
            ui.modal.expect([pick](QDialog *d) {
                auto *list = d->findChild<QZ_LISTVIEW *>(QStringLiteral("LISTITEM"));
                list->ITEMNO(pick);
                d->findChild<QPushButton *>(QStringLiteral("OK"))->click();
                return d->result();
            });
        } else if (pick == 0) {
            ui.modal.expect([](QDialog *d) {
                d->findChild<QPushButton *>(QStringLiteral("CANCEL"))->click();
                return d->result();
            });
        }
        auto f = openForm(QStringLiteral("H01101T9"));
        // A wrong id and an old name are set first, so the test sees whether the search replaces
        // them or clears them.
        f->DEP_ID(QStringLiteral("XXXXX"));
        child<QLabel>(f.get(), "DEP_NAME")->setText(QStringLiteral("เดิม"));
        f->DEP_ID(typed);
        child<QPushButton>(f.get(), "FINDDEP")->click();

        // A dialog appears only when pick is 0 or more, and it is always FORM_FIND1.
        QCOMPARE(ui.modal.shownClasses.size(), pick >= 0 ? 1 : 0);
        if (pick >= 0)
            QCOMPARE(ui.modal.shownClasses.first(), QStringLiteral("FORM_FIND1"));
        if (found) {
            QCOMPARE(f->DEP_ID(), expectedId);
            // The shown name is the stored name trimmed.
            QCOMPARE(child<QLabel>(f.get(), "DEP_NAME")->text(), expectedName.trimmed());
            QVERIFY(ui.boxes.shown.isEmpty());
        } else {
            // A search that finds nothing clears the id and the name. Its box appears only when
            // the list was not cancelled.
            QCOMPARE(f->DEP_ID(), QString());
            QCOMPARE(child<QLabel>(f.get(), "DEP_NAME")->text(), QString());
            QCOMPARE(ui.boxes.texts(), pick == 0 ? QStringList() : QStringList{QStringLiteral("ไม่พบข้อมูลหน่วยงาน")});
        }
    }

    // A known fund code fills in the fund name. An unknown code shows one box and clears the id.
    void findFund()
    {
        dbaccess::SqlErrorGuard guard;
        ScriptedSeams ui;
        auto f = openForm(QStringLiteral("H01101T9"));
        f->FUND_ID(QStringLiteral("03"));
        child<QPushButton>(f.get(), "FINDFUND")->click();
        QCOMPARE(f->FUND_ID(), QStringLiteral("03"));
        QCOMPARE(child<QLabel>(f.get(), "FUND_NAME")->text(),
                 planenv::scalar(*m_db, QStringLiteral("select fund_name from mis.fund where fund_id='03'")).toString());
        f->FUND_ID(QStringLiteral("ไม่มีกองทุนนี้"));
        child<QPushButton>(f.get(), "FINDFUND")->click();
        QCOMPARE(ui.boxes.texts(), QStringList{QStringLiteral("ไม่พบข้อมูลกองทุน")});
        QCOMPARE(f->FUND_ID(), QString());
    }
};

// The SQLite run passes no list, so every test function runs on it.
static RegisterBudgetTreeTest registerActivitySqlite([](int argc, char **argv) {
    TstFormActivity1 t(TestDb::SQLite);
    return QTest::qExec(&t, argc, argv);
});
// On PostgreSQL: what depends on the server, the writes and their
// transaction, and the name search.
static RegisterBudgetTreeTest registerActivityPostgres([](int argc, char **argv) {
    // A skipped initTestCase would leave Qt Test's state unfit for the
    // classes that run after it, so the class is left out instead.
    if (!TestDb::postgresAvailable()) {
        qInfo("TstFormActivity1 on PostgreSQL left out: BUDGET_PG_HOST is not set");
        return 0;
    }
    // On PostgreSQL only these functions run, and init skips every other one.
    TstFormActivity1 t(TestDb::PostgreSQL, QStringList{QStringLiteral("addsByBudgetTypeLetter"),
                                        QStringLiteral("editUpdatesGfRowsInPlace"),
                                        QStringLiteral("failedEditWritesNoGfRows"),
                                        QStringLiteral("failedAddWritesNoGfRows"),
                                        QStringLiteral("heldRowShowsAnotherUser"),
                                        QStringLiteral("firstSavesOfOneGfCodeAtOnce"),
                                        QStringLiteral("savesWhereGfCodesShareRows"),
                                        QStringLiteral("storedAmountBeyondTheLimitIsRefused"),
                                        QStringLiteral("findDepartment")});
    return QTest::qExec(&t, argc, argv);
});

#include "tst_form_activity1.moc"
