/*
 * Defines the fixture year: kRows are the insert statements that setup hands to ReportYear for
 * DB_MIS1, along with the three report templates, and FixtureYear builds its year from them.
 * Alongside stands a reference merge of disbursed sums with their departments, keyed by
 * idDepartmentKey, against which the faster merge is compared.
 */
#include "reportfixture.h"

#include "foundation/numbers.h"

#include <QHash>

namespace {

// Run in order on DB_MIS1. The sub-activity with a NULL name, department 03001 without a
// Department row and the payment with 'X' in chk are the edge cases the header lists.
const char *const kRows[] = {
    "insert into mis.BudgetType (BudgetType_Id,BudgetType_Name,BudgetType_Stt,BudgetSubType_Id) values "
    "('1','งบประมาณแผ่นดิน','0','1'),('2','เงินรายได้','1','2'),('3','ศูนย์ฝึก','2','2')",
    "insert into mis.Department (Dep_Id,Dep_Name) values ('01000','คณะครุศาสตร์'),('01001','สาขาการสอน'),"
    "('01002','สาขาจิตวิทยา'),('02000','คณะวิทยาศาสตร์'),('02001','ภาควิชาเคมี')",
    "insert into mis.ActivityType (ActivityType_Id,ActivityType_Name) values ('10101010','กิจกรรมหลัก ก'),"
    "('20101010','กิจกรรมหลัก ข')",
    "insert into mis.PlanType (PlanType_Id,PlanType_Name) values ('01','แผนงานจัดการศึกษา')",
    "insert into mis.PlanSubType (PlanSubType_Id,PlanSubType_Name) values ('010','ผลผลิตผู้สำเร็จการศึกษา')",
    "insert into mis.ProjectType (ProjectType_Id,ProjectType_Name) values ('01010','โครงการพัฒนาครู')",
    "insert into mis.Activity (Budget_Year,Act_Id,Act_Name,Dep_Id,Fund_Id,Budget_Amt,TransferIn_Amt,"
    "TransferOut_Amt,Remark,ScheduleMonth) values "
    "('2562','101010101011','งานย่อย 1','01001','F01',1000,100,0,'ครู <b>&','000000000111'),"
    "('2562','101010201011','งานย่อย 2','01001','F01',500,0,50,'',''),"
    "('2562','101010101012','งานย่อย 3','01002','F02',2000,0,0,'',''),"
    "('2562','201010101061','งานย่อย 4','01001','F03',300,0,0,'ตำรา',''),"
    "('2562','101010101013',NULL,'02001','F01',0,0,0,'',''),"
    "('2562','201010101012','งานย่อย 6','03001','F01',400,0,0,'','')",
    "insert into mis.ActivityPaid (Budget_Year,CutPaid_No,CutPaid_Date,Act_Id,Cut_Amt,chk) values "
    "('2562','62000001','2019-05-15','101010101011',200,' '),"
    "('2562','62000002','2019-05-16','101010101011',150,' '),"
    "('2562','62000003','2019-10-01','101010101011',25,' '),"
    "('2562','62000004','2018-11-01','101010101012',300,' '),"
    "('2562','62000005','2019-03-31','101010101012',10,' '),"
    "('2562','62000006','2019-04-01','101010101012',20,' '),"
    "('2562','62000007','2019-02-01','101010101012',50,'X'),"
    "('2562','62000008','2019-01-10','201010101061',100,' '),"
    "('2562','62000009','2018-09-15','201010101012',40,' ')",
};

ReportYearSetup setup()
{
    ReportYearSetup s;
    s.rows(QStringLiteral("DB_MIS1"), kRows);
    for (const char *name : {"BGReport1", "BGReport2", "BGReport4"})
        s.templates.insert(QLatin1String(name), 12);
    s.markerColumn = FixtureYear::markerColumn();
    return s;
}

} // namespace

FixtureYear::FixtureYear(budgetdb::TestDb::Backend backend)
    : ReportYear(backend, setup())
{
}

namespace {
// A value that isEmptyValue calls empty gives the id and the second separator alone; any other
// gives the id, the first separator and the department's text. So ("101010101011", none) and
// ("101010101011", "01001") never share a key.
QString idDepartmentKey(const QString &id, const Value &dep)
{
    return isEmptyValue(dep) ? id + QLatin1Char('\x02') : id + QLatin1Char('\x01') + QZ_ASSTRING(dep);
}
} // namespace

QString keyOfIdAndDepartment(const Row &row)
{
    return idDepartmentKey(textAt(row, 0), row.value(1));
}

QString keyOfIdAndDepartmentUpper(const Row &row)
{
    return idDepartmentKey(caseBlindCode(textAt(row, 0)), row.value(1));
}

RowSet disbursedWithDepartments(const RowSet &sums, const RowSet &subs, int yearAt, int idAt, int depAt)
{
    // For each sum row, the index of its sub-activity in subs, or a negative number when none
    // matches.
    const QVector<int> subOf = subActivityOf(sums, subs, yearAt, idAt);
    RowSet groups;
    QVector<Amount> totals;
    QHash<QString, int> groupOf;
    for (int k = 0; k < sums.size(); ++k) {
        const Row &s = sums.at(k);
        const Value dep = subOf.at(k) < 0 ? Value() : subs.at(subOf.at(k)).value(depAt);
        const QString key = idDepartmentKey(textAt(s, 1), dep);
        // A new key appends its group and a zero total at the same index, so groups keep the order
        // in which each key first appears.
        auto it = groupOf.find(key);
        if (it == groupOf.end()) {
            it = groupOf.insert(key, int(groups.size()));
            groups.append(Row{s.value(1), dep, Value()});
            totals.append(Amount());
        }
        // E.g. two sum rows for the same id and department, 200 and 150, add up to one group of
        // 350.
        totals[*it] += amountAt(s, 2);
    }
    // The amounts go into field 2 only after every row has been summed, converted to Value.
    for (int i = 0; i < groups.size(); ++i)
        groups[i][2] = totals.at(i).toValue();
    return groups;
}
