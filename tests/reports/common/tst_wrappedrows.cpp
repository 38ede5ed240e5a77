// Rows that hold their wrapped text (reports/common/wrappedrows.h): the lines
// of a text in the template font at a width, and the heights given to the
// rows of an image from the detailed action plan's template.
//
// Worked out from the fonts' designs: "TH Sarabun New" is Laksaman here, its
// digits 544/1000 of the size wide (14 pt: 7.616 pt), its space 324/1000
// (4.536 pt), its line 1279 + 376 thousandths (14 pt: 23.17 pt); the
// workbook's default font Calibri 11 is Carlito, its digits 1038/2048 of the
// size (5.575 pt).
#include "foundation/xlsx/spreadsheet.h"
#include "foundation/xlsx/workbook.h"
#include "reports/common/wrappedrows.h"
#include "reports/core/sheetimage.h"

#include <QFileInfo>
#include <QFont>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kTemplate = qEnvironmentVariable("BUDGET_BINARY_DIR") + QStringLiteral("/reports_out/IBGReport83.xlsx");

// Opens the detailed action plan's template into the sheet, its working copy
// in the folder; false when the template is missing.
bool openTemplate(xlsx::Spreadsheet &sheet, const QTemporaryDir &dir)
{
    if (!QFileInfo::exists(kTemplate) || !dir.isValid())
        return false;
    sheet.FILEOPEN(kTemplate, dir.filePath(QStringLiteral("IBGReport8_p.xlsx")), QStringLiteral("Sheet1"));
    return true;
}

} // namespace

class TstWrappedRows : public QObject
{
    Q_OBJECT

private slots:
    void lineCount_data();
    void lineCount();
    void lineHeight();
    void fitRows();
    void fitRowsOfColumns();
    void fitOutline();
};

void TstWrappedRows::lineCount_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("width");
    QTest::addColumn<int>("lines");
    QTest::newRow("empty") << QString() << 100.0 << 1;
    QTest::newRow("one letter") << QStringLiteral("ก") << 100.0 << 1;
    QTest::newRow("line breaks") << QStringLiteral("ก\nข\nค") << 100.0 << 3;
    QTest::newRow("empty lines") << QStringLiteral("\n") << 100.0 << 2;
    // 12 digits and 2 spaces: 100.46 pt.
    QTest::newRow("three words on one line") << QStringLiteral("1111 2222 3333") << 105.0 << 1;
    QTest::newRow("two words, then one") << QStringLiteral("1111 2222 3333") << 95.0 << 2;
    QTest::newRow("a word a line") << QStringLiteral("1111 2222 3333") << 40.0 << 3;
    // A word wider than the line breaks inside: five digits a line (38.08 pt).
    QTest::newRow("a long word") << QStringLiteral("1111111111") << 40.0 << 2;
    QTest::newRow("a line break and a long word") << QStringLiteral("11\n111111111111111") << 40.0 << 4;
}

void TstWrappedRows::lineCount()
{
    QFETCH(QString, text);
    QFETCH(double, width);
    QFETCH(int, lines);
    QFont font(QStringLiteral("TH Sarabun New"));
    font.setPointSizeF(14);
    QCOMPARE(wrappedrows::lineCount(text, font, width), lines);
}

void TstWrappedRows::lineHeight()
{
    QFont font(QStringLiteral("TH Sarabun New"));
    font.setPointSizeF(14);
    QVERIFY(std::abs(wrappedrows::lineHeight(font) - 23.17) < 0.01);
}

// The detailed action plan's template: column 14 is 90 characters wide
// (90 + 182/256 stored: 505.7 pt, 501.2 pt of it for text), its rows 25.5 pt.
// A row whose text in column 14 takes n > 1 lines gets 25.5 + (n - 1) x 23.17
// pt, rounded up to whole pixels of 0.75 pt; the others keep theirs.
void TstWrappedRows::fitRows()
{
    QTemporaryDir dir;
    xlsx::Spreadsheet sheet;
    QVERIFY2(openTemplate(sheet, dir), qPrintable(kTemplate));

    SheetImage image;
    image.set(5, 14, QStringLiteral("ประชุม\nอบรม\nติดตามผล"));  // three lines: 71.84 -> 72
    image.set(6, 14, QStringLiteral("ติดตามผลหลังอบรม"));       // one line
    image.set(7, 14, 1234.5);                                  // a number
    image.set(8, 14, QString(200, u'1'));                      // 65 digits a line: 4 lines, 95.02 -> 95.25
    image.set(9, 13, QStringLiteral("1\n2\n3\n4"));            // another column
    image.set(9, 14, QStringLiteral("ก"));
    image.set(60, 14, QStringLiteral("1\n2"));                 // below the prepared rows: 48.67 -> 48.75
    wrappedrows::fitRows(image, 14, *sheet.workbook(), 5);

    QCOMPARE(image.rowHeight(5), 72.0);
    QCOMPARE(image.rowHeight(6), 0.0);
    QCOMPARE(image.rowHeight(7), 0.0);
    QCOMPARE(image.rowHeight(8), 95.25);
    QCOMPARE(image.rowHeight(9), 0.0);
    QCOMPARE(image.rowHeight(60), 48.75);
}

