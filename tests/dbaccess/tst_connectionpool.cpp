// The rules of the connection pool under the connection classes, on a real
// SQLite file and on the test PostgreSQL server: what a first user leaves
// behind, and whether the second user gets the same connection (no new
// opening, dbconn::newConnectionCount) and sees what a new connection would see.
#include "db/demo.h"
#include "db/setup.h"
#include "db/testing/testdb.h"
#include "foundation/dbaccess/connectionpool.h"
#include "foundation/dbaccess/db_keld1.h"
#include "foundation/dbaccess/sqlerrorguard.h"

#include <QDir>
#include <QFile>
#include <QThread>
#include <QtTest>

#include <memory>

using budgetdb::TestDb;

namespace {

// The first value of the first row of a select as text; "error" when the
// select failed, "none" without rows.
QString probe(DB_KELD1 &db, const QString &sql)
{
    const int n = db.SQLSELECT(sql);
    if (n < 0)
        return QStringLiteral("error");
    if (n == 0)
        return QStringLiteral("none");
    return DB_KELD1::valueText(db.FIELDVALUE(0, 0, 0)).trimmed();
}

QString counter(DB_KELD1 &db) { return probe(db, QStringLiteral("select CutPaid_No from mis.RunNo")); }

std::unique_ptr<TestDb> makeDb(const QString &backend)
{
    return std::make_unique<TestDb>(backend == QLatin1String("sqlite") ? TestDb::SQLite : TestDb::PostgreSQL,
                                    TestDb::Empty);
}

#define REQUIRE_DB(t)                                                                                                  \
    do {                                                                                                               \
        if ((t)->skipped())                                                                                            \
            QSKIP("no PostgreSQL server (BUDGET_PG_HOST unset)");                                                      \
        QVERIFY2((t)->ok(), qPrintable((t)->error()));                                                                 \
    } while (false)

} // namespace

class TstConnectionPool : public QObject
{
    Q_OBJECT

private slots:
    void init() { dbconn::closeIdle(); }
    void cleanup() { dbconn::closeIdle(); }

    void leftBehind_data();
    void leftBehind();
    void savesOnReusedConnection_data();
    void savesOnReusedConnection();
    void replacedDatabase_data();
    void replacedDatabase();
    void newStatisticsRetireKept();
    void endedServerProcess_data();
    void endedServerProcess();
    void threadsKeepTheirOwn_data();
    void threadsKeepTheirOwn();
};

