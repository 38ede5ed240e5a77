// A filled workbook (Thai text, numbers, formulas, inserted rows, bold,
// nested groups) opens in LibreOffice, which computes its formulas and prints
// it to PDF without complaint; one whose texts held characters that XML does
// not allow shows every row, and one whose template's parts held such
// characters shows its title and headings.
#include "fixture.h"
#include "openpyxl_dump.h"

#include "foundation/testing/scripted.h"
#include "reports/common/spreadsheetcomponent.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <utility>

namespace {
// The records of LibreOffice's CSV: lines, but a quoted text (a heading with
// a line break) may hold line breaks of its own.
QList<QByteArray> csvRecords(const QByteArray &text)
{
    QList<QByteArray> records;
    QByteArray record;
    bool quoted = false;
    for (char c : text) {
        if (c == '"')
            quoted = !quoted;
        if (c == '\n' && !quoted)
            records << std::exchange(record, QByteArray());
        else
            record += c;
    }
    records << record;
    return records;
}

// The fields of one line of LibreOffice's CSV: comma separated, texts in double quotes.
QStringList csvFields(const QByteArray &line)
{
    QStringList fields;
    QString field;
    bool quoted = false;
    for (QChar c : QString::fromUtf8(line).trimmed()) {
        if (c == u'"')
            quoted = !quoted;
        else if (c == u',' && !quoted)
            fields << std::exchange(field, QString());
        else
            field += c;
    }
    fields << field;
    return fields;
}

// The records of a CSV file that LibreOffice wrote; empty when there is none.
QList<QByteArray> csvFile(const QString &path)
{
    QFile csv(path);
    if (!csv.open(QIODevice::ReadOnly)) // not as text: a carriage return in a field stays
        return {};
    return csvRecords(csv.readAll());
}

} // namespace

