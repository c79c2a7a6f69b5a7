#include "database/schema/purchase_lookup_indexes.h"

#include "database/schema/core_schema.h"

namespace erp {

void PurchaseLookupIndexes::ensure(SqlExecutor &db)
{
    // On a table that exists this adds only the upgrade step's indexes.
    if (db.tableExists(QStringLiteral("supplier_payments")))
        CoreSchema::createSupplierPaymentsTable(db, true);
    // The purchase list pages newest first.
    if (db.tableExists(QStringLiteral("purchase_bills"))) {
        db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_purchase_bills_date_id "
                                  "ON purchase_bills(purchase_date, id)"));
        // The purchase history's period figures read only these columns.
        db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_purchase_bills_period_figures "
                                  "ON purchase_bills(purchase_date, bill_status, branch, grand_total)"));
    }
    if (db.tableExists(QStringLiteral("purchase_items")))
        db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_purchase_items_bill_figures "
                                  "ON purchase_items(purchase_bill_id, quantity, sale_price)"));
    if (db.tableExists(QStringLiteral("staff_site_fund_expenses"))) {
        db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_staff_site_fund_expenses_bill "
                                  "ON staff_site_fund_expenses(purchase_bill_id)"));
        db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_staff_site_fund_expenses_payment "
                                  "ON staff_site_fund_expenses(supplier_payment_id)"));
    }
}

} // namespace erp
