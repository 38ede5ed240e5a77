#include "foundation/sqltext.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

class TstSqlText : public QObject
{
    Q_OBJECT
private slots:
    void sqlString_data();
    void sqlString();
    void literalsReadBackFromSqlite_data();
    void literalsReadBackFromSqlite();
};

void TstSqlText::sqlString_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("literal");
    QTest::addColumn<QString>("plain");
    QTest::newRow("plain") << QVariant(QStringLiteral("abc")) << "'abc'" << "abc";
    QTest::newRow("apostrophe") << QVariant(QStringLiteral("It's")) << "'It''s'" << "It's";
    QTest::newRow("two apostrophes") << QVariant(QStringLiteral("a''b")) << "'a''''b'" << "a''b";
    QTest::newRow("empty text") << QVariant(QString()) << "''" << "";
    QTest::newRow("no value") << QVariant() << "' '" << "";
    QTest::newRow("thai") << QVariant(QStringLiteral("คณะวิทยาศาสตร์")) << "'คณะวิทยาศาสตร์'"
                          << "คณะวิทยาศาสตร์";
    QTest::newRow("injection") << QVariant(QStringLiteral("x'; DELETE FROM t; --"))
                               << "'x''; DELETE FROM t; --'" << "x'; DELETE FROM t; --";
    QTest::newRow("nul dropped") << QVariant(QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b"))
                                 << "'ab'" << QString(QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b"));
    QTest::newRow("number") << QVariant(12.5) << "'12.5'" << "12.5";
}

void TstSqlText::sqlString()
{
    QFETCH(QVariant, value);
    QFETCH(QString, literal);
    QFETCH(QString, plain);
    QCOMPARE(QZ_SQLSTRING(value), literal);
    QCOMPARE(QZ_STRINGSQL(value), plain);
}

void TstSqlText::literalsReadBackFromSqlite_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("apostrophes") << QStringLiteral("'It''s' '");
    QTest::newRow("comment") << QStringLiteral("x' -- ");
    QTest::newRow("statement") << QStringLiteral("'); DROP TABLE t; SELECT ('");
    QTest::newRow("backslash") << QStringLiteral("C:\\report\\'");
    QTest::newRow("thai") << QStringLiteral("ครุภัณฑ์ 'พิเศษ'");
}

// What the literal makes the database see is exactly the text, nothing more.
void TstSqlText::literalsReadBackFromSqlite()
{
    QFETCH(QString, text);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("sqltext"));
        db.setDatabaseName(dir.filePath(QStringLiteral("t.sqlite")));
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("CREATE TABLE t (name TEXT)")));
        QVERIFY(q.exec(QStringLiteral("INSERT INTO t (name) VALUES (") + QZ_SQLSTRING(text) + u')'));
        QVERIFY(q.exec(QStringLiteral("SELECT count(*) FROM t WHERE name = ") + QZ_SQLSTRING(text)));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 1);
        QVERIFY(q.exec(QStringLiteral("SELECT name FROM t")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), text);
        QVERIFY(!q.next());
    }
    QSqlDatabase::removeDatabase(QStringLiteral("sqltext"));
}

QTEST_MAIN(TstSqlText)
#include "tst_sqltext.moc"
