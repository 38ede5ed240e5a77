// Reports printed as a clerk prints them: LibreOffice opens the workbook and
// prints it to PDF at A4, and the PDF is read back with pdftotext (poppler).
// - Every template with each of its amount cells (the prepared ones and the
//   cells the reports write below them in the columns' formats) holding the
//   widest amount of a university's year, 9,999,999,999.99, bold on every
//   other row: each amount prints whole, none as "###".
// - Form 301 (by quarters, and by dates for every budget type), the
//   quarterly report by source, the expenses by department and expense
//   group and the request summary by project from the demo year, many pages
//   down and across: every page carries the title, the line below it
//   (form 301: the print stamp), the column headings and its page number;
//   the title and that line print whole within the repeated columns.
// - The detailed action plan with a detail of three lines and one of a long
//   paragraph: each row is as tall as its lines, and every line prints above
//   the next row.
// - Every report of a demo year at scale 2 (the later phases of its
//   projects) with a department named in 150 characters: every name below
//   the title lines prints whole, within its cell and its row.
// The printed PDFs stay in build/report_samples/printed/ for a look.
// Skipped where LibreOffice or poppler-utils is not installed.
#include "openpyxl_dump.h"
#include "reportfill.h"
#include "reportfolder.h"

#include "db/testing/testdb.h"
#include "foundation/dbaccess/connection.h"
#include "foundation/dbaccess/sqlerrorguard.h"
#include "foundation/testing/scripted.h"
#include "foundation/xlsx/spreadsheet.h"
#include "foundation/xlsx/workbook.h"
#include "reports/actionplan/formibgreport83.h"
#include "reports/common/requestdialog.h"
#include "shell/sharedstate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QRawFont>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

using budgetdb::TestDb;

namespace {

// The widest amount of a university's year, and how "#,##0.00" shows it.
constexpr double kWidestAmount = 9999999999.99;
const QString kWidestShown = QStringLiteral("9,999,999,999.99");
const QString kAmountFormat = QStringLiteral("#,##0.00");
// More rows than any template holds.
constexpr int kTemplateRows = 1000;
// LibreOffice starts slowly on a loaded machine, the first time most.
constexpr int kOfficeTimeout = 1200000;

const char *const kTemplates[] = {"BGFReport1", "BGReport1",  "BGReport2",  "BGReport4",   "BGReport7",
                                  "BGReport9",  "BGReport92", "FDReport1",  "FDReport2",   "FDReport4",
                                  "IBGReport1", "IBGReport2", "IBGReport3", "IBGReport4",  "IBGReport8",
                                  "IBGReport83", "TFReport1", "TFReport2"};

// A text as pdftotext gives it, for comparing: without blanks (it puts
// spaces inside Thai words where the glyphs stand apart).
QString squeezed(QString text)
{
    text.remove(QRegularExpression(QStringLiteral("\\s")));
    return text;
}

// A text as pdftotext gives it, for finding it on a page: squeezed, and
// without the marks above and below the Thai letters (pdftotext puts a tone
// mark after the next letter where the glyphs overlap).
QString lettersOf(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar ch : text)
        if (!ch.isSpace() && ch.category() != QChar::Mark_NonSpacing)
            out += ch;
    return out;
}

// A word that pdftotext found on a page, with its box in points from the
// page's top left corner.
struct Word
{
    int page = 0;
    double top = 0, bottom = 0;
    double left = 0, right = 0;
    QString text;
};

// "AB" -> 28
int columnNumber(const QString &letters)
{
    int n = 0;
    for (QChar ch : letters)
        n = n * 26 + (ch.unicode() - u'A' + 1);
    return n;
}

struct Range
{
    int row1 = 0, col1 = 0, row2 = 0, col2 = 0;
};

struct Span
{
    double left = 0, right = 0;
};

// The widest digit of the font from its design, in points: the unit of
// column widths when it is the workbook's default font.
double digitPoints(const QString &family, double size)
{
    QFont font(family);
    font.setPointSizeF(size);
    font.setHintingPreference(QFont::PreferNoHinting);
    QRawFont raw = QRawFont::fromFont(font);
    raw.setPixelSize(size); // points, as pixels of 1/72 inch
    double digit = 0;
    for (char c = '0'; c <= '9'; ++c) {
        const QList<QPointF> advances =
            raw.advancesForGlyphIndexes(raw.glyphIndexesForString(QString(QLatin1Char(c))), QRawFont::UseDesignMetrics);
        if (!advances.isEmpty())
            digit = std::max(digit, advances.first().x());
    }
    return digit;
}

// Where the repeated columns of a workbook's sheet stand on paper, in points
// from the page's left edge: from its left margin, the columns (the print
// titles' columns) at its print scale, each as wide as LibreOffice lays it
// out, in the widest digit of the workbook's default font from its design.
// Empty (right 0) when the sheet repeats no columns.
Span repeatedColumnsOnPaper(const xlsx::Workbook &book)
{
    static const QRegularExpression columns(QStringLiteral("\\$([A-Z]+):\\$([A-Z]+)(?![0-9])"));
    int first = 0, last = 0;
    for (const auto &name : book.definedNames()) {
        if (name.first != QLatin1String("_xlnm.Print_Titles"))
            continue;
        const QRegularExpressionMatch m = columns.match(name.second);
        if (m.hasMatch()) {
            first = columnNumber(m.captured(1));
            last = columnNumber(m.captured(2));
        }
    }
    if (first < 1)
        return {};
    const double digit = digitPoints(book.fontName(0), book.fontSize(0) > 0 ? book.fontSize(0) : 11);
    double width = 0;
    for (int c = first; c <= last; ++c)
        width += book.columnWidth(c) * digit;
    const double scale = book.sheetAttribute("pageSetup", "scale").toDouble() / 100.0;
    const double margin = 72.0 * book.sheetAttribute("pageMargins", "left").toDouble();
    return {margin, margin + scale * width};
}

