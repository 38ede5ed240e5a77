/*
 * Checks the numeric helpers: a guarded division, picture formatting of amounts, cutting to a
 * whole number or to decimals, reading a number from text, converting variants to numbers and
 * texts, a Thai-aware length, mapping numbers to digit characters and back, and writing an amount
 * in Thai words. Each case is data-driven. For the default picture, transform also checks the
 * default-picture call and the Amount call against the same expected text.
 */
#include "foundation/numbers.h"

#include <QtTest>

class TstNumbers : public QObject
{
    Q_OBJECT
private slots:
    void div_data();
    void div();
    void transform_data();
    void transform();
    void intAndNumeric_data();
    void intAndNumeric();
    void val_data();
    void val();
    void conversions_data();
    void conversions();
    void conversionDefaults();
    void len_data();
    void len();
    void digitSets_data();
    void digitSets();
    void bahtText_data();
    void bahtText();
};

void TstNumbers::div_data()
{
    QTest::addColumn<double>("a");
    QTest::addColumn<double>("b");
    QTest::addColumn<double>("expected");
    // Any zero divisor gives 0, not infinity or NaN.
    QTest::newRow("zero divisor") << 5.0 << 0.0 << 0.0;
    QTest::newRow("zero by zero") << 0.0 << 0.0 << 0.0;
    QTest::newRow("full quotient") << 1.0 << 3.0 << 1.0 / 3.0;
    QTest::newRow("negative") << -6.0 << 4.0 << -1.5;
}

void TstNumbers::div()
{
    QFETCH(double, a);
    QFETCH(double, b);
    QFETCH(double, expected);
    QCOMPARE(QZ_DIV(a, b), expected);
}

void TstNumbers::transform_data()
{
    QTest::addColumn<double>("n");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QString>("expected");
    // The result is as wide as the picture, 16 columns here, with the number right-aligned.
    const QString def = QStringLiteral("9,999,999,999.99");
    // Only an exact zero prints as "-", whatever the picture.
    QTest::newRow("zero") << 0.0 << def << "-";
    QTest::newRow("zero own picture") << 0.0 << "999.99" << "-";
    QTest::newRow("thousands") << 1234.5 << def << "        1,234.50";
    QTest::newRow("negative") << -1234.5 << def << "       -1,234.50";
    // Values that round to zero print 0.00, and a tiny negative loses its minus sign.
    QTest::newRow("tiny") << 0.001 << def << "            0.00";
    QTest::newRow("tiny negative") << -0.001 << def << "            0.00";
    // The double nearest 1.005 lies just below it, yet the result rounds half away from zero to
    // 1.01; likewise -2.675 gives -2.68.
    QTest::newRow("half away") << 1.005 << def << "            1.01";
    QTest::newRow("half away negative") << -2.675 << def << "           -2.68";
    QTest::newRow("full picture") << 9999999999.99 << def << "9,999,999,999.99";
    // Numbers that need more columns than the picture widen the result instead of being cut; this
    // one is 17 characters.
    QTest::newRow("minus overflows") << -9999999999.99 << def << "-9,999,999,999.99";
    QTest::newRow("too large") << 12345678901.5 << def << "12,345,678,901.50";
    QTest::newRow("wider picture") << 1234567.891 << "99,999,999,999.99" << "     1,234,567.89";
    QTest::newRow("no decimals") << 12.6 << "999" << " 13";
    // A comma shows only after a digit, so 999 in "9,999" gives two blanks followed by 999.
    QTest::newRow("comma without digit") << 999.0 << "9,999" << "  999";
    QTest::newRow("million") << 1000000.0 << def << "    1,000,000.00";
}

void TstNumbers::transform()
{
    QFETCH(double, n);
    QFETCH(QString, picture);
    QFETCH(QString, expected);
    QCOMPARE(QZ_TRANSFORM(n, picture), expected);
    if (picture == QStringLiteral("9,999,999,999.99")) {
        QCOMPARE(QZ_TRANSFORM(n), expected);
        // An amount below half a satang is zero itself.
        const Amount a = Amount::fromDouble(n);
        // For 0.001 the Amount is zero and prints "-", while the double prints 0.00; every other
        // default-picture row expects the same text both ways.
        QCOMPARE(QZ_TRANSFORM(a), a.isZero() ? QStringLiteral("-") : expected);
    }
}

