#include "foundation/dbaccess/transactionguard.h"

#include "foundation/dbaccess/apart.h"
#include "foundation/dbaccess/connectionpool.h"
#include "foundation/dbaccess/db_keld1.h"

#include <QElapsedTimer>
#include <QHash>
#include <QRandomGenerator>
#include <QSet>

#include <mutex>

namespace dbaccess {

namespace {
const QString kInsertMark = QStringLiteral("insert into mis.SaveMark (Token) values (?)");
const QString kFindMark = QStringLiteral("select count(*) as n from mis.SaveMark where Token = ?");

// Old marks are removed at most this often per connection name and process.
constexpr qint64 kRemoveEveryMs = 4 * 3600 * 1000;

// What this process knows of the mark tables, by connection name and
// dialect: the databases that hold one (asked again while they do not),
// those found without one, and when their old marks were last removed.
struct MarkTables
{
    std::mutex lock;
    QSet<QString> there;
    QSet<QString> missing;
    QHash<QString, qint64> removed; // ms of clock()
};
MarkTables &markTables()
{
    static MarkTables tables;
    return tables;
}
qint64 clockMs()
{
    static const QElapsedTimer clock = [] {
        QElapsedTimer c;
        c.start();
        return c;
    }();
    return clock.elapsed();
}
QString tableKey(const DbComponent &db)
{
    return db.connectionName() + QLatin1Char('\n') + QString::number(int(db.dialect()));
}

// Whether the connection's database holds a mark table that this login may
// write and read (asked outside the transaction, before its BEGIN); a
// question that failed counts as no. A table that appears while the program
// runs came with an upgrade, which may have changed the columns that the
// connections' kept selects read: they are prepared afresh (PostgreSQL
// tells a kept select whose result changed only at its next run, and
// inside a transaction that has run something else it cannot run again).
// askAgain: asked even where the table was found before; *answered: the
// question was asked and answered. The first time a database is found
// without a usable table (again), the log says so.
bool markTable(DbComponent &db, bool askAgain = false, bool *answered = nullptr)
{
    const QString key = tableKey(db);
    {
        std::lock_guard<std::mutex> hold(markTables().lock);
        if (markTables().there.contains(key) && !askAgain)
            return true;
    }
    const QString ask = db.sqlDialect().markTableQuestion();
    bool there = false;
    if (!ask.isEmpty()) {
        const DbComponent::QuickAnswers quick(db);
        if (db.selectBound(ask, {}) != 1)
            return false;
        there = db.FIELDVALUE(0, 0, QStringLiteral("n")).toInt() > 0;
        db.releaseTable();
    }
    if (answered)
        *answered = true;
    bool appeared = false;
    bool wentMissing = false;
    {
        std::lock_guard<std::mutex> hold(markTables().lock);
        if (there) {
            markTables().there.insert(key);
            appeared = markTables().missing.remove(key);
        } else {
            markTables().there.remove(key);
            wentMissing = !markTables().missing.contains(key);
            markTables().missing.insert(key);
        }
    }
    if (wentMissing)
        qWarning("%s: saves without marks (mis.SaveMark is missing or not this login's to write and read, or"
                 " the database is of a kind the program cannot ask): a save whose answer is lost is not known",
                 qUtf8Printable(db.connectionName()));
    if (appeared) {
        db.forgetKeptSelects();
        dbconn::forgetIdle();
    }
    return there;
}

// Marks older than a day, by the database's own clock, after a commit on
// `db`, at most every kRemoveEveryMs per connection name. No look-up lasts
// that long: a lost answer is settled within the one call that lost it.
// The removal runs apart (apart.h): it never holds up the clerk whose save
// has committed.
void removeOldMarks(DbComponent &db)
{
    const QString key = tableKey(db);
    {
        std::lock_guard<std::mutex> hold(markTables().lock);
        const auto at = markTables().removed.constFind(key);
        const qint64 now = clockMs();
        if (at != markTables().removed.constEnd() && now - at.value() < kRemoveEveryMs)
            return;
        markTables().removed.insert(key, now);
    }
    const QString sql = db.sqlDialect().oldMarksRemoval();
    if (sql.isEmpty())
        return;
    dbconn::runApart(dbconn::resolve(db.connectionName()), sql);
}

// 128 random bits as 32 hexadecimal digits.
QString newToken()
{
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(words), sizeof words).toHex());
}

std::function<bool(DbComponent &)> &commitFault()
{
    static std::function<bool(DbComponent &)> fault;
    return fault;
}
} // namespace

void testing::setCommitFault(std::function<bool(DbComponent &db)> fault) { commitFault() = std::move(fault); }

