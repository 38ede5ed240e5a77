#pragma once
// A small template workbook for the engine's tests, made with libxlsxwriter:
//   Sheet1: A1 title; rows 3-4 headings (A3:B3 merged); prepared rows 5-11
//   (A text, C "#,##0.00", C5..C11 = 1..7); row 12 totals: A12:B12 merged
//   "รวม", C12 "=SUM(C5:C11)", D12 "=C12*2"; row 13 "=$C$5+C11" at outline
//   level 1; conditional format on C5:C11 ("=$C5>100"), validation on D5:D11,
//   print area A1:I13, the name Totals = Sheet1!$C$12; a second sheet "Other".
#include <QJsonObject>
#include <QString>

#include <string>

namespace fixture {
// Writes the workbook; false on failure.
bool writeTemplate(const QString &path);
// A sheet for the page set-up: "R1" .. "R100" in column A, rows 30 pt high
// (row 20 hidden), A4 landscape at 100 %, top and bottom margins 0.75 inch,
// rows 1-2 and columns A:B repeated on every page, a page begun by hand at
// row 40.
bool writePagedTemplate(const QString &path);
// A copy of the program's report template `name` ("TFReport1", made at
// build time) at path, writable, to be edited; with workbookPr, the first
// "<workbookPr" of its workbook part made that ("<workbookPr date1904=\"1\"").
bool copyReportTemplate(const QString &name, const QString &path, const std::string &workbookPr = {});
// A template as a site edits one, laid out as BGReport1 is: Sheet1 with
// prepared rows 5-11 (A "รายการ k", C and J the number k), C12 "=SUM(C5:C11)"
// with its cached result 28 and a note "ยอดรวมทั้งสิ้น", a link in A14 to
// Sheet1!C12, a table "Amounts" over J4:J11 (heading "ยอด"), and a column
// chart of Sheet1!$C$5:$C$11 by Sheet1!$A$5:$A$11 with its caches, placed
// at A16 (its anchor's row 15, counted from 0); a sheet "Summary" with
// B2 "=SUM(Sheet1!C5:C11)", B3 "=Sheet1!C12", B4 "=B2*2" (cached 28, 28,
// 56) and a link in A6 to Sheet1!C12.
bool writeLinkedTemplate(const QString &path);
// A template as a site writes one with a script (openpyxl), laid out as
// writeLinkedTemplate's Sheet1 is, with the sheets Jan, Sheet3, Summary and
// Lists around it (tests/xlsx/site_template.py says what each holds). False
// with the script's complaint in error when it could not be written.
bool writeSiteTemplate(const QString &path, QString *error);
// A report's fill of the linked template into copy: rows inserted before
// row 6 (none when 0), "แถว k" in A, k * 10.25 in C and k in J of row 4 + k
// for k = 1..filled, then rows first..last deleted (none when first is 0).
// Throws what the engine throws.
struct LinkedFill
{
    int inserted = 0;
    int filled = 0;
    int deleteFirst = 0;
    int deleteLast = 0;
};
void fillLinked(const QString &templ, const QString &copy, const LinkedFill &fill);
// For a table-driven test of such fills: the columns "inserted", "filled",
// "deleteFirst", "deleteLast" (a LinkedFill) and "totalsRow" (where row 12
// of the template went); the fill of the current row.
void addLinkedFillColumns();
LinkedFill fetchLinkedFill();
// The references that a dump (linked_check.py's "sheets") of a filled site
// template holds where a sheet without cell formulas (Lists) and the
// filled sheet's data bar name the filled sheet's rows, compared with
// those that follow the rows: the totals in row totalsRow.
void compareSiteFormats(const QJsonObject &sheets, int totalsRow);
// Adds a pivot cache over `ref` of `sheet` to the workbook at path (the
// part xl/pivotCache/pivotCacheDefinition1.xml, its content type and its
// relationship from the workbook).
bool addPivotCache(const QString &path, const std::string &sheet, const std::string &ref);
// Adds a chart of the newer kind (a waterfall) with one series over
// `reference` ("Sheet1!$C$5:$C$11") to the workbook at path: the part
// xl/charts/chartEx1.xml with its content type (placed on no sheet).
bool addChartEx(const QString &path, const std::string &reference);
// Adds a calculation chain part to a workbook (as spreadsheet programs write one).
bool addCalcChain(const QString &path);
// Edits a part of the workbook at path in place: the first `find` replaced
// by `replacement` (bytes: they may be no UTF-8); false when the part or the
// text is missing.
bool editPart(const QString &path, const std::string &part, const std::string &find, const std::string &replacement);
// Writes the part of the workbook at path in another encoding, as a program
// may: "UTF-16LE" or "UTF-16BE" with a byte order mark, its declaration
// naming "UTF-16"; "UTF-8 BOM", the same bytes after a byte order mark;
// another name ("windows-874", "TIS-620"), the bytes of Windows-874 (the
// Thai letters are the same bytes in all three Thai encodings), the
// declaration naming that encoding. False when the part is missing.
bool encodePart(const QString &path, const std::string &part, const QString &encoding);
} // namespace fixture
