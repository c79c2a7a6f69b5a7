#include "database/sales/sale_bill_return_projection.h"

#include "utils/money.h"

#include <algorithm>

namespace erp {

// These stand in until the return store answers from its posted notes and
// credit allocations; until then no bill has either.

Rows SaleBillReturnProjection::project(const SqlReader &db, const Rows &bills)
{
    Q_UNUSED(db);
    return bills;
}

double SaleBillReturnProjection::payableTotal(const SqlReader &db, qint64 billId, const QVariant &grandTotal)
{
    Q_UNUSED(db);
    Q_UNUSED(billId);
    return std::max(0.0, Lenient::toDouble(grandTotal));
}

void SaleBillReturnProjection::assertSourceEditable(const SqlReader &db, qint64 billId)
{
    Q_UNUSED(db);
    Q_UNUSED(billId);
}

} // namespace erp
