// The schema upgrade of databases made before: on real SQLite files and the
// test PostgreSQL server, a year database is taken back to the earlier
// schema (the look-up view joining the name tables, the narrower department
// index, no covering index of the disbursed sums and, on PostgreSQL, citext
// code columns), filled with rows, upgraded, checked, and upgraded again.
#include "db/schema.h"
#include "db/setup.h"
#include "db/testing/testdb.h"
#include "foundation/dbaccess/connectionpool.h"
#include "foundation/dbaccess/db_keld1.h"
#include "foundation/dbaccess/dbcomponent.h"
#include "foundation/dbaccess/dialect.h"
#include "foundation/dbaccess/sqlerrorguard.h"
#include "movements/disbursement.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

using budgetdb::TestDb;

Q_DECLARE_METATYPE(TestDb::Backend)

namespace {

const QString kYear = QStringLiteral("DB_MIS1");

// The look-up view as databases made before hold it: the names joined, the
// parts of the id cast to citext on PostgreSQL.
QString oldActivity2(dbconn::Dialect d)
{
    const bool pg = d == dbconn::Dialect::PostgreSQL;
    const auto part = [pg](const char *col, int from, int n) {
        const QString p = QStringLiteral("substr(%1, %2, %3)").arg(QLatin1String(col)).arg(from).arg(n);
        return pg ? QStringLiteral("CAST(%1 AS citext)").arg(p) : p;
    };
    QString body = QStringLiteral(
        "CREATE VIEW mis.v_Activity2 AS SELECT a.Budget_Year, a.Act_Id, a.Act_Name, a.Dep_Id, a.Fund_Id, a.Budget_Amt,"
        " a.Income_Amt, a.Paid_Amt, a.ChangeDue_Amt, a.TransferIn_Amt, a.TransferOut_Amt, a.Remark, a.ScheduleMonth,"
        " a.BudgetSubType, a.Project_Id, a.Chk, ak.ActivityType_Name, bt.BudgetType_Name, dp.Dep_Name"
        " FROM mis.Activity a"
        " LEFT JOIN mis.BudgetType bt ON bt.BudgetType_Id = %1"
        " LEFT JOIN mis.ActivityType ak ON ak.ActivityType_Id = %2"
        " LEFT JOIN mis.Department dp ON dp.Dep_Id = a.Dep_Id")
                       .arg(part("a.Act_Id", 1, 1), part("a.Act_Id", 1, 8));
    if (!pg)
        body.replace(QStringLiteral(" mis.Activity"), QStringLiteral(" Activity"))
            .replace(QStringLiteral(" mis.BudgetType"), QStringLiteral(" BudgetType"))
            .replace(QStringLiteral(" mis.ActivityType"), QStringLiteral(" ActivityType"))
            .replace(QStringLiteral(" mis.Department"), QStringLiteral(" Department"));
    return body;
}

// The code columns of the current PostgreSQL tables, read from the DDL:
// codes are declared "text" (long texts "TEXT"). table -> columns.
QMap<QString, QStringList> pgCodeColumns()
{
    QMap<QString, QStringList> out;
    static const QRegularExpression table(QStringLiteral("^CREATE TABLE (\\S+) \\("));
    static const QRegularExpression column(QStringLiteral("^    (\\w+) text\\b"), QRegularExpression::MultilineOption);
    for (const QString &st : budgetdb::ddl(budgetdb::Kind::Year, dbconn::Dialect::PostgreSQL)) {
        const auto t = table.match(st);
        if (!t.hasMatch())
            continue;
        for (auto it = column.globalMatch(st); it.hasNext();)
            out[t.captured(1)] << it.next().captured(1);
    }
    return out;
}

// The defaults of those code columns: table -> (column, default).
QMap<QString, QList<QPair<QString, QString>>> pgCodeDefaults()
{
    QMap<QString, QList<QPair<QString, QString>>> out;
    static const QRegularExpression table(QStringLiteral("^CREATE TABLE (\\S+) \\("));
    static const QRegularExpression column(QStringLiteral("^    (\\w+) text\\b[^\\n]*\\bDEFAULT ('[^']*')"),
                                           QRegularExpression::MultilineOption);
    for (const QString &st : budgetdb::ddl(budgetdb::Kind::Year, dbconn::Dialect::PostgreSQL)) {
        const auto t = table.match(st);
        if (!t.hasMatch())
            continue;
        for (auto it = column.globalMatch(st); it.hasNext();) {
            const auto m = it.next();
            out[t.captured(1)] << qMakePair(m.captured(1), m.captured(2));
        }
    }
    return out;
}

bool runAll(QSqlDatabase &c, const QStringList &statements, QString *error)
{
    QSqlQuery q(c);
    for (const QString &st : statements) {
        if (!q.exec(st)) {
            *error = st + QStringLiteral(": ") + q.lastError().text();
            return false;
        }
    }
    return true;
}

// Takes a database of the current schema back to the earlier one.
bool makeOld(const TestDb &db, QString *error)
{
    const dbconn::Dialect d = db.dialect();
    const bool pg = d == dbconn::Dialect::PostgreSQL;
    QStringList st;
    for (const QString &v : budgetdb::viewNames(budgetdb::Kind::Year))
        st << QStringLiteral("DROP VIEW mis.%1").arg(v);
    if (pg) {
        // The triggers that keep codes upper case came with the text columns.
        QSqlDatabase c = db.open(kYear);
        QSqlQuery q(c);
        q.exec(QStringLiteral("SELECT tgname, tgrelid::regclass FROM pg_trigger WHERE tgname LIKE '%\\_codes'"));
        while (q.next())
            st << QStringLiteral("DROP TRIGGER %1 ON %2").arg(q.value(0).toString(), q.value(1).toString())
               << QStringLiteral("DROP FUNCTION mis.%1()").arg(q.value(0).toString());
        q.finish();
        dbconn::close(c);
        if (st.size() < 20) {
            *error = QStringLiteral("the triggers of the codes were not found");
            return false;
        }
        st << QStringLiteral("CREATE EXTENSION IF NOT EXISTS citext WITH SCHEMA public");
        const auto codes = pgCodeColumns();
        const auto defaults = pgCodeDefaults();
        for (auto it = codes.begin(); it != codes.end(); ++it) {
            QStringList alters;
            for (const QString &c : it.value())
                alters << QStringLiteral("ALTER COLUMN %1 TYPE citext").arg(c);
            // A citext column was made with its default of that type.
            for (const auto &d : defaults.value(it.key()))
                alters << QStringLiteral("ALTER COLUMN %1 SET DEFAULT %2::citext").arg(d.first, d.second);
            st << QStringLiteral("ALTER TABLE %1 %2").arg(it.key(), alters.join(QStringLiteral(", ")));
        }
    }
    // The other views as they are now, the look-up view as it was.
    for (const QString &s : budgetdb::ddl(budgetdb::Kind::Year, d)) {
        if (s.startsWith(QLatin1String("CREATE VIEW")) && !s.contains(QLatin1String("v_Activity2 AS")))
            st << s;
    }
    st << oldActivity2(d) << QStringLiteral("DROP TABLE mis.SaveMark") << QStringLiteral("DROP INDEX mis.ix_activitypaid_sums")
       << QStringLiteral("DROP INDEX mis.ix_activity_dep")
       << (pg ? QStringLiteral("CREATE INDEX ix_activity_dep ON mis.Activity (Dep_Id)")
              : QStringLiteral("CREATE INDEX mis.ix_activity_dep ON Activity (Dep_Id)"));
    QSqlDatabase c = db.open(kYear);
    const bool ok = runAll(c, st, error);
    dbconn::close(c);
    return ok;
}

// A few rows: a sub-activity with a letter in its id, one of digits, their
// names, three disbursements (one cancelled by a lower-case mark). On the
// earlier schema a code could be saved in lower case and still meet its
// rows: one disbursement names its sub-activity so.
const QStringList kRows = {
    "INSERT INTO mis.Department (Dep_Id, Dep_Name) VALUES ('01000', 'คณะหนึ่ง'), ('02000', 'คณะสอง')",
    "INSERT INTO mis.BudgetType (BudgetType_Id, BudgetType_Name) VALUES ('B', 'งบบี'), ('1', 'งบหนึ่ง')",
    "INSERT INTO mis.ActivityType (ActivityType_Id, ActivityType_Name) VALUES ('B0110101', 'หลักบี')",
    "INSERT INTO mis.Activity (Budget_Year, Act_Id, Act_Name, Dep_Id, Fund_Id, Budget_Amt, Paid_Amt)"
    " VALUES ('2562', 'B01101010124', 'ย่อยบี', '01000', '1', 1000.00, 100.00),"
    " ('2562', '101101010122', 'ย่อยหนึ่ง', '02000', '1', 500.00, 25.00)",
    "INSERT INTO mis.ActivityPaid (Budget_Year, CutPaid_No, CutPaid_Date, Act_Id, Cut_Amt, chk) VALUES"
    " ('2562', '62000001', '2019-01-10', 'b01101010124', 100.00, 'A'),"
    " ('2562', '62000002', '2019-01-11', 'B01101010124', 50.00, 'x'),"
    " ('2562', '62000003', '2019-01-12', '101101010122', 25.00, ' ')",
};

QStringList column(const TestDb &db, const QString &sql)
{
    QSqlDatabase c = db.open(kYear);
    QStringList out;
    {
        QSqlQuery q(c);
        if (!q.exec(sql))
            out << QStringLiteral("error: ") + q.lastError().text();
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < q.record().count(); ++i)
                cells << q.value(i).toString().trimmed();
            out << cells.join(QLatin1Char('|'));
        }
    }
    dbconn::close(c);
    return out;
}