void TstConnectionPool::leftBehind_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QStringList>("first");  // statements of the first user (SQLEXECUTE)
    QTest::addColumn<int>("firstErrors");    // of them expected to fail
    QTest::addColumn<bool>("reused");        // the second user gets the first one's connection
    QTest::addColumn<QString>("probeSql");   // run by the second user
    QTest::addColumn<QString>("expected");   // what a new connection answers
    QTest::addColumn<QString>("counter");    // mis.RunNo.CutPaid_No the second user sees (starts at 0)

    const QString bump = QStringLiteral("update mis.RunNo set CutPaid_No = CutPaid_No + 1");
    const QString bad = QStringLiteral("update mis.NoSuchTable set x = 1");
    for (const char *b : {"sqlite", "postgres"}) {
        const QString backend = QLatin1String(b);
        const bool pg = backend == QLatin1String("postgres");
        QTest::addRow("%s: clean close, reused", b)
            << backend << QStringList{} << 0 << true << QStringLiteral("select 1") << "1" << "0";
        QTest::addRow("%s: committed change, reused, kept", b)
            << backend << QStringList{bump} << 0 << true << QStringLiteral("select 1") << "1" << "1";
        QTest::addRow("%s: transaction left open, closed, change undone", b)
            << backend << QStringList{QStringLiteral("begin"), bump} << 0 << false << QStringLiteral("select 1")
            << "1" << "0";
        QTest::addRow("%s: failed statement in a transaction, closed, change undone", b)
            << backend << QStringList{QStringLiteral("begin"), bump, bad} << 1 << false
            << QStringLiteral("select 1") << "1" << "0";
        QTest::addRow("%s: transaction rolled back, reused", b)
            << backend << QStringList{QStringLiteral("begin"), bump, QStringLiteral("rollback")} << 0 << true
            << QStringLiteral("select 1") << "1" << "0";
        // SQLite cannot drop another user's temporary objects for him: the
        // handle is closed; PostgreSQL's reset drops them.
        QTest::addRow("%s: temporary table, gone for the next user", b)
            << backend << QStringList{QStringLiteral("create temporary table scratch (x int)")} << 0 << pg
            << QStringLiteral("select count(*) from scratch") << "error" << "0";
    }
    QTest::newRow("sqlite: setting changed, closed")
        << "sqlite" << QStringList{QStringLiteral("PRAGMA foreign_keys = ON")} << 0 << false
        << QStringLiteral("PRAGMA foreign_keys") << "0" << "0";
    QTest::newRow("sqlite: file attached, closed")
        << "sqlite" << QStringList{QStringLiteral("attach database ':memory:' as extra")} << 0 << false
        << QStringLiteral("select count(*) from pragma_database_list where name = 'extra'") << "0" << "0";
    QTest::newRow("sqlite: mis detached, closed")
        << "sqlite" << QStringList{QStringLiteral("detach database mis")} << 0 << false
        << QStringLiteral("select count(*) from pragma_database_list where name = 'mis'") << "1" << "0";
    QTest::newRow("postgres: search_path set, closed")
        << "postgres" << QStringList{QStringLiteral("set search_path to mis")} << 0 << false
        << QStringLiteral("show search_path") << "\"$user\", public" << "0";
    QTest::newRow("postgres: setting through set_config, closed")
        << "postgres" << QStringList{QStringLiteral("select set_config('lock_timeout', '1234', false)")} << 0
        << false << QStringLiteral("show lock_timeout") << "10s" << "0";
    QTest::newRow("postgres: advisory lock, reused, released")
        << "postgres" << QStringList{QStringLiteral("select pg_advisory_lock(42)")} << 0 << true
        << QStringLiteral("select count(*) from pg_locks where locktype = 'advisory' and pid = pg_backend_pid()")
        << "0" << "0";
    // A row numbered by the database sets the session's lastval(); a new
    // connection has none.
    QTest::newRow("postgres: sequence used, reused, forgotten")
        << "postgres"
        << QStringList{QStringLiteral("insert into mis.gf_Budget (budget_id, budget_name) values ('B1', 'x')")} << 0
        << true << QStringLiteral("select lastval()") << "error" << "0";
    QTest::newRow("postgres: prepared statement, closed")
        << "postgres" << QStringList{QStringLiteral("prepare mine as select 1")} << 0 << false
        << QStringLiteral("select count(*) from pg_prepared_statements where name = 'mine'") << "0" << "0";
}

void TstConnectionPool::leftBehind()
{
    QFETCH(QString, backend);
    QFETCH(QStringList, first);
    QFETCH(int, firstErrors);
    QFETCH(bool, reused);
    QFETCH(QString, probeSql);
    QFETCH(QString, expected);
    QFETCH(QString, counter);
    auto t = makeDb(backend);
    REQUIRE_DB(t);
    dbaccess::SqlErrorGuard guard;
    {
        DB_MIS1 db;
        QVERIFY(db.CONNECTED());
        QCOMPARE(::counter(db), QStringLiteral("0"));
        guard.expect(firstErrors);
        for (const QString &sql : std::as_const(first))
            db.SQLEXECUTE(sql);
    }
    QCOMPARE(dbconn::idleCount(), reused ? 1 : 0);
    const quint64 opened = dbconn::newConnectionCount();
    DB_MIS1 db;
    QVERIFY(db.CONNECTED());
    if (expected == QLatin1String("error"))
        guard.expect(1);
    QCOMPARE(probe(db, probeSql), expected);
    QCOMPARE(::counter(db), counter);
    QCOMPARE(dbconn::newConnectionCount() - opened, quint64(reused ? 0 : 1));
}

void TstConnectionPool::savesOnReusedConnection_data()
{
    QTest::addColumn<QString>("backend");
    QTest::newRow("sqlite") << "sqlite";
    QTest::newRow("postgres") << "postgres";
}

