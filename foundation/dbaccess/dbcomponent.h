#pragma once
// DbComponent: the database component over Qt SQL (QSQLITE, QPSQL, QODBC).
//
// Each object owns one Qt connection of its own (a unique Qt connection name),
// opened by CONNECT and closed by DESTROY() or the destructor. Connection names
// resolve through foundation/dbaccess/connection.h. Every SQL text is adapted
// to the connection's dialect (dialect.h) before it is sent.
//
// A select reads its whole result forward-only into the held table 0; the
// readers then work on that copy. Values: texts as QString, whole numbers as
// qint64, other numbers as double, dates as QDate (also SQLite's date texts of
// columns declared "date"), logical as bool, NULL as an empty Value.
//
// Statement batch (GS_...) and statement list (AP_...) runs are one transaction
// each. Beyond the component's members it offers:
//   gsExpectRows(n) / apExpectRows(n)  the statement queued last must change
//                                      exactly n rows, else the run is undone
//                                      and answers 0;
//   lastRunRowCounts()                 rows changed per statement of the last run.
// Failures go to standard error and the record of sqlerrors.h.
#include "foundation/dbaccess/connection.h"
#include "foundation/dbaccess/dialect.h"
#include "foundation/dbaccess/idb_keld1.h"

#include <QList>
#include <QStringList>
#include <functional>
#include <memory>

class DbComponent : public IDB_KELD1
{
public:
    DbComponent();
    ~DbComponent() override;
    DbComponent(const DbComponent &) = delete;
    DbComponent &operator=(const DbComponent &) = delete;

    // Closes the connection and drops the held result, batch and list. The
    // object stays usable as an unconnected one: selects read as no rows and
    // runs answer -1.
    void DESTROY();

    bool isOpen() const;
    dbconn::Dialect dialect() const;
    // The SQL choices of the connection's database (dialect.h).
    dbaccess::SqlDialect sqlDialect() const { return dbaccess::SqlDialect(dialect()); }
    bool throughOdbc() const; // the connection goes through Qt's ODBC driver
    QString connectionName() const; // the name given to CONNECT

    // A select whose values are bound in order to the "?" of its text
    // (outside literals), never joined into it; otherwise as SQLSELECT: the
    // result becomes table 0, and a failure (also a count of values that
    // differs from the placeholders) answers -1 and holds no table.
    int selectBound(const QString &sql, const QVariantList &values);

    // Why the latest select of this object failed (any of its select
    // members): the driver's message, or why nothing was sent (the failure
    // that closed or never opened the connection, a text the dialect
    // refuses). Empty when it ran.
    QString selectFailure() const;

    // Drops the held result table, as the next select does. Rows taken from
    // it (DATATABLE) share their values with it until then: a reader that
    // changes its rows drops the table first and changes them without a copy.
    void releaseTable();

    // selectBound for a select that runs again and again (a save's checks):
    // on PostgreSQL prepared once per kept connection and bound, so that the
    // server plans it once. The same rows and values as selectBound.
    int selectKept(const QString &sql, const QVariantList &values);

    // A select (as selectBound without values) whose rows go to `each` one
    // by one as they are read, while they are fresh in the cache, instead of
    // into table 0 (no table is held afterwards): for large results that the
    // caller adds up rather than keeps. Answers the number of rows handed
    // over, -1 on failure; rows handed over before a failure stay handed
    // over, so a caller that gets -1 drops what it built from them.
    int selectEach(const QString &sql, const std::function<void(Row &&)> &each);

    // Queues a statement on the batch (as GS_ADDSTATEMENT) whose values are
    // bound in order to the "?" of its text, never joined into it; prepared
    // once per kept connection, also without values (a save's counter).
    void gsAddBound(const QString &sql, const QVariantList &values);

    // The connection's kept selects (selectKept, gsAddBound) are prepared
    // afresh at their next use: the schema changed under the program. Only
    // outside a transaction; nothing happens inside one.
    void forgetKeptSelects();

