#pragma once
// A small hand-made budget-request database (DB_MIS2) for the action-plan
// summaries, on SQLite or the PostgreSQL server of tools/test.sh, with the
// templates "IBGReport8" and "IBGReport83" in a report folder.
//
// Codes and names:
//   strategies 01 "ผลิตบัณฑิต", 02 "วิจัย" (03 has no row);
//   tactics 0101 "พัฒนาหลักสูตร", 0102 "พัฒนาอาจารย์", 0201 "ทุนวิจัย"
//   (0301 has no row); KPIs K01 "ร้อยละบัณฑิตมีงานทำ", K02 "จำนวนหลักสูตร"
//   (K09 has none); plans 01 "แผนงานจัดการศึกษา", 02 "แผนงานวิจัย"; outputs
//   010, 020; projects 01010 "โครงการพัฒนาการสอน", 02010 "โครงการวิจัยท้องถิ่น";
//   departments 01000 "คณะครุศาสตร์", 01001 "สาขาการสอน", 01002 "สาขาจิตวิทยา",
//   02000 "คณะวิทยาศาสตร์", 02001 "ภาควิชาเคมี" (03001 has neither a name nor
//   a faculty row); budget types 1 "เงินงบประมาณ", 2 "เงินรายได้",
//   B "เงินบริจาค".
//
// Request projects (strategy, tactic, KPI, plan, output, project, department):
//   620001 "อบรมครู"          01 0101 K01 01 010 01010 01001
//   620002 "ค่ายวิชาการ"       01 0101 K02 01 010 01010 01001
//   620003 "วิจัยชุมชน"        02 0201 K02 02 020 02010 02001
//   620004 "สัมมนาจิตวิทยา"    01 0102 K01 01 010 01010 01002
//   620005 "ยกเลิกแล้ว"        cancelled (chk "X")
//   620006 "งานพิเศษ"          03 0301 K09 03 030 03010 03001
//
// Request activities (project, number, name, budget type; BTotal and the
// quarter plans BT_Amt1-4; the detail):
//   a1 620001 1 "จัดอบรม"        1  1200 = 1000 + 200   300 300 300 300    rich text, two paragraphs
//   a2 620001 2 "ติดตามผล "      1   500                100 100 200 100    plain text
//   a3 620001 3 "จัดซื้อสื่อ"      2   800                200 200 200 200    empty text
//   a4 620002 1 "ค่ายวิชาการ"     1   400                100 100 100 100    the same rich text as a1
//   a5 620004 1 "สัมมนา"         1   600                150 150 150 150    none (NULL)
//   a6 620003 1 "ลงพื้นที่"       B   300.50             100 100 100.50 0   plain text
//   a7 620005 1 "ไม่นับ"          1   999 (its project is cancelled: never listed)
//   a8 620006 1 "งานไม่มีชื่อรหัส"   2    50                 50   0   0   0    rich text with \u escapes
#include "reportyear.h"

#include <QString>
#include <QStringList>

class ActionPlanFixture : public ReportYear
{
public:
    explicit ActionPlanFixture(budgetdb::TestDb::Backend backend);

    // Keeps only the request activities whose names are given.
    bool keepOnly(const QStringList &activityNames);

    // Each template has the marker text "END" in column 26 of row 41, the
    // first row below its prepared rows, so that a test can follow the rows
    // inserted and deleted above it.
    static constexpr int kMarkerRow = 41;

    // The details as stored, and as shown.
    static QString richDetail();     // a1, a4
    static QString richDetailText(); // "จัดอบรม\nร่วม 20 คน"
    static QString plainDetail();    // a2
    static QString unicodeDetail();  // a8
    static QString unicodeDetailText(); // "งาน"
    static QString otherPlainDetail(); // a6
};
