// RTF64: a request activity's stored Detail as the text a report shows.
// The rich-text samples are written here by hand, the way a Thai rich-text
// box stores its text (ASCII only, Thai as Windows-874 escapes \'xx). The
// expected Thai texts are worked out from the code page: Thai letters
// U+0E01..U+0E5B are the bytes 0xA1..0xFB, byte = code point - 0x0E00 + 0xA0
// (so \'a8 is U+0E08 "จ", \'d1 U+0E31 the vowel mark of "จั", \'c3 "ร").
#include "foundation/dbaccess/dbcomponent.h"
#include "foundation/dbaccess/richtext.h"

#include <QtTest>

class TestRtf64 : public QObject
{
    Q_OBJECT

private slots:
    void richText_data();
    void richText();
    void plainText_data();
    void plainText();
    void storedValues();
    void componentMember();
};

void TestRtf64::richText_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");

    // A two-paragraph detail as a Thai rich-text box saves it: the font table
    // (with a Thai font name in escapes), the colour table and the generator
    // are dropped with their groups; the format words give nothing.
    // "จัดอบรม" = a8 d1 b4 cd ba c3 c1; "ร่วม" = c3 e8 c7 c1; "คน" = a4 b9.
    QTest::newRow("two Thai paragraphs")
        << QStringLiteral("{\\rtf1\\ansi\\ansicpg874\\deff0\\deflang1054{\\fonttbl{\\f0\\fswiss\\fcharset222 "
                          "Angsana New;}{\\f1\\fnil\\fcharset222 \\'a4\\'c3\\'d9;}}\r\n"
                          "{\\colortbl ;\\red255\\green0\\blue0;}\r\n"
                          "{\\*\\generator Riched20 10.0.19041}\\viewkind4\\uc1 \r\n"
                          "\\pard\\sa200\\sl276\\slmult1\\f0\\fs32\\lang1054 \\'a8\\'d1\\'b4\\'cd\\'ba\\'c3\\'c1\\par\r\n"
                          "\\cf1\\b \\'c3\\'e8\\'c7\\'c1 20 \\'a4\\'b9\\b0\\par\r\n}\r\n")
        << QStringLiteral("จัดอบรม\nร่วม 20 คน");
    // Upper-case hex digits read the same.
    QTest::newRow("upper-case escapes") << QStringLiteral("{\\rtf1 \\'A8\\'D1\\'B4}") << QStringLiteral("จัด");
    // \uN with the default fallback of one character ("?"): ก 3585, า 3634,
    // ร 3619 in decimal; the blank after "?" is text.
    QTest::newRow("unicode escapes") << QStringLiteral("{\\rtf1\\ansi\\uc1 \\u3585?\\u3634?\\u3619? ok}")
                                     << QStringLiteral("การ ok");
    // A fallback of two escapes, skipped whole.
    QTest::newRow("fallback of two") << QStringLiteral("{\\rtf1\\uc2\\u3585\\'a1\\'a1x}") << QStringLiteral("กx");
    // No fallback: the blank after the word is its delimiter.
    QTest::newRow("no fallback") << QStringLiteral("{\\rtf1\\uc0 \\u3585\\u3634 x}") << QStringLiteral("กาx");
    // A negative parameter counts from 65536: -255 is U+FF01.
    QTest::newRow("negative unicode") << QStringLiteral("{\\rtf1 \\u-255?}") << QString(QChar(0xFF01));
    // The fallback ends with its group.
    QTest::newRow("fallback ends at group") << QStringLiteral("{\\rtf1\\uc3{\\u3585}ab}") << QStringLiteral("กab");
    QTest::newRow("symbols")
        << QStringLiteral("{\\rtf1 a\\{b\\}c\\\\d\\tab e\\line f\\~g\\-h\\_i\\emdash\\ldblquote q\\rdblquote}")
        << (QStringLiteral("a{b}c\\d\te\nf") + QChar(0x00A0) + QStringLiteral("gh-i") + QChar(0x2014)
            + QChar(0x201C) + QStringLiteral("q") + QChar(0x201D));
    // Groups without document text go; a field keeps its shown result.
    QTest::newRow("skipped groups")
        << QStringLiteral("{\\rtf1{\\*\\unknowndest secret}{\\info{\\title T}{\\author A}}{\\header H}visible"
                          "{\\footnote F} {\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt link}}\\par}")
        << QStringLiteral("visible link");
    // \bin4: the four bytes after its delimiter are data, braces included.
    QTest::newRow("binary data") << QStringLiteral("{\\rtf1 a{\\pict\\bin4 }}{\\}b}") << QStringLiteral("ab");
    // Line breaks before the first text stay, those after the last go.
    QTest::newRow("leading and trailing paragraphs") << QStringLiteral("{\\rtf1 \\par x\\par\\par }")
                                                     << QStringLiteral("\nx");
    // A "\" before a line break of the RTF text is a paragraph mark; other
    // line breaks of the RTF text are nothing.
    QTest::newRow("line breaks of the source") << QStringLiteral("{\\rtf1 one\\\ntwo\r\nthree}")
                                                << QStringLiteral("one\ntwothree");
    QTest::newRow("table cells") << QStringLiteral("{\\rtf1\\trowd a\\cell b\\cell\\row c}")
                                 << QStringLiteral("a\tb\t\nc");
    // Code-page bytes outside the Thai letters: the euro sign, the ellipsis;
    // 0xDB is not defined in Windows-874.
    QTest::newRow("other code-page bytes") << QStringLiteral("{\\rtf1 \\'80\\'85\\'db}")
                                           << (QString(QChar(0x20AC)) + QChar(0x2026) + QChar(QChar::ReplacementCharacter));
    QTest::newRow("blanks before the header") << QStringLiteral(" \r\n{\\rtf1 x}") << QStringLiteral("x");
    QTest::newRow("empty document") << QStringLiteral("{\\rtf1\\ansi\\par}") << QString();
    // Not well formed: read as far as it goes.
    QTest::newRow("missing close") << QStringLiteral("{\\rtf1 abc") << QStringLiteral("abc");
    QTest::newRow("stray close") << QStringLiteral("{\\rtf1 a}}b}") << QStringLiteral("ab");
    QTest::newRow("backslash at the end") << QStringLiteral("{\\rtf1 a\\") << QStringLiteral("a");
    QTest::newRow("broken escape") << QStringLiteral("{\\rtf1 a\\'e") << QStringLiteral("a");
    QTest::newRow("escape not hex") << QStringLiteral("{\\rtf1 a\\'zzb}") << QStringLiteral("azzb");
}

