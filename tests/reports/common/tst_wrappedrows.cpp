// Rows that hold their wrapped text (reports/common/wrappedrows.h): the lines
// of a text in the template font at a width, and the heights given to the
// rows of an image from the detailed action plan's template. The rows are
// fitted without laying out every text (each distinct text once, most by
// the sum of their characters' widths, in parts on several threads): the
// heights they get are checked against lineCount's lines, the full layout,
// for texts at the edges and for the names of a demo year.
//
// Worked out from the fonts' designs: "TH Sarabun New" is Laksaman here, its
// digits 544/1000 of the size wide (14 pt: 7.616 pt), its space 324/1000
// (4.536 pt), its line 1279 + 376 thousandths (14 pt: 23.17 pt); the
// workbook's default font Calibri 11 is Carlito, its digits 1038/2048 of the
// size (5.575 pt).
#include "db/testing/testdb.h"
#include "foundation/dbaccess/connection.h"
#include "foundation/xlsx/spreadsheet.h"
#include "foundation/xlsx/workbook.h"
#include "reports/common/wrappedrows.h"
#include "reports/core/sheetimage.h"

#include <QFileInfo>
#include <QFont>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

namespace {

const QString kTemplates = qEnvironmentVariable("BUDGET_BINARY_DIR") + QStringLiteral("/reports_out/");
const QString kTemplate = kTemplates + QStringLiteral("IBGReport83.xlsx");

// Opens a template of the build into the sheet, its working copy in the
// folder; false when the template is missing.
bool openTemplate(xlsx::Spreadsheet &sheet, const QTemporaryDir &dir, const QString &path = kTemplate)
{
    if (!QFileInfo::exists(path) || !dir.isValid())
        return false;
    sheet.FILEOPEN(path, dir.filePath(QStringLiteral("working_p.xlsx")), QStringLiteral("Sheet1"));
    return true;
}

// The template font of the text cells, 14 pt.
QFont templateFont(bool bold)
{
    QFont font(QStringLiteral("TH Sarabun New"));
    font.setPointSizeF(14);
    font.setBold(bold);
    return font;
}

// The action plan's columns H and N.
constexpr int kH = 8, kN = 14;

// The height a row of the templates (25.5 pt, one line) gets for the lines
// the full layout gives the text in the font and room: 25.5 pt and one line
// of the font for each further line, rounded up to whole pixels of 0.75 pt;
// 0 (the row keeps its own) for one line.
double laidOutHeight(const QString &text, const QFont &font, double room)
{
    const int lines = wrappedrows::lineCount(text, font, room);
    if (lines < 2)
        return 0;
    return std::min(std::ceil((25.5 + (lines - 1) * wrappedrows::lineHeight(font)) / 0.75) * 0.75, 409.0);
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
    void fitRowsAsLaidOut_data();
    void fitRowsAsLaidOut();
    void outlineAsLaidOut_data();
    void outlineAsLaidOut();
    void yearsNamesAsLaidOut();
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

// Texts at the edges of the quick look and of the measures kept: each in
// the action plan's columns H and N, plain and bold, on several rows between
// other texts, fitted in one part and in parts of 1 and 2 rows (on other
// threads). Every row must get the height of the text's lines in the full
// layout (lineCount), in its own font and room.
void TstWrappedRows::fitRowsAsLaidOut_data()
{
    QTest::addColumn<QString>("text");
    // 7.616 pt a digit: H holds 48 digits (365.6 pt), 0.9 of its room 43.
    QTest::newRow("43 digits, settled at a glance") << QString(43, u'1');
    QTest::newRow("48 digits, laid out: one line in H") << QString(48, u'1');
    QTest::newRow("49 digits: two lines in H") << QString(49, u'1');
    QTest::newRow("66 digits: two lines in N") << QString(66, u'1');
    QTest::newRow("words and blanks") << QStringLiteral("1111 2222 3333 4444 5555 6666 7777 8888 9999 0000 1111 2222");
    QTest::newRow("blanks at the end") << QString(48, u'1') + QStringLiteral("     ");
    QTest::newRow("blanks at the start") << QStringLiteral("     ") + QString(46, u'1');
    // Bold "x" ends 1 pt past the sum of the widths when laid out: 50 of
    // them add up to just within H's room and take two lines.
    QTest::newRow("wider laid out than summed") << QString(50, u'x');
    QTest::newRow("Thai without blanks")
        << QStringLiteral("ค่าใช้จ่ายในการเดินทางไปราชการค่าใช้จ่ายในการฝึกอบรมค่าใช้จ่ายในการจัดประชุมค่าตอบแทนวิทยากร");
    QTest::newRow("Thai marks")
        << QStringLiteral("กิ่งก้านใบไม้ที่พลิ้วไหวตามสายลมเย็นฉ่ำชื่นใจในฤดูหนาวที่สั้นนักก่อนจะกลับมาร้อนอีกครั้งหนึ่ง");
    QTest::newRow("a later phase")
        << QStringLiteral("โครงการพัฒนาศักยภาพบุคลากรด้านการวิจัยและนวัตกรรมเพื่อชุมชน ระยะที่ 2");
    QTest::newRow("a line break") << QStringLiteral("ประชุม\nอบรม");
    QTest::newRow("a soft hyphen") << QString(30, u'1') + QChar(0x00AD) + QString(30, u'1');
}

void TstWrappedRows::fitRowsAsLaidOut()
{
    QFETCH(QString, text);
    QTemporaryDir dir;
    xlsx::Spreadsheet sheet;
    QVERIFY2(openTemplate(sheet, dir), qPrintable(kTemplate));

    // Rows 5 to 12: the text in H on rows 5 (plain), 6 (bold), 8 (plain
    // again after another text), in N on rows 9 (bold), 10 (plain), 12
    // (bold again); rows 7 and 11 hold another text.
    const struct
    {
        int row;
        int column;
        bool bold;
    } placed[] = {{5, kH, false}, {6, kH, true},  {8, kH, false},
                  {9, kN, true},  {10, kN, false}, {12, kN, true}};
    for (const std::ptrdiff_t rowsPerPart : {0, 1, 2}) {
        SheetImage image;
        for (const auto &p : placed) {
            image.set(p.row, p.column, text);
            if (p.bold)
                image.bold(p.row, 1, 14);
        }
        image.set(7, kH, QStringLiteral("ก"));
        image.set(11, kN, QStringLiteral("ก"));
        wrappedrows::fitRows(image, {kH, kN}, *sheet.workbook(), 5, 5, rowsPerPart);
        for (const auto &p : placed) {
            const double room = wrappedrows::roomOf(*sheet.workbook(), p.column, p.column);
            QVERIFY2(image.rowHeight(p.row) == laidOutHeight(text, templateFont(p.bold), room),
                     qPrintable(QStringLiteral("parts of %1 rows, row %2: %3, laid out %4")
                                    .arg(rowsPerPart)
                                    .arg(p.row)
                                    .arg(image.rowHeight(p.row))
                                    .arg(laidOutHeight(text, templateFont(p.bold), room))));
        }
        QCOMPARE(image.rowHeight(7), 0.0);
        QCOMPARE(image.rowHeight(11), 0.0);
    }
}

// Captions of the action plan's outline at the edges of the quick look, in
// columns B (88.98 characters of room up to H: 64 digits), D and G, on rows
// 5 (plain), 6 (bold) and 7 (plain again), and on row 8 beside a value in H,
// fitted in one part and in parts of 1 row (on other threads). A caption
// moves into H when the full layout gives it more than one line in its room
// (and none beside it holds a value), bold where it was, and its row gets the
// height of its lines in H; any other stays where it is.
void TstWrappedRows::outlineAsLaidOut_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("column");
    QTest::newRow("58 digits in B, laid out: one line") << QString(58, u'1') << 2;
    QTest::newRow("64 digits in B: one line, two in bold") << QString(64, u'1') << 2;
    QTest::newRow("65 digits in B: two lines") << QString(65, u'1') << 2;
    QTest::newRow("short Thai in D") << QStringLiteral("ค่าใช้จ่ายในการเดินทาง") << 4;
    QTest::newRow("Thai in D")
        << QStringLiteral("ค่าใช้จ่ายในการเดินทางไปราชการและค่าใช้จ่ายในการฝึกอบรมสัมมนาของบุคลากรสายสนับสนุน") << 4;
    QTest::newRow("a later phase in G")
        << QStringLiteral("โครงการพัฒนาศักยภาพบุคลากรด้านการวิจัยและนวัตกรรมเพื่อชุมชนท้องถิ่น ระยะที่ 2") << 7;
}

void TstWrappedRows::outlineAsLaidOut()
{
    QFETCH(QString, caption);
    QFETCH(int, column);
    QTemporaryDir dir;
    xlsx::Spreadsheet sheet;
    QVERIFY2(openTemplate(sheet, dir), qPrintable(kTemplate));
    const xlsx::Workbook &workbook = *sheet.workbook();

    for (const std::ptrdiff_t rowsPerPart : {0, 1}) {
        SheetImage image;
        for (int row = 5; row <= 8; ++row)
            image.set(row, column, caption);
        image.bold(6, column, column);
        image.set(8, kH, QStringLiteral("ก"));
        wrappedrows::fitOutline(image, workbook, 2, 5, 5, rowsPerPart);
        for (int row = 5; row <= 7; ++row) {
            const QFont font = templateFont(row == 6);
            const bool moves = wrappedrows::lineCount(caption, font, wrappedrows::roomOf(workbook, column, kH)) > 1;
            const QString where = QStringLiteral("parts of %1 rows, row %2").arg(rowsPerPart).arg(row);
            QVERIFY2(image.value(row, column).isValid() != moves, qPrintable(where));
            QVERIFY2(image.value(row, kH).isValid() == moves, qPrintable(where));
            if (moves) {
                QCOMPARE(image.value(row, kH).toString(), caption);
                QCOMPARE(image.isBold(row, kH), row == 6);
                QCOMPARE(image.rowHeight(row), laidOutHeight(caption, font, wrappedrows::roomOf(workbook, kH, kH)));
            } else {
                QCOMPARE(image.rowHeight(row), 0.0);
            }
        }
        QCOMPARE(image.value(8, column).toString(), caption);
        QCOMPARE(image.value(8, kH).toString(), QStringLiteral("ก"));
        QCOMPARE(image.rowHeight(8), 0.0);
    }
}

// Every name of the demo year at scale 2 (the names of every table of the
// year's and the requests' databases, the later phases "... ระยะที่ 2" among
// them) in each text column of form 301 by quarter (from 20 to 73
// characters wide), plain and bold, fitted in parts of 7 rows: each row gets
// the height of the name's lines in the full layout.
void TstWrappedRows::yearsNamesAsLaidOut()
{
    budgetdb::TestDb db(budgetdb::TestDb::SQLite, budgetdb::TestDb::Demo, 2);
    BUDGETDB_REQUIRE(db);
    QStringList names;
    for (const QString &connection : {QStringLiteral("DB_MIS1"), QStringLiteral("DB_MIS2")}) {
        QSqlDatabase c = db.open(connection);
        QSqlQuery tables(c);
        QVERIFY(tables.exec(QStringLiteral("SELECT name FROM mis.sqlite_master WHERE type = 'table'")));
        QStringList ofTables;
        while (tables.next())
            ofTables << tables.value(0).toString();
        for (const QString &table : ofTables) {
            QSqlQuery columns(c);
            QVERIFY(columns.exec(QStringLiteral("SELECT name FROM pragma_table_info('%1', 'mis')").arg(table)));
            QStringList named;
            while (columns.next())
                if (columns.value(0).toString().endsWith(QStringLiteral("name"), Qt::CaseInsensitive))
                    named << columns.value(0).toString();
            for (const QString &column : named) {
                QSqlQuery values(c);
                QVERIFY(values.exec(QStringLiteral("SELECT DISTINCT \"%1\" FROM mis.\"%2\" WHERE \"%1\" <> ''")
                                        .arg(column, table)));
                while (values.next())
                    names << values.value(0).toString();
            }
        }
        dbconn::close(c);
    }
    names.removeDuplicates();
    QVERIFY2(names.size() > 300, qPrintable(QString::number(names.size())));
    QVERIFY(names.filter(QStringLiteral("ระยะที่ 2")).size() > 0);

    QTemporaryDir dir;
    xlsx::Spreadsheet sheet;
    const QString form301 = kTemplates + QStringLiteral("BGReport9.xlsx");
    QVERIFY2(openTemplate(sheet, dir, form301), qPrintable(form301));
    const xlsx::Workbook &workbook = *sheet.workbook();
    // One row for each name, column and weight, one after the other: the
    // same name comes in columns of one style and other widths, plain and
    // bold, on the rows that follow.
    struct Placed
    {
        qsizetype name;
        int column;
        bool bold;
    };
    std::vector<Placed> placed;
    SheetImage image;
    for (qsizetype i = 0; i < names.size(); ++i)
        for (const int column : {1, 3, 15, 17, 18, 19, 20, 21, 22, 24, 25, 26, 28, 29})
            for (const bool bold : {false, true}) {
                const int row = 4 + int(placed.size());
                image.set(row, column, names[i]);
                if (bold)
                    image.bold(row, column, column);
                placed.push_back({i, column, bold});
            }
    wrappedrows::fitRows(image, {1, 3, 15, 17, 18, 19, 20, 21, 22, 24, 25, 26, 28, 29}, workbook, 4, 4, 7);
    int wrapped = 0;
    for (size_t r = 0; r < placed.size(); ++r) {
        const Placed &p = placed[r];
        const double laidOut =
            laidOutHeight(names[p.name], templateFont(p.bold), wrappedrows::roomOf(workbook, p.column, p.column));
        QVERIFY2(image.rowHeight(4 + int(r)) == laidOut,
                 qPrintable(QStringLiteral("column %1, %2%3: %4, laid out %5")
                                .arg(p.column)
                                .arg(p.bold ? QStringLiteral("bold ") : QString(), names[p.name])
                                .arg(image.rowHeight(4 + int(r)))
                                .arg(laidOut)));
        wrapped += laidOut > 0;
    }
    // Both kinds of rows are there: names of one line and of several.
    QVERIFY2(wrapped > 100 && int(placed.size()) - wrapped > 100,
             qPrintable(QStringLiteral("%1 of %2").arg(wrapped).arg(placed.size())));
}

QTEST_MAIN(TstWrappedRows)
#include "tst_wrappedrows.moc"
