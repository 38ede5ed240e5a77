// A filled workbook is one that spreadsheet programs open as it is, whatever
// the data: each of its parts is well-formed XML (characters that XML does
// not allow never reach a part, wherever they came from), and no name of the
// workbook points at rows that were deleted. Every workbook is read back by a
// strict XML parser and by openpyxl (tests/xlsx/wellformed_check.py).
#include "fixture.h"
#include "hostiletemplates.h"
#include "openpyxl_dump.h"

#include "foundation/xlsx/package.h"
#include "foundation/xlsx/reader.h"
#include "foundation/xlsx/spreadsheet.h"
#include "foundation/xlsx/workbook.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <xlsxwriter.h>

#include <string>

using xlsx::Reader;

namespace {

const QString kCheckScript = QStringLiteral("tests/xlsx/wellformed_check.py");

// Rows of the filled sheet: the odd text in row kOddRow, texts and numbers
// in every row after it up to kLastRow.
constexpr int kOddRow = 6;
constexpr int kLastRow = 40;

QString rowText(int row) { return QStringLiteral("แถวที่ %1 หลังข้อความ").arg(row); }

// The value at a path of the check's JSON ("names/Note", "cells/A5", "sheets/1", "header").
QJsonValue valueAt(const QJsonObject &root, const QString &path)
{
    const QStringList keys = path.split(u'/');
    QJsonValue v = root.value(keys.first());
    for (qsizetype i = 1; i < keys.size(); ++i)
        v = v.isArray() ? v.toArray().at(keys[i].toInt()) : v.toObject().value(keys[i]);
    return v;
}

} // namespace

