/*
 * Builds the workbooks and workbook edits that the xlsx tests start from. Three templates are
 * written directly with libxlsxwriter, one is produced by an external Python script, and report
 * templates are copied from the build tree; fillLinked then drives xlsx::Spreadsheet over a
 * template the way a report does. The editing helpers each open an existing file as an
 * xlsx::Package, change or add a part, and save it back to the same path, returning false where
 * the package code throws xlsx::Error. addLinkedFillColumns and fetchLinkedFill work as a pair
 * inside a QTest data-driven test, and compareSiteFormats checks the JSON dump of a filled site
 * template.
 */
#include "fixture.h"

#include "foundation/cp874.h"
#include "foundation/xlsx/package.h"
#include "foundation/xlsx/spreadsheet.h"

#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QTest>
#include <QStringEncoder>

#include <xlsxwriter.h>

namespace fixture {

// libxlsxwriter counts rows and columns from 0, so row 4 here is spreadsheet row 5; false when the
// workbook cannot be created or when closing it, which writes the file, reports an error.
bool writeTemplate(const QString &path)
{
    // encodeName gives the path as the 8-bit bytes the C API takes.
    lxw_workbook *wb = workbook_new(QFile::encodeName(path).constData());
    if (!wb)
        return false;
    lxw_worksheet *ws = workbook_add_worksheet(wb, "Sheet1");
    lxw_worksheet *other = workbook_add_worksheet(wb, "Other");
    lxw_format *title = workbook_add_format(wb);
    format_set_bold(title);
    format_set_font_name(title, "CordiaUPC");
    lxw_format *text = workbook_add_format(wb);
    format_set_num_format(text, "@");
    format_set_font_name(text, "CordiaUPC");
    lxw_format *amount = workbook_add_format(wb);
    format_set_num_format(amount, "#,##0.00");
    format_set_border(amount, LXW_BORDER_THIN);
    format_set_font_name(amount, "CordiaUPC");

    worksheet_write_string(ws, 0, 0, "รายงานทดสอบ", title);
    worksheet_merge_range(ws, 2, 0, 2, 1, "หัวตาราง", title);
    worksheet_write_string(ws, 3, 2, "จำนวนเงิน", title);
    // Zero-based rows 4..10 are rows 5..11: A gets a blank cell carrying the text format, C gets r
    // - 3, so C5..C11 hold 1..7 and the sum below comes to 28.
    for (int r = 4; r <= 10; ++r) {
        worksheet_write_blank(ws, lxw_row_t(r), 0, text);
        worksheet_write_number(ws, lxw_row_t(r), 2, r - 3, amount);
    }
    worksheet_merge_range(ws, 11, 0, 11, 1, "รวม", title);
    worksheet_write_formula(ws, 11, 2, "=SUM(C5:C11)", amount);
    worksheet_write_formula(ws, 11, 3, "=C12*2", amount);
    // The fields are hidden, level, collapsed: a visible row at outline level 1, given to
    // zero-based row 12, spreadsheet row 13.
    lxw_row_col_options level1 = {0, 1, 0};
    worksheet_set_row_opt(ws, 12, LXW_DEF_ROW_HEIGHT, nullptr, &level1);
    worksheet_write_formula(ws, 12, 2, "=$C$5+C11", amount);

    lxw_conditional_format cf = {};
    cf.type = LXW_CONDITIONAL_TYPE_FORMULA;
    // value_string is a non-const char pointer in the library's struct, hence the cast.
    cf.value_string = const_cast<char *>("=$C5>100");
    cf.format = title;
    // Zero-based rows 4..10 of column 2 are C5:C11; the relative row in $C5 makes each cell test
    // its own row.
    worksheet_conditional_format_range(ws, 4, 2, 10, 2, &cf);
    lxw_data_validation dv = {};
    dv.validate = LXW_VALIDATION_TYPE_DECIMAL;
    dv.criteria = LXW_VALIDATION_CRITERIA_GREATER_THAN;
    dv.value_number = 0;
    // Column 3 is D, so D5:D11 accept only decimals greater than 0.
    worksheet_data_validation_range(ws, 4, 3, 10, 3, &dv);
    worksheet_print_area(ws, 0, 0, 12, 8);
    workbook_define_name(wb, "Totals", "=Sheet1!$C$12");

    worksheet_write_string(other, 0, 0, "อื่น", nullptr);
    // Closing writes the file and frees the workbook with its sheets and formats; its result is
    // the only sign that writing worked.
    return workbook_close(wb) == LXW_NO_ERROR;
}

bool writePagedTemplate(const QString &path)
{
    lxw_workbook *wb = workbook_new(QFile::encodeName(path).constData());
    if (!wb)
        return false;
    lxw_worksheet *ws = workbook_add_worksheet(wb, "Sheet1");
    // Default rows are 30 points high; LXW_FALSE keeps empty rows visible.
    worksheet_set_default_row(ws, 30, LXW_FALSE);
    for (int r = 0; r < 100; ++r)
        worksheet_write_string(ws, lxw_row_t(r), 0, QByteArray("R" + QByteArray::number(r + 1)).constData(), nullptr);
    // Hidden, with no outline level, on zero-based row 19, spreadsheet row 20, keeping the
    // 30-point height.
    lxw_row_col_options hidden = {1, 0, 0};
    worksheet_set_row_opt(ws, 19, 30, nullptr, &hidden);
    worksheet_set_landscape(ws);
    worksheet_set_paper(ws, 9);
    worksheet_set_margins(ws, 0.25, 0.25, 0.75, 0.75);
    worksheet_repeat_rows(ws, 0, 1);
    worksheet_repeat_columns(ws, 0, 1);
    // The break list ends at its 0 entry, so it holds the single break 39.
    lxw_row_t breaks[] = {39, 0};
    worksheet_set_h_pagebreaks(ws, breaks);
    return workbook_close(wb) == LXW_NO_ERROR;
}

// Formulas are written with cached results (28 = 1 + ... + 7, 56 = 2 × 28) so a reader sees values
// without recalculating.
bool writeLinkedTemplate(const QString &path)
{
    lxw_workbook *wb = workbook_new(QFile::encodeName(path).constData());
    if (!wb)
        return false;
    lxw_worksheet *ws = workbook_add_worksheet(wb, "Sheet1");
    lxw_worksheet *summary = workbook_add_worksheet(wb, "Summary");
    worksheet_write_string(ws, 0, 0, "รายงานทดสอบ", nullptr);
    worksheet_write_string(ws, 3, 2, "จำนวนเงิน", nullptr);
    for (int k = 1; k <= 7; ++k) {
        const lxw_row_t row = lxw_row_t(3 + k); // rows 5..11
        worksheet_write_string(ws, row, 0, QStringLiteral("รายการ %1").arg(k).toUtf8().constData(), nullptr);
        worksheet_write_number(ws, row, 2, k, nullptr);
        // Column 9 is J, a second copy of k that the table below covers.
        worksheet_write_number(ws, row, 9, k, nullptr);
    }
    worksheet_write_string(ws, 11, 0, "รวม", nullptr);
    worksheet_write_formula_num(ws, 11, 2, "=SUM(C5:C11)", nullptr, 28);
    worksheet_write_comment(ws, 11, 2, "ยอดรวมทั้งสิ้น");
    worksheet_write_url_opt(ws, 13, 0, "internal:Sheet1!C12", nullptr, "ไปที่ยอดรวม", nullptr);

    // The column array ends at nullptr, so the table has one column, headed in row 4 above the
    // numbers in J5:J11.
    lxw_table_column amount = {};
    amount.header = const_cast<char *>("ยอด");
    lxw_table_column *columns[] = {&amount, nullptr};
    lxw_table_options table = {};
    table.name = const_cast<char *>("Amounts");
    table.columns = columns;
    // Zero-based rows 3..10 of column 9 give the table range J4:J11.
    worksheet_add_table(ws, 3, 9, 10, 9, &table);

    lxw_chart *chart = workbook_add_chart(wb, LXW_CHART_COLUMN);
    // Categories come from A5:A11 and values from C5:C11, the rows the SUM in C12 covers.
    chart_add_series(chart, "=Sheet1!$A$5:$A$11", "=Sheet1!$C$5:$C$11");
    worksheet_insert_chart(ws, 15, 0, chart);

    worksheet_write_string(summary, 1, 0, "รวม", nullptr);
    worksheet_write_formula_num(summary, 1, 1, "=SUM(Sheet1!C5:C11)", nullptr, 28);
    worksheet_write_formula_num(summary, 2, 1, "=Sheet1!C12", nullptr, 28);
    worksheet_write_formula_num(summary, 3, 1, "=B2*2", nullptr, 56);
    worksheet_write_url_opt(summary, 5, 0, "internal:Sheet1!C12", nullptr, "ยอดรวม", nullptr);
    return workbook_close(wb) == LXW_NO_ERROR;
}

// Runs the script found under BUDGET_SOURCE_DIR with the target path as its argument; error is
// assigned on every run, success included, so it must not be null.
bool writeSiteTemplate(const QString &path, QString *error)
{
    QProcess run;
    run.start(QStringLiteral("/usr/bin/python3"),
              {qEnvironmentVariable("BUDGET_SOURCE_DIR") + QStringLiteral("/tests/xlsx/site_template.py"), path});
    // True only if the script ended within 300000 ms (five minutes), was not killed and exited
    // with 0; a timeout or a failed start makes waitForFinished return false.
    const bool ok = run.waitForFinished(300000) && run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0;
    *error = QString::fromUtf8(run.readAllStandardError());
    return ok;
}

// Rows and columns here count from 1 (1 is A, 3 is C, 10 is J); with filled 2, rows 5 and 6 get
// 10.25 and 20.5 in C. Deleting comes after filling and saving after deleting, so a deleted range
// can remove rows just filled.
void fillLinked(const QString &templ, const QString &copy, const LinkedFill &fill)
{
    xlsx::Spreadsheet sheet;
    sheet.FILEOPEN(templ, copy, QStringLiteral("Sheet1"));
    sheet.INSERTROWS(6, fill.inserted);
    for (int k = 1; k <= fill.filled; ++k) {
        sheet.setText(4 + k, 1, QStringLiteral("แถว %1").arg(k));
        sheet.setNumber(4 + k, 3, k * 10.25);
        sheet.setNumber(4 + k, 10, k);
    }
    // A deleteFirst of 0 or less deletes nothing, whatever deleteLast is.
    if (fill.deleteFirst > 0)
        sheet.DELETEROWSM(fill.deleteFirst, fill.deleteLast);
    sheet.save();
}

// The names must match the QFETCH names in fetchLinkedFill, since QFETCH looks a column up by
// name.
void addLinkedFillColumns()
{
    QTest::addColumn<int>("inserted");
    QTest::addColumn<int>("filled");
    QTest::addColumn<int>("deleteFirst");
    QTest::addColumn<int>("deleteLast");
    QTest::addColumn<int>("totalsRow");
}

// Must run in a test function whose data function called addLinkedFillColumns; totalsRow is not
// fetched here, so a test reads it itself.
LinkedFill fetchLinkedFill()
{
    QFETCH(int, inserted);
    QFETCH(int, filled);
    QFETCH(int, deleteFirst);
    QFETCH(int, deleteLast);
    return {inserted, filled, deleteFirst, deleteLast};
}

void compareSiteFormats(const QJsonObject &sheets, int totalsRow)
{
    // lastData is the row above the totals: totalsRow 14 expects the validation list
    // Sheet1!$C$5:$C$13 and the data bar's maximum $C$14.
    const QString totals = QString::number(totalsRow), lastData = QString::number(totalsRow - 1);
    const QJsonObject lists = sheets["Lists"].toObject();
    // A missing key or index yields an undefined QJsonValue whose toString is empty, so a missing
    // entry fails the comparison instead of crashing.
    QCOMPARE(lists["validations"][0]["formula1"].toString(), "Sheet1!$C$5:$C$" + lastData);
    QCOMPARE(lists["formats"][0]["formulas"][0].toString(), "Sheet1!$C$" + totals + ">100");
    QCOMPARE(lists["formats"][1]["cfvo"][1].toString(), "Sheet1!$C$" + totals);
    QCOMPARE(sheets["Sheet1"]["formats"][0]["sqref"].toString(), "C5:C" + lastData);
    QCOMPARE(sheets["Sheet1"]["formats"][0]["cfvo"][1].toString(), "$C$" + totals);
}

namespace {
// Adds a part of the workbook (xl/<name>) with its content type and, unless
// relId is empty, its relationship from the workbook part (of type
// officeDocument/2006/relationships/<type>).
bool addWorkbookPart(const QString &path, const std::string &name, const std::string &bytes, const std::string &relId,
                     const std::string &type, const std::string &contentType)
{
    // The new part is set before the checks, but the package is saved only when both the
    // relationships and the content types parts exist, so a false return leaves the file as it
    // was.
    try {
        xlsx::Package package = xlsx::Package::fromFile(path);
        package.set("xl/" + name, bytes);
        std::string *rels = package.find("xl/_rels/workbook.xml.rels");
        std::string *types = package.find("[Content_Types].xml");
        if (!rels || !types)
            return false;
        // Each entry is inserted before the last closing tag, making it the final child of the
        // root element.
        if (!relId.empty())
            rels->insert(rels->rfind("</Relationships>"),
                         "<Relationship Id=\"" + relId + "\" Type=\"http://schemas.openxmlformats.org/officeDocument/"
                             "2006/relationships/" + type + "\" Target=\"" + name + "\"/>");
        // The content type override is added in every case, an empty relId included.
        types->insert(types->rfind("</Types>"),
                      "<Override PartName=\"/xl/" + name + "\" ContentType=\"" + contentType + "\"/>");
        package.save(path);
        return true;
    } catch (const xlsx::Error &) {
        return false;
    }
}
} // namespace

// The empty relId leaves the chart without a relationship, so the part is reachable only through
// the package and its content types.
bool addChartEx(const QString &path, const std::string &reference)
{
    return addWorkbookPart(path, "charts/chartEx1.xml",
                           "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                           "<cx:chartSpace xmlns:cx=\"http://schemas.microsoft.com/office/drawing/2014/chartex\">"
                           "<cx:chartData><cx:data id=\"0\"><cx:numDim type=\"val\"><cx:f>"
                               + reference
                               + "</cx:f><cx:lvl ptCount=\"1\"><cx:pt idx=\"0\">1</cx:pt></cx:lvl></cx:numDim>"
                                 "</cx:data></cx:chartData><cx:chart><cx:plotArea><cx:plotAreaRegion>"
                                 "<cx:series layoutId=\"waterfall\"><cx:dataId val=\"0\"/></cx:series>"
                                 "</cx:plotAreaRegion></cx:plotArea></cx:chart></cx:chartSpace>",
                           "", "", "application/vnd.ms-office.chartex+xml");
}

// The id rId98 differs from addCalcChain's rId99, so both helpers can be applied to one workbook
// without their ids clashing.
bool addPivotCache(const QString &path, const std::string &sheet, const std::string &ref)
{
    return addWorkbookPart(
        path, "pivotCache/pivotCacheDefinition1.xml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<pivotCacheDefinition xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "recordCount=\"0\"><cacheSource type=\"worksheet\"><worksheetSource ref=\""
            + ref + "\" sheet=\"" + sheet
            + "\"/></cacheSource><cacheFields count=\"1\"><cacheField name=\"k\" numFmtId=\"0\">"
              "<sharedItems/></cacheField></cacheFields></pivotCacheDefinition>",
        "rId98", "pivotCacheDefinition",
        "application/vnd.openxmlformats-officedocument.spreadsheetml.pivotCacheDefinition+xml");
}

// Only the first occurrence is replaced; a missing part and missing text both leave at at npos and
// return false before anything is saved.
bool editPart(const QString &path, const std::string &part, const std::string &find, const std::string &replacement)
{
    try {
        xlsx::Package package = xlsx::Package::fromFile(path);
        std::string *xml = package.find(part);
        const size_t at = xml ? xml->find(find) : std::string::npos;
        if (at == std::string::npos)
            return false;
        xml->replace(at, find.size(), replacement);
        package.save(path);
        return true;
    } catch (const xlsx::Error &) {
        return false;
    }
}

bool encodePart(const QString &path, const std::string &part, const QString &encoding)
{
    try {
        xlsx::Package package = xlsx::Package::fromFile(path);
        std::string *xml = package.find(part);
        if (!xml)
            return false;
        // This branch keeps the bytes and the declaration and only prepends the UTF-8 byte order
        // mark; the others decode the part as UTF-8 and rewrite the declared encoding.
        if (encoding == QLatin1String("UTF-8 BOM")) {
            xml->insert(0, "\xEF\xBB\xBF");
        } else if (!encoding.startsWith(QLatin1String("UTF-16"))) {
            QString text = QString::fromStdString(*xml);
            text.replace(QLatin1String("encoding=\"UTF-8\""), QStringLiteral("encoding=\"%1\"").arg(encoding));
            *xml = toCp874(text).toStdString();
        } else {
            QString text = QString::fromStdString(*xml);
            text.replace(QLatin1String("encoding=\"UTF-8\""), QLatin1String("encoding=\"UTF-16\""));
            // Every UTF-16 name but UTF-16BE, plain UTF-16 included, gives little-endian bytes;
            // WriteBom makes the encoder emit a byte order mark first.
            QStringEncoder encoder(encoding == QLatin1String("UTF-16BE") ? QStringConverter::Utf16BE
                                                                          : QStringConverter::Utf16LE,
                                   QStringConverter::Flag::WriteBom);
            const QByteArray bytes = encoder.encode(text);
            *xml = bytes.toStdString();
        }
        package.save(path);
        return true;
    } catch (const xlsx::Error &) {
        return false;
    }
}

// The target is removed first because QFile::copy does not overwrite an existing file; the
// workbook part is edited only after copying and granting the owner read and write, and an empty
// workbookPr skips the edit.
bool copyReportTemplate(const QString &name, const QString &path, const std::string &workbookPr)
{
    QFile::remove(path);
    const QString source = qEnvironmentVariable("BUDGET_BINARY_DIR") + QStringLiteral("/reports_out/%1.xlsx").arg(name);
    // Replacing just the tag's opening "<workbookPr" with, say, "<workbookPr date1904=\"1\"" adds
    // the attribute to the existing element.
    return QFile::copy(source, path) && QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner)
        && (workbookPr.empty() || editPart(path, "xl/workbook.xml", "<workbookPr", workbookPr));
}

// The chain lists C12, D12 and C13, the formula cells of writeTemplate's Sheet1.
bool addCalcChain(const QString &path)
{
    return addWorkbookPart(path, "calcChain.xml",
                           "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                           "<calcChain xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                           "<c r=\"C12\" i=\"1\"/><c r=\"D12\"/><c r=\"C13\"/></calcChain>",
                           "rId99", "calcChain", "application/vnd.openxmlformats-officedocument.spreadsheetml.calcChain+xml");
}

} // namespace fixture
