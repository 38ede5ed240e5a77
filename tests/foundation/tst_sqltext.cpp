/*
 * Checks the SQL literal helpers in two ways. The first is a table of values giving the literal
 * QZ_SQLSTRING must make and the plain text QZ_STRINGSQL must give back. The second is a round
 * trip through a real database: each literal is inserted, matched in a WHERE clause and read back.
 * The round trip runs on SQLite in a temporary folder, and on PostgreSQL only when BUDGET_PG_HOST
 * names a host. Each row opens a connection under one fixed name and removes it at the end, so the
 * next row can add it again.
 */
#include "foundation/sqltext.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

class TstSqlText : public QObject
{
    Q_OBJECT
private slots:
    void sqlString_data();
    void sqlString();
    void literalsReadBack_data();
    void literalsReadBack();
};

void TstSqlText::sqlString_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("literal");
    QTest::addColumn<QString>("plain");
    QTest::newRow("plain") << QVariant(QStringLiteral("abc")) << "'abc'" << "abc";
    // Each apostrophe is doubled inside the quotes: "It's" becomes 'It''s', and two apostrophes in
    // a row become four.
    QTest::newRow("apostrophe") << QVariant(QStringLiteral("It's")) << "'It''s'" << "It's";
    QTest::newRow("two apostrophes") << QVariant(QStringLiteral("a''b")) << "'a''''b'" << "a''b";
    // An empty text gives two bare quotes, but a QVariant with no value gives a quoted single
    // space. Both give back an empty plain text.
    QTest::newRow("empty text") << QVariant(QString()) << "''" << "";
    QTest::newRow("no value") << QVariant() << "' '" << "";
    QTest::newRow("thai") << QVariant(QStringLiteral("คณะวิทยาศาสตร์")) << "'คณะวิทยาศาสตร์'"
                          << "คณะวิทยาศาสตร์";
    QTest::newRow("injection") << QVariant(QStringLiteral("x'; DELETE FROM t; --"))
                               << "'x''; DELETE FROM t; --'" << "x'; DELETE FROM t; --";
    // The NUL character is left out of the literal ('ab') yet kept in the plain text.
    QTest::newRow("nul dropped") << QVariant(QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b"))
                                 << "'ab'" << QString(QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b"));
    // Values that are not text go through their text form and are quoted like any text, a date as
    // year-month-day.
    QTest::newRow("number") << QVariant(12.5) << "'12.5'" << "12.5";
    QTest::newRow("date") << QVariant(QDate(2019, 1, 5)) << "'2019-01-05'" << "2019-01-05";
}

void TstSqlText::sqlString()
{
    QFETCH(QVariant, value);
    QFETCH(QString, literal);
    QFETCH(QString, plain);
    QCOMPARE(QZ_SQLSTRING(value), literal);
    QCOMPARE(QZ_STRINGSQL(value), plain);
}

void TstSqlText::literalsReadBack_data()
{
    QTest::addColumn<QString>("driver");
    QTest::addColumn<QString>("text");
    // Each text mixes quotes with SQL syntax, a backslash or Thai letters. A literal that let any
    // of them out of its quotes would change the statement or the text read back. Each text is
    // tried on both drivers.
    const QStringList texts{QStringLiteral("'It''s' '"), QStringLiteral("x' -- "),
                            QStringLiteral("'); DROP TABLE t; SELECT ('"),
                            QStringLiteral("C:\\report\\'"), QStringLiteral("ครุภัณฑ์ 'พิเศษ'")};
    for (const QString &driver : {QStringLiteral("QSQLITE"), QStringLiteral("QPSQL")})
        for (const QString &t : texts)
            QTest::addRow("%s %s", qPrintable(driver), qPrintable(t)) << driver << t;
}

// What the literal makes the database see is exactly the text, nothing more.
void TstSqlText::literalsReadBack()
{
    QFETCH(QString, driver);
    QFETCH(QString, text);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString name = QStringLiteral("sqltext");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(driver, name);
        if (driver == u"QPSQL") {
            const QString host = qEnvironmentVariable("BUDGET_PG_HOST");
            if (host.isEmpty()) {
                // The handle is dropped and the name removed before QSKIP returns, so a skipped
                // row leaves no connection under that name.
                db = QSqlDatabase();
                QSqlDatabase::removeDatabase(name);
                QSKIP("BUDGET_PG_HOST is not set");
            }
            db.setHostName(host);
            db.setPort(qEnvironmentVariableIntValue("BUDGET_PG_PORT"));
            db.setUserName(qEnvironmentVariable("BUDGET_PG_USER"));
            db.setDatabaseName(QStringLiteral("postgres"));
        } else {
            db.setDatabaseName(dir.filePath(QStringLiteral("t.sqlite")));
        }
        QVERIFY2(db.open(), qPrintable(db.lastError().text()));
        QSqlQuery q(db);
        // A temporary table goes with the connection, so nothing is left in the shared PostgreSQL
        // database.
        QVERIFY(q.exec(QStringLiteral("CREATE TEMPORARY TABLE t (name TEXT)")));
        QVERIFY(q.exec(QStringLiteral("INSERT INTO t (name) VALUES (") + QZ_SQLSTRING(text) + u')'));
        // The same literal in WHERE must find the stored value exactly: a count of 1 means the row
        // matched.
        QVERIFY(q.exec(QStringLiteral("SELECT count(*) FROM t WHERE name = ") + QZ_SQLSTRING(text)));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 1);
        // The only row is read back and compared with the text, and no second row may follow.
        QVERIFY(q.exec(QStringLiteral("SELECT name FROM t")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), text);
        QVERIFY(!q.next());
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

QTEST_MAIN(TstSqlText)
#include "tst_sqltext.moc"