// The stored definitions of views of schema mis, one line each.
QStringList viewTexts(const TestDb &db, const QStringList &names)
{
    QStringList out;
    for (const QString &n : names)
        out << column(db, db.dialect() == dbconn::Dialect::PostgreSQL
                              ? "SELECT definition FROM pg_views WHERE schemaname = 'mis'"
                                " AND viewname = '" + n.toLower() + "'"
                              : "SELECT sql FROM mis.sqlite_master WHERE type = 'view' AND name = '" + n + "'")
                   .join(' ');
    return out;
}

// name -> column list of the indexes of schema mis, as the database keeps them.
QStringList indexList(const TestDb &db)
{
    const bool pg = db.dialect() == dbconn::Dialect::PostgreSQL;
    QStringList out;
    for (const QString &row :
         column(db, pg ? QStringLiteral("SELECT indexname, indexdef FROM pg_indexes WHERE schemaname = 'mis'"
                                        " AND indexname LIKE 'ix%' ORDER BY indexname")
                       : QStringLiteral("SELECT name, sql FROM mis.sqlite_master WHERE type = 'index'"
                                        " AND name LIKE 'ix%' ORDER BY name"))) {
        const QString def = row.section(QLatin1Char('|'), 1);
        out << row.section(QLatin1Char('|'), 0, 0).toLower() + QLatin1Char(' ')
                   + def.mid(def.indexOf(QLatin1Char('('))).toLower().remove(QLatin1Char(' '));
    }
    return out;
}

QStringList whatNeedsDoing(const TestDb &db)
{
    QSqlDatabase c = db.open(kYear);
    QList<budgetdb::SchemaChange> changes;
    QString error;
    QStringList out;
    if (!budgetdb::schemaChanges(c, budgetdb::Kind::Year, db.dialect(), &changes, &error))
        out << QStringLiteral("error: ") + error;
    for (const auto &ch : std::as_const(changes))
        out << ch.what;
    dbconn::close(c);
    return out;
}

// The keys (unique column sets of each table) and column defaults of the
// tables of the year database, as the catalogue gives them: what a new
// database and an upgraded one must have alike. A key shows as its columns,
// whether the database keeps it as a constraint or as a unique index.
QStringList keysAndDefaults(const TestDb &db)
{
    QStringList out;
    if (db.dialect() == dbconn::Dialect::PostgreSQL) {
        out << column(db, "SELECT 'default ' || n.nspname || '.' || c.relname || '.' || a.attname || ' = '"
                          " || pg_get_expr(x.adbin, x.adrelid)"
                          " FROM pg_attrdef x JOIN pg_class c ON c.oid = x.adrelid"
                          " JOIN pg_namespace n ON n.oid = c.relnamespace"
                          " JOIN pg_attribute a ON a.attrelid = x.adrelid AND a.attnum = x.adnum"
                          " WHERE n.nspname IN ('mis', 'public') AND c.relkind = 'r'")
            << column(db, "SELECT 'key ' || n.nspname || '.' || c.relname || ' ('"
                          " || string_agg(a.attname, ',' ORDER BY a.attname) || ')'"
                          " FROM pg_index i JOIN pg_class c ON c.oid = i.indrelid"
                          " JOIN pg_namespace n ON n.oid = c.relnamespace"
                          " JOIN pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = ANY (i.indkey)"
                          " WHERE n.nspname IN ('mis', 'public') AND i.indisunique"
                          " GROUP BY i.indexrelid, n.nspname, c.relname");
    } else {
        QStringList tables;
        for (const QString &t : budgetdb::misTableNames(budgetdb::Kind::Year))
            tables << "mis." + t;
        tables << "main.Operator";
        for (const QString &t : tables) {
            const QString schema = t.section('.', 0, 0), name = t.section('.', 1);
            for (const QString &r : column(db, QStringLiteral("SELECT name, dflt_value FROM pragma_table_info('%1', '%2')"
                                                              " WHERE dflt_value IS NOT NULL").arg(name, schema)))
                out << QStringLiteral("default %1.%2 = %3").arg(t.toLower(), r.section('|', 0, 0).toLower(),
                                                                 r.section('|', 1));
            for (const QString &r : column(db, QStringLiteral("SELECT group_concat(lower(name), ',') FROM"
                                                              " (SELECT name FROM pragma_table_info('%1', '%2')"
                                                              " WHERE pk > 0 ORDER BY lower(name))"
                                                              " HAVING count(*) > 0").arg(name, schema))
                                + column(db, QStringLiteral("SELECT (SELECT group_concat(lower(n), ',') FROM"
                                                            " (SELECT ii.name AS n FROM pragma_index_info(il.name, '%2') ii"
                                                            " ORDER BY lower(ii.name)))"
                                                            " FROM pragma_index_list('%1', '%2') il"
                                                            " WHERE il.\"unique\" = 1 AND il.origin <> 'pk'")
                                                 .arg(name, schema)))
                out << QStringLiteral("key %1 (%2)").arg(t.toLower(), r);
        }
    }
    out.sort();
    return out;
}

// What the check would do, and what it would leave as it is.
QStringList leftAsItIs(const TestDb &db)
{
    QSqlDatabase c = db.open(kYear);
    QList<budgetdb::SchemaChange> changes;
    QStringList notes;
    QString error;
    if (!budgetdb::schemaChanges(c, budgetdb::Kind::Year, db.dialect(), &changes, &error, &notes))
        notes << QStringLiteral("error: ") + error;
    dbconn::close(c);
    return notes;
}

struct Run
{
    int code = -1;
    QString out;
};

Run tool(const QString &workdir, const QStringList &args)
{
    QProcess p;
    p.setProgram(qEnvironmentVariable("BUDGET_BINARY_DIR") + QStringLiteral("/db/budgetdb"));
    p.setArguments(QStringList{args} << QStringLiteral("--workdir") << workdir);
    p.start();
    p.waitForFinished(120000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError())};
}

// A year database of the earlier schema (makeOld) with one sub-activity,
// 101101010122 of department 02000, budget 500.00.
bool oldYearWithOneActivity(TestDb &db, QString *error)
{
    db.dropAtEnd();
    return makeOld(db, error)
        && db.exec(kYear, "INSERT INTO mis.Activity (Budget_Year, Act_Id, Act_Name, Dep_Id, Budget_Amt)"
                          " VALUES ('2562', '101101010122', 'ย่อยหนึ่ง', '02000', 500.00)", error);
}

// PostgreSQL, for the cases of the rights on the mark table: a year
// database made by `budgetdb create` as a login of its own (its owner, the
// login the program saves with), a clerk who may change mis.RunNo, and a
// login that may only create in schema mis; the roles and the database go
// at the end. While it lives the test's PostgreSQL databases stay as
// TestDb made them; DB_MIS1 of the working folder points at the owner's
// database, as the login that as() names.
class OwnersDatabase
{
public:
    explicit OwnersDatabase(TestDb &db)
        : m_db(db)
        , m_tag(QStringLiteral("%1_%2").arg(QCoreApplication::applicationPid())
                    .arg(QRandomGenerator::global()->bounded(1000000)))
    {
        QSettings ini(dbconn::connectionsFile(db.workdir()), QSettings::IniFormat);
        m_superuser = ini.value(QStringLiteral("DB_MIS1/user")).toString();
        m_testDatabase = ini.value(QStringLiteral("DB_MIS1/database")).toString();
    }
    ~OwnersDatabase()
    {
        as(m_superuser);
        setDatabase(m_testDatabase);
        m_db.exec(QStringLiteral("DB_MIS2"), QStringLiteral("DROP DATABASE IF EXISTS budget_marks_%1 WITH (FORCE)").arg(m_tag));
        for (const QString &role : {owner(), clerk(), other()})
            m_db.exec(QStringLiteral("DB_MIS2"), QStringLiteral("DROP ROLE IF EXISTS %1").arg(role));
    }
    QString owner() const { return QStringLiteral("budget_owner_") + m_tag; }
    QString clerk() const { return QStringLiteral("budget_clerk_") + m_tag; }
    QString other() const { return QStringLiteral("budget_other_") + m_tag; }
    QString superuser() const { return m_superuser; }

