/*
 * Maps a budget year to its connection: the current year to DB_MIS1, any other year to DB_MIS0.
 */
#include "shell/yeardatabase.h"

#include "shell/sharedstate.h"

namespace shell {

std::unique_ptr<DB_KELD1> yearDatabase(const QString &budgetYear)
{
    if (budgetYear == state().gcCurBudgetYear)
        return std::make_unique<DB_MIS1>();
    return std::make_unique<DB_MIS0>(budgetYear.mid(2, 2));
}

} // namespace shell
