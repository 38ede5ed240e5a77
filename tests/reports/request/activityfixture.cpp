/*
 * Builds the request-activity fixture: hand-made rows are inserted into DB_MIS2 through
 * ReportYear, and the IBGReport4 template is registered with its marker cell. shared() hands out
 * one kept instance per backend so read-only test rows reuse it, and release() drops it.
 * ExpectedSummary records header texts and nine sums per row. It then checks them either against
 * an in-memory sheet image or against a saved workbook, in both cases to the satang and through
 * column 15.
 */
#include "activityfixture.h"

namespace {

// Each element is one insert statement for DB_MIS2. The tests derive their expected totals from
// the BAmount1-9 columns, not from BT_Amt1 or BT_Amt4. For example, 620001/1 stores 1050 in
// BT_Amt4, while its amounts give 1000 + 200 + 300 + 50 = 1550.
const char *const kRows[] = {
    "insert into mis.BudgetType (BudgetType_Id,BudgetType_Name) values ('1','งบประมาณแผ่นดิน'),"
    "('2','งบเงินรายได้'),('4','โครงการพิเศษ')",
    "insert into mis.Department (Dep_Id,Dep_Name) values ('01000','คณะครุศาสตร์'),('01001','สาขาการสอน'),"
    "('01002','สาขาจิตวิทยา'),('02000','คณะวิทยาศาสตร์'),('02001',' ภาควิชาเคมี '),('03001','สำนักงานอธิการบดี')",
    "insert into mis.Strategic (Strategic_Id,Strategic_Name) values ('01','ผลิตบัณฑิต'),('02','วิจัย')",
    "insert into mis.Goals (Strategic_Id,Goals_Id,Goals_Name) values ('01','1','เป้า ก')",
    "insert into mis.Tactic (Tactic_Id,Tactic_Name) values ('0101','กลยุทธ์ ก')",
    "insert into mis.PlanType (PlanType_Id,PlanType_Name) values ('01','แผนงานจัดการศึกษา'),('02','แผนงานวิจัย')",
    "insert into mis.PlanSubType (PlanSubType_Id,PlanSubType_Name) values ('010','ผลผลิตบัณฑิต'),"
    "('011','ผลผลิตวิจัยเพื่อการศึกษา'),('020','ผลผลิตงานวิจัย')",
    "insert into mis.ProjectType (ProjectType_Id,ProjectType_Name) values ('01010','โครงการพัฒนาครู'),"
    "('01011','โครงการห้องเรียน')",
    "insert into mis.ProjectJobs (Project_Id,Project_name,Strategic_id,Goals_id,Tactic_id,kpi_id,PlanType_id,"
    "PlanSubType_id,ProjectType_id,Dep_id,P_WorkLocation,P_Author,CHK) values "
    "('620001','อบรมครู','01','1','0101','K001','01','010','01010','01001','หอประชุม','สมชาย ใจดี',' '),"
    "('620002','สัมมนาจิตวิทยา','01','1','0101','K001','01','010','01010','01002',NULL,NULL,' '),"
    "('620003','ห้องเรียนอัจฉริยะ','01','1','0101','K002','01','011','01011','01001',NULL,NULL,''),"
    "('620004','วิจัยสารเคมี','02','1','','','02','020','02010','02001',NULL,NULL,' '),"
    "('620005','โครงการยกเลิก','01','1','0101','K001','01','010','01010','01001',NULL,NULL,'x'),"
    "('620006','ยกเลิกใหญ่','01','1','0101','K001','01','010','01010','01001',NULL,NULL,'X'),"
    "('620007','บริการชุมชน','00','','','','02','020','02010','03001',NULL,NULL,' ')",
    "insert into mis.ProjectACT (Project_id,Act_no,Act_name,BudgetType_id,BAmount1,BAmount2,BAmount3,BAmount4,"
    "BAmount5,BAmount6,BAmount7,BAmount8,BAmount9,BA4_2,BT_Amt1,BT_Amt4,Detail,GPaid) values "
    "('620001',1,'อบรมเชิงปฏิบัติการ','1',1000,0,200,300,50,0,0,0,0,'0',500,1050,'รายละเอียด 1','4'),"
    "('620001',2,'จัดซื้อสื่อ','1',0,400,0,100,0,0,0,0,0,'1',0,500,NULL,'0'),"
    "('620001',3,'ค่าตอบแทนวิทยากร','2',0,0,0,0,0,700,0,0,0,'0',0,700,NULL,'0'),"
    "('620002',1,'สัมมนา','1',0,0,0,60,0,0,250,0,0,'2',0,310,NULL,'5'),"
    "('620003',1,'ติดตั้งอุปกรณ์','1',0,0,0,0,0,0,0,80,20,'0',0,100,NULL,'0'),"
    "('620003',2,'อบรมการใช้งาน','1',12.34,0,0,0,0,0,0,0,0,'0',0,12.34,NULL,'4'),"
    "('620004',1,'ทดลอง','1',5000,0,0,0,0,0,0,0,0,'0',0,5000,NULL,'1'),"
    "('620004',2,'วิเคราะห์ผล','1',0,600,0,0,0,0,0,0,0,'0',0,600,NULL,'4'),"
    "('620004',3,'เผยแพร่ผลงาน','4',0,0,900,0,0,0,0,0,0,'0',0,900,NULL,'0'),"
    "('620005',1,'ยกเลิก','1',99999,0,0,0,0,0,0,0,0,'0',0,0,NULL,'4'),"
    "('620006',1,'ยกเลิก','1',88888,0,0,0,0,0,0,0,0,'0',0,0,NULL,'0'),"
    "('620007',1,'ลงพื้นที่','1',0,0,0,0,40,0,0,0,0,'0',0,40,NULL,'0'),"
    "('620007',2,'ประชุมชุมชน','2',0,0,0,0,0,0,0,0,30,'0',0,30,NULL,'0'),"
    "('629999',1,'ไม่มีโครงการ','1',77777,0,0,0,0,0,0,0,0,'0',0,0,NULL,'0')",
};

ReportYearSetup setup()
{
    ReportYearSetup s;
    s.rows(QStringLiteral("DB_MIS2"), kRows);
    // The apostrophe puts a quote character into every path built from reportFolder().
    s.folder = QStringLiteral("report's folder");
    // Only IBGReport4 is copied into the folder, and its marker sits in row 26, below the prepared
    // rows.
    s.templates.insert(QStringLiteral("IBGReport4"), RequestActivities::markerRow());
    s.markerColumn = RequestActivities::markerColumn();
    return s;
}

// Columns 1-15 are compared: the name columns 1-4, the nine sums in 5-13, the expense mark in 14,
// and one more column that must stay empty.
constexpr int kLastColumn = 15;

// Holds the instance that shared() returns, and release() gives it up.
KeptYear<RequestActivities> g_kept;

} // namespace

