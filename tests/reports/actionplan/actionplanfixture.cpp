/*
 * Builds the action-plan fixture on top of ReportYear. setup() hands kRows for DB_MIS2, the
 * setDetails step and the marker row of both templates to the base class. setDetails then stores
 * the activity details through bound parameters, because some are rich text. keepOnly lets a test
 * trim activities afterwards, and the static functions give each detail both as stored and as the
 * reports are expected to show it.
 */
#include "actionplanfixture.h"

#include "foundation/dbaccess/connection.h"
#include "foundation/sqltext.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

namespace {

// The statements run in the order listed. Codes 03, 0301, K09, 030, 03010 and 03001 used by
// project 620006 have no rows in their tables, and 620005 is marked 'X' in CHK. The final update
// gives 'จัดซื้อสื่อ' an empty Detail, while 'สัมมนา' is never touched and keeps NULL.
const char *const kRows[] = {
    "insert into mis.Strategic (Strategic_Id,Strategic_Name) values ('01','ผลิตบัณฑิต'),('02','วิจัย')",
    "insert into mis.Tactic (Tactic_Id,Tactic_Name) values ('0101','พัฒนาหลักสูตร'),('0102','พัฒนาอาจารย์'),"
    "('0201','ทุนวิจัย')",
    "insert into mis.KPI1 (kpi_id,kpi_name) values ('K01','ร้อยละบัณฑิตมีงานทำ'),('K02','จำนวนหลักสูตร')",
    "insert into mis.PlanType (PlanType_Id,PlanType_Name) values ('01','แผนงานจัดการศึกษา'),('02','แผนงานวิจัย')",
    "insert into mis.PlanSubType (PlanSubType_Id,PlanSubType_Name) values ('010','ผลผลิตบัณฑิต'),"
    "('020','ผลผลิตงานวิจัย')",
    "insert into mis.ProjectType (ProjectType_Id,ProjectType_Name) values ('01010','โครงการพัฒนาการสอน'),"
    "('02010','โครงการวิจัยท้องถิ่น')",
    "insert into mis.Department (Dep_Id,Dep_Name) values ('01000','คณะครุศาสตร์'),('01001','สาขาการสอน'),"
    "('01002','สาขาจิตวิทยา'),('02000','คณะวิทยาศาสตร์'),('02001','ภาควิชาเคมี')",
    "insert into mis.BudgetType (BudgetType_Id,BudgetType_Name) values ('1','เงินงบประมาณ'),('2','เงินรายได้'),"
    "('B','เงินบริจาค')",
    "insert into mis.ProjectJobs (Project_Id,Project_name,Strategic_id,Goals_id,Tactic_id,kpi_id,PlanType_id,"
    "PlanSubType_id,ProjectType_id,Dep_id,CHK) values "
    "('620001','อบรมครู','01','1','0101','K01','01','010','01010','01001',' '),"
    "('620002','ค่ายวิชาการ','01','1','0101','K02','01','010','01010','01001',' '),"
    "('620003','วิจัยชุมชน','02','1','0201','K02','02','020','02010','02001',' '),"
    "('620004','สัมมนาจิตวิทยา','01','2','0102','K01','01','010','01010','01002',' '),"
    "('620005','ยกเลิกแล้ว','01','1','0101','K01','01','010','01010','01001','X'),"
    "('620006','งานพิเศษ','03','1','0301','K09','03','030','03010','03001',' ')",
    "insert into mis.ProjectACT (Project_id,Act_no,Act_name,BudgetType_id,BAmount1,BAmount2,BAmount3,BAmount5,"
    "BT_Amt1,BT_Amt2,BT_Amt3,BT_Amt4) values "
    "('620001',1,'จัดอบรม','1',1000,200,0,0,300,300,300,300),"
    "('620001',2,'ติดตามผล ','1',500,0,0,0,100,100,200,100),"
    "('620001',3,'จัดซื้อสื่อ','2',0,0,800,0,200,200,200,200),"
    "('620002',1,'ค่ายวิชาการ','1',400,0,0,0,100,100,100,100),"
    "('620004',1,'สัมมนา','1',600,0,0,0,150,150,150,150),"
    "('620003',1,'ลงพื้นที่','B',0,0,0,300.50,100,100,100.50,0),"
    "('620005',1,'ไม่นับ','1',999,0,0,0,999,0,0,0),"
    "('620006',1,'งานไม่มีชื่อรหัส','2',50,0,0,0,50,0,0,0)",
    "update mis.ProjectACT set Detail='' where Act_name='จัดซื้อสื่อ'",
};

// One prepared statement is reused for every pair, with the detail bound before the name to match
// the placeholder order. Each exec must change exactly one row, so a name that no longer matches,
// such as 'ติดตามผล ' without its trailing space, fails. The loop stops at the first failure and
// reports the query's error text after "details: ".
bool setDetails(budgetdb::TestDb &db, QString *error)
{
    const QList<QPair<QString, QVariant>> details = {
        {QStringLiteral("จัดอบรม"), ActionPlanFixture::richDetail()},
        {QStringLiteral("ติดตามผล "), ActionPlanFixture::plainDetail()},
        {QStringLiteral("ค่ายวิชาการ"), ActionPlanFixture::richDetail()},
        {QStringLiteral("ลงพื้นที่"), ActionPlanFixture::otherPlainDetail()},
        {QStringLiteral("งานไม่มีชื่อรหัส"), ActionPlanFixture::unicodeDetail()},
    };
    QSqlDatabase c = db.open(QStringLiteral("DB_MIS2"));
    bool ok = true;
    {
        // The query lives in its own block so that it is destroyed before dbconn::close releases
        // the connection.
        QSqlQuery q(c);
        ok = q.prepare(QStringLiteral("update mis.ProjectACT set Detail=? where Act_name=?"));
        for (const auto &d : details) {
            // If prepare failed, this exits before any bind.
            if (!ok)
                break;
            q.addBindValue(d.second);
            q.addBindValue(d.first);
            ok = q.exec() && q.numRowsAffected() == 1;
        }
        if (!ok)
            *error = QStringLiteral("details: ") + q.lastError().text();
    }
    dbconn::close(c);
    return ok;
}

ReportYearSetup setup()
{
    ReportYearSetup s;
    s.rows(QStringLiteral("DB_MIS2"), kRows);
    s.more = setDetails;
    // Both templates get the same marker row, 41.
    for (const char *name : {"IBGReport8", "IBGReport83"})
        s.templates.insert(QLatin1String(name), ActionPlanFixture::kMarkerRow);
    return s;
}

} // namespace

