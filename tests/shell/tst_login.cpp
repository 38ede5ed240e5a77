// The login dialog against a real Operator table, and the log-off loop.
#include "foundation/passwordhash.h"
#include "db/setup.h"
#include "db/testing/testdb.h"
#include "foundation/dbaccess/db_keld1.h"
#include "foundation/dbaccess/sqlerrorguard.h"
#include "controls/questionbox.h"
#include "foundation/testing/scripted.h"
#include "shell/form_enterpassword.h"
#include "shell/mainmenu.h"
#include "shell/mainwindow.h"
#include "shell/sharedstate.h"

#include <QLabel>
#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QElapsedTimer>
#include <QTemporaryFile>
#include <cstdio>
#include <QtTest>
#include <sodium.h>
#include <unistd.h>

namespace {

// Text of the single Error box that every refused login shows; the tests compare it exactly, so
// the dialog's wording must match character for character.
const QString kWrong = QStringLiteral("รหัสผู้ใช้ หรือ รหัสผ่าน ไม่ถูกต้อง!");
// Text of the box shown first when the working folder holds no database; a user login then adds
// kWrong after it.
const QString kNoDb = QStringLiteral("ไม่สามารถติดต่อฐานข้อมูลได้!");

// Types into the login dialog and presses a button.
int typeAndPress(QDialog *d, const QString &user, const QString &password, const char *button)
{
    // The edits and the button are found by objectName, so the dialog must keep the names USER_ID,
    // PASSWORD, OK and CANCEL. The result is read after the click, so a click that leaves the
    // dialog open returns whatever result the dialog already held.
    d->findChild<QLineEdit *>(QStringLiteral("USER_ID"))->setText(user);
    d->findChild<QLineEdit *>(QStringLiteral("PASSWORD"))->setText(password);
    d->findChild<QPushButton *>(QString::fromLatin1(button))->click();
    return d->result();
}

// Like typeAndPress without typing: used for the question box and for cancelling, where the edits
// are left as they stand.
int press(QDialog *d, const char *button)
{
    d->findChild<QPushButton *>(QString::fromLatin1(button))->click();
    return d->result();
}

// Password hashes of the same kind with the smallest work factors, so that
// the many logins of the tests stay fast (the hash carries its own factors).
QString hashOf(const QString &password)
{
    // crypto_pwhash_str writes a NUL-terminated string that encodes its algorithm, salt and
    // limits, so passwordhash::verify can check these cheap hashes the same way as the program's
    // own. sodium_init must have run first, which initTestCase does.
    const QByteArray bytes = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    // On failure the hash is an empty QString, and the row then holds an empty password that no
    // login can match.
    if (crypto_pwhash_str(out, bytes.constData(), quint64(bytes.size()), crypto_pwhash_OPSLIMIT_MIN,
                          crypto_pwhash_MEMLIMIT_MIN) != 0)
        return QString();
    return QString::fromLatin1(out);
}

bool addOperator(const budgetdb::TestDb &db, const QString &id, const QString &password,
                 const QString &name, const QString &right)
{
    // Doubles each apostrophe and wraps the text in quotes, e.g. O'Rie becomes 'O''Rie', so ids,
    // names and rights with apostrophes insert as data.
    auto literal = [](QString t) { return QLatin1Char('\'') + t.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\''); };
    QString error;
    const bool ok = db.exec(QStringLiteral("DB_MIS1"),
                            QStringLiteral("insert into Operator (user_id, user_password, user_name, user_right) "
                                           "values (%1, %2, %3, %4)")
                                .arg(literal(id), literal(hashOf(password)), literal(name), literal(right)),
                            &error);
    // A failed insert is logged and reported as false, and fixture() then warns once for all four
    // operators.
    if (!ok)
        qWarning() << error;
    return ok;
}

// A login table as a site brings it from its earlier system: codes in a
// fixed-width column, passwords as plain text in a column of the Part's ten
// characters, no key.
bool makeSiteOperatorTable(const budgetdb::TestDb &db)
{
    QString error;
    // The table is dropped and made again in the site's shape; with && the create runs only after
    // the drop succeeded. char(5) pads short codes, so "7" reads back as "7" plus four blanks, and
    // varchar(10) caps the password text.
    const bool ok = db.exec(QStringLiteral("DB_MIS1"), QStringLiteral("drop table Operator"), &error)
                    && db.exec(QStringLiteral("DB_MIS1"),
                               QStringLiteral("create table Operator (user_id char(5) not null, user_password varchar(10),"
                                              " user_name varchar(50), user_right varchar(50))"),
                               &error);
    if (!ok)
        qWarning() << error;
    return ok;
}

