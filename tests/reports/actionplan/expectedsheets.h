#pragma once
// The cells the action-plan summaries should write for the request fixture
// (actionplanfixture.h), worked out by hand from its activities:
//
//   a1 1200 | 300 300 300 300        a4 400 | 100 100 100 100
//   a2  500 | 100 100 200 100        a5 600 | 150 150 150 150
//   a3  800 | 200 200 200 200        a6 300.50 | 100 100 100.50 0
//   a8   50 |  50   0   0   0        (a7 belongs to a cancelled project)
//
// Every summary's grand total is 3850.50 | 1000 950 1050.50 850.
#include "expectedcells.h"

#include <QString>

namespace expected {

// Columns 9 to 13.
inline void five(ExpectedSheet &e, int row, double total, double q1, double q2, double q3, double q4)
{
    const double v[] = {total, q1, q2, q3, q4};
    for (int i = 0; i < 5; ++i)
        e.number(row, 9 + i, v[i]);
}

// The summary (strategy, plan, project, faculty, budget source, department,
// request project). allFaculties false: faculty 01 alone (a1 a2 a4 a5 a3).
ExpectedSheet strategySheet(bool allFaculties);
// The summary by budget source; with the detail column 14 (detailed form).
ExpectedSheet sourceSheet(bool detail);
// The summary by tactic and KPI.
ExpectedSheet tacticSheet();

} // namespace expected
