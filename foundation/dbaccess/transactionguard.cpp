#include "foundation/dbaccess/transactionguard.h"

#include "foundation/dbaccess/db_keld1.h"

namespace dbaccess {

namespace {
// PostgreSQL: the server's start time as text, read with a transaction's id
// and again at the look-up: it tells one run of the server from the next.
const QString kServerRun = QStringLiteral("cast(pg_postmaster_start_time() as text)");

// PostgreSQL: what the server says of a transaction id, asked on a fresh
// connection of the given name (txid_status()), and whether it still runs
// as it did when the id was read (serverRun).
enum class ServerRecord { Committed, Aborted, Unknown, OtherRun };
ServerRecord serverRecord(const QString &connectionName, qint64 serverId, const QString &serverRun)
{
    DB_KELD1 fresh;
    if (!fresh.OPEN(connectionName) || fresh.dialect() != dbconn::Dialect::PostgreSQL)
        return ServerRecord::Unknown;
    // The id is a number this program read from the server, never outside
    // input; bound all the same.
    if (fresh.selectBound(QStringLiteral("select txid_status(cast(? as bigint)) as status, ") + kServerRun
                              + QStringLiteral(" as server_run"),
                          {serverId})
        != 1)
        return ServerRecord::Unknown;
    const QString status = DB_KELD1::valueText(fresh.FIELDVALUE(0, 0, QStringLiteral("status"))).trimmed();
    const QString run = DB_KELD1::valueText(fresh.FIELDVALUE(0, 0, QStringLiteral("server_run"))).trimmed();
    // Aborted stays aborted: a later run hands an id out again only when
    // nothing of it reached the disk, so this transaction stored nothing.
    if (status == QLatin1String("aborted"))
        return ServerRecord::Aborted;
    if (status.isEmpty()) // an id too old for the server, or in its future
        return ServerRecord::Unknown;
    if (run.isEmpty() || run != serverRun)
        return ServerRecord::OtherRun;
    return status == QLatin1String("committed") ? ServerRecord::Committed : ServerRecord::Unknown;
}

std::function<bool(DbComponent &)> &commitFault()
{
    static std::function<bool(DbComponent &)> fault;
    return fault;
}
} // namespace

void testing::setCommitFault(std::function<bool(DbComponent &db)> fault) { commitFault() = std::move(fault); }

TransactionGuard::TransactionGuard(DbComponent &db)
    : m_db(db)
{
    m_begun = m_db.beginTransaction();
}

TransactionGuard::~TransactionGuard() { rollback(); }

bool TransactionGuard::commit()
{
    if (!m_begun || m_done)
        return false;
    m_done = true;
    if (commitFault()) {
        m_faultLost = !commitFault()(m_db);
        return !m_faultLost;
    }
    return m_db.commitTransaction();
}

DbComponent::CommitLoss TransactionGuard::loss() const
{
    return m_faultLost ? DbComponent::CommitLoss::Settled : m_db.commitLoss();
}

bool TransactionGuard::readServerId()
{
    if (!m_begun || m_done || m_db.dialect() != dbconn::Dialect::PostgreSQL)
        return m_begun && !m_done;
    if (m_db.selectKept(QStringLiteral("select ") + serverMarkColumns().mid(2), {}) != 1)
        return false;
    takeServerMarks();
    m_db.releaseTable();
    return m_serverId > 0;
}

QString TransactionGuard::serverMarkColumns() const
{
    if (m_db.dialect() != dbconn::Dialect::PostgreSQL)
        return QString();
    return QStringLiteral(", txid_current() as txid, ") + kServerRun + QStringLiteral(" as server_run");
}

void TransactionGuard::takeServerMarks()
{
    if (m_db.dialect() != dbconn::Dialect::PostgreSQL)
        return;
    m_serverId = m_db.FIELDVALUE(0, 0, QStringLiteral("txid")).toLongLong();
    m_serverRun = DB_KELD1::valueText(m_db.FIELDVALUE(0, 0, QStringLiteral("server_run"))).trimmed();
}

TransactionGuard::Outcome TransactionGuard::lostOutcome(const RowsCheck &rows) const
{
    const auto askRows = [&rows] { return rows ? rows() : Outcome::NotKnown; };
    switch (loss()) {
    case DbComponent::CommitLoss::None:
    case DbComponent::CommitLoss::Refused:
        return Outcome::NotCommitted;
    case DbComponent::CommitLoss::Open:
        // PostgreSQL lets a user end its own sessions: the session stayed
        // because no fresh connection reached the server, and a look-up
        // would only wait for the same. Elsewhere the login may not be
        // allowed to end it (SQL Server's KILL) while the rows can be read:
        // rows that hold what it wrote prove it stored; nothing proves that
        // it never will be.
        if (m_db.dialect() == dbconn::Dialect::PostgreSQL)
            return Outcome::NotKnown;
        return askRows() == Outcome::Committed ? Outcome::Committed : Outcome::NotKnown;
    case DbComponent::CommitLoss::Settled:
        break;
    }
    if (m_serverId <= 0)
        return askRows();
    switch (serverRecord(m_db.connectionName(), m_serverId, m_serverRun)) {
    case ServerRecord::Committed:
        return Outcome::Committed;
    case ServerRecord::Aborted:
        return Outcome::NotCommitted;
    case ServerRecord::Unknown:
        return Outcome::NotKnown;
    case ServerRecord::OtherRun:
        break;
    }
    return askRows();
}

int rowsHolding(DbComponent &db, const QString &table, const QList<QPair<QString, Value>> &values)
{
    if (values.isEmpty())
        return -1;
    QStringList same;
    QVariantList bound;
    for (const auto &[column, value] : values) {
        // Bound as NULL, as the insert bound it.
        const bool null = isEmptyValue(value) || (value.typeId() == QMetaType::QString && value.toString().isNull());
        if (null) {
            same << column + QStringLiteral(" is null");
        } else {
            same << column + QStringLiteral("=?");
            bound << value;
        }
    }
    if (db.selectBound(QStringLiteral("select count(*) as n from ") + table + QStringLiteral(" where ")
                           + same.join(QStringLiteral(" and ")),
                       bound)
        != 1)
        return -1;
    const int n = db.FIELDVALUE(0, 0, QStringLiteral("n")).toInt();
    db.releaseTable();
    return n;
}

void TransactionGuard::rollback()
{
    if (m_begun && !m_done) {
        m_done = true;
        m_db.rollbackTransaction();
    }
}

} // namespace dbaccess
