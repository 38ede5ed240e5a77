// The schema of the three kinds of database on SQLite and PostgreSQL, the
// demo data set and the consistency check, through the shared test fixture.
#include "db/check.h"
#include "db/schema.h"
#include "db/setup.h"
#include "db/testing/testdb.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

#include <map>
#include <memory>
#include <sodium.h>

using budgetdb::TestDb;

// Tests the schema, views, keys, demo data and consistency check of the budget databases on both
// SQLite and PostgreSQL through the TestDb fixture. Each data-driven test gets its backend from
// addBackends or from its own _data table, then either builds a fresh Empty fixture or takes the
// cached Demo fixture from demo(). It opens named connections and compares query results with
// expected text. Tests that insert or update build their own fixture, so the cached demo fixtures
// can be shared until cleanupTestCase destroys them. The metatype declaration lets TestDb::Backend
// travel through QTest data columns and QFETCH.
Q_DECLARE_METATYPE(TestDb::Backend)

class TstSchema : public QObject
{
    Q_OBJECT

private:
    // One demo fixture per backend, built on first use.
    TestDb &demo(TestDb::Backend backend)
    {
        // operator[] inserts an empty pointer for a backend not seen yet, so only the first call
        // per backend builds the demo data, and every later call returns that same object. The
        // reference stays valid until cleanupTestCase erases the entry; std::map does not move its
        // elements.
        auto &slot = m_demo[backend];
        if (!slot)
            slot = std::make_unique<TestDb>(backend, TestDb::Demo);
        return *slot;
    }
    // Fills the single "backend" column with one row per backend, tagged "sqlite" and "postgres",
    // for the _data functions that need nothing else.
    static void addBackends()
    {
        QTest::addColumn<TestDb::Backend>("backend");
        QTest::newRow("sqlite") << TestDb::SQLite;
        QTest::newRow("postgres") << TestDb::PostgreSQL;
    }
    // Returns the lower-cased column names of a table or view without reading any row, or a single
    // entry starting with "error: " when the query fails. object is pasted into the SQL unquoted,
    // so it must be a plain object name.
    static QStringList columns(QSqlDatabase &db, const QString &object)
    {
        QSqlQuery q(db);
        // The always-false condition returns no rows, yet the result record still describes every
        // column, so even large views cost nothing to inspect.
        if (!q.exec(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(object)))
            return {QStringLiteral("error: ") + q.lastError().text()};
        QStringList names;
        const QSqlRecord r = q.record();
        // Lower-casing removes the backend difference in name case: PostgreSQL reports unquoted
        // identifiers in lower case, while SQLite keeps them as they were written.
        for (int i = 0; i < r.count(); ++i)
            names << r.fieldName(i).toLower();
        return names;
    }

    // Demo fixtures keyed by backend and filled lazily by demo(); an absent entry means that
    // backend's demo was never needed.
    std::map<TestDb::Backend, std::unique_ptr<TestDb>> m_demo;

private slots:
    void cleanupTestCase()
    {
        // Newest first, so that the working folder comes back in order.
        m_demo.erase(TestDb::PostgreSQL);
        // erase on a key that was never built does nothing, so a run that used only one backend
        // ends cleanly too.
        m_demo.erase(TestDb::SQLite);
    }

    void createsEveryObject_data() { addBackends(); }
    // For every connection name the fixture knows, the kind of database chosen from the name
    // decides which mis tables and views must exist. Each one must answer a zero-row select with
    // at least one column.
    void createsEveryObject()
    {
        QFETCH(TestDb::Backend, backend);
        TestDb db(backend, TestDb::Empty);
        BUDGETDB_REQUIRE(db);
        for (const QString &name : TestDb::names()) {
            // The kind selects both the table list and the view list, so a connection's expected
            // objects follow its kind, not its name.
            const budgetdb::Kind kind = budgetdb::kindForConnection(name);
            QSqlDatabase c = db.open(name);
            QVERIFY2(c.isOpen(), qPrintable(name));
            QStringList objects;
            for (const QString &t : budgetdb::misTableNames(kind) + budgetdb::viewNames(kind))
                objects << QStringLiteral("mis.") + t;
            // Year databases also carry Operator, which is queried without the mis. prefix.
            if (kind == budgetdb::Kind::Year)
                objects << QStringLiteral("Operator");
            for (const QString &o : objects) {
                const QStringList cols = columns(c, o);
                // An empty list would be an object without columns. A first entry beginning with
                // "error" means columns() failed; the message then names the connection, the
                // object and the database error.
                QVERIFY2(!cols.isEmpty() && !cols.first().startsWith(QLatin1String("error")),
                         qPrintable(name + QLatin1Char(' ') + o + QLatin1Char(' ') + cols.join(QLatin1Char(','))));
            }
            // Closed before the next name is opened, so only one connection of this loop is open
            // at a time.
            dbconn::close(c);
        }
        // An empty year database starts with its counter row, the request
        // database with its recording switch open.
        QCOMPARE(db.scalar(QStringLiteral("DB_MIS61"), QStringLiteral("SELECT Budget_Year FROM mis.RunNo")).toString(),
                 QStringLiteral("2561"));
        // The counter row starts with Income_No at 1. fixtureCleansUp expects CutPaid_No at 0,
        // which matches demoIsConsistent: the allotment counter holds the next number and the
        // disbursement counter the last one given.
        QCOMPARE(db.scalar(QStringLiteral("DB_MIS1"), QStringLiteral("SELECT Income_No FROM mis.RunNo")).toInt(), 1);
        QCOMPARE(db.scalar(QStringLiteral("DB_MIS2"), QStringLiteral("SELECT Lock1 FROM mis.ProjectLock1")).toString(),
                 QStringLiteral("0"));
        // The Empty fixture has schema and seed rows only, with no sub-activities.
        QCOMPARE(db.scalar(QStringLiteral("DB_MIS1"), QStringLiteral("SELECT count(*) FROM mis.Activity")).toInt(), 0);
    }