void TstNumbers::intAndNumeric_data()
{
    QTest::addColumn<double>("n");
    QTest::addColumn<QVariant>("decimals");
    QTest::addColumn<double>("intPart");
    QTest::addColumn<double>("numeric");
    // QZ_INT rounds down, so -5.25 gives -6. QZ_NUMERIC also rounds down to the given decimals:
    // 5.75 becomes 5.7 and -5.25 becomes -5.3.
    QTest::newRow("positive") << 5.75 << QVariant(1) << 5.0 << 5.7;
    QTest::newRow("negative") << -5.25 << QVariant(1) << -6.0 << -5.3;
    QTest::newRow("minus half") << -0.5 << QVariant(0) << -1.0 << -1.0;
    QTest::newRow("whole") << 7.0 << QVariant(2) << 7.0 << 7.0;
    QTest::newRow("cut down") << 1.239 << QVariant(2) << 1.0 << 1.23;
    QTest::newRow("cut down negative") << -1.231 << QVariant(2) << -2.0 << -1.24;
    // As a double, 0.29 times 100 is just under 29, yet the result stays 0.29, so the cut allows
    // for that error.
    QTest::newRow("exact decimal") << 0.29 << QVariant(2) << 0.0 << 0.29;
    // A decimals value that is not a number, or no value at all, acts as 2, so 1.239 gives 1.23.
    QTest::newRow("decimals not a number") << 1.239 << QVariant(QStringLiteral("x")) << 1.0 << 1.23;
    QTest::newRow("decimals missing") << 2.999 << QVariant() << 2.0 << 2.99;
}

void TstNumbers::intAndNumeric()
{
    QFETCH(double, n);
    QFETCH(QVariant, decimals);
    QFETCH(double, intPart);
    QFETCH(double, numeric);
    QCOMPARE(QZ_INT(n), intPart);
    QCOMPARE(QZ_NUMERIC(n, decimals), numeric);
}

void TstNumbers::val_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("expected");
    // Leading blanks are skipped, and reading stops at the first character that cannot continue
    // the number; no digits at all gives 0.
    QTest::newRow("blanks around") << "  12.50  " << 12.5;
    QTest::newRow("letters") << "abc" << 0.0;
    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("trailing text") << "-3.5x" << -3.5;
    QTest::newRow("comma stops") << "1,234.5" << 1.0;
    QTest::newRow("second point stops") << "1.2.3" << 1.2;
    QTest::newRow("plus sign") << "+7" << 7.0;
    QTest::newRow("leading point") << ".5" << 0.5;
    QTest::newRow("sign only") << "-" << 0.0;
}

void TstNumbers::val()
{
    QFETCH(QString, text);
    QFETCH(double, expected);
    QCOMPARE(QZ_VAL(text), expected);
}