RequestActivities::RequestActivities(budgetdb::TestDb::Backend backend)
    : ReportYear(backend, setup())
{
}

RequestActivities &RequestActivities::shared(budgetdb::TestDb::Backend backend)
{
    return g_kept.of(backend);
}

void RequestActivities::release()
{
    g_kept.release();
}

// The text goes through the base class's text() before the sums are written into the same row.
void ExpectedSummary::header(int row, int column, const QString &text, const QVector<double> &values)
{
    ExpectedCells::text(row, column, text);
    sums(row, values);
}

void ExpectedSummary::sums(int row, const QVector<double> &values)
{
    // Value i goes to column 5 + i. The total lands in column 5 and the ninth value (B9) in column
    // 13. A shorter vector leaves the later columns unset.
    for (int i = 0; i < values.size(); ++i)
        number(row, 5 + i, values.at(i));
}

QString ExpectedSummary::compare(const SheetImage &image) const
{
    Rules rules;
    rules.lastColumn = kLastColumn;
    // Amounts are rounded to the satang, so 12.34 stays 12.34 and does not drift through
    // floating-point sums.
    rules.numbers = Numbers::Satang;
    return compareRows(image, rules);
}

QString ExpectedSummary::compare(const QString &path, int markerRow) const
{
    Rules rules;
    rules.lastColumn = kLastColumn;
    // One row past the last given row is also checked, so a stray row written below the table
    // shows as a difference.
    rules.lastRow = lastRow() + 1;
    // Row 8 is the first header row. The grand total sits in row 7, among the template rows, where
    // only the given cells are checked.
    rules.templateRows = 8;
    rules.numbers = Numbers::Satang;
    rules.markerRow = markerRow;
    rules.markerColumn = RequestActivities::markerColumn();
    rules.markerText = RequestActivities::markerText();
    return compareWorkbook(path, rules);
}
