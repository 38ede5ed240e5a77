#pragma once
// Statements that nobody waits for: each runs in a thread of its own, on a
// connection of its own, and the caller goes on at once (the removal of old
// save marks after a commit, transactionguard.h, which must never hold up
// the clerk whose save has committed).
//
// The opening keeps the connection limits (connection.h), the statement's
// answer the answer limit (answerdeadline.h); a failure is reported as any
// other (sqlerrors.h). The process waits for those under way as it ends:
// while the application object goes, before the database drivers do
// (without one, as its static objects go).
#include "foundation/dbaccess/connection.h"

#include <QString>

namespace dbconn {

// Runs sql (no values) on a new connection of spec.
void runApart(const Spec &spec, const QString &sql);

// Returns once every statement run apart so far has ended.
void waitForRunsApart();

} // namespace dbconn
