/*
 * Fills an empty quotations table, then the items, then the number counter, all in one
 * transaction. A recursive query counts from 1 to 40,000 and every column is computed from that
 * number, so the content is the same each time. The items are selected from the stored quotations
 * and must therefore come second.
 */
#pragma once

// Quotations on the five-year data set: 40,000 quotations with two lines
// each, spread evenly over the five years (the newest in the data set's last
// days), a quarter converted (half of those to bills, half to job cards).
// Set-based statements, so it adds seconds.

#include "database/sqlite/database.h"

namespace erp::bench {

inline void addQuotationData(Database &db)
{
    // One existing quotation is enough to leave the data alone, so calling this twice adds nothing
    // the second time.
    if (!db.rawQuery(QStringLiteral("SELECT 1 FROM quotations LIMIT 1")).isEmpty())
        return;
    db.transaction([](Transaction &txn) {
        // SQLite divides integers without a remainder, so the day offset runs from 0 to 1,825 and
        // ends on 2026-12-16. For i = 8: taxable 2,000 + 800 = 2,800, two taxes of 252 each, total
        // 3,304, status 'Sales' and reference GST-00002.
        txn.execute(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40000) "
            "INSERT INTO quotations (quotation_number, customer_id, customer_name, customer_mobile, quotation_date, "
            "branch, gst_type, gst_percentage, subtotal, taxable_amount, cgst, sgst, gst_total, grand_total, status, "
            "conversion_type, conversion_reference, notes, created_at) "
            "SELECT printf('QUO-%05d', i), (i * 13) % 50000 + 1, 'Customer ' || ((i * 13) % 50000 + 1), "
            "printf('6%09d', i), date('2021-12-17', '+' || (i * 1825 / 40000) || ' days') || 'T10:30:00.000', "
            "'Head Office', CASE WHEN i % 10 = 0 THEN 'WITHOUT TAX' ELSE 'CGST + SGST' END, 18, "
            "2360 + (i % 50) * 118, 2000 + (i % 50) * 100, 180 + (i % 50) * 9, 180 + (i % 50) * 9, "
            "360 + (i % 50) * 18, 2360 + (i % 50) * 118, "
            "CASE i % 8 WHEN 0 THEN 'Sales' WHEN 4 THEN 'Service' ELSE 'Draft' END, "
            "CASE i % 8 WHEN 0 THEN 'Invoice' WHEN 4 THEN 'Service' ELSE '' END, "
            "CASE i % 8 WHEN 0 THEN printf('GST-%05d', i / 8 + 1) WHEN 4 THEN printf('JC-%03d', i / 8 + 1) "
            "ELSE '' END, 'Supply and installation of cameras', "
            "date('2021-12-17', '+' || (i * 1825 / 40000) || ' days') || 'T10:30:00.000' FROM n"));
        // Every quotation gets a fixed product line of 2,360 and a labour line that varies with
        // its id. For id 8 the labour is 944, and 2,360 + 944 = 3,304 equals the quotation's
        // total, provided ids run in step with the numbers above.
        txn.execute(QStringLiteral(
            "INSERT INTO quotation_items (quotation_id, product_id, product_name, hsn_code, unit, quantity, rate, "
            "taxable_amount, gst_percentage, cgst, sgst, igst, total, item_type) "
            "SELECT q.id, (q.id * 7) % 10000 + 1, 'Camera Model ' || ((q.id * 7) % 10000 + 1), '8525', 'NOS', 2, "
            "1180, 2000, 18, 180, 180, 0, 2360, 'Product' FROM quotations q "
            "UNION ALL SELECT q.id, NULL, 'Installation', '998719', 'NOS', 1, (q.id % 50) * 118, (q.id % 50) * 100, "
            "18, (q.id % 50) * 9, (q.id % 50) * 9, 0, (q.id % 50) * 118, 'Labour' FROM quotations q"));
        // Moves the counter to the last number used, QUO-40000, so it agrees with the rows
        // inserted without it.
        txn.update(QStringLiteral("quotation_counters"), {{QStringLiteral("quotation_number"), 40000}},
                   QStringLiteral("id = 1"));
    });
}

} // namespace erp::bench
