// The save of a sub-activity without its form (plan/activitysave.h), on an
// empty year of SQLite and of the PostgreSQL test server: the checks in their
// order (the read-only year first), the zero-amount question, the rows of
// mis.Activity, mis.gf_Activity and mis.gf_Budget for adds and edits, the
// GF budget code's row left as it is where other sub-activities use the code
// (also as the GF code comparison shows it), the amount limit, the failures
// that write nothing (a row another user holds told as such), and the second
// run when the GF budget code's row appeared while the first run failed.
#include "budgettree_env.h"

#include "foundation/dbaccess/connectionpool.h"
#include "foundation/dbaccess/db_keld1.h"
#include "foundation/dbaccess/sqlerrorguard.h"
#include "foundation/dbaccess/transactionguard.h"
#include "plan/activitysave.h"
#include "reports/transfer_cost/gfcodereport.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <QSqlQuery>

using budgetdb::TestDb;
using plan::ActivityEntry;
using plan::ActivitySaved;

// What a row of a data table changes in a complete entry.
using Change = std::function<void(ActivityEntry &)>;
Q_DECLARE_METATYPE(Change)

namespace {

const QString kPastYear = QStringLiteral("ไม่ใช่ปีงบประมาณปัจจุบัน ไม่สามารถบันทึกได้!");
const QString kIncomplete = QStringLiteral("ยังใส่ข้อมูลไม่ครบ  กรุณาตรวจสอบอีกครั้ง !");
const QString kNoGf = QStringLiteral("ยังไม่ได้ใส่ข้อมูลรหัสงบประมาณ GF!");
const QString kZeroQuestion = QStringLiteral("ไม่ได้ใส่จำนวนเงินตั้งยอด  ต้องการบันทึกข้อมูล หรือ ไม่?");
const QString kAdded = QStringLiteral("ทำการเพิ่มข้อมูลเรียบร้อยแล้ว");
const QString kAddFailed = QStringLiteral("ไม่สามารถทำการเพิ่มข้อมูลได้");
const QString kUpdated = QStringLiteral("ทำการปรับปรุงข้อมูลเรียบร้อยแล้ว");
const QString kUpdateFailed = QStringLiteral("ไม่สามารถทำการปรับปรุงข้อมูลได้");
const QString kSaveUnknown = QStringLiteral("การติดต่อฐานข้อมูลขาดหาย จึงไม่ทราบว่าบันทึกสำเร็จหรือไม่ "
                                            "กรุณาตรวจสอบรายการก่อนบันทึกซ้ำ");
const QString kTooLarge = QStringLiteral("จำนวนเงินตั้งยอดเกิน 99,999,999,999.99 บาท กรุณาตรวจสอบอีกครั้ง !");
const QString kRecordBusy = QStringLiteral("มีผู้ใช้อื่นกำลังทำงานกับข้อมูลนี้อยู่ กรุณารอสักครู่แล้วลองใหม่อีกครั้ง");

// The GF budget code that five sub-activities share, and its row.
const QString kSharedCode = QStringLiteral("0662000000000001");
const QString kSharedName = QStringLiteral("งบดำเนินงาน ก");
const QString kSharedFund = QStringLiteral("6211220");
const QString kSharedFunction = QStringLiteral("06620000000001");

// A complete entry of a new sub-activity under the main activity, as the form
// reads it: 15,000.50 baht, planned for January and October.
ActivityEntry entry(const QString &mainId = QStringLiteral("H01101T1"))
{
    ActivityEntry e;
    e.budgetYear = QStringLiteral("2562");
    e.gfLetters = QStringLiteral("1HIJKLRS");
    e.mainActivityId = mainId;
    e.activityId = QStringLiteral("Q1");
    e.category = QStringLiteral("22");
    e.name = QStringLiteral("อบรมการใช้งานระบบ");
    e.amount = Amount::fromSatang(1500050);
    e.budgetSubType = QStringLiteral("2");
    e.remark = QStringLiteral("-");
    e.scheduleMonth = QStringLiteral("100000000100");
    e.depId = QStringLiteral("01000");
    e.fundId = QStringLiteral("01");
    e.gfBudgetId = QStringLiteral("GFB001");
    e.gfFunctionId = QStringLiteral("FN001");
    return e;
}

// Answers the zero-amount question and keeps what was asked.
struct Answer
{
    bool yes = true;
    QStringList asked;
    plan::ZeroAmountQuestion question()
    {
        return [this](const QString &q) {
            asked << q;
            return yes;
        };
    }
};

// Stands in for the commits of the saves while it lives (the hook of
// dbaccess::TransactionGuard), counting them.
struct Commits
{
    int calls = 0;
    explicit Commits(std::function<bool(DbComponent &, int call)> hook)
    {
        dbaccess::testing::setCommitFault([this, hook](DbComponent &c) { return hook(c, ++calls); });
    }
    ~Commits() { dbaccess::testing::setCommitFault({}); }
};

// A row read back as texts, numbers with two decimals (both backends).
QStringList cells(const Row &row)
{
    QStringList out;
    for (const QVariant &v : row) {
        const int type = v.metaType().id();
        const bool number = type == QMetaType::Double || type == QMetaType::Int || type == QMetaType::LongLong;
        out << (number ? QString::number(v.toDouble(), 'f', 2) : v.toString());
    }
    return out;
}

} // namespace

class TstActivitySave : public QObject
{
    Q_OBJECT
public:
    explicit TstActivitySave(TestDb::Backend backend) : m_backend(backend) {}

private:
    TestDb::Backend m_backend;
    std::unique_ptr<TestDb> m_db;