    // Objects read by column position keep their order.
    void columnOrder_data()
    {
        // Five columns per row: the backend, the connection to open, the object, the
        // comma-separated column names expected first, and whether those must be the whole list.
        QTest::addColumn<TestDb::Backend>("backend");
        QTest::addColumn<QString>("connection");
        QTest::addColumn<QString>("object");
        QTest::addColumn<QString>("leading");
        QTest::addColumn<bool>("exact");
        // The thirteen leading columns shared by mis.Activity and mis.v_Activity1, written once so
        // both rows stay in step.
        const QString activity13 = QStringLiteral(
            "budget_year,act_id,act_name,dep_id,fund_id,budget_amt,income_amt,paid_amt,changedue_amt,transferin_amt,"
            "transferout_amt,remark,schedulemonth");
        // With exact true, the object must have exactly these columns in this order. With it
        // false, only the leading ones are checked and later columns may be added freely. The
        // DB_MIS2 Department row has its own tag so that it does not collide with the DB_MIS1 row.
        const struct { const char *tag; const char *conn; const char *obj; QString cols; bool exact; } rows[] = {
            {"Activity", "DB_MIS1", "mis.Activity", activity13 + QStringLiteral(",budgetsubtype,project_id,chk"), true},
            {"v_Activity1", "DB_MIS1", "mis.v_Activity1", activity13 + QStringLiteral(",activitytype_name"), false},
            {"v_ProjectType", "DB_MIS1", "mis.v_ProjectType",
             QStringLiteral("projecttype_id,projecttype_name,plansubtype_name,plantype_name"), true},
            {"ActivityBlock1", "DB_MIS1", "mis.ActivityBlock1", QStringLiteral("act_id,remark,balan_amt,block_amt,chk"), true},
            {"ActivityLock", "DB_MIS1", "mis.ActivityLock", QStringLiteral("act_id,remark,lock_stt"), true},
            {"ActivityUnLock", "DB_MIS1", "mis.ActivityUnLock", QStringLiteral("act_id,remark,lock_stt"), true},
            {"ProjectType", "DB_MIS1", "mis.ProjectType", QStringLiteral("projecttype_id,projecttype_name"), true},
            {"ActivityType", "DB_MIS1", "mis.ActivityType", QStringLiteral("activitytype_id,activitytype_name"), true},
            {"PlanSubType", "DB_MIS1", "mis.PlanSubType", QStringLiteral("plansubtype_id,plansubtype_name"), true},
            {"Department", "DB_MIS1", "mis.Department", QStringLiteral("dep_id,dep_name"), true},
            {"BudgetType", "DB_MIS1", "mis.BudgetType",
             QStringLiteral("budgettype_id,budgettype_name,budgettype_stt,budgetsubtype_id"), true},
            {"fund", "DB_MIS1", "mis.fund", QStringLiteral("fund_id,fund_name"), false},
            {"Tactic", "DB_MIS2", "mis.Tactic", QStringLiteral("tactic_id,tactic_name"), true},
            {"KPI1", "DB_MIS2", "mis.KPI1", QStringLiteral("kpi_id,kpi_name"), false},
            {"Department2", "DB_MIS2", "mis.Department", QStringLiteral("dep_id,dep_name"), true},
        };
        // Each table row becomes one data row per backend, tagged for example "sqlite/Activity" or
        // "postgres/KPI1".
        for (auto backend : {TestDb::SQLite, TestDb::PostgreSQL}) {
            for (const auto &r : rows)
                QTest::addRow("%s/%s", backend == TestDb::SQLite ? "sqlite" : "postgres", r.tag)
                    << backend << QString::fromLatin1(r.conn) << QString::fromLatin1(r.obj) << r.cols << r.exact;
        }
    }
    // Uses the shared demo fixture because only column names are read.
    void columnOrder()
    {
        QFETCH(TestDb::Backend, backend);
        QFETCH(QString, connection);
        QFETCH(QString, object);
        QFETCH(QString, leading);
        QFETCH(bool, exact);
        TestDb &db = demo(backend);
        BUDGETDB_REQUIRE(db);
        QSqlDatabase c = db.open(connection);
        const QStringList cols = columns(c, object);
        // Closed before the comparison, because a failing QCOMPARE returns from the function and
        // would skip any later close.
        dbconn::close(c);
        // Example: "tactic_id,tactic_name" gives two names. In the non-exact case, mid(0, 2) of
        // the actual list is compared, so extra trailing columns pass, while an object with fewer
        // columns gives a shorter list and fails.
        const QStringList want = leading.split(QLatin1Char(','));
        if (exact)
            QCOMPARE(cols, want);
        else
            QCOMPARE(cols.mid(0, want.size()), want);
    }

    void viewsSelectDemoRows_data() { addBackends(); }
    // For both demo year databases, every year view must return rows. An invalid QVariant, meaning
    // the query itself failed, fails too.
    void viewsSelectDemoRows()
    {
        QFETCH(TestDb::Backend, backend);
        TestDb &db = demo(backend);
        BUDGETDB_REQUIRE(db);
        for (const QString &name : {QStringLiteral("DB_MIS1"), QStringLiteral("DB_MIS61")}) {
            for (const QString &view : budgetdb::viewNames(budgetdb::Kind::Year)) {
                const QVariant n = db.scalar(name, QStringLiteral("SELECT count(*) FROM mis.%1").arg(view));
                QVERIFY2(n.isValid() && n.toInt() > 0, qPrintable(name + QLatin1Char(' ') + view));
            }
            // One row per sub-activity in the name views and the plan view.
            const int subs = db.scalar(name, QStringLiteral("SELECT count(*) FROM mis.Activity")).toInt();
            // The fixture's own count of generated sub-activities must equal the rows actually
            // stored.
            QCOMPARE(subs, int(db.demoCounts(name).subActivities));
            // Each of the three views must give exactly one row per mis.Activity row; a join that
            // duplicated or dropped rows would change the count.
            for (const char *v : {"v_Activity1", "v_Activity2", "v_ActivityPJ"})
                QCOMPARE(db.scalar(name, QStringLiteral("SELECT count(*) FROM mis.%1").arg(QLatin1String(v))).toInt(), subs);
            // The GF view gives one row per sub-activity even after edits.
            QCOMPARE(db.scalar(name, QStringLiteral("SELECT count(*) - count(DISTINCT act_id) FROM mis.v_gf_Activity")).toInt(), 0);
            // Cancelled disbursements do not count in v_ActivityPaid.
            QCOMPARE(db.scalar(name, QStringLiteral("SELECT count(*) FROM mis.v_ActivityPaid WHERE chk IN ('x','X')")).toInt(), 0);
            // Proves the demo really contains upper-case cancelled disbursements, so the zero
            // count just before is not trivially true.
            QVERIFY(db.scalar(name, QStringLiteral("SELECT count(*) FROM mis.ActivityPaid WHERE chk = 'X'")).toInt() > 0);
        }
        // A request activity query joins projects, names and faculties.
        const QVariant n = db.scalar(QStringLiteral("DB_MIS2"),
                                     QStringLiteral("SELECT count(*) FROM mis.ProjectACT a LEFT JOIN mis.ProjectJobs b"
                                                    " ON a.Project_Id = b.Project_Id WHERE b.chk NOT IN ('x','X')"));
        // The chk filter on the right-hand table also drops activities with no matching project,
        // because NOT IN on NULL is never true; the count is of matched, uncancelled pairs.
        QVERIFY(n.toInt() > 0);
    }

