/*
 * Tests how dbconn turns a connection name into a Spec and opens it. Without a connections file,
 * resolve falls back to SQLite files under data/. Otherwise it reads the section for the name,
 * matched without case, with comment and quote rules that the data rows spell out. The tests also
 * cover noticing a changed or removed file, SQLite attaching a separate mis file, and failed opens
 * that leave no Qt connection registered. The last test covers a missing libpq connect symbol,
 * which needs no server.
 */
#include "foundation/dbaccess/connection.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <dlfcn.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

class TstConnection : public QObject
{
    Q_OBJECT
private slots:
    void defaultIsSqliteInDataFolder();
    void sectionIsMatchedWithoutCase();
    void valuesOfTheConnectionsFile_data();
    void valuesOfTheConnectionsFile();
    void sqliteAttachesMisSchema();
    void missingSqliteFileFails();
    void changedFileIsReadAgain_data();
    void changedFileIsReadAgain();
    void postgresWithoutLibpqConnectFails();
};

void TstConnection::defaultIsSqliteInDataFolder()
{
    QTemporaryDir dir;
    // The fresh folder has no connections file, so the name maps to data/<name>.sqlite plus
    // data/<name>.mis.sqlite for the mis schema.
    const dbconn::Spec s = dbconn::resolve(QStringLiteral("DB_MIS61"), dir.path());
    QCOMPARE(s.driver, QStringLiteral("QSQLITE"));
    QCOMPARE(s.database, QDir(dir.path()).filePath("data/DB_MIS61.sqlite"));
    QCOMPARE(s.misDatabase, QDir(dir.path()).filePath("data/DB_MIS61.mis.sqlite"));
    QCOMPARE(s.dialect, dbconn::Dialect::SQLite);
}

void TstConnection::sectionIsMatchedWithoutCase()
{
    QTemporaryDir dir;
    QFile f(dbconn::connectionsFile(dir.path()));
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The section is written in lower case and asked for in upper case; the password comes from
    // BUDGET_DB_PASSWORD_ followed by the name, not from the file.
    f.write("[db_mis1]\ndriver=QPSQL\ndatabase=budget\nhost=127.0.0.1\nport=5433\nuser=u\n");
    f.close();
    qputenv("BUDGET_DB_PASSWORD_DB_MIS1", "secret");
    const dbconn::Spec s = dbconn::resolve(QStringLiteral("DB_MIS1"), dir.path());
    // Unset at once so the variable cannot reach later tests.
    qunsetenv("BUDGET_DB_PASSWORD_DB_MIS1");
    QCOMPARE(s.driver, QStringLiteral("QPSQL"));
    QCOMPARE(s.database, QStringLiteral("budget"));
    QCOMPARE(s.port, 5433);
    QCOMPARE(s.password, QStringLiteral("secret"));
    QCOMPARE(s.dialect, dbconn::Dialect::PostgreSQL);
}

void TstConnection::valuesOfTheConnectionsFile_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("database");
    // A ';' directly inside a value stays part of it, while ';' or '#' after a blank starts a
    // comment. Quotes keep blanks and ';' and turn \" into ". "database=" gives an empty string.
    QTest::newRow("odbc connection string")
        << "database=DRIVER={FreeTDS};SERVER=mssql.local;PORT=1433;DATABASE=Budget,2562"
        << "DRIVER={FreeTDS};SERVER=mssql.local;PORT=1433;DATABASE=Budget,2562";
    QTest::newRow("comment after a blank") << "database=budget2562   ; the current year" << "budget2562";
    QTest::newRow("hash comment") << "database=budget2562 # the current year" << "budget2562";
    QTest::newRow("quoted") << "database=\"DRIVER={x}; SERVER=\\\"a\\\"\"" << "DRIVER={x}; SERVER=\"a\"";
    QTest::newRow("empty") << "database=" << "";
}

void TstConnection::valuesOfTheConnectionsFile()
{
    QFETCH(QString, line);
    QFETCH(QString, database);
    QTemporaryDir dir;
    QFile f(dbconn::connectionsFile(dir.path()));
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Sections before and after, a leading comment, a comment after driver and a port line after
    // the tested line check that only DB_MIS2's keys are taken and that parsing goes on past the
    // value.
    f.write(("; connections\n[DB_MIS0]\ndatabase=other\n[DB_MIS2]\ndriver=QODBC ; over ODBC\n" + line
             + "\nport=1433\n[DB_MIS3]\ndatabase=third\n").toUtf8());
    f.close();
    const dbconn::Spec s = dbconn::resolve(QStringLiteral("DB_MIS2"), dir.path());
    QCOMPARE(s.driver, QStringLiteral("QODBC"));
    QCOMPARE(s.database, database);
    QCOMPARE(s.port, 1433);
}