    qint64 count(const QString &sql) { return planenv::count(*m_db, sql); }
    // The GF budget code's names that the GF code comparison of 2562 shows
    // beside the sub-activities, each with a procurement head of its own
    // under its GF code.
    QStringList reportedNames(const QStringList &actIds)
    {
        planenv::exec(*m_db, QStringLiteral("delete from mis.gf_buy_head"));
        int n = 0;
        for (const QString &actId : actIds)
            planenv::exec(*m_db, QStringLiteral(
                "insert into mis.gf_buy_head (Budget_Year, CutPaid_No, Act_Id, Budget_Id, Chk)"
                " values ('2562', '620001%1', '%2', '%3', ' ')").arg(++n, 2, 10, QLatin1Char('0')).arg(actId, kSharedCode));
        DB_MIS1 db;
        const QString select = gfcode::sql(); // the year bound at each of its places
        if (db.selectBound(select, QVariantList(select.count(QLatin1Char('?')), QStringLiteral("2562"))) < 0)
            return {QStringLiteral("the report's select failed")};
        const SheetImage sheet = gfcode::rows(db.DATATABLE(0));
        QStringList names;
        for (int row = 4; row < 4 + actIds.size(); ++row) { // the report's rows start at row 4
            if (!actIds.contains(sheet.value(row, 7).toString()))
                return {QStringLiteral("row %1: sub-activity %2").arg(row).arg(sheet.value(row, 7).toString())};
            names << sheet.value(row, 2).toString();
        }
        return names;
    }
    // Rows of the three tables written (the Activity rows of any year).
    qint64 written()
    {
        return count(QStringLiteral("select count(*) from mis.Activity"))
            + count(QStringLiteral("select count(*) from mis.gf_Activity"))
            + count(QStringLiteral("select count(*) from mis.gf_Budget"));
    }
    void insertActivity(const QString &actId, const QString &name)
    {
        planenv::exec(*m_db, QStringLiteral(
            "insert into mis.Activity (Budget_Year, Act_Id, Act_Name, Dep_Id, Fund_Id, Budget_Amt, Paid_Amt,"
            " TransferIn_Amt, Project_Id, Chk) values ('2562', '%1', '%2', '02000', '02', 300, 120.25, 40,"
            " 'P1', 'A')").arg(actId, name));
    }
    void insertGfBudget(const QString &code, const QString &name, const QString &function)
    {
        planenv::exec(*m_db, QStringLiteral(
            "insert into mis.gf_Budget (budget_id, budget_name, fund_id, func_id, Budget_Amt, Phase1_Amt)"
            " values ('%1', '%2', '6200000', '%3', 1, 7)").arg(code, name, function));
    }
    void insertGfActivity(const QString &actId, const QString &code, const QString &fund, const QString &limit)
    {
        planenv::exec(*m_db, QStringLiteral("insert into mis.gf_Activity (act_id, budget_id, fund_id, limit_amount)"
                                            " values ('%1', '%2', '%3', %4)").arg(actId, code, fund, limit));
    }
    // The five sub-activities H01101S1A122 ... H01101S1A522 of 345,640 baht
    // each under kSharedCode, whose row holds 1,728,200 baht.
    QStringList insertFiveSharing()
    {
        planenv::exec(*m_db, QStringLiteral(
            "insert into mis.gf_Budget (budget_id, budget_name, fund_id, func_id, Budget_Amt, Phase1_Amt)"
            " values ('%1', '%2', '%3', '%4', 1728200, 7)").arg(kSharedCode, kSharedName, kSharedFund, kSharedFunction));
        QStringList ids;
        for (int i = 1; i <= 5; ++i) {
            const QString actId = QStringLiteral("H01101S1A") + QString::number(i) + QStringLiteral("22");
            insertActivity(actId, QStringLiteral("งานที่ %1").arg(i));
            insertGfActivity(actId, kSharedCode, kSharedFund, QStringLiteral("345640"));
            ids << actId;
        }
        return ids;
    }
    // What mis.v_gf_Activity shows of the sub-activities: "act|code|name|
    // fund|function|code's amount|own limit", by sub-activity.
    QStringList viewed(const QStringList &actIds)
    {
        QStringList out;
        for (const QString &actId : actIds) {
            const RowSet r = planenv::rows(*m_db, QStringLiteral(
                "select act_id, budget_id, Budget_Name, fund_id, func_id, Budget_Amt, Limit_Amount"
                " from mis.v_gf_Activity where act_id='%1'").arg(actId));
            out << (r.size() == 1 ? cells(r.first()).join(QLatin1Char('|')) : QStringLiteral("%1 rows").arg(r.size()));
        }
        return out;
    }
    QStringList gfBudgetRows()
    {
        QStringList out;
        for (const Row &r : planenv::rows(*m_db, QStringLiteral(
                 "select budget_id, budget_name, fund_id, func_id, Budget_Amt, Phase1_Amt from mis.gf_Budget"
                 " order by budget_id, Seq_No")))
            out << cells(r).join(QLatin1Char('|'));
        return out;
    }

private slots:
    void initTestCase()
    {
        m_db = std::make_unique<TestDb>(m_backend, TestDb::Empty);
        BUDGETDB_REQUIRE(*m_db);
    }
    void init()
    {
        for (const char *table : {"mis.Activity", "mis.gf_Activity", "mis.gf_Budget"})
            planenv::exec(*m_db, QStringLiteral("delete from ") + QLatin1String(table));
    }
    void cleanupTestCase()
    {
        dbconn::closeIdle(); // before the databases go, so that no kept session outlives its database
        m_db.reset();
    }