    // Derived columns of the views.
    void viewValues_data() { addBackends(); }
    // Builds a tiny hand-made data set in an Empty fixture so each derived view column can be
    // checked against known inputs.
    void viewValues()
    {
        QFETCH(TestDb::Backend, backend);
        TestDb db(backend, TestDb::Empty);
        BUDGETDB_REQUIRE(db);
        const QString n = QStringLiteral("DB_MIS1");
        // '11000  ' and '01 ' carry trailing blanks to test trimming. Sub-activity 999999999999
        // has codes with no name rows. Disbursement 62000001 has no ActivityPaid2 row, 62000002
        // has a filled date and 62000003 only blanks. The two gf_Activity rows share one act_id.
        const QStringList setup = {
            "INSERT INTO mis.BudgetType VALUES ('1', 'เงินงบประมาณแผ่นดิน', '0', '1')",
            "INSERT INTO mis.Department VALUES ('11000', 'คณะครุศาสตร์')",
            "INSERT INTO mis.DepType VALUES ('11', 'คณะครุศาสตร์')",
            "INSERT INTO mis.Activity (Budget_Year, Act_Id, Act_Name, Dep_Id, Fund_Id, Budget_Amt)"
            " VALUES ('2562', '101101010122', 'ทดสอบ', '11000  ', '01 ', 1000)",
            "INSERT INTO mis.Activity (Budget_Year, Act_Id, Act_Name, Dep_Id, Budget_Amt)"
            " VALUES ('2562', '999999999999', 'ไม่มีชื่อรหัส', '99999', 5)",
            "INSERT INTO mis.ActivityPaid (Budget_Year, CutPaid_No, CutPaid_Date, Act_Id, Cut_Amt)"
            " VALUES ('2562', '62000001', '2018-12-31', '101101010122', 10)",
            "INSERT INTO mis.ActivityPaid (Budget_Year, CutPaid_No, CutPaid_Date, Act_Id, Cut_Amt)"
            " VALUES ('2562', '62000002', '2019-01-02', '101101010122', 20)",
            "INSERT INTO mis.ActivityPaid (Budget_Year, CutPaid_No, CutPaid_Date, Act_Id, Cut_Amt)"
            " VALUES ('2562', '62000003', '2019-01-03', '101101010122', 30)",
            "INSERT INTO mis.ActivityPaid2 VALUES ('62000002', ' ', '05/02/2562', ' ', ' ')",
            "INSERT INTO mis.ActivityPaid2 VALUES ('62000003', ' ', ' ', ' ', ' ')",
            "INSERT INTO mis.gf_Activity (act_id, budget_id, fund_id, limit_amount) VALUES ('101101010122', 'B1', '6200001', 1)",
            "INSERT INTO mis.gf_Activity (act_id, budget_id, fund_id, limit_amount) VALUES ('101101010122', 'B2', '6200002', 2)",
            "INSERT INTO mis.gf_Budget (budget_id, func_id) VALUES ('B1', 'F-old')",
            "INSERT INTO mis.gf_Budget (budget_id, func_id) VALUES ('B2', 'F-new')",
        };
        // Every setup statement must succeed; the failing statement and its error are printed
        // together.
        for (const QString &s : setup) {
            QString err;
            QVERIFY2(db.exec(n, s, &err), qPrintable(s + QStringLiteral(": ") + err));
        }
        // Department and fund ids are stored without trailing blanks.
        QCOMPARE(db.scalar(n, QStringLiteral("SELECT Dep_Id || '|' || Fund_Id FROM mis.Activity WHERE Act_Id = '101101010122'"))
                     .toString(),
                 QStringLiteral("11000|01"));
        // The department is found even though it was inserted as '11000  ', because the stored id
        // lost its trailing blanks.
        QCOMPARE(db.scalar(n, QStringLiteral("SELECT Dep_Name FROM mis.v_Activity2 WHERE Act_Id = '101101010122'")).toString(),
                 QStringLiteral("คณะครุศาสตร์"));
        // The names of its codes: budget type "1" (first character of the
        // id), faculty "11" (first two of the department), fund "01".
        QCOMPARE(db.scalar(n, QStringLiteral("SELECT BudgetType_Name || '|' || DepType_Name FROM mis.v_Activity2"
                                             " WHERE Budget_Year = '2562' AND Act_Id = '101101010122'")).toString(),
                 QStringLiteral("เงินงบประมาณแผ่นดิน|คณะครุศาสตร์"));
        // Fund "01" has no mis.fund row, so the name is NULL while the sub-activity is still
        // listed.
        QVERIFY(db.scalar(n, QStringLiteral("SELECT Fund_Name FROM mis.v_Activity2 WHERE Act_Id = '101101010122'")).isNull());
        // A sub-activity whose codes have no names is still listed.
        QCOMPARE(db.scalar(n, QStringLiteral("SELECT count(*) FROM mis.v_Activity2 WHERE Act_Id = '999999999999'"
                                             " AND Dep_Name IS NULL")).toInt(), 1);
        // All four name columns are NULL for 999999999999, and the row still appears exactly once:
        // the view uses outer joins, not inner joins.
        QCOMPARE(db.scalar(n, QStringLiteral("SELECT count(*) FROM mis.v_Activity2 WHERE Act_Id = '999999999999'"
                                             " AND BudgetType_Name IS NULL AND DepType_Name IS NULL"
                                             " AND ActivityType_Name IS NULL AND Fund_Name IS NULL")).toInt(), 1);
        // Posting date: the disbursement date without a finance row, the
        // first filled posting date, "-" when all are blank.
        const QString post = QStringLiteral("SELECT Post_Date FROM mis.v_ActivityPaid2 WHERE CutPaid_No = '%1'");
        // 62000001 has no finance row, so the disbursement date 2018-12-31 is used and shown as
        // day/month/year, with the year 543 higher: 31/12/2561.
        QCOMPARE(db.scalar(n, post.arg(QLatin1String("62000001"))).toString(), QStringLiteral("31/12/2561"));
        // The finance row's filled date '05/02/2562' is returned as stored, without conversion.
        QCOMPARE(db.scalar(n, post.arg(QLatin1String("62000002"))).toString(), QStringLiteral("05/02/2562"));
        // Every posting date of 62000003 is a blank, so the view falls back to "-".
        QCOMPARE(db.scalar(n, post.arg(QLatin1String("62000003"))).toString(), QStringLiteral("-"));
        // The newest GF rows win.
        QCOMPARE(db.scalar(n, QStringLiteral("SELECT budget_id || '|' || func_id FROM mis.v_gf_Activity")).toString(),
                 // PostgreSQL keeps codes upper case (a trigger per table).
                 backend == TestDb::PostgreSQL ? QStringLiteral("B2|F-NEW") : QStringLiteral("B2|F-new"));
        // toInt turns NULL into 0 as well, so this checks the value as a number but does not tell
        // 0 from NULL.
        QCOMPARE(db.scalar(n, QStringLiteral("SELECT BT_Amt1 FROM mis.v_ActivityPJ WHERE Act_Id = '101101010122'")).toInt(), 0);
        // Codes compare without letter case, as the program's SQL expects.
        QCOMPARE(db.scalar(n, QStringLiteral("SELECT count(*) FROM mis.Activity WHERE act_id = '101101010122'"
                                             " AND chk NOT IN ('x','X')")).toInt(), 1);
        // Cancelling with a lower-case 'x' must be honoured just like 'X'.
        QVERIFY(db.exec(n, QStringLiteral("UPDATE mis.ActivityPaid SET chk = 'x' WHERE CutPaid_No = '62000001'")));
        // Three disbursements were inserted; with 62000001 cancelled, the view keeps two.
        QCOMPARE(db.scalar(n, QStringLiteral("SELECT count(*) FROM mis.v_ActivityPaid")).toInt(), 2);
        // Inserted with the lower-case id 'b' and looked up as 'B': the lookup must not depend on
        // letter case, whether the id was folded when stored or is compared without case.
        QVERIFY(db.exec(n, QStringLiteral("INSERT INTO mis.BudgetType VALUES ('b', 'เงินบริการวิชาการ', '1', '2')")));
        QCOMPARE(db.scalar(n, QStringLiteral("SELECT BudgetType_Name FROM mis.BudgetType WHERE BudgetType_Id = 'B'")).toString(),
                 QStringLiteral("เงินบริการวิชาการ"));
    }

