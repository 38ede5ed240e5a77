// Locks of spreadsheet programs beside a working copy: a lock that a crashed
// LibreOffice left on this machine is removed and the copy is filled; a live
// lock refuses the opening and says who holds the copy.
#include "fixture.h"
#include "foundation/testing/lockfiles.h"
#include "foundation/xlsx/filelock.h"
#include "reports/common/spreadsheetcomponent.h"

#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <pwd.h>
#include <unistd.h>

using xlsx::FileLock;

namespace {

// The login of the effective user, or empty when the password database has no entry. The lock rows
// use it as the holder's user name.
QString myLogin()
{
    const passwd *me = getpwuid(geteuid());
    return me ? QString::fromLocal8Bit(me->pw_name) : QString();
}

QString thisHost() { return QSysInfo::machineHostName(); }

} // namespace

// Each case writes a previous report and its lock into a fresh temporary folder, so the cases
// never see each other's locks. Only the template is shared, and initTestCase writes it once.
class TstFileLock : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_template;

private slots:
    // Fails the whole case up front when the user or host name is empty, since every lock row is
    // built from them.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_template = m_dir.filePath(QStringLiteral("template.xlsx"));
        QVERIFY(fixture::writeTemplate(m_template));
        QVERIFY(!myLogin().isEmpty());
        QVERIFY(!thisHost().isEmpty());
    }

    void fileOpen_data()
    {
        QTest::addColumn<QString>("lockName");
        QTest::addColumn<QByteArray>("lock");
        QTest::addColumn<bool>("held");      // a child process holds the working copy open
        QTest::addColumn<bool>("opened");    // the copy is filled and the lock is gone
        QTest::addColumn<QString>("holder"); // who the refusal names
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("heldHere");

        // The LibreOffice lock of work_p.xlsx. The Excel rows use "~$" names instead, one with the
        // first letters of the copy's name dropped.
        const QString lo = QStringLiteral(".~lock.work_p.xlsx#");
        const QString me = myLogin();
        // A lock naming this user and host, with nothing holding the copy, is stale: the opening
        // removes it, fills the copy and names nobody.
        QTest::newRow("stale: this machine, nothing holds the copy")
            << lo << lockfiles::libreOffice(QString(), me, thisHost()) << false << true << "" << "" << false;
        QTest::newRow("stale: this machine in capitals, own user name")
            << lo << lockfiles::libreOffice(QStringLiteral("สมชาย ใจดี"), me, thisHost().toUpper()) << false << true
            << "" << "" << false;
        // The same lock while a child process holds the copy open is live, and this is the only
        // row where heldHere is true.
        QTest::newRow("live: this machine, a process holds the copy")
            << lo << lockfiles::libreOffice(QString(), me, thisHost()) << true << false << me << thisHost() << true;
        QTest::newRow("live: another machine")
            << lo << lockfiles::libreOffice(QString(), QStringLiteral("somchai"), QStringLiteral("pc-finance-02"))
            << false << false << "somchai" << "pc-finance-02" << false;
        QTest::newRow("live: another machine, own user name")
            << lo << lockfiles::libreOffice(QStringLiteral("สมชาย ใจดี"), QStringLiteral("somchai"),
                                            QStringLiteral("pc-finance-02"))
            << false << false << "สมชาย ใจดี (somchai)" << "pc-finance-02" << false;
        // Backslash escapes in the lock's fields are undone. The holder reads as the full name
        // followed by the login in parentheses, as "Dr. Somchai, Jr. (somchai)" and host "pc;02"
        // show.
        QTest::newRow("live: escaped commas and semicolons")
            << lo << QByteArray("Dr. Somchai\\, Jr.,somchai,pc\\;02,15.12.2026 18:34,file:///home/somchai;") << false
            << false << "Dr. Somchai, Jr. (somchai)" << "pc;02" << false;
        // An empty lock names nobody, yet it still refuses the opening.
        QTest::newRow("live: a lock that names nobody") << lo << QByteArray() << false << false << "" << "" << false;
        QTest::newRow("live: Excel, Thai user name")
            << "~$work_p.xlsx" << lockfiles::excel(QStringLiteral("สมชาย")) << false << false << "สมชาย" << "" << false;
        QTest::newRow("live: Excel, short owner file name")
            << "~$rk_p.xlsx" << lockfiles::excel(QStringLiteral("Administrator")) << false << false << "Administrator" << ""
            << false;
    }

    void fileOpen()
    {
        QFETCH(QString, lockName);
        QFETCH(QByteArray, lock);
        QFETCH(bool, held);
        QFETCH(bool, opened);
        QFETCH(QString, holder);
        QFETCH(QString, host);
        QFETCH(bool, heldHere);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString copy = dir.filePath(QStringLiteral("work_p.xlsx"));
        const QString lockPath = dir.filePath(lockName);
        QVERIFY(lockfiles::write(copy, "the previous report"));
        QVERIFY(lockfiles::write(lockPath, lock));
        // The holder is started only in held rows; in the other rows it holds nothing.
        lockfiles::Holder holding;
        if (held)
            QVERIFY(holding.start(copy));

        SpreadsheetComponent sheet;
        std::optional<xlsx::OpenError> refusal;
        try {
            sheet.FILEOPEN(m_template, copy, QStringLiteral("Sheet1"), false);
        } catch (const xlsx::OpenError &e) {
            refusal = e;
        }
        // A refused opening must leave both the lock and the previous report's bytes. An accepted
        // opening has already removed the lock before any save.
        QCOMPARE(!refusal.has_value(), opened);
        QCOMPARE(QFile::exists(lockPath), !opened);
        if (opened) // the filled copy replaces the previous report when it is saved
            QVERIFY(sheet.SETVISIBLE(false));
        QFile written(copy);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll() == "the previous report", !opened);
        if (opened) {
            QVERIFY(sheet.workbook());
            return;
        }
        // Every refusal must be WorkingCopyOpen and carry the lock's path. Its program is told by
        // the "~$" prefix, and holder, host and heldHere must match the row.
        QCOMPARE(refusal->kind(), xlsx::OpenError::Kind::WorkingCopyOpen);
        const FileLock &why = refusal->lock();
        QCOMPARE(why.lockPath, lockPath);
        QCOMPARE(why.program, lockName.startsWith(QLatin1String("~$")) ? FileLock::Program::Excel
                                                                        : FileLock::Program::LibreOffice);
        QCOMPARE(why.holder(), holder);
        QCOMPARE(why.host, host);
        QCOMPARE(why.heldHere, heldHere);
    }

    // After the process that held the copy ends, the same lock is stale.
    void staleOnceTheHolderEnds()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString copy = dir.filePath(QStringLiteral("work_p.xlsx"));
        const QString lockPath = dir.filePath(QStringLiteral(".~lock.work_p.xlsx#"));
        QVERIFY(lockfiles::write(copy, "the previous report"));
        QVERIFY(lockfiles::write(lockPath, lockfiles::libreOffice(QString(), myLogin(), thisHost())));
        {
            lockfiles::Holder holding;
            QVERIFY(holding.start(copy));
            QVERIFY(xlsx::openByProcessHere(copy));
            // While the holder runs, the lock is live: clearStale keeps it and reports the copy as
            // locked.
            QVERIFY(FileLock::clearStale(copy).locked());
            QVERIFY(QFile::exists(lockPath));
        }
        // Once the holder's scope has ended, the copy is no longer open here, so clearStale
        // deletes the lock and lockFileOf finds none.
        QVERIFY(!xlsx::openByProcessHere(copy));
        QVERIFY(!FileLock::clearStale(copy).locked());
        QVERIFY(!QFile::exists(lockPath));
        QVERIFY(SpreadsheetComponent::lockFileOf(copy).isEmpty());
    }

    void thisMachine_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("same");
        const QString here = thisHost();
        // The first dot-separated label of the host name, for example "pc1" of "pc1.lab". It is
        // the whole name when the name has no dot.
        const QString first = here.section(QLatin1Char('.'), 0, 0);
        QTest::newRow("the same name") << here << true;
        QTest::newRow("in capitals") << here.toUpper() << true;
        QTest::newRow("the first label") << first << true;
        // A foreign domain after the first label counts as this machine only when this host's own
        // name has no dot. When the host name has a domain of its own, the two differ.
        QTest::newRow("with a domain") << first + QStringLiteral(".faculty.example.ac.th") << !here.contains('.');
        QTest::newRow("another machine") << here + QStringLiteral("-other") << false;
        // An empty host name is not this machine.
        QTest::newRow("none") << QString() << false;
    }

    void thisMachine()
    {
        QFETCH(QString, host);
        QFETCH(bool, same);
        QCOMPARE(xlsx::isThisMachine(host), same);
    }
};

QTEST_MAIN(TstFileLock)
#include "tst_filelock.moc"
