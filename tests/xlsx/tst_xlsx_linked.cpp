// A template that a site edited (a summary sheet, a table, a chart, a note,
// links) keeps its figures when a report inserts and deletes rows: every
// part that names the filled sheet's rows moves with them, the stale cached
// results go, and a part that cannot follow refuses the template with its
// name. The report templates of the program come out as they did.
#include "fixture.h"
#include "openpyxl_dump.h"

#include "foundation/xlsx/package.h"
#include "foundation/xlsx/spreadsheet.h"
#include "foundation/xlsx/workbook.h"
#include "reports/common/reportrun.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

namespace {
// The eight numbers of the first <x:Anchor> of a VML part.
QList<int> anchorNumbers(const std::string &vml)
{
    const size_t begin = vml.find("<x:Anchor>");
    const size_t end = vml.find("</x:Anchor>");
    if (begin == std::string::npos || end == std::string::npos)
        return {};
    QList<int> out;
    for (const QString &n : QString::fromStdString(vml.substr(begin + 10, end - begin - 10)).split(u','))
        out << n.trimmed().toInt();
    return out;
}
} // namespace

class TestXlsxLinked : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_template;

    QString path(const QString &name) const { return m_dir.filePath(name); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_template = path(QStringLiteral("linked.xlsx"));
        QVERIFY(fixture::writeLinkedTemplate(m_template));
    }

    // The template as written: what the cases below start from.
    void templateAsWritten()
    {
        OpenpyxlDump dump(m_template, QStringLiteral("Sheet1"), QStringLiteral("tests/xlsx/linked_check.py"));
        if (!dump.available())
            QSKIP(qPrintable(dump.skipReason()));
        QVERIFY2(dump.ok(), qPrintable(dump.error()));
        const QJsonObject sheet1 = dump.root()["sheets"]["Sheet1"].toObject();
        QCOMPARE(sheet1["tables"]["Amounts"]["ref"].toString(), QStringLiteral("J4:J11"));
        QCOMPARE(sheet1["charts"][0]["from"].toInt(), 15);
        QCOMPARE(sheet1["charts"][0]["series"][0]["valCache"].toInt(), 7);
        QCOMPARE(sheet1["notes"].toObject().keys(), QStringList{QStringLiteral("C12")});
        const QJsonObject summary = dump.root()["sheets"]["Summary"].toObject();
        QCOMPARE(summary["cached"]["B2"].toDouble(), 28.0);
    }

    void followsRows_data()
    {
        fixture::addLinkedFillColumns();

        // BGReport1's case: 12 rows planned (5 more than the 7 prepared), 10
        // filled, the 2 left over deleted: the totals 3 rows lower.
        QTest::newRow("12 planned, 10 filled") << 5 << 10 << 15 << 16 << 15;
        QTest::newRow("12 planned and filled") << 5 << 12 << 0 << 0 << 17;
        QTest::newRow("5 filled of 7 prepared") << 0 << 5 << 10 << 11 << 10;
    }

    void followsRows()
    {
        QFETCH(int, totalsRow);
        const QString copy = path(QStringLiteral("linked_p.xlsx"));
        fixture::fillLinked(m_template, copy, fixture::fetchLinkedFill());
        const int shift = totalsRow - 12;
        const int lastData = totalsRow - 1;
        const QString totals = QStringLiteral("C%1").arg(totalsRow);

        OpenpyxlDump dump(copy, QStringLiteral("Sheet1"), QStringLiteral("tests/xlsx/linked_check.py"));
        if (!dump.available())
            QSKIP(qPrintable(dump.skipReason()));
        QVERIFY2(dump.ok(), qPrintable(dump.error()));
        const QJsonObject sheet1 = dump.root()["sheets"]["Sheet1"].toObject();
        const QJsonObject summary = dump.root()["sheets"]["Summary"].toObject();

        // The filled sheet's own total, as before.
        QCOMPARE(sheet1["cells"][totals].toString(), QStringLiteral("=SUM(C5:C%1)").arg(lastData));
        // The other sheet's formulas follow the rows, without the template's results.
        QCOMPARE(summary["cells"]["B2"].toString(), QStringLiteral("=SUM(Sheet1!C5:C%1)").arg(lastData));
        QCOMPARE(summary["cells"]["B3"].toString(), QStringLiteral("=Sheet1!") + totals);
        QCOMPARE(summary["cells"]["B4"].toString(), QStringLiteral("=B2*2"));
        for (const char *cell : {"B2", "B3", "B4"})
            QVERIFY2(summary["cached"][QLatin1String(cell)].isNull(), cell);
        // The table and its filter.
        const QString tableRef = QStringLiteral("J4:J%1").arg(lastData);
        QCOMPARE(sheet1["tables"]["Amounts"]["ref"].toString(), tableRef);
        QCOMPARE(sheet1["tables"]["Amounts"]["filter"].toString(), tableRef);
        // The chart: its series over the rows written, no stale cache, moved down as the rows below.
        const QJsonObject chart = sheet1["charts"][0].toObject();
        QCOMPARE(chart["series"][0]["val"].toString(), QStringLiteral("Sheet1!$C$5:$C$%1").arg(lastData));
        QCOMPARE(chart["series"][0]["cat"].toString(), QStringLiteral("Sheet1!$A$5:$A$%1").arg(lastData));
        QVERIFY(chart["series"][0]["valCache"].isNull());
        QCOMPARE(chart["from"].toInt(), 15 + shift);
        // The note stays on the totals.
        QCOMPARE(sheet1["notes"].toObject().keys(), QStringList{totals});
        QCOMPARE(sheet1["notes"][totals].toString(), QStringLiteral("ยอดรวมทั้งสิ้น"));
        // The links: the filled sheet's moved with its row, both pointing at the totals.
        const QJsonArray ownLinks = sheet1["links"].toArray();
        QCOMPARE(ownLinks.size(), 1);
        QCOMPARE(ownLinks[0]["ref"].toString(), QStringLiteral("A%1").arg(14 + shift));
        QCOMPARE(ownLinks[0]["location"].toString(), QStringLiteral("Sheet1!") + totals);
        QCOMPARE(summary["links"][0]["location"].toString(), QStringLiteral("Sheet1!") + totals);

        // The chart keeps its height.
        OpenpyxlDump before(m_template, QStringLiteral("Sheet1"), QStringLiteral("tests/xlsx/linked_check.py"));
        QVERIFY2(before.ok(), qPrintable(before.error()));
        QCOMPARE(chart["to"].toInt(), before.root()["sheets"]["Sheet1"]["charts"][0]["to"].toInt() + shift);

        // The note's shape (VML) on the totals row, counted from 0, its box
        // (rows 3 and 7 of its anchor) moved as far.
        const xlsx::Package package = xlsx::Package::fromFile(copy);
        const std::string *vml = package.find("xl/drawings/vmlDrawing1.vml");
        QVERIFY(vml);
        QVERIFY2(vml->find("<x:Row>" + std::to_string(totalsRow - 1) + "</x:Row>") != std::string::npos, vml->c_str());
        const std::string *vmlBefore = xlsx::Package::fromFile(m_template).find("xl/drawings/vmlDrawing1.vml");
        QVERIFY(vmlBefore);
        const QList<int> anchor = anchorNumbers(*vml), anchorBefore = anchorNumbers(*vmlBefore);
        QCOMPARE(anchor.size(), 8);
        QCOMPARE(anchorBefore.size(), 8);
        for (int i = 0; i < 8; ++i)
            QCOMPARE(anchor[i], anchorBefore[i] + (i == 2 || i == 6 ? shift : 0));
    }

    // A template that a site wrote with a script (fixture::writeSiteTemplate),
    // with references to the filled sheet's rows in the forms openpyxl and
    // LibreOffice write them, filled as a report fills it: each moves with
    // the rows as a spreadsheet program moves it.
    void siteTemplateFollowsRows_data()
    {
        fixture::addLinkedFillColumns();
        QTest::addColumn<int>("lastNoteRow"); // where the note of C11 went; 0: gone with its row

        // BGReport1's case: 12 planned, 10 filled; rows 5-11 of the template
        // are 5, 11-16 after the 5 inserted, 15-16 go.
        QTest::newRow("12 planned, 10 filled") << 5 << 10 << 15 << 16 << 15 << 0;
        QTest::newRow("12 planned and filled") << 5 << 12 << 0 << 0 << 17 << 16;
        QTest::newRow("3 filled of 7 prepared") << 0 << 3 << 8 << 11 << 8 << 0;
    }

    void siteTemplateFollowsRows()
    {
        QFETCH(int, totalsRow);
        QFETCH(int, lastNoteRow);
        const QString templ = path(QStringLiteral("site.xlsx"));
        QString error;
        QVERIFY2(fixture::writeSiteTemplate(templ, &error), qPrintable(error));
        const QString copy = path(QStringLiteral("site_p.xlsx"));
        fixture::fillLinked(templ, copy, fixture::fetchLinkedFill());
        OpenpyxlDump dump(copy, QStringLiteral("Sheet1"), QStringLiteral("tests/xlsx/linked_check.py"));
        if (!dump.available())
            QSKIP(qPrintable(dump.skipReason()));
        QVERIFY2(dump.ok(), qPrintable(dump.error()));
        const QJsonObject sheets = dump.root()["sheets"].toObject();
        const QString totals = QString::number(totalsRow), lastData = QString::number(totalsRow - 1);

        // A sheet without cell formulas: its validation and formats; the
        // data bar of the filled sheet: its range and its top.
        fixture::compareSiteFormats(sheets, totalsRow);
        if (QTest::currentTestFailed())
            return;
        const QJsonObject sheet1 = sheets["Sheet1"].toObject();
        // Another sheet's text box and table.
        const QJsonObject summary = sheets["Summary"].toObject();
        QCOMPARE(dump.root()["textlinks"].toArray(), QJsonArray{"Sheet1!$C$" + totals});
        QCOMPARE(summary["tables"]["Shares"]["formulas"].toArray(), QJsonArray{"Sheet1!$C$" + totals + "*2"});
        QCOMPARE(summary["cells"]["E3"].toString(), "=Sheet1!$C$" + totals + "*2");
        // References over several sheets: a cell stays; a range that the
        // edits fall inside widens and narrows with them (RowEdit::mapSpanRows).
        QCOMPARE(summary["cells"]["B2"].toString(), QStringLiteral("=SUM(Jan:Sheet1!C12)"));
        QCOMPARE(summary["cells"]["B3"].toString(), QStringLiteral("=SUM(Sheet1:Sheet3!C12)"));
        QCOMPARE(summary["cells"]["B4"].toString(), "=SUM(Jan:Sheet1!C5:C" + lastData + ")");
        QCOMPARE(summary["cells"]["B7"].toString(), QStringLiteral("=SUM(Jan:Sheet1!C12:C13)"));
        // A range written from its end; an intersection after a table's column.
        QCOMPARE(summary["cells"]["B5"].toString(), "=SUM(Sheet1!C" + lastData + ":C5)");
        QCOMPARE(summary["cells"]["B6"].toString(), "=SUM(Amounts[ยอด] Sheet1!J5:J" + totals + ")");
        // Links stored as relationships.
        QCOMPARE(sheet1["links"][0]["ref"].toString(), QStringLiteral("A%1").arg(totalsRow + 2));
        QCOMPARE(sheet1["links"][0]["target"].toString(), "#Sheet1!C" + totals);
        QCOMPARE(summary["links"][0]["target"].toString(), QStringLiteral("#Sheet1!C%1").arg(totalsRow + 1));
        // The notes and their shapes (rows counted from 0).
        QStringList notes{"C" + totals};
        QJsonArray noteRows{totalsRow - 1};
        if (lastNoteRow > 0) {
            notes.prepend(QStringLiteral("C%1").arg(lastNoteRow));
            noteRows.prepend(lastNoteRow - 1);
        }
        QCOMPARE(sheet1["notes"].toObject().keys(), notes);
        QCOMPARE(dump.root()["noteRows"].toArray(), noteRows);
        // The chart over a defined name: the name follows the rows, the cache goes.
        QCOMPARE(dump.root()["names"]["Figures"].toString(), "Sheet1!$C$5:$C$" + lastData);
        QCOMPARE(sheet1["charts"][0]["series"][0]["val"].toString(), QStringLiteral("[0]!Figures"));
        QVERIFY(sheet1["charts"][0]["series"][0]["valCache"].isNull());
    }

    // A shared formula of another sheet over the filled sheet: each of its
    // cells follows the rows as its own references say. B3 holds
    // "Sheet1!C5", B4 shares it (Sheet1!C6); 5 rows inserted before row 6
    // leave C5 and move C6 to C11 (rows 15-16 deleted below it).
    void sharedFormulaOfAnotherSheet()
    {
        const QString templ = path(QStringLiteral("shared.xlsx"));
        QFile::remove(templ);
        QVERIFY(QFile::copy(m_template, templ));
        QFile::setPermissions(templ, QFile::ReadOwner | QFile::WriteOwner);
        QVERIFY(fixture::editPart(templ, "xl/worksheets/sheet2.xml", "<f>Sheet1!C12</f>",
                                  "<f t=\"shared\" ref=\"B3:B4\" si=\"0\">Sheet1!C5</f>"));
        QVERIFY(fixture::editPart(templ, "xl/worksheets/sheet2.xml", "<f>B2*2</f>", "<f t=\"shared\" si=\"0\"/>"));
        const QString copy = path(QStringLiteral("shared_p.xlsx"));
        fixture::fillLinked(templ, copy, {5, 10, 15, 16});
        OpenpyxlDump dump(copy, QStringLiteral("Sheet1"), QStringLiteral("tests/xlsx/linked_check.py"));
        if (!dump.available())
            QSKIP(qPrintable(dump.skipReason()));
        QVERIFY2(dump.ok(), qPrintable(dump.error()));
        const QJsonObject summary = dump.root()["sheets"]["Summary"].toObject();
        QCOMPARE(summary["cells"]["B3"].toString(), QStringLiteral("=Sheet1!C5"));
        QCOMPARE(summary["cells"]["B4"].toString(), QStringLiteral("=Sheet1!C11"));
    }

    // A note on a row that goes goes with it, and its shape too.
    void noteGoesWithItsRow()
    {
        const QString copy = path(QStringLiteral("linked_p.xlsx"));
        fixture::fillLinked(m_template, copy, {0, 7, 12, 12});
        const xlsx::Package package = xlsx::Package::fromFile(copy);
        const std::string *comments = package.find("xl/comments1.xml");
        const std::string *vml = package.find("xl/drawings/vmlDrawing1.vml");
        QVERIFY(comments && vml);
        QVERIFY2(comments->find("ref=") == std::string::npos, comments->c_str());
        QVERIFY2(vml->find("<x:Row>") == std::string::npos, vml->c_str());
        QVERIFY2(vml->find("<v:shapetype") != std::string::npos, vml->c_str());
    }

    void refusesWhatCannotFollow_data()
    {
        QTest::addColumn<QString>("pivotSheet"); // a pivot cache over rows 4-11 of this sheet; none when empty
        QTest::addColumn<QString>("chartEx");    // the reference of a chartEx chart's series; none when empty
        QTest::addColumn<int>("deleteFirst");
        QTest::addColumn<int>("deleteLast");
        QTest::addColumn<QString>("part"); // the part refused; empty when the template is filled
        QTest::addColumn<int>("kind");

        QTest::newRow("pivot over the filled sheet") << "Sheet1" << "" << 10 << 11
                                                     << "xl/pivotCache/pivotCacheDefinition1.xml"
                                                     << int(xlsx::UnkeptPartError::Kind::PivotTable);
        QTest::newRow("pivot over another sheet") << "Summary" << "" << 10 << 11 << "" << 0;
        QTest::newRow("chartEx over the filled sheet") << "" << "Sheet1!$C$5:$C$11" << 0 << 0
                                                       << "xl/charts/chartEx1.xml"
                                                       << int(xlsx::UnkeptPartError::Kind::Chart);
        QTest::newRow("chartEx over another sheet") << "" << "Summary!$B$2:$B$4" << 10 << 11 << "" << 0;
        QTest::newRow("table without data rows") << "" << "" << 5 << 11 << "xl/tables/table1.xml"
                                                 << int(xlsx::UnkeptPartError::Kind::Table);
        QTest::newRow("table with one data row") << "" << "" << 6 << 11 << "" << 0;
    }

    void refusesWhatCannotFollow()
    {
        QFETCH(QString, pivotSheet);
        QFETCH(QString, chartEx);
        QFETCH(int, deleteFirst);
        QFETCH(int, deleteLast);
        QFETCH(QString, part);
        QFETCH(int, kind);
        const QString templ = path(QStringLiteral("refused.xlsx"));
        QFile::remove(templ);
        QVERIFY(QFile::copy(m_template, templ));
        QFile::setPermissions(templ, QFile::ReadOwner | QFile::WriteOwner);
        if (!pivotSheet.isEmpty())
            QVERIFY(fixture::addPivotCache(templ, pivotSheet.toStdString(), "A4:C11"));
        if (!chartEx.isEmpty())
            QVERIFY(fixture::addChartEx(templ, chartEx.toStdString()));
        std::optional<xlsx::UnkeptPartError> refused;
        try {
            fixture::fillLinked(templ, path(QStringLiteral("refused_p.xlsx")), {0, 0, deleteFirst, deleteLast});
        } catch (const xlsx::UnkeptPartError &e) {
            refused = e;
        }
        if (part.isEmpty()) {
            QVERIFY2(!refused, refused ? refused->what() : "");
            return;
        }
        QVERIFY(refused);
        QCOMPARE(refused->part(), part);
        QCOMPARE(int(refused->kind()), kind);
        // The box names the template, its folder and the part.
        const QString text = ReportRun::unkeptPartText(*refused, templ);
        QVERIFY2(text.contains(QStringLiteral("แบบฟอร์มรายงาน refused.xlsx")), qPrintable(text));
        QVERIFY2(text.contains(QFileInfo(templ).absolutePath()), qPrintable(text));
        QVERIFY2(text.contains(part), qPrintable(text));
    }

    // The program's own templates hold nothing beside the sheet that names
    // its rows: a report's fill leaves every other part as its bytes were.
    void ownTemplatesKeepTheirParts()
    {
        const QDir folder(qEnvironmentVariable("BUDGET_BINARY_DIR") + QStringLiteral("/reports_out"));
        const QStringList names = folder.entryList({QStringLiteral("*.xlsx")}, QDir::Files, QDir::Name);
        QVERIFY(names.size() >= 15);
        for (const QString &name : names) {
            const QString templ = folder.filePath(name);
            const QString copy = path(QStringLiteral("own_p.xlsx"));
            {
                xlsx::Spreadsheet sheet;
                sheet.FILEOPEN(templ, copy, QStringLiteral("Sheet1"));
                sheet.INSERTROWS(6, 5);
                sheet.setNumber(6, 3, 1.5);
                sheet.DELETEROWSM(8, 9);
                sheet.save();
            }
            const xlsx::Package before = xlsx::Package::fromFile(templ);
            const xlsx::Package after = xlsx::Package::fromFile(copy);
            QCOMPARE(after.parts().size(), before.parts().size());
            for (const xlsx::Package::Part &p : before.parts()) {
                if (p.name == "xl/worksheets/sheet1.xml" || p.name == "xl/workbook.xml")
                    continue;
                const std::string *saved = after.find(p.name);
                QVERIFY2(saved, qPrintable(name + QLatin1Char(' ') + QString::fromStdString(p.name)));
                QVERIFY2(*saved == p.data, qPrintable(name + QLatin1Char(' ') + QString::fromStdString(p.name)));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestXlsxLinked)
#include "tst_xlsx_linked.moc"