    // The sub-activity look-up view gives, row for row and column for column,
    // what the sub-activities left-joined with their name tables give, on the
    // whole demo year (every name present, missing or shared).
    void lookupViewMatchesJoins_data() { addBackends(); }
    // Builds the expected rows with an explicit join and requires the view to match it exactly on
    // the demo year. Each code is cut from Act_Id by position. For 101101010122, the budget type
    // is "1", plan type "01", plan subtype "011", project type "01101", activity type "10110101",
    // paid type "2" and paid subtype "22". The faculty is the first two characters of Dep_Id, for
    // example "11" from "11000".
    void lookupViewMatchesJoins()
    {
        QFETCH(TestDb::Backend, backend);
        TestDb &db = demo(backend);
        BUDGETDB_REQUIRE(db);
        const QString joined = QStringLiteral(
            "SELECT a.Budget_Year, a.Act_Id, a.Act_Name, a.Dep_Id, a.Fund_Id, a.Budget_Amt, a.Income_Amt, a.Paid_Amt,"
            " a.ChangeDue_Amt, a.TransferIn_Amt, a.TransferOut_Amt, a.Remark, a.ScheduleMonth, a.BudgetSubType,"
            " a.Project_Id, a.Chk, ak.ActivityType_Name, bt.BudgetType_Name, pt.PlanType_Name, ps.PlanSubType_Name,"
            " pj.ProjectType_Name, pd.PaidType_Name, pds.PaidSubType_name AS PaidSubType_Name, dp.Dep_Name,"
            " dt.DepType_Name, CAST(NULL AS VARCHAR(255)) AS DepSubType_Name, fd.fund_name AS Fund_Name,"
            " CAST(NULL AS VARCHAR(255)) AS FundType_Name"
            " FROM mis.Activity a"
            " LEFT JOIN mis.BudgetType bt ON bt.BudgetType_Id = substr(a.Act_Id, 1, 1)"
            " LEFT JOIN mis.PlanType pt ON pt.PlanType_Id = substr(a.Act_Id, 2, 2)"
            " LEFT JOIN mis.PlanSubType ps ON ps.PlanSubType_Id = substr(a.Act_Id, 2, 3)"
            " LEFT JOIN mis.ProjectType pj ON pj.ProjectType_Id = substr(a.Act_Id, 2, 5)"
            " LEFT JOIN mis.ActivityType ak ON ak.ActivityType_Id = substr(a.Act_Id, 1, 8)"
            " LEFT JOIN mis.PaidType pd ON pd.PaidType_Id = substr(a.Act_Id, 11, 1)"
            " LEFT JOIN mis.PaidSubType pds ON pds.PaidSubType_id = substr(a.Act_Id, 11, 2)"
            " LEFT JOIN mis.Department dp ON dp.Dep_Id = a.Dep_Id"
            " LEFT JOIN mis.DepType dt ON dt.DepType_Id = substr(a.Dep_Id, 1, 2)"
            " LEFT JOIN mis.fund fd ON fd.fund_id = a.Fund_Id"
            " ORDER BY a.Budget_Year, a.Act_Id");
        // Opens DB_MIS1, appends the lower-cased column names to names, and returns every row as a
        // list of values. A failed query only logs a warning and yields no names or rows, so the
        // comparisons below then fail.
        const auto rowsOf = [&](const QString &sql, QStringList *names) {
            QSqlDatabase c = db.open(QStringLiteral("DB_MIS1"));
            QList<QVariantList> rows;
            QSqlQuery q(c);
            if (!q.exec(sql))
                qWarning("%s", qPrintable(q.lastError().text()));
            for (int i = 0; i < q.record().count(); ++i)
                *names << q.record().fieldName(i).toLower();
            while (q.next()) {
                QVariantList r;
                for (int i = 0; i < q.record().count(); ++i)
                    r << q.value(i);
                rows << r;
            }
            return rows;
        };
        QStringList viewNames, joinNames;
        const QList<QVariantList> view =
            rowsOf(QStringLiteral("SELECT * FROM mis.v_Activity2 ORDER BY Budget_Year, Act_Id"), &viewNames);
        const QList<QVariantList> join = rowsOf(joined, &joinNames);
        // Names are compared before values, so a renamed or moved view column is reported as such
        // rather than as a value mismatch.
        QCOMPARE(viewNames, joinNames);
        // The view must hold exactly one row per generated sub-activity.
        QCOMPARE(view.size(), int(db.demoCounts(QStringLiteral("DB_MIS1")).subActivities));
        // Both queries order by Budget_Year then Act_Id, so rows can be compared by index.
        QCOMPARE(view.size(), join.size());
        int named = 0;
        for (int i = 0; i < view.size(); ++i) {
            QCOMPARE(view.at(i), join.at(i));
            // Index 17 is BudgetType_Name in the joined select (Budget_Year is 0 and Chk is 15).
            // Counting the non-NULL ones keeps the test from passing when both sides return only
            // NULL names.
            named += view.at(i).at(17).isNull() ? 0 : 1;
        }
        // Not a comparison of empty names: the demo's budget types are named.
        QVERIFY(named > 0);
    }