void TstNumbers::conversions_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<double>("asDecimal");
    QTest::addColumn<QVariant>("asNumeric");
    QTest::addColumn<QString>("asString");
    QTest::addColumn<QString>("asString2");
    // No value gives int 0 from QZ_ASNUMERIC, but empty text gives double 0.0. QZ_ASSTRING2 shows
    // "-" for no value and for empty or blank text.
    QTest::newRow("no value") << QVariant() << 0.0 << QVariant(0) << "" << "-";
    QTest::newRow("text with blanks") << QVariant(QStringLiteral("  12.5 ")) << 12.5 << QVariant(12.5)
                                      << "  12.5 " << "  12.5 ";
    // QZ_ASDECIMAL reads text as QZ_VAL does and stops at the comma, giving 1, whereas
    // QZ_ASNUMERIC accepts the thousands comma and gives 1234.5.
    QTest::newRow("text with comma") << QVariant(QStringLiteral("1,234.50")) << 1.0 << QVariant(1234.5)
                                     << "1,234.50" << "1,234.50";
    QTest::newRow("empty text") << QVariant(QString()) << 0.0 << QVariant(0.0) << "" << "-";
    QTest::newRow("blank text") << QVariant(QStringLiteral("   ")) << 0.0 << QVariant(0.0) << "   " << "-";
    QTest::newRow("double") << QVariant(1234.5) << 1234.5 << QVariant(1234.5) << "1234.5" << "1234.5";
    QTest::newRow("whole double") << QVariant(5.0) << 5.0 << QVariant(5.0) << "5" << "5";
    // A counter stays qint64 through QZ_ASNUMERIC, where other numbers and dates come back as
    // double.
    QTest::newRow("counter") << QVariant(qint64(42)) << 42.0 << QVariant(qint64(42)) << "42" << "42";
    // A date converts to its day of the month and prints as dd/MM/yyyy; any time part is dropped.
    QTest::newRow("date") << QVariant(QDate(2019, 1, 5)) << 5.0 << QVariant(5.0) << "05/01/2019" << "05/01/2019";
    QTest::newRow("date and time") << QVariant(QDateTime(QDate(2018, 12, 31), QTime(23, 59))) << 31.0
                                   << QVariant(31.0) << "31/12/2018" << "31/12/2018";
    // A logical is 0 as a number and TRUE as text.
    QTest::newRow("logical") << QVariant(true) << 0.0 << QVariant(0.0) << "TRUE" << "TRUE";
}

void TstNumbers::conversions()
{
    QFETCH(QVariant, value);
    QFETCH(double, asDecimal);
    QFETCH(QVariant, asNumeric);
    QFETCH(QString, asString);
    QFETCH(QString, asString2);
    QCOMPARE(QZ_ASDECIMAL(value), asDecimal);
    const QVariant numeric = QZ_ASNUMERIC(value);
    // QVariant equality compares numbers by value, so the kind is checked separately.
    QCOMPARE(numeric.typeId(), asNumeric.typeId());
    QCOMPARE(numeric, asNumeric);
    QCOMPARE(QZ_ASSTRING(value), asString);
    QCOMPARE(QZ_ASSTRING2(value), asString2);
}

void TstNumbers::conversionDefaults()
{
    QCOMPARE(QZ_ASDECIMAL(QVariant(), 7.5), 7.5);
    QCOMPARE(QZ_ASNUMERIC(QVariant(), QVariant(9)), QVariant(9));
    QCOMPARE(QZ_ASSTRING(QVariant(), QStringLiteral("x")), QStringLiteral("x"));
    // The default replaces blank text; a list is not blank text, so it gives the empty text
    // instead.
    QCOMPARE(QZ_ASSTRING2(QVariant(QStringLiteral("  ")), QStringLiteral("n/a")), QStringLiteral("n/a"));
    QCOMPARE(QZ_ASSTRING2(QVariant(QVariantList()), QStringLiteral("n/a")), QString());
}

void TstNumbers::len_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected");
    // These ten characters count as 7, because the marks ุ, ั and ์ written above or below a
    // letter are not counted.
    QTest::newRow("february") << "กุมภาพันธ์" << 7;
    QTest::newRow("latin") << "abc 12" << 6;
    QTest::newRow("empty") << "" << 0;
    // The tone mark is not counted, but sara am is.
    QTest::newRow("tone marks") << "น้ำ" << 2;
    // The phinthu is counted even though it sits below the letter.
    QTest::newRow("phinthu counts") << "กฺ" << 2;
}

void TstNumbers::len()
{
    QFETCH(QString, text);
    QFETCH(int, expected);
    QCOMPARE(QZ_LEN(text), expected);
}

void TstNumbers::digitSets_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("set");
    QTest::addColumn<QString>("c");
    QTest::addColumn<int>("back");
    // The default set maps 15 to F and 20 to K, so 21 lies past its end.
    QTest::newRow("F") << 15 << QString() << "F" << 15;
    QTest::newRow("K") << 20 << QString() << "K" << 20;
    QTest::newRow("zero") << 0 << QString() << "0" << 0;
    // A number outside the set gives a blank, and the blank maps back to 0.
    QTest::newRow("beyond set") << 21 << QString() << " " << 0;
    QTest::newRow("negative") << -1 << QString() << " " << 0;
    QTest::newRow("own set") << 1 << "ab" << "b" << 1;
}

