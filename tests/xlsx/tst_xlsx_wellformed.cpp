// A filled workbook is one that spreadsheet programs open as it is, whatever
// the data: each of its parts is well-formed XML (characters that XML does
// not allow never reach a part, wherever they came from), and no name of the
// workbook points at rows that were deleted. Every workbook is read back by a
// strict XML parser and by openpyxl (tests/xlsx/wellformed_check.py).
#include "fixture.h"
#include "hostiletemplates.h"
#include "openpyxl_dump.h"

#include "foundation/xlsx/cellref.h"
#include "foundation/xlsx/package.h"
#include "foundation/xlsx/reader.h"
#include "foundation/xlsx/spreadsheet.h"
#include "foundation/xlsx/workbook.h"
#include "reports/common/reportrun.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>

#include <xlsxwriter.h>

#include <optional>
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

// The value at a path of the check's JSON as text: a number as its digits.
QString textAt(const QJsonObject &root, const QString &path)
{
    return valueAt(root, path).toVariant().toString();
}

// What our reader gives at a path of the check's JSON: a cell's value or,
// when `expected` is a formula, its formula ("cells/C5"), a defined name
// ("names/Totals", "names/_xlnm.Print_Titles@0"), a conditional format's
// formula ("conditionalFormulas/0"); nothing for what it does not read (the
// page header).
std::optional<QString> readerValueAt(const Reader &book, const QString &path, const QString &expected)
{
    const QStringList keys = path.split(u'/');
    if (keys.first() == QLatin1String("cells")) {
        int row = 0, column = 0;
        if (!xlsx::parseCellName(keys[1].toStdString(), row, column))
            return QStringLiteral("(no cell name: %1)").arg(keys[1]);
        return expected.startsWith(u'=') ? book.formula(row, column) : book.value(row, column).toString();
    }
    if (keys.first() == QLatin1String("names")) {
        const QString name = keys[1].section(u'@', 0, 0);
        for (const auto &[n, text] : book.definedNames())
            if (n == name)
                return text;
        return QString();
    }
    if (keys.first() == QLatin1String("conditionalFormulas"))
        return book.conditionalFormatFormulas().value(keys[1].toInt());
    return std::nullopt;
}

// The bytes of a part of the workbook at path; empty when it has none.
QByteArray partBytes(const QString &path, const std::string &part)
{
    const xlsx::Package package = xlsx::Package::fromFile(path);
    const std::string *bytes = package.find(part);
    return bytes ? QByteArray::fromStdString(*bytes) : QByteArray();
}

