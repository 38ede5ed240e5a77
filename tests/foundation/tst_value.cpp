/*
 * Checks Amount, a count of satang (one hundredth of a baht) held as a whole number and built from
 * doubles, QVariants or typed text. It also checks the ScriptedSeams object, which scripts the
 * answers of seam::yesNoBox and seam::showModal and records what those and seam::openWith were
 * given. Each Amount row must give both the expected satang and the two-decimal text written for
 * SQL.
 */
#include "foundation/testing/scripted.h"
#include "foundation/value.h"

#include <QDialog>
#include <QtTest>

class TstValue : public QObject
{
    Q_OBJECT
private slots:
    void amountFromValue_data();
    void amountFromValue();
    void amountSumsDoNotDrift();
    void amountFromEveryTwoDecimalDouble();
    void scriptedSeamsRecordAndAnswer();
};

void TstValue::amountFromValue_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<qint64>("satang");
    QTest::addColumn<QString>("sql");
    // Doubles such as 1.005 and -2.675 have no exact binary form, yet the rows expect rounding
    // half away from zero as for the decimal written, giving 101 and -268 satang.
    QTest::newRow("double") << QVariant(1234.5) << qint64(123450) << "1234.50";
    QTest::newRow("half up") << QVariant(1.005) << qint64(101) << "1.01";
    QTest::newRow("half away neg") << QVariant(-2.675) << qint64(-268) << "-2.68";
    // Text may carry blanks around it and thousands commas; text that cannot be read gives zero,
    // as does a missing value.
    QTest::newRow("text commas") << QVariant(QStringLiteral(" 1,000.25 ")) << qint64(100025) << "1000.25";
    QTest::newRow("bad text") << QVariant(QStringLiteral("abc")) << qint64(0) << "0.00";
    QTest::newRow("empty") << QVariant() << qint64(0) << "0.00";
    QTest::newRow("small neg") << QVariant(-0.05) << qint64(-5) << "-0.05";
    QTest::newRow("large") << QVariant(99999999999.99) << qint64(9999999999999) << "99999999999.99";
    // The largest an amount column (NUMERIC(15,2)) holds, as a number read
    // back from a database and as typed text: exact to the satang.
    QTest::newRow("column max double") << QVariant(9999999999999.99) << qint64(999999999999999)
                                       << "9999999999999.99";
    QTest::newRow("column max text") << QVariant(QStringLiteral("9,999,999,999,999.99")) << qint64(999999999999999)
                                     << "9999999999999.99";
    QTest::newRow("near max double") << QVariant(5000000000000.01) << qint64(500000000000001) << "5000000000000.01";
    // Text is rounded half away from zero at the satang too: 1.005 goes to 1.01 and -2.6749 to
    // -2.67.
    QTest::newRow("text third decimal up") << QVariant(QStringLiteral("1.005")) << qint64(101) << "1.01";
    QTest::newRow("text third decimal down") << QVariant(QStringLiteral("-2.6749")) << qint64(-267) << "-2.67";
    // Text too big for any amount, or with two decimal points, gives zero rather than a partial
    // value.
    QTest::newRow("text beyond any amount") << QVariant(QStringLiteral("99999999999999999999")) << qint64(0)
                                            << "0.00";
    QTest::newRow("text two points") << QVariant(QStringLiteral("1.2.3")) << qint64(0) << "0.00";
}

void TstValue::amountFromValue()
{
    QFETCH(QVariant, value);
    QFETCH(qint64, satang);
    QFETCH(QString, sql);
    const Amount a = Amount::fromValue(value);
    QCOMPARE(qint64(a.satang()), satang);
    QCOMPARE(a.toSqlText(), sql);
}

