/*
 * Builds the request fixture in DB_MIS2 and copies the four templates IBGReport1 to IBGReport4,
 * each with its marker in column 26 of its own row. RequestCells holds hand-worked expected cells.
 * It compares them against an in-memory sheet image, where every cell from firstDataRow on must
 * match and bold and grouping must be absent everywhere. It can also compare them against a saved
 * workbook, checking down to the row above the marker and then the marker itself.
 */
#include "requestfixture.h"

namespace {

// Budget type 1 alone has status '0' and subtype '1'; the rest have '1' and '2'. Activities of 62
// and 63 name the strategies 08 and 3, which have no Strategic row.
const char *const kRows[] = {
    "insert into mis.BudgetType (BudgetType_Id,BudgetType_Name,BudgetType_Stt,BudgetSubType_Id) values "
    "('1','งบประมาณแผ่นดิน','0','1'),('2','งบเงินรายได้','1','2'),('4','โครงการพิเศษ','1','2'),"
    "('B','รายได้อื่น','1','2'),('5','เงินกองทุน','1','2')",
    "insert into mis.Department (Dep_Id,Dep_Name) values ('01000','คณะครุศาสตร์'),('01001','สาขาการสอน'),"
    "('01002','สาขาจิตวิทยา'),('02000','คณะวิทยาศาสตร์'),('02001','ภาควิชาเคมี')",
    "insert into mis.Strategic (Strategic_Id,Strategic_Name) values ('01','ผลิตบัณฑิต'),('02','วิจัย'),"
    "('03','บริการวิชาการ')",
    "insert into mis.ProjectJobs (Project_Id,Project_name,Strategic_id,Dep_id,CHK) values "
    "('61','โครงการ ก','01','01001',' '),('612','โครงการ ข','02','01001',' '),('62','โครงการ ค','01','01002',' '),"
    "('63','โครงการ ง','03','02001',' '),('64','โครงการยกเลิก','01','01001','X'),('65','โครงการ จ','01','03001',' ')",
    "insert into mis.ProjectACT (Project_id,Act_no,Act_name,BudgetType_id,Strategic_id,BAmount1,BAmount2,BAmount3,"
    "BAmount4,BAmount5,BAmount6,BAmount7,BAmount8,BAmount9,BA4_2) values "
    "('61',1,'อบรมครู','1','01',100,50,0,30,0,0,0,0,0,'0'),"
    "('61',2,'จัดซื้อครุภัณฑ์','1','02',0,0,200,70,0,0,0,0,0,'1'),"
    "('612',1,'สัมมนา','1','02',0,40,0,0,0,0,0,0,10,'0'),"
    "('62',1,'วิจัยชั้นเรียน','1','08',0,0,0,0,0,300,0,0,0,'0'),"
    "('62',2,'หารายได้','2','01',0,120,0,0,0,0,0,0,0,'0'),"
    "('63',1,'ค่ายวิทยาศาสตร์','1','03',500,0,0,20,30,0,0,0,0,'2'),"
    "('63',2,'บริการวิชาการ','4','03',0,0,0,0,0,0,80,0,0,'0'),"
    "('63',3,'ขายเอกสาร','B','3',0,0,0,0,0,0,0,60,0,'0'),"
    "('64',1,'ยกเลิกแล้ว','1','01',999,0,0,0,0,0,0,0,0,'0'),"
    "('65',1,'งานไม่มีชื่อหน่วยงาน','5','01',0,0,0,0,45,0,0,0,0,'0'),"
    "('99',1,'ไม่มีโครงการ','1','01',777,0,0,0,0,0,0,0,0,'0')",
};

ReportYearSetup setup()
{
    ReportYearSetup s;
    s.rows(QStringLiteral("DB_MIS2"), kRows);
    // Each template's marker row comes from markerRow(), so the setup and the later checks agree.
    for (const char *name : {"IBGReport1", "IBGReport2", "IBGReport3", "IBGReport4"})
        s.templates.insert(QLatin1String(name), RequestFixture::markerRow(QLatin1String(name)));
    s.markerColumn = RequestFixture::markerColumn();
    return s;
}

} // namespace

RequestFixture::RequestFixture(budgetdb::TestDb::Backend backend)
    : ReportYear(backend, setup())
{
}

// The prefix test means any name beginning with "IBGReport1" gets 25, including "IBGReport10".
// IBGReport4 is tested first, and IBGReport2, IBGReport3 and any other name fall through to 24.
int RequestFixture::markerRow(const QString &templateName)
{
    // Two rows below the prepared rows: 8-25, 4-23, 5-22, 5-22.
    if (templateName.startsWith(QLatin1String("IBGReport4")))
        return 27;
    if (templateName.startsWith(QLatin1String("IBGReport1")))
        return 25;
    return 24;
}

QString RequestCells::compare(const SheetImage &image, int firstDataRow, int lastColumn) const
{
    Rules rules;
    // One column beyond the table is included, so a cell written past lastColumn counts as a
    // difference.
    rules.lastColumn = lastColumn + 1;
    rules.templateRows = firstDataRow;
    rules.templateRowsEmpty = true;
    // Bold and row grouping are checked from row 1, since an image carries no template formatting.
    rules.boldFrom = 1;
    rules.outlineFrom = 1;
    return compareRows(image, rules);
}

QString RequestCells::compare(const QString &path, int firstDataRow, int lastColumn, int markerRow) const
{
    Rules rules;
    rules.lastColumn = lastColumn;
    // The data comparison stops right above the marker, which is checked on its own through
    // markerRow.
    rules.lastRow = markerRow - 1;
    rules.templateRows = firstDataRow;
    // Rows above firstDataRow come from the template with its own formatting, so bold and grouping
    // are checked only from firstDataRow on.
    rules.boldFrom = firstDataRow;
    rules.outlineFrom = firstDataRow;
    rules.markerRow = markerRow;
    rules.markerColumn = RequestFixture::markerColumn();
    rules.markerText = RequestFixture::markerText();
    return compareWorkbook(path, rules);
}