// Where the cells of a sheet print across the paper, from its layout as
// sheet_layout.py reads it: a page of columns begins at the first column and
// at each column break and holds the repeated columns at its left; the
// columns as wide as LibreOffice lays them out (digits of the default font's
// design), at the sheet's print scale, from the left margin.
class PaperColumns
{
public:
    explicit PaperColumns(const QJsonObject &root)
    {
        const QJsonObject font = root.value(QStringLiteral("defaultFont")).toObject();
        // LibreOffice takes the digit in whole twips (Carlito 11: 5.575 pt
        // from the design, 111 twips), as its printed columns measure.
        m_digit = std::floor(
                      20 * digitPoints(font.value(QStringLiteral("name")).toString(), font.value(QStringLiteral("size")).toDouble()))
                  / 20;
        const QJsonObject columns = root.value(QStringLiteral("columns")).toObject();
        for (auto it = columns.begin(); it != columns.end(); ++it)
            m_widths.insert(it.key().toInt(), it.value().toDouble());
        m_lastColumn = root.value(QStringLiteral("maxColumn")).toInt();
        m_margin = 72.0 * root.value(QStringLiteral("margins")).toObject().value(QStringLiteral("left")).toDouble();
        if (root.value(QStringLiteral("fitToPage")).toBool()) {
            // One page wide: the columns shrunk to the paper, to a whole percent.
            const bool landscape = root.value(QStringLiteral("orientation")).toString() == QLatin1String("landscape");
            const double paper = (landscape ? 841.89 : 595.28) - 2 * m_margin;
            m_scale = std::min(1.0, std::floor(100.0 * paper / width(1, m_lastColumn)) / 100.0);
        } else {
            m_scale = root.value(QStringLiteral("scale")).toDouble() / 100.0;
        }
        const QStringList repeated = root.value(QStringLiteral("titleColumns")).toString().split(u':');
        if (repeated.size() == 2) {
            m_repeatedFirst = columnNumber(repeated[0]);
            m_repeatedLast = columnNumber(repeated[1]);
        }
        m_pageStarts << 1;
        for (const QJsonValue v : root.value(QStringLiteral("columnBreaks")).toArray())
            m_pageStarts << v.toInt();
    }

    double scale() const { return m_scale; }

    // The places on paper of the columns first..last, one for each page of
    // columns that prints the first: as far as the page prints them one
    // after the other (a text running on over them is cut where the page
    // ends them).
    QList<Span> spans(int first, int last) const
    {
        QList<Span> out;
        for (int p = 0; p < m_pageStarts.size(); ++p) {
            const int pageFirst = m_pageStarts[p];
            const int pageLast = p + 1 < m_pageStarts.size() ? m_pageStarts[p + 1] - 1 : std::max(m_lastColumn, last);
            // The columns in the order the page prints them: the repeated
            // ones that the page does not hold, then its own.
            QList<int> order;
            for (int c = m_repeatedFirst; c >= 1 && c <= m_repeatedLast; ++c)
                if (c < pageFirst || c > pageLast)
                    order << c;
            for (int c = pageFirst; c <= pageLast; ++c)
                order << c;
            const qsizetype at = order.indexOf(first);
            if (at < 0)
                continue;
            double x = 0;
            for (qsizetype k = 0; k < at; ++k)
                x += columnWidth(order[k]);
            double w = columnWidth(first);
            for (qsizetype k = at + 1; k < order.size() && order[k] <= last && order[k] == order[k - 1] + 1; ++k)
                w += columnWidth(order[k]);
            out << Span{m_margin + m_scale * x, m_margin + m_scale * (x + w)};
        }
        return out;
    }

private:
    // The width as the sheet stores it counts the cell's padding.
    double columnWidth(int column) const { return m_widths.value(column, 8.43) * m_digit; }
    double width(int first, int last) const
    {
        double w = 0;
        for (int c = first; c <= last; ++c)
            w += columnWidth(c);
        return w;
    }

    double m_digit = 0;
    QHash<int, double> m_widths;
    int m_lastColumn = 0;
    double m_margin = 0;
    double m_scale = 1;
    int m_repeatedFirst = 0, m_repeatedLast = 0;
    QList<int> m_pageStarts;
};

} // namespace

class TstReportPrint : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void amountsPrintWhole_data();
    void amountsPrintWhole();
    void titleOnEveryPage_data();
    void titleOnEveryPage();
    void detailShowsWhole();
    void namesPrintWhole_data();
    void namesPrintWhole();