    // The roles, and the owner's year database made by the tool, without
    // the mark table as on a site of before.
    bool make(QString *error)
    {
        for (const QString &sql : {QStringLiteral("CREATE ROLE %1 LOGIN CREATEDB").arg(owner()),
                                   QStringLiteral("CREATE ROLE %1 LOGIN").arg(clerk()),
                                   QStringLiteral("CREATE ROLE %1 LOGIN").arg(other())})
            if (!m_db.exec(QStringLiteral("DB_MIS2"), sql, error))
                return false;
        as(owner());
        setDatabase(QStringLiteral("budget_marks_") + m_tag);
        const Run made = tool(m_db.workdir(), {"create", "DB_MIS1"});
        if (made.code != 0) {
            *error = made.out;
            return false;
        }
        return run({QStringLiteral("GRANT USAGE ON SCHEMA mis TO %1, %2").arg(clerk(), other()),
                    QStringLiteral("GRANT SELECT, UPDATE ON mis.RunNo TO %1").arg(clerk()),
                    QStringLiteral("GRANT CREATE ON SCHEMA mis TO %1").arg(other()),
                    QStringLiteral("DROP TABLE mis.SaveMark")},
                   error);
    }
    // The login of "superuser", "owner" or "other".
    QString login(const QString &who) const
    {
        return who == QLatin1String("owner") ? owner() : who == QLatin1String("other") ? other() : m_superuser;
    }
    // DB_MIS1 is reached as `user` from now on.
    void as(const QString &user)
    {
        QSettings ini(dbconn::connectionsFile(m_db.workdir()), QSettings::IniFormat);
        ini.setValue(QStringLiteral("DB_MIS1/user"), user);
        ini.sync();
        dbconn::forgetIdle();
    }
    bool run(const QStringList &statements, QString *error)
    {
        for (const QString &sql : statements)
            if (!m_db.exec(kYear, sql, error))
                return false;
        return true;
    }
    // What `role` may do with mis.SaveMark: "insert|select|delete".
    QString rights(const QString &role) const
    {
        return column(m_db, QStringLiteral("SELECT has_table_privilege('%1', 'mis.savemark', 'INSERT'),"
                                           " has_table_privilege('%1', 'mis.savemark', 'SELECT'),"
                                           " has_table_privilege('%1', 'mis.savemark', 'DELETE')")
                                .arg(role))
            .join(QLatin1Char(' '));
    }

private:
    void setDatabase(const QString &name)
    {
        QSettings ini(dbconn::connectionsFile(m_db.workdir()), QSettings::IniFormat);
        ini.setValue(QStringLiteral("DB_MIS1/database"), name);
        ini.sync();
        dbconn::forgetIdle();
    }

    TestDb &m_db;
    QString m_tag;
    QString m_superuser;
    QString m_testDatabase;
};

// The data rows of the tests that run on both backends.
void backendRows()
{
    QTest::addColumn<TestDb::Backend>("backend");
    QTest::newRow("sqlite") << TestDb::SQLite;
    QTest::newRow("postgres") << TestDb::PostgreSQL;
}

} // namespace

class TstUpgrade : public QObject
{
    Q_OBJECT

private slots:
    void upgradesEarlierSchema_data()
    {
        backendRows();
    }
    void upgradesEarlierSchema()
    {
        QFETCH(TestDb::Backend, backend);
        TestDb db(backend, TestDb::Empty);
        BUDGETDB_REQUIRE(db);
        db.dropAtEnd();
        const bool pg = backend == TestDb::PostgreSQL;
        const QStringList currentIndexes = indexList(db);
        QVERIFY(currentIndexes.contains(QStringLiteral(
            "ix_activitypaid_sums (budget_year,act_id,cutpaid_date,chk,cut_amt)")));
        QVERIFY(whatNeedsDoing(db).isEmpty());

        QString error;
        QVERIFY2(makeOld(db, &error), qPrintable(error));
        for (const QString &sql : kRows)
            QVERIFY2(db.exec(kYear, sql, &error), qPrintable(error));
        const QStringList before = whatNeedsDoing(db);
        QVERIFY(before.contains(QStringLiteral("view made again: mis.v_Activity2")));
        QCOMPARE(before.contains(QStringLiteral("codes kept upper case: activitypaid_codes")), pg);
        QVERIFY(before.contains(QStringLiteral(
            "index added: ix_activitypaid_sums (Budget_Year, Act_Id, CutPaid_Date, chk, Cut_Amt)")));
        QVERIFY(before.contains(QStringLiteral(
            "index changed: ix_activity_dep (Dep_Id, Act_Id, Budget_Amt, TransferIn_Amt, TransferOut_Amt)")));
        // The other views were made from the current text: only on
        // PostgreSQL, where the code columns change type, are they made again.
        QCOMPARE(before.contains(QStringLiteral("view made again: mis.v_ActivityPaid")), pg);
        QCOMPARE(before.contains(QStringLiteral("codes as text: mis.Activity (Budget_Year, Act_Id, Dep_Id, Fund_Id,"
                                                " ScheduleMonth, BudgetSubType, Project_Id, Chk)")),
                 pg);
        QCOMPARE(before.contains(QStringLiteral("codes as text: Operator (user_id)")), pg);
        QVERIFY(before.contains(QStringLiteral("table added: mis.SaveMark")));
        // On PostgreSQL the users who save (who may change mis.RunNo) get the
        // rights on the new table.
        const QString clerk = QStringLiteral("budget_clerk_%1").arg(QRandomGenerator::global()->bounded(1000000));
        const auto dropClerk = qScopeGuard([&] {
            if (pg) {
                db.exec(kYear, QStringLiteral("DROP OWNED BY %1").arg(clerk));
                db.exec(kYear, QStringLiteral("DROP ROLE IF EXISTS %1").arg(clerk));
            }
        });
        if (pg) {
            QVERIFY2(db.exec(kYear, QStringLiteral("CREATE ROLE %1").arg(clerk), &error), qPrintable(error));
            QVERIFY2(db.exec(kYear, QStringLiteral("GRANT SELECT, UPDATE ON mis.RunNo TO %1").arg(clerk), &error),
                     qPrintable(error));
        }

        // The look-up view of before has fewer columns.
        QCOMPARE(column(db, "SELECT count(*) FROM mis.v_Activity2 WHERE Dep_Name IS NOT NULL"), QStringList{"2"});

        QStringList done;
        {
            QSqlDatabase c = db.open(kYear);
            QVERIFY2(budgetdb::upgradeSchema(c, budgetdb::Kind::Year, db.dialect(), &done, &error), qPrintable(error));
            dbconn::close(c);
        }
        QCOMPARE(done, before);

        // The rows are all there, the lower-case code of before in upper
        // case on PostgreSQL (SQLite keeps it and compares without case).
        QCOMPARE(column(db, "SELECT CutPaid_No, Act_Id, Cut_Amt, chk FROM mis.ActivityPaid ORDER BY CutPaid_No"),
                 (QStringList{pg ? "62000001|B01101010124|100|A" : "62000001|b01101010124|100|A",
                              pg ? "62000002|B01101010124|50|X" : "62000002|B01101010124|50|x",
                              "62000003|101101010122|25|"}));
        QCOMPARE(column(db, "SELECT Act_Id, Act_Name, Dep_Id, Budget_Amt FROM mis.Activity ORDER BY Act_Id"),
                 (QStringList{"101101010122|ย่อยหนึ่ง|02000|500", "B01101010124|ย่อยบี|01000|1000"}));
        // The views of now: the look-up view with its names, the active
        // disbursements with their department.
        QCOMPARE(column(db, "SELECT Act_Id, BudgetType_Name, ActivityType_Name, Dep_Name, PlanType_Name"
                            " FROM mis.v_Activity2 ORDER BY Act_Id"),
                 (QStringList{"101101010122|งบหนึ่ง||คณะสอง|", "B01101010124|งบบี|หลักบี|คณะหนึ่ง|"}));
        QCOMPARE(column(db, "SELECT CutPaid_No, Dep_Id FROM mis.v_ActivityPaid ORDER BY CutPaid_No"),
                 (QStringList{"62000001|01000", "62000003|02000"}));
        // A code typed in lower case meets its rows.
        QCOMPARE(column(db, "SELECT count(*) FROM mis.v_Activity2 WHERE Act_Id = '"
                                + dbaccess::typedCode(QStringLiteral("b01101010124")) + "'"),
                 QStringList{"1"});
        QCOMPARE(indexList(db), currentIndexes);
        // The marks of the saves' transactions are kept from now on.
        QVERIFY2(db.exec(kYear, "INSERT INTO mis.SaveMark (Token) VALUES ('0123456789abcdef0123456789abcdef')", &error),
                 qPrintable(error));
        QCOMPARE(column(db, "SELECT Token FROM mis.SaveMark WHERE Made IS NOT NULL"),
                 QStringList{"0123456789abcdef0123456789abcdef"});
        if (pg)
            QCOMPARE(column(db, QStringLiteral("SELECT has_table_privilege('%1', 'mis.savemark', 'INSERT'),"
                                               " has_table_privilege('%1', 'mis.savemark', 'SELECT'),"
                                               " has_table_privilege('%1', 'mis.savemark', 'DELETE'),"
                                               " has_table_privilege('%1', 'mis.savemark', 'UPDATE')")
                                    .arg(clerk)),
                     QStringList{"true|true|true|false"});
        // A code written in lower case from now on still meets its rows
        // (PostgreSQL stores it upper case).
        QVERIFY2(db.exec(kYear, "INSERT INTO mis.ActivityPaid (Budget_Year, CutPaid_No, CutPaid_Date, Act_Id, Cut_Amt, chk)"
                                " VALUES ('2562', '62000004', '2019-01-13', 'b01101010124', 5.00, ' ')", &error),
                 qPrintable(error));
        QCOMPARE(column(db, "SELECT Act_Id, Dep_Id FROM mis.v_ActivityPaid WHERE CutPaid_No = '62000004'"),
                 QStringList{pg ? "B01101010124|01000" : "b01101010124|01000"});
        if (pg)
            QCOMPARE(column(db, "SELECT count(*) FROM information_schema.columns"
                                " WHERE table_schema IN ('mis', 'public') AND udt_name = 'citext'"),
                     QStringList{"0"});

        // Twice: nothing more to do, nothing changes.
        QVERIFY(whatNeedsDoing(db).isEmpty());
        {
            QSqlDatabase c = db.open(kYear);
            QVERIFY2(budgetdb::upgradeSchema(c, budgetdb::Kind::Year, db.dialect(), &done, &error), qPrintable(error));
            dbconn::close(c);
        }
        QVERIFY(done.isEmpty());
        QCOMPARE(indexList(db), currentIndexes);
    }

