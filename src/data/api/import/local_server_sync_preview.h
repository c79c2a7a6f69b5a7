#pragma once

#include <QtGlobal>

namespace erp {

// The counts the import screen shows before any stage runs.
struct LocalServerSyncPreview {
    qint64 customersReady = 0;
    qint64 customersNeedReview = 0;
    qint64 productsReady = 0;
    qint64 productsNeedReview = 0;
    qint64 billCount = 0;
    qint64 serviceJobCardCount = 0;
    qint64 loanCount = 0;
    qint64 monthlyPlanCount = 0;
};

} // namespace erp