    // Running sums changed in place keep exactly two decimals.
    void runningSumsStayExact_data() { addBackends(); }
    // Income rises by 0.70 and then 0.20, and payments by 0.70, leaving a balance of 0.20. With
    // binary floating point, 0.7 + 0.2 - 0.7 can fall just below 0.20, so the >= 0.20 guard holds
    // only if the columns keep exact decimals. The check also relies on transferin_amt defaulting
    // to a non-NULL zero.
    void runningSumsStayExact()
    {
        QFETCH(TestDb::Backend, backend);
        TestDb db(backend, TestDb::Empty);
        BUDGETDB_REQUIRE(db);
        const QString n = QStringLiteral("DB_MIS1");
        QVERIFY(db.exec(n, QStringLiteral("INSERT INTO mis.Activity (Budget_Year, Act_Id) VALUES ('2562', '101101010122')")));
        const QString update = QStringLiteral("UPDATE mis.Activity SET %1 WHERE Budget_Year = '2562'");
        for (const char *s : {"income_amt=income_amt+0.70", "income_amt=income_amt+0.20", "paid_amt=paid_amt+0.70"})
            QVERIFY(db.exec(n, update.arg(QLatin1String(s))));
        // 0.20 left: the guard of cancelling the 0.20 allotment holds.
        QCOMPARE(db.scalar(n, QStringLiteral("SELECT count(*) FROM mis.Activity WHERE (income_amt+transferin_amt-paid_amt)>=0.20"))
                     .toInt(),
                 1);
        // After taking back the 0.20, income must compare equal to 0.70 exactly, with no rounding
        // residue.
        QVERIFY(db.exec(n, update.arg(QLatin1String("income_amt=income_amt-0.20"))));
        QCOMPARE(db.scalar(n, QStringLiteral("SELECT count(*) FROM mis.Activity WHERE income_amt = 0.70 AND paid_amt = 0.70"))
                     .toInt(),
                 1);
    }

    // The keys refuse what would corrupt the data.
    void keysRefuse_data()
    {
        // Each row holds two statements for one connection of an Empty fixture: the first must
        // succeed and the second must be refused.
        QTest::addColumn<TestDb::Backend>("backend");
        QTest::addColumn<QString>("connection");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        // The counter and lock rows update the single existing row first and then try to add a
        // second one. The letter-case rows show that keys compare without case. The strings go
        // through fromUtf8 because some contain Thai text.
        const struct { const char *tag; const char *conn; const char *first; const char *second; } rows[] = {
            {"disbursement number", "DB_MIS1",
             "INSERT INTO mis.ActivityPaid (Budget_Year, CutPaid_No, Act_Id, Cut_Amt) VALUES ('2562', '62000001', 'A', 1)",
             "INSERT INTO mis.ActivityPaid (Budget_Year, CutPaid_No, Act_Id, Cut_Amt) VALUES ('2562', '62000001', 'B', 2)"},
            {"allotment number", "DB_MIS1",
             "INSERT INTO mis.ActivityIncome (Budget_Year, Income_No, Act_Id, Income_Amt) VALUES ('2562', '62000001', 'A', 1)",
             "INSERT INTO mis.ActivityIncome (Budget_Year, Income_No, Act_Id, Income_Amt) VALUES ('2562', '62000001', 'B', 1)"},
            {"transfer number", "DB_MIS1",
             "INSERT INTO mis.ActivityTransfer (Budget_Year, Transfer_No, Act_Id, Act_Id2, Transfer_Amt)"
             " VALUES ('2562', '62000001', 'A', 'B', 1)",
             "INSERT INTO mis.ActivityTransfer (Budget_Year, Transfer_No, Act_Id, Act_Id2, Transfer_Amt)"
             " VALUES ('2562', '62000001', 'B', 'A', 1)"},
            {"second counter row", "DB_MIS1", "UPDATE mis.RunNo SET CutPaid_No = 5",
             "INSERT INTO mis.RunNo (Budget_Year, CutPaid_No, Income_No, Transfer_No) VALUES ('2563', 0, 1, 1)"},
            {"second project lock row", "DB_MIS2", "UPDATE mis.ProjectLock1 SET Lock1 = '1'",
             "INSERT INTO mis.ProjectLock1 (Lock1) VALUES ('0')"},
            {"sub-activity in another letter case", "DB_MIS1",
             "INSERT INTO mis.Activity (Budget_Year, Act_Id) VALUES ('2562', 'B01101010122')",
             "INSERT INTO mis.Activity (Budget_Year, Act_Id) VALUES ('2562', 'b01101010122')"},
            {"project type", "DB_MIS1", "INSERT INTO mis.ProjectType VALUES ('01101', 'ก')",
             "INSERT INTO mis.ProjectType VALUES ('01101', 'ข')"},
            {"lock row", "DB_MIS1", "INSERT INTO mis.ActivityLock VALUES ('101101010122', '-', '1')",
             "INSERT INTO mis.ActivityLock VALUES ('101101010122', '-', '1')"},
            {"user code", "DB_MIS1", "INSERT INTO Operator (user_id, user_password) VALUES ('abc', 'h')",
             "INSERT INTO Operator (user_id, user_password) VALUES ('ABC', 'h')"},
            {"GF budget code", "DB_MIS1", "INSERT INTO mis.gf_Budget (budget_id, func_id) VALUES ('GF01', 'F1')",
             "INSERT INTO mis.gf_Budget (budget_id, func_id) VALUES ('GF01', 'F2')"},
            {"GF budget code in another letter case", "DB_MIS1",
             "INSERT INTO mis.gf_Budget (budget_id, func_id) VALUES ('GFAB', 'F1')",
             "INSERT INTO mis.gf_Budget (budget_id, func_id) VALUES ('gfab', 'F2')"},
        };
        // Every rule is tested on both backends, with tags such as "postgres/lock row".
        for (auto backend : {TestDb::SQLite, TestDb::PostgreSQL}) {
            for (const auto &r : rows)
                QTest::addRow("%s/%s", backend == TestDb::SQLite ? "sqlite" : "postgres", r.tag)
                    << backend << QString::fromLatin1(r.conn) << QString::fromUtf8(r.first) << QString::fromUtf8(r.second);
        }
        // SQLite only: the two income numbers differ, so only the time part of the date can make
        // the second insert fail.
        QTest::addRow("sqlite/date with a time part")
            << TestDb::SQLite << QStringLiteral("DB_MIS1")
            << QStringLiteral("INSERT INTO mis.ActivityIncome (Budget_Year, Income_No, Income_Date, Act_Id, Income_Amt)"
                              " VALUES ('2562', '62000001', '2018-10-01', 'A', 1)")
            << QStringLiteral("INSERT INTO mis.ActivityIncome (Budget_Year, Income_No, Income_Date, Act_Id, Income_Amt)"
                              " VALUES ('2562', '62000002', '2018-10-01T00:00:00', 'A', 1)");
    }
    // A fresh Empty fixture per row keeps one row's first statement from affecting another row.
    void keysRefuse()
    {
        QFETCH(TestDb::Backend, backend);
        QFETCH(QString, connection);
        QFETCH(QString, first);
        QFETCH(QString, second);
        TestDb db(backend, TestDb::Empty);
        BUDGETDB_REQUIRE(db);
        QString err;
        // The first statement must pass, or a later refusal would prove nothing.
        QVERIFY2(db.exec(connection, first, &err), qPrintable(err));
        // The error of the refused statement is not shown, because refusal is the expected
        // outcome.
        QVERIFY2(!db.exec(connection, second, &err), "the second statement was accepted");
    }