QString literal(QString t)
{
    // Same quoting as in addOperator: it's me becomes 'it''s me'.
    return QLatin1Char('\'') + t.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

// The one row of the site's table: its code, the stored password text.
bool putSiteRow(const budgetdb::TestDb &db, const QString &id, const QString &stored)
{
    QString error;
    // Every row is deleted first, so the table holds exactly this one row and storedPassword's
    // select without a where clause reads it. The user name and the right '@' are fixed.
    const bool ok = db.exec(QStringLiteral("DB_MIS1"), QStringLiteral("delete from Operator"), &error)
                    && db.exec(QStringLiteral("DB_MIS1"),
                               QStringLiteral("insert into Operator (user_id, user_password, user_name, user_right)"
                                              " values (%1, %2, 'ผู้ใช้เดิม', '@')")
                                   .arg(literal(id), literal(stored)),
                               &error);
    if (!ok)
        qWarning() << error;
    return ok;
}

QString storedPassword(const budgetdb::TestDb &db)
{
    // Reads the single row left by putSiteRow; with more rows the value read is not defined.
    return db.scalar(QStringLiteral("DB_MIS1"), QStringLiteral("select user_password from Operator")).toString();
}

// What the program writes to the terminal while it lives: standard error
// (the file descriptor, where the database failures go) and the messages of
// qWarning and qCritical.
class TerminalOutput
{
public:
    // Standard error is flushed before the redirect so earlier buffered output reaches the real
    // terminal, not the capture file. If the temporary file cannot open, m_saved stays -1, nothing
    // is redirected and ok() is false.
    TerminalOutput()
    {
        std::fflush(stderr);
        if (m_file.open()) {
            m_saved = ::dup(STDERR_FILENO);
            ::dup2(m_file.handle(), STDERR_FILENO);
        }
        // The list is static because the handler below is a lambda without captures, which is
        // needed to convert it to a QtMessageHandler function pointer; clearing drops messages of
        // an earlier capture.
        messages().clear();
        m_previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
            // Only warnings, critical and fatal messages are kept; other kinds are dropped and the
            // previous handler is not called while the capture runs.
            if (type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg)
                messages() << text;
        });
    }
    // Restores standard error and the message handler even when a failing check leaves the scope
    // early.
    ~TerminalOutput() { stop(); }
    // Everything written since the start; ends the capture.
    QString text()
    {
        // Stopping first flushes standard error into the file and rewinds it, so readAll sees
        // everything written. Captured messages follow the file text, one "message: " line each.
        stop();
        QString out = QString::fromLocal8Bit(m_file.readAll());
        for (const QString &m : messages())
            out += QStringLiteral("message: ") + m + QLatin1Char('\n');
        return out;
    }
    // False only when the capture file could not be opened, in which case text() holds nothing
    // from standard error.
    bool ok() const { return m_saved >= 0; }

private:
    static QStringList &messages()
    {
        static QStringList list;
        return list;
    }
    void stop()
    {
        // m_stopped makes the restore run once, whether text() or the destructor comes first.
        if (m_stopped)
            return;
        m_stopped = true;
        qInstallMessageHandler(m_previous);
        // The flush must come before dup2 restores the descriptor, or buffered bytes would land on
        // the real terminal instead of the file.
        std::fflush(stderr);
        if (m_saved >= 0) {
            ::dup2(m_saved, STDERR_FILENO);
            ::close(m_saved);
        }
        // Rewinds to the start so text() reads what was written.
        m_file.seek(0);
    }
    QTemporaryFile m_file;
    // Copy of the original standard error descriptor; -1 when nothing was redirected.
    int m_saved = -1;
    bool m_stopped = false;
    // Handler that was installed before the capture, put back by stop().
    QtMessageHandler m_previous = nullptr;
};

// One login through the dialog; true when it succeeded.
bool logIn(const QString &user, const QString &password, QStringList *boxes = nullptr)
{
    // A fresh ScriptedSeams per call, so the box texts copied out belong to this login only. The
    // dialog is never shown; its answer comes from PASSWORDOK() after OK is pressed.
    ScriptedSeams ui;
    FORM_ENTERPASSWORD dlg(nullptr);
    typeAndPress(&dlg, user, password, "OK");
    if (boxes)
        *boxes = ui.boxes.texts();
    return dlg.PASSWORDOK();
}

} // namespace

class TstLogin : public QObject
{
    Q_OBJECT
private:
    // Hash of the administrator password, made once in initTestCase and put into the shared state
    // before each test by init.
    QString m_adminHash;
    // Shared fixture with the four test operators, kept while consecutive tests use the same
    // backend.
    std::unique_ptr<budgetdb::TestDb> m_db;
    // Fixture whose Operator table has the site's shape; kept per backend like m_db.
    std::unique_ptr<budgetdb::TestDb> m_site;

    // One database per backend whose Operator is a site's table, brought to
    // the current schema with the set-up tool's upgrade.
    budgetdb::TestDb *siteFixture(int backend)
    {
        // The data rows list every SQLite row before the PostgreSQL ones, so each backend's
        // database is built once per run of a test function.
        if (m_site && m_site->backend() == backend)
            return m_site.get();
        // The old database is destroyed before the new one is made, so only one site database
        // exists at a time.
        m_site.reset();
        m_site = std::make_unique<budgetdb::TestDb>(budgetdb::TestDb::Backend(backend), budgetdb::TestDb::Empty);
        // When the backend is not available the TestDb is still returned; the caller's
        // BUDGETDB_REQUIRE handles it.
        if (m_site->ok()) {
            m_site->dropAtEnd();
            QStringList steps;
            QString error;
            // The upgrade run here widens the site's password column, so on both backends a
            // plain-text login in plainTextPasswords stores its hash at once, unlike in
            // narrowPasswordColumn.
            if (!makeSiteOperatorTable(*m_site)
                || !budgetdb::upgradeDatabase(QStringLiteral("DB_MIS1"), m_site->workdir(), budgetdb::Kind::Year, false,
                                              &steps, &error))
                qWarning() << "could not make the site's table:" << error;
        }
        return m_site.get();
    }