// Every edit (find, replacement, find, replacement ...) made in the part.
bool editPartTimes(const QString &path, const std::string &part, const QList<QByteArray> &edits)
{
    for (qsizetype i = 0; i + 1 < edits.size(); i += 2)
        if (!fixture::editPart(path, part, edits[i].toStdString(), edits[i + 1].toStdString()))
            return false;
    return true;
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
    // A fresh copy of the template at templ, to be edited.
    bool copyTemplate(const QString &templ) const
    {
        QFile::remove(templ);
        return QFile::copy(m_template, templ);
    }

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

    // What opening the template throws, when it is an E; none when it opens
    // (another error fails the test on its own).
    template<typename E>
    std::optional<E> openingError(const QString &templ) const
    {
        xlsx::Spreadsheet sheet;
        try {
            sheet.FILEOPEN(templ, copyPath(), QStringLiteral("Sheet1"));
        } catch (const E &e) {
            return e;
        }
        return std::nullopt;
    }

    // The saved copy as the check reads it: whole (checkWholeCopy), its
    // value at key (a path of the check's JSON) the expected one. Skips the
    // test where openpyxl is not installed, so it is a test's last step.
    void checkCopyValue(const QString &key, const QString &expected) const
    {
        const OpenpyxlDump dump = readCopy();
        if (!dump.available())
            QSKIP(qPrintable(dump.skipReason()));
        checkWholeCopy(dump);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(valueAt(dump.root(), key).toString(), expected);
    }

    // The template is refused as one that cannot be read, its message
    // holding each of the texts (the part's name among them).
    void checkRefused(const QString &templ, const QStringList &named) const
    {
        const std::optional<xlsx::OpenError> e = openingError<xlsx::OpenError>(templ);
        QVERIFY2(e, "the template was opened");
        QCOMPARE(e->kind(), xlsx::OpenError::Kind::TemplateUnreadable);
        for (const QString &text : named)
            QVERIFY2(QString::fromUtf8(e->what()).contains(text), e->what());
    }

    // The template is refused for a part that the program cannot read in
    // the encoding its declaration names: the message names the part and
    // each of the texts, the clerk's box the template, its folder and the
    // part.
    void checkEncodingRefused(const QString &templ, const QString &part, const QStringList &named) const
    {
        const std::optional<xlsx::UnkeptPartError> e = openingError<xlsx::UnkeptPartError>(templ);
        QVERIFY2(e, "the template was opened");
        QCOMPARE(e->kind(), xlsx::UnkeptPartError::Kind::Encoding);
        QCOMPARE(e->part(), part);
        for (const QString &text : named + QStringList{part})
            QVERIFY2(QString::fromUtf8(e->what()).contains(text), e->what());
        const QFileInfo file(templ);
        const QString box = ReportRun::unkeptPartText(*e, templ);
        for (const QString &text : {QStringLiteral("แบบฟอร์มรายงาน ") + file.fileName(), file.absolutePath(), part})
            QVERIFY2(box.contains(text), qPrintable(box));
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
        // U+FEFF is a character of the text, also at its start (where it is
        // no byte order mark).
        const QString bom(QChar(0xfeff));
        QTest::addRow("U+FEFF first") << "text" << bom + before << bom + before << bom + before;
        QTest::addRow("U+FEFF first, escaping path")
            << "text" << bom + before + u'\x01' << bom + before + u'\x01' << bom + before + QStringLiteral("_x0001_");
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
        QCOMPARE(held[1], QStringLiteral("<?xml version=\"1.0\"?><a>x") + QChar(0xfffd) + QStringLiteral("y</a>"));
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
        QVERIFY(copyTemplate(templ));
        if (part == QLatin1String("xl/sharedStrings.xml")) // its element and the closing one
            QVERIFY(fixture::editPart(templ, part.toStdString(), "</t>", "</t\xEF\xBF\xBF>"));
        QVERIFY(fixture::editPart(templ, part.toStdString(), find.toStdString(), replacement.toStdString()));
        checkRefused(templ, {part});
    }

    // A part in an encoding that iconv does not know cannot be read: the
    // template is refused, its message naming the part and the encoding,
    // and the clerk's box the template and the part.
    void refusesUnknownEncoding_data()
    {
        QTest::addColumn<QString>("part");
        QTest::newRow("shared strings") << "xl/sharedStrings.xml";
        QTest::newRow("sheet") << "xl/worksheets/sheet1.xml";
        QTest::newRow("document properties, copied as they stand") << "docProps/core.xml";
    }

    void refusesUnknownEncoding()
    {
        QFETCH(QString, part);
        const QString templ = path(QStringLiteral("unknown_encoding.xlsx"));
        QVERIFY(copyTemplate(templ));
        QVERIFY(fixture::encodePart(templ, part.toStdString(), QStringLiteral("x-no-such-code")));
        checkEncodingRefused(templ, part, {QStringLiteral("x-no-such-code")});
    }

    // A part whose declaration names an encoding that its bytes need not be
    // in (a program wrote the part in UTF-8 and kept the declaration of the
    // file it started from). Bytes in the named encoding are read in it;
    // valid UTF-8 with Thai in it is read as UTF-8; bytes that are text in
    // neither refuse the template, with the box that names the part, rather
    // than fill a garbled copy. The text stands in the shared strings (the
    // text of A1) or in the sheet (its page header).
    void declaredEncodingAgainstBytes_data()
    {
        QTest::addColumn<QString>("part");
        QTest::addColumn<QString>("encoding");  // as the declaration names it
        QTest::addColumn<QByteArray>("bytes");  // the text's bytes in the part
        QTest::addColumn<QString>("expected");  // the text as the filled copy holds it; empty: refused

        const QString strings = QStringLiteral("xl/sharedStrings.xml");
        const QString thai = QStringLiteral("งบกลาง");
        // ง A7, บ BA, ก A1, ล C5, า D2, ง A7 in windows-874, TIS-620 and
        // ISO-8859-11 (0xA7 cannot begin a character of UTF-8).
        const QByteArray thaiBytes = "\xA7\xBA\xA1\xC5\xD2\xA7";
        // E0 B8 87, E0 B8 9A, E0 B8 81 ...: the last bytes are undefined in
        // windows-874 and TIS-620 (0x87, 0x9A, 0x81), C1 controls in
        // ISO-8859-11 and ISO-8859-1 (0x80 to 0x9F), and 0x81 is undefined in
        // windows-1252.
        const QByteArray utf8 = thai.toUtf8();
        const QByteArray cut = utf8.chopped(1); // the last character's last byte lost: UTF-8 no more
        const QByteArray latin1 = "Caf\xE9"; // é E9
        const QByteArray quoted = "\x93" "Caf\xE9\x94"; // windows-1252's curly quotes 93 and 94
        const QString cafe = QStringLiteral("Café");
        const QString refused;

        struct Encoding
        {
            const char *name;
            QByteArray own;
            QString ownText;
        };
        const QList<Encoding> encodings{
            {"windows-874", thaiBytes + "\x85", thai + QStringLiteral("…")}, // 0x85: windows-874's ellipsis
            {"TIS-620", thaiBytes, thai},
            {"ISO-8859-11", thaiBytes, thai},
            {"ISO-8859-1", latin1, cafe},
            {"windows-1252", quoted, QStringLiteral("“Café”")},
        };
        for (const Encoding &e : encodings) {
            QTest::addRow("%s, its own bytes", e.name) << strings << e.name << e.own << e.ownText;
            QTest::addRow("%s, UTF-8 Thai", e.name) << strings << e.name << utf8 << thai;
            QTest::addRow("%s, neither", e.name) << strings << e.name << cut << refused;
        }
        // Bytes of a neighbouring encoding: TIS-620 leaves windows-874's
        // ellipsis undefined; ISO-8859-1 reads windows-1252's quotes as C1
        // controls.
        QTest::newRow("TIS-620, the ellipsis of windows-874") << strings << "TIS-620" << thaiBytes + "\x85" << refused;
        QTest::newRow("ISO-8859-1, the quotes of windows-1252") << strings << "ISO-8859-1" << quoted << refused;
        // The sheet, which the workbook writes again from its tree.
        const QString sheetPart = QStringLiteral("xl/worksheets/sheet1.xml");
        QTest::newRow("sheet, windows-874, its own bytes") << sheetPart << "windows-874" << thaiBytes << thai;
        QTest::newRow("sheet, windows-874, UTF-8 Thai") << sheetPart << "windows-874" << utf8 << thai;
        QTest::newRow("sheet, windows-874, neither") << sheetPart << "windows-874" << cut << refused;
    }

    void declaredEncodingAgainstBytes()
    {
        QFETCH(QString, part);
        QFETCH(QString, encoding);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        const QString templ = path(QStringLiteral("declared.xlsx"));
        QFile::remove(templ);
        lxw_workbook *wb = workbook_new(QFile::encodeName(templ).constData());
        QVERIFY(wb);
        worksheet_write_string(workbook_add_worksheet(wb, "Sheet1"), 0, 0, "Placeholder", nullptr);
        QCOMPARE(workbook_close(wb), LXW_NO_ERROR);
        const std::string name = part.toStdString();
        const bool inStrings = part == QLatin1String("xl/sharedStrings.xml");
        QVERIFY(fixture::editPart(templ, name, "encoding=\"UTF-8\"", "encoding=\"" + encoding.toStdString() + '"'));
        QVERIFY(inStrings ? fixture::editPart(templ, name, "Placeholder", bytes.toStdString())
                          : fixture::editPart(templ, name, "<pageMargins",
                                              "<headerFooter><oddHeader>" + bytes.toStdString()
                                                  + "</oddHeader></headerFooter><pageMargins"));
        if (expected.isEmpty()) {
            checkEncodingRefused(templ, part, {encoding});
            return;
        }

        xlsx::Spreadsheet sheet;
        sheet.FILEOPEN(templ, copyPath(), QStringLiteral("Sheet1"));
        fillRowsAfter(sheet);
        sheet.save();

        const QByteArray saved = partBytes(copyPath(), name);
        QVERIFY2(saved.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\""), saved.constData());
        QVERIFY2(saved.contains(expected.toUtf8()), saved.constData());
        if (inStrings) {
            const Reader filled(copyPath());
            QVERIFY2(filled.isOpen(), qPrintable(filled.errorString()));
            QCOMPARE(filled.value(1, 1).toString(), expected);
        }
        checkCopyValue(inStrings ? QStringLiteral("cells/A1") : QStringLiteral("header"), expected);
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
        QVERIFY(copyTemplate(templ));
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
        checkCopyValue(key, expected);
    }

    // A text that a workbook holds as the escape "_xFFFE_" (valid XML: Office
    // writes such characters so) reads back as the character, and written
    // again into a cell it becomes U+FFFD, never the raw character. The
    // template's own cells keep their escapes.
    void escapedCharacterWrittenAgain()
    {
        const QString templ = path(QStringLiteral("escape_template.xlsx"));
        QVERIFY(copyTemplate(templ));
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

    // A text of a template in pieces: a comment, a processing instruction
    // or a CDATA section between its characters. The text is all of them,
    // in the values, formulas, inline and shared strings and defined names
    // that the workbook reads, moves with the rows and writes; our reader
    // reads the template and the filled copy so, openpyxl the copy. A
    // reference to a carriage return stays a carriage return (written as a
    // reference: XML reads a raw one as a line feed), and a text may begin
    // with U+FEFF.
    void templateTextInPieces_data()
    {
        QTest::addColumn<QString>("part");
        QTest::addColumn<QList<QByteArray>>("edits"); // find, replacement, ...
        QTest::addColumn<QString>("rows");            // "insert 6 2", "delete 1 2" or ""
        QTest::addColumn<QString>("templateKey");      // where the template holds the text
        QTest::addColumn<QString>("inTemplate");
        QTest::addColumn<QString>("copyKey"); // where the filled copy holds it
        QTest::addColumn<QString>("inCopy");

        const QString sheetPart = QStringLiteral("xl/worksheets/sheet1.xml");
        const QString stringsPart = QStringLiteral("xl/sharedStrings.xml");
        const QString workbookPart = QStringLiteral("xl/workbook.xml");
        const QByteArray c5 = "<c r=\"C5\" s=\"3\"><v>1</v>";
        const QByteArray a5 = "<c r=\"A5\" s=\"2\"/>";
        const QByteArray sum = "<f>SUM(C5:C11)</f>";
        const QByteArray title = "<t>รายงานทดสอบ</t>";
        const QString cr = QStringLiteral("ก่อน\rหลัง");
        const QString bom(QChar(0xfeff));
        // A second edit that makes the part one to mend.
        const QList<QByteArray> mendStrings{"<t>รวม</t>", "<t>ร&#1;วม</t>"};
        const QList<QByteArray> mendSheet{"<pageMargins", "<headerFooter><oddFooter>&#xFFFF;</oddFooter></headerFooter><pageMargins"};

        QTest::newRow("value, a comment between")
            << sheetPart << QList<QByteArray>{c5, "<c r=\"C5\" s=\"3\"><v>1<!-- x -->2</v>"} << "" << "cells/C5" << "12"
            << "cells/C5" << "12";
        QTest::newRow("value, an instruction between")
            << sheetPart << QList<QByteArray>{c5, "<c r=\"C5\" s=\"3\"><v>1<?x y?>2</v>"} << "" << "cells/C5" << "12"
            << "cells/C5" << "12";
        QTest::newRow("value, CDATA then text")
            << sheetPart << QList<QByteArray>{c5, "<c r=\"C5\" s=\"3\"><v><![CDATA[1]]>2</v>"} << "" << "cells/C5" << "12"
            << "cells/C5" << "12";
        QTest::newRow("formula, a comment between, rows inserted")
            << sheetPart << QList<QByteArray>{sum, "<f>SUM(<!-- c -->C5:C11)</f>"} << "insert 6 2" << "cells/C12"
            << "=SUM(C5:C11)" << "cells/C14" << "=SUM(C5:C13)";
        QTest::newRow("formula, CDATA then text, rows deleted")
            << sheetPart << QList<QByteArray>{sum, "<f><![CDATA[SUM(C5:]]>C11)</f>"} << "delete 6 7" << "cells/C12"
            << "=SUM(C5:C11)" << "cells/C10" << "=SUM(C5:C9)";
        QTest::newRow("shared formula, a comment between")
            << sheetPart
            << QList<QByteArray>{"<f>C12*2</f>", "<f t=\"shared\" ref=\"D12:D13\" si=\"0\">C12<!-- c -->*2</f>",
                                 "<f>$C$5+C11</f><v>0</v></c>",
                                 "<f>$C$5+C11</f><v>0</v></c><c r=\"D13\" s=\"3\"><f t=\"shared\" si=\"0\"/></c>"}
            << "" << "cells/D13" << "=C13*2" << "cells/D13" << "=C13*2";
        QTest::newRow("conditional format's formula, a comment between, rows inserted")
            << sheetPart << QList<QByteArray>{"<formula>$C5&gt;100</formula>", "<formula>$C5<!-- c -->&gt;100</formula>"}
            << "insert 5 1" << "conditionalFormulas/0" << "$C5>100" << "conditionalFormulas/0" << "$C6>100";
        QTest::newRow("inline string, CDATA then text")
            << sheetPart << QList<QByteArray>{a5, "<c r=\"A5\" s=\"2\" t=\"inlineStr\"><is><t><![CDATA[ก่อน]]>หลัง</t></is></c>"}
            << "" << "cells/A5" << "ก่อนหลัง" << "cells/A5" << "ก่อนหลัง";
        QTest::newRow("inline string in runs, CDATA then text")
            << sheetPart
            << QList<QByteArray>{a5, "<c r=\"A5\" s=\"2\" t=\"inlineStr\"><is><r><t><![CDATA[ก่อน]]>กลาง</t></r>"
                                     "<r><rPr><b/></rPr><t>หลัง</t></r></is></c>"}
            << "" << "cells/A5" << "ก่อนกลางหลัง" << "cells/A5" << "ก่อนกลางหลัง";
        QTest::newRow("inline string, &#13;")
            << sheetPart << QList<QByteArray>{a5, "<c r=\"A5\" s=\"2\" t=\"inlineStr\"><is><t>ก่อน&#13;หลัง</t></is></c>"}
            << "" << "cells/A5" << cr << "cells/A5" << cr;
        QTest::newRow("inline string, &#xD;, part mended")
            << sheetPart
            << (QList<QByteArray>{a5, "<c r=\"A5\" s=\"2\" t=\"inlineStr\"><is><t>ก่อน&#xD;หลัง</t></is></c>"} + mendSheet)
            << "" << "cells/A5" << cr << "cells/A5" << cr;
        QTest::newRow("inline string in runs, &#13;")
            << sheetPart
            << QList<QByteArray>{a5, "<c r=\"A5\" s=\"2\" t=\"inlineStr\"><is><r><t>ก่อน&#13;</t></r>"
                                     "<r><rPr><b/></rPr><t>หลัง</t></r></is></c>"}
            << "" << "cells/A5" << cr << "cells/A5" << cr;
        QTest::newRow("header, &#xD;")
            << sheetPart
            << QList<QByteArray>{"<pageMargins", "<headerFooter><oddHeader>&amp;Cก่อน&#xD;หลัง</oddHeader></headerFooter><pageMargins"}
            << "" << "" << "" << "header" << "&C" + cr;
        QTest::newRow("inline string beginning with U+FEFF")
            << sheetPart << QList<QByteArray>{a5, "<c r=\"A5\" s=\"2\" t=\"inlineStr\"><is><t>\xEF\xBB\xBFก่อน</t></is></c>"}
            << "" << "cells/A5" << bom + "ก่อน" << "cells/A5" << bom + "ก่อน";
        QTest::newRow("shared string, a comment between")
            << stringsPart << QList<QByteArray>{title, "<t>รายงาน<!-- c -->ทดสอบ</t>"} << "" << "cells/A1"
            << "รายงานทดสอบ" << "cells/A1" << "รายงานทดสอบ";
        QTest::newRow("shared string in runs, CDATA then text")
            << stringsPart << QList<QByteArray>{title, "<r><t>ราย<![CDATA[งาน]]>ทด</t></r><r><t>สอบ</t></r>"} << ""
            << "cells/A1" << "รายงานทดสอบ" << "cells/A1" << "รายงานทดสอบ";
        QTest::newRow("shared string, CDATA then text, part mended")
            << stringsPart << (QList<QByteArray>{title, "<t><![CDATA[รายงาน]]>ทดสอบ</t>"} + mendStrings) << "" << "cells/A1"
            << "รายงานทดสอบ" << "cells/A1" << "รายงานทดสอบ";
        QTest::newRow("shared string beginning with U+FEFF")
            << stringsPart << QList<QByteArray>{title, "<t>\xEF\xBB\xBFรายงานทดสอบ</t>"} << "" << "cells/A1"
            << bom + "รายงานทดสอบ" << "cells/A1" << bom + "รายงานทดสอบ";
        QTest::newRow("print titles split by CDATA, rows deleted")
            << workbookPart
            << QList<QByteArray>{"<definedNames>", "<definedNames><definedName name=\"_xlnm.Print_Titles\" "
                                                   "localSheetId=\"0\">Sheet1!$3<![CDATA[:$]]>4</definedName>"}
            << "delete 1 2" << "names/_xlnm.Print_Titles@0" << "Sheet1!$3:$4" << "names/_xlnm.Print_Titles@0"
            << "Sheet1!$1:$2";
        QTest::newRow("defined name, a comment between, rows inserted")
            << workbookPart << QList<QByteArray>{"Sheet1!$C$12</definedName>", "Sheet1!<!-- c -->$C$12</definedName>"}
            << "insert 6 2" << "names/Totals" << "Sheet1!$C$12" << "names/Totals" << "Sheet1!$C$14";
    }

    void templateTextInPieces()
    {
        QFETCH(QString, part);
        QFETCH(QList<QByteArray>, edits);
        QFETCH(QString, rows);
        QFETCH(QString, templateKey);
        QFETCH(QString, inTemplate);
        QFETCH(QString, copyKey);
        QFETCH(QString, inCopy);
        const QString templ = path(QStringLiteral("pieces.xlsx"));
        QVERIFY(copyTemplate(templ));
        QVERIFY(editPartTimes(templ, part.toStdString(), edits));

        if (!templateKey.isEmpty()) {
            Reader original(templ);
            QVERIFY2(original.isOpen(), qPrintable(original.errorString()));
            QCOMPARE(readerValueAt(original, templateKey, inTemplate), std::optional<QString>(inTemplate));
        }
        xlsx::Spreadsheet sheet;
        sheet.FILEOPEN(templ, copyPath(), QStringLiteral("Sheet1"));
        const QStringList edit = rows.split(u' ', Qt::SkipEmptyParts);
        if (edit.value(0) == QLatin1String("insert"))
            sheet.INSERTROWS(edit[1].toInt(), edit[2].toInt());
        // The rows after the odd text, below the template's rows.
        for (int r = 20; r <= kLastRow; ++r)
            sheet.setText(r, 1, rowText(r));
        if (edit.value(0) == QLatin1String("delete"))
            sheet.DELETEROWSM(edit[1].toInt(), edit[2].toInt());
        sheet.save();

        Reader filled(copyPath());
        QVERIFY2(filled.isOpen(), qPrintable(filled.errorString()));
        if (const std::optional<QString> ours = readerValueAt(filled, copyKey, inCopy))
            QCOMPARE(*ours, inCopy);
        const OpenpyxlDump dump = readCopy();
        if (!dump.available())
            QSKIP(qPrintable(dump.skipReason()));
        QVERIFY2(dump.ok(), qPrintable(dump.error()));
        checkReadable(dump.root());
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(textAt(dump.root(), copyKey), inCopy);
    }

    // A part of a template that needs nothing mended is copied as it is,
    // byte for byte, whatever its encoding (UTF-16 among them) and whatever
    // its comments and CDATA sections hold ("&#1;" there is no reference);
    // the parts that the workbook reads are read in their encoding, and
    // those it writes again (the sheet, the workbook part) are written in
    // UTF-8, saying so. A part to mend keeps all but the characters that
    // XML does not allow: its encoding, references to a carriage return, tab
    // or line feed, instructions, CDATA sections, comments and attributes
    // of other namespaces. A cell that the report does not write keeps its
    // attributes of other namespaces.
    void templatePartsKeptAsWritten_data()
    {
        QTest::addColumn<QString>("part");
        QTest::addColumn<QList<QByteArray>>("edits"); // find, replacement, ...
        QTest::addColumn<QString>("encoding");        // "UTF-16LE", "UTF-16BE", "UTF-8 BOM" or "" (as it is)
        QTest::addColumn<bool>("sameBytes");          // the saved part is the template's, byte for byte
        QTest::addColumn<QList<QByteArray>>("saved"); // what the saved part holds (as UTF-8)
        QTest::addColumn<QList<QByteArray>>("notSaved");

        const QString title = QStringLiteral("รายงานทดสอบ");
        const QByteArray fffd = "\xEF\xBF\xBD";
        const QString stringsPart = QStringLiteral("xl/sharedStrings.xml");
        const QString sheetPart = QStringLiteral("xl/worksheets/sheet1.xml");
        const QString corePart = QStringLiteral("docProps/core.xml");
        const QByteArray strings = "<t>หัวตาราง</t>"; // of A3
        const QList<QByteArray> none;
        const QList<QByteArray> mendStrings{"<t>รวม</t>", "<t>ร&#1;วม</t>"};

        QTest::newRow("shared strings, UTF-16LE") << stringsPart << none << "UTF-16LE" << true << none << none;
        QTest::newRow("shared strings, UTF-16BE") << stringsPart << none << "UTF-16BE" << true << none << none;
        QTest::newRow("relationships, UTF-16LE")
            << "xl/_rels/workbook.xml.rels" << none << "UTF-16LE" << true << none << none;
        QTest::newRow("content types, UTF-16BE") << "[Content_Types].xml" << none << "UTF-16BE" << true << none << none;
        QTest::newRow("styles, UTF-16LE") << "xl/styles.xml" << none << "UTF-16LE" << true << none << none;
        QTest::newRow("document properties, UTF-16LE") << corePart << none << "UTF-16LE" << true << none << none;
        QTest::newRow("sheet, UTF-16LE")
            << sheetPart << none << "UTF-16LE" << false
            << QList<QByteArray>{"encoding=\"UTF-8\"", "<c r=\"C5\" s=\"3\"><v>1</v></c>"} << QList<QByteArray>{"UTF-16"};
        QTest::newRow("sheet, UTF-16BE, mended")
            << sheetPart
            << QList<QByteArray>{"<pageMargins", "<headerFooter><oddHeader>ก่อน&#xFFFF;หลัง</oddHeader></headerFooter><pageMargins"}
            << "UTF-16BE" << false << QList<QByteArray>{"encoding=\"UTF-8\"", "ก่อน" + fffd + "หลัง"}
            << QList<QByteArray>{"UTF-16"};
        QTest::newRow("workbook part, UTF-16BE")
            << "xl/workbook.xml" << none << "UTF-16BE" << false
            << QList<QByteArray>{"encoding=\"UTF-8\"", "<sheet name=\"Other\""} << QList<QByteArray>{"UTF-16"};
        QTest::newRow("shared strings, UTF-16LE, mended")
            << stringsPart << mendStrings << "UTF-16LE" << false << QList<QByteArray>{"<t>ร" + fffd + "วม</t>"}
            << QList<QByteArray>{"&#1;"};
        QTest::newRow("shared strings, UTF-8 after a byte order mark, mended")
            << stringsPart << mendStrings << "UTF-8 BOM" << false
            << QList<QByteArray>{"\xEF\xBB\xBF<?xml", "<t>ร" + fffd + "วม</t>"} << QList<QByteArray>{"&#1;"};
        QTest::newRow("shared strings, &#1; in CDATA and a comment")
            << stringsPart << QList<QByteArray>{strings, "<t><![CDATA[หัว&#1;]]>ตาราง<!-- &#1; --></t>"} << ""
            << true << none << none;
        QTest::newRow("shared strings, mended, &#1; in CDATA and a comment")
            << stringsPart
            << (QList<QByteArray>{strings, "<t><![CDATA[หัว&#1;]]>ตาราง<!-- &#1; --></t>"} + mendStrings) << ""
            << false << QList<QByteArray>{"<t><![CDATA[หัว&#1;]]>ตาราง<!-- &#1; --></t>", "<t>ร" + fffd + "วม</t>"}
            << QList<QByteArray>{"ร&#1;วม"};
        QTest::newRow("document properties, mended, references kept")
            << corePart
            << QList<QByteArray>{"<dc:creator></dc:creator>",
                                 "<?keep this?><dc:creator>ก&#13;ข&#xD;ค&#9;ง&#10;จ&#1;</dc:creator>"
                                 "<dc:title my:x=\"a&#9;b&#10;c&#13;d\" xmlns:my=\"urn:example:more\">"
                                 "<![CDATA[<b>&#0;</b>]]><!-- sound --></dc:title>"}
            << "" << false
            << QList<QByteArray>{"<?keep this?><dc:creator>ก&#13;ข&#xD;ค&#9;ง&#10;จ" + fffd + "</dc:creator>",
                                 "<dc:title my:x=\"a&#9;b&#10;c&#13;d\" xmlns:my=\"urn:example:more\">"
                                 "<![CDATA[<b>&#0;</b>]]><!-- sound --></dc:title>"}
            << QList<QByteArray>{"&#1;"};
        // A part in a Thai encoding of 8-bit bytes, declared so: read in it
        // and written in UTF-8, its declaration saying so (expat, and so
        // openpyxl, knows no "windows-874"). Windows-874 holds "…" (0x85);
        // TIS-620 leaves that byte undefined, and refuses the template with
        // it (declaredEncodingAgainstBytes).
        const QByteArray utf8Declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>";
        const QList<QByteArray> ellipsis{strings, "<t>หัว…ตาราง</t>"};
        QTest::newRow("shared strings, windows-874")
            << stringsPart << ellipsis << "windows-874" << false
            << QList<QByteArray>{utf8Declaration, "<t>หัว…ตาราง</t>", "<t>รายงานทดสอบ</t>"}
            << QList<QByteArray>{"windows-874"};
        QTest::newRow("shared strings, TIS-620")
            << stringsPart << none << "TIS-620" << false
            << QList<QByteArray>{utf8Declaration, "<t>หัวตาราง</t>", "<t>รายงานทดสอบ</t>"}
            << QList<QByteArray>{"TIS-620"};
        QTest::newRow("shared strings, windows-874, mended")
            << stringsPart << mendStrings << "windows-874" << false
            << QList<QByteArray>{utf8Declaration, "<t>ร" + fffd + "วม</t>", "<t>หัวตาราง</t>"}
            << QList<QByteArray>{"windows-874", "&#1;"};
        QTest::newRow("sheet, windows-874")
            << sheetPart
            << QList<QByteArray>{"<pageMargins", "<headerFooter><oddHeader>หน้าแรก</oddHeader></headerFooter><pageMargins"}
            << "windows-874" << false << QList<QByteArray>{"encoding=\"UTF-8\"", "<oddHeader>หน้าแรก</oddHeader>"}
            << QList<QByteArray>{"windows-874"};
        QTest::newRow("workbook part, ISO-8859-11")
            << "xl/workbook.xml"
            << QList<QByteArray>{"<definedNames>", "<definedNames><definedName name=\"Note\">\"หมายเหตุ\"</definedName>"}
            << "ISO-8859-11" << false
            << QList<QByteArray>{"encoding=\"UTF-8\"", "<definedName name=\"Note\">", "หมายเหตุ"}
            << QList<QByteArray>{"ISO-8859-11"};
        QTest::newRow("document properties, TIS-620")
            << corePart << QList<QByteArray>{"<dc:creator></dc:creator>", "<dc:creator>ผู้จัดทำ</dc:creator>"}
            << "TIS-620" << false << QList<QByteArray>{utf8Declaration, "<dc:creator>ผู้จัดทำ</dc:creator>"}
            << QList<QByteArray>{"TIS-620"};
        // A declaration that strict readers cannot read is written again,
        // the rest of the part as it was.
        QTest::newRow("shared strings, a reference in the declaration")
            << stringsPart << QList<QByteArray>{"encoding=\"UTF-8\"", "encoding=\"UTF&#xFFFF;-8\""} << "" << false
            << QList<QByteArray>{utf8Declaration, "<t>หัวตาราง</t>"} << QList<QByteArray>{"&#xFFFF;"};
        QTest::newRow("shared strings, a declaration without its version")
            << stringsPart << QList<QByteArray>{"version=\"1.0\" ", ""} << "" << false
            << QList<QByteArray>{utf8Declaration, "<t>หัวตาราง</t>"} << none;
        QTest::newRow("shared strings, windows-874 declared after a byte order mark of UTF-8")
            << stringsPart << QList<QByteArray>{"encoding=\"UTF-8\"", "encoding=\"windows-874\""} << "UTF-8 BOM" << false
            << QList<QByteArray>{"\xEF\xBB\xBF" + utf8Declaration, "<t>หัวตาราง</t>"} << QList<QByteArray>{"windows-874"};
        QTest::newRow("shared strings, TIS-620 declared in UTF-16LE")
            << stringsPart << QList<QByteArray>{"encoding=\"UTF-8\"", "encoding=\"TIS-620\""} << "UTF-16LE" << false
            << QList<QByteArray>{"<?xml version=\"1.0\" encoding=\"UTF-16\" standalone=\"yes\"?>", "<t>หัวตาราง</t>"}
            << QList<QByteArray>{"TIS-620"};
        QTest::newRow("document properties, UTF-16 declared over UTF-8")
            << corePart << QList<QByteArray>{"encoding=\"UTF-8\"", "encoding=\"UTF-16\""} << "" << false
            << QList<QByteArray>{utf8Declaration} << QList<QByteArray>{"UTF-16"};
        QTest::newRow("sheet, a cell's attributes of another namespace")
            << sheetPart
            << QList<QByteArray>{"<c r=\"C6\" s=\"3\">",
                                 "<c r=\"C6\" s=\"3\" xmlns:my=\"urn:example:cells\" my:note=\"a&#10;b\">"}
            << "" << false
            << QList<QByteArray>{"<c r=\"C6\" s=\"3\" xmlns:my=\"urn:example:cells\" my:note=\"a&#10;b\"><v>2</v></c>"}
            << none;
    }

    void templatePartsKeptAsWritten()
    {
        QFETCH(QString, part);
        QFETCH(QList<QByteArray>, edits);
        QFETCH(QString, encoding);
        QFETCH(bool, sameBytes);
        QFETCH(QList<QByteArray>, saved);
        QFETCH(QList<QByteArray>, notSaved);
        const QString templ = path(QStringLiteral("kept.xlsx"));
        QVERIFY(copyTemplate(templ));
        const std::string name = part.toStdString();
        QVERIFY(editPartTimes(templ, name, edits));
        if (!encoding.isEmpty())
            QVERIFY(fixture::encodePart(templ, name, encoding));

        Reader original(templ);
        QVERIFY2(original.isOpen(), qPrintable(original.errorString()));
        QCOMPARE(original.value(1, 1).toString(), QStringLiteral("รายงานทดสอบ"));
        QCOMPARE(original.value(5, 3).toDouble(), 1.0);
        QCOMPARE(original.sheetNames(), QStringList({QStringLiteral("Sheet1"), QStringLiteral("Other")}));

        xlsx::Spreadsheet sheet;
        sheet.FILEOPEN(templ, copyPath(), QStringLiteral("Sheet1"));
        fillRowsAfter(sheet);
        sheet.save();

        const QByteArray before = partBytes(templ, name);
        QByteArray after = partBytes(copyPath(), name);
        if (sameBytes)
            QCOMPARE(after, before);
        if (encoding.startsWith(QLatin1String("UTF-16")) && !after.startsWith("<")) {
            QVERIFY2(after.startsWith(encoding == QLatin1String("UTF-16BE") ? "\xFE\xFF" : "\xFF\xFE"), after.left(4).toHex().constData());
            QStringDecoder decoder(encoding == QLatin1String("UTF-16BE") ? QStringConverter::Utf16BE : QStringConverter::Utf16LE,
                                   QStringConverter::Flag::ConvertInitialBom);
            after = QString(decoder.decode(after)).toUtf8();
            QVERIFY(!decoder.hasError());
        }
        for (const QByteArray &b : saved)
            QVERIFY2(after.contains(b), after.constData());
        for (const QByteArray &b : notSaved)
            QVERIFY2(!after.contains(b), after.constData());

        Reader filled(copyPath());
        QVERIFY2(filled.isOpen(), qPrintable(filled.errorString()));
        QCOMPARE(filled.value(1, 1).toString(), QStringLiteral("รายงานทดสอบ"));
        QCOMPARE(filled.value(5, 3).toDouble(), 1.0);
        const OpenpyxlDump dump = readCopy();
        if (!dump.available())
            QSKIP(qPrintable(dump.skipReason()));
        const QJsonObject cells = checkWholeCopy(dump);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(cells.value(QStringLiteral("A1")).toString(), QStringLiteral("รายงานทดสอบ"));
        QCOMPARE(textAt(dump.root(), QStringLiteral("sheets/1")), QStringLiteral("Other"));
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