    // A view of someone else on a citext column stops the change of its
    // type: the upgrade fails as a whole and leaves the database as it was.
    void failedUpgradeChangesNothing()
    {
        TestDb db(TestDb::PostgreSQL, TestDb::Empty);
        BUDGETDB_REQUIRE(db);
        db.dropAtEnd();
        QString error;
        QVERIFY2(makeOld(db, &error), qPrintable(error));
        QVERIFY2(db.exec(kYear, "CREATE VIEW public.my_codes AS SELECT Act_Id FROM mis.Activity", &error),
                 qPrintable(error));
        const QStringList before = whatNeedsDoing(db);
        const QStringList indexes = indexList(db);
        QStringList done;
        {
            QSqlDatabase c = db.open(kYear);
            QVERIFY(!budgetdb::upgradeSchema(c, budgetdb::Kind::Year, db.dialect(), &done, &error));
            dbconn::close(c);
        }
        QVERIFY(done.isEmpty());
        QVERIFY(error.contains(QLatin1String("my_codes")));
        QCOMPARE(whatNeedsDoing(db), before);
        QCOMPARE(indexList(db), indexes);
        QCOMPARE(column(db, "SELECT count(*) FROM pg_views WHERE schemaname = 'mis'"),
                 QStringList{QString::number(budgetdb::viewNames(budgetdb::Kind::Year).size())});
    }