void TestRtf64::richText()
{
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    QVERIFY(dbaccess::isRichText(stored));
    QCOMPARE(dbaccess::richTextToPlain(stored), shown);
    QCOMPARE(dbaccess::detailText(stored), shown);
}

void TestRtf64::plainText_data()
{
    QTest::addColumn<QString>("stored");

    QTest::newRow("Thai") << QStringLiteral("รายละเอียดกิจกรรมที่ 1");
    QTest::newRow("braces and backslashes") << QStringLiteral("แผนงาน {ก} \\par \\'a1");
    QTest::newRow("line breaks kept") << QStringLiteral("บรรทัด 1\r\nบรรทัด 2\n");
    QTest::newRow("blanks kept") << QStringLiteral("  ข้อความ  ");
    QTest::newRow("rtf not at the start") << QStringLiteral("x{\\rtf1 y}");
    QTest::newRow("brace without rtf") << QStringLiteral("{\\rt}");
    QTest::newRow("empty") << QString();
}

void TestRtf64::plainText()
{
    QFETCH(QString, stored);
    QVERIFY(!dbaccess::isRichText(stored));
    QCOMPARE(dbaccess::richTextToPlain(stored), stored);
    QCOMPARE(dbaccess::detailText(stored), stored);
}

void TestRtf64::storedValues()
{
    // No value gives the empty text.
    QCOMPARE(dbaccess::detailText(Value()), QString());
    QCOMPARE(dbaccess::detailText(Value(QMetaType(QMetaType::QString))), QString());
    // Bytes are Windows-874: plain ("กา" = a1 d2) and rich text.
    QCOMPARE(dbaccess::detailText(Value(QByteArray("\xa1\xd2 1"))), QStringLiteral("กา 1"));
    QCOMPARE(dbaccess::detailText(Value(QByteArray("{\\rtf1 \\'a1\xd2\\par}"))), QStringLiteral("กา"));
    // A number is shown as text.
    QCOMPARE(dbaccess::detailText(Value(qint64(12))), QStringLiteral("12"));
}

void TestRtf64::componentMember()
{
    // The member needs no connection; two calls with the same value answer
    // the same text each time.
    DbComponent component;
    QVERIFY(!component.isOpen());
    const Value stored(QStringLiteral("{\\rtf1\\ansi \\'a4\\'b9\\par}"));
    QCOMPARE(component.RTF64(stored), QStringLiteral("คน"));
    QCOMPARE(component.RTF64(stored), QStringLiteral("คน"));
    QCOMPARE(component.RTF64(Value()), QString());
    QCOMPARE(component.RTF64(QStringLiteral("ข้อความ")), QStringLiteral("ข้อความ"));
}

QTEST_GUILESS_MAIN(TestRtf64)
#include "tst_rtf64.moc"
