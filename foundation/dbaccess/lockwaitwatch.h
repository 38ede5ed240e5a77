#pragma once
// PostgreSQL: the lock waits of one transaction ended once its lock wait
// limit is spent, from a connection of its own.
//
// The server's lock_timeout bounds each wait for a lock anew: one statement
// may wait for several locks in a row (an UPDATE of a row that others wait
// for too waits for its place in their queue, then for the holder's end),
// and a statement that first ran a while may begin to wait only shortly
// before the limit is spent. The statement's own time-out cannot tell such
// waits from work: a statement that only runs long would be cut as well.
// While a LockWaitWatch lives, the process's one deadline thread
// (answerdeadline.h) waits until the transaction's limit is spent and then
// starts a thread of the watch's own; from then on, while a statement of the
// transaction runs (statementStarts() .. statementEnds()), it asks the
// server from a fresh connection whether the session waits for a lock, and
// cancels the statement only then, in one statement:
//
//     select pg_cancel_backend(pid) from pg_stat_activity
//         where pid = $1 and wait_event_type = 'Lock'
//
// and asks again every pollMs while the statement runs on without waiting.
// cancelled() tells that it cancelled the statement under way, or the last
// one, while it waited: the server's "canceling statement due to user
// request" (57014) that ends that statement is this watch's, the end of a
// lock wait, not an administrator's cancel nor a statement time-out. A
// cancel counts for that statement alone: where the lock came meanwhile,
// the cancel meets a session that no longer waits and ends nothing (the
// server drops it, or the statement goes on), and a later statement's
// 57014 is somebody else's. The watch goes on looking after a cancel.
// Nothing is opened or started before the limit is spent (a transaction
// that ends in time costs an entry in the deadline thread's list), and once
// statementEnds() or the destructor has returned, no cancel of this watch
// reaches the session (abandon(): its connection is lost).
#include "foundation/dbaccess/answerdeadline.h"
#include "foundation/dbaccess/connection.h"

#include <chrono>
#include <memory>

namespace dbconn {

class LockWaitWatch
{
public:
    // spec: the connection settings of the session (for the fresh
    // connection); pid: its server process; due: when the transaction's
    // lock wait limit is spent; answerLimitMs: the wait for each answer on
    // the fresh connection (answerdeadline.h; 0: none).
    LockWaitWatch(const Spec &spec, int pid, std::chrono::steady_clock::time_point due, int answerLimitMs);
    ~LockWaitWatch();
    LockWaitWatch(const LockWaitWatch &) = delete;
    LockWaitWatch &operator=(const LockWaitWatch &) = delete;

    // Around each statement of the transaction. statementEnds() waits for a
    // look that is under way, so that its cancel, if any, is known.
    void statementStarts();
    void statementEnds();
    // In place of statementEnds() when the session's connection was lost
    // (its server session is ended from a fresh connection next, so that no
    // cancel can reach a later statement): a look under way, held up by the
    // same server, is not waited for, neither here nor in the destructor.
    void abandon();

    // The watch cancelled the statement under way (or, between statements,
    // the last one) while it waited for a lock.
    bool cancelled() const;

    struct State;

private:
    std::shared_ptr<State> m_state;
    std::shared_ptr<Deadlines::Entry> m_due;
};

} // namespace dbconn
