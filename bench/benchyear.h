#pragma once
// The large demo year in a working folder, for the benchmark programs.
#include "benchstats.h"
#include "db/demo.h"

#include <QString>

namespace bench {

// Creates DB_MIS1 (year 2562) in workdir and loads the demo year at scale
// (the load ends with the planner's statistics). "postgres" points DB_MIS1 at
// a new database on the server of tools/pgtest.sh (BUDGET_PG_HOST ...) named
// <prefix>_<process id>. Prints one line with the counts and the load time.
bool loadYear(const QString &backend, const QString &workdir, int scale, const QString &prefix, QString *why,
              budgetdb::DemoCounts *counts = nullptr);

} // namespace bench
