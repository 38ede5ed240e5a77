/*
 * Exercises three list helpers: QZ_AFILL overwriting chosen elements of a list in place,
 * QZ_ARRAYTOATOM joining texts, and the typed text written by ARRAY2STRING and read back by
 * STRING2ARRAY. The typed text starts with the tag A and a count right-aligned in five columns,
 * then one tagged entry per element, with nested lists written recursively. STRING2ARRAY takes a
 * 1-based position just past the leading A and advances it, ending one past the end after a
 * complete read.
 */
#include "foundation/lists.h"

#include <QtTest>

class TstLists : public QObject
{
    Q_OBJECT
private slots:
    void afill_data();
    void afill();
    void arrayToAtom_data();
    void arrayToAtom();
    void typedText_data();
    void typedText();
    void typedTextRoundTrip_data();
    void typedTextRoundTrip();
    void typedTextSkipsOtherKinds();
    void typedTextReadsBadInput_data();
    void typedTextReadsBadInput();
};

// start is 1-based and count is clipped at the end of the list. A text element is replaced only
// when it is non-empty and occurs as one unbroken piece of set.
void TstLists::afill_data()
{
    QTest::addColumn<QVariantList>("list");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("set");
    QTest::addColumn<QVariantList>("expected");
    const QVariantList abc{"a", "b", "c", "d"};
    QTest::newRow("count 2") << abc << 1 << 2 << "abcd" << QVariantList{"*", "*", "c", "d"};
    QTest::newRow("from 2") << abc << 2 << 2 << "abcd" << QVariantList{"a", "*", "*", "d"};
    QTest::newRow("only in set") << abc << 1 << 4 << "bd" << QVariantList{"a", "*", "c", "*"};
    QTest::newRow("piece of the set") << QVariantList{"xy", "yz", "x"} << 1 << 3 << "xyz"
                                      << QVariantList{"*", "*", "*"};
    // "xz" is not contiguous in "xyz", and the empty text is left alone.
    QTest::newRow("not a piece") << QVariantList{"xz", ""} << 1 << 2 << "xyz" << QVariantList{"xz", ""};
    QTest::newRow("count past end") << abc << 3 << 10 << "abcd" << QVariantList{"a", "b", "*", "*"};
    // The number 1 stays although "1" is in the set, since only texts are replaced.
    QTest::newRow("other kinds left") << QVariantList{1, QVariant(), "a"} << 1 << 3 << "a1"
                                      << QVariantList{1, QVariant(), "*"};
}

void TstLists::afill()
{
    QFETCH(QVariantList, list);
    QFETCH(int, start);
    QFETCH(int, count);
    QFETCH(QString, set);
    QFETCH(QVariantList, expected);
    // The list is changed in place, and the same reference is returned.
    QVariantList &same = QZ_AFILL(list, QStringLiteral("*"), start, count, set);
    QCOMPARE(&same, &list);
    QCOMPARE(list, expected);
}

void TstLists::arrayToAtom_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty list") << QStringList() << ";" << "";
    // The separator follows every item, the last one included; an empty list gives the empty text.
    QTest::newRow("semicolons") << QStringList{"ก", "ข"} << ";" << "ก;ข;";
    QTest::newRow("no separator") << QStringList{"a", "b"} << QString() << "ab";
}

void TstLists::arrayToAtom()
{
    QFETCH(QStringList, texts);
    QFETCH(QString, separator);
    QFETCH(QString, expected);
    QCOMPARE(QZ_ARRAYTOATOM(texts, separator), expected);
    QCOMPARE(QZ_ARRAY2TOATOM({texts, texts}, separator), QStringList({expected, expected}));
}

void TstLists::typedText_data()
{
    QTest::addColumn<QVariantList>("list");
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QVariantList() << "A    0";
    // The entry is C, the length in five columns, then the text; "กุ้ง" has four characters.
    QTest::newRow("text") << QVariantList{"ab"} << "A    1C    2ab";
    QTest::newRow("thai text") << QVariantList{"กุ้ง"} << "A    1C    4กุ้ง";
    QTest::newRow("date") << QVariantList{QDate(2019, 1, 5)} << "A    1D20190105";
    // An invalid date writes eight blanks in place of yyyymmdd.
    QTest::newRow("empty date") << QVariantList{QDate()} << "A    1D        ";
    QTest::newRow("logicals") << QVariantList{true, false} << "A    2LTLF";
    // The entry is N, the length of the number's text in two columns, then the text; "-42" has
    // three characters.
    QTest::newRow("whole number") << QVariantList{qint64(-42)} << "A    1N 3-42";
    QTest::newRow("decimal number") << QVariantList{1234.5} << "A    1N 61234.5";
    QTest::newRow("nested") << QVariantList{QVariant(QVariantList{"x"}), "y"} << "A    2A    1C    1xC    1y";
}

void TstLists::typedText()
{
    QFETCH(QVariantList, list);
    QFETCH(QString, text);
    QCOMPARE(ARRAY2STRING(list), text);
    int position = 2;
    QCOMPARE(STRING2ARRAY(text, position), list);
    QCOMPARE(position, int(text.size()) + 1);
}

void TstLists::typedTextRoundTrip_data()
{
    QTest::addColumn<QVariantList>("list");
    QTest::newRow("mixed") << QVariantList{"ข้อความ", true, QDate(2020, 2, 29),
                                           QVariant(QVariantList{"in", QVariant(QVariantList{})}), 3.25,
                                           qint64(7), "", 5.0};
    QTest::newRow("apostrophes and digits") << QVariantList{"A    1C", "'", "N 1"};
}

void TstLists::typedTextRoundTrip()
{
    QFETCH(QVariantList, list);
    const QString text = ARRAY2STRING(list);
    int position = 2;
    const QVariantList back = STRING2ARRAY(text, position);
    QCOMPARE(back, list);
    // QVariant equality compares numbers by value, so this check stops qint64 7 and double 5.0
    // from changing kind unnoticed.
    for (qsizetype i = 0; i < list.size(); ++i)
        QCOMPARE(back[i].typeId(), list[i].typeId());
    QCOMPARE(position, int(text.size()) + 1);
}

void TstLists::typedTextSkipsOtherKinds()
{
    // No value is counted but not written: the elements after it shift.
    const QString text = ARRAY2STRING({"a", QVariant(), "b"});
    QCOMPARE(text, QStringLiteral("A    3C    1aC    1b"));
    int position = 2;
    // The count says three but only two entries follow, so the reader fills the third with no
    // value.
    QCOMPARE(STRING2ARRAY(text, position), QVariantList({"a", "b", QVariant()}));
}

void TstLists::typedTextReadsBadInput_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariantList>("expected");
    QTest::newRow("unknown tag") << "A    2LTX" << QVariantList{true, QVariant()};
    // A length of 10 with only abc left gives abc, and the two missing elements read as no value.
    QTest::newRow("cut short") << "A    3C   10abc" << QVariantList{"abc", QVariant(), QVariant()};
    QTest::newRow("no count") << "A" << QVariantList();
    // A missing or negative count gives an empty list.
    QTest::newRow("negative count") << "A   -5" << QVariantList();
    QTest::newRow("bad date") << "A    1D2019XX05" << QVariantList{QDate()};
}

void TstLists::typedTextReadsBadInput()
{
    QFETCH(QString, text);
    QFETCH(QVariantList, expected);
    int position = 2;
    QCOMPARE(STRING2ARRAY(text, position), expected);
}

QTEST_MAIN(TstLists)
#include "tst_lists.moc"
