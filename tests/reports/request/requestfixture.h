#pragma once
// A small hand-made request database (DB_MIS2) for the request-summary tests,
// and the rules by which a filled sheet is checked against cells worked out
// by hand.
//
// Budget types: 1 "งบประมาณแผ่นดิน", 2 "งบเงินรายได้", 4 "โครงการพิเศษ",
// B "รายได้อื่น", 5 "เงินกองทุน".
// Departments: 01000 "คณะครุศาสตร์", 01001 "สาขาการสอน", 01002 "สาขาจิตวิทยา",
// 02000 "คณะวิทยาศาสตร์", 02001 "ภาควิชาเคมี"; 03001 has neither a name nor a
// faculty row.
// Strategies: 01 "ผลิตบัณฑิต", 02 "วิจัย", 03 "บริการวิชาการ" (no 08, no 3).
// Request projects (id, name, department, chk):
//   61 "โครงการ ก" 01001; 612 "โครงการ ข" 01001; 62 "โครงการ ค" 01002;
//   63 "โครงการ ง" 02001; 64 "โครงการยกเลิก" 01001 cancelled ("X");
//   65 "โครงการ จ" 03001. Project 99 has activities but no project row.
// Request activities (project/number name, type, own strategy, amounts,
// BA4_2 -> BTotal):
//   a1  61/1  "อบรมครู"            1 01  B1 100, B2 50, B4 30   '0' -> 180
//   a2  61/2  "จัดซื้อครุภัณฑ์"      1 02  B3 200, B4 70          '1' -> 270
//   a3  612/1 "สัมมนา"             1 02  B2 40, B9 10           '0' ->  50
//   a4  62/1  "วิจัยชั้นเรียน"       1 08  B6 300                 '0' -> 300
//   a5  62/2  "หารายได้"           2 01  B2 120                 '0' -> 120
//   a6  63/1  "ค่ายวิทยาศาสตร์"     1 03  B1 500, B4 20, B5 30   '2' -> 550
//   a7  63/2  "บริการวิชาการ"      4 03  B7 80                  '0' ->  80
//   a8  63/3  "ขายเอกสาร"          B 3   B8 60                  '0' ->  60
//   a9  64/1  "ยกเลิกแล้ว"          1 01  B1 999 (cancelled project)
//   a10 65/1  "งานไม่มีชื่อหน่วยงาน" 5 01  B5 45                  '0' ->  45
//   a11 99/1  "ไม่มีโครงการ"        1 01  B1 777 (no project row)
#include "expectedcells.h"
#include "reportyear.h"

#include <QString>

class RequestFixture : public ReportYear
{
public:
    explicit RequestFixture(budgetdb::TestDb::Backend backend);

    // The templates IBGReport1-4 carry the marker text in column 26 of
    // markerRow(template), the row below their prepared rows.
    static int markerRow(const QString &templateName);
    static int markerColumn() { return 26; }
};

// The cells a summary should have written, worked out by hand.
class RequestCells : public ExpectedCells
{
public:
    // Rows from firstDataRow down (to one row below the last one given or
    // written): every cell of columns 1 to lastColumn + 1 as given, nothing
    // else. Rows above it: the cells given, and nothing else. No cell bold,
    // no row grouped.
    QString compare(const SheetImage &image, int firstDataRow, int lastColumn) const;
    // The saved workbook, read with our reader and with openpyxl, down to
    // the row above markerRow: the cells given in the rows above
    // firstDataRow (the rest is the template's), every cell of columns 1 to
    // lastColumn from firstDataRow on, no cell bold and no row grouped there,
    // and the marker in markerRow.
    QString compare(const QString &path, int firstDataRow, int lastColumn, int markerRow) const;
};