void testing::forgetMarkTables()
{
    dbconn::waitForRunsApart();
    std::lock_guard<std::mutex> hold(markTables().lock);
    markTables().there.clear();
    markTables().missing.clear();
    markTables().removed.clear();
}

TransactionGuard::TransactionGuard(DbComponent &db, bool *markRefused)
    : m_db(db)
    , m_markRefused(markRefused)
{
    m_markTable = markTable(m_db);
    m_begun = m_db.beginTransaction();
}

TransactionGuard::~TransactionGuard()
{
    rollback();
    // A mark whose statement failed for a reason of its own (not a lock,
    // not the connection): the table, asked about again now that the
    // transaction is over, may be gone or no longer this login's to write.
    bool answered = false;
    if (m_markFailed && m_markRefused && m_db.isOpen()
        && m_db.transactionFailure() == DbComponent::Failure::Other && !markTable(m_db, true, &answered))
        *m_markRefused = answered;
}

bool TransactionGuard::commit()
{
    if (!m_begun || m_done)
        return false;
    m_done = true;
    bool committed = false;
    if (commitFault()) {
        m_faultLost = !commitFault()(m_db);
        committed = !m_faultLost;
    } else {
        committed = m_db.commitTransaction();
    }
    if (committed && !m_token.isEmpty())
        removeOldMarks(m_db);
    return committed;
}

DbComponent::CommitLoss TransactionGuard::loss() const
{
    return m_faultLost ? DbComponent::CommitLoss::Settled : m_db.commitLoss();
}

bool TransactionGuard::writeMark()
{
    if (!m_begun || m_done || !m_db.inTransaction())
        return false;
    if (!m_token.isEmpty() || !m_markTable)
        return true;
    const QString token = newToken();
    m_db.GS_CLEARSTATEMENT();
    m_db.gsAddBound(kInsertMark, {token});
    m_db.gsExpectRows(1);
    if (m_db.SQLEXECUTERUNAUTO() <= 0) {
        m_markFailed = true;
        return false;
    }
    m_token = token;
    return true;
}

int TransactionGuard::selectKeptMarked(const QString &statement, const QVariantList &values)
{
    if (!m_begun || m_done || !m_db.inTransaction())
        return -1;
    if (!m_token.isEmpty() || !m_markTable || m_db.dialect() != dbconn::Dialect::PostgreSQL || m_db.throughOdbc())
        return m_db.selectKept(statement, values);
    m_token = newToken();
    const int rows = m_db.selectKept(QStringLiteral("with mark as (") + kInsertMark + QStringLiteral(") ") + statement,
                                     QVariantList{m_token} + values);
    m_markFailed = rows < 0;
    return rows;
}

TransactionGuard::Mark TransactionGuard::lookUpMark() const
{
    if (m_token.isEmpty())
        return Mark::NotAsked;
    DB_KELD1 fresh;
    if (!fresh.OPEN(m_db.connectionName()))
        return Mark::NotAsked;
    const DbComponent::QuickAnswers quick(fresh);
    if (fresh.selectBound(kFindMark, {m_token}) != 1)
        return Mark::NotAsked;
    const int n = fresh.FIELDVALUE(0, 0, QStringLiteral("n")).toInt();
    return n > 0 ? Mark::Found : Mark::Missing;
}

Outcome TransactionGuard::lostOutcome() const
{
    switch (loss()) {
    case DbComponent::CommitLoss::None:
    case DbComponent::CommitLoss::Refused:
        return Outcome::NotStored;
    case DbComponent::CommitLoss::Open:
        // PostgreSQL lets a user end its own sessions: the session stayed
        // because no fresh connection reached the server, and a look-up
        // would only wait for the same. Elsewhere the login may not be
        // allowed to end it (SQL Server's KILL) while the mark can be read:
        // a mark that is there proves the transaction stored; none proves
        // nothing while the COMMIT may still arrive.
        if (m_db.dialect() == dbconn::Dialect::PostgreSQL)
            return Outcome::NotKnown;
        return lookUpMark() == Mark::Found ? Outcome::Stored : Outcome::NotKnown;
    case DbComponent::CommitLoss::Settled:
        break;
    }
    switch (lookUpMark()) {
    case Mark::Found:
        return Outcome::Stored;
    case Mark::Missing:
        return Outcome::NotStored;
    case Mark::NotAsked:
        break;
    }
    return Outcome::NotKnown;
}

void TransactionGuard::rollback()
{
    if (m_begun && !m_done) {
        m_done = true;
        m_db.rollbackTransaction();
    }
}

} // namespace dbaccess
