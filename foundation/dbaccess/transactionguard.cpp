#include "foundation/dbaccess/transactionguard.h"

#include "foundation/dbaccess/db_keld1.h"

namespace dbaccess {

namespace {
// PostgreSQL: what the server says of a transaction id, asked on a fresh
// connection of the given name (txid_status()): Committed, NotCommitted
// (aborted), or NotKnown (in progress, too old, the look-up failed).
TransactionGuard::Outcome serverOutcome(const QString &connectionName, qint64 serverId)
{
    DB_KELD1 fresh;
    if (!fresh.OPEN(connectionName) || fresh.dialect() != dbconn::Dialect::PostgreSQL)
        return TransactionGuard::Outcome::NotKnown;
    // The id is a number this program read from the server, never outside
    // input; bound all the same.
    if (fresh.selectBound(QStringLiteral("select txid_status(cast(? as bigint)) as status"), {serverId}) != 1)
        return TransactionGuard::Outcome::NotKnown;
    const QString status = DB_KELD1::valueText(fresh.FIELDVALUE(0, 0, QStringLiteral("status"))).trimmed();
    if (status == QLatin1String("committed"))
        return TransactionGuard::Outcome::Committed;
    if (status == QLatin1String("aborted"))
        return TransactionGuard::Outcome::NotCommitted;
    return TransactionGuard::Outcome::NotKnown;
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
    if (m_db.selectKept(QStringLiteral("select txid_current() as txid"), {}) != 1)
        return false;
    m_serverId = m_db.FIELDVALUE(0, 0, QStringLiteral("txid")).toLongLong();
    m_db.releaseTable();
    return m_serverId > 0;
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
    return m_serverId > 0 ? serverOutcome(m_db.connectionName(), m_serverId) : askRows();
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