// Names in two columns of a row: the row holds the more lines of the two.
// Column 8 (H) is 66 characters wide (66 + 182/256 stored: 371.9 pt, 367.4
// pt of it for text: 48 digits a line).
void TstWrappedRows::fitRowsOfColumns()
{
    QTemporaryDir dir;
    xlsx::Spreadsheet sheet;
    QVERIFY2(openTemplate(sheet, dir), qPrintable(kTemplate));

    SheetImage image;
    image.set(3, 8, QString(100, u'1'));  // a heading row, above the rows fitted
    image.set(5, 8, QString(60, u'1'));   // two lines
    image.set(5, 14, QString(200, u'1')); // four lines: 95.02 -> 95.25
    image.set(6, 8, QString(100, u'1'));  // three lines: 71.84 -> 72
    image.set(6, 14, QStringLiteral("ก"));
    image.set(7, 8, QString(48, u'1'));   // one line
    wrappedrows::fitRows(image, {8, 14}, *sheet.workbook(), 5, 5);

    QCOMPARE(image.rowHeight(3), 0.0);
    QCOMPARE(image.rowHeight(5), 95.25);
    QCOMPARE(image.rowHeight(6), 72.0);
    QCOMPARE(image.rowHeight(7), 0.0);
}

// The action plan's outline: captions from column 2 (B) on, B to G 3
// characters wide each, H the name column. From B a caption runs on over
// 88.98 characters (496.1 pt, 491.6 pt of it for text: 64 digits); one
// longer moves into H, where it wraps (48 digits a line).
void TstWrappedRows::fitOutline()
{
    QTemporaryDir dir;
    xlsx::Spreadsheet sheet;
    QVERIFY2(openTemplate(sheet, dir), qPrintable(kTemplate));

    const QString fits(64, u'1'), tooLong(70, u'1'), veryLong(200, u'1');
    SheetImage image;
    image.set(3, 2, veryLong);          // above the rows fitted: stays
    image.set(5, 2, fits);              // fits its room: stays
    image.set(6, 2, tooLong);           // moves into H: two lines, 48.67 -> 48.75
    image.set(7, 3, veryLong);          // H holds a value: stays
    image.set(7, 8, QStringLiteral("ก"));
    image.set(8, 4, veryLong);          // bold: moves bold
    image.bold(8, 4, 4);
    image.set(9, 8, QString(100, u'1')); // a name of H: three lines, 71.84 -> 72
    image.set(10, 2, tooLong);          // amounts beyond H: moves all the same
    image.set(10, 9, 1.5);
    wrappedrows::fitOutline(image, *sheet.workbook(), 2, 5, 5);

    QCOMPARE(image.value(3, 2).toString(), veryLong);
    QCOMPARE(image.value(5, 2).toString(), fits);
    QCOMPARE(image.rowHeight(5), 0.0);
    QVERIFY(!image.value(6, 2).isValid());
    QCOMPARE(image.value(6, 8).toString(), tooLong);
    QCOMPARE(image.rowHeight(6), 48.75);
    QCOMPARE(image.value(7, 3).toString(), veryLong);
    QCOMPARE(image.value(7, 8).toString(), QStringLiteral("ก"));
    QCOMPARE(image.rowHeight(7), 0.0);
    QVERIFY(!image.value(8, 4).isValid());
    QCOMPARE(image.value(8, 8).toString(), veryLong);
    QVERIFY(image.isBold(8, 8));
    QVERIFY(image.rowHeight(8) > 48.75); // several lines of bold digits
    QCOMPARE(image.rowHeight(9), 72.0);
    QVERIFY(!image.value(10, 2).isValid());
    QCOMPARE(image.value(10, 8).toString(), tooLong);
    QCOMPARE(image.value(10, 9).toDouble(), 1.5);
    QCOMPARE(image.rowHeight(10), 48.75);
}

QTEST_MAIN(TstWrappedRows)
#include "tst_wrappedrows.moc"
