#pragma once

#include <QVariant>

namespace erp {

class Transaction;

// Holds offline_sync_meta.applying_download at 1 inside the caller's
// transaction, so the outbox triggers stay silent for writes that must not be
// uploaded (downloaded rows, derived loan summaries, a purchase order marked
// received), and puts the earlier value back when the scope ends, also when
// it ends by an exception. Without the meta row nothing is silenced and
// nothing is written.
class ApplyingDownloadScope {
public:
    explicit ApplyingDownloadScope(Transaction &txn);
    // Throws only when putting the value back fails while no other failure
    // is on its way, so the transaction never commits with the flag left at 1.
    ~ApplyingDownloadScope() noexcept(false);
    ApplyingDownloadScope(const ApplyingDownloadScope &) = delete;
    ApplyingDownloadScope &operator=(const ApplyingDownloadScope &) = delete;

private:
    Transaction &m_txn;
    QVariant m_previous;
    int m_uncaught = 0;
};

} // namespace erp
