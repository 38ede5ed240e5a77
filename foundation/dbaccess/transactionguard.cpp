#include "foundation/dbaccess/transactionguard.h"

namespace dbaccess {

namespace {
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

void TransactionGuard::rollback()
{
    if (m_begun && !m_done) {
        m_done = true;
        m_db.rollbackTransaction();
    }
}

} // namespace dbaccess
