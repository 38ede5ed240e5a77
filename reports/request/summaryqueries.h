#pragma once
// The SQL texts of the request summaries (FORMIBGREPORT1 to 5). They read the
// request activities (mis.ProjectACT) of the request projects
// (mis.ProjectJobs) that are not cancelled: an activity whose project row is
// missing, or whose project's chk is null, "x" or "X", drops out. Each adds
// the names its report prints through left joins (a missing name reads as
// no value) and the faculty's name (the department row "__000" of the first
// two characters of the department id) as DepType_Name.
//
// Requested amounts that the tables hold empty count as 0 in every amount and
// in BTotal, the sum of the nine requested amounts.
//
// Values chosen in a dialog enter only as quoted literals (QZ_SQLSTRING).
#include <QString>
#include <QStringList>

namespace summarysql {

// --- by budget type, department and request project (FORMIBGREPORT4/5) ---
// One row per request activity of the chosen budget type, with BAmount4
// split by BA4_2 ('0': BAmount4, '1': BAmount42; the other of the two is 0),
// ordered by budget type, department and request project. The value "1"
// keeps type '1'; any other value keeps the type equal to it.
QString byTypeSql(const QString &budgetTypeValue);
// The fields the summary reads, in this order.
const QStringList &byTypeFields();
enum ByTypeField {
    tBgType, tDepId, tDepName, tProjectId, tProjectName, tActNo, tActName, tBudgetTypeId, tBTotal,
    tDepTypeName, tBudgetTypeName, tStrategicId, tBAmount1, // ... tBAmount1 + 8 = BAmount9
    tBAmount42 = tBAmount1 + 9,
};

// --- by strategy (FORMIBGREPORT1) ---
// One row per request project, budget type, strategy and tactic of the
// activities (the strategy and tactic of the activities themselves), with
// BTotal their summed request; ordered by strategy, department and project
// (then type and tactic, so that a project's rows come in a fixed order).
QString byStrategySql();
const QStringList &byStrategyFields();
enum ByStrategyField {
    sStrategicId, sStrategicName, sDepId, sDepName, sProjectId, sProjectName, sBudgetTypeId, sBTotal,
    sDepTypeName,
};

// --- by budget source (FORMIBGREPORT2) ---
// Query A: the activities of budget type '1' (BG_Type '1'), by department and
// project; query B: every other type (BG_Type the type), by type, department
// and project; a project's activities by number. Strategy and tactic are
// those of the request project.
QString bySourceSql(bool stateBudget);
const QStringList &bySourceFields();
enum BySourceField {
    bBgType, bDepId, bDepName, bProjectId, bProjectName, bActNo, bActName, bBudgetTypeId, bBTotal,
    bDepTypeName,
};

// --- by budget source and strategy (FORMIBGREPORT3) ---
// Query A: type '1' (BG_Type '1'); query B: types '2', '4' and 'B' (BG_Type
// '2'); each by faculty, budget type and project. The strategy is the
// activity's own.
QString bySourceStrategySql(bool stateBudget);
const QStringList &bySourceStrategyFields();
enum BySourceStrategyField {
    xBgType, xDepId, xDepName, xProjectId, xProjectName, xActNo, xActName, xBudgetTypeId, xBTotal,
    xDepTypeName, xBudgetTypeName, xStrategicId,
};

} // namespace summarysql