void TstConnection::sqliteAttachesMisSchema()
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("data");
    const dbconn::Spec s = dbconn::resolve(QStringLiteral("DB_MIS1"), dir.path());
    QString err;
    {
        // Opened with creation allowed; the mis table lands in the attached mis file, the Operator
        // table in the main one.
        QSqlDatabase db = dbconn::open(s, &err, true);
        QVERIFY2(db.isOpen(), qPrintable(err));
        QSqlQuery q(db);
        QVERIFY(q.exec("create table mis.RunNo (x int)"));
        QVERIFY(q.exec("insert into mis.RunNo values (7)"));
        QVERIFY(q.exec("create table Operator (user_id text)"));
        q.finish();
        dbconn::close(db);
    }
    QVERIFY(QFile::exists(s.misDatabase));
    // Reopened without creation: both files exist now, and the row written before is read back
    // from mis.
    QSqlDatabase db = dbconn::open(s, &err);
    QVERIFY2(db.isOpen(), qPrintable(err));
    QSqlQuery q(db);
    QVERIFY(q.exec("select x from mis.RunNo"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 7);
    QVERIFY(!q.exec("select x from main.RunNo")); // not in the main file
    q.finish();
    dbconn::close(db);
    // close() unregisters the connection, so none remain after both opens.
    QCOMPARE(QSqlDatabase::connectionNames().size(), 0);
}

void TstConnection::missingSqliteFileFails()
{
    QTemporaryDir dir;
    QString err;
    // Without the creation flag a missing file fails the open; the error names the connection, no
    // file appears, and no connection stays registered.
    QSqlDatabase db = dbconn::open(dbconn::resolve(QStringLiteral("DB_MIS99"), dir.path()), &err);
    QVERIFY(!db.isOpen());
    QVERIFY(err.contains("DB_MIS99"));
    QVERIFY(!QFile::exists(QDir(dir.path()).filePath("data/DB_MIS99.sqlite")));
    QCOMPARE(QSqlDatabase::connectionNames().size(), 0);
}

namespace {

bool writeFile(const QString &path, const QByteArray &content)
{
    QFile f(path);
    // True only when the file opened and every byte was written.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(content) == content.size();
}

// Sets the file's access and modification times an hour back.
bool ageFile(const QString &path, time_t when)
{
    // Access and modification times are both set to when.
    const utimbuf times{when, when};
    return ::utime(QFile::encodeName(path).constData(), &times) == 0;
}

} // namespace

// The connections file is read again whenever it changed, also when it
// changed within the same second or kept its size and modification time.
void TstConnection::changedFileIsReadAgain_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("port");
    QTest::newRow("rewritten at once, same size") << "at once" << 5434;
    QTest::newRow("old file rewritten, times set back") << "times set back" << 5434;
    QTest::newRow("old file replaced by another") << "replaced" << 5434;
    QTest::newRow("old file removed") << "removed" << -1;
    QTest::newRow("old file left alone") << "unchanged" << 5433;
}

