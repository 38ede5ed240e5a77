// The set-up tool as a user runs it: demo data, passwords, the check.
#include "db/setup.h"

#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <sodium.h>

namespace {

// Outcome of one tool run: the exit code, or -1 when the process did not exit normally, plus
// standard output and standard error decoded as UTF-8.
struct Run
{
    int code = -1;
    QString out;
    QString err;
};

// Runs the budgetdb binary under BUDGET_BINARY_DIR with args followed by --workdir, then waits up
// to two minutes. It writes input to standard input and closes the channel, so a tool reading a
// password line sees the end of input.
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

// True when hash is an Argon2 string that matches password. sodium_init returns 0 or 1 on success
// and -1 on failure, and crypto_pwhash_str_verify returns 0 on a match. A value without the
// $argon2 prefix never verifies.
bool verifies(const QString &hash, const QByteArray &password)
{
    return sodium_init() >= 0 && hash.startsWith(QLatin1String("$argon2"))
           && crypto_pwhash_str_verify(hash.toLatin1().constData(), password.constData(), quint64(password.size())) == 0;
}

// Reads the stored password hash of user from the Operator table of DB_MIS1 in workdir. Empty when
// there is no such user or the query fails.
QString userHash(const QString &workdir, const QString &user)
{
    QSqlDatabase db = budgetdb::openExisting(QStringLiteral("DB_MIS1"), workdir, nullptr, nullptr);
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT user_password FROM Operator WHERE user_id = ?"));
    q.addBindValue(user);
    QString hash;
    if (q.exec() && q.next())
        hash = q.value(0).toString();
    // The result set is finished before the connection is closed.
    q.finish();
    dbconn::close(db);
    return hash;
}

} // namespace

