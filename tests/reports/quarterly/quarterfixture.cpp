/*
 * Builds the hand-made budget year used by the quarterly report tests, and the rules for comparing
 * a report's cells with hand-worked expectations. setup() gives ReportYear the insert statements
 * of kRows for DB_MIS1, the report folder and the map from template to marker row. QuarterYear
 * passes that setup on for the chosen backend. QuarterCells turns its first row and a last column
 * into rules. It then checks either an in-memory sheet image or a saved workbook, where the
 * template's marker must stand shifted by the rows the report inserted or removed.
 */
#include "quarterfixture.h"

#include <QMap>

namespace {

// Each element is one multi-row insert statement. The amounts and dates are the ones the tests'
// expected sums are traced from, so changing any value means reworking those hand-made sums.
const char *const kRows[] = {
    "insert into mis.BudgetType (BudgetType_Id,BudgetType_Name,BudgetType_Stt,BudgetSubType_Id) values "
    "('1','งบประมาณแผ่นดิน','0','1'),('2','เงินรายได้','1','2'),('3','ศูนย์ฝึก','2','2')",
    "insert into mis.Department (Dep_Id,Dep_Name) values ('01000','คณะครุศาสตร์'),('01001','สาขาการสอน'),"
    "('01002','สาขาจิตวิทยา'),('02000','คณะวิทยาศาสตร์'),('02001','ภาควิชาเคมี')",
    "insert into mis.DepType (DepType_Id,DepType_Name) values ('01','คณะครุศาสตร์'),('02','คณะวิทยาศาสตร์')",
    "insert into mis.ActivityType (ActivityType_Id,ActivityType_Name) values ('10101010','กิจกรรมหลัก ก'),"
    "('10101020','กิจกรรมหลัก ข'),('20202010','กิจกรรมหลัก ค')",
    "insert into mis.PlanType (PlanType_Id,PlanType_Name) values ('01','แผนงานจัดการศึกษา'),('02','แผนงานวิจัย')",
    "insert into mis.PlanSubType (PlanSubType_Id,PlanSubType_Name) values ('010','ผลผลิตผู้สำเร็จการศึกษา'),"
    "('020','ผลงานวิจัย')",
    "insert into mis.ProjectType (ProjectType_Id,ProjectType_Name) values ('01010','โครงการพัฒนาครู'),"
    "('02020','โครงการวิจัยเคมี')",
    "insert into mis.PaidType (PaidType_Id,PaidType_Name) values ('1','งบบุคลากร'),('2','งบดำเนินงาน')",
    "insert into mis.PaidSubType (PaidSubType_id,PaidSubType_name) values ('11','เงินเดือน'),('12','ค่าจ้าง'),"
    "('21','ค่าตอบแทน')",
    "insert into mis.fund (fund_id,fund_name) values ('F01','กองทุนการศึกษา')",
    "insert into mis.Activity (Budget_Year,Act_Id,Act_Name,Dep_Id,Fund_Id,Budget_Amt,TransferIn_Amt,"
    "TransferOut_Amt,Paid_Amt,ChangeDue_Amt,Remark,BudgetSubType,Project_Id) values "
    "('2562','101010101011','งานย่อย 1','01001','F01',1000,100,0,402,0,'หมายเหตุ 1','2','P-01'),"
    "('2562','101010102021','งานย่อย 2','01001','F01',500,0,50,60,0,'','A',' '),"
    "('2562','101010201012','งานย่อย 3','01002','F01',2000,0,50,390,0,'','0',' '),"
    "('2562','202020101011','งานย่อย 4','02001','F01',300,0,0,30,12.5,'',' ',' '),"
    "('2562','202020101021','งานย่อย 5','03001','F01',400,0,0,80,0,'',' ',' ')",
    "insert into mis.ActivityPlan (Budget_Year,Act_Id,BT_Amt1,BT_Amt2,BT_Amt3,BT_Amt4) values "
    "('2562','101010101011',300,300,300,300),('2562','101010102021',100,100,100,100),"
    "('2562','202020101011',100,100,50,50)",
    "insert into mis.ActivityPaid (Budget_Year,CutPaid_No,CutPaid_Date,Act_Id,Cut_Amt,Actual_Amt,chk) values "
    "('2562','62000001','2018-10-01','101010101011',100,90,' '),"
    "('2562','62000002','2018-12-31','101010101011',200,200,' '),"
    "('2562','62000003','2019-01-01','101010101011',50,0,' '),"
    "('2562','62000004','2019-03-31','101010201012',300,300,' '),"
    "('2562','62000005','2019-04-01','101010201012',20,0,' '),"
    "('2562','62000006','2019-06-30','101010201012',70,0,' '),"
    "('2562','62000007','2019-07-01','101010101011',40,40,' '),"
    "('2562','62000008','2019-09-30','101010102021',60,0,' '),"
    "('2562','62000009','2019-05-05','101010102021',999,999,'X'),"
    "('2562','62000010','2018-09-30','101010101011',5,0,' '),"
    "('2562','62000011','2019-10-01','101010101011',7,0,' '),"
    "('2562','62000012','2019-02-15','202020101011',30,0,' '),"
    "('2562','62000013','2019-08-01','202020101021',80,0,' '),"
    "('2562','62000014','2019-05-01','202020101011',9,9,'x')",
    "insert into mis.ActivityPaid2 (CutPaid_No,Post1_Date,Post2_Date,Post3_Date,Post6_Date) values "
    "('62000001','02/01/2562',' ',' ',' '),('62000002',' ','15/04/2562',' ',' '),('62000003',' ',' ',' ',' ')",
    "insert into mis.VCPaid_Head (PaidVC_No,Paid_Date,Chk) values ('V001','15/11/2561',' '),"
    "('V002','01/10/2561',' '),('V003','31/03/2562',' '),('V004','30/09/2562','X'),('V005','01/07/2562',' '),"
    "('V006','31/12/2561',' '),('V007','01/10/2562',' ')",
    "insert into mis.VCPaid_Item (PaidVC_No,Item_No,VC_No,CutPaid_No,Act_Id,Dep_Id,VC_Amount2) values "
    "('V001',1,'VC1','62000001','101010101011','01001',90),('V002',1,'VC2','61000099','101010101011','01001',11),"
    "('V003',1,'VC3','62000004','101010201012','01002',300),('V004',1,'VC4','62000008','101010102021','01001',60),"
    "('V005',1,'VC5','62000007','101010101011','01001',40),('V006',1,'VC6','62000002','101010101011','01001',200),"
    "('V007',1,'VC7','62000008','101010102021','01001',60)",
    "insert into mis.ActivityTransfer (Budget_Year,Transfer_No,Transfer_Date,Act_Id,Act_Id2,Transfer_Amt,Chk) values "
    "('2562','62000001','2019-02-01','101010102021','101010101011',50,' '),"
    "('2562','62000002','2019-06-15','101010201012','101010101011',50,' '),"
    "('2562','62000003','2019-03-01','101010201012','202020101011',70,'X')",
};

// Template name -> the row below its prepared rows.
const QMap<QString, int> &markerRows()
{
    // A function-local static, built on the first call and shared by setup() and markerRow().
    // BGReport9 and BGReport92 both use row 22: five rows written into 18 prepared ones put the
    // marker at 22 + (5 − 18) = 9.
    static const QMap<QString, int> rows{{QStringLiteral("BGReport7"), 16},
                                         {QStringLiteral("BGReport2"), 12},
                                         {QStringLiteral("BGReport9"), 22},
                                         {QStringLiteral("BGReport92"), 22}};
    return rows;
}

ReportYearSetup setup()
{
    ReportYearSetup s;
    // The statements are run against the database named DB_MIS1, the same name the tests use when
    // they add rows of their own.
    s.rows(QStringLiteral("DB_MIS1"), kRows);
    s.folder = QStringLiteral("quarter reports");
    s.templates = markerRows();
    // The same column constant that the workbook overload of QuarterCells::compare uses, so setup
    // and comparison look for the marker in one column.
    s.markerColumn = QuarterYear::kMarkerColumn;
    return s;
}

} // namespace