    // A database made before a key and some defaults were listed: upgrade
    // brings every key and default that a new database has, keeping the
    // rows, and finds nothing more to do afterwards. On PostgreSQL the code
    // columns of before were citext, and their defaults stay cast to citext
    // until the upgrade sets them again. On SQLite a default is changed by
    // making the table again: its rows, indexes and triggers stay.
    void keysAndDefaultsBroughtBack_data()
    {
        backendRows();
    }
    void keysAndDefaultsBroughtBack()
    {
        QFETCH(TestDb::Backend, backend);
        TestDb db(backend, TestDb::Empty);
        BUDGETDB_REQUIRE(db);
        db.dropAtEnd();
        const bool pg = backend == TestDb::PostgreSQL;
        const QStringList fresh = keysAndDefaults(db);
        QVERIFY(fresh.contains("key mis.gf_budget (budget_id)"));
        QVERIFY(fresh.contains("key mis.activitylock (act_id)"));
        QVERIFY(fresh.contains(pg ? "default mis.activity.schedulemonth = '000000000000'::text"
                                  : "default mis.activity.schedulemonth = '000000000000'"));
        const QString activityObjects =
            "SELECT type, name FROM mis.sqlite_master WHERE tbl_name = 'Activity' AND sql IS NOT NULL ORDER BY name";
        const QStringList freshObjects = pg ? QStringList() : column(db, activityObjects);
        const QStringList freshIndexes = indexList(db);

        QString error;
        if (pg)
            QVERIFY2(makeOld(db, &error), qPrintable(error));
        QVERIFY2(db.shapeOfBefore(kYear, "gf_Budget", true, {}, &error), qPrintable(error));
        QVERIFY2(db.shapeOfBefore(kYear, "ActivityLock", true, {}, &error), qPrintable(error));
        QVERIFY2(db.shapeOfBefore(kYear, "Activity", false, {"ScheduleMonth", "BudgetSubType"}, &error),
                 qPrintable(error));
        const QStringList old = keysAndDefaults(db);
        QVERIFY(!old.contains("key mis.gf_budget (budget_id)"));
        QVERIFY(!old.contains("key mis.activitylock (act_id)"));
        if (pg)
            QVERIFY(old.contains("default mis.activitypaid.chk = ' '::citext"));
        for (const char *sql :
             {"INSERT INTO mis.Activity (Budget_Year, Act_Id, Act_Name, Dep_Id, Fund_Id, Budget_Amt, ScheduleMonth,"
              " BudgetSubType) VALUES ('2562', '101101010122', 'ย่อยหนึ่ง', '02000', '1', 500.00, '100000000001', '2'),"
              " ('2562', 'B01101010124', 'ย่อยบี', '01000', '1', 1000.00, NULL, NULL)",
              "INSERT INTO mis.gf_Budget (budget_id, budget_name, func_id) VALUES"
              " ('0662000000000001', 'งบ ก', '06620000000001'), ('0662000000000002', 'งบ ข', '06620000000002')",
              "INSERT INTO mis.ActivityLock (Act_Id, Remark, Lock_Stt) VALUES ('101101010122', '-', '1')"})
            QVERIFY2(db.exec(kYear, sql, &error), qPrintable(error));

        const QStringList before = whatNeedsDoing(db);
        QVERIFY2(before.contains("key added: mis.gf_Budget UNIQUE (budget_id)"), qPrintable(before.join('\n')));
        QVERIFY(before.contains("key added: mis.ActivityLock PRIMARY KEY (Act_Id)"));
        QVERIFY2(before.contains(pg ? "defaults set: mis.Activity (ScheduleMonth, BudgetSubType, Project_Id, Chk)"
                                    : "table made again for its defaults: mis.Activity (ScheduleMonth, BudgetSubType)"),
                 qPrintable(before.join('\n')));
        QCOMPARE(before.contains("defaults set: mis.ActivityPaid (chk)"), pg);
        QCOMPARE(leftAsItIs(db), QStringList());

        Run r = tool(db.workdir(), {"upgrade", "DB_MIS1", "--check"});
        QCOMPARE(r.code, 3);
        QVERIFY2(r.out.contains("DB_MIS1: to do: key added: mis.gf_Budget UNIQUE (budget_id)\n"), qPrintable(r.out));
        QCOMPARE(keysAndDefaults(db), old); // the check changes nothing
        r = tool(db.workdir(), {"upgrade", "DB_MIS1"});
        QVERIFY2(r.code == 0, qPrintable(r.out));
        QVERIFY2(r.out.contains("DB_MIS1: done: key added: mis.gf_Budget UNIQUE (budget_id)\n"), qPrintable(r.out));
        QVERIFY(r.out.contains("DB_MIS1: done: key added: mis.ActivityLock PRIMARY KEY (Act_Id)\n"));

        // Every key and default of a new database, nothing more to do.
        QCOMPARE(keysAndDefaults(db), fresh);
        QVERIFY(whatNeedsDoing(db).isEmpty());
        QCOMPARE(leftAsItIs(db), QStringList());
        QCOMPARE(indexList(db), freshIndexes);
        if (pg)
            QCOMPARE(column(db, "SELECT count(*) FROM pg_attrdef WHERE pg_get_expr(adbin, adrelid) LIKE '%citext%'"),
                     QStringList{"0"});
        else
            QCOMPARE(column(db, activityObjects), freshObjects); // indexes and triggers made again
        // The rows of before, as they were.
        QCOMPARE(column(db, "SELECT Act_Id, Act_Name, Budget_Amt, COALESCE(ScheduleMonth, 'none'),"
                            " COALESCE(BudgetSubType, 'none') FROM mis.Activity ORDER BY Act_Id"),
                 (QStringList{"101101010122|ย่อยหนึ่ง|500|100000000001|2", "B01101010124|ย่อยบี|1000|none|none"}));
        QCOMPARE(column(db, "SELECT budget_id, budget_name, func_id FROM mis.gf_Budget ORDER BY budget_id"),
                 (QStringList{"0662000000000001|งบ ก|06620000000001", "0662000000000002|งบ ข|06620000000002"}));
        QCOMPARE(column(db, "SELECT Act_Id, Remark, Lock_Stt FROM mis.ActivityLock"), QStringList{"101101010122|-|1"});
        // The defaults and keys at work, and the tidy trigger of Activity.
        QVERIFY2(db.exec(kYear, "INSERT INTO mis.Activity (Budget_Year, Act_Id, Act_Name, Dep_Id)"
                                " VALUES ('2562', '201101010122', 'ย่อยสอง', '03000  ')", &error),
                 qPrintable(error));
        QCOMPARE(column(db, "SELECT ScheduleMonth, '[' || BudgetSubType || ']', '[' || Dep_Id || ']' FROM mis.Activity"
                            " WHERE Act_Id = '201101010122'"),
                 QStringList{"000000000000|[ ]|[03000]"});
        QVERIFY(!db.exec(kYear, "INSERT INTO mis.gf_Budget (budget_id, budget_name) VALUES ('0662000000000001', 'ซ้ำ')"));
        QVERIFY(!db.exec(kYear, "INSERT INTO mis.ActivityLock (Act_Id, Remark) VALUES ('101101010122', 'ซ้ำ')"));
        r = tool(db.workdir(), {"upgrade", "DB_MIS1", "--check"});
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out, QStringLiteral("DB_MIS1: the schema is current\n"));
    }

    // Where the table had no key, a site's table may hold several rows for
    // one GF budget code. The upgrade keeps every row, leaves the key off and
    // says so, in the check and in the upgrade, and does the rest; the
    // newest row of the code counts (v_gf_Activity), and a save that adds
    // another row for the code still works.
    void sharedKeyValuesKept_data()
    {
        backendRows();
    }
    void sharedKeyValuesKept()
    {
        QFETCH(TestDb::Backend, backend);
        TestDb db(backend, TestDb::Empty);
        BUDGETDB_REQUIRE(db);
        const bool pg = backend == TestDb::PostgreSQL;
        QString error;
        QVERIFY2(db.shapeOfBefore(kYear, "gf_Budget", true, {}, &error), qPrintable(error));
        QVERIFY2(db.shapeOfBefore(kYear, "Activity", false, {"ScheduleMonth"}, &error), qPrintable(error));
        for (const char *sql :
             {"INSERT INTO mis.Activity (Budget_Year, Act_Id, Act_Name, Dep_Id, Fund_Id, Budget_Amt)"
              " VALUES ('2562', 'H01101010161', 'งานพัสดุย่อย', '11001', '1', 500.00)",
              "INSERT INTO mis.gf_Budget (budget_id, budget_name, func_id) VALUES"
              " ('0662000000000001', 'งบเก่า', '06620000000001')",
              "INSERT INTO mis.gf_Budget (budget_id, budget_name, func_id) VALUES"
              " ('0662000000000001', 'งบใหม่', '06620000000009')",
              "INSERT INTO mis.gf_Budget (budget_id, budget_name, func_id) VALUES"
              " ('0662000000000002', 'งบ ข', '06620000000002')",
              "INSERT INTO mis.gf_Activity (act_id, budget_id, fund_id, limit_amount)"
              " VALUES ('H01101010161', '0662000000000001', '6210001', 500.00)"})
            QVERIFY2(db.exec(kYear, sql, &error), qPrintable(error));
        const QString rows = "SELECT budget_id, budget_name, func_id FROM mis.gf_Budget ORDER BY Seq_No";
        const QStringList before = column(db, rows);
        QCOMPARE(before.size(), 3);
        const QString note = "key left off: mis.gf_Budget UNIQUE (budget_id): more than one row holds the same value"
                             " (1 such value); every row is kept";
        QCOMPARE(leftAsItIs(db), QStringList{note});
        const QStringList toDo = whatNeedsDoing(db);
        QCOMPARE(toDo.size(), 1); // the default of Activity: the rest goes on
        QVERIFY2(toDo.first().contains("mis.Activity (ScheduleMonth)"), qPrintable(toDo.first()));

        Run r = tool(db.workdir(), {"upgrade", "DB_MIS1", "--check"});
        QCOMPARE(r.code, 3);
        QVERIFY2(r.out.contains("DB_MIS1: " + note + "\n"), qPrintable(r.out));
        r = tool(db.workdir(), {"upgrade", "DB_MIS1"});
        QVERIFY2(r.code == 0, qPrintable(r.out));
        QCOMPARE(r.out, QStringLiteral("DB_MIS1: done: %1\nDB_MIS1: %2\n").arg(toDo.first(), note));

        QCOMPARE(column(db, rows), before);
        QVERIFY(!keysAndDefaults(db).contains("key mis.gf_budget (budget_id)"));
        QVERIFY(keysAndDefaults(db).contains(pg ? "default mis.activity.schedulemonth = '000000000000'::text"
                                                : "default mis.activity.schedulemonth = '000000000000'"));
        // The newest row of the code counts.
        QCOMPARE(column(db, "SELECT budget_id, Budget_Name, func_id FROM mis.v_gf_Activity"),
                 QStringList{"0662000000000001|งบใหม่|06620000000009"});
        QVERIFY(whatNeedsDoing(db).isEmpty());
        r = tool(db.workdir(), {"upgrade", "DB_MIS1", "--check"});
        QCOMPARE(r.code, 0); // nothing the upgrade could do
        QCOMPARE(r.out, "DB_MIS1: " + note + "\n");
        // Another row for the code is taken, and it is the newest.
        QVERIFY2(db.exec(kYear, "INSERT INTO mis.gf_Budget (budget_id, budget_name, func_id) VALUES"
                                " ('0662000000000001', 'งบล่าสุด', '06620000000010')", &error),
                 qPrintable(error));
        QCOMPARE(column(db, "SELECT func_id FROM mis.v_gf_Activity"), QStringList{"06620000000010"});
    }

    // A site's views of our names that read tables of the site's own (here
    // the finance side's, in schema fin on PostgreSQL, under other names in
    // the mis file on SQLite) are the site's: the check and the upgrade keep
    // them, definition and rows, and say so each time; such lines are no
    // work to do. A view of ours whose text differs, over our tables only,
    // is still made again.
    void siteViewsKept_data()
    {
        backendRows();
    }
    void siteViewsKept()
    {
        QFETCH(TestDb::Backend, backend);
        TestDb db(backend, TestDb::Empty);
        BUDGETDB_REQUIRE(db);
        db.dropAtEnd();
        const bool pg = backend == TestDb::PostgreSQL;
        const QString fin = pg ? "fin." : "fin_";          // in view bodies
        const QString finTable = pg ? "fin." : "mis.fin_"; // where the tables are made
        QString error;
        QStringList setUp;
        if (pg)
            setUp << "CREATE SCHEMA fin";
        setUp << "CREATE TABLE " + finTable
                     + "gl_items (act_id VARCHAR(12), budget_id VARCHAR(16), fund_id VARCHAR(7), func_id VARCHAR(14),"
                       " budget_name VARCHAR(255), limit_amount NUMERIC(15,2), budget_amt NUMERIC(15,2),"
                       " func_name VARCHAR(255), fund_name VARCHAR(255), cut_amount NUMERIC(15,2), chk VARCHAR(1))"
              << "CREATE TABLE " + finTable + "vc_heads (paidvc_no VARCHAR(10), paid_date VARCHAR(10), chk VARCHAR(1))"
              << "INSERT INTO " + finTable
                     + "gl_items VALUES ('H01101010161', '0662000000000001', '6211000', '06620000000001',"
                       " 'งบดำเนินงาน', 500.00, 900.00, 'การศึกษา', 'เงินรายได้', 120.50, ' ')"
              << "INSERT INTO " + finTable + "vc_heads VALUES ('VC62000001', '15/01/2562', ' ')"
              << "INSERT INTO mis.VCPaid_Item (PaidVC_No, Item_No, VC_No, CutPaid_No, Act_Id, Dep_Id, PGI_ID,"
                 " Account_No, VC_Amount2) VALUES ('VC62000001', 1, 'V1', '62000001', 'H01101010161', '11001',"
                 " '2201', '5101', 120.50)"
              << "INSERT INTO mis.ActivityPaid (Budget_Year, CutPaid_No, CutPaid_Date, Act_Id, Cut_Amt, chk) VALUES"
                 " ('2562', '62000001', '2019-01-10', 'H01101010161', 120.50, ' '),"
                 " ('2562', '62000002', '2019-01-11', 'H01101010161', 40.00, 'X')"
              << "DROP VIEW mis.v_gf_Activity" << "DROP VIEW mis.v_VCPaid_Item" << "DROP VIEW mis.v_ActivityPaid"
              << "CREATE VIEW mis.v_gf_Activity AS SELECT g.act_id, g.budget_id, g.fund_id, g.func_id,"
                 " g.budget_name AS Budget_Name, g.limit_amount AS Limit_Amount, g.budget_amt AS Budget_Amt,"
                 " g.func_name AS Func_Name, g.fund_name AS Fund_Name, g.cut_amount, g.chk FROM "
                     + fin + "gl_items g"
              // Ours and the site's together.
              << QStringLiteral("CREATE VIEW mis.v_VCPaid_Item AS SELECT i.PaidVC_No, i.Item_No, i.VC_No, i.CutPaid_No,"
                                " i.Act_Id, i.Dep_Id, substr(i.Act_Id, 1, 1) AS BudgetType_Id, i.PGI_ID, i.Account_No,"
                                " i.VC_Amount2, h.paid_date AS Paid_Date, h.chk AS h_Chk FROM %1VCPaid_Item i"
                                " JOIN %2vc_heads h ON h.paidvc_no = i.PaidVC_No")
                     .arg(pg ? "mis." : "", fin)
              // Ours only, with the cancelled disbursements.
              << QStringLiteral("CREATE VIEW mis.v_ActivityPaid AS SELECT p.Budget_Year, p.CutPaid_No, p.CutPaid_Date,"
                                " p.Act_Id, a.Dep_Id, p.Cut_Amt, p.PGI_ID, p.chk FROM %1ActivityPaid p"
                                " LEFT JOIN %1Activity a ON a.Budget_Year = p.Budget_Year AND a.Act_Id = p.Act_Id")
                     .arg(pg ? "mis." : "");
        // PostgreSQL: a view of ours that calls a function of the site's.
        // SQLite keeps a view over a table that is not there; it cannot be
        // read, and nothing tells whose it is. Both are kept.
        setUp << "DROP VIEW mis.v_ProjectType";
        if (pg)
            setUp << "CREATE FUNCTION fin.plan_code(code text) RETURNS text LANGUAGE sql IMMUTABLE"
                     " AS 'SELECT upper(code)'"
                  << "CREATE VIEW mis.v_ProjectType AS SELECT fin.plan_code(p.ProjectType_Id) AS ProjectType_Id,"
                     " p.ProjectType_Name, CAST(NULL AS VARCHAR(255)) AS PlanSubType_Name,"
                     " CAST(NULL AS VARCHAR(255)) AS PlanType_Name FROM mis.ProjectType p";
        else
            setUp << "CREATE VIEW mis.v_ProjectType AS SELECT * FROM fin_plan_types";
        for (const QString &sql : std::as_const(setUp))
            QVERIFY2(db.exec(kYear, sql, &error), qPrintable(error));

        const QString gfRows = "SELECT act_id, budget_id, fund_id, func_id, Budget_Name, Limit_Amount, Func_Name,"
                               " Fund_Name, cut_amount FROM mis.v_gf_Activity";
        const QStringList siteGf{
            "H01101010161|0662000000000001|6211000|06620000000001|งบดำเนินงาน|500|การศึกษา|เงินรายได้|120.5"};
        const QString vcRows = "SELECT PaidVC_No, Act_Id, Paid_Date, VC_Amount2 FROM mis.v_VCPaid_Item";
        const QStringList siteVc{"VC62000001|H01101010161|15/01/2562|120.5"};
        const QString paidRows = "SELECT CutPaid_No, chk FROM mis.v_ActivityPaid ORDER BY CutPaid_No";
        QCOMPARE(column(db, gfRows), siteGf);
        QCOMPARE(column(db, vcRows), siteVc);
        QCOMPARE(column(db, paidRows), (QStringList{"62000001|", "62000002|X"}));
        const QStringList siteTexts = viewTexts(db, {"v_gf_Activity", "v_VCPaid_Item", "v_ProjectType"});

        const QString keptLine = "view kept: mis.%1 reads objects of the site's own (%2)";
        QStringList kept{keptLine.arg("v_gf_Activity", finTable + "gl_items"),
                         keptLine.arg("v_VCPaid_Item", finTable + "vc_heads")};
        kept.prepend(pg ? "view kept: mis.v_ProjectType reads objects of the site's own (fin.plan_code())"
                        : "view kept: mis.v_ProjectType cannot be read (no such table: mis.fin_plan_types)");
        const QStringList toDo{"views dropped to be made again", "view made again: mis.v_ActivityPaid"};
        QCOMPARE(leftAsItIs(db), kept);
        QCOMPARE(whatNeedsDoing(db), toDo);

        const auto lines = [&kept](const QString &mode, const QStringList &steps) {
            QString out;
            for (const QString &s : steps)
                out += "DB_MIS1: " + mode + s + "\n";
            for (const QString &k : kept)
                out += "DB_MIS1: " + k + "\n";
            return out;
        };
        Run r = tool(db.workdir(), {"upgrade", "DB_MIS1", "--check"});
        QCOMPARE(r.code, 3);
        QCOMPARE(r.out, lines("to do: ", toDo));
        r = tool(db.workdir(), {"upgrade", "DB_MIS1"});
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out, lines("done: ", toDo));

        // The site's views as they were, over the site's rows; ours made again.
        QCOMPARE(viewTexts(db, {"v_gf_Activity", "v_VCPaid_Item", "v_ProjectType"}), siteTexts);
        QCOMPARE(column(db, gfRows), siteGf);
        QCOMPARE(column(db, vcRows), siteVc);
        QCOMPARE(column(db, paidRows), QStringList{"62000001|"});

        // Nothing more to do: the check says what it keeps, and answers 0.
        QVERIFY(whatNeedsDoing(db).isEmpty());
        r = tool(db.workdir(), {"upgrade", "DB_MIS1", "--check"});
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out, lines("", {}));
        r = tool(db.workdir(), {"upgrade", "DB_MIS1"});
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out, lines("", {}));
        QCOMPARE(viewTexts(db, {"v_gf_Activity", "v_VCPaid_Item", "v_ProjectType"}), siteTexts);
    }

    // On PostgreSQL the code columns of before are citext, and their type
    // cannot change while a view reads them. The site's views that read
    // such a column, that read a view of ours made again, or that read
    // another such view of the site's are dropped for the while and made
    // again from their own definitions, in an order that puts each after
    // the views it reads, with the rights and comments they had; the rest
    // of the upgrade is done in the same transaction.
    void siteViewsOnChangedColumns()
    {
        TestDb db(TestDb::PostgreSQL, TestDb::Empty);
        BUDGETDB_REQUIRE(db);
        db.dropAtEnd();
        QString error;
        QVERIFY2(makeOld(db, &error), qPrintable(error));
        for (const char *sql : {
                 "CREATE SCHEMA fin",
                 "CREATE TABLE fin.gl_items (act_id VARCHAR(12), budget_id VARCHAR(16), budget_name VARCHAR(255),"
                 " limit_amount NUMERIC(15,2))",
                 "CREATE TABLE fin.vc_items (paidvc_no VARCHAR(10), act_id VARCHAR(12), vc_amount NUMERIC(15,2))",
                 "INSERT INTO fin.gl_items VALUES ('H01101010161', '0662000000000001', 'งบดำเนินงาน', 500.00)",
                 "INSERT INTO fin.vc_items VALUES ('VC62000001', 'H01101010161', 120.50)",
                 "INSERT INTO mis.Department (Dep_Id, Dep_Name) VALUES ('11001', 'กองคลัง')",
                 "INSERT INTO mis.Activity (Budget_Year, Act_Id, Act_Name, Dep_Id, Budget_Amt)"
                 " VALUES ('2562', 'H01101010161', 'งานพัสดุย่อย', '11001', 500.00)",
                 "DROP VIEW mis.v_gf_Activity",
                 "DROP VIEW mis.v_VCPaid_Item",
                 "DROP VIEW mis.v_Activity1",
                 // Reads a code column of ours, of type citext.
                 "CREATE VIEW mis.v_gf_Activity AS SELECT g.act_id, g.budget_id, g.budget_name AS Budget_Name,"
                 " g.limit_amount AS Limit_Amount, a.Dep_Id FROM fin.gl_items g"
                 " JOIN mis.Activity a ON a.Act_Id = g.act_id",
                 // Reads the look-up view, which is made again.
                 "CREATE VIEW mis.v_VCPaid_Item AS SELECT i.paidvc_no AS PaidVC_No, i.act_id AS Act_Id,"
                 " i.vc_amount AS VC_Amount2, a.Dep_Name FROM fin.vc_items i"
                 " JOIN mis.v_Activity2 a ON a.Act_Id = i.act_id",
                 // Reads only the site's view above.
                 "CREATE VIEW mis.v_Activity1 AS SELECT act_id, Budget_Name, Dep_Id FROM mis.v_gf_Activity",
                 "GRANT SELECT ON mis.v_gf_Activity TO PUBLIC",
                 "COMMENT ON VIEW mis.v_gf_Activity IS 'GF ของฝ่ายการเงิน'",
                 "COMMENT ON COLUMN mis.v_Activity1.Budget_Name IS 'ชื่องบ'"})
            QVERIFY2(db.exec(kYear, sql, &error), qPrintable(error));
        // A view of another owner (roles are the server's: one of this
        // process's own, removed at the end).
        const QString owner = QStringLiteral("budget_site_%1").arg(QCoreApplication::applicationPid());
        struct RoleAtEnd
        {
            const TestDb &db;
            QString role;
            ~RoleAtEnd()
            {
                for (const QString &sql : {"REASSIGN OWNED BY " + role + " TO CURRENT_USER", "DROP OWNED BY " + role})
                    db.exec(kYear, sql);
                db.exec(kYear, "DROP ROLE IF EXISTS " + role);
            }
        } roleAtEnd{db, owner};
        QVERIFY2(db.exec(kYear, "CREATE ROLE " + owner + " NOLOGIN", &error), qPrintable(error));
        QVERIFY2(db.exec(kYear, "ALTER VIEW mis.v_Activity1 OWNER TO " + owner, &error), qPrintable(error));
        const QString extras = "SELECT c.relname, pg_get_userbyid(c.relowner), array_to_string(c.relacl, ','),"
                               " obj_description(c.oid, 'pg_class'), col_description(c.oid, 2)"
                               " FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace"
                               " WHERE n.nspname = 'mis' AND c.relname IN ('v_gf_activity', 'v_activity1')"
                               " ORDER BY c.relname";
        const QStringList extrasBefore = column(db, extras);
        QCOMPARE(extrasBefore.size(), 2);
        QVERIFY2(extrasBefore.at(0).startsWith("v_activity1|" + owner + "|"), qPrintable(extrasBefore.at(0)));
        QVERIFY2(extrasBefore.at(1).contains("=r/"), qPrintable(extrasBefore.at(1)));

        const QStringList kept{
            "view kept: mis.v_Activity1 reads objects of the site's own (mis.v_gf_activity)",
            "view kept: mis.v_gf_Activity reads objects of the site's own (fin.gl_items)",
            "view kept: mis.v_VCPaid_Item reads objects of the site's own (fin.vc_items)"};
        QCOMPARE(leftAsItIs(db), kept);
        const QStringList toDo = whatNeedsDoing(db);
        const QString aside = "view of the site's own made again from its own definition: ";
        QCOMPARE(toDo.first(), "views of the site's own dropped, to be made again from their own definitions:"
                               " mis.v_gf_Activity, mis.v_Activity1, mis.v_VCPaid_Item");
        QCOMPARE(toDo.at(1), QStringLiteral("views dropped to be made again"));
        const qsizetype look = toDo.indexOf("view made again: mis.v_Activity2");
        const qsizetype gf = toDo.indexOf(aside + "mis.v_gf_Activity");
        const qsizetype one = toDo.indexOf(aside + "mis.v_Activity1");
        const qsizetype vc = toDo.indexOf(aside + "mis.v_VCPaid_Item");
        QVERIFY2(look > 1 && gf > look && one > gf && vc > look, qPrintable(toDo.join('\n')));
        QVERIFY(toDo.contains("codes as text: mis.Activity (Budget_Year, Act_Id, Dep_Id, Fund_Id,"
                              " ScheduleMonth, BudgetSubType, Project_Id, Chk)"));
        QVERIFY(!toDo.contains("view made again: mis.v_gf_Activity"));

        Run r = tool(db.workdir(), {"upgrade", "DB_MIS1"});
        QVERIFY2(r.code == 0, qPrintable(r.out));
        QVERIFY2(r.out.contains("DB_MIS1: done: " + aside + "mis.v_VCPaid_Item\n"), qPrintable(r.out));
        QVERIFY2(r.out.endsWith("DB_MIS1: " + kept.join("\nDB_MIS1: ") + "\n"), qPrintable(r.out));

        // The columns changed; the site's views read what they read before.
        QCOMPARE(column(db, "SELECT count(*) FROM information_schema.columns"
                            " WHERE table_schema IN ('mis', 'public') AND udt_name = 'citext'"),
                 QStringList{"0"});
        QCOMPARE(column(db, "SELECT act_id, budget_id, Budget_Name, Limit_Amount, Dep_Id FROM mis.v_gf_Activity"),
                 QStringList{"H01101010161|0662000000000001|งบดำเนินงาน|500|11001"});
        QCOMPARE(column(db, "SELECT PaidVC_No, Act_Id, VC_Amount2, Dep_Name FROM mis.v_VCPaid_Item"),
                 QStringList{"VC62000001|H01101010161|120.5|กองคลัง"});
        QCOMPARE(column(db, "SELECT act_id, Budget_Name, Dep_Id FROM mis.v_Activity1"),
                 QStringList{"H01101010161|งบดำเนินงาน|11001"});
        QCOMPARE(column(db, extras), extrasBefore);
        // The look-up view is ours now (it has the plan type's name).
        QCOMPARE(column(db, "SELECT Act_Id, PlanType_Name, Dep_Name FROM mis.v_Activity2"),
                 QStringList{"H01101010161||กองคลัง"});

        QVERIFY(whatNeedsDoing(db).isEmpty());
        r = tool(db.workdir(), {"upgrade", "DB_MIS1", "--check"});
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out, "DB_MIS1: " + kept.join("\nDB_MIS1: ") + "\n");
    }

    // A client keeps its connection, and the statements of its saves
    // prepared on it, while the database is upgraded (the code columns of
    // PostgreSQL go from citext to text, so the kept selects of a save no
    // longer give the type they were prepared for). Where running the
    // statement again is safe (no transaction, or nothing of the transaction
    // done yet), the kept statements are prepared again and the statement
    // runs once more: the clerk sees no error. After another statement of
    // the transaction the error stands (the transaction is lost), but the
    // next transaction on the same connection works.
    void keptStatementsAcrossUpgrade_data()
    {
        QTest::addColumn<bool>("inTransaction");
        QTest::addColumn<bool>("afterAnother");
        QTest::newRow("first statement of the transaction") << true << false;
        QTest::newRow("outside a transaction") << false << false;
        QTest::newRow("after another statement of the transaction") << true << true;
    }
    void keptStatementsAcrossUpgrade()
    {
        QFETCH(bool, inTransaction);
        QFETCH(bool, afterAnother);
        TestDb db(TestDb::PostgreSQL, TestDb::Empty);
        BUDGETDB_REQUIRE(db);
        QString error;
        QVERIFY2(oldYearWithOneActivity(db, &error), qPrintable(error));
        // A save's statements: the counter, then the figures.
        const QString counter = "update mis.runno set cutpaid_no=cutpaid_no+1 returning Budget_Year, CutPaid_No";
        const QString figures = "select act_name, dep_id from mis.Activity where Budget_Year=? and act_id=?";
        const QVariantList key{"2562", "101101010122"};
        dbaccess::SqlErrorGuard guard;
        qint64 pid = 0;
        {
            DbComponent c;
            QVERIFY(c.CONNECT(kYear, {}, {}));
            QVERIFY(c.beginTransaction());
            QCOMPARE(c.selectKept(counter, {}), 1);
            QCOMPARE(c.selectKept(figures, key), 1);
            QVERIFY(c.commitTransaction());
            QCOMPARE(c.SQLSELECT("select pg_backend_pid()"), 1);
            pid = c.FIELDVALUE(0, 0, 0).toLongLong();
        } // the connection goes back to the pool with its statements

        {
            QSqlDatabase u = db.open(kYear);
            QStringList done;
            QVERIFY2(budgetdb::upgradeSchema(u, budgetdb::Kind::Year, db.dialect(), &done, &error), qPrintable(error));
            dbconn::close(u);
            QVERIFY(!done.isEmpty());
        }

        DbComponent c;
        QVERIFY(c.CONNECT(kYear, {}, {}));
        QCOMPARE(c.SQLSELECT("select pg_backend_pid()"), 1);
        QCOMPARE(c.FIELDVALUE(0, 0, 0).toLongLong(), pid); // the same connection, kept across the upgrade
        if (inTransaction)
            QVERIFY(c.beginTransaction());
        if (afterAnother) {
            QCOMPARE(c.selectBound("select count(*) from mis.Activity where Budget_Year=?", {"2562"}), 1);
            guard.expect(1);
            QCOMPARE(c.selectKept(counter, {}), -1);
            QVERIFY(dbaccess::sqlErrors().last().message.contains("0A000"));
            c.rollbackTransaction();
            QVERIFY(c.beginTransaction());
        }
        QCOMPARE(c.selectKept(counter, {}), 1);
        QCOMPARE(c.FIELDVALUE(0, 0, "CutPaid_No").toLongLong(), 2); // the failed one changed nothing
        QCOMPARE(c.selectKept(figures, key), 1);
        QCOMPARE(c.FIELDVALUE(0, 0, "dep_id").toString(), QStringLiteral("02000"));
        if (inTransaction)
            QVERIFY(c.commitTransaction());
        QCOMPARE(column(db, "SELECT CutPaid_No FROM mis.RunNo"), QStringList{"2"});
    }

    // A disbursement saved through a kept connection before and after an
    // upgrade: the second save goes through without an error.
    void saveAcrossUpgrade()
    {
        TestDb db(TestDb::PostgreSQL, TestDb::Empty);
        BUDGETDB_REQUIRE(db);
        QString error;
        QVERIFY2(oldYearWithOneActivity(db, &error), qPrintable(error));
        dbaccess::SqlErrorGuard guard;
        movements::DisbursementInput in;
        in.budgetYear = "2562";
        in.actId = "101101010122";
        in.date = QDate(2019, 1, 15);
        in.item = "วัสดุ";
        in.remark = "ครั้งที่ 1";
        in.processType = "1";
        in.pgiId = "2201";
        in.userId = "10001";
        in.amount = Amount::fromSatang(10000);
        const auto save = [&] {
            DB_MIS1 c;
            return movements::saveDisbursement(c, in).outcome;
        };
        movements::SaveOutcome first = save();
        QCOMPARE(first.kind, movements::SaveOutcome::Saved);
        {
            QSqlDatabase u = db.open(kYear);
            QStringList done;
            QVERIFY2(budgetdb::upgradeSchema(u, budgetdb::Kind::Year, db.dialect(), &done, &error), qPrintable(error));
            dbconn::close(u);
        }
        in.remark = "ครั้งที่ 2";
        const movements::SaveOutcome second = save();
        QCOMPARE(second.kind, movements::SaveOutcome::Saved);
        QCOMPARE(second.number, QStringLiteral("62000002"));
        QCOMPARE(column(db, "SELECT CutPaid_No, Remark, Cut_Amt FROM mis.ActivityPaid ORDER BY CutPaid_No"),
                 (QStringList{"62000001|ครั้งที่ 1|100", "62000002|ครั้งที่ 2|100"}));
        QCOMPARE(column(db, "SELECT Paid_Amt FROM mis.Activity"), QStringList{"200"});
    }

    void markTableRightsWhoeverUpgrades_data()
    {
        QTest::addColumn<QString>("upgrader"); // "superuser", "owner" or "other"
        QTest::addColumn<QString>("tableOwner"); // whose mis.SaveMark is afterwards
        QTest::newRow("upgrade run by a superuser") << "superuser" << "owner";
        QTest::newRow("upgrade run by the owner") << "owner" << "owner";
        QTest::newRow("upgrade run by another login that may create in mis") << "other" << "other";
    }
    // A database made by `budgetdb create` as its owner, without the mark
    // table as on a site of before, upgraded by a superuser, by the owner,
    // or by another login that may create tables in mis: the owner (the
    // login the program saves with) and a clerk who may change mis.RunNo
    // may insert, read and delete marks, the program's own question finds
    // the table, and the check finds nothing more to do. The table is the
    // owner's where the upgrader may give it away.
    void markTableRightsWhoeverUpgrades()
    {
        QFETCH(QString, upgrader);
        QFETCH(QString, tableOwner);
        TestDb db(TestDb::PostgreSQL, TestDb::Empty);
        BUDGETDB_REQUIRE(db);
        OwnersDatabase site(db);
        QString error;
        QVERIFY2(site.make(&error), qPrintable(error));
        site.as(site.login(upgrader));
        Run r = tool(db.workdir(), {"upgrade", "DB_MIS1"});
        QVERIFY2(r.code == 0, qPrintable(r.out));
        QVERIFY2(r.out.contains(QLatin1String("DB_MIS1: done: table added: mis.SaveMark")), qPrintable(r.out));
        site.as(site.superuser());
        QCOMPARE(column(db, "SELECT pg_get_userbyid(relowner) FROM pg_class WHERE oid = 'mis.savemark'::regclass"),
                 QStringList{site.login(tableOwner)});
        QCOMPARE(site.rights(site.owner()), QStringLiteral("true|true|true"));
        QCOMPARE(site.rights(site.clerk()), QStringLiteral("true|true|true"));
        // The program, as the owner, saves with marks.
        site.as(site.owner());
        {
            DB_MIS1 c;
            QCOMPARE(c.selectBound(c.sqlDialect().markTableQuestion(), {}), 1);
            QCOMPARE(c.FIELDVALUE(0, 0, "n").toInt(), 1);
        }
        r = tool(db.workdir(), {"upgrade", "DB_MIS1", "--check"});
        QCOMPARE(r.out, QStringLiteral("DB_MIS1: the schema is current\n"));
        QCOMPARE(r.code, 0);
    }

    void markTableRightsMissingAreNamed_data()
    {
        QTest::addColumn<QString>("upgrader"); // "superuser" or "owner"
        QTest::addColumn<bool>("given");
        QTest::newRow("upgrade run by a superuser: given") << "superuser" << true;
        // The table is the superuser's: its rights are not the owner's to give.
        QTest::newRow("upgrade run by the owner of mis.RunNo: left off") << "owner" << false;
    }
    // A mark table that an upgrade of before made as a superuser, without
    // rights for the owner of mis.RunNo: the check names the logins that
    // save without those rights, and the upgrade gives them where the
    // upgrader may, else says that it left them off.
    void markTableRightsMissingAreNamed()
    {
        QFETCH(QString, upgrader);
        QFETCH(bool, given);
        TestDb db(TestDb::PostgreSQL, TestDb::Empty);
        BUDGETDB_REQUIRE(db);
        OwnersDatabase site(db);
        QString error;
        QVERIFY2(site.make(&error), qPrintable(error));
        QString create;
        for (const QString &st : budgetdb::ddl(budgetdb::Kind::Year, dbconn::Dialect::PostgreSQL))
            if (st.startsWith(QLatin1String("CREATE TABLE mis.SaveMark")))
                create = st;
        QVERIFY(!create.isEmpty());
        site.as(site.superuser());
        QVERIFY2(site.run({create}, &error), qPrintable(error));
        QCOMPARE(site.rights(site.owner()), QStringLiteral("false|false|false"));
        const QString named = QStringLiteral("rights on mis.SaveMark given to the logins that save: %1, %2")
                                  .arg(site.clerk(), site.owner());
        Run r = tool(db.workdir(), {"upgrade", "DB_MIS1", "--check"});
        QCOMPARE(r.code, 3);
        QCOMPARE(r.out, QStringLiteral("DB_MIS1: to do: %1\n").arg(named));
        site.as(site.login(upgrader));
        r = tool(db.workdir(), {"upgrade", "DB_MIS1"});
        QVERIFY2(r.code == 0, qPrintable(r.out));
        if (given)
            QCOMPARE(r.out, QStringLiteral("DB_MIS1: done: %1\n").arg(named));
        else
            QVERIFY2(r.out.startsWith(QStringLiteral("DB_MIS1: %1: left off, the database refused it: ").arg(named)),
                     qPrintable(r.out));
        site.as(site.superuser());
        const QString rights = given ? QStringLiteral("true|true|true") : QStringLiteral("false|false|false");
        QCOMPARE(site.rights(site.owner()), rights);
        QCOMPARE(site.rights(site.clerk()), rights);
        r = tool(db.workdir(), {"upgrade", "DB_MIS1", "--check"});
        QCOMPARE(r.code, given ? 0 : 3);
    }

    // budgetdb upgrade NAME [--check] as a user runs it.
    void toolCommand_data()
    {
        backendRows();
    }
    void toolCommand()
    {
        QFETCH(TestDb::Backend, backend);
        TestDb db(backend, TestDb::Empty);
        BUDGETDB_REQUIRE(db);
        db.dropAtEnd();
        Run r = tool(db.workdir(), {"upgrade", "DB_MIS1", "--check"});
        QVERIFY2(r.code == 0, qPrintable(r.out));
        QCOMPARE(r.out, QStringLiteral("DB_MIS1: the schema is current\n"));
        QString error;
        QVERIFY2(makeOld(db, &error), qPrintable(error));
        r = tool(db.workdir(), {"upgrade", "DB_MIS1", "--check"});
        QCOMPARE(r.code, 3);
        QVERIFY2(r.out.contains(QLatin1String("DB_MIS1: to do: index added: ix_activitypaid_sums")), qPrintable(r.out));
        QVERIFY(!indexList(db).join(' ').contains(QLatin1String("ix_activitypaid_sums")));
        r = tool(db.workdir(), {"upgrade", "DB_MIS1"});
        QCOMPARE(r.code, 0);
        QVERIFY2(r.out.contains(QLatin1String("DB_MIS1: done: index added: ix_activitypaid_sums")), qPrintable(r.out));
        QVERIFY(whatNeedsDoing(db).isEmpty());
        r = tool(db.workdir(), {"upgrade", "DB_MIS1"});
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out, QStringLiteral("DB_MIS1: the schema is current\n"));
        // The request database has its own index list.
        r = tool(db.workdir(), {"upgrade", "DB_MIS2", "--check"});
        QCOMPARE(r.code, 0);
        // A name without a database is refused.
        r = tool(db.workdir(), {"upgrade", "DB_MIS55"});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.out.contains(QLatin1String("no database of ours")), qPrintable(r.out));
    }
};

QTEST_GUILESS_MAIN(TstUpgrade)
#include "tst_upgrade.moc"
