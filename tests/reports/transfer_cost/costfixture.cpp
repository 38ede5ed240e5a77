/*
 * Provides the hand-made budget years and the rules for checking reports against cells worked out
 * by hand. setup() pairs the 2562 insert statements with DB_MIS1 and the 2561 ones with DB_MIS61,
 * and names six report templates. CostYear hands that setup to ReportYear. The two
 * CostCells::compare overloads turn their arguments into ExpectedCells rules. They then check
 * either a saved workbook or a SheetImage built before any workbook exists.
 */
#include "costfixture.h"

namespace {

// Each string is one multi-row insert. Lookup tables come first, then the vouchers, activities, GF
// codes, procurement heads and transfers that use their codes. The voucher heads carry the cancel
// marks ("x", "X") and the dates that the voucher items depend on.
const char *const kYear2562[] = {
    "insert into mis.BudgetType (BudgetType_Id,BudgetType_Name,BudgetType_Stt,BudgetSubType_Id) values "
    "('1','งบประมาณแผ่นดิน','0','1'),('2','รายได้','1','2'),('H','งบกลาง','0','1')",
    "insert into mis.Department (Dep_Id,Dep_Name) values ('01000','คณะครุศาสตร์'),('01001','สาขาการสอน'),"
    "('07000','คณะเทคโนโลยี'),('07001','สาขาไฟฟ้า'),('11001','งานพัสดุ')",
    "insert into mis.PlanType (PlanType_Id,PlanType_Name) values ('01','แผนงาน ก')",
    "insert into mis.PlanSubType (PlanSubType_Id,PlanSubType_Name) values ('011','ผลผลิต ก'),('012','ผลผลิต ข')",
    "insert into mis.ProjectType (ProjectType_Id,ProjectType_Name) values ('01101','โครงการ ก')",
    "insert into mis.ActivityType (ActivityType_Id,ActivityType_Name) values ('10110101','กิจกรรมหลัก ก')",
    "insert into mis.PaidSubType (PaidSubType_id,PaidSubType_name) values ('21','ค่าตอบแทน')",
    "insert into mis.gf_Account (Account_No,Account_Name) values ('1206010102','ครุภัณฑ์'),('5101010108','เงินเดือน'),"
    "('5104020105','ค่าไฟฟ้า'),('5104030207','ค่าเช่า'),('5212010199','อื่น ๆ')",
    "insert into mis.gf_Paid_GItem (PGI_ID,PGI_Name,ChkItem) values ('1101','เงินเดือน','1'),('2301','วัสดุ','0'),"
    "('3101','ครุภัณฑ์','1'),('5101','อื่น ๆ','2')",
    "insert into mis.VCPaid_Head (PaidVC_No,Paid_Date,Chk) values ('6200000001','05/01/2562',' '),"
    "('6200000002','06/01/2562',' '),('6200000003','07/01/2562','x'),('6100000001','08/09/2561',' '),"
    "('6200000005','09/01/2562',' '),('6200000006','10/01/2562',' '),('6200000007','11/01/2562','X')",
    "insert into mis.VCPaid_Item (PaidVC_No,Item_No,VC_No,CutPaid_No,Act_Id,Dep_Id,PGI_ID,Account_No,VC_Amount2) values "
    "('6200000001',1,'V1',NULL,'101101010121','01001','2301','5104020105',100.00),"
    "('6200000001',2,'V1',NULL,'Q01101010111','01001','1101','5101010108',50.00),"
    "('6200000002',1,'V2',NULL,'201201010131','07001','3101','1206010102',300.00),"
    "('6200000002',2,'V2',NULL,'201201010121','07001','2301','5104020105',25.50),"
    "('6200000002',3,'V2',NULL,'W01101010121','01001','2301','5104020105',999.00),"
    "('6200000002',4,'V2',NULL,'H01101010161','11001','5101','5104030207',40.00),"
    "('6200000002',5,'V2',NULL,'101101010111','99001','1101','5101010108',10.00),"
    "('6200000003',1,'V3',NULL,'101101010121','01001','2301','5104020105',1000.00),"
    "('6100000001',1,'V0',NULL,'101101010121','01001','2301','5104020105',7000.00),"
    "('6200000005',1,'VC1','62000101','W01101010121','01001',NULL,NULL,200.00),"
    "('6200000005',2,'VC1','62000101','W01101010121','01001',NULL,NULL,30.00),"
    "('6200000006',1,'VC2','62000101','W01101010121','01001',NULL,NULL,70.00),"
    "('6200000006',2,'VC3','62000102','W01101010121','01001',NULL,NULL,45.00),"
    "('6200000007',1,'VC4','62000102','W01101010121','01001',NULL,NULL,500.00)",
    "insert into mis.Activity (Budget_Year,Act_Id,Act_Name,Dep_Id,Fund_Id,Budget_Amt,TransferIn_Amt,TransferOut_Amt,"
    "Paid_Amt) values ('2562','101101010121','งานสอน','01001','01',1000,100,50,300),"
    "('2562','H01101010161','งานพัสดุย่อย','11001','01',500,0,0,40),"
    "('2562','201201010131','งานวิจัย','07001','02',800,0,0,0)",
    "insert into mis.gf_Activity (act_id,budget_id,fund_id,limit_amount,cut_amount,chk) values "
    "('101101010121','0662000000000001','6210001',1000,0,' '),('H01101010161','0662000000000002','6210002',500,0,' ')",
    "insert into mis.gf_Budget (budget_id,budget_name,fund_id,func_id,Budget_Amt,chk) values "
    "('0662000000000001','งบดำเนินงาน ก','6210001','06620000000001',1000,' '),"
    "('0662000000000002','งบลงทุน ข','6210002','06620000000002',500,' ')",
    "insert into mis.gf_buy_head (Budget_Year,CutPaid_No,CutPaid_Date,Act_Id,Dep_Id,Budget_Id,Chk) values "
    "('2562','62000101','2019-01-02','101101010121','01001','0662000000000001',' '),"
    "('2562','62000104','2019-01-05','101101010121','01001','-',' '),"
    "('2562','62000106','2019-01-07','Z99999999999','01001','0662999999999999',' '),"
    "('2561','61000107','2018-01-08','101101010121','01001','0662000000000001',' ')",
    "insert into mis.gf_buy2_head (Budget_Year,CutPaid_No,CutPaid_Date,Act_Id,Dep_Id,Budget_Id,Chk) values "
    "('2562','62000102','2019-01-03','101101010121','01001','0662000000000001',' '),"
    "('2562','62000105','2019-01-06','101101010121','01001','0662000000000001','X')",
    "insert into mis.gf_buy3_head (Budget_Year,CutPaid_No,CutPaid_Date,Act_Id,Dep_Id,Budget_Id,Chk) values "
    "('2562','62000103','2019-01-04','H01101010161','11001','0662000000000002',' ')",
    "insert into mis.ActivityTransfer (Budget_Year,Transfer_No,Transfer_Date,Act_Id,Act_Id2,Item,Transfer_Amt,User_ID,Chk) "
    "values ('2562','62000001','2018-10-01','101101010121','201201010131','โอนให้งานวิจัย',100,'10001',' '),"
    "('2562','62000002','2018-10-31','201201010131','101101010121','โอนคืนงานสอน',200,'10002',' '),"
    "('2562','62000003','2018-11-01','101101010121','H01101010161','โอนให้งานพัสดุ',300,'10001',' '),"
    "('2562','62000004','2018-10-15','H01101010161','101101010121','ยกเลิกแล้ว',50,'10001','x'),"
    "('2562','62000005','2018-10-20','H01101010161','Z99999999999','โอนให้กิจกรรมที่ไม่มี',75,'10001',' '),"
    "('2562','62000006','2018-09-30','101101010121','H01101010161','ก่อนช่วงวันที่',10,'10001',' ')",
};

// The 2561 database reuses department 01000 and sub-activity 101101010121 with a different
// department name and a 61.00 voucher. A report that reads the wrong year's database therefore
// shows 2562's name or sums, not "คณะครุศาสตร์ 2561" and 61.
const char *const kYear2561[] = {
    "insert into mis.Department (Dep_Id,Dep_Name) values ('01000','คณะครุศาสตร์ 2561')",
    "insert into mis.VCPaid_Head (PaidVC_No,Paid_Date,Chk) values ('6100000009','05/01/2561',' ')",
    "insert into mis.VCPaid_Item (PaidVC_No,Item_No,VC_No,CutPaid_No,Act_Id,Dep_Id,PGI_ID,Account_No,VC_Amount2) values "
    "('6100000009',1,'V9',NULL,'101101010121','01000','2301','5104020105',61.00)",
};

// Builds a fresh setup on each call, so every CostYear starts from the same rows. Rows a test adds
// or deletes afterwards do not carry into the next CostYear.
ReportYearSetup setup()
{
    ReportYearSetup s;
    s.rows(QStringLiteral("DB_MIS1"), kYear2562);
    s.rows(QStringLiteral("DB_MIS61"), kYear2561);
    // Each of the six template names is stored with the value 0. The expense tests later look for
    // copies of the FDReport templates as FDReport1_p, FDReport2_p and FDReport4_p.xlsx in the
    // report folder.
    for (const char *name : {"FDReport1", "FDReport2", "FDReport4", "BGFReport1", "TFReport1", "TFReport2"})
        s.templates.insert(QLatin1String(name), 0);
    return s;
}

} // namespace

CostYear::CostYear(budgetdb::TestDb::Backend backend)
    : ReportYear(backend, setup())
{
}

// firstRow becomes the rules' templateRows. The flat expense reports pass 5, their first detail
// row. The report by department and expense group passes 6, its first department row. lastColumn
// bounds the columns checked, for example 11 for the account category column, 9 or 12 elsewhere.
QString CostCells::compare(const QString &path, int firstRow, int lastColumn) const
{
    Rules rules;
    rules.lastColumn = lastColumn;
    rules.templateRows = firstRow;
    return compareWorkbook(path, rules);
}

// nothingBeyond makes any filled cell that the expectation does not name count as a difference.
// The image starts at row 1, so the expected cells must include the title rows. That is why
// expected(kind, false) adds the texts in rows 1 and 3, and byGroup adds its own in row 1.
QString CostCells::compare(const SheetImage &image, int lastColumn) const
{
    Rules rules;
    rules.lastColumn = lastColumn;
    rules.nothingBeyond = true;
    return compareRows(image, rules);
}
