#include "database/sync/applying_download_scope.h"

#include "database/sqlite/transaction.h"

#include <exception>

namespace erp {

ApplyingDownloadScope::ApplyingDownloadScope(Transaction &txn) : m_txn(txn), m_uncaught(std::uncaught_exceptions())
{
    if (!txn.columnSet(QStringLiteral("offline_sync_meta")).contains(QStringLiteral("applying_download")))
        return;
    m_previous = txn.scalar(QStringLiteral("SELECT applying_download FROM offline_sync_meta WHERE id = 1"));
    if (m_previous.isValid() && !m_previous.isNull())
        txn.rawUpdate(QStringLiteral("UPDATE offline_sync_meta SET applying_download = 1 WHERE id = 1"));
}

ApplyingDownloadScope::~ApplyingDownloadScope() noexcept(false)
{
    if (!m_previous.isValid() || m_previous.isNull())
        return;
    try {
        m_txn.rawUpdate(QStringLiteral("UPDATE offline_sync_meta SET applying_download = ? WHERE id = 1"),
                        {m_previous});
    } catch (...) {
        // While another failure is on its way the transaction rolls back
        // anyway, and that first failure is the one the caller must see.
        if (std::uncaught_exceptions() == m_uncaught)
            throw;
    }
}

} // namespace erp
