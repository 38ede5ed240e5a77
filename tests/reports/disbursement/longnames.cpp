/*
 * Builds the long-name plans that longnames.h describes by running insert and update statements on
 * DB_MIS1 through the year's database. addPlan and addNameKinds both first name the department and
 * the six main activities through addDepartment. They then insert sub-activities numbered from
 * kFirstRow through addSubActivity, which derives each id from the row's number; they differ only
 * in where the names come from (subActivityName or nameKinds()). addDemoPlan works on its own on a
 * demo database, with main activities <t>0110101 and an id scheme of its own. Each returns false
 * at the first failed statement, leaving the rows already written in place.
 */
#include "longnames.h"

#include "reportfixture.h"

#include "db/testing/testdb.h"

#include <QStringList>

namespace longnames {

namespace {

// The five phrases that subActivityName cycles through and that the 200-character runs are cut
// from; both take them by index, so their order fixes every generated name.
const QStringList kPhrases = {
    QStringLiteral("โครงการพัฒนาศักยภาพบุคลากรด้านการเงินและการบัญชีของมหาวิทยาลัย"),
    QStringLiteral("จัดอบรมเชิงปฏิบัติการการจัดทำแผนปฏิบัติการและการติดตามประเมินผล"),
    QStringLiteral("ส่งเสริมการใช้ระบบสารสนเทศเพื่อการบริหารงบประมาณอย่างมีประสิทธิภาพ"),
    QStringLiteral("สนับสนุนการดำเนินงานตามพันธกิจด้านการบริการวิชาการแก่ชุมชนท้องถิ่น"),
    QStringLiteral("ปรับปรุงกระบวนการเบิกจ่ายเงินให้เป็นไปตามระเบียบและทันตามกำหนดเวลา"),
};

} // namespace

QString mainActivityName(int type)
{
    // With a one-digit type each end adds four characters, so the name has 132 + 8 = 140.
    const QString first = QStringLiteral("GA%1 ").arg(type), last = QStringLiteral(" GZ%1").arg(type);
    // 132 characters.
    const QString middle = QStringLiteral("กิจกรรมหลักด้านการบริหารจัดการงบประมาณและการเงินการคลังของมหาวิทยาลัย"
                                          "เพื่อสนับสนุนการจัดการศึกษา การวิจัยและการบริการวิชาการแก่ชุมชน");
    return first + middle + last;
}

QString subActivityName(int n)
{
    // The number of phrases, 0 to 5; e.g. n = 20 gives 2: the phrases at (20 + 0) % 5 = 0 and (20
    // + 1) % 5 = 1, joined with a blank, then " Z20".
    const int phrases = n % 6;
    const QString marker = QStringLiteral(" Z%1").arg(n);
    // For n = 24, 30, ... the five phrases run together without blanks, cut at 200 characters, so
    // the name has no break before its marker.
    if (phrases == 0)
        return kPhrases.join(QString()).left(200) + marker;
    QStringList parts;
    for (int i = 0; i < phrases; ++i)
        parts << kPhrases.at((n + i) % kPhrases.size());
    return parts.join(u' ') + marker;
}

namespace {

// The department and the names of the main activities.
bool addDepartment(FixtureYear &year, QString *error)
{
    if (!year.db().exec("DB_MIS1",
                        QStringLiteral("insert into mis.Department (Dep_Id,Dep_Name) values ('%1','งานการเงิน')")
                            .arg(kDepartment),
                        error))
        return false;
    // Types 1 and 2 already stand in the fixture as 10101010 and 20101010, so their names are
    // updated; types 3 to 6 are inserted as new rows.
    for (int type = 1; type <= 6; ++type) {
        const QString id = QString::number(type) + QStringLiteral("0101010");
        const QString sql =
            type <= 2 ? QStringLiteral("update mis.ActivityType set ActivityType_Name='%1' where ActivityType_Id='%2'")
                      : QStringLiteral("insert into mis.ActivityType (ActivityType_Name,ActivityType_Id) values ('%1','%2')");
        if (!year.db().exec("DB_MIS1", sql.arg(mainActivityName(type), id), error))
            return false;
    }
    return true;
}

// Sub-activity n, named so.
bool addSubActivity(FixtureYear &year, int n, const QString &name, QString *error)
{
    // Indexed by n % 8, so the category cycles over eight values while the type cycles over six.
    const char *const categories[] = {"11", "12", "21", "22", "31", "32", "41", "51"};
    // E.g. n = 20: type 1 + 20 % 6 = 3 and category categories[4] = "31" give 301010102031. The id
    // keeps 12 characters only while n has two digits, which holds for rows 20 to 79.
    const QString id =
        QString::number(1 + n % 6) + QStringLiteral("0101010") + QString::number(n) + QLatin1String(categories[n % 8]);
    // Only the name has its single quotes doubled; the other values are fixed or numeric. The
    // budget 1000 + n and the remark ending in n tell each row apart.
    return year.db().exec("DB_MIS1",
                          QStringLiteral("insert into mis.Activity (Budget_Year,Act_Id,Act_Name,Dep_Id,Fund_Id,Budget_Amt,"
                                         "Remark,ScheduleMonth) values ('2562','%1','%2','%3','F02',%4,'ผลผลิต %5',"
                                         "'101010101010')")
                              .arg(id, QString(name).replace(u'\'', QStringLiteral("''")), kDepartment,
                                   QString::number(1000 + n), QString::number(n)),
                          error);
}

} // namespace

bool addPlan(FixtureYear &year, int count, QString *error)
{
    if (!addDepartment(year, error))
        return false;
    // Rows kFirstRow to kFirstRow + count - 1; a failure stops the loop with the earlier rows
    // already inserted.
    for (int n = kFirstRow; n < kFirstRow + count; ++n)
        if (!addSubActivity(year, n, subActivityName(n), error))
            return false;
    return true;
}

QStringList nameKinds()
{
    return {
        kPhrases.join(QString()).left(200),
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789").repeated(4).left(120),
        QStringLiteral("Smart University โครงการพัฒนาระบบ e-Office และ e-Document เพื่อการบริหารงานแบบไร้กระดาษ "
                       "ระยะที่ 2 (2562-2564) Phase II"),
        QStringLiteral("จัดอบรม\tเชิงปฏิบัติการ\n\nการจัดทำ   แผนปฏิบัติการ  และการติดตาม\r\nประเมินผล   "),
        QStringLiteral("งานย่อย"),
        QStringLiteral("สัมมนา café ½ วัน ครั้งที่ 2/2562 ≤ 30 คน «ร่วมกับ» ศูนย์ฯ & สำนักฯ <ภาคเรียนที่ 1> "
                       "ณ ห้องประชุม 25°C"),
        QStringList(kPhrases.mid(0, 4)).join(u' '),
        kPhrases.join(u' '),
    };
}

bool addNameKinds(FixtureYear &year, QString *error)
{
    if (!addDepartment(year, error))
        return false;
    const QStringList names = nameKinds();
    // Entry i becomes sub-activity kFirstRow + i, so its type and category follow from that number
    // as in addSubActivity: the eight names land in rows 20 to 27.
    for (int i = 0; i < names.size(); ++i)
        if (!addSubActivity(year, kFirstRow + i, names.at(i), error))
            return false;
    return true;
}

bool addDemoPlan(const budgetdb::TestDb &db, int count, int firstChars, QString *error)
{
    const QString main = QStringLiteral("กิจกรรมหลักด้านการพัฒนาคุณภาพบัณฑิตและการบริการวิชาการแก่สังคมเพื่อการพัฒนาท้องถิ่น"
                                        "อย่างยั่งยืนตามยุทธศาสตร์มหาวิทยาลัยเพื่อการพัฒนาท้องถิ่น");
    const QStringList phrases = {QStringLiteral("โครงการพัฒนาศักยภาพบุคลากรสายวิชาการและสายสนับสนุน"),
                                 QStringLiteral("เพื่อเพิ่มประสิทธิภาพการบริหารจัดการงบประมาณของมหาวิทยาลัย"),
                                 QStringLiteral("ตามแผนยุทธศาสตร์การพัฒนาท้องถิ่นระยะยี่สิบปี"),
                                 QStringLiteral("และการประกันคุณภาพการศึกษาภายในระดับหลักสูตรและคณะ")};
    // insert or replace sets the six names whether or not the demo year already holds these ids.
    for (int t = 1; t <= 6; ++t)
        if (!db.exec("DB_MIS1",
                     QStringLiteral("insert or replace into mis.ActivityType (ActivityType_Id,ActivityType_Name) "
                                    "values ('%1','GA%2 %3 GZ%2')")
                         .arg(QString::number(t) + QStringLiteral("0110101"), QString::number(t), main),
                     error))
            return false;
    const char *const categories[] = {"11", "12", "21", "22", "31", "32", "41", "51"};
    for (int i = 0; i < count; ++i) {
        QString name = QStringLiteral("Y%1 งานย่อยที่ %1").arg(i);
        // Every fifth name (i = 4, 9, ...) is one unbroken run of the four phrases; the others get
        // i % 5 phrases, each after a blank, e.g. the first two for i = 2.
        if (i % 5 == 4)
            name = QStringLiteral("Y%1 ").arg(i) + phrases.join(QString());
        else
            for (int j = 0; j < i % 5; ++j)
                name += u' ' + phrases.at(j);
        // The first name is rebuilt: "Y0", then blank-joined phrase runs appended until it reaches
        // firstChars, then cut to exactly that, so with the marker it has firstChars + 3
        // characters.
        if (i == 0 && firstChars > 0) {
            name = QStringLiteral("Y0");
            while (name.size() < firstChars)
                name += u' ' + phrases.join(u' ');
            name.truncate(firstChars);
        }
        name += QStringLiteral(" Z%1").arg(i);
        QString output = QStringLiteral("ผลผลิต %1").arg(i);
        if (i % 2)
            output += QStringLiteral(" จำนวนผู้เข้าร่วมโครงการไม่น้อยกว่าร้อยละแปดสิบของเป้าหมาย");
        // E.g. i = 3: type 4, block 10 + 3 / 6 = 10 and category "22" give 401101011022. The type
        // repeats every six rows while the block rises with each six, so ids stay apart.
        const QString id = QString::number(1 + i % 6) + QStringLiteral("0110101") + QString::number(10 + i / 6)
                           + QLatin1String(categories[i % 8]);
        // The budget gets .50 appended, e.g. i = 1 gives 101234.50.
        if (!db.exec("DB_MIS1",
                     QStringLiteral("insert into mis.Activity (Budget_Year,Act_Id,Act_Name,Dep_Id,Fund_Id,Budget_Amt,Remark,"
                                    "ScheduleMonth) values ('2562','%1','%2','20004','02',%3.50,'%4','101010101010')")
                         .arg(id, name, QString::number(100000 + i * 1234), output),
                     error))
            return false;
    }
    return true;
}

} // namespace longnames
