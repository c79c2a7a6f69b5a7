#pragma once

#include "data/api/ostrel_server_customer.h"

#include <QList>

namespace erp {

// One page of the server customer picker, with the answer's count and limit.
struct OstrelServerCustomerPage {
    QList<OstrelServerCustomer> items;
    qint64 count = 0;
    qint64 limit = 0;
};

} // namespace erp
