#pragma once
// SQL texts that several disbursement reports read through the connection of
// their run. They carry no year condition: the connection picks the year.
#include "foundation/dbaccess/dialect.h"

#include <QString>

namespace reportsql {

// Faculties: the two-character faculty id and the faculty's name, from the
// departments whose id ends in "000" (and in "00 " for the reports that take
// that form too).
inline const QString kFacultiesWithBlankIds = QStringLiteral(
    "select left(dep_id,2) as dep_id,dep_name from mis.Department where (dep_id like '%000' or dep_id like '%00 ')");
inline const QString kFaculties = QStringLiteral(
    "select left(dep_id,2) as dep_id,dep_name from mis.Department where dep_id like '%000'");

// Every department that has sub-activities, in ascending id, with its name
// (none when mis.Department lacks it) and its net budget.
inline const QString kDepartments = QStringLiteral(
    "select a.dep_id,b.dep_name,sum(a.Budget_Amt+a.TransferIn_Amt-a.TransferOut_Amt) AS Balance_Amt "
    "from mis.Activity a left join mis.Department b on a.dep_id=b.dep_id group by a.dep_id,b.dep_name "
    "order by a.dep_id");

// Main activities per department: id, dep_id, budget, transfers, net, 0.00
// for the disbursed sum, name, number of sub-activities; then the order.
inline const QString kMainActivities = QStringLiteral(
    "select Left(a.act_id,8) AS ActivityType_Id,a.dep_id,sum(a.Budget_Amt) AS Budget_Amt,"
    "sum(a.TransferIn_Amt) AS TransferIn_Amt,sum(a.TransferOut_Amt) AS TransferOut_Amt,"
    "sum(a.Budget_Amt+a.TransferIn_Amt-a.TransferOut_Amt) AS Balance_Amt,0.00 AS Paid_Amt,"
    "b.ActivityType_Name,count(*) as act_count from mis.Activity a left join mis.ActivityType b "
    "on left(a.act_id,8)=b.ActivityType_id group by a.dep_id,Left(a.act_id,8),b.ActivityType_Name ");
inline const QString kByMainActivity = QStringLiteral("order by Left(a.act_id,8),a.dep_id");
inline const QString kByDepartment = QStringLiteral("order by a.dep_id,Left(a.act_id,8)");

// Disbursed sums as of a date, taken per sub-activity before the join with
// the sub-activities (for the department): the sum reads only the covering
// index of mis.ActivityPaid, and the join meets one row per sub-activity
// instead of one per disbursement. Cancelled disbursements do not count.
// Between the head and the join come the conditions on CutPaid_Date (and
// act_id); the outer select names p.act_id, a.dep_id and p.Cut_Amt.
// The cancel mark is compared against both letters.
inline const QString kPaidPerActivitySelect = QStringLiteral(
    "select Budget_Year,act_id,sum(Cut_Amt) AS Cut_Amt from mis.ActivityPaid "
    "where chk not IN ('x','X') and ");
inline const QString kPaidPerActivityFrom = QStringLiteral("from (") + kPaidPerActivitySelect;

// kPaidPerActivitySelect with its sum taken by SqlDialect::satangSum.
inline QString paidPerActivitySelect(const dbaccess::SqlDialect &sql)
{
    return QStringLiteral("select Budget_Year,act_id,") + sql.satangSum(QStringLiteral("Cut_Amt"))
        + QStringLiteral(" AS Cut_Amt from mis.ActivityPaid where chk not IN ('x','X') and ");
}

// The sums per year and sub-activity alone (year, act_id, Cut_Amt), without
// the join: kPaidPerActivitySelect, the conditions, then this.
inline const QString kPaidPerActivityGroup = QStringLiteral(" group by Budget_Year,act_id");

// The sub-activities' year, id, department and amounts, in no order, for the
// sums per main activity made in memory (mainActivitiesOf).
inline const QString kSubActivityAmounts = QStringLiteral(
    "select Budget_Year,act_id,dep_id,Budget_Amt,TransferIn_Amt,TransferOut_Amt from mis.Activity");
inline const QString kPaidPerActivityJoin = QStringLiteral(
    " group by Budget_Year,act_id) p left join mis.Activity a on a.Budget_Year=p.Budget_Year and a.act_id=p.act_id ");

// Disbursed per main activity and department up to the as-of date.
inline const QString kMainPaidHead = QStringLiteral(
    "select Left(p.act_id,8) AS ActivityType_Id,a.dep_id,sum(p.Cut_Amt) AS Paid_Amount ")
    + kPaidPerActivityFrom + QStringLiteral("CutPaid_Date<='");
inline const QString kMainPaidTail = QStringLiteral("'") + kPaidPerActivityJoin
    + QStringLiteral("group by Left(p.act_id,8),a.dep_id");

// kPaidPerActivityFrom with its sum taken by SqlDialect::satangSum.
inline QString paidPerActivityFrom(const dbaccess::SqlDialect &sql)
{
    return QStringLiteral("from (") + paidPerActivitySelect(sql);
}

// kMainActivities with its sums taken by SqlDialect::satangSum (one group per
// main activity and department: about 47,000 on the large demo year).
inline QString mainActivitiesSelect(const dbaccess::SqlDialect &sql)
{
    return QStringLiteral("select Left(a.act_id,8) AS ActivityType_Id,a.dep_id,")
        + sql.satangSum(QStringLiteral("a.Budget_Amt")) + QStringLiteral(" AS Budget_Amt,")
        + sql.satangSum(QStringLiteral("a.TransferIn_Amt")) + QStringLiteral(" AS TransferIn_Amt,")
        + sql.satangSum(QStringLiteral("a.TransferOut_Amt")) + QStringLiteral(" AS TransferOut_Amt,")
        + sql.satangSum(QStringLiteral("a.Budget_Amt+a.TransferIn_Amt-a.TransferOut_Amt"))
        + QStringLiteral(" AS Balance_Amt,0.00 AS Paid_Amt,"
                         "b.ActivityType_Name,count(*) as act_count from mis.Activity a left join mis.ActivityType b "
                         "on left(a.act_id,8)=b.ActivityType_id group by a.dep_id,Left(a.act_id,8),b.ActivityType_Name ");
}

// kMainPaidHead with its sums taken by SqlDialect::satangSum.
inline QString mainPaidHead(const dbaccess::SqlDialect &sql)
{
    return QStringLiteral("select Left(p.act_id,8) AS ActivityType_Id,a.dep_id,")
        + sql.satangSum(QStringLiteral("p.Cut_Amt")) + QStringLiteral(" AS Paid_Amount ")
        + paidPerActivityFrom(sql) + QStringLiteral("CutPaid_Date<='");
}

} // namespace reportsql