private:
    // The demo year at the size of a real one, with a department named in
    // 150 characters; every report filled from it and printed in one run.
    bool printNamedReports(QString *error);
    // Prints the workbooks to PDF with LibreOffice, in one run; answers the
    // PDFs' paths, none on failure (*error says why).
    QStringList print(const QStringList &workbooks, QString *error);
    QString print(const QString &workbook, QString *error);
    int fillAmounts(const QString &name, const QString &copy);
    // The text of each page of the PDF (pdftotext -layout).
    QStringList pages(const QString &pdf);
    // The words of each page of the PDF (pdftotext -bbox), in reading order
    // or, raw, in the order they are drawn (a cell's lines one after the
    // other).
    QList<QList<Word>> words(const QString &pdf, bool raw = false);
    // The first word of the PDF that holds `marker`.
    Word wordAt(const QString &pdf, const QString &marker);

    QTemporaryDir m_dir;
    QString m_office;
    QString m_pdftotext;
    std::unique_ptr<DemoReportYear> m_year;
    QString m_folder;
    QString m_samples;
    QHash<QString, int> m_amounts;        // template -> amount cells filled
    QHash<QString, QString> m_amountPdfs; // template -> its printed amounts
    QHash<QString, QString> m_namedBooks; // report -> its filled workbook
    QHash<QString, QString> m_namedPdfs;  // report -> its printed pages
};

void TstReportPrint::initTestCase()
{
    m_office = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (m_office.isEmpty())
        m_office = QStandardPaths::findExecutable(QStringLiteral("libreoffice"));
    if (m_office.isEmpty())
        QSKIP("LibreOffice is not installed (Debian package libreoffice-calc-nogui): the printed reports are not checked");
    m_pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (m_pdftotext.isEmpty())
        QSKIP("pdftotext is not installed (Debian package poppler-utils): the printed reports are not read");
    QVERIFY(m_dir.isValid());

    m_year = std::make_unique<DemoReportYear>(QStringLiteral("printed/"));
    BUDGETDB_REQUIRE(m_year->db);
    QVERIFY2(m_year->ready(), qPrintable(m_year->error));
    m_folder = m_year->folder;
    m_samples = m_year->samples;
}

void TstReportPrint::cleanupTestCase()
{
    m_year.reset();
}

QStringList TstReportPrint::print(const QStringList &workbooks, QString *error)
{
    const QString out = m_dir.filePath(QStringLiteral("pdf"));
    QProcess office;
    office.start(m_office, QStringList{QStringLiteral("-env:UserInstallation=file://") + m_dir.filePath(QStringLiteral("profile")),
                                       QStringLiteral("--headless"), QStringLiteral("--norestore"),
                                       QStringLiteral("--convert-to"), QStringLiteral("pdf"), QStringLiteral("--outdir"), out}
                               + workbooks);
    if (!office.waitForFinished(kOfficeTimeout)) {
        office.kill();
        office.waitForFinished();
        *error = QStringLiteral("LibreOffice did not finish");
        return {};
    }
    *error = QString::fromLocal8Bit(office.readAllStandardError() + office.readAllStandardOutput());
    if (office.exitStatus() != QProcess::NormalExit || office.exitCode() != 0)
        return {};
    QStringList pdfs;
    for (const QString &workbook : workbooks) {
        const QString name = QFileInfo(workbook).completeBaseName() + QStringLiteral(".pdf");
        const QString pdf = out + u'/' + name;
        if (!QFile::exists(pdf))
            return {};
        QFile::remove(m_samples + name);
        QFile::copy(pdf, m_samples + name);
        pdfs << pdf;
    }
    return pdfs;
}

QString TstReportPrint::print(const QString &workbook, QString *error)
{
    return print(QStringList{workbook}, error).value(0);
}

QStringList TstReportPrint::pages(const QString &pdf)
{
    QProcess reader;
    reader.start(m_pdftotext, {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf,
                               QStringLiteral("-")});
    if (!reader.waitForFinished(120000))
        return {};
    QStringList text = QString::fromUtf8(reader.readAllStandardOutput()).split(u'\f');
    if (!text.isEmpty() && text.last().trimmed().isEmpty())
        text.removeLast(); // after the last page's form feed
    return text;
}

QList<QList<Word>> TstReportPrint::words(const QString &pdf, bool raw)
{
    QProcess reader;
    QStringList arguments{QStringLiteral("-bbox"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")};
    if (raw)
        arguments.prepend(QStringLiteral("-raw"));
    reader.start(m_pdftotext, arguments);
    QList<QList<Word>> pages;
    if (!reader.waitForFinished(120000))
        return pages;
    // <page width=".." height=".."> ... <word xMin=".." yMin=".." xMax=".." yMax="..">text</word>
    const QString html = QString::fromUtf8(reader.readAllStandardOutput());
    static const QRegularExpression tag(QStringLiteral(
        "<page |<word xMin=\"(-?[0-9.]+)\" yMin=\"(-?[0-9.]+)\" xMax=\"(-?[0-9.]+)\" yMax=\"(-?[0-9.]+)\">([^<]*)</word>"));
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(0).startsWith(QLatin1String("<page"))) {
            pages.append(QList<Word>());
            continue;
        }
        if (pages.isEmpty())
            continue;
        Word w;
        w.page = int(pages.size());
        w.left = m.captured(1).toDouble();
        w.top = m.captured(2).toDouble();
        w.right = m.captured(3).toDouble();
        w.bottom = m.captured(4).toDouble();
        w.text = m.captured(5);
        pages.last().append(w);
    }
    return pages;
}

