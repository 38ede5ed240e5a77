#pragma once
// For tests and figures: how many connections the PostgreSQL server has to
// the database that a connection name leads to, but the one that asks.
#include <QString>

namespace testing {

// -1 when the server cannot be asked (not PostgreSQL, not reachable).
int serverConnections(const QString &connectionName, const QString &workdir = QString());

} // namespace testing