// Every amount of two decimals, as the double nearest to it, reads back as
// exactly its satang: the small ones one by one, then runs near the edges
// where doubles thin out (1e9, 1e11, just under 1e12 and above it).
void TstValue::amountFromEveryTwoDecimalDouble()
{
    // Each satang count s is turned into the double nearest to s / 100, which must come back as s
    // through both fromDouble and fromValue.
    const auto check = [](std::int64_t s) {
        const double baht = double(s) / 100.0;
        if (Amount::fromDouble(baht).satang() != s)
            return false;
        return Amount::fromValue(QVariant(baht)).satang() == s;
    };
    for (std::int64_t s = -300000; s <= 300000; ++s)
        QVERIFY2(check(s), qPrintable(QString::number(s)));
    // The bases are in satang: 1e9 baht, 1e11 baht, just under 1e12, 1e12 and just under the
    // 9999999999999.99 column maximum. Each is checked 2000 satang either side and with both
    // signs.
    for (std::int64_t base : {std::int64_t(100000000000), std::int64_t(10000000000000), std::int64_t(99999999990000),
                              std::int64_t(100000000000000), std::int64_t(999999999990000)})
        for (std::int64_t s = base - 2000; s <= base + 2000; ++s) {
            QVERIFY2(check(s), qPrintable(QString::number(s)));
            QVERIFY2(check(-s), qPrintable(QString::number(-s)));
        }
    // Not two decimals: rounded half away from zero at the satang, as before.
    QCOMPARE(Amount::fromDouble(0.125).satang(), std::int64_t(13));
    QCOMPARE(Amount::fromDouble(-0.125).satang(), std::int64_t(-13));
    QCOMPARE(Amount::fromDouble(2.675).satang(), std::int64_t(268));
    QCOMPARE(Amount::fromDouble(-0.0).satang(), std::int64_t(0));
}

void TstValue::amountSumsDoNotDrift()
{
    Amount sum;
    double naive = 0;
    for (int i = 0; i < 100000; ++i) {
        // 100000 additions of 0.1 baht must come to exactly 1000000 satang, while the same sum in
        // doubles misses 10000.
        sum += Amount::fromDouble(0.1);
        naive += 0.1;
    }
    QCOMPARE(qint64(sum.satang()), qint64(1000000));
    QVERIFY(naive != 10000.0); // the reason the type exists
    // In doubles, 0.1 + 0.2 is larger than 0.3; as amounts, the sum must not be.
    QVERIFY(Amount::fromDouble(0.1) + Amount::fromDouble(0.2) <= Amount::fromDouble(0.3));
}

void TstValue::scriptedSeamsRecordAndAnswer()
{
    ScriptedSeams ui;
    // There is one scripted yes answer. The first box gets it, and the second, with the script
    // used up, is expected to answer no; the text of every box is recorded in order.
    ui.boxes.yesNoAnswers << true;
    QVERIFY(seam::yesNoBox(nullptr, QStringLiteral("ลบ?")));
    QVERIFY(!seam::yesNoBox(nullptr, QStringLiteral("ลบ?")));
    seam::errorBox(nullptr, QStringLiteral("ใส่ข้อมูลยังไม่ครบ!"));
    QCOMPARE(ui.boxes.texts(), QStringList({"ลบ?", "ลบ?", "ใส่ข้อมูลยังไม่ครบ!"}));

    QDialog d;
    // The scripted handler accepts the first dialog. The second call, with nothing scripted, comes
    // back rejected, and both shows are recorded.
    ui.modal.expect([](QDialog *dlg) { dlg->accept(); return dlg->result(); });
    QCOMPARE(seam::showModal(&d), int(QDialog::Accepted));
    QCOMPARE(seam::showModal(&d), int(QDialog::Rejected));
    QCOMPARE(ui.modal.shownClasses.size(), 2);

    // The command is split at blanks into program and arguments, and the file path is added as one
    // argument even with a blank inside.
    QVERIFY(seam::openWith(QStringLiteral("libreoffice --calc"), QStringLiteral("/tmp/a b.xlsx")));
    QCOMPARE(ui.launcher.started.size(), 1);
    QCOMPARE(ui.launcher.started[0].program, QStringLiteral("libreoffice"));
    QCOMPARE(ui.launcher.started[0].arguments, QStringList({"--calc", "/tmp/a b.xlsx"}));
}

QTEST_MAIN(TstValue)
#include "tst_value.moc"