void TstNumbers::digitSets()
{
    QFETCH(int, n);
    QFETCH(QString, set);
    QFETCH(QString, c);
    QFETCH(int, back);
    const QString s = set.isEmpty() ? kDefaultDigitSet : set;
    QCOMPARE(QZ_NTOCSET(n, s), c);
    QCOMPARE(QZ_CSETTON(c, s), back);
    // A character not in the set, or the empty text, reads as 0.
    QCOMPARE(QZ_CSETTON(QStringLiteral("Z")), 0);
    QCOMPARE(QZ_CSETTON(QString()), 0);
}

void TstNumbers::bahtText_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("expected");
    // With no decimals, zero still gets the closing words for whole baht; with two decimals, zero
    // gives the empty text.
    QTest::newRow("zero") << 0.0 << 0 << "บาทถ้วน";
    QTest::newRow("zero with satang") << 0.0 << 2 << "";
    QTest::newRow("one") << 1.0 << 0 << "หนึ่งบาทถ้วน";
    // Ten reads without a leading one, and a final one after the tens reads เอ็ด, as in 11 and 21.
    QTest::newRow("ten") << 10.0 << 0 << "สิบบาทถ้วน";
    QTest::newRow("eleven") << 11.0 << 0 << "สิบเอ็ดบาทถ้วน";
    QTest::newRow("twenty-one") << 21.0 << 0 << "ยี่สิบเอ็ดบาทถ้วน";
    QTest::newRow("million") << 1000000.0 << 0 << "หนึ่งล้านบาทถ้วน";
    QTest::newRow("ten million") << 10000000.0 << 0 << "สิบล้านบาทถ้วน";
    QTest::newRow("eleven million") << 11000000.0 << 0 << "สิบเอ็ดล้านบาทถ้วน";
    // Amounts above a million repeat the million word, so 1e12 reads as one million million.
    QTest::newRow("million million") << 1e12 << 0 << "หนึ่งล้านล้านบาทถ้วน";
    // The final one of 10,000,001 also reads เอ็ด after the millions.
    QTest::newRow("ten million one") << 10000001.0 << 0 << "สิบล้านเอ็ดบาทถ้วน";
    QTest::newRow("satang") << 101.25 << 2 << "หนึ่งร้อยเอ็ดบาทยี่สิบห้าสตางค์";
    QTest::newRow("satang only") << 0.50 << 2 << "ห้าสิบสตางค์";
    QTest::newRow("five satang") << 3.05 << 2 << "สามบาทห้าสตางค์";
    QTest::newRow("eleven satang") << 20.11 << 2 << "ยี่สิบบาทสิบเอ็ดสตางค์";
    // 100.004 rounds to zero satang, so the amount ends as whole baht.
    QTest::newRow("no satang") << 100.004 << 2 << "หนึ่งร้อยบาทถ้วน";
    // 2.675 rounds half away from zero to 68 satang even though its double lies just below.
    // Likewise, 1.5 with no decimals rounds to two baht.
    QTest::newRow("rounded satang") << 2.675 << 2 << "สองบาทหกสิบแปดสตางค์";
    QTest::newRow("rounded baht") << 1.5 << 0 << "สองบาทถ้วน";
    QTest::newRow("all places") << 1234567.89 << 2
                                << "หนึ่งล้านสองแสนสามหมื่นสี่พันห้าร้อยหกสิบเจ็ดบาทแปดสิบเก้าสตางค์";
    QTest::newRow("negative") << -21.0 << 0 << "ลบยี่สิบเอ็ดบาทถ้วน";
}

void TstNumbers::bahtText()
{
    QFETCH(double, amount);
    QFETCH(int, decimals);
    QFETCH(QString, expected);
    QCOMPARE(QZ_BAHTTEXT(amount, 10, decimals), expected);
}

QTEST_MAIN(TstNumbers)
#include "tst_numbers.moc"
