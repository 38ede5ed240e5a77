#include "expectedsheets.h"

#include "actionplanfixture.h"

namespace expected {

ExpectedSheet strategySheet(bool allFaculties)
{
    // Rows in query order: a1 a2 a4 (01001, source 1), a5 (01002, source 1),
    // a3 (01001, source 2), a6 (strategy 02), a8 (strategy 03).
    ExpectedSheet e;
    // a1 opens all seven levels in rows 5-11, its row is 12; a2 row 13.
    e.text(5, 2, QStringLiteral("ยุทธศาสตร์ : ผลิตบัณฑิต"));
    e.text(6, 3, QStringLiteral("แผนงาน : แผนงานจัดการศึกษา"));
    e.text(7, 4, QStringLiteral("โครงการ : โครงการพัฒนาการสอน"));
    e.text(8, 5, QStringLiteral("คณะครุศาสตร์"));
    e.text(9, 6, QStringLiteral("งบประมาณแผ่นดิน"));
    e.text(10, 7, QStringLiteral("สาขาการสอน"));
    e.text(11, 8, QStringLiteral("620001 อบรมครู"));
    e.text(12, 8, QStringLiteral("  - 1 จัดอบรม"));
    five(e, 12, 1200, 300, 300, 300, 300);
    e.text(13, 8, QStringLiteral("  - 2 ติดตามผล"));
    five(e, 13, 500, 100, 100, 200, 100);
    // a4: a new request project; row 11 gets a1 + a2.
    five(e, 11, 1700, 400, 400, 500, 400);
    e.text(14, 8, QStringLiteral("620002 ค่ายวิชาการ"));
    e.text(15, 8, QStringLiteral("  - 1 ค่ายวิชาการ"));
    five(e, 15, 400, 100, 100, 100, 100);
    // a5: a new department; row 10 gets a1 + a2 + a4, row 14 a4.
    five(e, 10, 2100, 500, 500, 600, 500);
    five(e, 14, 400, 100, 100, 100, 100);
    e.text(16, 7, QStringLiteral("สาขาจิตวิทยา"));
    e.text(17, 8, QStringLiteral("620004 สัมมนาจิตวิทยา"));
    e.text(18, 8, QStringLiteral("  - 1 สัมมนา"));
    five(e, 18, 600, 150, 150, 150, 150);
    // a3: budget source 2 within the faculty; row 9 gets a1 a2 a4 a5, rows 16, 17 a5.
    five(e, 9, 2700, 650, 650, 750, 650);
    five(e, 16, 600, 150, 150, 150, 150);
    five(e, 17, 600, 150, 150, 150, 150);
    e.text(19, 6, QStringLiteral("งบ บกศ."));
    e.text(20, 7, QStringLiteral("สาขาการสอน"));
    e.text(21, 8, QStringLiteral("620001 อบรมครู"));
    e.text(22, 8, QStringLiteral("  - 3 จัดซื้อสื่อ"));
    five(e, 22, 800, 200, 200, 200, 200);
    // Strategy 01 closes (a6 next, or the end): rows 5-8 get a1 a2 a4 a5 a3,
    // rows 19-21 a3.
    for (int r = 5; r <= 8; ++r)
        five(e, r, 3500, 850, 850, 950, 850);
    for (int r = 19; r <= 21; ++r)
        five(e, r, 800, 200, 200, 200, 200);
    if (!allFaculties) {
        // Two empty rows, the grand total in row 25.
        e.text(25, 8, QStringLiteral("*** ยอดรวมทั้งสิ้น ***"));
        five(e, 25, 3500, 850, 850, 950, 850);
        return e;
    }
    // a6: strategy 02, budget source B has no name (column 6 stays empty).
    e.text(23, 2, QStringLiteral("ยุทธศาสตร์ : วิจัย"));
    e.text(24, 3, QStringLiteral("แผนงาน : แผนงานวิจัย"));
    e.text(25, 4, QStringLiteral("โครงการ : โครงการวิจัยท้องถิ่น"));
    e.text(26, 5, QStringLiteral("คณะวิทยาศาสตร์"));
    e.text(28, 7, QStringLiteral("ภาควิชาเคมี"));
    e.text(29, 8, QStringLiteral("620003 วิจัยชุมชน"));
    e.text(30, 8, QStringLiteral("  - 1 ลงพื้นที่"));
    five(e, 30, 300.5, 100, 100, 100.5, 0);
    for (int r = 23; r <= 29; ++r)
        five(e, r, 300.5, 100, 100, 100.5, 0);
    // a8: strategy 03 without a strategy, plan or project row: the prefixes
    // alone; no faculty and no department name.
    e.text(31, 2, QStringLiteral("ยุทธศาสตร์ : "));
    e.text(32, 3, QStringLiteral("แผนงาน : "));
    e.text(33, 4, QStringLiteral("โครงการ : "));
    e.text(35, 6, QStringLiteral("งบ บกศ."));
    e.text(37, 8, QStringLiteral("620006 งานพิเศษ"));
    e.text(38, 8, QStringLiteral("  - 1 งานไม่มีชื่อรหัส"));
    five(e, 38, 50, 50, 0, 0, 0);
    for (int r = 31; r <= 37; ++r)
        five(e, r, 50, 50, 0, 0, 0);
    e.text(41, 8, QStringLiteral("*** ยอดรวมทั้งสิ้น ***"));
    five(e, 41, 3850.5, 1000, 950, 1050.5, 850);
    return e;
}

ExpectedSheet sourceSheet(bool detail)
{
    // Rows in query order (budget source, faculty, budget type, department,
    // request project, number): a1 a2 a4 a5 (source 1), a3 a8 (source 2), a6 (B).
    ExpectedSheet e;
    e.text(5, 2, QStringLiteral("งบประมาณแผ่นดิน"));
    e.text(6, 3, QStringLiteral("คณะครุศาสตร์"));
    e.text(7, 4, QStringLiteral("เงินงบประมาณ"));
    e.text(8, 5, QStringLiteral("สาขาการสอน"));
    e.text(9, 6, QStringLiteral("620001 อบรมครู"));
    e.text(10, 8, QStringLiteral("  - 1 จัดอบรม"));
    five(e, 10, 1200, 300, 300, 300, 300);
    e.text(11, 8, QStringLiteral("  - 2 ติดตามผล"));
    five(e, 11, 500, 100, 100, 200, 100);
    five(e, 9, 1700, 400, 400, 500, 400);
    e.text(12, 6, QStringLiteral("620002 ค่ายวิชาการ"));
    e.text(13, 8, QStringLiteral("  - 1 ค่ายวิชาการ"));
    five(e, 13, 400, 100, 100, 100, 100);
    // a5: a new department.
    five(e, 8, 2100, 500, 500, 600, 500);
    five(e, 12, 400, 100, 100, 100, 100);
    e.text(14, 5, QStringLiteral("สาขาจิตวิทยา"));
    e.text(15, 6, QStringLiteral("620004 สัมมนาจิตวิทยา"));
    e.text(16, 8, QStringLiteral("  - 1 สัมมนา"));
    five(e, 16, 600, 150, 150, 150, 150);
    // a3: budget source 2; rows 5-7 get a1 a2 a4 a5, rows 14, 15 a5.
    for (int r = 5; r <= 7; ++r)
        five(e, r, 2700, 650, 650, 750, 650);
    five(e, 14, 600, 150, 150, 150, 150);
    five(e, 15, 600, 150, 150, 150, 150);
    e.text(17, 2, QStringLiteral("งบ บกศ."));
    e.text(18, 3, QStringLiteral("คณะครุศาสตร์"));
    e.text(19, 4, QStringLiteral("เงินรายได้"));
    e.text(20, 5, QStringLiteral("สาขาการสอน"));
    e.text(21, 6, QStringLiteral("620001 อบรมครู"));
    e.text(22, 8, QStringLiteral("  - 3 จัดซื้อสื่อ"));
    five(e, 22, 800, 200, 200, 200, 200);
    // a8: faculty 03 has no faculty row and 03001 no name.
    for (int r = 18; r <= 21; ++r)
        five(e, r, 800, 200, 200, 200, 200);
    e.text(24, 4, QStringLiteral("เงินรายได้"));
    e.text(26, 6, QStringLiteral("620006 งานพิเศษ"));
    e.text(27, 8, QStringLiteral("  - 1 งานไม่มีชื่อรหัส"));
    five(e, 27, 50, 50, 0, 0, 0);
    // a6: budget source B, which has no name; row 17 gets a3 + a8.
    five(e, 17, 850, 250, 200, 200, 200);
    for (int r = 23; r <= 26; ++r)
        five(e, r, 50, 50, 0, 0, 0);
    e.text(29, 3, QStringLiteral("คณะวิทยาศาสตร์"));
    e.text(30, 4, QStringLiteral("เงินบริจาค"));
    e.text(31, 5, QStringLiteral("ภาควิชาเคมี"));
    e.text(32, 6, QStringLiteral("620003 วิจัยชุมชน"));
    e.text(33, 8, QStringLiteral("  - 1 ลงพื้นที่"));
    five(e, 33, 300.5, 100, 100, 100.5, 0);
    for (int r = 28; r <= 32; ++r)
        five(e, r, 300.5, 100, 100, 100.5, 0);
    e.text(36, 8, QStringLiteral("*** ยอดรวมทั้งสิ้น ***"));
    five(e, 36, 3850.5, 1000, 950, 1050.5, 850);
    if (detail) {
        // a5 (NULL) and a3 (empty text) leave their rows 16 and 22 empty.
        e.text(10, 14, ActionPlanFixture::richDetailText());
        e.text(11, 14, ActionPlanFixture::plainDetail());
        e.text(13, 14, ActionPlanFixture::richDetailText());
        e.text(27, 14, ActionPlanFixture::unicodeDetailText());
        e.text(33, 14, ActionPlanFixture::otherPlainDetail());
    }
    return e;
}

ExpectedSheet tacticSheet()
{
    // Rows in query order (tactic, faculty, budget source, budget type,
    // request project, number): a1 a2 a4 a3 (0101), a5 (0102), a6 (0201),
    // a8 (0301). No activity rows.
    ExpectedSheet e;
    e.text(5, 2, QStringLiteral("ยุทธศาสตร์ : ผลิตบัณฑิต"));
    e.text(6, 3, QStringLiteral("ตัวชี้วัด : ร้อยละบัณฑิตมีงานทำ")); // the KPI of 620001, which opens 0101
    e.text(7, 3, QStringLiteral("กลยุทธ์ : พัฒนาหลักสูตร"));
    e.text(8, 4, QStringLiteral("คณะครุศาสตร์"));
    e.text(9, 5, QStringLiteral("งบประมาณแผ่นดิน"));
    e.text(10, 6, QStringLiteral("620001 อบรมครู"));
    // a4: a new request project; row 10 gets a1 + a2.
    five(e, 10, 1700, 400, 400, 500, 400);
    e.text(11, 6, QStringLiteral("620002 ค่ายวิชาการ"));
    // a3: budget source 2; row 9 gets a1 a2 a4, row 11 a4.
    five(e, 9, 2100, 500, 500, 600, 500);
    five(e, 11, 400, 100, 100, 100, 100);
    e.text(12, 5, QStringLiteral("งบ บกศ."));
    e.text(13, 6, QStringLiteral("620001 อบรมครู"));
    // a5: tactic 0102; rows 7, 8 get a1 a2 a4 a3, rows 12, 13 a3.
    five(e, 7, 2900, 700, 700, 800, 700);
    five(e, 8, 2900, 700, 700, 800, 700);
    five(e, 12, 800, 200, 200, 200, 200);
    five(e, 13, 800, 200, 200, 200, 200);
    e.text(14, 3, QStringLiteral("ตัวชี้วัด : ร้อยละบัณฑิตมีงานทำ"));
    e.text(15, 3, QStringLiteral("กลยุทธ์ : พัฒนาอาจารย์"));
    e.text(16, 4, QStringLiteral("คณะครุศาสตร์"));
    e.text(17, 5, QStringLiteral("งบประมาณแผ่นดิน"));
    e.text(18, 6, QStringLiteral("620004 สัมมนาจิตวิทยา"));
    // a6: strategy 02; row 5 gets a1 a2 a4 a3 a5, rows 15-18 a5.
    five(e, 5, 3500, 850, 850, 950, 850);
    for (int r = 15; r <= 18; ++r)
        five(e, r, 600, 150, 150, 150, 150);
    e.text(19, 2, QStringLiteral("ยุทธศาสตร์ : วิจัย"));
    e.text(20, 3, QStringLiteral("ตัวชี้วัด : จำนวนหลักสูตร"));
    e.text(21, 3, QStringLiteral("กลยุทธ์ : ทุนวิจัย"));
    e.text(22, 4, QStringLiteral("คณะวิทยาศาสตร์"));
    e.text(24, 6, QStringLiteral("620003 วิจัยชุมชน"));
    // a8: strategy 03, tactic 0301 and KPI K09 have no rows: " ".
    five(e, 19, 300.5, 100, 100, 100.5, 0);
    for (int r = 21; r <= 24; ++r)
        five(e, r, 300.5, 100, 100, 100.5, 0);
    e.text(25, 2, QStringLiteral(" "));
    e.text(26, 3, QStringLiteral(" "));
    e.text(27, 3, QStringLiteral(" "));
    e.text(29, 5, QStringLiteral("งบ บกศ."));
    e.text(30, 6, QStringLiteral("620006 งานพิเศษ"));
    five(e, 25, 50, 50, 0, 0, 0);
    for (int r = 27; r <= 30; ++r)
        five(e, r, 50, 50, 0, 0, 0);
    e.text(33, 8, QStringLiteral("*** ยอดรวมทั้งสิ้น ***"));
    five(e, 33, 3850.5, 1000, 950, 1050.5, 850);
    return e;
}

} // namespace expected