    void demoIsConsistent_data() { addBackends(); }
    // Runs the consistency check on both demo year databases and compares their counters and
    // numbering with the fixture's own counts of what it generated.
    void demoIsConsistent()
    {
        QFETCH(TestDb::Backend, backend);
        TestDb &db = demo(backend);
        BUDGETDB_REQUIRE(db);
        for (const QString &name : {QStringLiteral("DB_MIS1"), QStringLiteral("DB_MIS61")}) {
            QSqlDatabase c = db.open(name);
            const budgetdb::CheckResult r = budgetdb::checkYear(c);
            dbconn::close(c);
            // On failure, prints the check's error followed by every problem it reported.
            QVERIFY2(r.consistent(), qPrintable(r.error + r.problems.join(QLatin1Char('\n'))));
            QCOMPARE(r.subActivities, db.demoCounts(name).subActivities);
            // Believable sizes, cancelled documents, and counters after the last number.
            const budgetdb::DemoCounts counts = db.demoCounts(name);
            // Lower bounds that keep the demo large enough to exercise the reports: at least 200
            // sub-activities and more than 2000 movements.
            QVERIFY(counts.subActivities >= 200 && counts.movements() > 2000);
            // The disbursement counter equals the number of disbursements, which is the last
            // number given.
            QCOMPARE(db.scalar(name, QStringLiteral("SELECT CutPaid_No FROM mis.RunNo")).toLongLong(), counts.disbursements);
            // The allotment counter is one above the number of allotments, which is the next
            // number to give; for example 500 allotments give 501.
            QCOMPARE(db.scalar(name, QStringLiteral("SELECT Income_No FROM mis.RunNo")).toLongLong(), counts.allotments + 1);
            // The highest transfer number is the two-digit prefix of the database ("61" for
            // DB_MIS61, "62" otherwise) followed by the transfer count padded to six digits; for
            // example 37 transfers in DB_MIS61 give "61000037".
            QCOMPARE(db.scalar(name, QStringLiteral("SELECT max(Transfer_No) FROM mis.ActivityTransfer")).toString(),
                     name.right(2) == QLatin1String("61") ? QStringLiteral("61%1").arg(counts.transfers, 6, 10, QLatin1Char('0'))
                                                          : QStringLiteral("62%1").arg(counts.transfers, 6, 10, QLatin1Char('0')));
        }
        // The demo user's password is kept as a hash that verifies.
        const QString hash = db.scalar(QStringLiteral("DB_MIS1"),
                                       QStringLiteral("SELECT user_password FROM Operator WHERE upper(user_id) = upper('demo1')")).toString();
        // The stored value must be in the argon2 encoded-string form that libsodium's pwhash
        // string functions read.
        QVERIFY(hash.startsWith(QLatin1String("$argon2")));
        // crypto_pwhash_str_verify returns 0 only when the password matches the hash, which checks
        // the demo password against the stored hash.
        QCOMPARE(crypto_pwhash_str_verify(hash.toLatin1().constData(), budgetdb::kDemoUserPassword,
                                          qstrlen(budgetdb::kDemoUserPassword)), 0);
    }