    // One database with the test operators per backend, shared by the tests.
    budgetdb::TestDb *fixture(int backend)
    {
        if (m_db && m_db->backend() == backend)
            return m_db.get();
        m_db.reset();
        m_db = std::make_unique<budgetdb::TestDb>(budgetdb::TestDb::Backend(backend),
                                                  budgetdb::TestDb::Empty);
        if (m_db->ok()) {
            // Each operator covers a case: blanks around a name, an apostrophe in a password,
            // blanks around a right, an id to type in lower case, and an apostrophe in an id with
            // an empty right.
            const bool ok = addOperator(*m_db, "10001", "secret1", "  สมชาย ใจดี  ", "@")
                            && addOperator(*m_db, "7", "pa'ss", "สมหญิง", " ABC ")
                            && addOperator(*m_db, "AB001", "x", "ทดสอบ", "R")
                            && addOperator(*m_db, "O'Rie", "x", "โอรี", "");
            // A failed insert does not stop the fixture; the login tests then fail on their
            // comparisons.
            if (!ok)
                qWarning("could not add the test operators");
        }
        return m_db.get();
    }

private slots:
    void initTestCase()
    {
        // libsodium must be initialised before hashOf and the crypto_pwhash calls.
        QVERIFY(sodium_init() >= 0);
        // The administrator password holds both an apostrophe and a blank, so its check must take
        // it as typed.
        m_adminHash = hashOf(QStringLiteral("adm'in 1"));
    }
    void cleanupTestCase()
    {
        // Destroys both fixtures before the application ends; only the site fixture was marked
        // with dropAtEnd.
        m_db.reset();
        m_site.reset();
    }
    void init()
    {
        // Each test starts from a reset shared state, and then gets the administrator hash.
        shell::resetSharedState();
        shell::state().adminPasswordHash = m_adminHash;
    }

    void login_data()
    {
        QTest::addColumn<int>("backend");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("success");
        QTest::addColumn<QString>("userId");
        QTest::addColumn<QString>("userName");
        QTest::addColumn<QString>("userRight");
        // A right of '@' and the administrator both come back as fifty asterisks.
        const QString all(50, QLatin1Char('*'));
        const int lite = budgetdb::TestDb::SQLite;
        const int pg = budgetdb::TestDb::PostgreSQL;
        for (int b : {lite, pg}) {
            const char *tag = b == lite ? "sqlite: " : "postgresql: ";
            auto row = [&](const char *name) -> QTestData & { return QTest::newRow((QByteArray(tag) + name).constData()); };
            // The stored name has blanks at both ends and the expected name has none, so the login
            // trims what it reads.
            row("user with all rights") << b << "10001" << "secret1" << true << "10001" << "สมชาย ใจดี" << all;
            // Blanks typed around code and password are dropped; the right " ABC " comes back as
            // "ABC".
            row("blanks around code and password") << b << " 7 " << " pa'ss " << true << "7" << "สมหญิง" << "ABC";
            // PostgreSQL stores codes upper case (a trigger per table).
            row("apostrophe in a stored code") << b << "O'Rie" << "x" << true << (b == pg ? "O'RIE" : "O'Rie")
                                               << "โอรี" << "";
            // "ab001" finds the row stored as "AB001", so the code lookup ignores case on both
            // backends.
            row("code in other case") << b << "ab001" << "x" << true << "AB001" << "ทดสอบ" << "R";
            // Refused logins and the administrator run on SQLite only; PostgreSQL runs just the
            // four successful rows above.
            if (b == pg)
                continue;
            row("wrong password") << b << "10001" << "secret2" << false << "" << "" << "";
            row("unknown code") << b << "19999" << "secret1" << false << "" << "" << "";
            // An apostrophe in the code or the password must not change the query: "'or'" and "'
            // or '" are refused like any wrong entry.
            row("apostrophe in code") << b << "'or'" << "secret1" << false << "" << "" << "";
            row("apostrophe in password") << b << "10001" << "' or '" << false << "" << "" << "";
            row("password of another user") << b << "7" << "secret1" << false << "" << "" << "";
            // No row of the fixture has code 00000; this login is checked against
            // state().adminPasswordHash.
            row("administrator") << b << "00000" << "adm'in 1" << true << "00000" << "Administrator" << all;
            row("administrator, blanks around password") << b << "00000" << " adm'in 1 " << true << "00000" << "Administrator" << all;
            row("administrator, wrong password") << b << "00000" << "admin" << false << "" << "" << "";
        }
    }
    void login()
    {
        QFETCH(int, backend);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(bool, success);
        QFETCH(QString, userId);
        QFETCH(QString, userName);
        QFETCH(QString, userRight);
        BUDGETDB_REQUIRE(*fixture(backend));
        ScriptedSeams ui;
        // A marker value, so a refused login can be shown to leave the user code untouched.
        shell::state().gcUserId = QStringLiteral("before");

        FORM_ENTERPASSWORD dlg(nullptr);
        typeAndPress(&dlg, user, password, "OK");

        QCOMPARE(dlg.PASSWORDOK(), success);
        if (success) {
            QCOMPARE(dlg.result(), int(QDialog::Accepted));
            QVERIFY(ui.boxes.shown.isEmpty());
            QCOMPARE(shell::state().gcUserId, userId);
            QCOMPARE(shell::state().gcUserName, userName);
            QCOMPARE(shell::state().gcUserRight, userRight);
        } else {
            // Exactly one box, the wrong-login text, and nothing else.
            QCOMPARE(ui.boxes.texts(), QStringList{kWrong});
            QCOMPARE(ui.boxes.shown.first().kind, seam::BoxKind::Error);
            QCOMPARE(shell::state().gcUserId, QStringLiteral("before"));
            // The dialog stays open with both edits as typed.
            QCOMPARE(dlg.USER_ID(), user);
            QCOMPARE(dlg.PASSWORD(), password);
        }
    }