    // While it lives, the answers to what the component sends outside a
    // transaction are waited for within the answer limit alone
    // (dbconn::Limits::answerWaitMs), not the statement limit plus it as a
    // report's query: for small reads that must not keep a clerk waiting
    // that long (a save's question whether the mark table is there, the
    // look-up of a lost commit's mark). Only where answers are watched at
    // all (PostgreSQL; ODBC where the socket is known).
    class QuickAnswers
    {
    public:
        explicit QuickAnswers(DbComponent &db);
        ~QuickAnswers();
        QuickAnswers(const QuickAnswers &) = delete;
        QuickAnswers &operator=(const QuickAnswers &) = delete;

    private:
        DbComponent &m_db;
        bool m_before;
    };

    void gsExpectRows(int rows);
    void apExpectRows(int rows);
    QList<int> lastRunRowCounts() const;

    // An explicit transaction around several calls, for work that must read
    // and write as one (a document counter taken, figures re-read, rows
    // written). SQLite takes the write lock of the attached mis file at its
    // start (the main file is locked only if the transaction writes there,
    // so that a save of mis tables commits one file); PostgreSQL and ODBC at
    // the driver's default isolation. While it is open, selects and single statements run inside
    // it, and batch and list runs join it instead of committing on their own:
    // a run that fails or misses a row expectation rolls the whole
    // transaction back (it is then over) before it answers. DESTROY() and the
    // destructor roll back a transaction still open. No nesting: begin
    // answers false while one is open.
    //
    // SQLite: the transactions of this process on one file take their turn
    // in the order they asked (first come, first served) before they ask for
    // SQLite's write lock, waiting up to the lock wait limit (connection.h)
    // for it; selects take it together with the other reads
    // (dbconn::WriteTurn). SQLite's own busy wait polls the lock: under
    // steady load a waiting save or report could miss every moment the lock
    // was free and fail after the limit while later ones went first.
    // The lock waits of one transaction end within the lock wait limit
    // (connection.h) in all, not each on its own: before each statement the
    // database is given what is left of it (PostgreSQL: the transaction's
    // lock_timeout, set with the BEGIN and again only after a wait, and for
    // a statement that waits for several locks in a row or begins to wait
    // late, the transaction's lock wait watch, lockwaitwatch.h, which
    // cancels it once the limit is spent while it waits for a lock; a
    // statement that runs long without waiting keeps the statement limit;
    // SQLite: the busy time-out, the turn's wait included).
    // PostgreSQL: every answer of the server is waited for up to a limit of
    // our own (answerdeadline.h), prepares, the reset of a kept connection
    // and the statements of a read at one instant included: inside a
    // transaction the lock wait limit plus answerWaitMs, a BEGIN, COMMIT or
    // ROLLBACK answerWaitMs, outside one the statement limit plus
    // answerWaitMs (opening a connection: connection.h). A transaction whose
    // connection is lost that way (or breaks) has its server session ended
    // from a fresh connection before the call answers, so that its locks go
    // at once and nothing of it can commit later (see commitLoss()).
    // ODBC: the same limits where the connection's socket is known
    // (dbconn::odbcSocket): every statement's answer and the answers to
    // BEGIN, COMMIT and ROLLBACK, whatever messages the driver makes of
    // them (psqlODBC sends the BEGIN alone before a first statement with
    // parameters, and in one message with one without: "BEGIN;update
    // ..."); the driver's connection time-out is set to answerWaitMs too,
    // and statements keep the driver's query time-out besides. The
    // connection's server session (PostgreSQL, SQL Server) is read once,
    // before its first transaction (its answer within answerWaitMs), so
    // that the session of a transaction whose connection is lost can be
    // ended the same way (a transaction lost before its COMMIT was sent
    // then stores nothing).
    bool beginTransaction();
    bool commitTransaction();
    void rollbackTransaction();
    bool inTransaction() const;