class TestXlsxWellFormed : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_template;
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QString copyPath() const { return path(QStringLiteral("work_p.xlsx")); }

    // The rows after the odd text, so that the check sees whether a reader
    // stops at it.
    static void fillRowsAfter(xlsx::Spreadsheet &sheet)
    {
        for (int r = kOddRow + 1; r <= kLastRow; ++r) {
            sheet.setText(r, 1, rowText(r));
            sheet.setNumber(r, 3, r * 10.5);
        }
    }

    // The saved copy as the check reads it.
    OpenpyxlDump readCopy() const { return OpenpyxlDump(copyPath(), QStringLiteral("Sheet1"), kCheckScript); }

    // The strict reading of the saved copy: every part well-formed, openpyxl
    // reads it, every row after the odd one is there; its cells. The caller
    // returns when the test failed here.
    static QJsonObject checkWholeCopy(const OpenpyxlDump &dump)
    {
        const QJsonObject cells = dump.root().value(QStringLiteral("cells")).toObject();
        [&] {
            QVERIFY2(dump.ok(), qPrintable(dump.error()));
            checkReadable(dump.root());
            if (QTest::currentTestFailed())
                return;
            QCOMPARE(dump.root().value(QStringLiteral("maxRow")).toInt(), kLastRow);
            for (int r = kOddRow + 1; r <= kLastRow; ++r) {
                QCOMPARE(cells.value(QStringLiteral("A%1").arg(r)).toString(), rowText(r));
                QCOMPARE(cells.value(QStringLiteral("C%1").arg(r)).toDouble(), r * 10.5);
            }
        }();
        return cells;
    }

    // Every part well-formed and openpyxl reads the workbook.
    static void checkReadable(const QJsonObject &root)
    {
        QStringList malformed;
        for (const QJsonValue v : root.value(QStringLiteral("malformed")).toArray())
            malformed << v.toString();
        QVERIFY2(malformed.isEmpty(), qPrintable(malformed.join(u'\n')));
        QVERIFY2(root.value(QStringLiteral("openpyxl")).toString().isEmpty(),
                 qPrintable(root.value(QStringLiteral("openpyxl")).toString()));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_template = path(QStringLiteral("template.xlsx"));
        QVERIFY(fixture::writeTemplate(m_template));
    }

    // Texts with characters that XML cannot carry, as the program writes
    // them: cell texts on the plain path (nothing else to escape) and on the
    // escaping path (a control character and a literal "_xHHHH_" beside),
    // a formula of the program's and an error text. U+FFFE, U+FFFF and lone
    // surrogates become U+FFFD; a surrogate pair (an emoji) stays; control
    // characters of a cell text keep their _xHHHH_ escape (openpyxl shows
    // escapes as they stand).
    void programTexts_data()
    {
        QTest::addColumn<QString>("setter"); // "text", "formula" or "error"
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("stored");   // as our reader gives it back (a formula with its "=")
        QTest::addColumn<QString>("openpyxl"); // as openpyxl reads it

        const QString before = QStringLiteral("ก่อน");
        const QString after = QStringLiteral("หลัง");
        const QString fffd(QChar(0xfffd));
        const QString emoji = QStringLiteral("\U0001F600");
        // A surrogate pair beside the lone ones: it stays whole. (Beside
        // U+FFFE and U+FFFF it would leave the plain path on its own.)
        struct Odd
        {
            const char *name;
            QString character;
            QString written;
            QString beside;
        };
        const QList<Odd> odds{
            {"U+FFFE", QString(QChar(0xfffe)), fffd, QString()},
            {"U+FFFF", QString(QChar(0xffff)), fffd, QString()},
            {"lone high surrogate", QString(QChar(0xd83d)), fffd, emoji},
            {"lone low surrogate", QString(QChar(0xde00)), fffd, emoji},
            {"pair the wrong way round", QString(QChar(0xde00)) + QChar(0xd83d), fffd + fffd, emoji},
        };
        for (const Odd &o : odds) {
            QTest::addRow("%s, plain path", o.name) << "text" << before + o.character + after + o.beside
                                                    << before + o.written + after + o.beside
                                                    << before + o.written + after + o.beside;
            const QString escaping = before + u'\x01' + o.character + QStringLiteral("_x0041_") + after + emoji;
            QTest::addRow("%s, escaping path", o.name)
                << "text" << escaping << before + u'\x01' + o.written + QStringLiteral("_x0041_") + after + emoji
                << before + QStringLiteral("_x0001_") + o.written + QStringLiteral("_x005F_x0041_") + after + emoji;
        }
        QTest::addRow("lone high surrogate at the end") << "text" << before + QChar(0xd83d) << before + fffd
                                                        << before + fffd;
        // A carriage return as Office writes it (XML would read a raw one as
        // a line feed); DEL is a character XML carries as it is.
        QTest::addRow("carriage return") << "text" << before + u'\r' + after << before + u'\r' + after
                                         << before + QStringLiteral("_x000D_") + after;
        QTest::addRow("carriage return and line feed")
            << "text" << before + QStringLiteral("\r\n") + after << before + QStringLiteral("\r\n") + after
            << before + QStringLiteral("_x000D_\n") + after;
        QTest::addRow("DEL") << "text" << before + u'\x7f' + after << before + u'\x7f' + after << before + u'\x7f' + after;
        QTest::addRow("DEL beside a control character")
            << "text" << before + u'\x7f' + u'\x02' + after << before + u'\x7f' + u'\x02' + after
            << before + u'\x7f' + QStringLiteral("_x0002_") + after;
        QTest::addRow("formula") << "formula" << QStringLiteral("=\"ก") + QChar(0xffff) + u'\x02' + QStringLiteral("ข\"&A5")
                                 << QStringLiteral("=\"ก") + fffd + fffd + QStringLiteral("ข\"&A5")
                                 << QStringLiteral("=\"ก") + fffd + fffd + QStringLiteral("ข\"&A5");
        QTest::addRow("error text") << "error" << QStringLiteral("#N/A") + QChar(0xfffe) << QStringLiteral("#N/A") + fffd
                                    << QStringLiteral("#N/A") + fffd;
    }

    void programTexts()
    {
        QFETCH(QString, setter);
        QFETCH(QString, input);
        QFETCH(QString, stored);
        QFETCH(QString, openpyxl);
        if (setter == QLatin1String("error")) {
            // Only the workbook writes error texts (a number that is none).
            const auto book = xlsx::Workbook::fromFile(m_template, QStringLiteral("Sheet1"));
            book->setError(kOddRow, 1, input);
            for (int r = kOddRow + 1; r <= kLastRow; ++r) {
                book->setText(r, 1, rowText(r));
                book->setNumber(r, 3, r * 10.5);
            }
            book->save(copyPath());
        } else {
            xlsx::Spreadsheet sheet;
            sheet.FILEOPEN(m_template, copyPath(), QStringLiteral("Sheet1"));
            if (setter == QLatin1String("formula"))
                sheet.setFormula(kOddRow, 1, input);
            else
                sheet.setText(kOddRow, 1, input);
            sheet.setText(kOddRow, 2, QStringLiteral("ถัดไป"));
            fillRowsAfter(sheet);
            sheet.save();
        }

        Reader book(copyPath());
        QVERIFY2(book.isOpen(), qPrintable(book.errorString()));
        QCOMPARE(setter == QLatin1String("formula") ? book.formula(kOddRow, 1) : book.value(kOddRow, 1).toString(),
                 stored);
        const OpenpyxlDump dump = readCopy();
        if (!dump.available())
            QSKIP(qPrintable(dump.skipReason()));
        const QJsonObject cells = checkWholeCopy(dump);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(cells.value(QStringLiteral("A%1").arg(kOddRow)).toString(), openpyxl);
        if (setter != QLatin1String("error"))
            QCOMPARE(cells.value(QStringLiteral("B%1").arg(kOddRow)).toString(), QStringLiteral("ถัดไป"));
    }

    // Characters that XML does not allow, in a template that a lenient
    // program let through as character references (&#xFFFF;) or bytes: the
    // parts the workbook writes again (the sheet with its header, footer and
    // cells, the workbook part with its names and sheet names) and those
    // that it copies as they stand (the shared strings, the styles, the
    // content types, the relationships, the document properties, the theme)
    // carry U+FFFD in their place, and comments with them are left out.
    void templateTexts_data()
    {
        QTest::addColumn<QString>("part");
        QTest::addColumn<QByteArray>("find"); // bytes: a row may hold bytes that are no UTF-8
        QTest::addColumn<QByteArray>("replacement");
        QTest::addColumn<QString>("key"); // where the check's JSON holds the text
        QTest::addColumn<QString>("expected");
        // What the saved part holds instead of the replacement (empty: its
        // bytes are not looked at).
        QTest::addColumn<QByteArray>("saved");

        const QString fffd(QChar(0xfffd));
        const QString sheetPart = QStringLiteral("xl/worksheets/sheet1.xml");
        const QString workbookPart = QStringLiteral("xl/workbook.xml");
        const QByteArray margins = "<pageMargins";
        QTest::newRow("header with U+FFFF")
            << sheetPart << margins
            << QByteArray("<headerFooter><oddHeader>&amp;Cก่อน&#xFFFF;หลัง</oddHeader></headerFooter><pageMargins")
            << "header" << "&Cก่อน" + fffd + "หลัง" << QByteArray();
        QTest::newRow("header with the bytes of U+FFFE")
            << sheetPart << margins
            << QByteArray("<headerFooter><oddHeader>&amp;Cก่อน\xEF\xBF\xBE" "หลัง</oddHeader></headerFooter><pageMargins")
            << "header" << "&Cก่อน" + fffd + "หลัง" << QByteArray();
        QTest::newRow("footer with a control character")
            << sheetPart << margins
            << QByteArray("<headerFooter><oddFooter>&amp;Cหน้า &amp;P&#1;</oddFooter></headerFooter><pageMargins")
            << "footer" << "&Cหน้า &P" + fffd << QByteArray();
        QTest::newRow("defined name with U+FFFE")
            << workbookPart << QByteArray("<definedNames>")
            << QByteArray("<definedNames><definedName name=\"Note\">\"ก่อน&#xFFFE;หลัง\"</definedName>")
            << "names/Note" << "\"ก่อน" + fffd + "หลัง\"" << QByteArray();
        QTest::newRow("sheet name with a lone surrogate")
            << workbookPart << QByteArray("name=\"Other\"") << QByteArray("name=\"Ot&#xD800;her\"") << "sheets/1" << "Ot" + fffd + "her" << QByteArray();
        QTest::newRow("sheet name with bytes that are no UTF-8")
            << workbookPart << QByteArray("name=\"Other\"") << QByteArray("name=\"Ot\xC0\xAF" "her\"") << "sheets/1" << "Ot" + fffd + fffd + "her" << QByteArray();
        QTest::newRow("cell text with U+FFFF")
            << sheetPart << QByteArray("<c r=\"A5\" s=\"2\"/>")
            << QByteArray("<c r=\"A5\" s=\"2\" t=\"inlineStr\"><is><t>ก่อน&#xFFFF;หลัง</t></is></c>")
            << "cells/A5" << "ก่อน" + fffd + "หลัง" << QByteArray();
        QTest::newRow("cell text with a control byte")
            << sheetPart << QByteArray("<c r=\"A5\" s=\"2\"/>")
            << QByteArray("<c r=\"A5\" s=\"2\" t=\"inlineStr\"><is><t>ก่อน\x01หลัง</t></is></c>")
            << "cells/A5" << "ก่อน" + fffd + "หลัง" << QByteArray();

        // The parts copied as they stand; cell A1 (from the shared strings)
        // as the check reads it.
        const QString a1 = QStringLiteral("cells/A1");
        const QString title = QStringLiteral("รายงานทดสอบ");
        const QString oddTitle = QStringLiteral("รายงาน") + fffd + QStringLiteral("ทดสอบ");
        const QByteArray fffdBytes = "\xEF\xBF\xBD";
        const QByteArray strings = "รายงานทดสอบ";
        const QByteArray oddStrings = "รายงาน" + fffdBytes + "ทดสอบ";
        const QString stringsPart = QStringLiteral("xl/sharedStrings.xml");
        QTest::newRow("shared string, &#xFFFF;")
            << stringsPart << strings << QByteArray("รายงาน&#xFFFF;ทดสอบ") << a1 << oddTitle << oddStrings;
        QTest::newRow("shared string, bytes of U+FFFE")
            << stringsPart << strings << QByteArray("รายงาน\xEF\xBF\xBEทดสอบ") << a1 << oddTitle << oddStrings;
        QTest::newRow("shared string, &#0;")
            << stringsPart << strings << QByteArray("รายงาน&#0;ทดสอบ") << a1 << oddTitle << oddStrings;
        QTest::newRow("shared string, &#x110000;")
            << stringsPart << strings << QByteArray("รายงาน&#x110000;ทดสอบ") << a1 << oddTitle << oddStrings;
        QTest::newRow("shared string, a control byte")
            << stringsPart << strings << QByteArray("รายงาน\x01ทดสอบ") << a1 << oddTitle << oddStrings;
        QTest::newRow("shared string, a lone surrogate")
            << stringsPart << strings << QByteArray("รายงาน&#xDC00;ทดสอบ") << a1 << oddTitle << oddStrings;
        QTest::newRow("styles, font name") << "xl/styles.xml" << QByteArray("val=\"CordiaUPC\"")
                                           << QByteArray("val=\"Cordia&#xFFFE;UPC\"") << a1 << title
                                           << "val=\"Cordia" + fffdBytes + "UPC\"";
        QTest::newRow("styles, number format bytes") << "xl/styles.xml" << QByteArray("<fonts")
                                                     << QByteArray("<numFmts count=\"1\"><numFmt numFmtId=\"170\" "
                                                                   "formatCode=\"0.0\x02\"/></numFmts><fonts")
                                                     << a1 << title << "formatCode=\"0.0" + fffdBytes + "\"";
        QTest::newRow("content types") << "[Content_Types].xml" << QByteArray("<Default ")
                                       << QByteArray("<Default Extension=\"x&#1;y\" ContentType=\"application/octet-stream\"/><Default ")
                                       << a1 << title << "Extension=\"x" + fffdBytes + "y\"";
        QTest::newRow("relationships") << "_rels/.rels" << QByteArray("</Relationships>")
                                       << QByteArray("<Relationship Id=\"rId99\" Type=\"http://schemas.openxmlformats.org/"
                                                     "officeDocument/2006/relationships/hyperlink\" Target=\"http://example.org/"
                                                     "a\xEF\xBF\xBF" "b\" TargetMode=\"External\"/></Relationships>")
                                       << a1 << title << "Target=\"http://example.org/a" + fffdBytes + "b\"";
        QTest::newRow("relationships, comment") << "xl/_rels/workbook.xml.rels" << QByteArray("<Relationships")
                                                << QByteArray("<!-- \x01&#0; --><Relationships") << a1 << title
                                                << QByteArray("<Relationships");
        QTest::newRow("core properties") << "docProps/core.xml" << QByteArray("</cp:coreProperties>")
                                         << QByteArray("<dc:title>ก่อน&#xFFFF;หลัง\x02</dc:title></cp:coreProperties>")
                                         << a1 << title << "<dc:title>ก่อน" + fffdBytes + "หลัง" + fffdBytes + "</dc:title>";
        QTest::newRow("application properties") << "docProps/app.xml" << QByteArray("</Properties>")
                                                << QByteArray("<Company>บริษัท\xED\xA0\x80</Company></Properties>")
                                                << a1 << title << "<Company>บริษัท" + fffdBytes + "</Company>";
        QTest::newRow("application properties, declaration")
            << "docProps/app.xml" << QByteArray("encoding=\"UTF-8\"") << QByteArray("encoding=\"UTF-8\x01\"") << a1 << title
            << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>");
        QTest::newRow("theme") << "xl/theme/theme1.xml" << QByteArray("name=\"Office Theme\"")
                               << QByteArray("name=\"Office&#xD800;Theme&#8;\"") << a1 << title
                               << "name=\"Office" + fffdBytes + "Theme" + fffdBytes + "\"";
    }

    // A template that holds a part twice (a zip archive may, and programs
    // differ in which of the two they read): each of them is mended.
    void partHeldTwiceMendedTwice()
    {
        const QString templ = path(QStringLiteral("twice.xlsx"));
        QFile::remove(templ);
        QVERIFY(hostile::writePartTwice(m_template, templ, "docProps/core.xml",
                                        "<?xml version=\"1.0\"?><a>x&#xFFFF;y</a>"));

        xlsx::Spreadsheet sheet;
        sheet.FILEOPEN(templ, copyPath(), QStringLiteral("Sheet1"));
        fillRowsAfter(sheet);
        sheet.save();

        const xlsx::Package saved = xlsx::Package::fromFile(copyPath());
        QStringList held;
        for (const xlsx::Package::Part &part : saved.parts())
            if (part.name == "docProps/core.xml")
                held << QString::fromStdString(part.data);
        QCOMPARE(held.size(), 2);
        QCOMPARE(held[1], QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>x") + QChar(0xfffd)
                              + QStringLiteral("y</a>"));
        const OpenpyxlDump dump = readCopy();
        if (!dump.available())
            QSKIP(qPrintable(dump.skipReason()));
        checkWholeCopy(dump);
    }

    // An element or attribute whose name holds a character that XML does
    // not allow cannot be mended, whichever part it stands in: such a
    // template is refused as damaged, its message naming the part.
    void refusesNamesXmlCannotCarry_data()
    {
        QTest::addColumn<QString>("part");
        QTest::addColumn<QByteArray>("find");
        QTest::addColumn<QByteArray>("replacement");
        QTest::newRow("element of the sheet")
            << "xl/worksheets/sheet1.xml" << QByteArray("<pageMargins") << QByteArray("<x\xEF\xBF\xBF/><pageMargins");
        QTest::newRow("element of the document properties")
            << "docProps/core.xml" << QByteArray("</cp:coreProperties>")
            << QByteArray("<cp:x\xEF\xBF\xBE>1</cp:x\xEF\xBF\xBE></cp:coreProperties>");
        QTest::newRow("attribute of the theme")
            << "xl/theme/theme1.xml" << QByteArray("name=\"Office Theme\"") << QByteArray("n\xEF\xBF\xBF=\"Office Theme\"");
        QTest::newRow("element of the shared strings")
            << "xl/sharedStrings.xml" << QByteArray("<t>") << QByteArray("<t\xEF\xBF\xBF>");
    }

    void refusesNamesXmlCannotCarry()
    {
        QFETCH(QString, part);
        QFETCH(QByteArray, find);
        QFETCH(QByteArray, replacement);
        const QString templ = path(QStringLiteral("odd_name.xlsx"));
        QFile::remove(templ);
        QVERIFY(QFile::copy(m_template, templ));
        if (part == QLatin1String("xl/sharedStrings.xml")) // its element and the closing one
            QVERIFY(fixture::editPart(templ, part.toStdString(), "</t>", "</t\xEF\xBF\xBF>"));
        QVERIFY(fixture::editPart(templ, part.toStdString(), find.toStdString(), replacement.toStdString()));
        xlsx::Spreadsheet sheet;
        try {
            sheet.FILEOPEN(templ, copyPath(), QStringLiteral("Sheet1"));
            QFAIL("the template was opened");
        } catch (const xlsx::OpenError &e) {
            QCOMPARE(e.kind(), xlsx::OpenError::Kind::TemplateUnreadable);
            QVERIFY2(QString::fromUtf8(e.what()).contains(part), e.what());
        }
    }

    void templateTexts()
    {
        QFETCH(QString, part);
        QFETCH(QByteArray, find);
        QFETCH(QByteArray, replacement);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        QFETCH(QByteArray, saved);
        const QString templ = path(QStringLiteral("odd_template.xlsx"));
        QFile::remove(templ);
        QVERIFY(QFile::copy(m_template, templ));
        QVERIFY(fixture::editPart(templ, part.toStdString(), find.toStdString(), replacement.toStdString()));

        xlsx::Spreadsheet sheet;
        sheet.FILEOPEN(templ, copyPath(), QStringLiteral("Sheet1"));
        fillRowsAfter(sheet);
        sheet.save();

        if (!saved.isEmpty()) {
            const xlsx::Package package = xlsx::Package::fromFile(copyPath());
            const std::string *bytes = package.find(part.toStdString());
            QVERIFY(bytes);
            QVERIFY2(bytes->find(saved.toStdString()) != std::string::npos, bytes->c_str());
            QVERIFY2(bytes->find(replacement.toStdString()) == std::string::npos, bytes->c_str());
        }
        const OpenpyxlDump dump = readCopy();
        if (!dump.available())
            QSKIP(qPrintable(dump.skipReason()));
        checkWholeCopy(dump);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(valueAt(dump.root(), key).toString(), expected);
    }

    // A text that a workbook holds as the escape "_xFFFE_" (valid XML: Office
    // writes such characters so) reads back as the character, and written
    // again into a cell it becomes U+FFFD, never the raw character. The
    // template's own cells keep their escapes.
    void escapedCharacterWrittenAgain()
    {
        const QString templ = path(QStringLiteral("escape_template.xlsx"));
        QFile::remove(templ);
        QVERIFY(QFile::copy(m_template, templ));
        QVERIFY(fixture::editPart(templ, "xl/worksheets/sheet1.xml", "<c r=\"A5\" s=\"2\"/>",
                                  "<c r=\"A5\" s=\"2\" t=\"inlineStr\"><is><t>ก่อน_xFFFE_หลัง</t></is></c>"));
        QVERIFY(fixture::editPart(templ, "xl/sharedStrings.xml", "รายงานทดสอบ", "รายงาน_xFFFF_ทดสอบ"));

        xlsx::Spreadsheet sheet;
        sheet.FILEOPEN(templ, copyPath(), QStringLiteral("Sheet1"));
        const xlsx::Workbook &book = *sheet.workbook();
        const QString inlineText = book.text(*book.cell(5, 1));
        const QString sharedText = book.text(*book.cell(1, 1));
        QCOMPARE(inlineText, QStringLiteral("ก่อน") + QChar(0xfffe) + QStringLiteral("หลัง"));
        QCOMPARE(sharedText, QStringLiteral("รายงาน") + QChar(0xffff) + QStringLiteral("ทดสอบ"));
        sheet.setText(kOddRow, 1, inlineText);
        sheet.setText(kOddRow, 2, sharedText);
        fillRowsAfter(sheet);
        sheet.save();

        Reader filled(copyPath());
        QVERIFY2(filled.isOpen(), qPrintable(filled.errorString()));
        QCOMPARE(filled.value(5, 1).toString(), inlineText);
        QCOMPARE(filled.value(1, 1).toString(), sharedText);
        QCOMPARE(filled.value(kOddRow, 1).toString(), QStringLiteral("ก่อน") + QChar(0xfffd) + QStringLiteral("หลัง"));
        QCOMPARE(filled.value(kOddRow, 2).toString(), QStringLiteral("รายงาน") + QChar(0xfffd) + QStringLiteral("ทดสอบ"));
        const OpenpyxlDump dump = readCopy();
        if (!dump.available())
            QSKIP(qPrintable(dump.skipReason()));
        const QJsonObject cells = checkWholeCopy(dump);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(cells.value(QStringLiteral("A5")).toString(), QStringLiteral("ก่อน_xFFFE_หลัง"));
        QCOMPARE(cells.value(QStringLiteral("A%1").arg(kOddRow)).toString(),
                 QStringLiteral("ก่อน") + QChar(0xfffd) + QStringLiteral("หลัง"));
    }

    // Rows deleted under the print titles and the print area: an area whose
    // rows are all gone leaves the name, the rest of the name stays, a name
    // left without areas goes; no "#REF!" is left in the workbook part.
    void deletedRowsLeaveNoDeadNames_data()
    {
        QTest::addColumn<int>("titleFirst"); // rows repeated on every page (0: none)
        QTest::addColumn<int>("titleLast");
        QTest::addColumn<bool>("titleColumns"); // columns A:B repeated as well
        QTest::addColumn<QString>("printArea"); // rows of the print area, "3:6" (empty: the whole sheet)
        QTest::addColumn<int>("first");        // rows deleted
        QTest::addColumn<int>("last");
        QTest::addColumn<QString>("titlesAfter"); // the print titles' text afterwards (empty: gone)
        QTest::addColumn<QString>("areaAfter");   // the print area's text afterwards (empty: gone)

        QTest::newRow("title rows deleted") << 1 << 4 << false << "1:12" << 1 << 4 << "" << "Sheet1!$A$1:$D$8";
        QTest::newRow("title rows inside the deleted rows") << 1 << 4 << false << "" << 1 << 6 << "" << "";
        QTest::newRow("title columns stay") << 1 << 4 << true << "" << 1 << 4 << "Sheet1!$A:$B" << "";
        QTest::newRow("title columns stay, rows inside") << 2 << 3 << true << "" << 1 << 5 << "Sheet1!$A:$B" << "";
        QTest::newRow("print area deleted") << 0 << 0 << false << "3:6" << 2 << 7 << "" << "";
        QTest::newRow("print area deleted, titles below move up")
            << 9 << 10 << false << "3:6" << 3 << 6 << "Sheet1!$5:$6" << "";
    }

    void deletedRowsLeaveNoDeadNames()
    {
        QFETCH(int, titleFirst);
        QFETCH(int, titleLast);
        QFETCH(bool, titleColumns);
        QFETCH(QString, printArea);
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(QString, titlesAfter);
        QFETCH(QString, areaAfter);

        const QString templ = path(QStringLiteral("titled.xlsx"));
        lxw_workbook *wb = workbook_new(QFile::encodeName(templ).constData());
        QVERIFY(wb);
        lxw_worksheet *ws = workbook_add_worksheet(wb, "Sheet1");
        for (int r = 0; r < 12; ++r)
            worksheet_write_string(ws, lxw_row_t(r), 0, QByteArray("R" + QByteArray::number(r + 1)).constData(), nullptr);
        if (titleFirst > 0)
            worksheet_repeat_rows(ws, lxw_row_t(titleFirst - 1), lxw_row_t(titleLast - 1));
        if (titleColumns)
            worksheet_repeat_columns(ws, 0, 1);
        if (!printArea.isEmpty()) {
            const QStringList rows = printArea.split(u':');
            worksheet_print_area(ws, lxw_row_t(rows[0].toInt() - 1), 0, lxw_row_t(rows[1].toInt() - 1), 3);
        }
        QCOMPARE(workbook_close(wb), LXW_NO_ERROR);

        xlsx::Spreadsheet sheet;
        sheet.FILEOPEN(templ, copyPath(), QStringLiteral("Sheet1"));
        sheet.DELETEROWSM(first, last);
        sheet.save();

        const auto book = xlsx::Workbook::fromFile(copyPath(), QStringLiteral("Sheet1"));
        QString titles, area;
        for (const auto &[name, text] : book->definedNames()) {
            if (name == QLatin1String("_xlnm.Print_Titles"))
                titles = text;
            else if (name == QLatin1String("_xlnm.Print_Area"))
                area = text;
        }
        QCOMPARE(titles, titlesAfter);
        QCOMPARE(area, areaAfter);
        const OpenpyxlDump dump = readCopy();
        if (!dump.available())
            QSKIP(qPrintable(dump.skipReason()));
        QVERIFY2(dump.ok(), qPrintable(dump.error()));
        const QJsonObject &root = dump.root();
        checkReadable(root);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(!root.value(QStringLiteral("refInWorkbook")).toBool());
        QCOMPARE(root.value(QStringLiteral("names")).toObject().value(QStringLiteral("_xlnm.Print_Titles@0")).toString(),
                 titlesAfter);
        QCOMPARE(root.value(QStringLiteral("titleColumns")).toString(), titleColumns ? QStringLiteral("A:B") : QString());
        // The rows below the deleted ones moved up.
        QCOMPARE(root.value(QStringLiteral("cells")).toObject().value(QStringLiteral("A%1").arg(first)).toString(),
                 QStringLiteral("R%1").arg(last + 1));
    }
};

QTEST_GUILESS_MAIN(TestXlsxWellFormed)
#include "tst_xlsx_wellformed.moc"