    // Each check ends the save with its message before anything is written;
    // a check further down is not reached, and the zero-amount question is
    // asked only once the entry is complete.
    void refusals_data()
    {
        QTest::addColumn<Change>("change");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("asked");
        const auto row = [](const char *name, Change change, const QString &message, bool asked) {
            QTest::newRow(name) << change << message << asked;
        };
        row("past year, the entry incomplete too", [](ActivityEntry &e) {
            e.yearReadOnly = true;
            e.activityId = QStringLiteral("A");
        }, kPastYear, false);
        row("past year, amount 0", [](ActivityEntry &e) {
            e.yearReadOnly = true;
            e.amount = Amount();
        }, kPastYear, false);
        row("one-character number", [](ActivityEntry &e) { e.activityId = QStringLiteral("A"); }, kIncomplete, false);
        row("letter and blank as number", [](ActivityEntry &e) { e.activityId = QStringLiteral("A "); }, kIncomplete,
            false);
        row("three-character number", [](ActivityEntry &e) { e.activityId = QStringLiteral("ABC"); }, kIncomplete,
            false);
        row("no category", [](ActivityEntry &e) { e.category.clear(); }, kIncomplete, false);
        row("blank category", [](ActivityEntry &e) { e.category = QStringLiteral("  "); }, kIncomplete, false);
        row("blank name", [](ActivityEntry &e) { e.name = QStringLiteral("   "); }, kIncomplete, false);
        row("no department", [](ActivityEntry &e) { e.depId.clear(); }, kIncomplete, false);
        row("blank fund", [](ActivityEntry &e) { e.fundId = QStringLiteral(" "); }, kIncomplete, false);
        row("incomplete, amount 0: no question", [](ActivityEntry &e) {
            e.name.clear();
            e.amount = Amount();
        }, kIncomplete, false);
        row("no GF budget code", [](ActivityEntry &e) { e.gfBudgetId = QStringLiteral(" "); }, kNoGf, false);
        row("no GF function code", [](ActivityEntry &e) { e.gfFunctionId.clear(); }, kNoGf, false);
        row("amount 0 saved as 0, then no GF code", [](ActivityEntry &e) {
            e.amount = Amount();
            e.gfBudgetId.clear();
        }, kNoGf, true);
    }
    void refusals()
    {
        QFETCH(Change, change);
        QFETCH(QString, message);
        QFETCH(bool, asked);
        dbaccess::SqlErrorGuard guard;
        ActivityEntry e = entry();
        change(e);
        Answer answer;
        const ActivitySaved out = plan::saveActivity(e, answer.question());

        QCOMPARE(out.kind, ActivitySaved::Refused);
        QCOMPARE(out.message, message);
        QCOMPARE(out.caption, QString());
        QCOMPARE(answer.asked, asked ? QStringList{kZeroQuestion} : QStringList());
        QCOMPARE(out.amountZeroed, asked);
        // Refused before the GF codes were settled: the fields keep theirs.
        QVERIFY(!out.gfBudgetId && !out.gfFunctionId && !out.gfFundId);
        QCOMPARE(written(), 0);
    }

