#include "database/sales/sale_bill_return_projection.h"

#include "database/returns/return_store.h"
#include "database/sqlite/database.h"

namespace erp {

// The sales side of the return store, under the names the bill, receipt and
// ledger code already use.

Rows SaleBillReturnProjection::project(const SqlReader &db, const Rows &bills)
{
    return ReturnStore(db).projectBills(ReturnKind::sale, bills);
}

double SaleBillReturnProjection::payableTotal(const SqlReader &db, qint64 billId, const QVariant &grandTotal)
{
    return ReturnStore(db).payableTotal(ReturnKind::sale, billId, grandTotal);
}

void SaleBillReturnProjection::assertSourceEditable(Transaction &txn, qint64 billId)
{
    ReturnStore::assertSourceEditable(txn, ReturnKind::sale, billId);
}

} // namespace erp