QuarterYear::QuarterYear(budgetdb::TestDb::Backend backend)
    : ReportYear(backend, setup())
{
}

int QuarterYear::markerRow(const QString &templateName)
{
    // QMap::value returns 0 for a template name missing from the map, so an unknown name gives
    // marker row 0 plus insertedRows rather than an error.
    return markerRows().value(templateName);
}

ExpectedCells::Rules QuarterCells::rules(int lastColumn) const
{
    Rules r;
    r.lastColumn = lastColumn;
    // Both the template rows and the bold range start at the first row given to the constructor;
    // for example, QuarterCells(5) sets both to 5.
    r.templateRows = m_firstRow;
    r.boldFrom = m_firstRow;
    r.numbers = Numbers::Close;
    return r;
}

QString QuarterCells::compare(const SheetImage &image, int lastColumn) const
{
    Rules r = rules(lastColumn);
    // Only the image comparison turns this on; the workbook overload keeps the default from
    // rules().
    r.nothingBeyond = true;
    return compareRows(image, r);
}

QString QuarterCells::compare(const QString &path, const QString &templateName, int lastColumn, int insertedRows) const
{
    Rules r = rules(lastColumn);
    // The marker is sought at the template's row moved by insertedRows. For example, BGReport2 by
    // output inserts 8 rows, giving 12 + 8 = 20, while a negative count moves the marker up.
    r.markerRow = QuarterYear::markerRow(templateName) + insertedRows;
    r.markerColumn = QuarterYear::kMarkerColumn;
    r.markerText = QuarterYear::markerText();
    return compareWorkbook(path, r);
}
