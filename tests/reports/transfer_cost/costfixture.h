#pragma once
// A small hand-made year for the expense, GF code and transfer report tests,
// and the rules by which a filled sheet is checked against cells worked out
// by hand.
//
// Year 2562 (DB_MIS1):
//   departments 01000 "คณะครุศาสตร์", 01001 "สาขาการสอน", 07000
//   "คณะเทคโนโลยี", 07001 "สาขาไฟฟ้า", 11001 "งานพัสดุ" (07: lower block of
//   the report by expense group);
//   outputs 011 "ผลผลิต ก", 012 "ผลผลิต ข";
//   GF accounts 1206010102 "ครุภัณฑ์", 5101010108 "เงินเดือน", 5104020105
//   "ค่าไฟฟ้า", 5104030207 "ค่าเช่า", 5212010199 "อื่น ๆ" (no voucher);
//   GF expense items 1101 "เงินเดือน" (ChkItem 1), 2301 "วัสดุ" (0), 3101
//   "ครุภัณฑ์" (1), 5101 "อื่น ๆ" (2: never listed);
//   voucher items (voucher, sub-activity, department, item, account, amount):
//     6200000001  101101010121 01001 2301 5104020105  100.00  group 1
//     6200000001  Q01101010111 01001 1101 5101010108   50.00  group 2
//     6200000002  201201010131 07001 3101 1206010102  300.00  group 3, item "3..."
//     6200000002  201201010121 07001 2301 5104020105   25.50  group 3
//     6200000002  W01101010121 01001 2301 5104020105  999.00  type W: no group
//     6200000002  H01101010161 11001 5101 5104030207   40.00  group 1, plan group 6
//     6200000002  101101010111 99001 1101 5101010108   10.00  group 1, no department
//     6200000003 (cancelled "x") 101101010121 01001 2301 5104020105 1000.00
//     6100000001 (a 2561 number) 101101010121 01001 2301 5104020105 7000.00
//   and, for the GF code comparison, items of type W (counted by no expense
//   report): disbursement 62000101 vouchers VC1 200 + 30 and VC2 70,
//   62000102 VC3 45, 62000102 VC4 500 on a cancelled voucher;
//   sub-activities A 101101010121 "งานสอน" 01001 (budget 1000, in 100, out
//   50, paid 300), B H01101010161 "งานพัสดุย่อย" 11001 (500, 0, 0, 40), C
//   201201010131 "งานวิจัย" 07001 (800, 0, 0, 0), with the plan, project,
//   main activity (A only) and expense category (A only) names;
//   GF codes: A 0662000000000001 "งบดำเนินงาน ก" function 06620000000001
//   fund 6210001, B 0662000000000002 "งบลงทุน ข" 06620000000002 6210002;
//   procurement heads (kind, number, sub-activity, GF budget code, mark):
//     1 62000101 A 0662000000000001     2 62000102 A 0662000000000001
//     3 62000103 B 0662000000000002     1 62000104 A "-" (too short)
//     2 62000105 A 0662000000000001 X   1 62000106 Z99999999999 0662999999999999
//     1 61000107 A 0662000000000001 of the year 2561
//   transfers (number, date, from, to, amount, user, mark):
//     62000001 2018-10-01 A -> C 100 10001     62000002 2018-10-31 C -> A 200 10002
//     62000003 2018-11-01 A -> B 300 10001     62000004 2018-10-15 B -> A 50 10001 x
//     62000005 2018-10-20 B -> Z99999999999 75 10001
//     62000006 2018-09-30 A -> B 10 10001
//   budget types 1 "งบประมาณแผ่นดิน", 2 "รายได้", H "งบกลาง".
// Year 2561 (DB_MIS61): department 01000 "คณะครุศาสตร์ 2561" and one voucher
//   item 6100000009 101101010121 01000 2301 5104020105 61.00.
#include "expectedcells.h"
#include "foundation/value.h"
#include "reportyear.h"

#include <QString>

// The report folder holds the report templates of the build, without a
// marker.
class CostYear : public ReportYear
{
public:
    explicit CostYear(budgetdb::TestDb::Backend backend);
};

// The cells a report should have written (and the template cells around
// them that matter), worked out by hand.
class CostCells : public ExpectedCells
{
public:
    // Compares rows firstRow .. lastRow (at least the last expected row and
    // the last row of the sheet) and columns 1 .. lastColumn of the saved
    // workbook: every cell there holds exactly what is expected (nothing
    // where nothing is), read with our reader and with openpyxl. Returns an
    // empty text or what differs.
    QString compare(const QString &path, int firstRow, int lastColumn) const;
    // The same on the rows of a report before they go into a workbook
    // (formulas as texts, dates as date values); rows 1 to the last.
    QString compare(const SheetImage &image, int lastColumn) const;
};
