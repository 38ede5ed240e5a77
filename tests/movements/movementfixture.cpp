/*
 * Builds the movement tests' databases and refills them before each test function. init creates an
 * empty SQLite set and, when a PostgreSQL server is reported available, a second set. use picks
 * one set by backend name, points the working folder and the shared program state at it, then
 * reloads DB_MIS1 and DB_MIS61: it deletes every listed table and inserts a small fixed year. run
 * is the only path rows take into the databases here; it sends one transaction per connection. The
 * input builders return filled movement inputs whose amounts are given in satang.
 */
#include "movementfixture.h"

#include "foundation/dbaccess/apart.h"
#include "foundation/dbaccess/connection.h"
#include "shell/sharedstate.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>
#include <cmath>

namespace movtest {
namespace {

// These are the only tables use empties before loading, in both DB_MIS1 and DB_MIS61. A table left
// out of this list keeps whatever an earlier test function wrote to it.
const QStringList kTables = {
    "mis.ActivityPaid", "mis.ActivityIncome", "mis.ActivityTransfer", "mis.Activity",  "mis.Paid_GItem",
    "mis.StoreClerk",   "mis.BudgetType",     "mis.PlanType",         "mis.Department", "mis.fund",
    "mis.PaidSubType",  "mis.gf_buy_head",    "mis.gf_buy2_head",     "mis.gf_buy3_head", "mis.gf_PO_head",
    "mis.RunNo"};

// The current-year rows. Each header balance equals Budget_Amt + TransferIn_Amt - TransferOut_Amt
// - Paid_Amt: kActA gives 1000 + 200 - 50 - 300 = 850, and kActB gives 100000 + 5000 - 2000 -
// 40000 = 63000. The three disbursements of kActA differ only in chk (left to its default, 'A' and
// 'X'). Only 62000001 has a head row in each gf_ table.
QStringList yearRows()
{
    return {
        "insert into mis.BudgetType (BudgetType_Id, BudgetType_Name) values ('1', 'งบประมาณแผ่นดิน')",
        "insert into mis.BudgetType (BudgetType_Id, BudgetType_Name) values ('3', 'เงินกันเหลื่อมปี')",
        "insert into mis.PlanType (PlanType_Id, PlanType_Name) values ('01', 'แผนงานจัดการศึกษา')",
        "insert into mis.Department (Dep_Id, Dep_Name) values ('01000', 'คณะครุศาสตร์')",
        "insert into mis.Department (Dep_Id, Dep_Name) values ('02000', 'คณะวิทยาศาสตร์')",
        "insert into mis.fund (fund_id, fund_name) values ('F01', 'กองทุนเพื่อการศึกษา')",
        "insert into mis.PaidSubType (PaidSubType_id, PaidSubType_name) values ('22', 'ค่าวัสดุ')",
        "insert into mis.PaidSubType (PaidSubType_id, PaidSubType_name) values ('41', 'เงินอุดหนุน')",
        "insert into mis.Paid_GItem (PGI_ID, PGI_NAME) values ('2201', 'วัสดุสำนักงาน')",
        "insert into mis.Paid_GItem (PGI_ID, PGI_NAME) values ('2202', 'วัสดุคอมพิวเตอร์')",
        "insert into mis.Paid_GItem (PGI_ID, PGI_NAME) values ('4101', 'เงินอุดหนุนทั่วไป')",
        "insert into mis.StoreClerk (sc_id, dep_id, PNAME, FNAME, LNAME) values ('SC001', '01000', 'นาย', 'สมชาย', 'ใจดี')",
        "insert into mis.StoreClerk (sc_id, dep_id, PNAME, FNAME, LNAME) values ('SC002', '01000', 'นาง', 'สมศรี', 'มีสุข')",
        "insert into mis.StoreClerk (sc_id, dep_id, PNAME, FNAME, LNAME) values ('SC003', '01000', 'นางสาว', 'ดวงใจ', 'รักงาน')",
        "insert into mis.StoreClerk (sc_id, dep_id, PNAME, FNAME, LNAME) values ('SC004', '02000', 'นาย', 'ประเสริฐ', 'ยอดเยี่ยม')",
        "insert into mis.Activity (Budget_Year, Act_Id, Act_Name, Dep_Id, Fund_Id, Budget_Amt, Income_Amt,"
        " Paid_Amt, TransferIn_Amt, TransferOut_Amt) values"
        " ('2562', '101001010122', 'จัดซื้อวัสดุการเรียนการสอน', '01000', 'F01', 1000, 600, 300, 200, 50)",
        "insert into mis.Activity (Budget_Year, Act_Id, Act_Name, Dep_Id, Fund_Id, Budget_Amt, Income_Amt,"
        " Paid_Amt, TransferIn_Amt, TransferOut_Amt) values"
        " ('2562', '101001010241', 'อุดหนุนกิจกรรมนักศึกษา', '02000', 'F01', 100000, 0, 40000, 5000, 2000)",
        "insert into mis.Activity (Budget_Year, Act_Id, Act_Name, Dep_Id, Fund_Id, Budget_Amt, Income_Amt,"
        " Paid_Amt, TransferIn_Amt, TransferOut_Amt) values"
        " ('2562', '301001010122', 'วัสดุเหลื่อมปี', '01000', 'F01', 0.30, 0, 0, 0, 0)",
        "insert into mis.ActivityPaid (Budget_Year, CutPaid_No, CutPaid_Date, Act_Id, Item, Remark, ProcessType,"
        " PGI_ID, SC_ID, Income_Amt, Cut_Amt, Balance_Amt, User_ID) values"
        " ('2562', '62000001', '2019-03-05', '101001010122', 'ซื้อกระดาษ', 'ภาคเรียนที่ 2', '1', '2201', 'SC002',"
        " 1000, 150, 850, '00000')",
        "insert into mis.ActivityPaid (Budget_Year, CutPaid_No, CutPaid_Date, Act_Id, Item, Remark, ProcessType,"
        " PGI_ID, SC_ID, Income_Amt, Cut_Amt, Balance_Amt, User_ID, chk) values"
        " ('2562', '62000002', '2019-03-06', '101001010122', 'ซื้อหมึก', 'ภาคเรียนที่ 2', '1', '2201', '01000',"
        " 850, 150, 700, '00000', 'A')",
        "insert into mis.ActivityPaid (Budget_Year, CutPaid_No, CutPaid_Date, Act_Id, Item, Remark, ProcessType,"
        " PGI_ID, SC_ID, Income_Amt, Cut_Amt, Balance_Amt, User_ID, chk) values"
        " ('2562', '62000003', '2019-03-07', '101001010122', 'ยกเลิกแล้ว', '-', '1', '2201', '01000',"
        " 700, 99, 601, '00000', 'X')",
        "insert into mis.gf_buy_head (Budget_Year, CutPaid_No) values ('2562', '62000001')",
        "insert into mis.gf_buy2_head (Budget_Year, CutPaid_No) values ('2562', '62000001')",
        "insert into mis.gf_buy3_head (Budget_Year, CutPaid_No) values ('2562', '62000001')",
        "insert into mis.gf_PO_head (Budget_Year, CutPaid_No) values ('2562', '62000001')",
        "insert into mis.RunNo (Budget_Year, CutPaid_No, Income_No, Transfer_No) values ('2562', 41, 7, 9)",
    };
}

// The archive rows load into DB_MIS61. They reuse kActA's Act_Id with other amounts, so a read
// made through the wrong connection shows other figures.
QStringList archiveRows()
{
    return {
        "insert into mis.BudgetType (BudgetType_Id, BudgetType_Name) values ('1', 'งบประมาณแผ่นดิน')",
        "insert into mis.Activity (Budget_Year, Act_Id, Act_Name, Dep_Id, Budget_Amt, Paid_Amt) values"
        " ('2561', '101001010122', 'กิจกรรมปี 2561', '01000', 500, 100)",
        "insert into mis.ActivityPaid (Budget_Year, CutPaid_No, CutPaid_Date, Act_Id, Item, Remark, ProcessType,"
        " PGI_ID, SC_ID, Income_Amt, Cut_Amt, Balance_Amt, User_ID) values"
        " ('2561', '61000001', '2018-11-01', '101001010122', 'ปีเก่า', '-', '1', '2201', '01000',"
        " 500, 100, 400, '00000')",
        "insert into mis.RunNo (Budget_Year, CutPaid_No, Income_No, Transfer_No) values ('2561', 1, 1, 1)",
    };
}

// Builds one delete per table, in kTables order. This list is put in front of both row lists, so
// every load starts from empty tables.
QStringList cleared()
{
    QStringList out;
    for (const QString &t : kTables)
        out << QStringLiteral("delete from ") + t;
    return out;
}

} // namespace

// MOVTEST_USE fetches this column by the same name "backend", so the two names must stay equal.
void addBackendColumn() { QTest::addColumn<QString>("backend"); }

MovementDbs::MovementDbs() = default;
MovementDbs::~MovementDbs() = default;

// SQLite is always built. PostgreSQL is built only when postgresAvailable reports a server.
// Without one, m_pg stays null and init still returns true. use then returns nullptr with an empty
// error, and MOVTEST_USE turns that into a skip. error is written on failure without a null check.
bool MovementDbs::init(QString *error)
{
    m_sqlite = std::make_unique<budgetdb::TestDb>(budgetdb::TestDb::SQLite, budgetdb::TestDb::Empty);
    if (!m_sqlite->ok()) {
        *error = m_sqlite->error();
        return false;
    }
    if (budgetdb::TestDb::postgresAvailable()) {
        m_pg = std::make_unique<budgetdb::TestDb>(budgetdb::TestDb::PostgreSQL, budgetdb::TestDb::Empty);
        if (!m_pg->ok()) {
            *error = m_pg->error();
            return false;
        }
    }
    return true;
}

budgetdb::TestDb *MovementDbs::use(const QString &backend, QString *error)
{
    // Any name other than "postgres", a misspelt one included, selects SQLite.
    budgetdb::TestDb *db = backend == QLatin1String("postgres") ? m_pg.get() : m_sqlite.get();
    // Leaves *error untouched. An empty error is how callers tell an unavailable backend from a
    // failed load.
    if (!db)
        return nullptr;
    // The working folder stays set after use returns. runClients reads the databases of the
    // current working folder, so it relies on this.
    QDir::setCurrent(db->workdir());
    shell::resetSharedState();
    // A removal of old marks that an earlier save left under way never
    // meets the rows being loaded.
    dbconn::waitForRunsApart();
    // DB_MIS1 loads first. If it fails, DB_MIS61 is not touched and *error describes the DB_MIS1
    // failure. Because each list runs in one transaction, a failed insert also rolls back that
    // connection's deletes.
    if (!run(*db, QStringLiteral("DB_MIS1"), cleared() + yearRows(), error)
        || !run(*db, QStringLiteral("DB_MIS61"), cleared() + archiveRows(), error))
        return nullptr;
    return db;
}

// Runs the statements in order and stops at the first one that fails; the statements after it are
// not run. If the connection does not open, ok is false and the loop breaks at once. The
// connection is always closed through dbconn::close, whatever the outcome.
bool run(const budgetdb::TestDb &db, const QString &name, const QStringList &statements, QString *error)
{
    QSqlDatabase c = db.open(name);
    bool ok = c.isOpen();
    if (!ok)
        *error = QStringLiteral("cannot open ") + name;
    // When transaction() fails, tx is false and each statement stands alone. Statements that
    // succeeded before a failure then stay written.
    const bool tx = ok && c.transaction();
    for (const QString &sql : statements) {
        if (!ok)
            break;
        QSqlQuery q(c);
        if (!q.exec(sql)) {
            ok = false;
            *error = name + QStringLiteral(": ") + q.lastError().text() + QStringLiteral(" [") + sql
                + QStringLiteral("]");
        }
    }
    // On success a failed commit turns ok false with the connection's error. On failure the
    // rollback's result is ignored, so *error keeps the failing statement and its SQL.
    if (tx && !(ok ? c.commit() : c.rollback()) && ok) {
        ok = false;
        *error = name + QStringLiteral(": ") + c.lastError().text();
    }
    dbconn::close(c);
    return ok;
}

// Multiplies by 100 and rounds to the nearest whole number, halves away from zero. This copes with
// decimal, double or text values from either backend. For example, 0.29 * 100 is
// 28.999999999999996 as a double: truncation would give 28, llround gives 29.
qint64 satang(const QVariant &v) { return qint64(std::llround(v.toDouble() * 100.0)); }

// Every field except act and amount is fixed. Expense item 2201 and clerk SC001 both exist in
// yearRows. fromSatang(15000) is 150.00.
movements::DisbursementInput disbursementInput(const QString &act, qint64 satang)
{
    movements::DisbursementInput in;
    in.budgetYear = QStringLiteral("2562");
    in.actId = act;
    in.date = QDate(2019, 6, 1);
    in.item = QStringLiteral("ซื้อวัสดุ");
    in.remark = QStringLiteral("ใช้ในภาคเรียนที่ 1");
    in.processType = QStringLiteral("1");
    in.pgiId = QStringLiteral("2201");
    in.scId = QStringLiteral("SC001");
    in.userId = QStringLiteral("00001");
    in.amount = Amount::fromSatang(satang);
    in.incomeLimitLetters = QStringLiteral("-");
    return in;
}

movements::AllotmentInput allotmentInput(const QString &act, qint64 satang)
{
    movements::AllotmentInput in;
    in.budgetYear = QStringLiteral("2562");
    in.actId = act;
    in.date = QDate(2019, 6, 1);
    in.item = QStringLiteral("จัดสรรงวดที่ 2");
    in.userId = QStringLiteral("00001");
    in.amount = Amount::fromSatang(satang);
    return in;
}

// actId is the source sub-activity and actId2 the receiving one.
movements::TransferInput transferInput(const QString &from, const QString &to, qint64 satang)
{
    movements::TransferInput in;
    in.budgetYear = QStringLiteral("2562");
    in.actId = from;
    in.actId2 = to;
    in.date = QDate(2019, 5, 15);
    in.item = QStringLiteral("โอนเพื่อจัดซื้อ");
    in.userId = QStringLiteral("00001");
    in.amount = Amount::fromSatang(satang);
    in.incomeLimitLetters = QStringLiteral("-");
    return in;
}

} // namespace movtest