ActionPlanFixture::ActionPlanFixture(budgetdb::TestDb::Backend backend)
    : ReportYear(backend, setup())
{
}

// Each name is quoted with QZ_SQLSTRING before being joined into the not-in list, so names
// containing quotes or trailing spaces match exactly.
bool ActionPlanFixture::keepOnly(const QStringList &activityNames)
{
    QStringList quoted;
    for (const QString &n : activityNames)
        quoted << QZ_SQLSTRING(n);
    return exec(QStringLiteral("DB_MIS2"),
                QStringLiteral("delete from mis.ProjectACT where Act_name not in (%1)").arg(quoted.join(u',')));
}

// Stored for a1 and a4. The reports are expected to show it as richDetailText, with the two
// paragraphs joined by a newline.
QString ActionPlanFixture::richDetail()
{
    // "จัดอบรม" = a8 d1 b4 cd ba c3 c1, "ร่วม" = c3 e8 c7 c1, "คน" = a4 b9 in Windows-874.
    return QStringLiteral("{\\rtf1\\ansi\\ansicpg874\\deff0{\\fonttbl{\\f0\\fnil\\fcharset222 Angsana New;}}\r\n"
                          "\\viewkind4\\uc1\\pard\\lang1054\\f0\\fs28 \\'a8\\'d1\\'b4\\'cd\\'ba\\'c3\\'c1\\par\r\n"
                          "\\'c3\\'e8\\'c7\\'c1 20 \\'a4\\'b9\\par\r\n}\r\n");
}

QString ActionPlanFixture::richDetailText()
{
    return QStringLiteral("จัดอบรม\nร่วม 20 คน");
}

QString ActionPlanFixture::plainDetail()
{
    return QStringLiteral("ติดตามผลหลังอบรม");
}

QString ActionPlanFixture::unicodeDetail()
{
    // ง U+0E07 = 3591, า U+0E32 = 3634, น U+0E19 = 3609.
    return QStringLiteral("{\\rtf1\\ansi\\uc1 \\u3591?\\u3634?\\u3609?\\par}");
}

QString ActionPlanFixture::unicodeDetailText()
{
    return QStringLiteral("งาน");
}

QString ActionPlanFixture::otherPlainDetail()
{
    return QStringLiteral("ลงพื้นที่ 3 ตำบล");
}