Word TstReportPrint::wordAt(const QString &pdf, const QString &marker)
{
    for (const QList<Word> &page : words(pdf))
        for (const Word &w : page)
            if (w.text.contains(marker))
                return w;
    return Word();
}

// Every amount cell of the template, and the cells of the two rows below it
// whose columns carry the amount format (the rows a report writes beyond its
// prepared ones), holds 9,999,999,999.99, bold in every other row; answers
// how many.
int TstReportPrint::fillAmounts(const QString &name, const QString &copy)
{
    int amounts = 0;
    xlsx::Spreadsheet sheet;
    sheet.FILEOPEN(m_folder + name + QStringLiteral(".xlsx"), copy, QStringLiteral("Sheet1"));
    const xlsx::Workbook &book = *sheet.workbook();
    // The template's last row and column with cells, blank ones included
    // (its prepared rows, a totals row below them).
    int lastRow = 0, lastColumn = 0;
    for (int row = 1; row <= kTemplateRows; ++row) {
        if (book.row(row) && !book.row(row)->cells.empty()) {
            lastRow = row;
            lastColumn = std::max(lastColumn, int(book.row(row)->cells.back().column));
        }
    }
    for (int row = 1; row <= lastRow + 2; ++row) {
        for (int column = 1; column <= lastColumn; ++column) {
            const xlsx::Cell *cell = book.cell(row, column);
            if (row <= lastRow && (!cell || book.numberFormat(cell->style) != kAmountFormat))
                continue;
            sheet.setNumber(row, column, kWidestAmount);
            if (book.numberFormat(book.cell(row, column)->style) != kAmountFormat) {
                sheet.SETCELLS(row, column, Value()); // a column of another kind
                continue;
            }
            if (row % 2 == 0)
                sheet.SETCELLSFONTBLOD(row, column, true);
            ++amounts;
        }
    }
    sheet.save();
    return amounts;
}

void TstReportPrint::amountsPrintWhole_data()
{
    QTest::addColumn<QString>("name");
    for (const char *name : kTemplates)
        QTest::newRow(name) << QString::fromLatin1(name);
}

// Every template filled with the widest amount (fillAmounts), all printed in
// one run of LibreOffice: the pages show each amount whole, none as "###".
void TstReportPrint::amountsPrintWhole()
{
    QFETCH(QString, name);
    if (m_amountPdfs.isEmpty()) {
        QStringList copies;
        for (const char *each : kTemplates) {
            const QString copy = m_dir.filePath(QLatin1String(each) + QStringLiteral("_amounts.xlsx"));
            m_amounts.insert(QLatin1String(each), fillAmounts(QLatin1String(each), copy));
            copies << copy;
        }
        QString error;
        const QStringList pdfs = print(copies, &error);
        QVERIFY2(pdfs.size() == copies.size(), qPrintable(error));
        for (int i = 0; i < pdfs.size(); ++i)
            m_amountPdfs.insert(QLatin1String(kTemplates[i]), pdfs.at(i));
    }
    const int amounts = m_amounts.value(name);
    QVERIFY(amounts > 0);
    const QString text = pages(m_amountPdfs.value(name)).join(u'\n');
    QVERIFY2(!text.contains(QLatin1String("###")), qPrintable(text));
    QCOMPARE(text.count(kWidestShown), amounts);
}

// Reports of the demo year many pages down, and several across: each page
// has the title, the line below it, the column headings and "หน้า n / m".
void TstReportPrint::titleOnEveryPage_data()
{
    QTest::addColumn<int>("report");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("line");    // a text of the lines below the title
    QTest::addColumn<QString>("heading"); // a heading of the key columns
    QTest::addColumn<int>("minimumPages");
    // Seven pages across.
    QTest::newRow("form 301") << int(Report::Form301)
                              << QStringLiteral("รายงานผลการปฏิบัติงานและผลการเบิกจ่ายงบประมาณ (สงป.301) รายไตรมาส")
                              << QStringLiteral("วันเวลาที่พิมพ์") << QStringLiteral("กิจกรรมย่อย") << 14;
    // Six pages across; the line below the title names the dates and every
    // budget type, longer than the repeated columns are wide.
    QTest::newRow("form 301 by dates of every type")
        << int(Report::Form301RangeTypes)
        << QStringLiteral("รายงานผลการปฏิบัติงานและผลการเบิกจ่ายงบประมาณ (สงป.301) ตามช่วงวันที่")
        << QStringLiteral("วันเวลาที่พิมพ์") << QStringLiteral("กิจกรรมย่อย") << 12;
    // Two pages across: the budget and the first quarters, the last quarters.
    QTest::newRow("quarterly by source") << int(Report::Quarterly)
                                         << QStringLiteral("รายงานยอดการตัดจ่ายงบประมาณ (แยกตามแหล่งเงิน) รายไตรมาส")
                                         << QStringLiteral("ข้อมูล ณ วันที่ : 30/09/2562") << QStringLiteral("รายการ") << 4;
    // Two pages across: the budget and the other money.
    QTest::newRow("expenses by group") << int(Report::ExpenseByGroup)
                                       << QStringLiteral("รายงานค่าใช้จ่าย (แยกตามหน่วยงาน/หมวดรายจ่าย) ปีงบประมาณ พ.ศ. 2562")
                                       << QString() << QStringLiteral("หน่วยงาน") << 2;
    QTest::newRow("request by project") << int(Report::RequestByProject)
                                        << QStringLiteral("สรุปคำขอเงินงบประมาณรายได้มหาวิทยาลัย")
                                        << QStringLiteral("จำแนกตามหน่วยงาน/โครงการ") << QStringLiteral("หน่วยงาน/โครงการ")
                                        << 2;
}