    // The first failure since beginTransaction() (its own BEGIN included);
    // None when everything ran:
    //   LockWait  a lock held by another user was waited for up to the
    //             lock wait limit and not had (SQLite busy, PostgreSQL's
    //             lock_timeout, the lock wait watch's cancel, or a
    //             deadlock, SQL Server's lock time-out or deadlock; over
    //             ODBC told by the SQLSTATE of the driver's diagnostics);
    //   Lost      the connection broke, or the server's answer did not come
    //             within our limit; the connection is closed;
    //   Other     anything else the server or the driver reported (a
    //             statement cut by the statement limit or cancelled by
    //             someone else among them).
    enum class Failure { None, LockWait, Lost, Other };
    Failure transactionFailure() const;

    // What is known of the commit when commitTransaction() answered false:
    //   Refused  not committed (refused, or never sent);
    //   Settled  the answer was lost, and the server session that held the
    //            transaction has been ended and is gone since: what it
    //            stored stays stored, and nothing more can commit. Look it up.
    //   Open     the answer was lost and that session could not be ended (no
    //            fresh connection reached the server; over ODBC also a
    //            database or login that does not let the program end it):
    //            the transaction may still commit until the server ends the
    //            session (idle_in_transaction_session_timeout, keep-alives).
    // SQLite: the COMMIT runs inside this process, and a failed one is
    // rolled back before the call answers: Refused when it failed on a
    // lock, else Settled (an error the file system reported after the
    // commit point leaves the changes stored).
    // ODBC: Refused only when the driver's diagnostic record says the COMMIT
    // was refused before its commit point (a lock wait, a deadlock's
    // victim); any other failure counts as a lost answer, and the session is
    // ended where the database lets the program (PostgreSQL's
    // pg_terminate_backend, SQL Server's KILL): Settled, else Open.
    enum class CommitLoss { None, Refused, Settled, Open };
    CommitLoss commitLoss() const;
    // Reading at one instant, for work that reads in several selects (a
    // report's parts). beginReadSnapshot() opens a read-only transaction in
    // which every later select of this object sees the database as it stood
    // at one instant:
    //   PostgreSQL  REPEATABLE READ READ ONLY: the instant of its first
    //               select; with a snapshot that exportReadSnapshot() gave on
    //               another connection to the same database (whose snapshot
    //               is still open), that connection's instant instead;
    //   SQLite      the write lock of both files, though nothing is
    //               written: no other connection commits while it is held,
    //               so every connection to the database reads the same
    //               (readSnapshotHoldsWriters()); saves wait for its end as
    //               they wait for another save, up to their lock time-out.
    //               Where the files cannot be written, one read transaction
    //               of this connection alone, holding the read locks of both
    //               files from its start (saves wait for it before they
    //               commit).
    // False, with no transaction, on other connections (ODBC), while a
    // transaction or snapshot is open, or when the database refused. A select
    // that fails inside it on PostgreSQL (which ends the server's transaction)
    // ends the snapshot: later selects read on their own as before.
    // endReadSnapshot() ends it; DESTROY() and the destructor do too.
    bool beginReadSnapshot(const QByteArray &snapshot = QByteArray());
    // PostgreSQL, inside beginReadSnapshot(): the server's name for its
    // instant, for the other connections; empty elsewhere or on failure.
    QByteArray exportReadSnapshot();
    void endReadSnapshot();
    bool inReadSnapshot() const;
    // SQLite, inside beginReadSnapshot(): other connections read the same
    // instant without anything more (the write lock is held).
    bool readSnapshotHoldsWriters() const;
    // Inside beginReadSnapshot(): whether the instant is this connection's
    // alone, so that other connections can neither take it up (PostgreSQL's
    // exported snapshot) nor read the same (SQLite's held write lock): an
    // SQLite file that cannot be written.
    bool readSnapshotIsOwn() const;
    // SQLite, while readSnapshotHoldsWriters(): this program's turn on the
    // file that the snapshot holds. The threads that read in the snapshot
    // on other connections go with it (dbconn::WriteTurn::Guest); without
    // that they would queue behind a save that waits for the snapshot's end.
    struct HeldTurn
    {
        std::shared_ptr<dbconn::WriteTurn> turn;
        quint64 ticket = 0;
    };
    HeldTurn readSnapshotTurn() const;

