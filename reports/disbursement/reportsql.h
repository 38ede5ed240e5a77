#pragma once
// SQL texts that several disbursement reports read through the connection of
// their run. They carry no year condition: the connection picks the year.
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

// Disbursed per main activity and department up to the as-of date.
inline const QString kMainPaidHead = QStringLiteral(
    "select Left(act_id,8) AS ActivityType_Id,dep_id,sum(Cut_Amt) AS Paid_Amount from mis.v_ActivityPaid "
    "where CutPaid_Date<='");
inline const QString kMainPaidTail = QStringLiteral("' group by Left(act_id,8),dep_id");

} // namespace reportsql
