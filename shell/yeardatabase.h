#pragma once
// Which database holds a budget year, the one rule for every form and report
// that reads or writes a year's figures:
//   - the current budget year (gcCurBudgetYear, compared as text, exactly)
//     lives in the main database, a DB_MIS1 object;
//   - any other year lives in its own database, a DB_MIS0 object for
//     characters 3-4 of the year ("61" for "2561", connection DB_MIS61).
//
//     std::unique_ptr<DB_KELD1> db = shell::yearDatabase(g.gcBudgetYear);
#include "foundation/dbaccess/db_keld1.h"

#include <QString>
#include <memory>

namespace shell {

// A new connection object for the year's database (connected at creation).
std::unique_ptr<DB_KELD1> yearDatabase(const QString &budgetYear);

} // namespace shell