    // A site's Operator rows hold their passwords as plain text. Such a row
    // logs in with its password, compared as typed (blanks at both ends
    // dropped, case as it stands), and its text is replaced by the hash at
    // once; hashed rows log in as before. A hash typed in as the password
    // never logs in.
    void plainTextPasswords_data()
    {
        QTest::addColumn<int>("backend");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("stored");   // "#" + password: the hash of that password
        QTest::addColumn<QString>("password"); // as typed
        QTest::addColumn<bool>("success");
        // Marker for a stored hash: the test replaces it with a fresh hash of "s3cret".
        const QString hashed = QStringLiteral("#s3cret");
        for (int b : {int(budgetdb::TestDb::SQLite), int(budgetdb::TestDb::PostgreSQL)}) {
            const char *tag = b == budgetdb::TestDb::SQLite ? "sqlite: " : "postgresql: ";
            auto row = [&](const char *name) -> QTestData & { return QTest::newRow((QByteArray(tag) + name).constData()); };
            row("plain text") << b << "10001" << "s3cret" << "s3cret" << true;
            row("code shorter than its column") << b << "7" << "s3cret" << "s3cret" << true;
            row("blanks around the typed password") << b << "10001" << "s3cret" << "  s3cret " << true;
            // Trailing blanks fill the stored text to the column's ten characters; the comparison
            // drops them.
            row("blanks after the stored password") << b << "10001" << "s3cret    " << "s3cret" << true;
            // A password that fills the ten-character column exactly.
            row("ten characters") << b << "10001" << "abcdefghij" << "abcdefghij" << true;
            row("apostrophe") << b << "10001" << "it's me" << "it's me" << true;
            row("Thai") << b << "10001" << "รหัสลับ" << "รหัสลับ" << true;
            row("other case") << b << "10001" << "s3cret" << "S3CRET" << false;
            row("wrong password") << b << "10001" << "s3cret" << "s3cre" << false;
            row("blank inside") << b << "10001" << "s3 cret" << "s3cret" << false;
            // An empty stored password never logs in, not even with an empty typed one.
            row("empty stored password") << b << "10001" << "" << "" << false;
            row("hashed") << b << "10001" << hashed << "s3cret" << true;
            row("hashed, wrong password") << b << "10001" << hashed << "s3cre" << false;
            // "=hash" stands for typing the stored hash text itself as the password.
            row("hashed, its hash typed in") << b << "10001" << hashed << "=hash" << false;
        }
    }
    void plainTextPasswords()
    {
        QFETCH(int, backend);
        QFETCH(QString, user);
        QFETCH(QString, stored);
        QFETCH(QString, password);
        QFETCH(bool, success);
        budgetdb::TestDb *db = siteFixture(backend);
        BUDGETDB_REQUIRE(*db);
        // A fresh hash with its own salt is made for each row that asks for one.
        if (stored.startsWith(QLatin1Char('#')))
            stored = hashOf(stored.mid(1));
        if (password == QLatin1String("=hash"))
            password = stored;
        // The row is rewritten for each data row, so one row's replaced hash does not carry into
        // the next.
        QVERIFY(putSiteRow(*db, user, stored));
        shell::state().gcUserId = QStringLiteral("before");
        QStringList boxes;
        QCOMPARE(logIn(user, password, &boxes), success);
        const QString after = storedPassword(*db);
        // A refused login must write nothing: the row keeps exactly the text it held.
        if (!success) {
            QCOMPARE(boxes, QStringList{kWrong});
            QCOMPARE(shell::state().gcUserId, QStringLiteral("before"));
            QCOMPARE(after, stored); // nothing written
            return;
        }
        QVERIFY(boxes.isEmpty());
        // Trimmed because char(5) pads the code, e.g. "7" comes back with four blanks after it.
        QCOMPARE(shell::state().gcUserId.trimmed(), user);
        QCOMPARE(shell::state().gcUserName, QStringLiteral("ผู้ใช้เดิม"));
        // hashOf's output starts with "$argon2", which tells a row that already held a hash.
        if (stored.startsWith(QLatin1String("$argon2"))) {
            QCOMPARE(after, stored); // a hash stays as it was
        } else {
            // The plain text is gone; a hash of the password stands instead.
            QVERIFY2(after.startsWith(QLatin1String("$argon2id$")), qPrintable(after));
            // The hash is of the trimmed password, e.g. "  s3cret " is stored as the hash of
            // "s3cret".
            QVERIFY(passwordhash::verify(password.trimmed(), after));
            // Still one row: the hash replaced the text in place rather than adding a row.
            QCOMPARE(db->scalar(QStringLiteral("DB_MIS1"), QStringLiteral("select count(*) from Operator")).toInt(), 1);
        }
        // The next login checks the hash.
        QVERIFY(logIn(user, password));
        QVERIFY(!logIn(user, QStringLiteral("s3cre")));
    }