class TestXlsxLibreOffice : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_office;
    QString m_workbook;

    // Runs one headless conversion of the workbook (the filled report when
    // none is named) with a profile inside the test's folder.
    bool convert(const QString &filter, QString *error, const QString &workbook = QString())
    {
        QProcess office;
        office.setWorkingDirectory(m_dir.path());
        office.start(m_office, {QStringLiteral("-env:UserInstallation=file://") + m_dir.filePath(QStringLiteral("profile")),
                                QStringLiteral("--headless"), QStringLiteral("--norestore"),
                                QStringLiteral("--convert-to"), filter,
                                QStringLiteral("--outdir"), m_dir.filePath(QStringLiteral("out")),
                                workbook.isEmpty() ? m_workbook : workbook});
        if (!office.waitForFinished(180000)) {
            office.kill();
            office.waitForFinished();
            *error = QStringLiteral("LibreOffice did not finish");
            return false;
        }
        *error = QString::fromLocal8Bit(office.readAllStandardError() + office.readAllStandardOutput());
        return office.exitStatus() == QProcess::NormalExit && office.exitCode() == 0;
    }

    // LibreOffice's own copy of the workbook (out/<its name>), read by
    // openpyxl with linked_check.py into root; root stays empty when the
    // test failed or skipped here.
    void readOfficeCopy(const QString &workbook, QJsonObject &root)
    {
        const QString saved = m_dir.filePath(QStringLiteral("out/") + QFileInfo(workbook).fileName());
        QFile::remove(saved);
        QString error;
        QVERIFY2(convert(QStringLiteral("xlsx:Calc MS Excel 2007 XML"), &error, workbook), qPrintable(error));
        OpenpyxlDump dump(saved, QStringLiteral("Sheet1"), QStringLiteral("tests/xlsx/linked_check.py"));
        if (!dump.available())
            QSKIP(qPrintable(dump.skipReason()));
        QVERIFY2(dump.ok(), qPrintable(dump.error()));
        root = dump.root();
    }

    // A copy of the report template BGReport1 at templ, to be edited.
    static bool copyReportTemplate(const QString &templ)
    {
        QFile::remove(templ);
        return QFile::copy(qEnvironmentVariable("BUDGET_BINARY_DIR") + QStringLiteral("/reports_out/BGReport1.xlsx"), templ)
            && QFile::setPermissions(templ, QFile::ReadOwner | QFile::WriteOwner);
    }

    // The template filled as a report fills it (the date line, a faculty in
    // row `row`), saved as <name>_p.xlsx and read by LibreOffice: the
    // records of its CSV. The caller returns when the test failed here.
    void fillAndRead(const QString &templ, const QString &name, int row, QList<QByteArray> &lines)
    {
        ScriptedSeams ui;
        SpreadsheetComponent sheet;
        const QString workbook = m_dir.filePath(name + QStringLiteral("_p.xlsx"));
        const QString csv = m_dir.filePath(QStringLiteral("out/%1_p.csv").arg(name));
        QFile::remove(csv);
        sheet.FILEOPEN(templ, workbook, QStringLiteral("Sheet1"), false);
        QVERIFY2(ui.boxes.shown.isEmpty(), qPrintable(ui.boxes.texts().join(u'\n')));
        sheet.SETCELLS(2, 1, QStringLiteral("ข้อมูล ณ วันที่ : 15/05/2562"));
        sheet.SETCELLS(row, 2, QStringLiteral("คณะวิทยาศาสตร์"));
        QVERIFY(sheet.SETVISIBLE(false));

        QString error;
        QVERIFY2(convert(QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"), &error, workbook), qPrintable(error));
        lines = csvFile(csv);
        QVERIFY2(lines.size() >= row, qPrintable(error));
    }

private slots:
    void initTestCase()
    {
        m_office = QStandardPaths::findExecutable(QStringLiteral("soffice"));
        if (m_office.isEmpty())
            m_office = QStandardPaths::findExecutable(QStringLiteral("libreoffice"));
        if (m_office.isEmpty())
            QSKIP("LibreOffice is not installed (Debian package libreoffice-calc-nogui): "
                  "the open-and-print check of workbooks is skipped");
        QVERIFY(m_dir.isValid());

        ScriptedSeams ui;
        SpreadsheetComponent sheet;
        const QString templ = qEnvironmentVariable("BUDGET_BINARY_DIR") + QStringLiteral("/reports_out/BGReport1.xlsx");
        m_workbook = m_dir.filePath(QStringLiteral("BGReport1_p.xlsx"));
        sheet.FILEOPEN(templ, m_workbook, QStringLiteral("Sheet1"), false);
        sheet.INSERTROWS(6, 40);
        sheet.SETCELLS(2, 1, QStringLiteral("ข้อมูล ณ วันที่ : 15/05/2562"));
        int row = 5;
        for (int type = 0; type < 3; ++type) {
            sheet.SETCELLS(row, 1, QStringLiteral("งบประมาณแผ่นดิน %1").arg(type + 1));
            for (int c = 1; c <= 9; ++c)
                sheet.SETCELLSFONTBLOD(row, c, true);
            const int first = ++row;
            for (int d = 0; d < 10; ++d, ++row) {
                sheet.SETCELLS(row, 2, QStringLiteral("    คณะวิทยาศาสตร์และเทคโนโลยี ภาควิชา %1").arg(d));
                sheet.SETCELLS(row, 3, 1000.0 * (d + 1));
                sheet.SETCELLS(row, 4, 250.25);
                sheet.SETCELLS(row, 5, 50.0);
                sheet.setFormula(row, 6, QStringLiteral("=C%1+D%1-E%1").arg(row));
                sheet.setFormula(row, 9, QStringLiteral("=if(E%1>0,C%1/E%1,C%1)").arg(row)); // as the reports spell it
            }
            sheet.GROUPROWS(first, row - 1);
            sheet.GROUPROWS(first + 2, first + 4);
            ++row; // the empty row that closes the section
        }
        QVERIFY(sheet.SETVISIBLE(false));
    }

    void convertsToPdf()
    {
        QString error;
        QVERIFY2(convert(QStringLiteral("pdf"), &error), qPrintable(error));
        QFile pdf(m_dir.filePath(QStringLiteral("out/BGReport1_p.pdf")));
        QVERIFY2(pdf.open(QIODevice::ReadOnly), qPrintable(error));
        QVERIFY(pdf.size() > 2000);
        QCOMPARE(pdf.read(5), QByteArray("%PDF-"));
    }

    // The formulas written by the program are computed when the workbook opens.
    void computesFormulasOnOpen()
    {
        QString error;
        // Filter options: comma separated, text in double quotes, UTF-8.
        QVERIFY2(convert(QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"), &error), qPrintable(error));
        QFile csv(m_dir.filePath(QStringLiteral("out/BGReport1_p.csv")));
        QVERIFY2(csv.open(QIODevice::ReadOnly | QIODevice::Text), qPrintable(error));
        const QList<QByteArray> lines = csvRecords(csv.readAll());
        QVERIFY(lines.size() > 6);
        QVERIFY2(lines[1].contains("ข้อมูล ณ วันที่ : 15/05/2562"), lines[1].constData());
        // Row 6: 1000 + 250.25 - 50 and 1000 / 50, shown as "#,##0.00".
        const QStringList row6 = csvFields(lines[5]);
        QVERIFY2(row6.size() >= 9, lines[5].constData());
        QCOMPARE(row6[1], QStringLiteral("    คณะวิทยาศาสตร์และเทคโนโลยี ภาควิชา 0"));
        QCOMPARE(row6[2], QStringLiteral("1,000.00"));
        QCOMPARE(row6[5], QStringLiteral("1,200.25"));
        QCOMPARE(row6[8], QStringLiteral("20.00"));
    }

    // Texts from the data with characters that XML does not allow (U+FFFE,
    // U+FFFF, lone surrogates) in a few rows: LibreOffice reads every row
    // of the sheet, those texts with U+FFFD in their place.
    void readsEveryRowPastOddCharacters()
    {
        ScriptedSeams ui;
        SpreadsheetComponent sheet;
        const QString templ = qEnvironmentVariable("BUDGET_BINARY_DIR") + QStringLiteral("/reports_out/BGReport1.xlsx");
        const QString workbook = m_dir.filePath(QStringLiteral("odd_p.xlsx"));
        sheet.FILEOPEN(templ, workbook, QStringLiteral("Sheet1"), false);
        const QList<QChar> odd{QChar(0xfffe), QChar(0xffff), QChar(0xd800), QChar(0xdc00)};
        constexpr int kFirst = 5, kLast = 60;
        sheet.INSERTROWS(6, kLast - kFirst);
        for (int r = kFirst; r <= kLast; ++r) {
            const QString text = QStringLiteral("ภาควิชา %1").arg(r);
            // An odd character in every tenth row, the first in row 5.
            const int k = (r - kFirst) / 10;
            sheet.SETCELLS(r, 2, (r - kFirst) % 10 == 0 && k < odd.size() ? text + odd[k] + QStringLiteral(" ต่อ") : text);
            sheet.SETCELLS(r, 3, 100.0 * r);
        }
        QVERIFY(sheet.SETVISIBLE(false));

        QString error;
        QVERIFY2(convert(QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"), &error, workbook), qPrintable(error));
        QFile csv(m_dir.filePath(QStringLiteral("out/odd_p.csv")));
        QVERIFY2(csv.open(QIODevice::ReadOnly | QIODevice::Text), qPrintable(error));
        const QList<QByteArray> lines = csvRecords(csv.readAll());
        QVERIFY2(lines.size() >= kLast, qPrintable(QStringLiteral("%1 rows read").arg(lines.size())));
        for (int r = kFirst; r <= kLast; ++r) {
            const QStringList fields = csvFields(lines[r - 1]);
            QVERIFY2(fields.size() >= 3, lines[r - 1].constData());
            const QString text = QStringLiteral("ภาควิชา %1").arg(r);
            const int k = (r - kFirst) / 10;
            QCOMPARE(fields[1], (r - kFirst) % 10 == 0 && k < odd.size() ? text + QChar(0xfffd) + QStringLiteral(" ต่อ")
                                                                           : text);
            QCOMPARE(fields[2], QLocale(QLocale::English).toString(100.0 * r, 'f', 2)); // "#,##0.00"
        }
    }

    // A template whose parts (those the workbook copies as they stand among
    // them) hold characters that XML does not allow, as character
    // references or bytes: LibreOffice reads the filled workbook with its
    // title and headings, U+FFFD in place of such a character.
    void readsTemplatePartsWithOddCharacters_data()
    {
        QTest::addColumn<QString>("part");
        QTest::addColumn<QByteArray>("find");
        QTest::addColumn<QByteArray>("replacement");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("heading"); // of column C

        const QString title = QStringLiteral("รายงานยอดการตัดจ่ายงบประมาณ (แยกตามแหล่งเงิน)");
        const QString oddTitle = QStringLiteral("รายงานยอดการตัดจ่ายงบประมาณ (แยกตาม") + QChar(0xfffd)
                                 + QStringLiteral("แหล่งเงิน)");
        const QString heading = QStringLiteral("ยอดเงินตั้ง");
        const QString strings = QStringLiteral("xl/sharedStrings.xml");
        QTest::newRow("shared strings, &#xFFFF;") << strings << QByteArray("(แยกตามแหล่งเงิน)")
                                                  << QByteArray("(แยกตาม&#xFFFF;แหล่งเงิน)") << oddTitle << heading;
        QTest::newRow("shared strings, &#0;") << strings << QByteArray("(แยกตามแหล่งเงิน)")
                                              << QByteArray("(แยกตาม&#0;แหล่งเงิน)") << oddTitle << heading;
        QTest::newRow("shared strings, bytes of U+FFFE")
            << strings << QByteArray("ยอดเงินตั้ง") << QByteArray("ยอดเงิน\xEF\xBF\xBEตั้ง") << title
            << QStringLiteral("ยอดเงิน") + QChar(0xfffd) + QStringLiteral("ตั้ง");
        QTest::newRow("styles") << "xl/styles.xml" << QByteArray("val=\"TH Sarabun New\"")
                                << QByteArray("val=\"TH Sarabun&#xFFFE; New\"") << title << heading;
        QTest::newRow("content types") << "[Content_Types].xml" << QByteArray("<Default ")
                                       << QByteArray("<Default Extension=\"x&#1;y\" ContentType=\"application/octet-stream\"/><Default ")
                                       << title << heading;
        QTest::newRow("relationships") << "_rels/.rels" << QByteArray("<Relationships")
                                       << QByteArray("<!-- \x01 --><Relationships") << title << heading;
        QTest::newRow("core properties") << "docProps/core.xml" << QByteArray("<dc:creator>")
                                         << QByteArray("<dc:creator>ผู้จัดทำ\xEF\xBF\xBF") << title << heading;
        QTest::newRow("theme") << "xl/theme/theme1.xml" << QByteArray("name=\"Office Theme\"")
                               << QByteArray("name=\"Office&#xD800;Theme\"") << title << heading;
    }

    void readsTemplatePartsWithOddCharacters()
    {
        QFETCH(QString, part);
        QFETCH(QByteArray, find);
        QFETCH(QByteArray, replacement);
        QFETCH(QString, title);
        QFETCH(QString, heading);
        const QString templ = m_dir.filePath(QStringLiteral("odd_template.xlsx"));
        QVERIFY(copyReportTemplate(templ));
        QVERIFY(fixture::editPart(templ, part.toStdString(), find.toStdString(), replacement.toStdString()));

        QList<QByteArray> lines;
        fillAndRead(templ, QStringLiteral("oddpart"), 5, lines);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(csvFields(lines[0]).value(0), title);
        QCOMPARE(csvFields(lines[1]).value(0), QStringLiteral("ข้อมูล ณ วันที่ : 15/05/2562"));
        QCOMPARE(csvFields(lines[2]).value(1), QStringLiteral("คณะ / หน่วยงาน"));
        QCOMPARE(csvFields(lines[2]).value(2), heading);
        QCOMPARE(csvFields(lines[4]).value(1), QStringLiteral("คณะวิทยาศาสตร์"));
    }

    // A template as a program may write it, read and kept as written: a
    // part in UTF-16, a carriage return as a reference in a part that is
    // sound or mended, a formula whose text a comment cuts in two.
    // LibreOffice reads the filled workbook with its title, and the cell as
    // the template holds it.
    void readsTemplateKeptAsWritten_data()
    {
        QTest::addColumn<QString>("part");
        QTest::addColumn<QList<QByteArray>>("edits"); // find, replacement, ...
        QTest::addColumn<QString>("encoding");        // fixture::encodePart's, or "" (as it is)
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("expected");

        const QString strings = QStringLiteral("xl/sharedStrings.xml");
        const QString sheetPart = QStringLiteral("xl/worksheets/sheet1.xml");
        const QList<QByteArray> none;
        QTest::newRow("shared strings, UTF-16LE") << strings << none << "UTF-16LE" << 3 << 3 << "ยอดเงินตั้ง";
        QTest::newRow("sheet, UTF-16BE") << sheetPart << QList<QByteArray>{"<c r=\"C5\" s=\"9\"/>", "<c r=\"C5\" s=\"9\"><v>12.5</v></c>"}
                                         << "UTF-16BE" << 5 << 3 << "12.50";
        QTest::newRow("sheet, a text with &#13;")
            << sheetPart << QList<QByteArray>{"<c r=\"B4\" s=\"6\"/>", "<c r=\"B4\" s=\"6\" t=\"inlineStr\"><is><t>ก่อน&#13;หลัง</t></is></c>"}
            << "" << 4 << 2 << "ก่อน\rหลัง";
        QTest::newRow("shared strings mended, a heading with &#xD;")
            << strings << QList<QByteArray>{"ยอดเงินตั้ง", "ยอดเงิน&#xD;ตั้ง", "ร้อยละ", "ร้อย&#1;ละ"} << "" << 3 << 3
            << "ยอดเงิน\rตั้ง";
        // A part in windows-874, declared so; one in UTF-8 that declares
        // windows-874; one whose declaration strict readers cannot read.
        QTest::newRow("shared strings, windows-874") << strings << none << "windows-874" << 3 << 3 << "ยอดเงินตั้ง";
        QTest::newRow("shared strings, TIS-620") << strings << none << "TIS-620" << 3 << 2 << "คณะ / หน่วยงาน";
        QTest::newRow("shared strings in UTF-8, declared windows-874")
            << strings << QList<QByteArray>{"encoding=\"UTF-8\"", "encoding=\"windows-874\""} << "" << 3 << 3
            << "ยอดเงินตั้ง";
        QTest::newRow("shared strings, a reference in the declaration")
            << strings << QList<QByteArray>{"encoding=\"UTF-8\"", "encoding=\"UTF&#xFFFF;-8\""} << "" << 3 << 3
            << "ยอดเงินตั้ง";
        QTest::newRow("sheet, a formula cut by a comment")
            << sheetPart << QList<QByteArray>{"<c r=\"C5\" s=\"9\"/>", "<c r=\"C5\" s=\"9\"><f>1<!-- c -->+2</f></c>"} << ""
            << 5 << 3 << "3.00";
    }

    void readsTemplateKeptAsWritten()
    {
        QFETCH(QString, part);
        QFETCH(QList<QByteArray>, edits);
        QFETCH(QString, encoding);
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(QString, expected);
        const QString templ = m_dir.filePath(QStringLiteral("kept_template.xlsx"));
        QVERIFY(copyReportTemplate(templ));
        for (qsizetype i = 0; i + 1 < edits.size(); i += 2)
            QVERIFY(fixture::editPart(templ, part.toStdString(), edits[i].toStdString(), edits[i + 1].toStdString()));
        if (!encoding.isEmpty())
            QVERIFY(fixture::encodePart(templ, part.toStdString(), encoding));

        QList<QByteArray> lines;
        fillAndRead(templ, QStringLiteral("kept"), 6, lines);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(csvFields(lines[0]).value(0), QStringLiteral("รายงานยอดการตัดจ่ายงบประมาณ (แยกตามแหล่งเงิน)"));
        QCOMPARE(csvFields(lines[5]).value(1), QStringLiteral("คณะวิทยาศาสตร์"));
        QCOMPARE(csvFields(lines[row - 1]).value(column - 1), expected);
    }

    // A date shows as the date it is, in a workbook of the 1904 date system
    // (workbookPr date1904) as in one of the 1900 system (the program's
    // templates); in TFReport1's column B ("dd/mm/yyyy").
    void readsDatesInTheWorkbooksDateSystem_data()
    {
        QTest::addColumn<QByteArray>("workbookPr"); // what "<workbookPr" becomes; empty: the template as it is
        QTest::newRow("1900, the program's template") << QByteArray();
        QTest::newRow("1904") << QByteArray("<workbookPr date1904=\"1\"");
    }

    void readsDatesInTheWorkbooksDateSystem()
    {
        QFETCH(QByteArray, workbookPr);
        const QString templ = m_dir.filePath(QStringLiteral("dates_template.xlsx"));
        QVERIFY(fixture::copyReportTemplate(QStringLiteral("TFReport1"), templ, workbookPr.toStdString()));

        ScriptedSeams ui;
        SpreadsheetComponent sheet;
        const QString workbook = m_dir.filePath(QStringLiteral("dates_p.xlsx"));
        const QString csv = m_dir.filePath(QStringLiteral("out/dates_p.csv"));
        QFile::remove(csv);
        sheet.FILEOPEN(templ, workbook, QStringLiteral("Sheet1"), false);
        sheet.SETCELLS(4, 2, QDate(2026, 1, 31));
        sheet.SETCELLS(5, 2, QDate(2024, 2, 29));
        sheet.SETCELLS(6, 2, QDate(2019, 5, 15));
        QVERIFY(sheet.SETVISIBLE(false));

        QString error;
        QVERIFY2(convert(QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"), &error, workbook), qPrintable(error));
        const QList<QByteArray> lines = csvFile(csv);
        QVERIFY2(lines.size() >= 6, qPrintable(error));
        QCOMPARE(csvFields(lines[3]).value(1), QStringLiteral("31/01/2026"));
        QCOMPARE(csvFields(lines[4]).value(1), QStringLiteral("29/02/2024"));
        QCOMPARE(csvFields(lines[5]).value(1), QStringLiteral("15/05/2019"));
    }

    // A carriage return of a text reads back as a carriage return, not a
    // line feed; DEL as DEL, not as the letters of an escape.
    void readsCarriageReturnAndDel()
    {
        ScriptedSeams ui;
        SpreadsheetComponent sheet;
        const QString templ = qEnvironmentVariable("BUDGET_BINARY_DIR") + QStringLiteral("/reports_out/BGReport1.xlsx");
        const QString workbook = m_dir.filePath(QStringLiteral("controls_p.xlsx"));
        sheet.FILEOPEN(templ, workbook, QStringLiteral("Sheet1"), false);
        sheet.SETCELLS(5, 2, QStringLiteral("ก่อน\rหลัง"));
        sheet.SETCELLS(6, 2, QStringLiteral("ก่อน\x7fหลัง"));
        sheet.SETCELLS(7, 2, QStringLiteral("ท้าย"));
        QVERIFY(sheet.SETVISIBLE(false));

        QString error;
        QVERIFY2(convert(QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"), &error, workbook), qPrintable(error));
        const QList<QByteArray> lines = csvFile(m_dir.filePath(QStringLiteral("out/controls_p.csv")));
        QVERIFY2(lines.size() >= 7, qPrintable(error));
        QCOMPARE(csvFields(lines[4]).value(1), QStringLiteral("ก่อน\rหลัง"));
        QCOMPARE(csvFields(lines[5]).value(1), QStringLiteral("ก่อน\x7fหลัง"));
        QCOMPARE(csvFields(lines[6]).value(1), QStringLiteral("ท้าย"));
    }

    // A template that a site edited (fixture::writeLinkedTemplate: a summary
    // sheet, a table, a chart, a note and links over the rows), filled as a
    // report fills it, read by LibreOffice: the summary's totals are those of
    // the rows written, and LibreOffice's own copy of the workbook keeps the
    // table, the chart's series, the note and the link on the totals.
    void linkedTemplateFollowsRows_data()
    {
        fixture::addLinkedFillColumns();
        QTest::addColumn<QString>("sum"); // of k * 10.25, k = 1..filled, as the CSV shows it

        // BGReport1's case: 12 planned of 7 prepared, 10 filled: 10.25 * 55.
        QTest::newRow("12 planned, 10 filled") << 5 << 10 << 15 << 16 << 15 << "563.75";
        QTest::newRow("12 planned and filled") << 5 << 12 << 0 << 0 << 17 << "799.5"; // 10.25 * 78
        QTest::newRow("5 filled of 7 prepared") << 0 << 5 << 10 << 11 << 10 << "153.75"; // 10.25 * 15
    }

    void linkedTemplateFollowsRows()
    {
        QFETCH(int, totalsRow);
        QFETCH(QString, sum);
        const QString templ = m_dir.filePath(QStringLiteral("linked.xlsx"));
        QFile::remove(templ);
        QVERIFY(fixture::writeLinkedTemplate(templ));
        const QString workbook = m_dir.filePath(QStringLiteral("linked_p.xlsx"));
        fixture::fillLinked(templ, workbook, fixture::fetchLinkedFill());

        // The second sheet as CSV (the filter's last option: the sheet's number).
        const QString csv = m_dir.filePath(QStringLiteral("out/linked_p-Summary.csv"));
        QFile::remove(csv);
        QString error;
        QVERIFY2(convert(QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,2"),
                         &error, workbook),
                 qPrintable(error));
        const QList<QByteArray> lines = csvFile(csv);
        QVERIFY2(lines.size() >= 4, qPrintable(error));
        QCOMPARE(csvFields(lines[1]).value(1), sum); // =SUM(Sheet1!C5:C..)
        QCOMPARE(csvFields(lines[2]).value(1), sum); // =Sheet1!C<totals>
        QCOMPARE(csvFields(lines[3]).value(1), QString::number(2 * sum.toDouble()));

        QJsonObject copy;
        readOfficeCopy(workbook, copy);
        if (copy.isEmpty())
            return;
        const QJsonObject sheet1 = copy.value(QStringLiteral("sheets"))["Sheet1"].toObject();
        const int lastData = totalsRow - 1;
        const QString totals = QStringLiteral("C%1").arg(totalsRow);
        QCOMPARE(sheet1["tables"].toObject().begin()->toObject()["ref"].toString(), QStringLiteral("J4:J%1").arg(lastData));
        QCOMPARE(sheet1["charts"][0]["series"][0]["val"].toString(), QStringLiteral("Sheet1!$C$5:$C$%1").arg(lastData));
        QCOMPARE(sheet1["charts"][0]["from"].toInt(), 15 + totalsRow - 12);
        QCOMPARE(sheet1["notes"].toObject().keys(), QStringList{totals});
        const QJsonArray links = sheet1["links"].toArray();
        QCOMPARE(links.size(), 1);
        QCOMPARE(links[0]["ref"].toString(), QStringLiteral("A%1").arg(14 + totalsRow - 12));
        QVERIFY2(links[0]["location"].toString().endsWith(totals), qPrintable(links[0]["location"].toString()));
    }

    // A template that a site wrote with a script (fixture::writeSiteTemplate:
    // references to the filled sheet in the forms openpyxl and LibreOffice
    // write them), filled as a report fills it: LibreOffice computes the
    // summary's references over several sheets, over a range written from
    // its end and through another table as its own edit of the rows leaves
    // them, and its own copy of the workbook keeps the validation and the
    // formats of a sheet without formulas, the data bar's top and the links
    // on the rows the template meant.
    void siteTemplateFollowsRows_data()
    {
        fixture::addLinkedFillColumns();
        // Summary's B2, B3, B4, B5, B7 and E3 as the CSV shows them. Jan's C
        // holds 1000 + row, Sheet3's 2000 + row; the filled rows k * 10.25
        // from row 5: B2 = Jan!C12 + Sheet1!C12 (8 * 10.25 = 82 while row 12
        // is filled), B3 = Sheet1!C12 + Sheet3!C12, B4 = Jan!C5..C<last> and
        // the rows filled, B5 the rows filled, B7 = Jan!C12:C13 (2025) and
        // Sheet1!C12:C13 (82 + 92.25 while filled), E3 twice the totals.
        QTest::addColumn<QStringList>("summary");
        // The template as LibreOffice saves the script's (a sheet of lists
        // without cell formulas, data bars with their x14 copy, references
        // over several sheets as ranges: Jan:Sheet1!C12:C12).
        QTest::addColumn<bool>("savedByOffice");

        const QStringList grown{"1094", "2094", "10658.75", "563.75", "2199.25", "1127.5"};
        // Rows 8-11 go: rows 12 and 13 are the template's 16 and 17, empty.
        const QStringList shrunk{"1012", "2012", "3079.5", "61.5", "2025", "123"};
        QTest::newRow("12 planned, 10 filled") << 5 << 10 << 15 << 16 << 15 << grown << false;
        QTest::newRow("12 planned and filled") << 5 << 12 << 0 << 0 << 17
                                               << QStringList{"1094", "2094", "12925.5", "799.5", "2199.25", "1599"}
                                               << false;
        QTest::newRow("3 filled of 7 prepared") << 0 << 3 << 8 << 11 << 8 << shrunk << false;
        QTest::newRow("saved by LibreOffice, 10 filled") << 5 << 10 << 15 << 16 << 15 << grown << true;
        QTest::newRow("saved by LibreOffice, 3 filled") << 0 << 3 << 8 << 11 << 8 << shrunk << true;
    }

    void siteTemplateFollowsRows()
    {
        QFETCH(int, totalsRow);
        QFETCH(QStringList, summary);
        QFETCH(bool, savedByOffice);
        const QString templ = m_dir.filePath(QStringLiteral("site.xlsx"));
        QString error;
        QVERIFY2(fixture::writeSiteTemplate(templ, &error), qPrintable(error));
        QString filledTemplate = templ;
        if (savedByOffice) {
            filledTemplate = m_dir.filePath(QStringLiteral("out/site.xlsx"));
            QFile::remove(filledTemplate);
            QVERIFY2(convert(QStringLiteral("xlsx:Calc MS Excel 2007 XML"), &error, templ), qPrintable(error));
        }
        const QString workbook = m_dir.filePath(QStringLiteral("site_p.xlsx"));
        fixture::fillLinked(filledTemplate, workbook, fixture::fetchLinkedFill());

        // The fourth sheet, Summary, as CSV.
        const QString csv = m_dir.filePath(QStringLiteral("out/site_p-Summary.csv"));
        QFile::remove(csv);
        QVERIFY2(convert(QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,4"),
                         &error, workbook),
                 qPrintable(error));
        const QList<QByteArray> lines = csvFile(csv);
        QVERIFY2(lines.size() >= 7, qPrintable(error));
        QCOMPARE(csvFields(lines[1]).value(1), summary[0]); // =SUM(Jan:Sheet1!C12)
        QCOMPARE(csvFields(lines[2]).value(1), summary[1]); // =SUM(Sheet1:Sheet3!C12)
        QCOMPARE(csvFields(lines[3]).value(1), summary[2]); // =SUM(Jan:Sheet1!C5:C<last>)
        QCOMPARE(csvFields(lines[4]).value(1), summary[3]); // =SUM(Sheet1!C<last>:C5)
        QCOMPARE(csvFields(lines[6]).value(1), summary[4]); // =SUM(Jan:Sheet1!C12:C13)
        QCOMPARE(csvFields(lines[2]).value(4), summary[5]); // =Sheet1!$C$<totals>*2

        QJsonObject copy;
        readOfficeCopy(workbook, copy);
        if (copy.isEmpty())
            return;
        const QJsonObject sheets = copy.value(QStringLiteral("sheets")).toObject();
        fixture::compareSiteFormats(sheets, totalsRow);
        if (QTest::currentTestFailed())
            return;
        // The data bar's copy in LibreOffice's x14 extension.
        QCOMPARE(sheets["Sheet1"]["extThresholds"].toArray(),
                 (QJsonArray{QStringLiteral("0"), QStringLiteral("$C$%1").arg(totalsRow)}));
        QCOMPARE(sheets["Sheet1"]["links"][0]["location"].toString(), QStringLiteral("Sheet1!C%1").arg(totalsRow));
        QCOMPARE(sheets["Summary"]["links"][0]["location"].toString(), QStringLiteral("Sheet1!C%1").arg(totalsRow + 1));
    }
};

QTEST_GUILESS_MAIN(TestXlsxLibreOffice)
#include "tst_xlsx_libreoffice.moc"
