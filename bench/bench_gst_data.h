#pragma once

// The GST rows of the five-year data set: customer GSTINs on the GST bills
// (valid, invalid and blank in turn), supplier GSTINs and invoice numbers on
// the purchases (every 500th invoice number repeated, every 50th GSTIN
// blank, every 97th one invalid), and tax on every purchase line (HSN,
// taxable value, CGST/SGST, or IGST on every seventh purchase) with the
// purchase's GST total.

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
        txn.execute(QStringLiteral(
            "UPDATE purchase_bills SET "
            "supplier_gstin = CASE WHEN id % 50 = 0 THEN NULL WHEN id % 97 = 0 THEN 'BAD-GSTIN' "
            "ELSE printf('27AAAAA%04dA1Z5', supplier_id) END, "
            "supplier_invoice_number = printf('INV-%d', CASE WHEN id % 500 = 0 THEN id - 1 ELSE id END)"));
        // The data set's lines may carry no rate; a steady one stands in.
        const QString value =
            QStringLiteral("(quantity * COALESCE(NULLIF(purchase_rate, 0), 50 + (id * 7919) % 30000))");
        txn.execute(
            QStringLiteral("UPDATE purchase_items SET hsn_code = CASE WHEN id % 211 = 0 THEN NULL ELSE '8471' END, "
                           "gst_percentage = 18, taxable_amount = ROUND(%1, 2), "
                           "cgst = CASE WHEN purchase_bill_id % 7 = 0 THEN 0 ELSE ROUND(%1 * 0.09, 2) END, "
                           "sgst = CASE WHEN purchase_bill_id % 7 = 0 THEN 0 ELSE ROUND(%1 * 0.09, 2) END, "
                           "igst = CASE WHEN purchase_bill_id % 7 = 0 THEN ROUND(%1 * 0.18, 2) ELSE 0 END, "
                           "total = ROUND(%1 * 1.18, 2)")
                .arg(value));
        txn.execute(QStringLiteral(
            "UPDATE purchase_bills SET gst_total = (SELECT ROUND(TOTAL(cgst + sgst + igst), 2) FROM purchase_items "
            "WHERE purchase_bill_id = purchase_bills.id)"));
        txn.execute(QStringLiteral("UPDATE offline_sync_meta SET applying_download = 0 WHERE id = 1"));
    });
}

} // namespace erp::bench