    // The demo year fits the reports that group it: every expense category
    // is one of those the spending action plan has a column for (11 and 13
    // salaries, 12 temporary wages, 21, 22, 31, 32, 41-44, 51-54), and
    // every sub-activity carries the id of the request project its main
    // activity carries out, one of the budget-request database of the same
    // project type (plan against result shows it after the main activity).
    void demoFitsTheReports_data() { addBackends(); }
    // Checks that the demo year data fits the grouping the reports rely on.
    void demoFitsTheReports()
    {
        QFETCH(TestDb::Backend, backend);
        TestDb &db = demo(backend);
        BUDGETDB_REQUIRE(db);
        // The SQL list of allowed expense category codes, appended after NOT IN by the queries
        // below.
        const QString columns = QStringLiteral("('11','12','13','21','22','31','32','41','42','43','44','51','52','53','54')");
        // Filled from DB_MIS2 before the year databases are read, so each sub-activity's project
        // can be looked up without a second connection.
        QMap<QString, QString> requestProjects; // id -> project type
        {
            QSqlDatabase c = db.open(QStringLiteral("DB_MIS2"));
            QSqlQuery q(c);
            QVERIFY(q.exec(QStringLiteral("SELECT Project_Id, ProjectType_id FROM mis.ProjectJobs")));
            while (q.next())
                requestProjects.insert(q.value(0).toString(), q.value(1).toString());
            // finish releases the result set before the connection is closed.
            q.finish();
            dbconn::close(c);
        }
        // At least 15 request projects, so that the project lookups below have a real spread to
        // match against.
        QVERIFY(requestProjects.size() >= 15);
        for (const QString &name : {QStringLiteral("DB_MIS1"), QStringLiteral("DB_MIS61")}) {
            // No paid subtype outside the report's columns may exist.
            QCOMPARE(db.scalar(name, QStringLiteral("SELECT count(*) FROM mis.PaidSubType WHERE PaidSubType_id NOT IN ")
                                         + columns)
                         .toInt(),
                     0);
            // Characters 11 and 12 of Act_Id are the paid subtype part; no sub-activity may fall
            // outside the report's columns either.
            QCOMPARE(db.scalar(name, QStringLiteral("SELECT count(*) FROM mis.Activity WHERE substr(Act_Id, 11, 2) NOT IN ")
                                         + columns)
                         .toInt(),
                     0);
            QSqlDatabase c = db.open(name);
            QSqlQuery q(c);
            QVERIFY(q.exec(QStringLiteral("SELECT Act_Id, Project_Id FROM mis.Activity")));
            QMap<QString, QString> projectOfMain;
            int rows = 0;
            while (q.next()) {
                ++rows;
                const QString act = q.value(0).toString();
                // trimmed, so that padded values still measure six characters.
                const QString project = q.value(1).toString().trimmed();
                // Project ids are six characters long and start with the database's year digits:
                // "61" for DB_MIS61, "62" for DB_MIS1.
                QVERIFY2(project.size() == 6 && project.startsWith(name.right(2) == QLatin1String("61") ? "61" : "62"),
                         qPrintable(act + ": " + project));
                // One request project per main activity.
                QCOMPARE(projectOfMain.value(act.left(8), project), project);
                // value(key, project) returns the current project for a main activity not seen
                // yet, so the first sub-activity always passes the comparison above and records
                // its project. Each later one must carry the same project.
                projectOfMain.insert(act.left(8), project);
                // Only DB_MIS1 is matched against DB_MIS2. mid(1, 5) is characters 2 to 6 of
                // Act_Id, the project-type part, and must equal the request project's type. An
                // unknown project gives an empty string and fails.
                if (name == QLatin1String("DB_MIS1"))
                    QCOMPARE(requestProjects.value(project), act.mid(1, 5));
            }
            q.finish();
            dbconn::close(c);
            // Guards against the loop having checked too few rows to mean anything.
            QVERIFY(rows >= 200);
        }
    }

    // The check finds a running sum that disagrees with the documents.
    void checkFindsMismatch_data() { addBackends(); }
    // Builds one consistent case and then breaks it, so the check is shown both to pass and to
    // catch a mismatch.
    void checkFindsMismatch()
    {
        QFETCH(TestDb::Backend, backend);
        TestDb db(backend, TestDb::Empty);
        BUDGETDB_REQUIRE(db);
        const QString n = QStringLiteral("DB_MIS1");
        // Paid_Amt 10.50 on sub-activity 'A'.
        QVERIFY(db.exec(n, QStringLiteral("INSERT INTO mis.Activity (Budget_Year, Act_Id, Paid_Amt) VALUES ('2562', 'A', 10.50)")));
        // The disbursement names 'a' in lower case; the check must still match it to 'A' for the
        // first run to pass.
        QVERIFY(db.exec(n, QStringLiteral("INSERT INTO mis.ActivityPaid (Budget_Year, CutPaid_No, Act_Id, Cut_Amt)"
                                          " VALUES ('2562', '62000001', 'a', 10.50)")));
        // 99 on a cancelled document must be left out of the sum, or the first run would already
        // disagree.
        QVERIFY(db.exec(n, QStringLiteral("INSERT INTO mis.ActivityPaid (Budget_Year, CutPaid_No, Act_Id, Cut_Amt, chk)"
                                          " VALUES ('2562', '62000002', 'A', 99, 'X')")));
        // The disbursement counter holds the last number given.
        QVERIFY(db.exec(n, QStringLiteral("UPDATE mis.RunNo SET CutPaid_No = 2")));
        QSqlDatabase c = db.open(n);
        budgetdb::CheckResult r = budgetdb::checkYear(c);
        // Paid_Amt 10.50 agrees with the single uncancelled disbursement of 10.50.
        QVERIFY2(r.consistent(), qPrintable(r.problems.join(QLatin1Char('\n'))));
        // Uncancels 62000002 through a plain query, so the documents now total 109.50 against a
        // Paid_Amt of 10.50.
        QSqlQuery(c).exec(QStringLiteral("UPDATE mis.ActivityPaid SET chk = ' ' WHERE CutPaid_No = '62000002'"));
        r = budgetdb::checkYear(c);
        dbconn::close(c);
        // ran must be set, so that an empty problem list could not come from a check that never
        // ran.
        QVERIFY(r.ran);
        // Exactly one problem, and it names the column that disagrees.
        QCOMPARE(r.problems.size(), 1);
        QVERIFY(r.problems.first().contains(QLatin1String("Paid_Amt")));
    }

    // The same seed gives the same data on both backends; another seed differs.
    void demoIsDeterministic()
    {
        // Not data-driven: SQLite only, compared with a second SQLite demo fixture built in the
        // same process.
        TestDb &a = demo(TestDb::SQLite);
        BUDGETDB_REQUIRE(a);
        // A one-line digest combining the row count, the amount total, the highest number and the
        // lowest sub-activity id; any difference in the generated disbursements is likely to
        // change it.
        const QString digest = QStringLiteral(
            "SELECT count(*) || '|' || sum(Cut_Amt) || '|' || max(CutPaid_No) || '|' || min(Act_Id) FROM mis.ActivityPaid");
        const QString first = a.scalar(QStringLiteral("DB_MIS1"), digest).toString();
        // A separate Demo fixture built with the same default options must give the same digest.
        TestDb b(TestDb::SQLite, TestDb::Demo);
        BUDGETDB_REQUIRE(b);
        QCOMPARE(b.scalar(QStringLiteral("DB_MIS1"), digest).toString(), first);
        // Recreates DB_MIS1 in the second fixture's folder before the reload, so the seed-7 data
        // does not mix with the earlier rows.
        QVERIFY(budgetdb::createDatabase(QStringLiteral("DB_MIS1"), b.workdir(), budgetdb::Kind::Year, QString(), true, nullptr));
        budgetdb::DemoOptions other;
        other.seed = 7;
        QVERIFY(budgetdb::loadDemoInto(QStringLiteral("DB_MIS1"), b.workdir(), budgetdb::Kind::Year, other, nullptr));
        // A different seed must produce a different digest.
        QVERIFY(b.scalar(QStringLiteral("DB_MIS1"), digest).toString() != first);
    }

