#pragma once
// TransactionGuard: an explicit transaction on a connection object
// (DbComponent::beginTransaction) for the length of a scope. The constructor
// begins it; the destructor rolls it back unless commit() succeeded, so that
// every early return of a save leaves nothing half-written.
//
//     DB_MIS1 db;
//     dbaccess::TransactionGuard tx(db);
//     if (!tx.begun())
//         return failed;
//     ... reads and the statement batch (SQLEXECUTERUNAUTO) ...
//     if (!tx.commit())
//         switch (tx.lostOutcome(rowsCheck)) { ... } // what became of a failed commit
//
// A commit whose answer is lost is told from the transaction itself, never
// from rows another transaction may have written since: on PostgreSQL the
// guard reads the transaction's id inside it, together with the start time
// of the server that handed it out (readServerId(), or the caller's own
// statement reads both with serverMarkColumns() and hands them over with
// takeServerMarks()), and once the server session that held it is gone
// (DbComponent::CommitLoss::Settled) asks the server on a fresh connection
// of the same name what became of that id (txid_status()). A server that
// restarted after a crash hands out again the ids whose work never reached
// its disk: a "committed" from a later run of the server may be another
// transaction's. Where no id tells it, the caller's own look-up of what it
// wrote decides.
//
// A batch or list run that fails inside the transaction has ended it already
// (dbcomponent.h); the guard's rollback then does nothing more.
#include "foundation/dbaccess/dbcomponent.h"

#include <functional>

namespace dbaccess {

class TransactionGuard
{
public:
    explicit TransactionGuard(DbComponent &db);
    ~TransactionGuard();
    TransactionGuard(const TransactionGuard &) = delete;
    TransactionGuard &operator=(const TransactionGuard &) = delete;

    bool begun() const { return m_begun; }
    // Commits; false when the transaction was not begun, is over already, or
    // the commit failed.
    bool commit();
    // Rolls back now, unless the transaction is over already.
    void rollback();
    // When commit() answered false: what is known of it (DbComponent::commitLoss).
    DbComponent::CommitLoss loss() const;

    // PostgreSQL: reads the transaction's id (txid_current()) and the
    // server's start time (pg_postmaster_start_time()) inside it, in one
    // round trip; false when the read failed (on PostgreSQL the transaction
    // is then over). Other databases have no such id: true, and nothing is
    // read.
    bool readServerId();
    // PostgreSQL: the same columns for a statement of the caller's own
    // (", txid_current() as txid, ... as server_run"), to add to its select
    // list or RETURNING clause; takeServerMarks() takes them from row 0 of
    // the connection's held result. Empty elsewhere, where
    // takeServerMarks() takes nothing.
    QString serverMarkColumns() const;
    void takeServerMarks();

    // What became of the transaction when commit() answered false:
    //   NotCommitted  refused or rolled back: nothing of it is stored;
    //   Committed     its answer was lost, but it is stored;
    //   NotKnown      its answer was lost and nothing can tell.
    enum class Outcome { NotCommitted, Committed, NotKnown };
    // The caller's own look-up of what the transaction wrote, on a fresh
    // connection: Committed when the rows hold what it wrote, NotCommitted
    // only when it is certain that they do not, else NotKnown.
    using RowsCheck = std::function<Outcome()>;
    // A lost answer is settled in this order:
    //   - the session that held the transaction is over (CommitLoss::
    //     Settled) and the id was read: the server's record of the id, asked
    //     on a fresh connection at each call: committed, Committed; aborted,
    //     NotCommitted; an id it no longer knows, or no answer, NotKnown.
    //     Where the server has started again since the id was read, the id
    //     may have gone to another transaction, and a COMMIT that did not
    //     reach the disk before the restart is not stored: anything but
    //     aborted is asked of `rows`;
    //   - the session is over and no id was read (a database without one):
    //     `rows`;
    //   - the session could not be ended (CommitLoss::Open: a COMMIT still
    //     on its way may store it later): on PostgreSQL, where that means
    //     that no fresh connection reached the server, NotKnown; elsewhere
    //     `rows`, of which only Committed counts, anything else NotKnown.
    // Without `rows`, each of its cases is NotKnown.
    Outcome lostOutcome(const RowsCheck &rows = {}) const;

private:
    DbComponent &m_db;
    bool m_begun = false;
    bool m_done = false;
    bool m_faultLost = false;
    qint64 m_serverId = 0; // 0: none read
    QString m_serverRun;   // the server's start time, read with the id
};

// For databases without such ids: how many rows of `table` hold every value
// of `values` (a column and the value an insert bound to it, NULL as NULL),
// read on `db`; -1 when the read failed or `values` is empty. The column
// names come from the program's own statements, never from input.
int rowsHolding(DbComponent &db, const QString &table, const QList<QPair<QString, Value>> &values);

namespace testing {
// A fault for tests: while set, it runs in place of a guarded transaction's
// commit and its answer is taken as the commit's (the hook may commit or roll
// back the connection's transaction itself, then answer false to act as a
// lost answer, which loss() reports as Settled). An empty function removes it.
void setCommitFault(std::function<bool(DbComponent &db)> fault);
} // namespace testing

} // namespace dbaccess
