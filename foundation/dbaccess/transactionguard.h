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
//         switch (tx.loss()) { ... }   // what is known of a failed commit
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

private:
    DbComponent &m_db;
    bool m_begun = false;
    bool m_done = false;
    bool m_faultLost = false;
};

namespace testing {
// A fault for tests: while set, it runs in place of a guarded transaction's
// commit and its answer is taken as the commit's (the hook may commit or roll
// back the connection's transaction itself, then answer false to act as a
// lost answer, which loss() reports as Settled). An empty function removes it.
void setCommitFault(std::function<bool(DbComponent &db)> fault);
} // namespace testing

} // namespace dbaccess
