#pragma once

// The supplier advances of the five-year data set: four payments on account
// per supplier in 2026, through the supplier payment store. The purchases'
// own payments come with the trading (bench_shop_trading.h).

#include "database/purchases/supplier_payment_store.h"

namespace erp::bench {

inline constexpr int kAdvancesPerSupplier = 4;
inline constexpr int kSuppliers = 500;

inline bool hasPurchasePaymentData(const SqlReader &db)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM supplier_payments WHERE purchase_bill_id IS NULL"))
               .toLongLong() > 0;
}

inline void addPurchasePaymentData(Database &db)
{
    SupplierPaymentStore store(db);
    for (int s = 1; s <= kSuppliers; ++s) {
        for (int a = 0; a < kAdvancesPerSupplier; ++a) {
            SupplierPaymentStore::Payment payment;
            payment.amount = 2500.0;
            payment.branch = QStringLiteral("Head Office");
            payment.financialYear = QStringLiteral("2025-26");
            payment.notes = QStringLiteral("Advance on account");
            payment.paymentDate = QStringLiteral("2026-0%1-10").arg(a + 1);
            payment.paymentMode = QStringLiteral("Bank");
            payment.supplierId = s;
            store.insertSupplierPayment(payment);
        }
    }
}

} // namespace erp::bench
