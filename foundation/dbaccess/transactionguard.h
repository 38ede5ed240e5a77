#pragma once
// TransactionGuard: an explicit transaction on a connection object
// (DbComponent::beginTransaction) for the length of a scope. The constructor
// begins it; the destructor rolls it back unless commit() succeeded, so that
// every early return of a save leaves nothing half-written.
//
//     DB_MIS1 db;
//     dbaccess::TransactionGuard tx(db, markRefused);
//     if (!tx.begun() || !tx.writeMark())
//         return failed;
//     ... reads and the statement batch (SQLEXECUTERUNAUTO) ...
//     if (!tx.commit())
//         switch (tx.lostOutcome()) { ... } // what became of a failed commit
//
// with the whole run inside dbaccess::runGuarded (below), so that a save
// whose mark was refused runs once more without one.
//
// A commit whose answer is lost is told from a mark that the transaction
// wrote itself, never from what the server remembers of transaction ids (a
// server that recovers from a crash hands the ids of lost work out again)
// nor from rows that another transaction may have written since. The mark
// is a row of mis.SaveMark under a token of 128 random bits made here,
// written inside the transaction (writeMark(), or through Qt's PostgreSQL
// driver with the caller's own first statement: selectKeptMarked()), so
// that it is stored exactly when the transaction is. Once the server session that held the
// transaction is gone (DbComponent::CommitLoss::Settled), a fresh
// connection of the same name looks the token up: there, the transaction
// is stored; not there, it is not, and nothing can store it any more.
//
// A database made before the mark table (not yet brought up to date by
// `budgetdb upgrade`), or whose table this login may not write and read,
// gets no mark: its transactions run as before, and a lost answer is not
// known. Whether the table is there is asked before the BEGIN, once per
// connection name and process while it is (each guarded transaction asks
// while it is not), its answer waited for within the answer limit
// (DbComponent::QuickAnswers); the program's log says so once each time a database
// is found saving without marks. A mark that the database refuses while
// the program runs (the rights on the table taken away, the table gone)
// never fails the save: the statement that carried it failed for another
// reason than a lock or the connection, and the table is found unusable
// when asked again after the rollback; the save, of which nothing is
// stored, then runs once more without a mark (runGuarded).
//
// Marks are asked about only while a lost answer is being settled, within
// the answer and connection limits of that one call: the fresh connection
// opens within the connection limits, and the look-up's answer is waited
// for within the answer limit. After a commit, marks older than a day (by
// the database's clock) are removed at most once per connection name and
// process every few hours, in a thread of its own on a connection of its
// own, so that the caller never waits for it (dbconn::runApart(),
// apart.h).
//
// A batch or list run that fails inside the transaction has ended it already
// (dbcomponent.h); the guard's rollback then does nothing more.
#include "foundation/dbaccess/dbcomponent.h"

#include <functional>

namespace dbaccess {

// What became of a transaction whose commit was asked for (also of a save
// that runs one):
//   Stored     it is committed;
//   NotStored  refused or rolled back: nothing of it is stored, and nothing
//              can store it any more;
//   NotKnown   its answer was lost and nothing can tell.
enum class Outcome { Stored, NotStored, NotKnown };

class TransactionGuard
{
public:
    // markRefused (when given) is set once the transaction failed on its
    // mark for want of the table or of the rights on it (see above).
    explicit TransactionGuard(DbComponent &db, bool *markRefused = nullptr);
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

    // Writes the transaction's mark: an INSERT of its own, through the
    // connection's statement batch (call it with nothing queued there).
    // Nothing is written where the mark went with an earlier statement
    // (selectKeptMarked()) or the database has no mark table. False when the
    // transaction is not open or the INSERT failed (the transaction is then
    // over).
    bool writeMark();
    // The caller's first statement (an UPDATE, INSERT or DELETE with
    // RETURNING), run as DbComponent::selectKept runs it, with the mark
    // where it costs no round trip: through Qt's PostgreSQL driver, where
    // the mark table is there, the mark's INSERT goes in front of it as a
    // data-modifying WITH (the token bound first), and the mark counts as
    // written from then on (should the statement fail, so does the
    // transaction). Elsewhere the statement runs as it is, and writeMark()
    // writes the mark: ODBC drivers may wrap a statement that begins with
    // WITH as a query of rows (psqlODBC's UseDeclareFetch makes it a
    // cursor's, which PostgreSQL refuses for a data-modifying WITH).
    // Answers selectKept's answer; -1 also when the transaction is not open.
    int selectKeptMarked(const QString &statement, const QVariantList &values);
    // What became of the transaction when commit() answered false:
    //   - refused or never sent (CommitLoss::Refused): NotStored;
    //   - the session that held it is over (CommitLoss::Settled): its mark,
    //     looked up on a fresh connection: there, Stored; not there,
    //     NotStored; a look-up that failed, or no mark written, NotKnown;
    //   - the session could not be ended (CommitLoss::Open: a COMMIT still
    //     on its way may store it later): NotKnown, unless the mark is
    //     there already (Stored). PostgreSQL is not asked: the session
    //     stayed because no fresh connection reached the server.
    Outcome lostOutcome() const;
    // Commits: Stored when the commit answered, else lostOutcome().
    Outcome commitOutcome() { return commit() ? Outcome::Stored : lostOutcome(); }

private:
    enum class Mark { Found, Missing, NotAsked };
    Mark lookUpMark() const;

    DbComponent &m_db;
    bool *m_markRefused = nullptr;
    bool m_markFailed = false; // the statement that carried the mark failed
    bool m_begun = false;
    bool m_done = false;
    bool m_faultLost = false;
    bool m_markTable = false; // the database holds the mark table
    QString m_token; // the mark's token, once one is written (the transaction holds a mark)
};

// Runs a guarded transaction, run(bool *markRefused), which hands
// markRefused to its TransactionGuard; once more, without a mark, when the
// database refused its mark (nothing of the first run is stored). Answers
// what the last run answered.
template <typename Run>
auto runGuarded(Run run)
{
    bool markRefused = false;
    auto out = run(&markRefused);
    if (markRefused)
        out = run(nullptr);
    return out;
}

namespace testing {
// A fault for tests: while set, it runs in place of a guarded transaction's
// commit and its answer is taken as the commit's (the hook may commit or roll
// back the connection's transaction itself, then answer false to act as a
// lost answer, which loss() reports as Settled). An empty function removes it.
void setCommitFault(std::function<bool(DbComponent &db)> fault);
// Whether the mark table is there is asked again of every database, and
// the old marks are removed again at the next commit (the removals under
// way have ended first: dbconn::waitForRunsApart()).
void forgetMarkTables();
} // namespace testing

} // namespace dbaccess
