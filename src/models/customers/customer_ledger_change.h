#pragma once

#include <QtGlobal>

namespace erp {

// One change of a customer's money (a receipt, an advance, a cancellation),
// announced after it committed so ledgers and dashboards can reload.
struct CustomerLedgerChange {
    qint64 customerId = 0;
};

} // namespace erp
