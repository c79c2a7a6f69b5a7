#pragma once

#include <QStringList>

namespace erp {

// What one run of Stage 2 did: every job card and every bill lands in
// exactly one of its three counts.
struct LocalServerTransactionSyncResult {
    qint64 jobCardsCreated = 0;
    qint64 jobCardsExisting = 0;
    qint64 jobCardsReview = 0;
    qint64 salesCreated = 0;
    qint64 salesExisting = 0;
    qint64 salesReview = 0;
    // Job card lines first, then sales lines, in the order they arose.
    QStringList reviewDetails;
};

} // namespace erp