void TstConnection::changedFileIsReadAgain()
{
    QFETCH(QString, how);
    QFETCH(int, port);
    QTemporaryDir dir;
    const QString file = dbconn::connectionsFile(dir.path());
    const QByteArray before = "[DB_MIS1]\ndriver=QPSQL\ndatabase=budget\nport=5433\n";
    const QByteArray after = "[DB_MIS1]\ndriver=QPSQL\ndatabase=budget\nport=5434\n";
    const time_t hourAgo = ::time(nullptr) - 3600;
    QVERIFY(writeFile(file, before));
    // Except in "at once", the first file is set an hour back, so a later file can be given the
    // very same time.
    if (how != QLatin1String("at once"))
        QVERIFY(ageFile(file, hourAgo));
    // Resolved twice before the change, so the check after it follows a repeated read rather than
    // a first one.
    QCOMPARE(dbconn::resolve(QStringLiteral("DB_MIS1"), dir.path()).port, 5433);
    QCOMPARE(dbconn::resolve(QStringLiteral("DB_MIS1"), dir.path()).port, 5433);
    if (how == QLatin1String("at once")) {
        // 5433 and 5434 have the same length, so size is unchanged and the time may fall in the
        // same second.
        QVERIFY(writeFile(file, after));
    } else if (how == QLatin1String("times set back")) {
        QVERIFY(writeFile(file, after));
        // Same size and same modification time as the old file; only the content differs.
        QVERIFY(ageFile(file, hourAgo));
    } else if (how == QLatin1String("replaced")) {
        const QString other = file + QStringLiteral(".new");
        QVERIFY(writeFile(other, after));
        QVERIFY(ageFile(other, hourAgo));
        // The new file takes the old path with equal size and time; only the file itself is
        // another.
        QVERIFY(::rename(QFile::encodeName(other).constData(), QFile::encodeName(file).constData()) == 0);
    } else if (how == QLatin1String("removed")) {
        QVERIFY(QFile::remove(file));
    }
    const dbconn::Spec s = dbconn::resolve(QStringLiteral("DB_MIS1"), dir.path());
    QCOMPARE(s.port, port);
    // A port of -1 marks the removed row, where resolve falls back to SQLite.
    QCOMPARE(s.driver, port < 0 ? QStringLiteral("QSQLITE") : QStringLiteral("QPSQL"));
}

// Where libpq's own PQconnectdb cannot be found behind the one this library
// defines for Qt's driver, a PostgreSQL connection does not open, and the
// reason says so (not the driver's "connection pointer is NULL"). Once it is
// found again, libpq itself is asked again: its answer names the server it
// tried (a port on which nobody listens). No server is needed.
void TstConnection::postgresWithoutLibpqConnectFails()
{
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")))
        QSKIP("Qt's PostgreSQL driver is not installed");
    // A port of the loopback interface that is taken and not listened on.
    const int taken = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    QVERIFY(taken >= 0);
    const auto release = qScopeGuard([taken] { ::close(taken); });
    // Port 0 lets the kernel pick a free loopback port; getsockname reads it back. The socket
    // never listens, so connecting there is refused.
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof at;
    QCOMPARE(::bind(taken, reinterpret_cast<sockaddr *>(&at), size), 0);
    QCOMPARE(::getsockname(taken, reinterpret_cast<sockaddr *>(&at), &size), 0);
    const int port = ntohs(at.sin_port);

    dbconn::Spec spec;
    spec.name = QStringLiteral("DB_PG");
    spec.driver = QStringLiteral("QPSQL");
    spec.database = QStringLiteral("budget");
    spec.host = QStringLiteral("127.0.0.1");
    spec.port = port;
    spec.dialect = dbconn::Dialect::PostgreSQL;
    QString err;
    {
        // Makes the library look up a symbol that does not exist in place of libpq's PQconnectdb.
        dbconn::testing::setLibpqConnectName("PQconnectdb_not_there");
        // Restores the normal look-up even when a check below returns early.
        const auto back = qScopeGuard([] { dbconn::testing::setLibpqConnectName(nullptr); });
        // Every opening gives the reason of the one look-up, not what the
        // dynamic linker says last (another look-up that failed since, or
        // nothing once that was read).
        for (const bool otherFailure : {true, false, false}) {
            if (otherFailure)
                QVERIFY(!::dlsym(RTLD_DEFAULT, "another_symbol_not_there"));
            QSqlDatabase db = dbconn::open(spec, &err);
            QVERIFY(!db.isOpen());
            QVERIFY2(err.startsWith(QLatin1String("DB_PG: libpq's PQconnectdb was not found (")), qPrintable(err));
            QVERIFY2(err.contains(QLatin1String("PQconnectdb_not_there")), qPrintable(err));
            QCOMPARE(QSqlDatabase::connectionNames().size(), 0);
        }
    }

    // With the real look-up back, libpq itself fails against the unlistened port, and its message
    // names that port.
    QSqlDatabase db = dbconn::open(spec, &err);
    QVERIFY(!db.isOpen());
    QVERIFY2(!err.contains(QLatin1String("PQconnectdb")) && err.contains(QString::number(port)), qPrintable(err));
    QCOMPARE(QSqlDatabase::connectionNames().size(), 0);
}

QTEST_MAIN(TstConnection)
#include "tst_connection.moc"
