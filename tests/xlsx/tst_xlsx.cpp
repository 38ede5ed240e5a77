// The spreadsheet component: filling a template, row edits, bold, outline
// groups, the open-copy guard and the hand-over to the viewer, read back with
// our reader and with openpyxl.
#include "fixture.h"
#include "hostiletemplates.h"
#include "openpyxl_dump.h"

#include "foundation/testing/fulldisk.h"
#include "foundation/testing/scripted.h"
#include "foundation/xlsx/cellref.h"
#include "foundation/xlsx/package.h"
#include "foundation/xlsx/reader.h"
#include "foundation/xlsx/workbook.h"
#include "reports/common/spreadsheetcomponent.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QTest>
#include <QThread>
#include <zip.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

using xlsx::Reader;
using CellType = xlsx::Reader::CellType;

Q_DECLARE_METATYPE(xlsx::Reader::CellType)
Q_DECLARE_METATYPE(QList<hostile::Expansion>)

namespace {

struct ValueCase
{
    const char *name;
    Value input;
    CellType type;
    Value stored;     // what our reader gives back
    QString formula;  // for formula cells
    // The text as openpyxl shows it: it leaves the file's _xHHHH_ escapes of
    // characters that XML cannot carry as they stand (spreadsheet programs undo them).
    QString openpyxlText = QString();
};

// The row numbers in the order the saved sheet lists them.
QList<int> rowNumbersInFile(const QString &path)
{
    const xlsx::Package package = xlsx::Package::fromFile(path);
    const std::string *sheetXml = package.find("xl/worksheets/sheet1.xml");
    QList<int> rows;
    if (!sheetXml)
        return rows;
    for (size_t at = sheetXml->find("<row r=\""); at != std::string::npos; at = sheetXml->find("<row r=\"", at + 1))
        rows << std::atoi(sheetXml->c_str() + at + 8);
    return rows;
}

// The bytes of a part as the file stores them (deflated).
std::string storedBytes(const QString &path, const char *part)
{
    int error = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!archive)
        return {};
    std::string bytes;
    if (zip_file_t *file = zip_fopen(archive, part, ZIP_FL_COMPRESSED)) {
        char buffer[65536];
        zip_int64_t n;
        while ((n = zip_fread(file, buffer, sizeof buffer)) > 0)
            bytes.append(buffer, size_t(n));
        zip_fclose(file);
    }
    zip_close(archive);
    return bytes;
}

QList<ValueCase> valueCases()
{
    const QString longText(40000, u'ก');
    return {
        {"whole number", Value(qint64(42)), CellType::Number, Value(42.0), {}},
        {"amount", Value(1234567.891), CellType::Number, Value(1234567.891), {}},
        {"negative", Value(-0.01), CellType::Number, Value(-0.01), {}},
        {"thai text", Value(QStringLiteral("งบประมาณแผ่นดิน")), CellType::Text,
         Value(QStringLiteral("งบประมาณแผ่นดิน")), {}},
        {"leading blanks", Value(QStringLiteral("    - กิจกรรม")), CellType::Text,
         Value(QStringLiteral("    - กิจกรรม")), {}},
        {"id stays text", Value(QStringLiteral("000123")), CellType::Text, Value(QStringLiteral("000123")), {}},
        {"xml specials", Value(QStringLiteral("a<b & \"c\">")), CellType::Text,
         Value(QStringLiteral("a<b & \"c\">")), {}},
        {"control character", Value(QStringLiteral("a\x01" "b")), CellType::Text,
         Value(QStringLiteral("a\x01" "b")), {}, QStringLiteral("a_x0001_b")},
        {"escape-like text", Value(QStringLiteral("_x0041_")), CellType::Text, Value(QStringLiteral("_x0041_")), {},
         QStringLiteral("_x005F_x0041_")},
        {"too long text", Value(longText), CellType::Text, Value(longText.left(32767)), {}},
        // U+FEFF is a character of the text, at its start too (no byte order mark there).
        {"U+FEFF first", Value(QChar(0xfeff) + QStringLiteral("งบประมาณ")), CellType::Text,
         Value(QChar(0xfeff) + QStringLiteral("งบประมาณ")), {}},
        // Texts from the data that a spreadsheet program would take for a
        // formula stay texts: only setFormula writes a formula.
        {"text like a formula", Value(QStringLiteral("=if(G5>0,F5/G5,F5)")), CellType::Text,
         Value(QStringLiteral("=if(G5>0,F5/G5,F5)")), {}},
        {"sum typed as text", Value(QStringLiteral("=1+1")), CellType::Text, Value(QStringLiteral("=1+1")), {}},
        {"hyperlink typed as text", Value(QStringLiteral("=HYPERLINK(\"http://example.com/x\",\"คลิก\")")),
         CellType::Text, Value(QStringLiteral("=HYPERLINK(\"http://example.com/x\",\"คลิก\")")), {}},
        {"web service typed as text", Value(QStringLiteral("=WEBSERVICE(\"http://example.com/?q=\"&A1)")),
         CellType::Text, Value(QStringLiteral("=WEBSERVICE(\"http://example.com/?q=\"&A1)")), {}},
        {"plus sign first", Value(QStringLiteral("+1+1")), CellType::Text, Value(QStringLiteral("+1+1")), {}},
        {"minus sign first", Value(QStringLiteral("-2+3")), CellType::Text, Value(QStringLiteral("-2+3")), {}},
        {"at sign first", Value(QStringLiteral("@SUM(A1:A2)")), CellType::Text, Value(QStringLiteral("@SUM(A1:A2)")),
         {}},
        {"lone equals sign", Value(QStringLiteral("=")), CellType::Text, Value(QStringLiteral("=")), {}},
        {"dde link stays text", Value(QStringLiteral("=cmd|' /C calc'!A0")), CellType::Text,
         Value(QStringLiteral("=cmd|' /C calc'!A0")), {}},
        {"logical", Value(true), CellType::Boolean, Value(true), {}},
        {"date", Value(QDate(2019, 5, 15)), CellType::Number, Value(43600.0), {}},
        {"empty text", Value(QString()), CellType::Empty, Value(), {}},
        {"no value", Value(), CellType::Empty, Value(), {}},
        {"not a number", Value(std::numeric_limits<double>::quiet_NaN()), CellType::Error,
         Value(QStringLiteral("#NUM!")), {}},
    };
}

} // namespace