// Saves of bound rows in a row, each with a connection of its own (the pool
// hands the same one out, with the insert prepared once): each save all or
// nothing, a failed one leaves no trace and the next one still saves.
void TstConnectionPool::savesOnReusedConnection()
{
    QFETCH(QString, backend);
    auto t = makeDb(backend);
    REQUIRE_DB(t);
    dbaccess::SqlErrorGuard guard;
    const auto save = [](const QStringList &ids) {
        DB_MIS1 db;
        db.GS_CLEARSTATEMENT();
        for (const QString &id : ids) {
            db.GS_ADDFIELD(QStringLiteral("Dep_Id"), id);
            db.GS_ADDFIELD(QStringLiteral("Dep_Name"), QStringLiteral("หน่วยงาน ") + id);
            db.GS_CREATEINSERT(QStringLiteral("mis.Department"));
            db.gsExpectRows(1);
        }
        db.GS_ADDSTATEMENT(QStringLiteral("update mis.RunNo set CutPaid_No = CutPaid_No + 1"));
        db.gsExpectRows(1);
        return db.SQLEXECUTERUNAUTO();
    };
    QVERIFY(save({QStringLiteral("D0001")}) > 0);
    const quint64 opened = dbconn::newConnectionCount();
    QVERIFY(save({QStringLiteral("D0002")}) > 0);
    // The second insert repeats a key: the first of this save goes too.
    guard.expect(1);
    QVERIFY(save({QStringLiteral("D0003"), QStringLiteral("D0001")}) < 0);
    QVERIFY(save({QStringLiteral("D0004")}) > 0);
    QCOMPARE(dbconn::newConnectionCount() - opened, quint64(0));
    DB_MIS1 db;
    QCOMPARE(db.SQLSELECT(QStringLiteral("select Dep_Id, Dep_Name from mis.Department order by Dep_Id")), 3);
    QCOMPARE(DB_KELD1::valueText(db.FIELDVALUE(0, 0, 0)).trimmed(), QStringLiteral("D0001"));
    QCOMPARE(DB_KELD1::valueText(db.FIELDVALUE(0, 1, 0)).trimmed(), QStringLiteral("D0002"));
    QCOMPARE(DB_KELD1::valueText(db.FIELDVALUE(0, 2, 0)).trimmed(), QStringLiteral("D0004"));
    QCOMPARE(DB_KELD1::valueText(db.FIELDVALUE(0, 2, 1)), QStringLiteral("หน่วยงาน D0004"));
    QCOMPARE(counter(db), QStringLiteral("3"));
}

void TstConnectionPool::replacedDatabase_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<QString>("how");
    QTest::newRow("sqlite: dropped and created again by the set-up code") << "sqlite" << "set-up";
    QTest::newRow("sqlite: files replaced by another program") << "sqlite" << "files";
    QTest::newRow("postgres: dropped and created again by the set-up code") << "postgres" << "set-up";
}

// A database made anew under the same name is never served by a connection
// kept open on the old one.
void TstConnectionPool::replacedDatabase()
{
    QFETCH(QString, backend);
    QFETCH(QString, how);
    auto t = makeDb(backend);
    REQUIRE_DB(t);
    dbaccess::SqlErrorGuard guard;
    {
        DB_MIS1 db;
        QCOMPARE(db.SQLEXECUTE(QStringLiteral("update mis.RunNo set CutPaid_No = 7")), 1);
    }
    QCOMPARE(dbconn::idleCount(), 1);
    const dbconn::Spec spec = dbconn::resolve(QStringLiteral("DB_MIS1"));
    QString counterAfter;
    if (how == QLatin1String("set-up")) {
        QString why;
        QVERIFY2(budgetdb::createDatabase(QStringLiteral("DB_MIS1"), QDir::currentPath(), budgetdb::Kind::Year,
                                          QStringLiteral("2562"), true, &why),
                 qPrintable(why));
        counterAfter = QStringLiteral("0");
    } else {
        // Copies put in place of both files: the same rows, other files.
        for (const QString &f : {spec.database, spec.misDatabase}) {
            QVERIFY(QFile::copy(f, f + QStringLiteral(".copy")));
            QVERIFY(QFile::remove(f));
            QVERIFY(QFile::rename(f + QStringLiteral(".copy"), f));
        }
        counterAfter = QStringLiteral("7");
    }
    const quint64 opened = dbconn::newConnectionCount();
    DB_MIS1 db;
    QVERIFY(db.CONNECTED());
    QCOMPARE(counter(db), counterAfter);
    QCOMPARE(dbconn::newConnectionCount() - opened, quint64(1));
    if (how == QLatin1String("files")) {
        // Written through the new handle into the new files.
        QCOMPARE(db.SQLEXECUTE(QStringLiteral("update mis.RunNo set CutPaid_No = 8")), 1);
        db.DESTROY();
        QCOMPARE(t->scalar(QStringLiteral("DB_MIS1"), QStringLiteral("select CutPaid_No from mis.RunNo")).toInt(), 8);
    }
}