void TstReportPrint::titleOnEveryPage()
{
    QFETCH(int, report);
    QFETCH(QString, title);
    QFETCH(QString, line);
    QFETCH(QString, heading);
    QFETCH(int, minimumPages);
    QString why;
    const QString copy = fillReport(Report(report), &why);
    QVERIFY2(!copy.isEmpty(), qPrintable(why));
    QString error;
    const QString pdf = print(m_folder + copy, &error);
    QVERIFY2(!pdf.isEmpty(), qPrintable(error));
    const QStringList printed = pages(pdf);
    QVERIFY2(printed.size() >= minimumPages, qPrintable(QString::number(printed.size())));
    QStringList faults;
    for (int i = 0; i < printed.size(); ++i) {
        const QString page = squeezed(printed.at(i));
        QStringList missing;
        if (!page.contains(squeezed(title)))
            missing << QStringLiteral("the title");
        if (!page.contains(squeezed(line)))
            missing << QStringLiteral("the line below the title");
        if (!page.contains(squeezed(heading)))
            missing << QStringLiteral("the headings");
        if (!page.contains(QStringLiteral("หน้า%1/%2").arg(i + 1).arg(printed.size())))
            missing << QStringLiteral("its number");
        if (!missing.isEmpty())
            faults << QStringLiteral("page %1 lacks %2").arg(i + 1).arg(missing.join(QStringLiteral(", ")));
    }

    // The title and the line below it print whole on every page, within the
    // repeated columns: on a page that begins at a column break they are
    // all that stands left of the page's own columns, and LibreOffice cuts
    // a text at their end (pdftotext still reads the part cut off, so the
    // words' places tell). The title lines are the lines of words from the
    // top of the page down to the one that completes the title and the line.
    const auto book = xlsx::Workbook::fromFile(m_folder + copy, QStringLiteral("Sheet1"));
    const Span repeated = repeatedColumnsOnPaper(*book);
    QVERIFY2(repeated.right > repeated.left, "no repeated columns");
    const QList<QList<Word>> placed = words(pdf);
    QCOMPARE(placed.size(), printed.size());
    for (int i = 0; i < placed.size(); ++i) {
        QList<Word> page = placed.at(i);
        std::stable_sort(page.begin(), page.end(), [](const Word &a, const Word &b) { return a.top < b.top; });
        QString band;
        QList<Word> titleWords;
        bool whole = false;
        for (int w = 0; w < page.size() && !whole;) {
            // One line: the words whose tops lie within a point of its first.
            const double top = page.at(w).top;
            for (; w < page.size() && page.at(w).top < top + 1; ++w) {
                titleWords << page.at(w);
                band += squeezed(page.at(w).text);
            }
            whole = band.contains(squeezed(title)) && band.contains(squeezed(line));
        }
        if (!whole) {
            faults << QStringLiteral("page %1: the title lines are not whole at its top").arg(i + 1);
            continue;
        }
        for (const Word &w : std::as_const(titleWords))
            if (w.left < repeated.left - 0.5 || w.right > repeated.right)
                faults << QStringLiteral("page %1: \"%2\" prints from %3 to %4 pt, the repeated columns stand from "
                                         "%5 to %6 pt")
                              .arg(i + 1)
                              .arg(w.text)
                              .arg(w.left, 0, 'f', 1)
                              .arg(w.right, 0, 'f', 1)
                              .arg(repeated.left, 0, 'f', 1)
                              .arg(repeated.right, 0, 'f', 1);
    }
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
}

