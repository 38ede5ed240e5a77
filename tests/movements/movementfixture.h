#pragma once
// Test fixture of the movement forms: the program's databases (DB_MIS1 year
// 2562, DB_MIS61 year 2561) on SQLite and, when tools/test.sh runs a server,
// on PostgreSQL, built once per test class and filled with a small hand-made
// year before every test function.
//
//     class TstX : public QObject {
//         movtest::MovementDbs m_dbs;
//         void initTestCase() { m_dbs.init(); }
//         void foo_data() { movtest::addBackendColumn(); QTest::newRow("sqlite") << "sqlite"; ... }
//         void foo() { MOVTEST_USE(m_dbs, db); ... db->scalar("DB_MIS1", "select ...") ... }
//     };
//
// The year (DB_MIS1, Budget_Year 2562):
//   sub-activity kActA  "101001010122" budget 1,000.00, allotments 600.00,
//       transfers in 200.00, out 50.00, paid 300.00 (balance 850.00), dep 01000;
//       its disbursements 62000001 (150.00, active), 62000002 (150.00, chk "A"),
//       62000003 (99.00, cancelled "X");
//   sub-activity kActB  "101001010241" budget 100,000.00, in 5,000.00,
//       out 2,000.00, paid 40,000.00 (balance 63,000.00), dep 02000, allotments 0;
//   sub-activity kActC  "301001010122" budget 0.30, dep 01000, nothing paid;
//   expense items 2201, 2202 (category 22) and 4101; store clerks SC001..SC003
//   of dep 01000 and SC004 of dep 02000; counter row {2562, CutPaid_No 41,
//   Income_No 7, Transfer_No 9}; one procurement head per table for 62000001.
// The archive (DB_MIS61, Budget_Year 2561): kActA with other amounts
// (budget 500.00, paid 100.00) and its disbursement 61000001 (100.00).
#include "db/testing/testdb.h"
#include "movements/allotment.h"
#include "movements/disbursement.h"
#include "movements/transfer.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

namespace movtest {

inline const QString kActA = QStringLiteral("101001010122");
inline const QString kActB = QStringLiteral("101001010241");
inline const QString kActC = QStringLiteral("301001010122");

// The "backend" column ("sqlite" / "postgres") of a data table.
void addBackendColumn();

class MovementDbs
{
public:
    MovementDbs();
    ~MovementDbs();
    // Builds the databases; false with *error on failure.
    bool init(QString *error);
    // The databases of a backend with the fixture rows loaded afresh and the
    // working folder set to theirs; nullptr when the backend is unavailable.
    budgetdb::TestDb *use(const QString &backend, QString *error);

private:
    std::unique_ptr<budgetdb::TestDb> m_sqlite;
    std::unique_ptr<budgetdb::TestDb> m_pg;
};

// Runs statements on a connection name; false with *error at the first failure.
bool run(const budgetdb::TestDb &db, const QString &name, const QStringList &statements, QString *error);

// A value read back as a number rounded to satang (both backends).
qint64 satang(const QVariant &v);

// A disbursement of `satang` from the sub-activity `act` in 2562, dated
// 1 June 2019, with an item, a remark, expense item 2201, store clerk SC001
// and user 00001, under the shipped limit setting.
movements::DisbursementInput disbursementInput(const QString &act, qint64 satang);

// An allotment of `satang` to `act` in 2562, dated 1 June 2019, by user
// 00001.
movements::AllotmentInput allotmentInput(const QString &act, qint64 satang);

// A transfer of `satang` from `from` to `to` in 2562, dated 15 May 2019, by
// user 00001, under the shipped limit setting.
movements::TransferInput transferInput(const QString &from, const QString &to, qint64 satang);

} // namespace movtest

// Fetches the "backend" column, loads the fixture and declares `db`; skips
// the row when the backend is unavailable.
#define MOVTEST_USE(dbs, db)                                                                 \
    QFETCH(QString, backend);                                                                \
    QString movtestError_;                                                                   \
    budgetdb::TestDb *db = (dbs).use(backend, &movtestError_);                               \
    if (!db && movtestError_.isEmpty())                                                      \
        QSKIP("PostgreSQL is not available (BUDGET_PG_HOST is not set)");                    \
    QVERIFY2(db, qPrintable(movtestError_))