    // The fixture restores the working folder; a later fixture starts empty
    // again (PostgreSQL databases are kept for reuse within the process).
    void fixtureCleansUp_data() { addBackends(); }
    // Checks that a fixture leaves the working folder as it found it, and that writes made in one
    // fixture are not seen by the next.
    void fixtureCleansUp()
    {
        QFETCH(TestDb::Backend, backend);
        // Recorded before the fixture exists, to compare after it is destroyed.
        const QString before = QDir::currentPath();
        QString database;
        {
            TestDb db(backend, TestDb::Empty);
            BUDGETDB_REQUIRE(db);
            // While the fixture lives, the working folder is its workdir; canonicalPath resolves
            // links so both sides name the same folder.
            QCOMPARE(QDir::currentPath(), QDir(db.workdir()).canonicalPath());
            // Resolved inside the scope, because the fixture's workdir is needed to find the file
            // path.
            database = dbconn::resolve(QStringLiteral("DB_MIS1"), db.workdir()).database;
            QVERIFY(db.exec(QStringLiteral("DB_MIS1"), QStringLiteral("INSERT INTO mis.Activity (Budget_Year, Act_Id) VALUES ('2562', 'A')")));
            QVERIFY(db.exec(QStringLiteral("DB_MIS1"), QStringLiteral("UPDATE mis.RunNo SET CutPaid_No = 9")));
            QVERIFY(db.exec(QStringLiteral("DB_MIS2"), QStringLiteral("UPDATE mis.ProjectLock1 SET Lock1 = '1'")));
        }
        // The fixture's destructor ran at the closing brace and must have restored the previous
        // folder.
        QCOMPARE(QDir::currentPath(), before);
        // Only SQLite has a database file that can be checked for removal.
        if (backend == TestDb::SQLite)
            QVERIFY(!QFileInfo::exists(database));
        TestDb next(backend, TestDb::Empty);
        BUDGETDB_REQUIRE(next);
        // The next fixture sees the initial state again: no sub-activities, disbursement counter 0
        // and project lock '0'.
        QCOMPARE(next.scalar(QStringLiteral("DB_MIS1"), QStringLiteral("SELECT count(*) FROM mis.Activity")).toInt(), 0);
        QCOMPARE(next.scalar(QStringLiteral("DB_MIS1"), QStringLiteral("SELECT CutPaid_No FROM mis.RunNo")).toInt(), 0);
        QCOMPARE(next.scalar(QStringLiteral("DB_MIS2"), QStringLiteral("SELECT Lock1 FROM mis.ProjectLock1")).toString(),
                 QStringLiteral("0"));
    }

    // Dropping the files of a name takes their journals and logs along: one
    // left behind would be played into a new database of that name.
    void dropRemovesJournals()
    {
        // SQLite only, because journals and WAL files are SQLite files next to each database.
        TestDb db(TestDb::SQLite, TestDb::Empty);
        BUDGETDB_REQUIRE(db);
        const dbconn::Spec spec = dbconn::resolve(QStringLiteral("DB_MIS1"), db.workdir());
        QStringList leftovers;
        // Three leftovers for each of the two files: the rollback journal, the write-ahead log and
        // the shared-memory file, six paths in all.
        for (const QString &f : {spec.database, spec.misDatabase})
            for (const char *suffix : {"-journal", "-wal", "-shm"})
                leftovers << f + QLatin1String(suffix);
        for (const QString &f : std::as_const(leftovers)) {
            QFile file(f);
            // Each leftover is created with some content so that the drop has real files to
            // remove.
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("old");
        }
        QString why;
        // why receives the reason when the drop fails and is printed with the assertion.
        QVERIFY2(budgetdb::dropDatabase(QStringLiteral("DB_MIS1"), db.workdir(), &why), qPrintable(why));
        for (const QString &f : std::as_const(leftovers))
            QVERIFY2(!QFileInfo::exists(f), qPrintable(f));
        // The database file itself must be gone too.
        QVERIFY(!QFileInfo::exists(spec.database));
        // A name whose files are gone but whose journal stayed is created clean.
        QFile stray(spec.misDatabase + QStringLiteral("-journal"));
        // A journal left behind alone, with no database file, for the creation step below to deal
        // with.
        QVERIFY(stray.open(QIODevice::WriteOnly));
        stray.write("old");
        stray.close();
        // Creation must remove the stray journal, or SQLite could play it into the new database.
        QVERIFY2(budgetdb::createDatabase(QStringLiteral("DB_MIS1"), db.workdir(), budgetdb::Kind::Year, QString(), false,
                                          &why),
                 qPrintable(why));
        QVERIFY(!QFileInfo::exists(stray.fileName()));
        // The new database has exactly its single counter row, like a freshly created one.
        QCOMPARE(db.scalar(QStringLiteral("DB_MIS1"), QStringLiteral("SELECT count(*) FROM mis.RunNo")).toInt(), 1);
    }

    // A bulk load leaves the planner's statistics behind.
    void loadGathersStatistics_data() { addBackends(); }
    // Checks that loading the demo leaves planner statistics for ActivityPaid in place.
    void loadGathersStatistics()
    {
        QFETCH(TestDb::Backend, backend);
        TestDb &db = demo(backend);
        BUDGETDB_REQUIRE(db);
        // On SQLite, ANALYZE fills sqlite_stat1 in the mis database. On PostgreSQL, last_analyze
        // is set only by an explicit ANALYZE, since autovacuum sets last_autoanalyze instead;
        // relname is lower case because unquoted names are folded.
        const QString sql = backend == TestDb::SQLite
            ? QStringLiteral("SELECT count(*) FROM mis.sqlite_stat1 WHERE tbl = 'ActivityPaid'")
            : QStringLiteral("SELECT count(*) FROM pg_stat_user_tables WHERE schemaname = 'mis'"
                             " AND relname = 'activitypaid' AND last_analyze IS NOT NULL");
        QVERIFY(db.scalar(QStringLiteral("DB_MIS1"), sql).toInt() > 0);
    }
};

// Builds main with a QCoreApplication and no GUI. The moc include that follows is needed because
// the Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(TstSchema)
#include "tst_schema.moc"
