// The set-up tool as a user runs it: demo data, passwords, the check.
#include "db/setup.h"

#include <QProcess>
#include <QSettings>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <sodium.h>

namespace {

struct Run
{
    int code = -1;
    QString out;
    QString err;
};

Run tool(const QString &workdir, const QStringList &args, const QByteArray &input = QByteArray())
{
    QProcess p;
    p.setProgram(qEnvironmentVariable("BUDGET_BINARY_DIR") + QStringLiteral("/db/budgetdb"));
    p.setArguments(QStringList{args} << QStringLiteral("--workdir") << workdir);
    p.start();
    p.waitForStarted();
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(120000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

bool verifies(const QString &hash, const QByteArray &password)
{
    return sodium_init() >= 0 && hash.startsWith(QLatin1String("$argon2"))
           && crypto_pwhash_str_verify(hash.toLatin1().constData(), password.constData(), quint64(password.size())) == 0;
}

QString userHash(const QString &workdir, const QString &user)
{
    QSqlDatabase db = budgetdb::openExisting(QStringLiteral("DB_MIS1"), workdir, nullptr, nullptr);
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT user_password FROM Operator WHERE user_id = ?"));
    q.addBindValue(user);
    QString hash;
    if (q.exec() && q.next())
        hash = q.value(0).toString();
    q.finish();
    dbconn::close(db);
    return hash;
}

} // namespace

class TstBudgetDbTool : public QObject
{
    Q_OBJECT

private slots:
    void demoCreatesTheThreeDatabases()
    {
        QTemporaryDir dir;
        const Run r = tool(dir.path(), {QStringLiteral("demo")});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        for (const char *f : {"DB_MIS1.sqlite", "DB_MIS1.mis.sqlite", "DB_MIS61.mis.sqlite", "DB_MIS2.mis.sqlite"})
            QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("data/") + QLatin1String(f))));
        QVERIFY(r.out.contains(QLatin1String(budgetdb::kDemoUserId)));
        QVERIFY(verifies(userHash(dir.path(), QLatin1String(budgetdb::kDemoUserId)), budgetdb::kDemoUserPassword));
        QSettings ini(budgetdb::settingsFile(dir.path()), QSettings::IniFormat);
        QVERIFY(verifies(ini.value(QLatin1String(budgetdb::kAdminHashKey)).toString(), budgetdb::kDemoAdminPassword));
        // A second run keeps what is there and fills in what is missing.
        QFile::remove(dir.filePath(QStringLiteral("data/DB_MIS2.mis.sqlite")));
        QFile::remove(dir.filePath(QStringLiteral("data/DB_MIS2.sqlite")));
        {
            QSqlDatabase db = budgetdb::openExisting(QStringLiteral("DB_MIS61"), dir.path(), nullptr, nullptr);
            QVERIFY(QSqlQuery(db).exec(QStringLiteral("UPDATE mis.RunNo SET CutPaid_No = 777777")));
            dbconn::close(db);
        }
        const Run again = tool(dir.path(), {QStringLiteral("demo")});
        QVERIFY2(again.code == 0, qPrintable(again.err));
        QVERIFY(again.out.contains(QLatin1String("DB_MIS61: exists, kept")));
        QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("data/DB_MIS2.mis.sqlite"))));
        {
            QSqlDatabase db = budgetdb::openExisting(QStringLiteral("DB_MIS61"), dir.path(), nullptr, nullptr);
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("SELECT CutPaid_No FROM mis.RunNo")) && q.next());
            QCOMPARE(q.value(0).toInt(), 777777);
            q.finish();
            dbconn::close(db);
        }
        // An explicit create does not overwrite either.
        const Run create = tool(dir.path(), {QStringLiteral("create"), QStringLiteral("DB_MIS61")});
        QCOMPARE(create.code, 1);
        QVERIFY(create.err.contains(QLatin1String("already exists")));
        QCOMPARE(tool(dir.path(), {QStringLiteral("check"), QStringLiteral("DB_MIS1")}).code, 0);
    }

    void passwordsComeFromStandardInput_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<int>("code");
        QTest::newRow("new user") << QStringLiteral("10002") << QByteArray("s3cret'; --\n") << QByteArray("s3cret'; --") << 0;
        QTest::newRow("existing user, new password")
            << QStringLiteral("DEMO1") << QByteArray("another\r\n") << QByteArray("another") << 0;
        QTest::newRow("empty password refused") << QStringLiteral("10003") << QByteArray("\n") << QByteArray() << 1;
        QTest::newRow("user code too long") << QStringLiteral("123456") << QByteArray("x\n") << QByteArray() << 1;
    }
    void passwordsComeFromStandardInput()
    {
        QFETCH(QString, user);
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, password);
        QFETCH(int, code);
        QTemporaryDir dir;
        QCOMPARE(tool(dir.path(), {QStringLiteral("demo"), QStringLiteral("--quiet")}).code, 0);
        const Run r = tool(dir.path(), {QStringLiteral("set-password"), QStringLiteral("DB_MIS1"), user,
                                        QStringLiteral("--user-name"), QStringLiteral("สมศรี ทดสอบ")},
                           input);
        QCOMPARE(r.code, code);
        if (code == 0) {
            QVERIFY(verifies(userHash(dir.path(), user), password));
            QVERIFY(!userHash(dir.path(), user).contains(QString::fromUtf8(password)));
        } else {
            QVERIFY(!r.err.isEmpty());
            QVERIFY(userHash(dir.path(), user).isEmpty() || user == QLatin1String("DEMO1"));
        }
    }

    void adminPassword()
    {
        QTemporaryDir dir;
        QCOMPARE(tool(dir.path(), {QStringLiteral("admin-password")}, "new admin pw\n").code, 0);
        QSettings ini(budgetdb::settingsFile(dir.path()), QSettings::IniFormat);
        QVERIFY(verifies(ini.value(QLatin1String(budgetdb::kAdminHashKey)).toString(), "new admin pw"));
    }

    void checkReportsMismatch()
    {
        QTemporaryDir dir;
        QCOMPARE(tool(dir.path(), {QStringLiteral("demo"), QStringLiteral("--quiet")}).code, 0);
        {
            QSqlDatabase db = budgetdb::openExisting(QStringLiteral("DB_MIS1"), dir.path(), nullptr, nullptr);
            QVERIFY(QSqlQuery(db).exec(QStringLiteral(
                "UPDATE mis.Activity SET Paid_Amt = Paid_Amt + 1 WHERE Act_Id = (SELECT min(Act_Id) FROM mis.Activity)")));
            dbconn::close(db);
        }
        const Run r = tool(dir.path(), {QStringLiteral("check"), QStringLiteral("DB_MIS1")});
        QCOMPARE(r.code, 2);
        QVERIFY(r.out.contains(QLatin1String("Paid_Amt")));
    }

    void refusesBadRequests_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown command") << QStringList{QStringLiteral("drop")} << QStringLiteral("unknown command");
        QTest::newRow("no name") << QStringList{QStringLiteral("check")} << QStringLiteral("connection name");
        QTest::newRow("bad kind") << QStringList{QStringLiteral("create"), QStringLiteral("DB_MIS9"), QStringLiteral("--kind"),
                                                 QStringLiteral("other")}
                                  << QStringLiteral("--kind");
        QTest::newRow("bad scale") << QStringList{QStringLiteral("demo"), QStringLiteral("--scale"), QStringLiteral("0")}
                                   << QStringLiteral("--scale");
        QTest::newRow("missing database") << QStringList{QStringLiteral("check"), QStringLiteral("DB_MIS1")}
                                          << QStringLiteral("no database file");
    }
    void refusesBadRequests()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const Run r = tool(dir.path(), args);
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
    }
};

QTEST_GUILESS_MAIN(TstBudgetDbTool)
#include "tst_budgetdb_tool.moc"
