#pragma once
// The action-plan summary by tactic and KPI ("IBGReport8.xls",
// FORMIBGREPORT82): the request activities summed under five nested groups,
// each with a header row that receives the group's five sums when it closes;
// the request project is the lowest row, activities write none:
//
//   level  group             key                    column  header text
//   1      strategy          Strategic_Id           2       GETSTRATEGIC
//   2      tactic            Tactic_Id              3       GETTACTIC, with the
//                                                           KPI caption row
//                                                           (GETKPI) above it
//   3      faculty           first two of Dep_Id    4       faculty name
//   4      budget source     BG_Type                5       budget-source name
//   5      request project   Project_Id             6       "id name"
//
// The KPI caption row shows the KPI of the request project that opens the
// tactic group and carries no sums. Captions come from the tactics (with
// their strategy's name) and the KPIs, read through the same connection; a
// caption without its row is " ".
#include "reports/actionplan/summaryrows.h"

namespace tacticsummary {

struct Data
{
    RowSet tactics; // Tactic_Id, Tactic_Name, Strategic_name
    RowSet kpis;    // kpi_id, kpi_name, by kpi_id
    RowSet rows;    // the request activities (fields())
};

const QStringList &fields();
inline const QString kTactics = QStringLiteral(
    "select a.Tactic_Id,a.Tactic_Name,b.Strategic_name from mis.Tactic a left join mis.Strategic b "
    "on Left(Tactic_id,2)=b.Strategic_id");
inline const QString kKpis = QStringLiteral("select kpi_id,kpi_name from mis.KPI1 order by kpi_id ");
QString query(const QString &departmentValue);
Data read(ReportRun &run, const QString &departmentValue);

// "ยุทธศาสตร์ : " + the strategy name of the first tactic whose id begins
// with the strategy id (its first two characters equal to it); " " when none.
QString GETSTRATEGIC(const QString &strategyId, const RowSet &tactics);
// "ตัวชี้วัด : " + the name of the first KPI of that id; " " when none.
QString GETKPI(const QString &kpiId, const RowSet &kpis);
// "กลยุทธ์ : " + the name of the first tactic of that id; " " when none.
QString GETTACTIC(const QString &tacticId, const RowSet &tactics);

actionplan::Layout rows(const Data &data);

} // namespace tacticsummary