    // IDB_KELD1
    bool CONNECT(const QString &CCLASS, const QString &CPORT, const QString &CKEY) override;
    int SQLSELECT(const QString &CSTMT) override;
    int SQLSELECTSET(const QString &XSTMT) override;
    int TABLESCOUNT() override;
    int ROWSCOUNT(int NTABLE) override;
    int COLUMNCOUNT(int NTABLE) override;
    QString TABLENAME(int NTABLE) override;
    QString COLUMNNAME(int NTABLE, int NFIELD) override;
    QString COLUMNTYPE(int NTABLE, const Value &OFIELD) override;
    int COLUMNLENGTH(int NTABLE, const Value &OFIELD) override;
    Value FIELDVALUE(int NTABLE, int NROW, const Value &OFIELD) override;
    int SQLEXECUTE(const QString &CSTMT) override;
    int SQLEXECUTESET(const QString &XSTMT) override;
    int SQLEXECUTERUN(const QString &XSTMT) override;
    QString SQLEXECUTERUN2(const QString &XSTMT) override;
    int SQLSELECTAUTO() override;
    int SQLSELECTSETAUTO() override;
    int SQLEXECUTEAUTO() override;
    int SQLEXECUTESETAUTO() override;
    int SQLEXECUTERUNAUTO() override;
    QString SQLEXECUTERUN2AUTO() override;
    void GS_SETRUNNING(const QString &CHEAD, const QString &CSELECT, const QString &CUPDATE,
                       int NFIELD, int NPAD, int NSTEP) override;
    void GS_CLEARSTATEMENT() override;
    void GS_CLEARPARAMETER() override;
    void GS_ADDSTATEMENT(const QString &CSTMT) override;
    void GS_ADDPARAMETER(const Value &OPARA) override;
    void GS_SETPARAMETER(int NPOS, const Value &OPARA) override;
    void GS_ADDFIELD(const QString &CFIELD, const Value &OPARA) override;
    void GS_CREATESELECT(const QString &CTABLE, const QString &CWHERE) override;
    void GS_CREATEINSERT(const QString &CTABLE) override;
    void GS_CREATEUPDATE(const QString &CTABLE, const QString &CWHERE) override;
    void GS_CREATEDELETE(const QString &CTABLE, const QString &CWHERE) override;
    QString GS_SERIALIZATION() override;
    bool GS_DESERIALIZATION(const QString &XDATA) override;
    void AP_CLEAR() override;
    void AP_ADD(const Value &_OBJ) override;
    QString AP_SERIALIZATION() override;
    bool AP_DESERIALIZATION(const QString &XDATA) override;
    int SQLSELECTTEMP(const QString &CSTMT, const QString &CTEMPFILE) override;
    int SQLSELECTSETTEMP(const QString &XSTMT, const QString &CTEMPFILE) override;
    int SQLSELECTAUTOTEMP(const QString &CTEMPFILE) override;
    int SQLSELECTSETAUTOTEMP(const QString &CTEMPFILE) override;

    // The member the component answers by name outside its type library: a
    // request activity's stored Detail as the text a report shows (rich text
    // made plain, plain text as it is; richtext.h). It needs no connection.
    QString RTF64(const Value &detail);

protected:
    // The held result table 0 for the readers of DB_KELD1 (no copy is made).
    const RowSet &heldRows() const;
    int heldColumn(const Value &field) const; // -1 when unknown

private:
    struct Private;
    std::unique_ptr<Private> d;
};

namespace dbaccess {

// A server session: its id (PostgreSQL's process id, SQL Server's session
// id) and, on PostgreSQL, its start (backend_start in whole microseconds
// since 1970), which tells it from a later session given the same id.
struct ServerSession
{
    int id = 0;
    qint64 startUs = 0;
};

// Ends a server session of a lost connection from a fresh connection made
// with `spec`, and waits up to waitMs until it is gone; true when it is gone
// (or was gone already). On PostgreSQL only the session of that id and that
// start is ended. DbComponent does it for a transaction whose connection is
// lost (see beginTransaction()).
bool endServerSession(const dbconn::Spec &spec, dbconn::Dialect dialect, const ServerSession &session, int waitMs,
                      QString *why);

} // namespace dbaccess