    // An amount of 0 or below is saved only when the question is answered
    // yes, and then as 0.
    void zeroAmountQuestion_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<int>("answer"); // 1 yes, 0 no, -1 no way to ask
        QTest::newRow("0, yes") << "0" << 1;
        QTest::newRow("-5, yes") << "-5" << 1;
        QTest::newRow("0, no") << "0" << 0;
        QTest::newRow("-5, no") << "-5" << 0;
        QTest::newRow("0, nobody to ask") << "0" << -1;
        QTest::newRow("one satang, not asked") << "0.01" << 1;
    }
    void zeroAmountQuestion()
    {
        QFETCH(QString, amount);
        QFETCH(int, answer);
        dbaccess::SqlErrorGuard guard;
        ActivityEntry e = entry();
        e.amount = Amount::fromValue(amount);
        const bool positive = e.amount > Amount();
        Answer a;
        a.yes = answer == 1;
        const ActivitySaved out = plan::saveActivity(e, answer < 0 ? plan::ZeroAmountQuestion() : a.question());

        QCOMPARE(a.asked, positive || answer < 0 ? QStringList() : QStringList{kZeroQuestion});
        if (answer != 1) {
            QCOMPARE(out.kind, ActivitySaved::Declined);
            QCOMPARE(out.message, QString());
            QVERIFY(!out.amountZeroed);
            QVERIFY(!out.gfFundId);
            QCOMPARE(written(), 0);
            return;
        }
        QCOMPARE(out.kind, ActivitySaved::Saved);
        QCOMPARE(out.amountZeroed, !positive);
        const qint64 stored = positive ? 1 : 0;
        QCOMPARE(count(QStringLiteral("select round(Budget_Amt*100) from mis.Activity where Act_Id='H01101T1Q122'")),
                 stored);
        QCOMPARE(count(QStringLiteral("select round(limit_amount*100) from mis.gf_Activity"
                                      " where act_id='H01101T1Q122'")), stored);
        QCOMPARE(count(QStringLiteral("select round(Budget_Amt*100) from mis.gf_Budget where budget_id='GFB001'")),
                 stored);
    }

    // A new sub-activity by its budget-type letter: its row of mis.Activity,
    // and for the letters with GF codes its two GF rows with the derived GF
    // source-of-funds code (or the one typed, where the category derives
    // none).
    void adds_data()
    {
        QTest::addColumn<QString>("letter");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("typedFund");
        QTest::addColumn<QString>("gfFund");   // what the rows hold; "-" for no GF rows
        QTest::addColumn<bool>("fundShown");   // the save puts it into the field
        QTest::addColumn<QString>("subType");
        QTest::newRow("letter 1, category 12") << "1" << "12" << "" << "6211120" << true << "2";
        QTest::newRow("letter H, category 21") << "H" << "21" << "" << "6211220" << true << " ";
        QTest::newRow("letter H, category 31") << "H" << "31" << "6200000" << "6211310" << true << " ";
        QTest::newRow("letter H, category 33 keeps the typed code") << "H" << "33" << "6200000" << "6200000" << false
                                                                    << " ";
        QTest::newRow("letter K, category 61 keeps it empty") << "K" << "61" << "" << "" << false << " ";
        QTest::newRow("letter 2, no GF") << "2" << "22" << "6200000" << "-" << true << "2";
        QTest::newRow("letter 4, no GF") << "4" << "41" << "" << "-" << true << " ";
    }
    void adds()
    {
        QFETCH(QString, letter);
        QFETCH(QString, category);
        QFETCH(QString, typedFund);
        QFETCH(QString, gfFund);
        QFETCH(bool, fundShown);
        QFETCH(QString, subType);
        dbaccess::SqlErrorGuard guard;
        const bool withGf = gfFund != QLatin1String("-");
        ActivityEntry e = entry(letter + QStringLiteral("01101T1"));
        e.activityId = QStringLiteral(" Q1 ");
        e.category = category;
        e.name = QStringLiteral("  อบรมการใช้งานระบบ ");
        e.remark = QStringLiteral(" หมายเหตุ ");
        e.gfBudgetId = QStringLiteral(" GFB") + letter + category;
        e.gfFunctionId = QStringLiteral("FN") + category + QStringLiteral(" ");
        e.gfFundId = typedFund;
        const QString actId = letter + QStringLiteral("01101T1Q1") + category;
        Answer answer;
        const ActivitySaved out = plan::saveActivity(e, answer.question());

        QCOMPARE(out.kind, ActivitySaved::Saved);
        QCOMPARE(out.message, kAdded);
        QCOMPARE(out.caption, QStringLiteral("การเพิ่มข้อมูล"));
        QVERIFY(answer.asked.isEmpty());
        QVERIFY(!out.amountZeroed);
        QCOMPARE(out.gfFundId.has_value(), fundShown);
        if (fundShown)
            QCOMPARE(*out.gfFundId, gfFund);
        QCOMPARE(out.gfBudgetId.has_value(), !withGf);
        QCOMPARE(out.gfFunctionId.has_value(), !withGf);
        if (!withGf)
            QCOMPARE(*out.gfBudgetId + *out.gfFunctionId, QStringLiteral("--"));

        const RowSet a = planenv::rows(*m_db, QStringLiteral(
            "select Budget_Year, Act_Name, Dep_Id, Fund_Id, Budget_Amt, Income_Amt, Paid_Amt, ChangeDue_Amt,"
            " TransferIn_Amt, TransferOut_Amt, Remark, ScheduleMonth, BudgetSubType, Project_Id, Chk"
            " from mis.Activity where Act_Id='%1'").arg(actId));
        QCOMPARE(a.size(), 1);
        const Row &r = a.first();
        QCOMPARE(r.at(0).toString(), QStringLiteral("2562"));
        QCOMPARE(r.at(1).toString(), QStringLiteral("อบรมการใช้งานระบบ"));
        QCOMPARE(r.at(2).toString(), QStringLiteral("01000"));
        QCOMPARE(r.at(3).toString(), QStringLiteral("01"));
        QCOMPARE(r.at(4).toDouble(), 15000.50);
        for (int i = 5; i <= 9; ++i)
            QCOMPARE(r.at(i).toDouble(), 0.0);
        QCOMPARE(r.at(10).toString(), QStringLiteral("หมายเหตุ"));
        QCOMPARE(r.at(11).toString(), QStringLiteral("100000000100"));
        QCOMPARE(r.at(12).toString(), subType);
        QCOMPARE(r.at(13).toString(), QStringLiteral(" "));
        QCOMPARE(r.at(14).toString(), QStringLiteral(" "));

        const RowSet gfAct = planenv::rows(*m_db, QStringLiteral(
            "select act_id, budget_id, fund_id, limit_amount, cut_amount, chk from mis.gf_Activity"));
        const RowSet gfBud = planenv::rows(*m_db, QStringLiteral(
            "select budget_id, budget_name, fund_id, func_id, Budget_Amt, Phase1_Amt, Phase2_Amt, Phase3_Amt,"
            " paid_group, chk from mis.gf_Budget"));
        if (!withGf) {
            QCOMPARE(gfAct.size(), 0);
            QCOMPARE(gfBud.size(), 0);
            return;
        }
        const QString code = QStringLiteral("GFB") + letter + category;
        QCOMPARE(gfAct.size(), 1);
        QCOMPARE(cells(gfAct.first()), (QStringList{actId, code, gfFund, "15000.50", "0.00", " "}));
        QCOMPARE(gfBud.size(), 1);
        QCOMPARE(cells(gfBud.first()), (QStringList{code, "อบรมการใช้งานระบบ", gfFund, "FN" + category, "15000.50", "0.00",
                                                "0.00", "0.00", " ", " "}));
    }

    // An edit updates the sub-activity's own columns and leaves its running
    // sums, project and mark; its GF rows are updated where they exist and
    // inserted where not. A sub-activity gone meanwhile fails the edit, and
    // no GF row is written then.
    void edits_data()
    {
        QTest::addColumn<bool>("gfRows"); // the sub-activity has its GF rows already
        QTest::addColumn<bool>("exists"); // its row of mis.Activity is still there
        QTest::newRow("GF rows updated in place") << true << true;
        QTest::newRow("GF rows inserted") << false << true;
        QTest::newRow("sub-activity gone") << false << false;
    }
    void edits()
    {
        QFETCH(bool, gfRows);
        QFETCH(bool, exists);
        dbaccess::SqlErrorGuard guard;
        const QString actId = QStringLiteral("H01101T4Q121");
        if (exists)
            insertActivity(actId, QStringLiteral("ชื่อเดิม"));
        if (gfRows) {
            planenv::exec(*m_db, QStringLiteral("insert into mis.gf_Activity (act_id, budget_id, fund_id,"
                                                " limit_amount, cut_amount) values ('%1', 'GFEDIT', '6211220', 300,"
                                                " 25)").arg(actId));
            insertGfBudget(QStringLiteral("GFEDIT"), QStringLiteral("ชื่อเดิม"), QStringLiteral("FN001"));
        }
        ActivityEntry e = entry(actId.left(8));
        e.editId = actId;
        e.activityId = actId.mid(8, 2);
        e.category = actId.mid(10, 2);
        e.name = QStringLiteral("ชื่อใหม่");
        e.amount = Amount::fromSatang(200000);
        e.budgetSubType = QStringLiteral("3");
        e.remark = QStringLiteral("แก้ไข");
        e.scheduleMonth = QStringLiteral("000000000011");
        e.gfBudgetId = QStringLiteral("GFEDIT");
        e.gfFunctionId = QStringLiteral("FN777");
        e.gfFundId = QStringLiteral("6211220");
        const ActivitySaved out = plan::saveActivity(e, {});

        if (!exists) {
            QCOMPARE(out.kind, ActivitySaved::Failed);
            QCOMPARE(out.message, kUpdateFailed);
            QCOMPARE(out.caption, QString());
            QCOMPARE(written(), 0);
            return;
        }
        QCOMPARE(out.kind, ActivitySaved::Saved);
        QCOMPARE(out.message, kUpdated);
        QCOMPARE(out.caption, QStringLiteral("การปรับปรุงข้อมูล"));
        const RowSet a = planenv::rows(*m_db, QStringLiteral(
            "select Act_Name, Dep_Id, Fund_Id, Budget_Amt, Paid_Amt, TransferIn_Amt, Remark, ScheduleMonth,"
            " BudgetSubType, Project_Id, Chk from mis.Activity"));
        QCOMPARE(a.size(), 1);
        QCOMPARE(cells(a.first()), (QStringList{"ชื่อใหม่", "01000", "01", "2000.00", "120.25", "40.00", "แก้ไข",
                                           "000000000011", " ", "P1", "A"}));
        const RowSet gfAct = planenv::rows(*m_db, QStringLiteral(
            "select act_id, budget_id, fund_id, limit_amount, cut_amount from mis.gf_Activity"));
        QCOMPARE(gfAct.size(), 1);
        QCOMPARE(cells(gfAct.first()),
                 (QStringList{actId, "GFEDIT", "6211220", "2000.00", gfRows ? "25.00" : "0.00"}));
        const RowSet gfBud = planenv::rows(*m_db, QStringLiteral(
            "select budget_name, func_id, Budget_Amt, Phase1_Amt from mis.gf_Budget where budget_id='GFEDIT'"));
        QCOMPARE(gfBud.size(), 1);
        QCOMPARE(cells(gfBud.first()), (QStringList{"ชื่อใหม่", "FN777", "2000.00", gfRows ? "7.00" : "0.00"}));
    }

    // Five sub-activities share a GF budget code. A sixth added under it,
    // with its own name, source of funds and no amount, points at the code's
    // row and leaves it as it is: the five keep their name, fund and amount
    // in mis.v_gf_Activity and in the GF code comparison. So does an edit of
    // one of the five, and the deletion of the sixth.
    void sharedGfCodeKeepsItsRow()
    {
        dbaccess::SqlErrorGuard guard;
        const QStringList five = insertFiveSharing();
        const QStringList fiveBefore = viewed(five);
        QCOMPARE(fiveBefore.first(), (QStringList{five.first(), kSharedCode, kSharedName, kSharedFund, kSharedFunction,
                                                  "1728200.00", "345640.00"}.join(QLatin1Char('|'))));
        const QStringList codeRow = {QStringList{kSharedCode, kSharedName, kSharedFund, kSharedFunction, "1728200.00",
                                                 "7.00"}.join(QLatin1Char('|'))};
        QCOMPARE(gfBudgetRows(), codeRow);

        ActivityEntry e = entry(QStringLiteral("H01101S1"));
        e.activityId = QStringLiteral("A6");
        e.category = QStringLiteral("12"); // source of funds 6211120
        e.name = QStringLiteral("งานที่เพิ่มใหม่");
        e.amount = Amount();
        e.gfBudgetId = kSharedCode;
        e.gfFunctionId = QStringLiteral("06620000000099");
        const QString sixth = QStringLiteral("H01101S1A612");
        Answer yes;
        const ActivitySaved out = plan::saveActivity(e, yes.question());
        QCOMPARE(out.kind, ActivitySaved::Saved);
        QCOMPARE(out.message, kAdded);
        QCOMPARE(viewed(five), fiveBefore);
        QCOMPARE(gfBudgetRows(), codeRow);
        // The sixth: its own source of funds and limit, the code's name.
        const QString sixthViewed = QStringList{sixth, kSharedCode, kSharedName, "6211120", kSharedFunction,
                                                "1728200.00", "0.00"}.join(QLatin1Char('|'));
        QCOMPARE(viewed({sixth}), QStringList{sixthViewed});
        QCOMPARE(reportedNames(five + QStringList{sixth}), QStringList(6, kSharedName));

        // One of the five edited with another name, function code and amount.
        ActivityEntry edit = entry(QStringLiteral("H01101S1"));
        edit.editId = five.at(1);
        edit.activityId = QStringLiteral("A2");
        edit.name = QStringLiteral("งานที่ 2 แก้ไข");
        edit.amount = Amount::fromSatang(50000000);
        edit.gfBudgetId = kSharedCode;
        edit.gfFunctionId = QStringLiteral("06620000000077");
        edit.gfFundId = kSharedFund;
        QCOMPARE(plan::saveActivity(edit, {}).kind, ActivitySaved::Saved);
        QCOMPARE(gfBudgetRows(), codeRow);
        QStringList fiveAfterEdit = fiveBefore;
        fiveAfterEdit[1].replace(QStringLiteral("|345640.00"), QStringLiteral("|500000.00")); // its own limit
        QCOMPARE(viewed(five), fiveAfterEdit);

        // The sixth deleted, as the budget entry form deletes it.
        planenv::exec(*m_db, QStringLiteral("delete from mis.Activity where Budget_Year='2562' and Act_Id='%1'")
                                 .arg(sixth));
        QCOMPARE(viewed(five), fiveAfterEdit);
        QCOMPARE(gfBudgetRows(), codeRow);
        QCOMPARE(reportedNames(five), QStringList(5, kSharedName));
    }

    // The code's row is written by a save only when no other sub-activity
    // uses the code: one of mis.Activity (of any year) whose newest row of
    // mis.gf_Activity names it. An edit of the function code of a code that
    // the sub-activity uses alone takes effect.
    void gfBudgetRowWrittenBySoleUser_data()
    {
        QTest::addColumn<QStringList>("setUp"); // statements; %1 the code
        QTest::addColumn<bool>("written");
        const QString other = QStringLiteral("insert into mis.Activity (Budget_Year, Act_Id, Act_Name, Dep_Id, Fund_Id,"
                                             " Budget_Amt) values ('%1', 'H01101S2B122', 'งานอื่น', '02000', '02', 10)");
        const QString otherGf = QStringLiteral("insert into mis.gf_Activity (act_id, budget_id, fund_id, limit_amount)"
                                               " values ('H01101S2B122', '%2', '6211220', 10)");
        QTest::newRow("used by this sub-activity alone") << QStringList{} << true;
        QTest::newRow("used by another sub-activity") << QStringList{other.arg("2562"), otherGf} << false;
        QTest::newRow("used by a sub-activity of another year") << QStringList{other.arg("2561"), otherGf} << false;
        QTest::newRow("another's newest GF row names another code")
            << QStringList{other.arg("2562"), otherGf,
                           QStringLiteral("insert into mis.gf_Activity (act_id, budget_id, fund_id, limit_amount)"
                                          " values ('H01101S2B122', 'GFOTHER', '6211220', 10)")}
            << true;
        QTest::newRow("the other sub-activity deleted, its GF row left") << QStringList{otherGf} << true;
    }
    void gfBudgetRowWrittenBySoleUser()
    {
        QFETCH(QStringList, setUp);
        QFETCH(bool, written);
        dbaccess::SqlErrorGuard guard;
        const QString actId = QStringLiteral("H01101S2A122");
        const QString code = QStringLiteral("0662000000000002");
        insertActivity(actId, QStringLiteral("งานเดิม"));
        insertGfActivity(actId, code, kSharedFund, QStringLiteral("300"));
        insertGfBudget(code, QStringLiteral("งานเดิม"), QStringLiteral("06620000000002"));
        for (const QString &sql : setUp)
            planenv::exec(*m_db, QString(sql).replace(QStringLiteral("%2"), code));
        const QStringList before = gfBudgetRows();

        ActivityEntry e = entry(QStringLiteral("H01101S2"));
        e.editId = actId;
        e.activityId = QStringLiteral("A1");
        e.name = QStringLiteral("งานเดิม แก้ไข");
        e.gfBudgetId = code;
        e.gfFunctionId = QStringLiteral("06620000000088");
        e.gfFundId = kSharedFund;
        const ActivitySaved out = plan::saveActivity(e, {});
        QCOMPARE(out.kind, ActivitySaved::Saved);
        QCOMPARE(out.message, kUpdated);
        const QStringList after = gfBudgetRows();
        const QString rewritten = QStringList{code, "งานเดิม แก้ไข", kSharedFund, "06620000000088", "15000.50", "7.00"}
                                      .join(QLatin1Char('|'));
        if (written)
            QCOMPARE(after.filter(code), QStringList{rewritten});
        else
            QCOMPARE(after, before);
        // The sub-activity's own rows are written either way.
        QCOMPARE(count(QStringLiteral("select round(limit_amount*100) from mis.gf_Activity where act_id='%1'")
                           .arg(actId)), 1500050);
        QCOMPARE(planenv::scalar(*m_db, QStringLiteral("select Act_Name from mis.Activity where Act_Id='%1'")
                                            .arg(actId)).toString(), e.name);
    }

    // An amount beyond 99,999,999,999.99 is refused before anything is
    // written; that amount itself is saved.
    void amountLimit_data()
    {
        QTest::addColumn<qint64>("satang");
        QTest::addColumn<bool>("taken");
        QTest::newRow("99,999,999,999.99") << qint64(9999999999999) << true;
        QTest::newRow("100,000,000,000.00") << qint64(10000000000000) << false;
        QTest::newRow("1,234,567,890,123.00") << qint64(123456789012300) << false;
    }
    void amountLimit()
    {
        QFETCH(qint64, satang);
        QFETCH(bool, taken);
        dbaccess::SqlErrorGuard guard;
        for (const bool adding : {true, false}) {
            init();
            const QString actId = QStringLiteral("H01101T9Q122");
            ActivityEntry e = entry(actId.left(8));
            if (!adding) {
                insertActivity(actId, QStringLiteral("ชื่อเดิม"));
                insertGfActivity(actId, QStringLiteral("GFB001"), QStringLiteral("6211220"), QStringLiteral("300"));
                insertGfBudget(QStringLiteral("GFB001"), QStringLiteral("ชื่อเดิม"), QStringLiteral("FN001"));
                e.editId = actId;
            }
            e.amount = Amount::fromSatang(satang);
            const qint64 before = written();
            Answer answer;
            const ActivitySaved out = plan::saveActivity(e, answer.question());
            QVERIFY(answer.asked.isEmpty());
            // In satang; -1 for no row.
            const auto amountOf = [&](const QString &sql) {
                const QVariant v = planenv::scalar(*m_db, sql);
                return v.isValid() ? v.toLongLong() : -1;
            };
            if (taken) {
                QCOMPARE(out.kind, ActivitySaved::Saved);
            } else {
                QCOMPARE(out.kind, ActivitySaved::Refused);
                QCOMPARE(out.message, kTooLarge);
                QVERIFY(!out.gfFundId);
                QCOMPARE(written(), before);
            }
            const qint64 none = -1;
            QCOMPARE(amountOf(QStringLiteral("select round(Budget_Amt*100) from mis.Activity where Act_Id='%1'")
                                  .arg(actId)),
                     taken ? satang : adding ? none : qint64(30000));
            QCOMPARE(amountOf(QStringLiteral("select round(limit_amount*100) from mis.gf_Activity where act_id='%1'")
                                  .arg(actId)),
                     taken ? satang : adding ? none : qint64(30000));
            QCOMPARE(amountOf(QStringLiteral("select round(Budget_Amt*100) from mis.gf_Budget where budget_id='GFB001'")),
                     taken ? satang : adding ? none : qint64(100));
        }
    }

    // An add whose sub-activity id is taken: the database refuses the row,
    // and nothing of the save stays.
    void addOfATakenIdWritesNothing()
    {
        dbaccess::SqlErrorGuard guard;
        const QString actId = QStringLiteral("H01101T7Q122");
        insertActivity(actId, QStringLiteral("มีอยู่แล้ว"));
        ActivityEntry e = entry(actId.left(8));
        e.gfBudgetId = QStringLiteral("GFDUP");
        guard.expect(1);
        const ActivitySaved out = plan::saveActivity(e, {});
        QCOMPARE(out.kind, ActivitySaved::Failed);
        QCOMPARE(out.message, kAddFailed);
        QCOMPARE(count(QStringLiteral("select count(*) from mis.gf_Activity")), 0);
        QCOMPARE(count(QStringLiteral("select count(*) from mis.gf_Budget")), 0);
        QCOMPARE(planenv::scalar(*m_db, QStringLiteral("select Act_Name from mis.Activity where Act_Id='%1'")
                                            .arg(actId)).toString(), QStringLiteral("มีอยู่แล้ว"));
    }

    // Another user holds the row the save writes (PostgreSQL: the
    // sub-activity's row, or an insert of the same id not yet committed;
    // SQLite: the database) longer than the lock wait limit: the save fails
    // with the box that another user is working on the record, and writes
    // nothing.
    void heldRowTellsAnotherUser_data()
    {
        QTest::addColumn<bool>("adding");
        QTest::newRow("add") << true;
        QTest::newRow("edit") << false;
    }
    void heldRowTellsAnotherUser()
    {
        QFETCH(bool, adding);
        const QString actId = QStringLiteral("H01101T1Q122");
        if (!adding)
            insertActivity(actId, QStringLiteral("ชื่อเดิม"));
        const qint64 before = written();
        planenv::HeldByAnother other(*m_db, 800);
        {
            const QStringList held =
                m_backend == TestDb::SQLite ? QStringList{QStringLiteral("BEGIN IMMEDIATE")}
                : adding ? QStringList{QStringLiteral("BEGIN"),
                                       QStringLiteral("insert into mis.Activity (Budget_Year, Act_Id, Act_Name,"
                                                      " Dep_Id, Fund_Id, Budget_Amt) values ('2562', '%1',"
                                                      " 'ของผู้อื่น', '02000', '02', 1)").arg(actId)}
                         : QStringList{QStringLiteral("BEGIN"),
                                       QStringLiteral("select * from mis.Activity where Act_Id='%1' for update")
                                           .arg(actId)};
            QString failed;
            QVERIFY2(other.hold(held, &failed), qPrintable(failed));
        }
        dbaccess::SqlErrorGuard guard;
        guard.expect(1); // the lock wait that ran out
        ActivityEntry e = entry(actId.left(8));
        if (!adding) {
            e.editId = actId;
            e.name = QStringLiteral("ชื่อใหม่");
        }
        const ActivitySaved out = plan::saveActivity(e, {});
        QCOMPARE(out.kind, ActivitySaved::Failed);
        QCOMPARE(out.message, kRecordBusy);
        QCOMPARE(out.caption, QString());
        QVERIFY(other.release());
        QCOMPARE(written(), before);
        if (!adding)
            QCOMPARE(planenv::scalar(*m_db, QStringLiteral("select Act_Name from mis.Activity where Act_Id='%1'")
                                                .arg(actId)).toString(), QStringLiteral("ชื่อเดิม"));
    }

    // A commit that did not go through fails the save with nothing written,
    // in one run: the GF budget code has no row afterwards either.
    void failedCommit_data()
    {
        QTest::addColumn<QString>("letter");
        QTest::newRow("with GF rows") << "H";
        QTest::newRow("without GF rows") << "2";
    }
    void failedCommit()
    {
        QFETCH(QString, letter);
        dbaccess::SqlErrorGuard guard;
        Commits commits([](DbComponent &c, int) {
            c.rollbackTransaction();
            return false;
        });
        const ActivitySaved out = plan::saveActivity(entry(letter + QStringLiteral("01101T2")), {});
        QCOMPARE(out.kind, ActivitySaved::Failed);
        QCOMPARE(out.message, kAddFailed);
        QCOMPARE(commits.calls, 1);
        QCOMPARE(written(), 0);
    }

    // A commit whose answer is lost, the transaction stored or undone
    // before the save learns of it: told by the transaction's mark, an
    // added and an edited sub-activity alike. A database without the mark
    // table (not yet upgraded) cannot tell: not known. The save runs once
    // only.
    void lostCommitAnswer_data()
    {
        QTest::addColumn<bool>("adding");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<bool>("markTable");
        QTest::newRow("add, stored") << true << true << true;
        QTest::newRow("add, undone") << true << false << true;
        QTest::newRow("edit, stored") << false << true << true;
        QTest::newRow("edit, undone") << false << false << true;
        QTest::newRow("add, stored, no mark table") << true << true << false;
        QTest::newRow("edit, undone, no mark table") << false << false << false;
    }
    void lostCommitAnswer()
    {
        QFETCH(bool, adding);
        QFETCH(bool, stored);
        QFETCH(bool, markTable);
        dbaccess::SqlErrorGuard guard;
        const QString away = QStringLiteral("ALTER TABLE mis.SaveMark RENAME TO SaveMarkAway");
        const QString back = QStringLiteral("ALTER TABLE mis.SaveMarkAway RENAME TO SaveMark");
        QString error;
        if (!markTable) {
            QVERIFY2(m_db->exec(QStringLiteral("DB_MIS1"), away, &error), qPrintable(error));
            dbaccess::testing::forgetMarkTables();
        }
        const auto putBack = qScopeGuard([&] {
            if (!markTable)
                m_db->exec(QStringLiteral("DB_MIS1"), back);
            dbaccess::testing::forgetMarkTables();
        });
        const QString actId = QStringLiteral("H01101T9Q122");
        ActivityEntry e = entry(actId.left(8));
        if (!adding) {
            insertActivity(actId, QStringLiteral("ชื่อเดิม"));
            e.editId = actId;
            e.name = QStringLiteral("ชื่อใหม่");
        }
        Commits commits([stored](DbComponent &c, int) {
            if (stored)
                c.commitTransaction();
            else
                c.rollbackTransaction();
            return false;
        });
        const ActivitySaved out = plan::saveActivity(e, {});
        QCOMPARE(commits.calls, 1);
        QCOMPARE(out.kind, markTable && stored ? ActivitySaved::Saved : ActivitySaved::Failed);
        QCOMPARE(out.message, !markTable ? kSaveUnknown
                              : adding   ? (stored ? kAdded : kAddFailed)
                                         : (stored ? kUpdated : kUpdateFailed));
        const QVariant name = planenv::scalar(*m_db, QStringLiteral("select Act_Name from mis.Activity where Act_Id='%1'")
                                                         .arg(actId));
        QCOMPARE(name.toString(), stored ? e.name : adding ? QString() : QStringLiteral("ชื่อเดิม"));
    }

    // The first run failed after reading that the GF budget code had no row,
    // and another save's row of the code is there now: the save runs once
    // more and updates that row (its phases kept). A second run that fails
    // as well ends the save.
    void secondRunWhenTheCodeWasTaken_data()
    {
        QTest::addColumn<bool>("secondCommits");
        QTest::newRow("second run saves") << true;
        QTest::newRow("second run fails too") << false;
    }
    void secondRunWhenTheCodeWasTaken()
    {
        QFETCH(bool, secondCommits);
        dbaccess::SqlErrorGuard guard;
        Commits commits([this, secondCommits](DbComponent &c, int call) {
            if (call == 1 || !secondCommits) {
                c.rollbackTransaction();
                if (call == 1) // the other user's save of the code, committed meanwhile
                    insertGfBudget(QStringLiteral("GFRACE"), QStringLiteral("ของผู้อื่น"), QStringLiteral("FNOTHER"));
                return false;
            }
            return c.commitTransaction();
        });
        ActivityEntry e = entry(QStringLiteral("H01101TA"));
        e.gfBudgetId = QStringLiteral("GFRACE");
        const ActivitySaved out = plan::saveActivity(e, {});

        QCOMPARE(commits.calls, 2);
        const RowSet gfBud = planenv::rows(*m_db, QStringLiteral(
            "select budget_name, func_id, Budget_Amt, Phase1_Amt from mis.gf_Budget where budget_id='GFRACE'"));
        QCOMPARE(gfBud.size(), 1);
        if (!secondCommits) {
            QCOMPARE(out.kind, ActivitySaved::Failed);
            QCOMPARE(out.message, kAddFailed);
            QCOMPARE(cells(gfBud.first()), (QStringList{"ของผู้อื่น", "FNOTHER", "1.00", "7.00"}));
            QCOMPARE(count(QStringLiteral("select count(*) from mis.Activity")), 0);
            QCOMPARE(count(QStringLiteral("select count(*) from mis.gf_Activity")), 0);
            return;
        }
        QCOMPARE(out.kind, ActivitySaved::Saved);
        QCOMPARE(out.message, kAdded);
        QCOMPARE(cells(gfBud.first()), (QStringList{e.name, "FN001", "15000.50", "7.00"}));
        QCOMPARE(count(QStringLiteral("select count(*) from mis.Activity where Act_Id='H01101TAQ122'")), 1);
        QCOMPARE(count(QStringLiteral("select count(*) from mis.gf_Activity where act_id='H01101TAQ122'")), 1);
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int failed = 0;
    {
        TstActivitySave sqlite(TestDb::SQLite);
        failed += QTest::qExec(&sqlite, argc, argv);
    }
    // A skipped initTestCase would leave Qt Test's state unfit for a class
    // run after it, so the PostgreSQL run is left out instead.
    if (TestDb::postgresAvailable()) {
        TstActivitySave postgres(TestDb::PostgreSQL);
        failed += QTest::qExec(&postgres, argc, argv);
    } else {
        qInfo("TstActivitySave on PostgreSQL left out: BUDGET_PG_HOST is not set");
    }
    return failed;
}

#include "tst_activitysave.moc"
