#pragma once

#include <QStringList>

namespace erp {

// What one run of the missing-masters stage did.
struct LocalServerSyncResult {
    qint64 customersCreated = 0;
    qint64 customersExisting = 0;
    qint64 customersReview = 0;
    qint64 productsCreated = 0;
    qint64 productsExisting = 0;
    qint64 productsReview = 0;
    // In the order the records were met; records that are not ready add none.
    QStringList reviewDetails;
};

} // namespace erp