// SQLite reads the statistics with the schema when a connection opens, and a
// kept connection would plan with the old ones after a load: gathering them
// retires every kept connection, so the next operation opens anew.
void TstConnectionPool::newStatisticsRetireKept()
{
    auto t = makeDb(QStringLiteral("sqlite"));
    REQUIRE_DB(t);
    dbaccess::SqlErrorGuard guard;
    {
        DB_MIS1 db;
        QCOMPARE(counter(db), QStringLiteral("0"));
    }
    QCOMPARE(dbconn::idleCount(), 1);
    {
        QString why;
        QSqlDatabase raw = dbconn::open(dbconn::resolve(QStringLiteral("DB_MIS1")), &why);
        QVERIFY2(raw.isOpen(), qPrintable(why));
        QVERIFY2(budgetdb::analyze(raw, dbconn::Dialect::SQLite, &why), qPrintable(why));
        dbconn::close(raw);
    }
    const quint64 opened = dbconn::newConnectionCount();
    DB_MIS1 db;
    QCOMPARE(counter(db), QStringLiteral("0"));
    QCOMPARE(dbconn::newConnectionCount() - opened, quint64(1));
}

void TstConnectionPool::endedServerProcess_data()
{
    QTest::addColumn<bool>("waitForEnd"); // the server process has surely gone before the next user comes
    QTest::newRow("ended, gone") << true;
    QTest::newRow("ended, maybe still going") << false;
}

// The server ends the idle connection's process (an administrator, a
// restart): the next user gets a new connection, not an error.
void TstConnectionPool::endedServerProcess()
{
    QFETCH(bool, waitForEnd);
    auto t = makeDb(QStringLiteral("postgres"));
    REQUIRE_DB(t);
    dbaccess::SqlErrorGuard guard;
    const QString pidSql = QStringLiteral("select pg_backend_pid()");
    QString first;
    {
        DB_MIS1 db;
        first = probe(db, pidSql);
    }
    QCOMPARE(dbconn::idleCount(), 1);
    QString why;
    QVERIFY2(t->exec(QStringLiteral("DB_MIS1"), QStringLiteral("select pg_terminate_backend(%1)").arg(first), &why),
             qPrintable(why));
    if (waitForEnd) {
        QTRY_COMPARE(t->scalar(QStringLiteral("DB_MIS1"),
                               QStringLiteral("select count(*) from pg_stat_activity where pid = %1").arg(first))
                         .toInt(),
                     0);
    }
    const quint64 opened = dbconn::newConnectionCount();
    DB_MIS1 db;
    QVERIFY(db.CONNECTED());
    const QString second = probe(db, pidSql);
    QVERIFY(second != QLatin1String("error"));
    QVERIFY(second != first);
    QCOMPARE(counter(db), QStringLiteral("0"));
    QCOMPARE(dbconn::newConnectionCount() - opened, quint64(1));
}

void TstConnectionPool::threadsKeepTheirOwn_data() { savesOnReusedConnection_data(); }

void TstConnectionPool::threadsKeepTheirOwn()
{
    QFETCH(QString, backend);
    auto t = makeDb(backend);
    REQUIRE_DB(t);
    dbaccess::SqlErrorGuard guard;
    {
        DB_MIS1 db;
        QCOMPARE(counter(db), QStringLiteral("0"));
    }
    QCOMPARE(dbconn::idleCount(), 1);
    // Another thread opens its own, keeps it while it runs, and closes it
    // when it ends; this thread's idle one stays.
    quint64 openedInThread = 0;
    int idleInThread = -1;
    QString seen;
    std::unique_ptr<QThread> th(QThread::create([&] {
        const quint64 before = dbconn::newConnectionCount();
        for (int i = 0; i < 2; ++i) {
            DB_MIS1 db;
            seen = counter(db);
        }
        openedInThread = dbconn::newConnectionCount() - before;
        idleInThread = dbconn::idleCount();
    }));
    th->start();
    QVERIFY(th->wait(60000));
    QCOMPARE(seen, QStringLiteral("0"));
    QCOMPARE(openedInThread, quint64(1));
    QCOMPARE(idleInThread, 1);
    QCOMPARE(dbconn::idleCount(), 1);
    const quint64 opened = dbconn::newConnectionCount();
    DB_MIS1 again;
    QCOMPARE(counter(again), QStringLiteral("0"));
    QCOMPARE(dbconn::newConnectionCount() - opened, quint64(0));
}

QTEST_GUILESS_MAIN(TstConnectionPool)
#include "tst_connectionpool.moc"
