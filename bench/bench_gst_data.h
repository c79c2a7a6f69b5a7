#pragma once

// The GST rows of the five-year data set: customer GSTINs on the GST bills
// (valid, invalid and blank in turn) and an HSN missing on every 211th
// purchase line. The purchases' supplier GSTINs and invoice numbers (every
// 500th repeated, every 50th GSTIN blank, every 97th invalid) and their tax
// (IGST on every seventh) are written with them by the trading.

#include "database/sqlite/database.h"
#include "database/sqlite/transaction.h"

namespace erp::bench {

inline bool hasGstData(Database &db)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM purchase_bills WHERE supplier_gstin IS NOT NULL"))
               .toLongLong() > 0;
}

inline void addGstData(Database &db)
{
    db.transaction([&](Transaction &txn) {
        // History, not changes to upload.
        txn.execute(QStringLiteral("UPDATE offline_sync_meta SET applying_download = 1 WHERE id = 1"));
        txn.execute(QStringLiteral(
            "UPDATE bills SET customer_gst = CASE id % 3 "
            "WHEN 0 THEN printf('33ABCDE%04dF1Z5', id % 10000) WHEN 1 THEN printf('33ABCDE%04d', id % 10000) "
            "ELSE NULL END WHERE bill_type = 'GST'"));
        // Purchases carry their GSTINs, invoice numbers and tax from the
        // trading; a few lines lack their HSN.
        txn.execute(QStringLiteral("UPDATE purchase_items SET hsn_code = NULL WHERE id % 211 = 0"));
        txn.execute(QStringLiteral("UPDATE offline_sync_meta SET applying_download = 0 WHERE id = 1"));
    });
}

} // namespace erp::bench