    // The hash replaces the plain text only while the row still holds the
    // text that the login compared: a password changed meanwhile stays.
    void plainTextReplacedOnlyWhileStored_data()
    {
        QTest::addColumn<int>("backend");
        QTest::newRow("sqlite") << int(budgetdb::TestDb::SQLite);
        QTest::newRow("postgresql") << int(budgetdb::TestDb::PostgreSQL);
    }
    void plainTextReplacedOnlyWhileStored()
    {
        QFETCH(int, backend);
        budgetdb::TestDb *db = siteFixture(backend);
        BUDGETDB_REQUIRE(*db);
        // The row holds "n3w" while the replace below is told that the login read "old".
        QVERIFY(putSiteRow(*db, QStringLiteral("10001"), QStringLiteral("n3w")));
        DB_MIS1 conn;
        // The login read "old", someone set "n3w" since.
        QVERIFY(!shell::replacePlainTextPassword(conn, QStringLiteral("10001"), QStringLiteral("old"),
                                                 QStringLiteral("old")));
        QCOMPARE(storedPassword(*db), QStringLiteral("n3w"));
        // With the text the row really holds, the replace succeeds and the row then verifies
        // against "n3w".
        QVERIFY(shell::replacePlainTextPassword(conn, QStringLiteral("10001"), QStringLiteral("n3w"),
                                                QStringLiteral("n3w")));
        QVERIFY(passwordhash::verify(QStringLiteral("n3w"), storedPassword(*db)));
    }

    // A site's password column of ten characters cannot hold a hash on
    // PostgreSQL: the login still succeeds, the row keeps its text and
    // nothing is written to the terminal, at every login, until the set-up
    // tool's upgrade widens the column; the next login then stores the hash.
    // SQLite keeps a text whole whatever the declared width: the hash goes
    // in at once.
    void narrowPasswordColumn_data()
    {
        QTest::addColumn<int>("backend");
        QTest::newRow("sqlite") << int(budgetdb::TestDb::SQLite);
        QTest::newRow("postgresql") << int(budgetdb::TestDb::PostgreSQL);
    }
    void narrowPasswordColumn()
    {
        QFETCH(int, backend);
        const bool pg = backend == budgetdb::TestDb::PostgreSQL;
        // Its own database, not the site fixture, so no upgrade has widened the password column
        // yet.
        budgetdb::TestDb db(budgetdb::TestDb::Backend(backend), budgetdb::TestDb::Empty);
        BUDGETDB_REQUIRE(db);
        db.dropAtEnd();
        QVERIFY(makeSiteOperatorTable(db));
        QVERIFY(putSiteRow(db, QStringLiteral("10001"), QStringLiteral("s3cret")));
        {
            DB_MIS1 conn;
            // PostgreSQL reports the declared width 10; SQLite gives 0.
            QCOMPARE(shell::passwordColumnWidth(conn), pg ? 10 : 0);
        }
        // PostgreSQL logs in twice to show that the failed write stays silent at every login;
        // SQLite once, since its first login already stores the hash.
        for (int login = 1; login <= (pg ? 2 : 1); ++login) {
            dbaccess::SqlErrorGuard guard;
            // Guard and capture are made inside the loop, so each login's terminal output is
            // checked on its own.
            TerminalOutput terminal;
            QVERIFY(terminal.ok());
            QStringList boxes;
            const bool loggedIn = logIn(QStringLiteral("10001"), QStringLiteral("s3cret"), &boxes);
            // Empty means no database error and no warning reached the terminal during this login.
            QCOMPARE(terminal.text(), QString());
            QVERIFY(loggedIn);
            QVERIFY(boxes.isEmpty());
            QCOMPARE(shell::state().gcUserName, QStringLiteral("ผู้ใช้เดิม"));
        }
        if (!pg) {
            QVERIFY(passwordhash::verify(QStringLiteral("s3cret"), storedPassword(db)));
            return;
        }
        // On PostgreSQL the narrow column still holds the plain text after both logins.
        QCOMPARE(storedPassword(db), QStringLiteral("s3cret"));

        QStringList steps;
        QString error;
        // This run must list exactly one step naming Operator.user_password.
        QVERIFY2(budgetdb::upgradeDatabase(QStringLiteral("DB_MIS1"), db.workdir(), budgetdb::Kind::Year, true, &steps,
                                           &error),
                 qPrintable(error));
        QVERIFY2(steps.filter(QStringLiteral("Operator.user_password")).size() == 1, qPrintable(steps.join('\n')));
        QVERIFY2(budgetdb::upgradeDatabase(QStringLiteral("DB_MIS1"), db.workdir(), budgetdb::Kind::Year, false, &steps,
                                           &error),
                 qPrintable(error));
        // The name is compared in lower case because PostgreSQL folds unquoted table names. The
        // width is 128 after the second run.
        QCOMPARE(db.scalar(QStringLiteral("DB_MIS1"),
                           QStringLiteral("select character_maximum_length from information_schema.columns"
                                          " where table_name = 'operator' and column_name = 'user_password'"))
                     .toInt(),
                 128);
        // Widening the column leaves the stored text as it was; only the next login replaces it.
        QCOMPARE(storedPassword(db), QStringLiteral("s3cret"));
        {
            DB_MIS1 conn;
            QCOMPARE(shell::passwordColumnWidth(conn), 128);
        }
        {
            dbaccess::SqlErrorGuard guard;
            TerminalOutput terminal;
            const bool loggedIn = logIn(QStringLiteral("10001"), QStringLiteral("s3cret"));
            QCOMPARE(terminal.text(), QString());
            QVERIFY(loggedIn);
        }
        QVERIFY(passwordhash::verify(QStringLiteral("s3cret"), storedPassword(db)));
        // Once current, the upgrade finds nothing more to do for it.
        QVERIFY2(budgetdb::upgradeDatabase(QStringLiteral("DB_MIS1"), db.workdir(), budgetdb::Kind::Year, true, &steps,
                                           &error),
                 qPrintable(error));
        QVERIFY2(steps.filter(QStringLiteral("Operator")).isEmpty(), qPrintable(steps.join('\n')));
    }

