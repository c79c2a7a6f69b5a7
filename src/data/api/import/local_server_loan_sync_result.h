#pragma once

#include <QStringList>

namespace erp {

// What one run of Stage 3 did.
struct LocalServerLoanSyncResult {
    qint64 loansCreated = 0;
    qint64 loansExisting = 0;
    qint64 loansReview = 0;
    // Payment rows sent with loans the server accepted.
    qint64 paymentRows = 0;
    // One line per loan counted for review.
    QStringList reviewDetails;
};

} // namespace erp