class TstBudgetDbTool : public QObject
{
    Q_OBJECT

private slots:
    // One demo run creates DB_MIS1, DB_MIS61 and DB_MIS2, checked here through files under data/.
    // It prints the demo user id and stores Argon2 hashes for the demo user and, in the settings
    // file, for the administrator.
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
        // The rerun reports DB_MIS61 as kept, and the marker value survives.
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
        // create refuses an existing database with exit code 1; a check of DB_MIS1 then passes
        // with 0.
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
        // Each row gives the user code, the bytes sent on standard input, the password expected to
        // verify, and the exit code. The line ending, LF or CRLF, is not part of the password,
        // while quotes, semicolons and dashes are stored as typed. DEMO1 exists after the demo
        // run, so its row changes a password rather than adding a user.
        QTest::newRow("new user") << QStringLiteral("10002") << QByteArray("s3c'et; --\n") << QByteArray("s3c'et; --") << 0;
        QTest::newRow("existing user, new password")
            << QStringLiteral("DEMO1") << QByteArray("another\r\n") << QByteArray("another") << 0;
        QTest::newRow("empty password refused") << QStringLiteral("10003") << QByteArray("\n") << QByteArray() << 1;
        // Six characters are refused as a user code, while the five-character codes of the other
        // rows are accepted.
        QTest::newRow("user code too long") << QStringLiteral("123456") << QByteArray("x\n") << QByteArray() << 1;
        // The login takes ten characters and trims what is typed: longer
        // passwords, or ones with blanks at an end, could never log in.
        QTest::newRow("ten characters") << QStringLiteral("10004") << QByteArray("abcdefghij\n")
                                        << QByteArray("abcdefghij") << 0;
        // Ten Thai characters take thirty bytes in UTF-8 yet are accepted, so the limit counts
        // characters, not bytes.
        QTest::newRow("ten Thai characters") << QStringLiteral("10005") << QString::fromUtf8("รหัสผ่านดี\n").toUtf8()
                                             << QString::fromUtf8("รหัสผ่านดี").toUtf8() << 0;
        QTest::newRow("eleven characters refused") << QStringLiteral("10006") << QByteArray("abcdefghijk\n")
                                                   << QByteArray() << 1;
        QTest::newRow("leading blank refused") << QStringLiteral("10007") << QByteArray(" abc\n") << QByteArray() << 1;
        QTest::newRow("trailing blank refused") << QStringLiteral("10008") << QByteArray("abc \n") << QByteArray()
                                                << 1;
    }
    void passwordsComeFromStandardInput()
    {
        QFETCH(QString, user);
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, password);
        QFETCH(int, code);
        QTemporaryDir dir;
        // A fresh quiet demo set-up first, so each row starts from the same users.
        QCOMPARE(tool(dir.path(), {QStringLiteral("demo"), QStringLiteral("--quiet")}).code, 0);
        const Run r = tool(dir.path(), {QStringLiteral("set-password"), QStringLiteral("DB_MIS1"), user,
                                        QStringLiteral("--user-name"), QStringLiteral("สมศรี ทดสอบ")},
                           input);
        QCOMPARE(r.code, code);
        if (code == 0) {
            QVERIFY(verifies(userHash(dir.path(), user), password));
            // The stored value is a hash that verifies, not the password text itself.
            QVERIFY(!userHash(dir.path(), user).contains(QString::fromUtf8(password)));
        } else {
            QVERIFY(!r.err.isEmpty());
            // On refusal no new user is added; DEMO1 existed before, so its hash is allowed to be
            // non-empty.
            QVERIFY(userHash(dir.path(), user).isEmpty() || user == QLatin1String("DEMO1"));
        }
    }

    void adminPassword()
    {
        QTemporaryDir dir;
        // "new adm pw" is exactly ten characters and is accepted; the next password has twelve and
        // is refused.
        QCOMPARE(tool(dir.path(), {QStringLiteral("admin-password")}, "new adm pw\n").code, 0);
        QSettings ini(budgetdb::settingsFile(dir.path()), QSettings::IniFormat);
        QVERIFY(verifies(ini.value(QLatin1String(budgetdb::kAdminHashKey)).toString(), "new adm pw"));
        // One the login could not take is refused, and the hash stays.
        const Run longer = tool(dir.path(), {QStringLiteral("admin-password")}, "new admin pw\n");
        QCOMPARE(longer.code, 1);
        QVERIFY2(longer.err.contains(QLatin1String("at most 10")), qPrintable(longer.err));
        // A new QSettings reads the file again, so the check sees what the tool left on disk.
        QSettings again(budgetdb::settingsFile(dir.path()), QSettings::IniFormat);
        QVERIFY(verifies(again.value(QLatin1String(budgetdb::kAdminHashKey)).toString(), "new adm pw"));
    }

    // The settings file (it holds the administrator's password hash) and the
    // databases are readable by their owner only.
    void filesAreTheOwnersOnly()
    {
        QTemporaryDir dir;
        QCOMPARE(tool(dir.path(), {QStringLiteral("demo"), QStringLiteral("--quiet")}).code, 0);
        const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup
            | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
        QStringList files{budgetdb::settingsFile(dir.path())};
        for (const char *f : {"DB_MIS1.sqlite", "DB_MIS1.mis.sqlite", "DB_MIS61.sqlite", "DB_MIS61.mis.sqlite",
                              "DB_MIS2.sqlite", "DB_MIS2.mis.sqlite"})
            files << dir.filePath(QStringLiteral("data/") + QLatin1String(f));
        // Each file must exist, have no group or other permission bits, and give its owner both
        // read and write.
        for (const QString &f : files) {
            QVERIFY2(QFileInfo::exists(f), qPrintable(f));
            const QFileDevice::Permissions p = QFileInfo(f).permissions();
            QVERIFY2((p & others) == 0, qPrintable(QStringLiteral("%1: %2").arg(f).arg(int(p), 0, 16)));
            QVERIFY2((p & ownerOnly) == ownerOnly, qPrintable(f));
        }
        // A settings file left readable by an older version is tightened.
        QVERIFY(QFile::setPermissions(budgetdb::settingsFile(dir.path()),
                                      ownerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther));
        // The admin-password run rewrites the settings file's permissions, and afterwards no group
        // or other bits remain.
        QCOMPARE(tool(dir.path(), {QStringLiteral("admin-password")}, "other pw\n").code, 0);
        QCOMPARE(QFileInfo(budgetdb::settingsFile(dir.path())).permissions() & others, QFileDevice::Permissions());
    }

    // A counter set behind the stored numbers would make every save of its
    // kind fail on a stored number: the check says so, per counter, minding
    // that the disbursement counter holds the last number given and the
    // allotment and transfer counters the next one.
    void checkFindsCountersBehindStoredNumbers_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("offset"); // counter value against the highest stored n
        QTest::addColumn<bool>("consistent");
        // Disbursements pass with the counter at the highest stored number and fail one below it.
        // Allotments and transfers need it above, so offset 0 or less is reported.
        QTest::newRow("disbursements: counter at the last number") << "CutPaid_No" << "mis.ActivityPaid" << 0 << true;
        QTest::newRow("disbursements: counter one behind") << "CutPaid_No" << "mis.ActivityPaid" << -1 << false;
        QTest::newRow("allotments: counter one above") << "Income_No" << "mis.ActivityIncome" << 1 << true;
        QTest::newRow("allotments: counter at the last number") << "Income_No" << "mis.ActivityIncome" << 0 << false;
        QTest::newRow("transfers: counter one above") << "Transfer_No" << "mis.ActivityTransfer" << 1 << true;
        QTest::newRow("transfers: counter far behind") << "Transfer_No" << "mis.ActivityTransfer" << -40 << false;
    }
    void checkFindsCountersBehindStoredNumbers()
    {
        QFETCH(QString, column);
        QFETCH(QString, table);
        QFETCH(int, offset);
        QFETCH(bool, consistent);
        QTemporaryDir dir;
        QCOMPARE(tool(dir.path(), {QStringLiteral("demo"), QStringLiteral("--quiet")}).code, 0);
        qint64 highest = 0;
        {
            QSqlDatabase db = budgetdb::openExisting(QStringLiteral("DB_MIS1"), dir.path(), nullptr, nullptr);
            QSqlQuery q(db);
            // Highest stored number for the current year. A number's first two characters must
            // equal characters 3-4 of Budget_Year in mis.RunNo; mid(2) drops them and reads the
            // rest as an integer.
            QVERIFY(q.exec(QStringLiteral("SELECT max(%1) FROM %2 WHERE substr(%1, 1, 2) = "
                                          "(SELECT substr(Budget_Year, 3, 2) FROM mis.RunNo)")
                               .arg(column, table))
                    && q.next());
            highest = q.value(0).toString().mid(2).toLongLong();
            // Above 50, so an offset of -40 still leaves a positive counter.
            QVERIFY2(highest > 50, qPrintable(q.value(0).toString()));
            q.finish();
            // The counter is set to highest + offset; for example, highest 57 with offset -1 gives
            // 56.
            QVERIFY(q.exec(QStringLiteral("UPDATE mis.RunNo SET %1 = %2").arg(column).arg(highest + offset)));
            q.finish();
            dbconn::close(db);
        }
        const Run r = tool(dir.path(), {QStringLiteral("check"), QStringLiteral("DB_MIS1")});
        // check exits 0 when consistent and 2 when it finds a problem, and names mis.RunNo and the
        // column only in the second case.
        QCOMPARE(r.code, consistent ? 0 : 2);
        QCOMPARE(r.out.contains(QStringLiteral("mis.RunNo ") + column), !consistent);
    }

    void checkReportsMismatch()
    {
        QTemporaryDir dir;
        QCOMPARE(tool(dir.path(), {QStringLiteral("demo"), QStringLiteral("--quiet")}).code, 0);
        {
            QSqlDatabase db = budgetdb::openExisting(QStringLiteral("DB_MIS1"), dir.path(), nullptr, nullptr);
            // Adds 1 to Paid_Amt of the lowest Act_Id, which check must then report as a mismatch
            // in Paid_Amt with exit code 2.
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
        // Each request is refused with exit code 1, and standard error contains the given text.
        QTest::newRow("unknown command") << QStringList{QStringLiteral("drop")} << QStringLiteral("unknown command");
        QTest::newRow("no name") << QStringList{QStringLiteral("check")} << QStringLiteral("connection name");
        QTest::newRow("bad kind") << QStringList{QStringLiteral("create"), QStringLiteral("DB_MIS9"), QStringLiteral("--kind"),
                                                 QStringLiteral("other")}
                                  << QStringLiteral("--kind");
        QTest::newRow("bad scale") << QStringList{QStringLiteral("demo"), QStringLiteral("--scale"), QStringLiteral("0")}
                                   << QStringLiteral("--scale");
        // The directory is fresh and empty, so there is no database file to check.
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

// No GUI is needed: the tests run the tool as a separate process and read the databases through Qt
// SQL.
QTEST_GUILESS_MAIN(TstBudgetDbTool)
#include "tst_budgetdb_tool.moc"