    void programHashes()
    {
        // As the program (and the set-up tool) makes them: salted, verifiable.
        const QString a = passwordhash::hash(QStringLiteral("รหัส'1"));
        const QString b = passwordhash::hash(QStringLiteral("รหัส'1"));
        // Two hashes of the same password differ because each gets its own salt, yet both verify.
        QVERIFY(a.startsWith(QStringLiteral("$argon2id$")));
        QVERIFY(a != b);
        QVERIFY(passwordhash::verify(QStringLiteral("รหัส'1"), a));
        QVERIFY(!passwordhash::verify(QStringLiteral("รหัส'2"), a));
        // A password compared with itself as the stored text never verifies, and neither does an
        // empty pair.
        QVERIFY(!passwordhash::verify(QStringLiteral("รหัส'1"), QStringLiteral("รหัส'1")));
        QVERIFY(!passwordhash::verify(QString(), QString()));
        // A hash is never taken for a password kept as plain text.
        QVERIFY(!passwordhash::isPlainText(a));
        QVERIFY(!passwordhash::matchesPlainText(a, a));
        QVERIFY(!passwordhash::matchesPlainText(a.left(10), a));
        // Trailing blanks do not count: twelve characters ending in blanks are plain text, eleven
        // letters are not, and blanks alone are not.
        QVERIFY(passwordhash::isPlainText(QStringLiteral("abcdefghij  ")));
        QVERIFY(!passwordhash::isPlainText(QStringLiteral("abcdefghijk")));
        QVERIFY(!passwordhash::isPlainText(QStringLiteral("   ")));
    }