// Three activities of one project in a row: a detail of three lines, one of
// a paragraph longer than three lines of its column, one of a single line.
// The rows of the first two hold all their lines (LibreOffice and Excel do
// not grow a row when they open a workbook); printed, every line stands
// above the next row's text.
void TstReportPrint::detailShowsWhole()
{
    const QString threeLines = QStringLiteral("ประชุมชี้แจงโครงการ LINEONE\nอบรมเชิงปฏิบัติการ LINETWO\n"
                                              "ติดตามและประเมินผล LINETHREE");
    const QString paragraph = QStringLiteral("LONGSTART ")
                              + QStringLiteral("จัดประชุมชี้แจงแนวทางการดำเนินงานให้แก่บุคลากรของทุกหน่วยงาน ").repeated(5)
                              + QStringLiteral("LONGEND");
    const QString oneLine = QStringLiteral("สรุปผล NEXTROW");
    {
        QSqlDatabase c = m_year->db.open(QStringLiteral("DB_MIS2"));
        QSqlQuery q(c);
        // The first project with three activities of one budget type: one
        // group of the report, whose activity rows follow one another.
        QVERIFY(q.exec(QStringLiteral("select Project_id, BudgetType_id from mis.ProjectACT "
                                      "group by Project_id, BudgetType_id having count(*) >= 3 order by 1, 2")));
        QVERIFY(q.next());
        const QVariant project = q.value(0);
        const QVariant budgetType = q.value(1);
        QVERIFY(q.prepare(QStringLiteral("select Act_no from mis.ProjectACT where Project_id = ? and BudgetType_id = ? "
                                         "order by Act_no")));
        q.addBindValue(project);
        q.addBindValue(budgetType);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        QList<QVariant> acts;
        while (q.next() && acts.size() < 3)
            acts << q.value(0);
        QCOMPARE(acts.size(), 3);
        QVERIFY(q.prepare(QStringLiteral("update mis.ProjectACT set Detail = ? where Project_id = ? and Act_no = ?")));
        const QStringList details{threeLines, paragraph, oneLine};
        for (int i = 0; i < 3; ++i) {
            q.addBindValue(details.at(i));
            q.addBindValue(project);
            q.addBindValue(acts.at(i));
            QVERIFY2(q.exec() && q.numRowsAffected() == 1, qPrintable(q.lastError().text()));
        }
        q.finish();
        q = QSqlQuery();
        dbconn::close(c);
    }
    {
        ScriptedSeams ui;
        dbaccess::SqlErrorGuard sqlGuard;
        std::unique_ptr<FORMIBGREPORT83> form(createRequestForm<FORMIBGREPORT83>());
        form->CMB_PRINT();
        QVERIFY2(ui.boxes.shown.isEmpty(), qPrintable(ui.boxes.texts().join(u'|')));
    }
    const QString filled = m_folder + QStringLiteral("IBGReport8_p.xlsx");

    // The rows as the workbook holds them: heights in points.
    const auto book = xlsx::Workbook::fromFile(filled, QStringLiteral("Sheet1"));
    const auto rowOf = [&](const QString &detail) {
        for (int row = 1; row <= book->lastRow(); ++row) {
            const xlsx::Cell *cell = book->cell(row, 14);
            if (cell && book->text(*cell) == detail)
                return row;
        }
        return 0;
    };
    const int first = rowOf(threeLines);
    QVERIFY2(first > 0, "the detail of three lines is not in column N");
    QCOMPARE(rowOf(paragraph), first + 1);
    QCOMPARE(rowOf(oneLine), first + 2);
    // A line of the template's font, TH Sarabun New 14 (Laksaman here): its
    // ascent and descent.
    QFont font(QStringLiteral("TH Sarabun New"));
    font.setPointSizeF(14);
    QRawFont raw = QRawFont::fromFont(font);
    raw.setPixelSize(14);
    const double line = raw.ascent() + raw.descent();
    QVERIFY(line > 14);
    QVERIFY2(book->rowHeight(first) >= 3 * line,
             qPrintable(QStringLiteral("%1 pt for three lines of %2 pt").arg(book->rowHeight(first)).arg(line)));
    QVERIFY2(book->rowHeight(first + 1) >= 4 * line,
             qPrintable(QStringLiteral("%1 pt for four lines of %2 pt").arg(book->rowHeight(first + 1)).arg(line)));
    QCOMPARE(book->rowHeight(first + 2), 25.5); // one line: the template's height

    QString error;
    const QString pdf = print(filled, &error);
    QVERIFY2(!pdf.isEmpty(), qPrintable(error));
    const Word one = wordAt(pdf, QStringLiteral("LINEONE"));
    const Word three = wordAt(pdf, QStringLiteral("LINETHREE"));
    const Word longStart = wordAt(pdf, QStringLiteral("LONGSTART"));
    const Word longEnd = wordAt(pdf, QStringLiteral("LONGEND"));
    const Word next = wordAt(pdf, QStringLiteral("NEXTROW"));
    QVERIFY2(one.page > 0 && three.page == one.page && longStart.page == one.page && longEnd.page == one.page
                 && next.page == one.page,
             "the details are not on one page");
    QVERIFY(one.bottom < three.top);
    QVERIFY2(three.bottom <= longStart.top,
             qPrintable(QStringLiteral("the third line ends at %1 pt, the next row begins at %2 pt")
                            .arg(three.bottom)
                            .arg(longStart.top)));
    // The paragraph wraps to at least four lines.
    QVERIFY(longEnd.top - longStart.top >= 3 * (longStart.bottom - longStart.top));
    QVERIFY2(longEnd.bottom <= next.top,
             qPrintable(QStringLiteral("the paragraph ends at %1 pt, the next row begins at %2 pt")
                            .arg(longEnd.bottom)
                            .arg(next.top)));
}

// A department of the demo year named in 150 characters, and its id.
const QString kLongDepartment = QStringLiteral(
    "ศูนย์ส่งเสริมและพัฒนาการเรียนรู้ตลอดชีวิตเพื่อการพัฒนาท้องถิ่นอย่างยั่งยืนตามแนวพระราชดำริเศรษฐกิจพอเพียง"
    "และความร่วมมือกับชุมชนในเขตพื้นที่บริการชุมชน");
