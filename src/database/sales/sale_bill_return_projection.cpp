#include "database/sales/sale_bill_return_projection.h"

namespace erp {

Rows SaleBillReturnProjection::project(const SqlReader &db, const Rows &bills)
{
    // Stands in until the return store projects its posted notes and
    // credit allocations here; until then every row passes through as it is.
    Q_UNUSED(db);
    return bills;
}

} // namespace erp
