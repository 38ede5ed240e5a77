#pragma once
// A small hand-made budget year for the quarterly report tests, and the
// rules by which a report's cells are compared with the cells worked out by
// hand.
//
// The year 2562 (DB_MIS1): quarters 2018-10-01..12-31, 2019-01-01..03-31,
// 2019-04-01..06-30, 2019-07-01..09-30.
//   budget types 1 "งบประมาณแผ่นดิน", 2 "เงินรายได้", 3 "ศูนย์ฝึก" (nothing under it)
//   faculties 01000/DepType 01 "คณะครุศาสตร์", 02000/02 "คณะวิทยาศาสตร์";
//   departments 01001 "สาขาการสอน", 01002 "สาขาจิตวิทยา", 02001 "ภาควิชาเคมี";
//   03001 has a sub-activity but neither a name nor a faculty.
//   outputs 010 "ผลผลิตผู้สำเร็จการศึกษา", 020 "ผลงานวิจัย";
//   expense types 1 "งบบุคลากร", 2 "งบดำเนินงาน".
//   sub-activities (budget, transfer in, transfer out = net; running disbursed;
//   sub-type; project; plans of the sub-activity):
//     A1 101010101011 01001 1000 100  0 = 1100; 402; "2"; "P-01"; 300 300 300 300
//     A2 101010102021 01001  500   0 50 =  450;  60; "A"; " ";    100 100 100 100
//     A3 101010201012 01002 2000   0 50 = 1950; 390; "0"; " ";    none
//     A4 202020101011 02001  300   0  0 =  300;  30; " "; " ";    100 100 50 50
//     A5 202020101021 03001  400   0  0 =  400;  80; " "; " ";    none
//   main activities 10101010 "กิจกรรมหลัก ก", 10101020 "กิจกรรมหลัก ข",
//   20202010 "กิจกรรมหลัก ค".
//   disbursements (number, date, sub-activity, amount, actually paid, mark):
//     62000001 2018-10-01 A1 100 90    62000008 2019-09-30 A2  60
//     62000002 2018-12-31 A1 200 200   62000009 2019-05-05 A2 999 cancelled "X"
//     62000003 2019-01-01 A1  50       62000010 2018-09-30 A1   5 (before the year)
//     62000004 2019-03-31 A3 300 300   62000011 2019-10-01 A1   7 (after the year)
//     62000005 2019-04-01 A3  20       62000012 2019-02-15 A4  30
//     62000006 2019-06-30 A3  70       62000013 2019-08-01 A5  80
//     62000007 2019-07-01 A1  40 40    62000014 2019-05-01 A4   9 cancelled "x"
//   posting dates of the finance side: 62000001 "02/01/2562"; 62000002 second
//   date "15/04/2562"; 62000003 all blank; the others have no row.
//   paid vouchers (paid date, disbursement number, sub-activity, amount):
//     15/11/2561 62000001 A1 90; 01/10/2561 61000099 A1 11 (last year's number);
//     31/03/2562 62000004 A3 300; 30/09/2562 62000008 A2 60 (head cancelled);
//     01/07/2562 62000007 A1 40; 31/12/2561 62000002 A1 200;
//     01/10/2562 62000008 A2 60 (after the year).
//   transfers: 2019-02-01 A2 -> A1 50; 2019-06-15 A3 -> A1 50;
//   2019-03-01 A3 -> A4 70 cancelled.
#include "expectedcells.h"
#include "foundation/value.h"
#include "reportyear.h"

#include <QString>

class QuarterYear : public ReportYear
{
public:
    explicit QuarterYear(budgetdb::TestDb::Backend backend);

    // The templates of the quarterly reports (report folder "quarter
    // reports") carry the marker text in column 40 of the row below their
    // prepared rows.
    static constexpr int kMarkerColumn = 40;
    // The marker's row in a template before any insertion.
    static int markerRow(const QString &templateName);
};

// The cells a quarterly report should write, worked out by hand: every value
// from firstRow down (and nothing else there), the cells given above it, and
// the bold cells from firstRow on.
class QuarterCells : public ExpectedCells
{
public:
    explicit QuarterCells(int firstRow) : m_firstRow(firstRow) {}

    // Against the rows of a report before they go into a workbook.
    QString compare(const SheetImage &image, int lastColumn) const;
    // Against a saved workbook, read with our reader and with openpyxl; the
    // marker must stand in its template row moved down by insertedRows (up,
    // when negative: prepared rows the report left empty were removed).
    QString compare(const QString &path, const QString &templateName, int lastColumn, int insertedRows) const;

private:
    Rules rules(int lastColumn) const;
    int m_firstRow;
};