const QString kLongDepartmentId = QStringLiteral("11001");
// The size of the demo year of the names check: the later phases of its
// projects ("... ยกระดับการศึกษาในโรงเรียนเครือข่าย ระยะที่ 2") and the
// pages they fill.
constexpr int kRealYearScale = 2;

bool TstReportPrint::printNamedReports(QString *error)
{
    // A year of its own, at a real year's size.
    m_year.reset();
    m_year = std::make_unique<DemoReportYear>(QStringLiteral("printed/names/"), kRealYearScale);
    if (!m_year->ready()) {
        *error = m_year->error + m_year->db.error();
        return false;
    }
    m_folder = m_year->folder;
    m_samples = m_year->samples;
    if (kLongDepartment.size() != 150) {
        *error = QStringLiteral("the long name has %1 characters").arg(kLongDepartment.size());
        return false;
    }
    for (const QString &name : TestDb::names()) {
        QSqlDatabase c = m_year->db.open(name);
        QSqlQuery q(c);
        const bool renamed = q.prepare(QStringLiteral("update mis.Department set Dep_Name = ? where Dep_Id = ?"));
        q.addBindValue(kLongDepartment);
        q.addBindValue(kLongDepartmentId);
        const bool ran = renamed && q.exec() && q.numRowsAffected() == 1;
        if (!ran)
            *error = name + QStringLiteral(": ") + q.lastError().text();
        q = QSqlQuery();
        dbconn::close(c);
        if (!ran)
            return false;
    }
    QDir().mkpath(m_dir.filePath(QStringLiteral("names")));
    QStringList books;
    for (const NamedReport &each : kEveryReport) {
        QString why;
        const QString copy = fillReport(each.report, &why);
        if (copy.isEmpty()) {
            *error = QLatin1String(each.name) + QStringLiteral(": ") + why;
            return false;
        }
        // One file per report: several reports fill the same working copy.
        const QString book = m_dir.filePath(QStringLiteral("names/") + QString::fromLatin1(each.name).replace(u' ', u'_')
                                            .remove(u',') + QStringLiteral(".xlsx"));
        QFile::remove(book);
        if (!QFile::copy(m_folder + copy, book)) {
            *error = QStringLiteral("cannot copy ") + copy;
            return false;
        }
        m_namedBooks.insert(QLatin1String(each.name), book);
        books << book;
    }
    const QStringList pdfs = print(books, error);
    if (pdfs.size() != books.size())
        return false;
    for (int i = 0; i < pdfs.size(); ++i)
        m_namedPdfs.insert(QLatin1String(kEveryReport[i].name), pdfs.at(i));
    return true;
}

void TstReportPrint::namesPrintWhole_data()
{
    QTest::addColumn<QString>("name");
    for (const NamedReport &each : kEveryReport)
        QTest::newRow(each.name) << QString::fromLatin1(each.name);
}

