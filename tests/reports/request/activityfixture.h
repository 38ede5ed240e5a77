#pragma once
// A small hand-made budget-request database (DB_MIS2) for the tests of the
// request-activity query and the request summaries by strategy, plan and
// project and by plan, output and project.
//
// Code tables:
//   budget types 1 "งบประมาณแผ่นดิน", 2 "งบเงินรายได้", 4 "โครงการพิเศษ"
//   departments 01000 "คณะครุศาสตร์", 01001 "สาขาการสอน", 01002 "สาขาจิตวิทยา",
//     02000 "คณะวิทยาศาสตร์", 02001 " ภาควิชาเคมี " (blanks around the name),
//     03001 "สำนักงานอธิการบดี" (no faculty row 03000)
//   strategies 01 "ผลิตบัณฑิต", 02 "วิจัย" (00 has no row); goal 01/1 "เป้า ก";
//     tactic 0101 "กลยุทธ์ ก"
//   plans 01 "แผนงานจัดการศึกษา", 02 "แผนงานวิจัย"; outputs 010 "ผลผลิตบัณฑิต",
//     011 "ผลผลิตวิจัยเพื่อการศึกษา", 020 "ผลผลิตงานวิจัย"; projects 01010
//     "โครงการพัฒนาครู", 01011 "โครงการห้องเรียน" (02010 has no row)
//
// Request projects (strategy, tactic, plan, output, project, department, chk):
//   620001 "อบรมครู"            01 0101 01 010 01010 01001 ' '
//   620002 "สัมมนาจิตวิทยา"      01 0101 01 010 01010 01002 ' '
//   620003 "ห้องเรียนอัจฉริยะ"     01 0101 01 011 01011 01001 ''  (empty mark: kept)
//   620004 "วิจัยสารเคมี"         02 ''   02 020 02010 02001 ' '
//   620005 "โครงการยกเลิก"       01 0101 01 010 01010 01001 'x' (cancelled)
//   620006 "ยกเลิกใหญ่"           01 0101 01 010 01010 01001 'X' (cancelled)
//   620007 "บริการชุมชน"          00 ''   02 020 02010 03001 ' '
//
// Request activities (budget type; the amounts that are not 0; BA4_2; GPaid):
//   620001/1 1  B1 1000, B3 200, B4 300, B5 50   '0'  '4'   total 1550
//   620001/2 1  B2 400, B4 100                   '1'  '0'   total  500
//   620001/3 2  B6 700                           '0'  '0'   total  700
//   620002/1 1  B7 250, B4 60                    '2'  '5'   total  310
//   620003/1 1  B8 80, B9 20                     '0'  '0'   total  100
//   620003/2 1  B1 12.34                         '0'  '4'   total 12.34
//   620004/1 1  B1 5000                          '0'  '1'   total 5000
//   620004/2 1  B2 600                           '0'  '4'   total  600
//   620004/3 4  B3 900                           '0'  '0'   total  900
//   620005/1 1  B1 99999                         '0'  '4'   (cancelled project)
//   620006/1 1  B1 88888                         '0'  '0'   (cancelled project)
//   620007/1 1  B5 40                            '0'  '0'   total   40
//   620007/2 2  B9 30                            '0'  '0'   total   30
//   629999/1 1  B1 77777                         '0'  '0'   (no request project)
#include "expectedcells.h"
#include "reportyear.h"

#include <QString>
#include <QVector>

class RequestActivities : public ReportYear
{
public:
    explicit RequestActivities(budgetdb::TestDb::Backend backend);

    // One database kept from one test row to the next, so that read-only
    // rows build it once per backend: a new one is made when another backend
    // is asked for. Call release() before making a fixture of your own and
    // at the end of the test case.
    static RequestActivities &shared(budgetdb::TestDb::Backend backend);
    static void release();

    // The report folder ("report's folder") holds the request-summary
    // template, which carries the marker text in cell (26, 26), right below
    // its prepared rows, so that a test can see how many rows were inserted
    // and deleted.
    static int markerRow() { return 26; }
    static int markerColumn() { return 26; }
};

// The cells a request summary should write, worked out by hand: texts, and
// group header rows with their nine sums in columns 5-13. Amounts compare to
// the satang; an empty text counts as no value.
class ExpectedSummary : public ExpectedCells
{
public:
    // A header row: its text in its column and the sums of columns 5-13
    // (total, B1, B2, B3+B4+B5, B42, B6, B7, B8, B9).
    void header(int row, int column, const QString &text, const QVector<double> &sums);
    void sums(int row, const QVector<double> &sums);

    // Every cell of the image, from row 1 to one row past the last, columns
    // 1 to 15: the given ones and nothing else. Empty when equal, else what
    // differs.
    QString compare(const SheetImage &image) const;
    // The saved working copy, with our reader and with openpyxl: the given
    // cells of rows 1-7 (the rest is the template's), every cell of columns
    // 1-15 from row 8 to one row past the last given row, and the marker in
    // markerRow.
    QString compare(const QString &path, int markerRow) const;
};