    void loginRule_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("taken");
        QTest::newRow("ten characters") << QStringLiteral("abcdefghij") << true;
        // Ten Thai characters also fill the ten-character edit.
        QTest::newRow("ten Thai characters") << QStringLiteral("รหัสผ่านดี") << true;
        QTest::newRow("a blank inside") << QStringLiteral("adm'in 1") << true;
        QTest::newRow("eleven characters") << QStringLiteral("abcdefghijk") << false;
        QTest::newRow("leading blank") << QStringLiteral(" abc") << false;
        QTest::newRow("trailing blank") << QStringLiteral("abc ") << false;
        QTest::newRow("empty") << QString() << false;
    }
    // A password can be set only when the login can take it as typed: its
    // edit holds ten characters and the login trims what it reads.
    void loginRule()
    {
        QFETCH(QString, password);
        QFETCH(bool, taken);
        // An empty refusal text means the password is accepted.
        QCOMPARE(passwordhash::loginRuleRefusal(password).isEmpty(), taken);
        if (taken) {
            FORM_ENTERPASSWORD dlg;
            auto *edit = dlg.findChild<QLineEdit *>(QStringLiteral("PASSWORD"));
            QVERIFY(edit);
            // setText cuts text longer than the edit's maximum length, so reading back the same
            // trimmed text shows that the edit and the login take the password whole.
            edit->setText(password);
            QCOMPARE(dlg.PASSWORD().trimmed(), password);
        }
    }

    // An unknown user code costs a hash check too, against a hash that no
    // password matches, so that its answer does not tell the code is unknown.
    void unknownCodesCostAHashCheck()
    {
        // The hash checked for unknown codes takes the work of the program's
        // own hashes: same algorithm and limits, so the same time.
        const QByteArray none = passwordhash::noneHash().toLatin1();
        const QByteArray own = passwordhash::hash(QStringLiteral("secret1")).toLatin1();
        QVERIFY(sodium_init() >= 0);
        // crypto_pwhash_str_needs_rehash returns 0 only when a hash was made with exactly these
        // limits, so both hashes have the same cost.
        QCOMPARE(crypto_pwhash_str_needs_rehash(own.constData(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                                crypto_pwhash_MEMLIMIT_INTERACTIVE),
                 0);
        QCOMPARE(crypto_pwhash_str_needs_rehash(none.constData(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                                crypto_pwhash_MEMLIMIT_INTERACTIVE),
                 0);
        QVERIFY(none.startsWith("$argon2id$"));
        QElapsedTimer t;
        t.start();
        // The result of verifyNone is not used; only the time is measured.
        passwordhash::verifyNone(QStringLiteral("secret1"));
        const qint64 unknownMs = t.restart();
        passwordhash::verify(QStringLiteral("secret1"), passwordhash::hash(QStringLiteral("other")));
        // The times are printed for reading and never compared, so a slow machine cannot fail this
        // test.
        qInfo("hash check for an unknown code: %lld ms; for a known one: about %lld ms (with hashing)", unknownMs,
              t.elapsed());
    }

    void emptyCodeDoesNothing_data()
    {
        QTest::addColumn<QString>("user");
        QTest::newRow("empty") << QString();
        QTest::newRow("blanks") << QStringLiteral("   ");
    }
    void emptyCodeDoesNothing()
    {
        QFETCH(QString, user);
        ScriptedSeams ui;
        FORM_ENTERPASSWORD dlg(nullptr);
        // Shown so that isVisible can prove the empty or blank code left the dialog open, with no
        // box shown.
        dlg.show();
        typeAndPress(&dlg, user, QStringLiteral("x"), "OK");
        QVERIFY(dlg.isVisible());
        QVERIFY(!dlg.PASSWORDOK());
        QVERIFY(ui.boxes.shown.isEmpty());
    }

    void withoutDatabase_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("adminHashSet");
        QTest::addColumn<QStringList>("boxes");
        QTest::newRow("user: both boxes") << "10001" << "secret1" << true << QStringList{kNoDb, kWrong};
        QTest::newRow("administrator still works") << "00000" << "adm'in 1" << true << QStringList{};
        QTest::newRow("administrator without a hash set") << "00000" << "" << false << QStringList{kWrong};
    }
    void withoutDatabase()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(bool, adminHashSet);
        QFETCH(QStringList, boxes);
        QTemporaryDir empty; // a working folder without any database
        const QString home = QDir::currentPath();
        // The working folder is switched to an empty temporary one before the dialog is made.
        QDir::setCurrent(empty.path());
        if (!adminHashSet)
            shell::state().adminPasswordHash.clear();
        ScriptedSeams ui;
        FORM_ENTERPASSWORD dlg(nullptr);
        typeAndPress(&dlg, user, password, "OK");
        // Restored before any check, because a failing QCOMPARE returns at once and would leave
        // the working folder changed for later tests.
        QDir::setCurrent(home);
        QCOMPARE(ui.boxes.texts(), boxes);
        QCOMPARE(dlg.PASSWORDOK(), boxes.isEmpty());
        // A failed attempt must not create an empty SQLite file in the working folder.
        QVERIFY(!QFile::exists(empty.filePath(QStringLiteral("data/DB_MIS1.sqlite"))));
    }

    void cancelAndLooks()
    {
        ScriptedSeams ui;
        FORM_ENTERPASSWORD dlg(nullptr);
        QCOMPARE(dlg.windowTitle(), QStringLiteral("บันทึกรหัสผู้ใช้ และรหัสผ่าน"));
        QCOMPARE(dlg.findChild<QLabel *>(QStringLiteral("FIXEDTEXT1"))->text(), QStringLiteral("รหัสผู้ใช้"));
        QCOMPARE(dlg.findChild<QLabel *>(QStringLiteral("FIXEDTEXT2"))->text(), QStringLiteral("รหัสผ่าน"));
        QCOMPARE(dlg.findChild<QPushButton *>(QStringLiteral("OK"))->text(), QStringLiteral("ตกลง"));
        QCOMPARE(dlg.findChild<QPushButton *>(QStringLiteral("CANCEL"))->text(), QStringLiteral("ยกเลิก"));
        auto *userEdit = dlg.findChild<QLineEdit *>(QStringLiteral("USER_ID"));
        auto *passwordEdit = dlg.findChild<QLineEdit *>(QStringLiteral("PASSWORD"));
        // The edit limits match the site's char(5) code and varchar(10) password columns.
        QCOMPARE(userEdit->maxLength(), 5);
        QCOMPARE(passwordEdit->maxLength(), 10);
        QCOMPARE(passwordEdit->echoMode(), QLineEdit::Password);
        QVERIFY(userEdit->text().isEmpty() && passwordEdit->text().isEmpty());
        QCOMPARE(dlg.palette().color(QPalette::Window), QColor(128, 255, 255));
        // Cancel with valid administrator credentials logs nobody in and shows no box.
        typeAndPress(&dlg, QStringLiteral("00000"), QStringLiteral("adm'in 1"), "CANCEL");
        QVERIFY(!dlg.PASSWORDOK());
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        QVERIFY(ui.boxes.shown.isEmpty());
    }

    void readOnlyFlagAtLogin_data()
    {
        QTest::addColumn<QString>("year");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("user in past year") << "2561" << "10001" << "secret1" << true;
        QTest::newRow("user in current year") << "2562" << "10001" << "secret1" << false;
        QTest::newRow("administrator in past year") << "2561" << "00000" << "adm'in 1" << false;
    }
    void readOnlyFlagAtLogin()
    {
        QFETCH(QString, year);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(bool, readOnly);
        BUDGETDB_REQUIRE(*fixture(budgetdb::TestDb::SQLite));
        ScriptedSeams ui;
        // The administrator chose the year before logging off.
        shell::state().gcBudgetYear = year;
        // Set to the opposite of the expected value, so the login must write the flag itself.
        shell::state().glYearReadOnly = !readOnly;
        FORM_ENTERPASSWORD dlg(nullptr);
        typeAndPress(&dlg, user, password, "OK");
        QVERIFY(dlg.PASSWORDOK());
        QCOMPARE(shell::state().glYearReadOnly, readOnly);
        QCOMPARE(shell::state().gcBudgetYear, year);
    }

    void logOffLoop()
    {
        BUDGETDB_REQUIRE(*fixture(budgetdb::TestDb::SQLite));
        ScriptedSeams ui;
        MAINWINDOW w;
        w.show();
        shell::setWorkingBudgetYear(QStringLiteral("2561"));
        const QString caption = QStringLiteral("โปรแกรมควบคุมระบบงบประมาณ Tarvolunex V1.0 (029) QK ปีงบประมาณ 2561");
        QStringList captions;
        // Cancel the login, Cancel the question, then log in as a user.
        ui.modal.expect([&](QDialog *d) { captions << w.windowTitle(); return press(d, "CANCEL"); });
        ui.modal.expect([&](QDialog *d) {
            auto *box = qobject_cast<OKCANCELBOX *>(d);
            if (box)
                captions << box->question();
            // Cancel rejects the question, so the handler returns 0 and the log-off loop shows the
            // login again.
            return press(d, "CANCEL") == QDialog::Accepted ? 1 : 0;
        });
        ui.modal.expect([&](QDialog *d) {
            captions << w.windowTitle();
            return typeAndPress(d, QStringLiteral("10001"), QStringLiteral("secret1"), "OK");
        });
        w.mainMenu()->action(22646)->trigger();
        // Three modal dialogs in this order; the question box comes only after a cancelled login.
        QCOMPARE(ui.modal.shownClasses,
                 (QStringList{"FORM_ENTERPASSWORD", "OKCANCELBOX", "FORM_ENTERPASSWORD"}));
        QCOMPARE(captions, (QStringList{caption, QStringLiteral("ต้องการออกจากโปรแกรม หรือไม่?"), caption}));
        // The title gains two blanks, "Login By " and the trimmed user name.
        QCOMPARE(w.windowTitle(), caption + QStringLiteral("  Login By สมชาย ใจดี"));
        QVERIFY(w.isVisible());
        QCOMPARE(shell::state().gcUserId, QStringLiteral("10001"));
        QCOMPARE(shell::state().gcBudgetYear, QStringLiteral("2561")); // kept over the log-off
        // The user logged in while the working year is 2561, so the year is read-only, as in
        // readOnlyFlagAtLogin.
        QVERIFY(shell::state().glYearReadOnly);

        // Log off again and in as the administrator.
        ui.modal.expect([&](QDialog *d) {
            return typeAndPress(d, QStringLiteral("00000"), QStringLiteral("adm'in 1"), "OK");
        });
        w.mainMenu()->action(22646)->trigger();
        QCOMPARE(w.windowTitle(), caption + QStringLiteral("  Login By Administrator"));
        QVERIFY(!shell::state().glYearReadOnly);

        // Cancel the login, OK in the question: the program ends.
        ui.modal.expect([&](QDialog *d) { return press(d, "CANCEL"); });
        // OK in the question accepts it; the handler returns 1 and the main window is hidden.
        ui.modal.expect([&](QDialog *d) { return press(d, "OK") == QDialog::Accepted ? 1 : 0; });
        w.mainMenu()->action(22646)->trigger();
        QVERIFY(!w.isVisible());
        // The name of the last logged-in user stays in the shared state after the window is
        // hidden.
        QCOMPARE(shell::state().gcUserName, QStringLiteral("Administrator"));
    }
};

// Builds the test program with the application object that the dialogs and the main window need.
QTEST_MAIN(TstLogin)
#include "tst_login.moc"