class TestXlsx : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_template;
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QString copyPath() const { return path(QStringLiteral("work_p.xlsx")); }
    // The working copy with `rows` rows of a project's name and ten numbers, saved.
    bool saveNumberedRows(int rows)
    {
        SpreadsheetComponent sheet;
        open(sheet);
        sheet.INSERTROWS(6, rows - 7);
        for (int r = 5; r < 5 + rows; ++r) {
            sheet.SETCELLS(r, 1, QStringLiteral("โครงการ %1").arg(r * 7919 % 100003));
            for (int c = 3; c <= 12; ++c)
                sheet.SETCELLS(r, c, double(r * c % 9973) / 4);
        }
        return sheet.SETVISIBLE(false);
    }
    void open(SpreadsheetComponent &sheet)
    {
        sheet.FILEOPEN(m_template, copyPath(), QStringLiteral("Sheet1"), false);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_template = path(QStringLiteral("template.xlsx"));
        QVERIFY(fixture::writeTemplate(m_template));
        QVERIFY(fixture::addCalcChain(m_template));
    }

    void init()
    {
        for (const QString &f : QDir(m_dir.path()).entryList({QStringLiteral("*~lock*"), QStringLiteral("~$*")},
                                                             QDir::Files | QDir::Hidden))
            QFile::remove(path(f));
    }

    void setCells_data()
    {
        QTest::addColumn<Value>("input");
        QTest::addColumn<CellType>("type");
        QTest::addColumn<Value>("stored");
        QTest::addColumn<QString>("formula");
        for (const ValueCase &c : valueCases())
            QTest::newRow(c.name) << c.input << c.type << c.stored << c.formula;
    }

    void setCells()
    {
        QFETCH(Value, input);
        QFETCH(CellType, type);
        QFETCH(Value, stored);
        QFETCH(QString, formula);
        ScriptedSeams ui;
        SpreadsheetComponent sheet;
        open(sheet);
        sheet.SETCELLS(6, 3, QStringLiteral("เดิม")); // a value to be replaced
        sheet.SETCELLS(6, 3, input);
        // A text also through the typed setter, over a formula of the
        // program's own: the same cell as SETCELLS writes.
        const bool isTextInput = input.typeId() == QMetaType::QString;
        if (isTextInput) {
            sheet.setFormula(7, 3, QStringLiteral("=C5+1"));
            sheet.setText(7, 3, input.toString());
        }
        QVERIFY(sheet.SETVISIBLE(false));

        Reader book(copyPath());
        QVERIFY2(book.isOpen(), qPrintable(book.errorString()));
        QCOMPARE(book.type(6, 3), type);
        QCOMPARE(book.value(6, 3), stored);
        QCOMPARE(book.formula(6, 3), formula);
        QCOMPARE(book.numberFormat(6, 3), QStringLiteral("#,##0.00")); // the prepared cell keeps its style
        if (isTextInput) {
            QCOMPARE(book.type(7, 3), type);
            QCOMPARE(book.value(7, 3), stored);
            QCOMPARE(book.formula(7, 3), formula);
        }
    }

    // The formulas that the program itself writes, with or without their
    // "=", over a text or a number, are formulas for both readers; the
    // workbook computes them when it opens.
    void programFormulas_data()
    {
        QTest::addColumn<QString>("written");
        QTest::addColumn<Value>("before");
        QTest::addColumn<QString>("formula");
        QTest::newRow("with its equals sign") << "=SUM(C5:C6)" << Value() << "=SUM(C5:C6)";
        QTest::newRow("without it") << "C5*2" << Value() << "=C5*2";
        QTest::newRow("over a text") << "=if(C5>0,C6/C5,C6)" << Value(QStringLiteral("ข้อความ"))
                                     << "=if(C5>0,C6/C5,C6)";
        QTest::newRow("over a number") << "=C5+C6" << Value(12.5) << "=C5+C6";
    }

    void programFormulas()
    {
        QFETCH(QString, written);
        QFETCH(Value, before);
        QFETCH(QString, formula);
        ScriptedSeams ui;
        SpreadsheetComponent sheet;
        open(sheet);
        if (before.isValid())
            sheet.SETCELLS(8, 4, before);
        sheet.setFormula(8, 4, written);
        QVERIFY_THROWS_EXCEPTION(xlsx::Error, sheet.setFormula(8, 5, QStringLiteral("=")));
        QVERIFY(sheet.SETVISIBLE(false));

        Reader book(copyPath());
        QVERIFY2(book.isOpen(), qPrintable(book.errorString()));
        QCOMPARE(book.type(8, 4), CellType::Formula);
        QCOMPARE(book.formula(8, 4), formula);
        QVERIFY(book.fullCalcOnLoad());
        OpenpyxlDump dump(copyPath());
        if (!dump.available())
            QSKIP(qPrintable(dump.skipReason()));
        QVERIFY2(dump.ok(), qPrintable(dump.error()));
        const QJsonObject cell = dump.cell(QStringLiteral("D8"));
        QCOMPARE(cell.value(QStringLiteral("type")).toString(), QStringLiteral("f"));
        QCOMPARE(cell.value(QStringLiteral("value")).toString(), formula);
    }

    // Every value kind at once, read by openpyxl.
    void setCellsReadByOpenpyxl()
    {
        ScriptedSeams ui;
        SpreadsheetComponent sheet;
        open(sheet);
        const QList<ValueCase> cases = valueCases();
        sheet.INSERTROWS(6, int(cases.size()));
        for (int i = 0; i < cases.size(); ++i)
            sheet.SETCELLS(20 + i, 1, cases[i].input);
        QVERIFY(sheet.SETVISIBLE(false));

        OpenpyxlDump dump(copyPath());
        if (!dump.available())
            QSKIP(qPrintable(dump.skipReason()));
        QVERIFY2(dump.ok(), qPrintable(dump.error()));
        for (int i = 0; i < cases.size(); ++i) {
            const ValueCase &c = cases[i];
            const QJsonObject cell = dump.cell(QStringLiteral("A%1").arg(20 + i));
            const QString tag = QString::fromLatin1(c.name);
            switch (c.type) {
            case CellType::Empty:
                QVERIFY2(cell.isEmpty(), qPrintable(tag));
                break;
            case CellType::Number:
                QCOMPARE(cell.value(QStringLiteral("type")).toString(), QStringLiteral("n"));
                QCOMPARE(cell.value(QStringLiteral("value")).toDouble(), c.stored.toDouble());
                break;
            case CellType::Text:
                QCOMPARE(cell.value(QStringLiteral("type")).toString(), QStringLiteral("s"));
                QCOMPARE(cell.value(QStringLiteral("value")).toString(),
                         c.openpyxlText.isEmpty() ? c.stored.toString() : c.openpyxlText);
                break;
            case CellType::Boolean:
                QCOMPARE(cell.value(QStringLiteral("value")).toBool(), c.stored.toBool());
                break;
            case CellType::Error:
                QCOMPARE(cell.value(QStringLiteral("type")).toString(), QStringLiteral("e"));
                break;
            case CellType::Formula:
                QCOMPARE(cell.value(QStringLiteral("type")).toString(), QStringLiteral("f"));
                QCOMPARE(cell.value(QStringLiteral("value")).toString(), c.formula);
                break;
            }
        }
    }

    void insertRows_data()
    {
        QTest::addColumn<int>("at");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("totalsRow");
        QTest::addColumn<QString>("sumFormula");
        QTest::addColumn<QString>("ranges"); // merged | conditional format | validation
        QTest::addColumn<QString>("names");  // print area | Totals
        QTest::addColumn<QString>("insertedFormat");

        QTest::newRow("inside the prepared block") << 6 << 3 << 15 << "=SUM(C5:C14)"
            << "A3:B3 A15:B15|C5:C14|D5:D14" << "Sheet1!$A$1:$I$16|Sheet1!$C$15" << "#,##0.00";
        QTest::newRow("at the first prepared row") << 5 << 2 << 14 << "=SUM(C7:C13)"
            << "A3:B3 A14:B14|C7:C13|D7:D13" << "Sheet1!$A$1:$I$15|Sheet1!$C$14" << "General";
        QTest::newRow("one row") << 6 << 1 << 13 << "=SUM(C5:C12)"
            << "A3:B3 A13:B13|C5:C12|D5:D12" << "Sheet1!$A$1:$I$14|Sheet1!$C$13" << "#,##0.00";
        QTest::newRow("below the totals") << 13 << 2 << 12 << "=SUM(C5:C11)"
            << "A3:B3 A12:B12|C5:C11|D5:D11" << "Sheet1!$A$1:$I$15|Sheet1!$C$12" << "#,##0.00";
        QTest::newRow("ten thousand rows") << 6 << 10000 << 10012 << "=SUM(C5:C10011)"
            << "A3:B3 A10012:B10012|C5:C10011|D5:D10011" << "Sheet1!$A$1:$I$10013|Sheet1!$C$10012" << "#,##0.00";
    }

    void insertRows()
    {
        QFETCH(int, at);
        QFETCH(int, count);
        QFETCH(int, totalsRow);
        QFETCH(QString, sumFormula);
        QFETCH(QString, ranges);
        QFETCH(QString, names);
        QFETCH(QString, insertedFormat);
        ScriptedSeams ui;
        SpreadsheetComponent sheet;
        open(sheet);
        sheet.INSERTROWS(at, count);
        QVERIFY(sheet.SETVISIBLE(false));

        Reader book(copyPath());
        QVERIFY2(book.isOpen(), qPrintable(book.errorString()));
        QCOMPARE(book.value(totalsRow, 1), Value(QStringLiteral("รวม")));
        QCOMPARE(book.formula(totalsRow, 3), sumFormula);
        QCOMPARE(book.formula(totalsRow, 4), QStringLiteral("=C%1*2").arg(totalsRow));
        // The template's cached results (0) are stale now: the formulas go
        // without them, so that every program computes them on opening.
        QCOMPARE(book.value(totalsRow, 3), Value());
        QCOMPARE(book.type(totalsRow, 3), Reader::CellType::Formula);
        const int oldRow13 = 13 >= at ? 13 + count : 13;
        QCOMPARE(book.outlineLevel(oldRow13), 1);
        QCOMPARE(book.outlineLevel(totalsRow), 0);
        // The value that stood in the insertion row moved down with it.
        if (at <= 11)
            QCOMPARE(book.value(at + count, 3), Value(double(at - 4)));
        else
            QCOMPARE(book.formula(at + count, 3), QStringLiteral("=$C$5+C11"));
        // New rows are empty and look like the row above.
        for (int r : {at, at + count - 1}) {
            QCOMPARE(book.type(r, 3), CellType::Empty);
            QCOMPARE(book.numberFormat(r, 3), insertedFormat);
        }
        const QStringList parts = ranges.split(u'|');
        QCOMPARE(book.mergedRanges().join(u' '), parts[0]);
        QCOMPARE(book.conditionalFormatRanges(), QStringList{parts[1]});
        QCOMPARE(book.dataValidationRanges(), QStringList{parts[2]});
        const QString firstData = parts[1].section(u':', 0, 0).mid(1);
        QCOMPARE(book.conditionalFormatFormulas(), QStringList{QStringLiteral("$C%1>100").arg(firstData)});
        QString printArea, totals;
        for (const auto &[name, formula] : book.definedNames()) {
            if (name == QLatin1String("_xlnm.Print_Area"))
                printArea = formula;
            else if (name == QLatin1String("Totals"))
                totals = formula;
        }
        QCOMPARE(printArea + u'|' + totals, names);
        QVERIFY(book.fullCalcOnLoad());
        QVERIFY(!book.hasCalcChain());
    }

    void deleteRows_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::addColumn<int>("totalsRow");   // 0: the totals row is gone
        QTest::addColumn<QString>("sumFormula");
        QTest::addColumn<QString>("lastFormula"); // the formula of the old row 13, at totalsRow + 1
        QTest::addColumn<QString>("merged");
        QTest::addColumn<QString>("conditional");
        QTest::addColumn<QString>("totalsName");

        QTest::newRow("unused prepared rows") << 8 << 11 << 8 << "=SUM(C5:C7)" << "=$C$5+#REF!"
            << "A3:B3 A8:B8" << "C5:C7" << "Sheet1!$C$8";
        QTest::newRow("two rows in the middle") << 6 << 7 << 10 << "=SUM(C5:C9)" << "=$C$5+C9"
            << "A3:B3 A10:B10" << "C5:C9" << "Sheet1!$C$10";
        QTest::newRow("the whole block") << 5 << 11 << 5 << "=SUM(#REF!)" << "=#REF!+#REF!"
            << "A3:B3 A5:B5" << "" << "Sheet1!$C$5";
        QTest::newRow("the totals row") << 12 << 12 << 0 << "" << "=$C$5+C11"
            << "A3:B3" << "C5:C11" << "Sheet1!#REF!";
    }

    void deleteRows()
    {
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(int, totalsRow);
        QFETCH(QString, sumFormula);
        QFETCH(QString, lastFormula);
        QFETCH(QString, merged);
        QFETCH(QString, conditional);
        QFETCH(QString, totalsName);
        ScriptedSeams ui;
        SpreadsheetComponent sheet;
        open(sheet);
        sheet.DELETEROWSM(first, last);
        QVERIFY(sheet.SETVISIBLE(false));

        Reader book(copyPath());
        QVERIFY2(book.isOpen(), qPrintable(book.errorString()));
        const int removed = last - first + 1;
        if (totalsRow) {
            QCOMPARE(book.value(totalsRow, 1), Value(QStringLiteral("รวม")));
            QCOMPARE(book.formula(totalsRow, 3), sumFormula);
        }
        QCOMPARE(book.formula(13 - removed, 3), lastFormula);
        QCOMPARE(book.outlineLevel(13 - removed), 1);
        QCOMPARE(book.lastRow(), 13 - removed);
        QCOMPARE(book.mergedRanges().join(u' '), merged);
        QCOMPARE(book.conditionalFormatRanges().join(u' '), conditional);
        QCOMPARE(book.dataValidationRanges().isEmpty(), conditional.isEmpty());
        bool found = false;
        for (const auto &[name, formula] : book.definedNames())
            if (name == QLatin1String("Totals")) {
                QCOMPARE(formula, totalsName);
                found = true;
            }
        QVERIFY(found);
        // A value above the deleted rows stays where it was.
        QCOMPARE(book.value(first - 1, 3), first - 1 >= 5 ? Value(double(first - 5)) : Value(QStringLiteral("จำนวนเงิน")));
    }

    // The page set-up: the rows repeated on every page and the pages begun by
    // hand, as set and as openpyxl reads them back.
    void pageSetupEdits_data()
    {
        QTest::addColumn<bool>("paged");      // the paged template, else the plain one
        QTest::addColumn<int>("titleFirst");  // set; 0: none
        QTest::addColumn<int>("titleLast");
        QTest::addColumn<QList<int>>("breaks");
        QTest::addColumn<QString>("titleRows");    // as openpyxl reads them ("" for none)
        QTest::addColumn<QString>("titleColumns");

        QTest::newRow("rows changed, columns kept") << true << 2 << 2 << QList<int>{25, 60} << "2:2" << "A:B";
        QTest::newRow("rows dropped, columns kept") << true << 0 << 0 << QList<int>{} << "" << "A:B";
        QTest::newRow("rows where none were") << false << 3 << 4 << QList<int>{9} << "3:4" << "";
        QTest::newRow("nothing where nothing was") << false << 0 << 0 << QList<int>{} << "" << "";
    }

    void pageSetupEdits()
    {
        QFETCH(bool, paged);
        QFETCH(int, titleFirst);
        QFETCH(int, titleLast);
        QFETCH(QList<int>, breaks);
        QFETCH(QString, titleRows);
        QFETCH(QString, titleColumns);
        const QString templ = paged ? path(QStringLiteral("paged.xlsx")) : m_template;
        if (paged)
            QVERIFY(fixture::writePagedTemplate(templ));
        ScriptedSeams ui;
        SpreadsheetComponent sheet;
        sheet.FILEOPEN(templ, copyPath(), QStringLiteral("Sheet1"), false);
        QCOMPARE(sheet.workbook()->printTitleRows(), paged ? std::make_pair(1, 2) : std::make_pair(0, 0));
        QCOMPARE(sheet.workbook()->rowBreaks(), paged ? std::vector<int>{40} : std::vector<int>{});
        sheet.setPrintTitleRows(titleFirst, titleLast);
        sheet.setRowBreaks(std::vector<int>(breaks.begin(), breaks.end()));
        QCOMPARE(sheet.workbook()->printTitleRows(), std::make_pair(titleFirst, titleLast));
        // Rows deleted above the breaks move them up.
        sheet.DELETEROWSM(5, 6);
        QVERIFY(sheet.SETVISIBLE(false));

        const auto book = xlsx::Workbook::fromFile(copyPath(), QStringLiteral("Sheet1"));
        QCOMPARE(book->printTitleRows(), std::make_pair(titleFirst, titleLast));
        std::vector<int> moved;
        for (int r : breaks)
            moved.push_back(r - 2);
        QCOMPARE(book->rowBreaks(), moved);
        OpenpyxlDump dump(copyPath());
        if (!dump.available())
            QSKIP(qPrintable(dump.skipReason()));
        QVERIFY2(dump.ok(), qPrintable(dump.error()));
        QCOMPARE(dump.root().value(QStringLiteral("titleRows")).toString(), titleRows);
        QCOMPARE(dump.root().value(QStringLiteral("titleColumns")).toString(), titleColumns);
        QList<int> read;
        for (const QJsonValue v : dump.root().value(QStringLiteral("rowBreaks")).toArray())
            read << v.toInt();
        QCOMPARE(read, QList<int>(moved.begin(), moved.end()));
    }

    // Where the pages begin, worked out by hand: A4 landscape, 595.28 pt
    // high, less 2 x 0.75 inch of margins: 487.28 pt; rows of 30 pt, row 20
    // hidden; rows 1-2 (60 pt) repeated on the pages after the first.
    // Page 1: rows 1-16 (480 pt); then 14 rows under the repeated ones
    // (60 + 420 = 480): 17-31 (row 20 hidden), 32-39 up to the page begun by
    // hand at 40, 40-53, 54-67, 68-81, 82-95, 96-100. With 30 pt to spare
    // (457.28 pt): 15 rows, then 13 under the repeated ones.
    void pageStarts_data()
    {
        QTest::addColumn<double>("spare");
        QTest::addColumn<int>("lastRow");
        QTest::addColumn<QList<int>>("starts");
        QTest::newRow("as laid out") << 0.0 << 100 << QList<int>{1, 17, 32, 40, 54, 68, 82, 96};
        QTest::newRow("with room to spare") << 30.0 << 100 << QList<int>{1, 16, 30, 40, 53, 66, 79, 92};
        QTest::newRow("one page") << 0.0 << 16 << QList<int>{1};
        QTest::newRow("one row more") << 0.0 << 17 << QList<int>{1, 17};
    }

    void pageStarts()
    {
        QFETCH(double, spare);
        QFETCH(int, lastRow);
        QFETCH(QList<int>, starts);
        const QString templ = path(QStringLiteral("paged.xlsx"));
        QVERIFY(fixture::writePagedTemplate(templ));
        const auto book = xlsx::Workbook::fromFile(templ, QStringLiteral("Sheet1"));
        QCOMPARE(book->pageStarts(lastRow, spare), std::vector<int>(starts.begin(), starts.end()));
        // Without the rows repeated, the page after the first holds 16 rows:
        // 17-33 (row 20 hidden), 34-39, 40-55, ...
        ScriptedSeams ui;
        SpreadsheetComponent sheet;
        sheet.FILEOPEN(templ, copyPath(), QStringLiteral("Sheet1"), false);
        sheet.setPrintTitleRows(0, 0);
        if (spare == 0 && lastRow == 100)
            QCOMPARE(sheet.workbook()->pageStarts(60), (std::vector<int>{1, 17, 34, 40, 56}));
    }

    // The report's order of calls: insert, fill with bold headers and nested
    // groups, delete the unused rows; read back by both readers.
    void reportFillReadByBothReaders()
    {
        ScriptedSeams ui;
        SpreadsheetComponent sheet;
        open(sheet);
        sheet.INSERTROWS(6, 20);
        sheet.SETCELLS(2, 1, QStringLiteral("ข้อมูล ณ วันที่ : 15/05/2562"));
        sheet.SETCELLS(5, 1, QStringLiteral("งบประมาณแผ่นดิน"));
        sheet.SETCELLSFONTBLOD(5, 1, true);
        sheet.SETCELLSFONTBLOD(5, 3, true);
        sheet.SETCELLS(5, 3, 2500.5);
        sheet.SETCELLS(6, 2, QStringLiteral("คณะวิทยาศาสตร์"));
        sheet.SETCELLSFONTBLOD(6, 2, true);
        sheet.SETCELLSFONTBLOD(6, 2, true); // twice: still one bold variant
        for (int r = 7; r <= 10; ++r) {
            sheet.SETCELLS(r, 2, QStringLiteral("    ภาควิชา %1").arg(r));
            sheet.SETCELLS(r, 3, r * 100.25);
            sheet.setFormula(r, 4, QStringLiteral("=C%1*2").arg(r));
        }
        sheet.SETCELLSFONTBLOD(7, 5, false);
        sheet.GROUPROWS(7, 10); // departments under the faculty
        sheet.GROUPROWS(6, 11); // the type section
        sheet.GROUPROWS(8, 9);  // a third level
        sheet.DELETEROWSM(13, 25);
        QVERIFY(sheet.SETVISIBLE(false));

        Reader book(copyPath());
        QVERIFY2(book.isOpen(), qPrintable(book.errorString()));
        QVERIFY(book.isBold(5, 1));
        QVERIFY(book.isBold(5, 3));
        QVERIFY(book.isBold(6, 2));
        QVERIFY(!book.isBold(7, 2));
        QVERIFY(!book.isBold(7, 5));
        QCOMPARE(book.numberFormat(5, 3), QStringLiteral("#,##0.00")); // bold keeps the rest of the style
        QCOMPARE(book.fontName(5, 3), QStringLiteral("CordiaUPC"));
        const QList<int> levels{0, 1, 2, 3, 3, 2, 1, 0};
        for (int i = 0; i < levels.size(); ++i)
            QCOMPARE(book.outlineLevel(5 + i), levels[i]);
        // 7 prepared + 20 inserted rows end at 31; 13 deleted: totals at 32 - 13.
        QCOMPARE(book.formula(19, 3), QStringLiteral("=SUM(C5:C18)"));
        QCOMPARE(book.value(19, 1), Value(QStringLiteral("รวม")));

        OpenpyxlDump dump(copyPath());
        if (!dump.available())
            QSKIP(qPrintable(dump.skipReason()));
        QVERIFY2(dump.ok(), qPrintable(dump.error()));
        int compared = 0;
        for (int r = 1; r <= book.lastRow(); ++r) {
            for (int c = 1; c <= book.lastColumn(); ++c) {
                const QString name = QString::fromStdString(xlsx::columnName(c)) + QString::number(r);
                const QJsonObject cell = dump.cell(name);
                switch (book.type(r, c)) {
                case CellType::Empty:
                    QVERIFY2(cell.isEmpty(), qPrintable(name));
                    continue;
                case CellType::Formula:
                    QCOMPARE(cell.value(QStringLiteral("value")).toString(), book.formula(r, c));
                    break;
                case CellType::Number:
                    QCOMPARE(cell.value(QStringLiteral("value")).toDouble(), book.value(r, c).toDouble());
                    break;
                default:
                    QCOMPARE(cell.value(QStringLiteral("value")).toString(), book.value(r, c).toString());
                }
                QCOMPARE(cell.value(QStringLiteral("bold")).toBool(), book.isBold(r, c));
                QCOMPARE(cell.value(QStringLiteral("format")).toString(), book.numberFormat(r, c));
                ++compared;
            }
        }
        QVERIFY(compared >= 20);
        for (int r = 1; r <= 20; ++r)
            QCOMPARE(dump.outlineLevel(r), book.outlineLevel(r));
        QStringList merged;
        for (const QJsonValue v : dump.root().value(QStringLiteral("merged")).toArray())
            merged << v.toString();
        QCOMPARE(merged, QStringList({QStringLiteral("A19:B19"), QStringLiteral("A3:B3")}));
    }

    void fileOpenRefuses_data()
    {
        QTest::addColumn<QString>("lockFile");  // created beside the working copy
        QTest::addColumn<QString>("templateName");
        QTest::addColumn<QString>("sheetName");
        QTest::addColumn<bool>("copyIsFolder");

        QTest::newRow("open in LibreOffice") << ".~lock.work_p.xlsx#" << "template.xlsx" << "Sheet1" << false;
        QTest::newRow("open in Excel") << "~$work_p.xlsx" << "template.xlsx" << "Sheet1" << false;
        QTest::newRow("open in Excel, short owner name") << "~$rk_p.xlsx" << "template.xlsx" << "Sheet1" << false;
        QTest::newRow("copy cannot be replaced") << "" << "template.xlsx" << "Sheet1" << true;
        QTest::newRow("template missing") << "" << "missing.xlsx" << "Sheet1" << false;
        QTest::newRow("template is no workbook") << "" << "junk.xlsx" << "Sheet1" << false;
        QTest::newRow("no such sheet") << "" << "template.xlsx" << "Sheet9" << false;
    }

    void fileOpenRefuses()
    {
        QFETCH(QString, lockFile);
        QFETCH(QString, templateName);
        QFETCH(QString, sheetName);
        QFETCH(bool, copyIsFolder);
        QTemporaryDir dir;
        QVERIFY(QFile::copy(m_template, dir.filePath(QStringLiteral("template.xlsx"))));
        QFile junk(dir.filePath(QStringLiteral("junk.xlsx")));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("no zip here");
        junk.close();
        const QString copy = dir.filePath(QStringLiteral("work_p.xlsx"));
        if (copyIsFolder) {
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("work_p.xlsx")));
        } else {
            QFile old(copy);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("the previous report");
        }
        if (!lockFile.isEmpty()) {
            QFile lock(dir.filePath(lockFile));
            QVERIFY(lock.open(QIODevice::WriteOnly));
        }

        ScriptedSeams ui;
        SpreadsheetComponent sheet;
        bool thrown = false;
        try {
            sheet.FILEOPEN(dir.filePath(templateName), copy, sheetName, false);
        } catch (const std::exception &) {
            thrown = true;
        }
        QVERIFY(thrown);
        QVERIFY(!sheet.workbook());
        if (!copyIsFolder) {
            QFile old(copy);
            QVERIFY(old.open(QIODevice::ReadOnly));
            QCOMPARE(old.readAll(), QByteArray("the previous report")); // nothing written
        }
        QVERIFY_THROWS_EXCEPTION(xlsx::Error, sheet.SETCELLS(1, 1, 1.0));
        QVERIFY(ui.launcher.started.isEmpty());
    }

    // The opening leaves the previous report as it is; the save replaces it
    // with the filled workbook in one step and leaves no temporary file.
    void saveReplacesOldCopy()
    {
        QFile old(copyPath());
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("the previous report");
        old.close();
        ScriptedSeams ui;
        SpreadsheetComponent sheet;
        // The legacy ".xls" names mean the ".xlsx" files.
        QString legacyTemplate = m_template;
        legacyTemplate.chop(1);
        QString legacyCopy = copyPath();
        legacyCopy.chop(1);
        sheet.FILEOPEN(legacyTemplate, legacyCopy, QStringLiteral("Other"), false);
        QCOMPARE(sheet.workingCopyPath(), copyPath());
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("the previous report"));
        old.close();
        // The copy being filled lies beside it, hidden.
        const auto temporaries = [&] {
            return QDir(m_dir.path()).entryList({QStringLiteral(".work_p.xlsx.*")}, QDir::Files | QDir::Hidden);
        };
        QCOMPARE(temporaries().size(), 1);
        sheet.SETCELLS(2, 1, 7.0);
        QVERIFY(sheet.SETVISIBLE(false));
        Reader filled(copyPath(), QStringLiteral("Other"));
        QVERIFY2(filled.isOpen(), qPrintable(filled.errorString()));
        QCOMPARE(filled.value(1, 1), Value(QStringLiteral("อื่น")));
        QCOMPARE(filled.value(2, 1), Value(7.0));
        QCOMPARE(Reader(copyPath()).value(1, 1), Value(QStringLiteral("รายงานทดสอบ"))); // Sheet1 untouched
        QCOMPARE(temporaries(), QStringList());
    }

    // A report abandoned after the opening (an error while it is filled)
    // leaves the previous report and no temporary file.
    void abandonedFillKeepsTheWorkingCopy()
    {
        QTemporaryDir dir;
        const QString copy = dir.filePath(QStringLiteral("work_p.xlsx"));
        QFile old(copy);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("the previous report");
        old.close();
        {
            SpreadsheetComponent sheet;
            sheet.FILEOPEN(m_template, copy, QStringLiteral("Sheet1"), false);
            sheet.SETCELLS(5, 1, QStringLiteral("ข้อความ"));
        }
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("the previous report"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("work_p.xlsx")});
    }

    void setVisible_data()
    {
        QTest::addColumn<QString>("viewer");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<bool>("launchSucceeds");
        QTest::addColumn<bool>("registryAnswers");
        QTest::addColumn<QString>("registered"); // the registry's program for .xlsx
        QTest::addColumn<QString>("program"); // empty: nothing started
        QTest::addColumn<QStringList>("leadingArguments");
        QTest::addColumn<bool>("registryAsked");
        QTest::addColumn<QString>("message"); // first line of the warning, empty: none

        const QString calc = QStringLiteral("libreoffice-calc.desktop");
        const QString notStarted = QStringLiteral("ไม่สามารถเปิดโปรแกรมแสดงรายงานได้");
        const QString noProgram = QStringLiteral("ไม่พบโปรแกรมสำหรับเปิดไฟล์ .xlsx ในเครื่องนี้");
        QTest::newRow("default viewer") << "" << true << true << true << calc << "xdg-open" << QStringList()
                                        << true << "";
        QTest::newRow("xdg-open by its path") << "/usr/bin/xdg-open" << true << true << true << calc
                                              << "/usr/bin/xdg-open" << QStringList() << true << "";
        QTest::newRow("viewer with options: no registry") << "libreoffice --calc" << true << true << true << ""
                                                          << "libreoffice" << QStringList{"--calc"} << false << "";
        QTest::newRow("not visible: saved only") << "" << false << true << true << "" << "" << QStringList() << false
                                                 << "";
        QTest::newRow("viewer cannot start") << "" << true << false << true << calc << "xdg-open" << QStringList()
                                             << true << notStarted;
        QTest::newRow("named viewer cannot start") << "libreoffice --calc" << true << false << true << calc
                                                   << "libreoffice" << QStringList{"--calc"} << false << notStarted;
        QTest::newRow("no program for .xlsx: nothing started")
            << "" << true << true << true << "" << "" << QStringList() << true << noProgram;
        QTest::newRow("registry cannot be asked") << "" << true << true << false << "" << "xdg-open"
                                                  << QStringList() << true << "";
    }

    void setVisible()
    {
        QFETCH(QString, viewer);
        QFETCH(bool, visible);
        QFETCH(bool, launchSucceeds);
        QFETCH(bool, registryAnswers);
        QFETCH(QString, registered);
        QFETCH(QString, program);
        QFETCH(QStringList, leadingArguments);
        QFETCH(bool, registryAsked);
        QFETCH(QString, message);
        ScriptedSeams ui;
        ui.launcher.succeed = launchSucceeds;
        ui.launcher.registeredProgram = registryAnswers ? std::optional<QString>(registered) : std::nullopt;
        SpreadsheetComponent::setViewerCommand(viewer);
        SpreadsheetComponent sheet;
        open(sheet);
        sheet.SETCELLS(5, 1, QStringLiteral("ทดสอบ"));
        // Saved is printed, whatever becomes of the viewer.
        QVERIFY(sheet.SETVISIBLE(visible));
        SpreadsheetComponent::setViewerCommand(QString());

        QCOMPARE(Reader(copyPath()).value(5, 1), Value(QStringLiteral("ทดสอบ"))); // saved before the viewer starts
        if (program.isEmpty()) {
            QVERIFY(ui.launcher.started.isEmpty());
        } else {
            // Started without waiting.
            QCOMPARE(ui.launcher.started.size(), 1);
            QCOMPARE(ui.launcher.started[0].program, program);
            QCOMPARE(ui.launcher.started[0].arguments, leadingArguments + QStringList{copyPath()});
        }
        QCOMPARE(ui.launcher.askedTypes,
                 registryAsked ? QStringList{"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"}
                               : QStringList());
        QCOMPARE(ui.boxes.shown.size(), message.isEmpty() ? 0 : 1);
        if (!message.isEmpty()) {
            QCOMPARE(ui.boxes.shown[0].kind, seam::BoxKind::Warning);
            const QStringList lines = ui.boxes.shown[0].text.split('\n');
            QCOMPARE(lines.value(0), message);
            QCOMPARE(lines.value(1), QStringLiteral("รายงานบันทึกไว้ที่"));
            QCOMPARE(lines.value(2), copyPath());
        }
    }

    void setVisibleReportsSaveFailure()
    {
        QTemporaryDir dir;
        const QString copy = dir.filePath(QStringLiteral("work_p.xlsx"));
        ScriptedSeams ui;
        SpreadsheetComponent sheet;
        sheet.FILEOPEN(m_template, copy, QStringLiteral("Sheet1"), false);
        QVERIFY(dir.remove()); // the report folder vanished
        QVERIFY(!sheet.SETVISIBLE(true));
        QVERIFY(ui.launcher.started.isEmpty());
        QCOMPARE(ui.boxes.shown.size(), 1);
        QCOMPARE(ui.boxes.shown[0].kind, seam::BoxKind::Error);
    }

    void fullDiskKeepsTheWorkingCopy_data()
    {
        QTest::addColumn<int>("room"); // bytes a file may still grow to; -1: a file system filled up
        QTest::addColumn<int>("rows"); // rows filled
        QTest::newRow("no room, few rows") << 0 << 3;
        QTest::newRow("no room") << 0 << 3000;
        QTest::newRow("part written") << 1024 << 3000;
        // ENOSPC, "No space left on device": where the test may mount one.
        QTest::newRow("file system full") << -1 << 3000;
    }

    // The disk fills up while the filled workbook is written: the error box
    // says that the disk is full, the viewer does not start, the previous
    // report stays as it was and no temporary file is left beside it.
    void fullDiskKeepsTheWorkingCopy()
    {
        QFETCH(int, room);
        QFETCH(int, rows);
        QTemporaryDir dir;
        std::optional<FullFileSystem> small;
        if (room < 0) {
            small.emplace(dir.path());
            if (!small->mounted())
                QSKIP("this process may not mount a file system of its own");
        }
        const QString copy = dir.filePath(QStringLiteral("work_p.xlsx"));
        const auto bytesOf = [&copy] {
            QFile f(copy);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        ScriptedSeams ui;
        {
            SpreadsheetComponent previous;
            previous.FILEOPEN(m_template, copy, QStringLiteral("Sheet1"), false);
            previous.SETCELLS(5, 1, QStringLiteral("รายงานครั้งก่อน"));
            QVERIFY(previous.SETVISIBLE(false));
        }
        const QByteArray before = bytesOf();
        QVERIFY(before.size() > room);
        SpreadsheetComponent sheet;
        sheet.FILEOPEN(m_template, copy, QStringLiteral("Sheet1"), false);
        QCOMPARE(bytesOf(), before);
        for (int r = 1; r <= rows; ++r)
            sheet.SETCELLS(r, 1, QStringLiteral("แถวที่ %1 ของรายงานที่ยาวพอจะเต็มดิสก์").arg(r));
        if (small)
            QVERIFY(small->fill());
        bool shown = true;
        {
            std::optional<FullDisk> full;
            if (!small) {
                full.emplace(rlim_t(room));
                QVERIFY(full->active());
            }
            shown = sheet.SETVISIBLE(true);
        }
        QVERIFY(!shown);
        QVERIFY(ui.launcher.started.isEmpty());
        QCOMPARE(ui.boxes.shown.size(), 1);
        QCOMPARE(ui.boxes.shown[0].kind, seam::BoxKind::Error);
        QCOMPARE(ui.boxes.shown[0].text,
                 QStringLiteral("พื้นที่ดิสก์เต็ม ไม่สามารถเขียนไฟล์รายงาน work_p.xlsx ลงในโฟลเดอร์รายงาน %1 ได้ "
                                "กรุณาลบไฟล์ที่ไม่ใช้ออกจากดิสก์นั้นแล้วลองใหม่อีกครั้ง")
                     .arg(QDir(dir.path()).absolutePath()));
        QCOMPARE(bytesOf(), before);
        QCOMPARE(Reader(copy).value(5, 1), Value(QStringLiteral("รายงานครั้งก่อน")));
        QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        left.removeOne(QStringLiteral(".filler"));
        QCOMPARE(left, QStringList{QStringLiteral("work_p.xlsx")});
    }

    void fullDiskAtOpeningKeepsTheWorkingCopy_data()
    {
        QTest::addColumn<bool>("fileSystem");
        // The file-size limit of the process (EFBIG): works for every user.
        QTest::newRow("no room left for the file") << false;
        // A small tmpfs filled up (ENOSPC): where the test may mount one.
        QTest::newRow("file system full") << true;
    }

    // The disk is full when the template is copied: the opening fails as a
    // full disk (the report's guard says so) and the working copy as it
    // stood stays, not an empty file.
    void fullDiskAtOpeningKeepsTheWorkingCopy()
    {
        QFETCH(bool, fileSystem);
        QTemporaryDir dir;
        std::optional<FullFileSystem> small;
        if (fileSystem) {
            small.emplace(dir.path());
            if (!small->mounted())
                QSKIP("this process may not mount a file system of its own");
        }
        const QString copy = dir.filePath(QStringLiteral("work_p.xlsx"));
        QFile old(copy);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("the previous report");
        old.close();
        if (small)
            QVERIFY(small->fill());
        SpreadsheetComponent sheet;
        std::optional<xlsx::OpenError::Kind> refused;
        {
            std::optional<FullDisk> full;
            if (!small) {
                full.emplace(rlim_t(0));
                QVERIFY(full->active());
            }
            try {
                sheet.FILEOPEN(m_template, copy, QStringLiteral("Sheet1"), false);
            } catch (const xlsx::OpenError &e) {
                refused = e.kind();
            }
        }
        QVERIFY(refused.has_value());
        QCOMPARE(*refused, xlsx::OpenError::Kind::DiskFull);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("the previous report"));
        QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        left.removeOne(QStringLiteral(".filler"));
        QCOMPARE(left, QStringList{QStringLiteral("work_p.xlsx")});
    }

    // Templates made to harm are refused by the opening as unreadable (the
    // report shows its damaged-template box), without a crash and without
    // taking the memory they ask for; the working copy as it stood stays.
    void refusesHostileTemplates_data()
    {
        QTest::addColumn<int>("kind"); // 0: nested, 1: expanding
        QTest::addColumn<QString>("part");
        QTest::addColumn<QList<hostile::Expansion>>("expansions");
        using E = hostile::Expansion;
        const QList<E> none;
        // 7 KB that nest 30,000 elements deep: the row edits walked them by
        // recursion, off the end of the stack.
        QTest::newRow("sheet nested 30,000 deep") << 0 << "xl/worksheets/sheet1.xml" << none;
        QTest::newRow("styles nested 30,000 deep") << 0 << "xl/styles.xml" << none;
        QTest::newRow("workbook part nested 30,000 deep") << 0 << "xl/workbook.xml" << none;
        QTest::newRow("shared strings nested 30,000 deep") << 0 << "xl/sharedStrings.xml" << none;
        // About a megabyte that expands to a gigabyte.
        QTest::newRow("a part of 1 GB, declared") << 1 << QString() << QList<E>{E{1024}};
        QTest::newRow("a part of 1 GB declared as 4 KB") << 1 << QString() << QList<E>{E{1024, 4096}};
        QTest::newRow("three parts of 200 MB") << 1 << QString() << QList<E>{E{200}, E{200}, E{200}};
    }

    void refusesHostileTemplates()
    {
        QFETCH(int, kind);
        QFETCH(QString, part);
        QFETCH(QList<hostile::Expansion>, expansions);
        QTemporaryDir dir;
        const QString hostileTemplate = dir.filePath(QStringLiteral("hostile.xlsx"));
        if (kind == 0) {
            QVERIFY(hostile::writeDeep(m_template, hostileTemplate, part.toLatin1().constData(), 30000));
            QVERIFY(QFileInfo(hostileTemplate).size() < 16 * 1024);
        } else {
            QVERIFY(hostile::writeExpanding(m_template, hostileTemplate, expansions));
            QVERIFY(QFileInfo(hostileTemplate).size() < 8 * 1024 * 1024);
        }
        const QString copy = dir.filePath(QStringLiteral("work_p.xlsx"));
        {
            QFile old(copy);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("the previous report");
        }
        const bool measured = hostile::resetPeak();
        SpreadsheetComponent sheet;
        std::optional<xlsx::OpenError::Kind> refused;
        try {
            sheet.FILEOPEN(hostileTemplate, copy, QStringLiteral("Sheet1"), false);
            // Were it opened, the filling must not crash either.
            sheet.INSERTROWS(6, 3);
            sheet.SETCELLS(6, 1, QStringLiteral("ข้อความ"));
            sheet.SETCELLSFONTBLOD(6, 1, true);
        } catch (const xlsx::OpenError &e) {
            refused = e.kind();
        } catch (const std::exception &e) {
            QFAIL(qPrintable(QStringLiteral("not refused by the opening: %1").arg(QString::fromLocal8Bit(e.what()))));
        }
        if (measured) {
            const double grown = hostile::peakGrowthMb();
            QVERIFY2(grown >= 0 && grown < 64, qPrintable(QStringLiteral("the opening took %1 MB").arg(grown)));
        }
        QVERIFY2(refused.has_value(), "the hostile template was opened");
        QCOMPARE(*refused, xlsx::OpenError::Kind::TemplateUnreadable);
        QVERIFY(!sheet.workbook());
        QFile old(copy);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("the previous report"));
        // Our reader refuses them as well.
        const Reader book(hostileTemplate);
        QVERIFY(!book.isOpen());
    }

    // Templates within the bounds open and fill as ever: nested as deep as
    // allowed, a picture of some megabytes.
    void templatesWithinTheBoundsOpen_data()
    {
        QTest::addColumn<int>("depth");
        QTest::addColumn<QList<hostile::Expansion>>("expansions");
        QTest::newRow("sheet nested 100 levels deep, the most") << 99 << QList<hostile::Expansion>();
        QTest::newRow("a part of 16 MB") << 0 << QList<hostile::Expansion>{hostile::Expansion{16}};
    }

    void templatesWithinTheBoundsOpen()
    {
        QFETCH(int, depth);
        QFETCH(QList<hostile::Expansion>, expansions);
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("source.xlsx"));
        // The sheet's root element and 99 nested ones: 100 levels.
        QVERIFY(depth == 0 ? hostile::writeExpanding(m_template, source, expansions)
                           : hostile::writeDeep(m_template, source, "xl/worksheets/sheet1.xml", depth));
        ScriptedSeams ui;
        SpreadsheetComponent sheet;
        sheet.FILEOPEN(source, copyPath(), QStringLiteral("Sheet1"), false);
        sheet.INSERTROWS(6, 3);
        sheet.SETCELLS(6, 1, QStringLiteral("ข้อความ"));
        sheet.SETCELLSFONTBLOD(6, 1, true);
        QVERIFY(sheet.SETVISIBLE(false));
        Reader book(copyPath());
        QVERIFY2(book.isOpen(), qPrintable(book.errorString()));
        QCOMPARE(book.value(6, 1), Value(QStringLiteral("ข้อความ")));
        QCOMPARE(book.formula(15, 3), QStringLiteral("=SUM(C5:C14)"));
    }

    // The hidden temporary files that saves cut off by a kill left beside
    // the working copy go with its next save; everything else stays: the
    // file of a save in progress (it holds a lock on it), other names, a
    // folder and a link of such a name.
    void nextSaveRemovesLeftovers()
    {
        QTemporaryDir dir;
        QTemporaryDir elsewhere;
        const QString copy = dir.filePath(QStringLiteral("work_p.xlsx"));
        const auto make = [&](const QString &name) {
            QFile f(dir.filePath(name));
            return f.open(QIODevice::WriteOnly) && f.write("PK\x03\x04 half a workbook") > 0;
        };
        const QStringList leftovers{QStringLiteral(".work_p.xlsx.AbC123"), QStringLiteral(".work_p.xlsx.x9Y8z7")};
        const QStringList kept{QStringLiteral(".work_p.xlsx.Live01"), QStringLiteral(".work_p.xlsx.bak"),
                               QStringLiteral(".work_p.xlsx.AbC12"), QStringLiteral(".work_p.xlsx.AbC-23"),
                               QStringLiteral(".work_p.xlsx.AbC1234"), QStringLiteral(".other_p.xlsx.AbC123"),
                               QStringLiteral("work_p.xlsx.AbC123"), QStringLiteral(".work_p.xlsxAAbC123")};
        for (const QString &name : leftovers + kept)
            QVERIFY(make(name));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral(".work_p.xlsx.Dir123")));
        const QString target = elsewhere.filePath(QStringLiteral("keep.xlsx"));
        QVERIFY(QFile(target).open(QIODevice::WriteOnly));
        QVERIFY(QFile::link(target, dir.filePath(QStringLiteral(".work_p.xlsx.Lnk123"))));
        // A save of another process in progress: it holds its file locked.
        const int live = ::open(QFile::encodeName(dir.filePath(kept[0])).constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(live >= 0);
        const auto closeLive = qScopeGuard([live] { ::close(live); });
        QCOMPARE(::flock(live, LOCK_EX | LOCK_NB), 0);

        ScriptedSeams ui;
        SpreadsheetComponent sheet;
        sheet.FILEOPEN(m_template, copy, QStringLiteral("Sheet1"), false);
        sheet.SETCELLS(5, 1, QStringLiteral("ข้อความ"));
        QVERIFY(sheet.SETVISIBLE(false));

        QStringList want = kept;
        want << QStringLiteral("work_p.xlsx") << QStringLiteral(".work_p.xlsx.Lnk123");
        QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
        want.sort();
        left.sort();
        QCOMPARE(left, want);
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral(".work_p.xlsx.Dir123"))).isDir());
        QVERIFY(QFile::exists(target));
        QCOMPARE(Reader(copy).value(5, 1), Value(QStringLiteral("ข้อความ")));
    }

    // A save really cut off: another process saves a large workbook again
    // and again and is killed while a temporary file of it lies beside the
    // working copy. The next save (here) removes the file.
    void nextSaveRemovesWhatAKilledSaveLeft()
    {
        QTemporaryDir dir;
        const QString copy = dir.filePath(QStringLiteral("work_p.xlsx"));
        const auto temporaries = [&] {
            return QDir(dir.path()).entryList({QStringLiteral(".work_p.xlsx.*")}, QDir::Files | QDir::Hidden);
        };
        QStringList left;
        // The kill may come just after a save renamed its file: then again.
        for (int attempt = 0; attempt < 20 && left.isEmpty(); ++attempt) {
            QProcess saver;
            saver.start(QStringLiteral(XLSX_SAVE_HELPER), {m_template, copy});
            QVERIFY2(saver.waitForStarted(60000), qPrintable(saver.errorString()));
            QDeadlineTimer deadline(120000);
            while (temporaries().isEmpty() && saver.state() == QProcess::Running && !deadline.hasExpired())
                QThread::msleep(5);
            QCOMPARE(saver.state(), QProcess::Running);
            saver.kill();
            QVERIFY(saver.waitForFinished(60000));
            left = temporaries();
        }
        QVERIFY2(!left.isEmpty(), "no save was cut off");
        ScriptedSeams ui;
        SpreadsheetComponent sheet;
        sheet.FILEOPEN(m_template, copy, QStringLiteral("Sheet1"), false);
        QVERIFY(sheet.SETVISIBLE(false));
        QCOMPARE(temporaries(), QStringList());
    }

    void refusesCellsOutsideTheSheet_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::newRow("row 0") << 0 << 1;
        QTest::newRow("column 0") << 1 << 0;
        QTest::newRow("past the last row") << xlsx::kMaxRows + 1 << 1;
        QTest::newRow("past the last column") << 1 << xlsx::kMaxColumns + 1;
    }

    void refusesCellsOutsideTheSheet()
    {
        QFETCH(int, row);
        QFETCH(int, column);
        SpreadsheetComponent sheet;
        open(sheet);
        QVERIFY_THROWS_EXCEPTION(xlsx::Error, sheet.SETCELLS(row, column, 1.0));
        sheet.INSERTROWS(6, 0); // nothing to insert is no error
        QVERIFY_THROWS_EXCEPTION(xlsx::Error, sheet.DELETEROWSM(9, 8));
        QVERIFY_THROWS_EXCEPTION(xlsx::Error, sheet.INSERTROWS(6, xlsx::kMaxRows));
    }

    // Rows are kept in one vector ordered by row number: many rows moved by
    // insertions and deletions in turn, rows written out of order and far
    // apart, and a template whose rows stand out of order in its file.
    void rowEditsOnManyRows_data()
    {
        // The fixture's block (rows 5-11) grown to 3000 rows (5-3004) and filled
        // with C = r - 4 (1..3000), A = "แถว <C>"; totals then at 3005, the old
        // row 13 at 3006. Then, in order: delete, insert (first/last/count).
        QTest::addColumn<int>("deleteFirst");
        QTest::addColumn<int>("deleteLast");
        QTest::addColumn<int>("insertAt");
        QTest::addColumn<int>("insertCount");
        QTest::addColumn<QList<int>>("probes"); // row, value of C at that row (0: empty), ...
        QTest::addColumn<int>("totalsRow");

        // Delete 1001-1500 (the values 997-1496): 1501 (1497) comes to 1001 and
        // the totals to 2505. Insert 50 at 100: 100 (96) goes to 150, 1001 (1497)
        // to 1051, 3004-500 = 2504 (3000) to 2554, the totals to 2555.
        QTest::newRow("delete in the middle, insert above it")
            << 1001 << 1500 << 100 << 50 << QList<int>{99, 95, 100, 0, 149, 0, 150, 96, 1050, 996, 1051, 1497, 2554, 3000}
            << 2555;
        // Delete 5-5 (the value 1): everything moves up one, 3004 (3000) to 3003,
        // totals to 3004. Insert 200 at 3003: 3003 (3000) goes to 3203, the totals
        // to 3204; the new rows 3003-3202 are empty.
        QTest::newRow("delete the first row, insert before the last")
            << 5 << 5 << 3003 << 200 << QList<int>{5, 2, 3002, 2999, 3003, 0, 3202, 0, 3203, 3000} << 3204;
        // Delete 2000-3004 (1996-3000): the totals to 2000. Insert 7 at 2001 (the
        // old row 13, now 2001, moves to 2008): the totals stay, 2001-2007 are new.
        QTest::newRow("delete the tail, insert below the totals")
            << 2000 << 3004 << 2001 << 7 << QList<int>{1999, 1995, 2001, 0, 2007, 0} << 2000;
    }

    void rowEditsOnManyRows()
    {
        QFETCH(int, deleteFirst);
        QFETCH(int, deleteLast);
        QFETCH(int, insertAt);
        QFETCH(int, insertCount);
        QFETCH(QList<int>, probes);
        QFETCH(int, totalsRow);
        ScriptedSeams ui;
        SpreadsheetComponent sheet;
        open(sheet);
        sheet.INSERTROWS(6, 3000 - 7);
        for (int r = 5; r <= 3004; ++r) {
            sheet.SETCELLS(r, 3, double(r - 4));
            sheet.SETCELLS(r, 1, QStringLiteral("แถว %1").arg(r - 4));
        }
        sheet.DELETEROWSM(deleteFirst, deleteLast);
        sheet.INSERTROWS(insertAt, insertCount);
        QVERIFY(sheet.SETVISIBLE(false));

        Reader book(copyPath());
        QVERIFY2(book.isOpen(), qPrintable(book.errorString()));
        for (int i = 0; i + 1 < probes.size(); i += 2) {
            const int row = probes[i];
            const int value = probes[i + 1];
            if (value == 0) {
                QVERIFY2(book.type(row, 3) == CellType::Empty, qPrintable(QString::number(row)));
                QVERIFY2(book.type(row, 1) == CellType::Empty, qPrintable(QString::number(row)));
            } else {
                QCOMPARE(book.value(row, 3), Value(double(value)));
                QCOMPARE(book.value(row, 1), Value(QStringLiteral("แถว %1").arg(value)));
            }
        }
        QCOMPARE(book.value(totalsRow, 1), Value(QStringLiteral("รวม")));
        QCOMPARE(book.outlineLevel(totalsRow), 0);
        // The old row 13 stays right below the totals (unless the insertion
        // came between them), with its outline level.
        const int oldRow13 = insertAt == totalsRow + 1 ? totalsRow + 1 + insertCount : totalsRow + 1;
        QCOMPARE(book.outlineLevel(oldRow13), 1);
        QCOMPARE(book.lastRow(), oldRow13);
        // Every value between the probes: each row holds one more than the
        // row above, or is empty, and none is lost or doubled.
        QSet<int> seen;
        for (int r = 5; r < totalsRow; ++r) {
            if (book.type(r, 3) == CellType::Empty)
                continue;
            const int v = int(book.value(r, 3).toDouble());
            QVERIFY2(!seen.contains(v), qPrintable(QString::number(v)));
            seen.insert(v);
        }
        const int deleted = deleteFirst <= 3004 ? std::min(deleteLast, 3004) - deleteFirst + 1 : 0;
        QCOMPARE(seen.size(), 3000 - deleted);
    }

    // The sheet goes out in pieces of about 512 KB of XML, written and
    // deflated on as many threads as asked (0: as many as the machine
    // offers); each piece is deflated on its own. Every cell reads back.
    void largeSheetsReadBack_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<unsigned>("threads");
        QTest::newRow("one piece of rows, one thread") << 300 << 1u;
        QTest::newRow("one piece of rows, four threads") << 300 << 4u;
        QTest::newRow("about 1 MB, one thread") << 2000 << 1u;
        QTest::newRow("about 1 MB, two threads") << 2000 << 2u;
        QTest::newRow("about 25 MB, one thread") << 40000 << 1u;
        QTest::newRow("about 25 MB, four threads") << 40000 << 4u;
        QTest::newRow("about 25 MB, the machine's threads") << 40000 << 0u;
    }

    void largeSheetsReadBack()
    {
        QFETCH(int, rows);
        QFETCH(unsigned, threads);
        ScriptedSeams ui;
        xlsx::setSaveThreads(threads);
        const auto automatic = qScopeGuard([] { xlsx::setSaveThreads(0); });
        SpreadsheetComponent sheet;
        open(sheet);
        sheet.INSERTROWS(6, rows - 7);
        const int last = 5 + rows - 1;
        for (int r = 5; r <= last; ++r) {
            sheet.SETCELLS(r, 1, QStringLiteral("หน่วยงาน & <%1>").arg(r));
            sheet.SETCELLS(r, 2, QStringLiteral("    ภาควิชา %1").arg(r));
            for (int c = 3; c <= 12; ++c)
                sheet.SETCELLS(r, c, r * 100.25 + c);
        }
        sheet.SETCELLSFONTBLOD(last, 3, true);
        sheet.GROUPROWS(6, last);
        QVERIFY(sheet.SETVISIBLE(false));

        Reader book(copyPath());
        QVERIFY2(book.isOpen(), qPrintable(book.errorString()));
        for (int r = 5; r <= last; ++r) {
            QCOMPARE(book.value(r, 1), Value(QStringLiteral("หน่วยงาน & <%1>").arg(r)));
            QCOMPARE(book.value(r, 2), Value(QStringLiteral("    ภาควิชา %1").arg(r)));
            for (int c = 3; c <= 12; ++c)
                if (book.value(r, c) != Value(r * 100.25 + c))
                    QFAIL(qPrintable(QStringLiteral("row %1 column %2: %3").arg(r).arg(c).arg(book.value(r, c).toString())));
            QCOMPARE(book.outlineLevel(r), r >= 6 ? 1 : 0);
        }
        QVERIFY(book.isBold(last, 3));
        QVERIFY(!book.isBold(last - 1, 3));
        QCOMPARE(book.value(last + 1, 1), Value(QStringLiteral("รวม")));
        QCOMPARE(book.formula(last + 1, 3), QStringLiteral("=SUM(C5:C%1)").arg(last));
        QCOMPARE(book.lastRow(), last + 2);
        const QList<int> listed = rowNumbersInFile(copyPath());
        QVERIFY(std::is_sorted(listed.begin(), listed.end()));
        QCOMPARE(listed.back(), last + 2);
        QCOMPARE(listed.size(), qsizetype(std::set<int>(listed.begin(), listed.end()).size()));
    }

    // The deflated bytes of the sheet, as the file stores them, and its XML
    // do not depend on how many threads wrote them: up to 8 (a save takes
    // that many while processors are idle) and the number the save picks (0).
    void sameBytesWhateverTheThreads()
    {
        ScriptedSeams ui;
        const auto automatic = qScopeGuard([] { xlsx::setSaveThreads(0); });
        const int rows = 12000; // about 5 MB of XML, 10 pieces of rows
        std::string firstXml, firstDeflated;
        for (unsigned threads : {1u, 2u, 3u, 4u, 8u, 6u, 0u}) {
            xlsx::setSaveThreads(threads);
            QVERIFY(saveNumberedRows(rows));
            const std::string deflated = storedBytes(copyPath(), "xl/worksheets/sheet1.xml");
            const xlsx::Package package = xlsx::Package::fromFile(copyPath());
            const std::string *xml = package.find("xl/worksheets/sheet1.xml");
            QVERIFY(xml && xml->size() > 4u << 20);
            QVERIFY(deflated.size() > 100000 && deflated.size() < xml->size() / 3);
            if (threads == 1) {
                firstXml = *xml;
                firstDeflated = deflated;
                continue;
            }
            QVERIFY2(*xml == firstXml, qPrintable(QStringLiteral("%1 threads").arg(threads)));
            QVERIFY2(deflated == firstDeflated, qPrintable(QStringLiteral("%1 threads").arg(threads)));
        }
    }

    // A multi-piece sheet read by openpyxl, cell by cell, across the pieces'
    // boundaries.
    void piecesReadByOpenpyxl()
    {
        ScriptedSeams ui;
        xlsx::setSaveThreads(4);
        const auto automatic = qScopeGuard([] { xlsx::setSaveThreads(0); });
        SpreadsheetComponent sheet;
        open(sheet);
        const int rows = 3000; // about 2 MB of XML: 4 pieces of rows
        sheet.INSERTROWS(6, rows - 7);
        for (int r = 5; r < 5 + rows; ++r) {
            sheet.SETCELLS(r, 1, QStringLiteral("กิจกรรม <%1>").arg(r));
            for (int c = 3; c <= 12; ++c)
                sheet.SETCELLS(r, c, r + c / 100.0);
        }
        QVERIFY(sheet.SETVISIBLE(false));
        OpenpyxlDump dump(copyPath());
        if (!dump.available())
            QSKIP(qPrintable(dump.skipReason()));
        QVERIFY2(dump.ok(), qPrintable(dump.error()));
        for (int r = 5; r < 5 + rows; ++r) {
            QCOMPARE(dump.cell(QStringLiteral("A%1").arg(r)).value(QStringLiteral("value")).toString(),
                     QStringLiteral("กิจกรรม <%1>").arg(r));
            for (int c = 3; c <= 12; ++c) {
                const QString name = QString::fromStdString(xlsx::columnName(c)) + QString::number(r);
                if (dump.cell(name).value(QStringLiteral("value")).toDouble() != r + c / 100.0)
                    QFAIL(qPrintable(name));
            }
        }
        QCOMPARE(dump.cell(QStringLiteral("A%1").arg(5 + rows)).value(QStringLiteral("value")).toString(),
                 QStringLiteral("รวม"));
    }

    // A part in pieces is the pieces one after another, whatever their
    // sizes (none, one byte, bytes that do not compress and deflate to more
    // than they are), the slots and the threads.
    void piecesJoinInOrder_data()
    {
        QTest::addColumn<QList<int>>("sizes"); // -n: n bytes that do not compress
        QTest::addColumn<int>("slotCount");
        QTest::addColumn<unsigned>("threads");
        QTest::newRow("one piece") << QList<int>{1000} << 3 << 1u;
        QTest::newRow("one empty piece") << QList<int>{0} << 3 << 2u;
        QTest::newRow("empty pieces around") << QList<int>{0, 5000, 0, 0, 7000, 0} << 3 << 2u;
        QTest::newRow("single bytes") << QList<int>{1, 1, 1, 1, 1, 1, 1, 1, 1} << 2 << 4u;
        QTest::newRow("one slot, four threads") << QList<int>{300000, 1, 200000, 0, 100} << 1 << 4u;
        QTest::newRow("incompressible") << QList<int>{-3000000, 100, -1, -700000} << 9 << 4u;
        QList<int> many(400, 2500);
        QTest::newRow("many small, one thread") << many << 3 << 1u;
        QTest::newRow("many small, four threads") << many << 9 << 4u;
    }

    void piecesJoinInOrder()
    {
        QFETCH(QList<int>, sizes);
        QFETCH(int, slotCount);
        QFETCH(unsigned, threads);
        xlsx::setSaveThreads(threads);
        const auto automatic = qScopeGuard([] { xlsx::setSaveThreads(0); });
        std::vector<std::string> pieces;
        std::string whole;
        unsigned seed = 12345;
        for (int size : sizes) {
            std::string piece;
            for (int i = 0; i < std::abs(size); ++i) {
                seed = seed * 1103515245u + 12345u;
                piece += size < 0 ? char(seed >> 23) : "<c r=\"A1\"><v>1</v></c>"[(i + pieces.size()) % 22];
            }
            whole += piece;
            pieces.push_back(std::move(piece));
        }
        std::vector<std::string> buffers(static_cast<size_t>(slotCount));
        std::vector<int> calls(pieces.size(), 0);
        xlsx::Package package = xlsx::Package::fromFile(m_template);
        package.setPieces("xl/media/pieces.bin", pieces.size(), size_t(slotCount),
                          [&](size_t piece, size_t slot) -> std::string_view {
                              ++calls[piece]; // each piece once: a slot per thread
                              buffers[slot] = pieces[piece];
                              return buffers[slot];
                          });
        const QString file = path(QStringLiteral("pieces.zip"));
        package.save(file);
        QCOMPARE(std::count(calls.begin(), calls.end(), 1), qsizetype(pieces.size()));
        const xlsx::Package back = xlsx::Package::fromFile(file); // libzip checks the CRC and the size
        const std::string *read = back.find("xl/media/pieces.bin");
        QVERIFY(read);
        QCOMPARE(read->size(), whole.size());
        QVERIFY(*read == whole);
        QVERIFY(back.find("xl/workbook.xml")); // the other parts still there
    }

    // The archive as written: each part's local header says what its entry
    // in the central directory says (flags, method, CRC, sizes, name), the
    // parts lie one after the other from the start, the directory follows
    // the last and the end record counts and finds it; a name beyond ASCII
    // is marked UTF-8. libzip, checking the archive's consistency, reads
    // every part back as it was.
    void archiveRecordsAgree_data()
    {
        QTest::addColumn<unsigned>("threads");
        QTest::addColumn<int>("pieces");
        QTest::newRow("sheet in pieces, one thread") << 1u << 40;
        QTest::newRow("sheet in pieces, four threads") << 4u << 40;
        QTest::newRow("sheet of one piece") << 2u << 1;
    }

    void archiveRecordsAgree()
    {
        QFETCH(unsigned, threads);
        QFETCH(int, pieces);
        xlsx::setSaveThreads(threads);
        const auto automatic = qScopeGuard([] { xlsx::setSaveThreads(0); });
        xlsx::Package package = xlsx::Package::fromFile(m_template);
        std::map<std::string, std::string> expected;
        for (const auto &part : package.parts())
            expected[part.name] = part.data;
        std::vector<std::string> texts;
        std::string whole;
        for (int i = 0; i < pieces; ++i) {
            texts.push_back(std::string(size_t(5000 + 37 * i), char('a' + i % 26)) + "<v>" + std::to_string(i) + "</v>");
            whole += texts.back();
        }
        package.setPieces("xl/media/pieces.bin", texts.size(), 3,
                          [&](size_t piece, size_t) -> std::string_view { return texts[piece]; });
        expected["xl/media/pieces.bin"] = whole;
        const std::string thai = "xl/media/\xE0\xB8\xA0\xE0\xB8\xB2\xE0\xB8\x9E.xml"; // "ภาพ" in UTF-8
        package.set(thai, "<a>ภาพ</a>");
        expected[thai] = "<a>ภาพ</a>";
        package.set("xl/empty.bin", std::string());
        expected["xl/empty.bin"] = std::string();
        const QString file = path(QStringLiteral("records.zip"));
        package.save(file);

        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        const auto u16 = [&](qsizetype at) { return unsigned(uchar(bytes[at])) | unsigned(uchar(bytes[at + 1])) << 8; };
        const auto u32 = [&](qsizetype at) { return quint32(u16(at)) | quint32(u16(at + 2)) << 16; };
        const qsizetype end = bytes.size() - 22; // no comment
        QVERIFY(end > 0);
        QCOMPARE(u32(end), quint32(0x06054b50));
        const unsigned entries = u16(end + 10);
        QCOMPARE(entries, unsigned(expected.size()));
        QCOMPARE(u16(end + 8), entries);
        const quint32 directorySize = u32(end + 12), directory = u32(end + 16);
        QCOMPARE(qsizetype(directory) + qsizetype(directorySize), end);
        qsizetype at = directory;
        quint32 nextLocal = 0;
        std::set<std::string> names;
        for (unsigned i = 0; i < entries; ++i) {
            QCOMPARE(u32(at), quint32(0x02014b50));
            const unsigned flags = u16(at + 8), method = u16(at + 10);
            const quint32 crc = u32(at + 16), deflated = u32(at + 20), size = u32(at + 24);
            const unsigned nameLength = u16(at + 28), extra = u16(at + 30), comment = u16(at + 32);
            const quint32 local = u32(at + 42);
            const std::string name = bytes.mid(at + 46, nameLength).toStdString();
            QVERIFY2(expected.count(name), name.c_str());
            QCOMPARE(size, quint32(expected[name].size()));
            QCOMPARE(method, 8u);
            QCOMPARE(flags, std::any_of(name.begin(), name.end(), [](char c) { return uchar(c) >= 0x80; }) ? 0x0800u : 0u);
            QCOMPARE(extra + comment, 0u);
            QCOMPARE(local, nextLocal); // one after the other
            QCOMPARE(u32(local), quint32(0x04034b50));
            QCOMPARE(u16(local + 6), flags);
            QCOMPARE(u16(local + 8), method);
            QCOMPARE(u32(local + 14), crc);
            QCOMPARE(u32(local + 18), deflated);
            QCOMPARE(u32(local + 22), size);
            QCOMPARE(u16(local + 26), nameLength);
            QCOMPARE(u16(local + 28), 0u);
            QCOMPARE(bytes.mid(local + 30, nameLength).toStdString(), name);
            nextLocal = local + 30 + nameLength + deflated;
            names.insert(name);
            at += 46 + nameLength;
        }
        QCOMPARE(nextLocal, directory); // the directory right after the last part
        QCOMPARE(names.size(), expected.size());

        int error = 0;
        zip_t *archive = zip_open(QFile::encodeName(file).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
        QVERIFY2(archive, qPrintable(QString::number(error)));
        const auto closing = qScopeGuard([&] { zip_close(archive); });
        for (const auto &[name, data] : expected) {
            zip_file_t *part = zip_fopen(archive, name.c_str(), 0);
            QVERIFY2(part, name.c_str());
            std::string read;
            char buffer[65536];
            zip_int64_t n;
            while ((n = zip_fread(part, buffer, sizeof buffer)) > 0) // the CRC is checked at the end
                read.append(buffer, size_t(n));
            zip_fclose(part);
            QCOMPARE(n, zip_int64_t(0));
            QVERIFY2(read == data, name.c_str());
        }
    }

    void rowsOutOfOrderAndFarApart()
    {
        ScriptedSeams ui;
        SpreadsheetComponent sheet;
        open(sheet);
        sheet.SETCELLS(xlsx::kMaxRows, 1, QStringLiteral("ท้ายแผ่น"));
        sheet.SETCELLS(20000, 3, 5.5);
        sheet.SETCELLS(14, 2, QStringLiteral("ข"));
        sheet.SETCELLS(20000, 1, QStringLiteral("ก"));
        sheet.SETCELLS(2, 5, 1.0);
        sheet.GROUPROWS(19999, 20001);
        // Rows would be pushed off the sheet: refused, nothing moved.
        QVERIFY_THROWS_EXCEPTION(xlsx::Error, sheet.INSERTROWS(10, 1));
        QVERIFY(sheet.SETVISIBLE(false));

        Reader book(copyPath());
        QVERIFY2(book.isOpen(), qPrintable(book.errorString()));
        QCOMPARE(book.value(xlsx::kMaxRows, 1), Value(QStringLiteral("ท้ายแผ่น")));
        QCOMPARE(book.value(20000, 3), Value(5.5));
        QCOMPARE(book.value(20000, 1), Value(QStringLiteral("ก")));
        QCOMPARE(book.value(14, 2), Value(QStringLiteral("ข")));
        QCOMPARE(book.value(2, 5), Value(1.0));
        QCOMPARE(book.value(12, 1), Value(QStringLiteral("รวม"))); // the template's totals stay
        QCOMPARE(book.outlineLevel(19999), 1);
        QCOMPARE(book.outlineLevel(20001), 1);
        QCOMPARE(book.outlineLevel(20002), 0);
        QCOMPARE(book.lastRow(), xlsx::kMaxRows);
        // The file lists its rows in ascending order, as spreadsheet programs require.
        QList<int> expected = rowNumbersInFile(m_template);
        QVERIFY(!expected.contains(2) && expected.contains(13) && !expected.contains(14));
        expected << 2 << 14 << 19999 << 20000 << 20001 << xlsx::kMaxRows;
        std::sort(expected.begin(), expected.end());
        QCOMPARE(rowNumbersInFile(copyPath()), expected);
    }

    // A template whose file lists row 3 after row 13 and row 5 last: the rows
    // are read into their places and written in order.
    void templateRowsOutOfOrder()
    {
        const QString shuffled = path(QStringLiteral("shuffled.xlsx"));
        {
            xlsx::Package package = xlsx::Package::fromFile(m_template);
            std::string *sheetXml = package.find("xl/worksheets/sheet1.xml");
            QVERIFY(sheetXml);
            for (const char *row : {"<row r=\"3\"", "<row r=\"5\""}) {
                const size_t from = sheetXml->find(row);
                QVERIFY(from != std::string::npos);
                const size_t to = sheetXml->find("</row>", from) + 6;
                const std::string piece = sheetXml->substr(from, to - from);
                sheetXml->erase(from, to - from);
                sheetXml->insert(sheetXml->find("</sheetData>"), piece);
            }
            package.save(shuffled);
        }
        QCOMPARE(rowNumbersInFile(shuffled).mid(0, 3), (QList<int>{1, 4, 6}));
        ScriptedSeams ui;
        SpreadsheetComponent sheet;
        sheet.FILEOPEN(shuffled, copyPath(), QStringLiteral("Sheet1"), false);
        sheet.INSERTROWS(6, 2);
        sheet.SETCELLS(6, 3, 10.5);
        QVERIFY(sheet.SETVISIBLE(false));

        Reader book(copyPath());
        QVERIFY2(book.isOpen(), qPrintable(book.errorString()));
        QCOMPARE(book.value(3, 1), Value(QStringLiteral("หัวตาราง")));
        QCOMPARE(book.value(4, 3), Value(QStringLiteral("จำนวนเงิน")));
        QCOMPARE(book.value(5, 3), Value(1.0));
        QCOMPARE(book.value(6, 3), Value(10.5));
        QCOMPARE(book.value(8, 3), Value(2.0)); // the old row 6
        QCOMPARE(book.value(14, 1), Value(QStringLiteral("รวม")));
        QCOMPARE(book.formula(14, 3), QStringLiteral("=SUM(C5:C13)"));
        const QList<int> rows = rowNumbersInFile(copyPath());
        QVERIFY(std::is_sorted(rows.begin(), rows.end()));
        QCOMPARE(rows.size(), rowNumbersInFile(m_template).size() + 2); // 2 inserted
    }

    // The text of a number in the sheet is the shortest text that reads back
    // as the same double, as std::to_chars writes it (exponent form when that
    // is shorter).
    void numberTexts_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("amount") << 10528.25 << "10528.25";
        QTest::newRow("one decimal") << -1234.5 << "-1234.5";
        QTest::newRow("whole") << 42.0 << "42";
        QTest::newRow("below one") << 0.05 << "0.05";
        QTest::newRow("tenth") << 0.1 << "0.1";
        QTest::newRow("not exactly two decimals in binary") << 2.675 << "2.675";
        QTest::newRow("zeros kept when shorter") << 120000.0 << "120000";
        QTest::newRow("exponent when shorter") << 1000000.0 << "1e+06";
        QTest::newRow("large amount") << 123456789012.34 << "123456789012.34";
        QTest::newRow("beyond two decimals") << 1.0 / 3 << "0.3333333333333333";
        QTest::newRow("small") << 0.00001 << "1e-05";
        QTest::newRow("zero") << 0.0 << "0";
        QTest::newRow("negative zero") << -0.0 << "-0";
        QTest::newRow("negative amount") << -1234.56 << "-1234.56";
        QTest::newRow("negative below one") << -0.05 << "-0.05";
        QTest::newRow("half at the top of the fast range") << 9999999999999.5 << "9999999999999.5";
        QTest::newRow("tie rounded to even (not two decimals)") << 0.125 << "0.125";
        QTest::newRow("exponent from six digits") << 100000.0 << "1e+05";
        QTest::newRow("trailing zeros, still shorter fixed") << 12000.0 << "12000";
        QTest::newRow("one decimal after zeros") << 12000000.5 << "12000000.5";
        QTest::newRow("negative hundredths") << -0.07 << "-0.07";
        QTest::newRow("two decimals below 1e13") << 9999999999999.99 << "9999999999999.99";
        QTest::newRow("at 1e13: the general way") << 1e13 << "1e+13";
    }

    void numberTexts()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        char out[32];
        char *end = xlsx::writeNumber(out, value);
        QCOMPARE(QString::fromLatin1(out, end - out), text);
        // Around it, the same as the general shortest text.
        for (int k = -300; k <= 300; ++k) {
            for (const double v : {value + k * 0.01, value * (1 + k * 1e-3), std::nextafter(value + k, 1e300)}) {
                char mine[32], general[32];
                const std::string_view a(mine, size_t(xlsx::writeNumber(mine, v) - mine));
                const std::string_view b(general, size_t(std::to_chars(general, general + 32, v).ptr - general));
                QCOMPARE(a, b);
            }
        }
    }

    // The letters of a column as the sheet's cells are named: by hand at the
    // edges of one, two and three letters, and the same as columnName for
    // every column of a sheet.
    void columnLetters_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("letters");
        QTest::newRow("first") << 1 << "A";
        QTest::newRow("last of one letter") << 26 << "Z";
        QTest::newRow("first of two") << 27 << "AA";
        QTest::newRow("end of the A's") << 52 << "AZ";
        QTest::newRow("start of the B's") << 53 << "BA";
        QTest::newRow("last of two") << 702 << "ZZ";
        QTest::newRow("first of three") << 703 << "AAA";
        QTest::newRow("last of a sheet") << xlsx::kMaxColumns << "XFD";
    }

    void columnLetters()
    {
        QFETCH(int, column);
        QFETCH(QString, letters);
        char out[8];
        QCOMPARE(QString::fromLatin1(out, xlsx::writeColumnName(out, column) - out), letters);
        for (int c = 1; c <= xlsx::kMaxColumns; ++c) {
            const std::string_view written(out, size_t(xlsx::writeColumnName(out, c) - out));
            if (written != xlsx::columnName(c))
                QFAIL(qPrintable(QStringLiteral("column %1").arg(c)));
        }
    }

    // A date goes in as the serial day number of the workbook's own date
    // system: days since 30/12/1899, or since 1/1/1904 in a workbook that
    // keeps the 1904 system (workbookPr date1904). 2026-01-01 is 46023
    // (2000-01-01 is 36526, then 26 years of which 7 leap years: 9497
    // days), so 31/01/2026 is 46053, and 1462 days less from 1904 on:
    // 44591. 15/05/2019 is 43600 and 42138.
    void datesInTheWorkbooksDateSystem_data()
    {
        QTest::addColumn<QByteArray>("workbookPr"); // what "<workbookPr" becomes; empty: the template as it is
        QTest::addColumn<double>("serial2026");      // of 31/01/2026
        QTest::addColumn<double>("serial2019");      // of 15/05/2019
        QTest::newRow("1900, the program's template") << QByteArray() << 46053.0 << 43600.0;
        QTest::newRow("1904, date1904=\"1\"") << QByteArray("<workbookPr date1904=\"1\"") << 44591.0 << 42138.0;
        QTest::newRow("1904, date1904=\"true\"") << QByteArray("<workbookPr date1904=\"true\"") << 44591.0 << 42138.0;
        QTest::newRow("1900, date1904=\"0\"") << QByteArray("<workbookPr date1904=\"0\"") << 46053.0 << 43600.0;
    }

    void datesInTheWorkbooksDateSystem()
    {
        QFETCH(QByteArray, workbookPr);
        QFETCH(double, serial2026);
        QFETCH(double, serial2019);
        const QString templ = path(QStringLiteral("TFReport1.xlsx"));
        QVERIFY(fixture::copyReportTemplate(QStringLiteral("TFReport1"), templ, workbookPr.toStdString()));

        ScriptedSeams ui;
        SpreadsheetComponent sheet;
        sheet.FILEOPEN(templ, copyPath(), QStringLiteral("Sheet1"), false);
        sheet.SETCELLS(4, 2, QDate(2026, 1, 31));  // a prepared row
        sheet.SETCELLS(40, 2, QDate(2019, 5, 15)); // past them: the column's style
        QVERIFY(sheet.SETVISIBLE(false));

        Reader filled(copyPath());
        QVERIFY2(filled.isOpen(), qPrintable(filled.errorString()));
        QCOMPARE(filled.value(4, 2), Value(serial2026));
        QCOMPARE(filled.value(40, 2), Value(serial2019));
        QCOMPARE(filled.numberFormat(4, 2), QStringLiteral("dd/mm/yyyy"));
        QCOMPARE(filled.numberFormat(40, 2), QStringLiteral("dd/mm/yyyy"));

        OpenpyxlDump dump(copyPath());
        if (!dump.available())
            QSKIP(qPrintable(dump.skipReason()));
        QVERIFY2(dump.ok(), qPrintable(dump.error()));
        QCOMPARE(dump.cell(QStringLiteral("B4")).value(QStringLiteral("value")).toString(), QStringLiteral("2026-01-31T00:00:00"));
        QCOMPARE(dump.cell(QStringLiteral("B40")).value(QStringLiteral("value")).toString(), QStringLiteral("2019-05-15T00:00:00"));
    }

    // The program's own templates filled: every part that the workbook does
    // not write again (the shared strings, the styles, the theme, the
    // document properties, the relationships, the content types) comes out
    // as the template holds it, byte for byte, and those it writes again
    // keep the template's declaration: a sound template is never mended.
    void ownTemplatesKeptAsWritten_data()
    {
        QTest::addColumn<QString>("file");
        const QDir out(qEnvironmentVariable("BUDGET_BINARY_DIR") + QStringLiteral("/reports_out"));
        const QStringList names = out.entryList({QStringLiteral("*.xlsx")}, QDir::Files, QDir::Name);
        const QDir definitions(qEnvironmentVariable("BUDGET_SOURCE_DIR") + QStringLiteral("/resources/templates"));
        QCOMPARE(names.size(), definitions.entryList({QStringLiteral("*.json")}, QDir::Files).size());
        for (const QString &name : names)
            QTest::newRow(qPrintable(name)) << out.filePath(name);
    }

    void ownTemplatesKeptAsWritten()
    {
        QFETCH(QString, file);
        ScriptedSeams ui;
        SpreadsheetComponent sheet;
        sheet.FILEOPEN(file, copyPath(), QStringLiteral("Sheet1"), false);
        sheet.SETCELLS(5, 2, QStringLiteral("คณะวิทยาศาสตร์"));
        sheet.SETCELLS(5, 3, 1234.5);
        QVERIFY(sheet.SETVISIBLE(false));

        const xlsx::Package before = xlsx::Package::fromFile(file);
        const xlsx::Package after = xlsx::Package::fromFile(copyPath());
        int same = 0;
        for (const xlsx::Package::Part &part : before.parts()) {
            const std::string *saved = after.find(part.name);
            QVERIFY2(saved, part.name.c_str());
            if (part.name == "xl/worksheets/sheet1.xml" || part.name == "xl/workbook.xml") {
                const std::string declaration = part.data.substr(0, part.data.find("?>") + 2);
                QVERIFY2(declaration.starts_with("<?xml"), part.name.c_str());
                QVERIFY2(saved->starts_with(declaration), part.name.c_str());
                continue;
            }
            QVERIFY2(*saved == part.data, part.name.c_str());
            ++same;
        }
        QVERIFY(same >= 6);
    }

    // The report templates made at build time from resources/templates/.
    void templates_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("headingRows"); // rows above the data
        QTest::addColumn<QList<int>>("amountColumns");
        QTest::addColumn<QList<int>>("percentColumns");
        QTest::addColumn<bool>("summaryAbove");
        QTest::addColumn<QString>("orientation");

        QTest::newRow("BGTypeList1") << "BGTypeList1" << "รายการประเภทงบประมาณ" << 2 << QList<int>() << QList<int>() << false
                                     << "portrait";
        QTest::newRow("BGReport1") << "BGReport1" << "รายงานยอดการตัดจ่ายงบประมาณ (แยกตามแหล่งเงิน)" << 4
                                   << QList<int>{3, 4, 5, 6, 7, 9} << QList<int>{8} << true << "landscape";
        QTest::newRow("BGReport2") << "BGReport2" << "รายงานยอดการตัดจ่ายงบประมาณ (แยกตามแหล่งเงิน) รายไตรมาส" << 4
                                   << QList<int>{3, 4, 5, 6, 7, 9, 11, 13, 15, 17} << QList<int>{8, 10, 12, 14, 16} << true
                                   << "landscape";
        QTest::newRow("BGReport4") << "BGReport4" << "รายงานการตัดจ่ายงบประมาณ (แยกตามโครงการ)" << 4
                                   << QList<int>{3, 4, 5, 6, 7, 9} << QList<int>{8} << false << "landscape";
    }

    void templates()
    {
        QFETCH(QString, name);
        QFETCH(QString, title);
        QFETCH(int, headingRows);
        QFETCH(QList<int>, amountColumns);
        QFETCH(QList<int>, percentColumns);
        QFETCH(bool, summaryAbove);
        QFETCH(QString, orientation);
        const QString file = qEnvironmentVariable("BUDGET_BINARY_DIR") + QStringLiteral("/reports_out/%1.xlsx").arg(name);
        Reader book(file);
        QVERIFY2(book.isOpen(), qPrintable(book.errorString()));
        QCOMPARE(book.value(1, 1), Value(title));
        QVERIFY(book.isBold(1, 1));
        QCOMPARE(book.fontName(1, 1), QStringLiteral("TH Sarabun New"));
        QCOMPARE(book.orientation(), orientation);
        QCOMPARE(book.paperSize(), 9);
        QCOMPARE(book.summaryBelow(), !summaryAbove);
        // Headings from row 2 or 3 on; nothing below them: the prepared rows are blank.
        QVERIFY(book.lastRow() <= headingRows);
        const int headingRow = headingRows == 2 ? 2 : 3;
        for (int c = 1; c <= 4; ++c)
            QCOMPARE(book.type(headingRow, c), CellType::Text);

        // Filled through the component: the prepared rows and the rows written
        // past them show amounts as "#,##0.00"; the list's ids are texts.
        ScriptedSeams ui;
        SpreadsheetComponent sheet;
        sheet.FILEOPEN(file, copyPath(), QStringLiteral("Sheet1"), false);
        const int past = headingRows + 20;
        for (int c : amountColumns + percentColumns) {
            sheet.SETCELLS(headingRows + 1, c, 1234.5);
            sheet.SETCELLS(past, c, 1234.5);
        }
        sheet.SETCELLS(headingRows + 1, 1, QStringLiteral("1"));
        QVERIFY(sheet.SETVISIBLE(false));
        Reader filled(copyPath());
        for (int c : amountColumns)
            for (int r : {headingRows + 1, past})
                QCOMPARE(filled.numberFormat(r, c), QStringLiteral("#,##0.00"));
        for (int c : percentColumns)
            for (int r : {headingRows + 1, past})
                QCOMPARE(filled.numberFormat(r, c), QStringLiteral("0.00"));
        if (amountColumns.isEmpty())
            QCOMPARE(filled.numberFormat(headingRows + 1, 1), QStringLiteral("@"));

        OpenpyxlDump dump(file);
        if (!dump.available())
            QSKIP(qPrintable(dump.skipReason()));
        QVERIFY2(dump.ok(), qPrintable(dump.error()));
        QCOMPARE(dump.cell(QStringLiteral("A1")).value(QStringLiteral("value")).toString(), title);
        QCOMPARE(dump.root().value(QStringLiteral("orientation")).toString(), orientation);
        QCOMPARE(dump.root().value(QStringLiteral("summaryBelow")).toBool(), !summaryAbove);
    }

    // A row given a height of its own keeps it, and only that row: rows
    // inserted after a prepared row carry its height until one gets its own.
    // The sheet's column widths and a style's font size read back as the
    // template defines them (percentages 9 characters and Excel's padding of
    // five pixels, in 256ths: 9 + 182/256).
    void rowHeightsAndColumnWidths()
    {
        ScriptedSeams ui;
        const QString file = qEnvironmentVariable("BUDGET_BINARY_DIR") + QStringLiteral("/reports_out/BGReport1.xlsx");
        SpreadsheetComponent sheet;
        sheet.FILEOPEN(file, copyPath(), QStringLiteral("Sheet1"), false);
        const xlsx::Workbook &book = *sheet.workbook();
        QCOMPARE(book.columnWidth(8), 9.7109375);
        QCOMPARE(book.columnWidth(2), 83.7109375);
        QCOMPARE(book.columnWidth(26), 64.0 / 7.0); // no width of its own: Excel's standard column
        QCOMPARE(book.fontSize(book.cell(5, 3)->style), 14.0);
        QCOMPARE(book.fontSize(book.cell(1, 1)->style), 18.0);
        sheet.INSERTROWS(6, 4); // rows 6 to 9 take row 5's 25.5 pt
        sheet.setRowHeight(7, 71.25);
        sheet.setRowHeight(5, 48);
        sheet.setRowHeight(20, 409); // a row of its own below the sheet's
        QVERIFY_THROWS_EXCEPTION(xlsx::Error, sheet.setRowHeight(0, 25.5));
        QVERIFY_THROWS_EXCEPTION(xlsx::Error, sheet.setRowHeight(8, 0));
        QVERIFY_THROWS_EXCEPTION(xlsx::Error, sheet.setRowHeight(8, 410));
        QVERIFY(sheet.SETVISIBLE(false));

        const auto filled = xlsx::Workbook::fromFile(copyPath(), QStringLiteral("Sheet1"));
        const QList<double> heights{33, 27, 25.5, 25.5, 48, 25.5, 71.25, 25.5, 25.5, 25.5};
        for (int row = 1; row <= heights.size(); ++row)
            QCOMPARE(filled->rowHeight(row), heights.at(row - 1));
        QCOMPARE(filled->rowHeight(20), 409.0);
        QVERIFY(filled->row(7)->customHeight && filled->row(20)->customHeight);
        QCOMPARE(filled->rowHeight(21), 0.0);

        OpenpyxlDump dump(copyPath(), QStringLiteral("Sheet1"), QStringLiteral("tests/reports/templates/sheet_layout.py"));
        if (!dump.available())
            QSKIP(qPrintable(dump.skipReason()));
        QVERIFY2(dump.ok(), qPrintable(dump.error()));
        const QJsonObject rows = dump.root().value(QStringLiteral("rows")).toObject();
        for (int row = 1; row <= heights.size(); ++row)
            QCOMPARE(rows.value(QString::number(row)).toDouble(), heights.at(row - 1));
        QCOMPARE(rows.value(QStringLiteral("20")).toDouble(), 409.0);
    }

    void formulaReferences_data()
    {
        QTest::addColumn<QString>("formula");
        QTest::addColumn<QString>("afterInsert"); // 3 rows at row 6
        QTest::addColumn<QString>("afterDelete"); // rows 6..8

        QTest::newRow("relative and absolute") << "$B$5+B6+B$9+$B10" << "$B$5+B9+B$12+$B13" << "$B$5+#REF!+B$6+$B7";
        QTest::newRow("range") << "SUM(A5:B20)" << "SUM(A5:B23)" << "SUM(A5:B17)";
        QTest::newRow("range losing its top") << "SUM(A6:A10)" << "SUM(A9:A13)" << "SUM(A6:A7)";
        QTest::newRow("whole rows") << "SUM(7:12)" << "SUM(10:15)" << "SUM(6:9)";
        QTest::newRow("whole columns") << "SUM(C:D)" << "SUM(C:D)" << "SUM(C:D)";
        QTest::newRow("text literal untouched") << "\"A7\"&A7" << "\"A7\"&A10" << "\"A7\"&#REF!";
        QTest::newRow("own sheet by name") << "'Sheet1'!A10+Sheet1!A11" << "'Sheet1'!A13+Sheet1!A14"
                                           << "'Sheet1'!A7+Sheet1!A8";
        QTest::newRow("other sheet untouched") << "Other!A10+'Other'!A11" << "Other!A10+'Other'!A11"
                                               << "Other!A10+'Other'!A11";
        QTest::newRow("function names") << "LOG10(A10)+ATAN2(B10,1)" << "LOG10(A13)+ATAN2(B13,1)"
                                        << "LOG10(A7)+ATAN2(B7,1)";
        QTest::newRow("numbers and errors") << "1.5E+10+A10*#N/A" << "1.5E+10+A13*#N/A" << "1.5E+10+A7*#N/A";
        // A range written from its end keeps its ends.
        QTest::newRow("range from its end") << "SUM(A20:A5)" << "SUM(A23:A5)" << "SUM(A17:A5)";
        QTest::newRow("range from its end losing rows") << "SUM(B7:B3)" << "SUM(B10:B3)" << "SUM(B5:B3)";
        // After a table's columns references are the sheet's again; after a
        // workbook's number another workbook's.
        QTest::newRow("intersection after a table's column") << "SUM(Amounts[ยอด] A5:A20)"
                                                             << "SUM(Amounts[ยอด] A5:A23)"
                                                             << "SUM(Amounts[ยอด] A5:A17)";
        QTest::newRow("another workbook") << "[1]Sheet1!A10+A10" << "[1]Sheet1!A10+A13" << "[1]Sheet1!A10+A7";
        // Over several sheets: a cell stays; a range widens and narrows
        // with the rows inserted and deleted inside it, and otherwise stays.
        QTest::newRow("cell over several sheets") << "SUM(Jan:Sheet1!A10)+SUM(Sheet1:Dec!A10)+SUM('Jan:Sheet1'!A10)"
                                                  << "SUM(Jan:Sheet1!A10)+SUM(Sheet1:Dec!A10)+SUM('Jan:Sheet1'!A10)"
                                                  << "SUM(Jan:Sheet1!A10)+SUM(Sheet1:Dec!A10)+SUM('Jan:Sheet1'!A10)";
        QTest::newRow("range over several sheets") << "SUM(Jan:Sheet1!A5:A20)+SUM(Sheet1:Dec!A10:A20)"
                                                   << "SUM(Jan:Sheet1!A5:A23)+SUM(Sheet1:Dec!A10:A20)"
                                                   << "SUM(Jan:Sheet1!A5:A17)+SUM(Sheet1:Dec!A10:A20)";
        QTest::newRow("range over several sheets losing its top") << "SUM(Jan:Sheet1!A7:A20)" << "SUM(Jan:Sheet1!A7:A20)"
                                                                  << "SUM(Jan:Sheet1!A6:A17)";
        QTest::newRow("cell over several sheets deleted") << "Jan:Sheet1!A7" << "Jan:Sheet1!A7" << "Jan:Sheet1!#REF!";
        QTest::newRow("own sheet as a span") << "Sheet1:Sheet1!A10" << "Sheet1:Sheet1!A13" << "Sheet1:Sheet1!A7";
    }

    void formulaReferences()
    {
        QFETCH(QString, formula);
        QFETCH(QString, afterInsert);
        QFETCH(QString, afterDelete);
        const std::string f = formula.toStdString();
        QCOMPARE(QString::fromStdString(xlsx::adjustFormula(f, xlsx::RowEdit::insert(6, 3), "Sheet1", true)),
                 afterInsert);
        QCOMPARE(QString::fromStdString(xlsx::adjustFormula(f, xlsx::RowEdit::remove(6, 8), "Sheet1", true)),
                 afterDelete);
    }
};

QTEST_GUILESS_MAIN(TestXlsx)
#include "tst_xlsx.moc"