// Every report of the demo year at a real year's size (the later phases of
// its projects, "... ยกระดับการศึกษาในโรงเรียนเครือข่าย ระยะที่ 2"), one of
// its departments named in 150 characters, printed by LibreOffice at A4:
// each name below the title lines (every text of ten characters or more)
// prints whole, all its words within its cell (its column, the empty columns
// without a rule that it runs over, or its merged range) and its lines
// within its row. A text cut at a cell's border is still drawn past it in
// the PDF (pdftotext reads it there), and a row too low for its lines has
// them drawn beyond it.
void TstReportPrint::namesPrintWhole()
{
    QFETCH(QString, name);
    if (m_namedPdfs.isEmpty()) {
        QString error;
        QVERIFY2(printNamedReports(&error), qPrintable(error));
    }
    const QString book = m_namedBooks.value(name);
    OpenpyxlDump dump(book, QStringLiteral("Sheet1"), QStringLiteral("tests/reports/templates/sheet_layout.py"));
    if (!dump.available())
        QSKIP(qPrintable(dump.skipReason()));
    QVERIFY2(dump.ok(), qPrintable(dump.error()));
    const QJsonObject root = dump.root();
    const PaperColumns paper(root);
    QHash<int, double> heights; // row -> points
    const QJsonObject rows = root.value(QStringLiteral("rows")).toObject();
    for (auto it = rows.begin(); it != rows.end(); ++it)
        heights.insert(it.key().toInt(), it.value().toDouble());
    const double defaultHeight = root.value(QStringLiteral("defaultRowHeight")).toDouble(15);
    QList<Range> merged;
    for (const QJsonValue v : root.value(QStringLiteral("merged")).toArray()) {
        static const QRegularExpression range(QStringLiteral("^([A-Z]+)([0-9]+):([A-Z]+)([0-9]+)$"));
        const QRegularExpressionMatch m = range.match(v.toString());
        if (m.hasMatch())
            merged.append({m.captured(2).toInt(), columnNumber(m.captured(1)), m.captured(4).toInt(),
                           columnNumber(m.captured(3))});
    }
    const QStringList titleRows = root.value(QStringLiteral("titleRows")).toString().split(u':');
    const int firstBodyRow = titleRows.size() == 2 ? titleRows[1].toInt() + 1 : 1;

    // Each text of a cell: where it may print, and how high its row is.
    struct Place
    {
        QList<Span> spans;
        double height = 0; // points on paper
    };
    QHash<QString, QList<Place>> places; // letters -> the cells that hold them
    QStringList names;                   // the texts checked, their letters
    QStringList shown;                   // and as the cells hold them
    for (const QJsonValue v : root.value(QStringLiteral("cells")).toArray()) {
        const QJsonObject cell = v.toObject();
        const QJsonValue value = cell.value(QStringLiteral("value"));
        if (!value.isString())
            continue;
        const int row = cell.value(QStringLiteral("row")).toInt();
        const int column = cell.value(QStringLiteral("column")).toInt();
        int lastRow = row, lastColumn = column;
        for (const Range &r : std::as_const(merged))
            if (r.row1 == row && r.col1 == column) {
                lastRow = r.row2;
                lastColumn = r.col2;
            }
        if (lastColumn == column && !cell.value(QStringLiteral("wrap")).toBool())
            lastColumn += cell.value(QStringLiteral("spill")).toInt();
        Place place;
        place.spans = paper.spans(column, lastColumn);
        for (int r = row; r <= lastRow; ++r)
            place.height += paper.scale() * heights.value(r, defaultHeight);
        const QString text = lettersOf(value.toString());
        places[text].append(place);
        // A formula's text is not shown.
        if (row >= firstBodyRow && text.size() >= 10 && !value.toString().startsWith(u'=') && !names.contains(text)) {
            names << text;
            shown << value.toString().trimmed();
        }
    }
    QVERIFY2(!names.isEmpty(), "no names below the title lines");

    // The printed words as drawn (the lines of a wrapped name one after the
    // other), without those that hold no letter (a mark that pdftotext
    // parts from its letter); each page's letters with where each word
    // begins in them.
    QList<QList<Word>> printed = words(m_namedPdfs.value(name), true);
    for (QList<Word> &page : printed)
        page.removeIf([](const Word &w) { return lettersOf(w.text).isEmpty(); });
    QVERIFY(!printed.isEmpty());
    struct PageText
    {
        QString text;
        QList<int> starts; // of each word; and the end
    };
    QList<PageText> pageTexts;
    for (const QList<Word> &page : printed) {
        PageText t;
        for (const Word &w : page) {
            t.starts << int(t.text.size());
            t.text += lettersOf(w.text);
        }
        t.starts << int(t.text.size());
        pageTexts << t;
    }

    QStringList faults;
    const auto fault = [&](const QString &text) {
        if (faults.size() < 20)
            faults << text;
        else if (faults.size() == 20)
            faults << QStringLiteral("...");
    };
    // The names by their first letters, to look them up at each word.
    constexpr int kKey = 3;
    QHash<QString, QList<int>> byStart;
    for (int i = 0; i < names.size(); ++i)
        byStart[names.at(i).left(kKey)] << i;
    // Where each name may print: the cells whose text holds it (a line
    // below the title may name the department).
    QList<QList<Place>> where(names.size());
    for (int i = 0; i < names.size(); ++i)
        for (auto it = places.cbegin(); it != places.cend(); ++it)
            if (it.key().contains(names.at(i)))
                where[i] += it.value();
    QList<bool> whole(names.size(), false);
    int found = 0;
    for (int p = 0; p < pageTexts.size(); ++p) {
        const PageText &page = pageTexts.at(p);
        for (int first = 0; first + 1 < page.starts.size(); ++first) {
            const int at = page.starts.at(first);
            for (int i : byStart.value(page.text.mid(at, kKey))) {
                const QString &text = names.at(i);
                if (QStringView(page.text).mid(at, text.size()) != text)
                    continue;
                const int end = int(page.starts.indexOf(at + int(text.size()), first + 1));
                if (end < 0)
                    continue; // ends within a longer word
                whole[i] = true;
                ++found;
                double left = 1e9, right = -1e9, top = 1e9, bottom = -1e9;
                for (int w = first; w < end; ++w) {
                    const Word &word = printed.at(p).at(w);
                    left = std::min(left, word.left);
                    right = std::max(right, word.right);
                    top = std::min(top, word.top);
                    bottom = std::max(bottom, word.bottom);
                }
                // Within one of its cells: across, and down within the row.
                bool across = false, down = false;
                for (const Place &place : std::as_const(where[i]))
                    for (const Span &span : place.spans)
                        if (left >= span.left - 1 && right <= span.right + 1) {
                            across = true;
                            down = down || bottom - top <= place.height + 1;
                        }
                if (!across)
                    fault(QStringLiteral("page %1: \"%2\" prints from %3 to %4 pt, past its cell")
                              .arg(p + 1)
                              .arg(shown.at(i))
                              .arg(left, 0, 'f', 1)
                              .arg(right, 0, 'f', 1));
                else if (!down)
                    fault(QStringLiteral("page %1: \"%2\" takes %3 pt down, more than its row")
                              .arg(p + 1)
                              .arg(shown.at(i))
                              .arg(bottom - top, 0, 'f', 1));
            }
        }
    }
    for (int i = 0; i < names.size(); ++i)
        if (!whole.at(i))
            fault(QStringLiteral("\"%1\" is not printed whole").arg(shown.at(i)));
    qInfo("%s: %d names, %d printed", qPrintable(name), int(names.size()), found);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
}

QTEST_MAIN(TstReportPrint)
#include "tst_reportprint.moc"
