#pragma once
// The demo data set: a believable university budget year in Thai, generated
// deterministically from a seed. Scale 1 gives 250 sub-activities and about
// 2,500 movements; scale 200 gives 50,000 sub-activities and about 500,000
// movements. Every name of a person or an institution is invented.
#include "db/schema.h"

#include <QSqlDatabase>
#include <QString>

namespace budgetdb {

struct DemoOptions
{
    int scale = 1;
    quint64 seed = 2562;
    QString budgetYear = QStringLiteral("2562"); // year databases only
    // A crypto_pwhash_str hash for the demo user; empty: no Operator rows.
    QString demoUserHash;
};

struct DemoCounts
{
    qint64 subActivities = 0;
    qint64 allotments = 0;
    qint64 disbursements = 0;
    qint64 transfers = 0;
    qint64 requestActivities = 0;
    qint64 movements() const { return allotments + disbursements + transfers; }
};

// The demo user of the demo data set (demo only).
inline constexpr const char *kDemoUserId = "DEMO1";
inline constexpr const char *kDemoUserPassword = "demo1234";
inline constexpr const char *kDemoAdminPassword = "admin1234";

// Fills a freshly created database of the given kind. The schema must be
// empty of data (created by createSchema); the counter row of a year database
// is rewritten to match the generated documents. All in one transaction.
bool loadDemo(QSqlDatabase &db, Kind kind, dbconn::Dialect dialect, const DemoOptions &options,
              QString *error, DemoCounts *counts = nullptr);

// Gathers the planner's statistics after a bulk load (SQLite ANALYZE,
// PostgreSQL VACUUM ANALYZE; nothing on other databases). Without them SQLite
// walks the date index over nearly every disbursement, and PostgreSQL sorts
// the disbursements instead of reading the covering index alone. loadDemo
// calls it after its commit (outside any transaction).
bool analyze(QSqlDatabase &db, dbconn::Dialect dialect, QString *error);

} // namespace budgetdb
