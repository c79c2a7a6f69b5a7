#include "database/schema/purchase_lookup_indexes.h"

namespace erp {

void PurchaseLookupIndexes::ensure(SqlExecutor &db)
{
    if (db.tableExists(QStringLiteral("supplier_payments"))) {
        // The names of the upgrade step, so an upgraded file gains nothing twice.
        db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_supplier_payments_supplier "
                                  "ON supplier_payments(supplier_id)"));
        db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_supplier_payments_bill "
                                  "ON supplier_payments(purchase_bill_id)"));
        db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_supplier_payments_date "
                                  "ON supplier_payments(payment_date)"));
    }
    if (db.tableExists(QStringLiteral("staff_site_fund_expenses"))) {
        db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_staff_site_fund_expenses_bill "
                                  "ON staff_site_fund_expenses(purchase_bill_id)"));
        db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_staff_site_fund_expenses_payment "
                                  "ON staff_site_fund_expenses(supplier_payment_id)"));
    }
}

} // namespace erp
