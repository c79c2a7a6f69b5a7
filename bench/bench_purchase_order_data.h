/*
 * Derives purchase orders and their lines from the purchase bills already stored, then links the
 * received ones back to those bills. Callers ask hasPurchaseOrderData first, because
 * addPurchaseOrderData does not look for existing orders itself. Each order borrows supplier and
 * date from a bill, gets its lines, then its total, and finally the link. All other values come
 * from the order and line index, so the same bills give the same orders.
 */
#pragma once

// The purchase orders of the five-year data set: 5,000 orders spread over the
// purchases' dates with three to five lines each; every fourth is still open,
// every tenth cancelled and the rest received, each received order named by
// one purchase bill of its supplier. Written directly in one transaction.

#include "database/sqlite/database.h"

#include <algorithm>

namespace erp::bench {

inline constexpr int kPurchaseOrders = 5000;

inline bool hasPurchaseOrderData(const SqlReader &db)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM purchase_orders")).toLongLong() > 0;
}

inline void addPurchaseOrderData(Database &db)
{
    // A single transaction spares a commit for each of the many thousand inserts and updates.
    db.transaction([&](Transaction &txn) {
        const Rows bills =
            txn.rawQuery(QStringLiteral("SELECT id, supplier_id, supplier_name, purchase_date FROM purchase_bills "
                                        "WHERE purchase_order_id IS NULL ORDER BY id"));
        // Without a bill that is still free of an order there is no supplier or date to borrow, so
        // nothing is added.
        if (bills.isEmpty())
            return;
        // Spreads the orders over all the bills: 50,000 bills give a step of 10, so order 1 takes
        // index 0 and order 5,000 index 49,990. With fewer bills than orders the step stays 1 and
        // the index is held at the last bill.
        const qsizetype step = std::max<qsizetype>(1, bills.size() / kPurchaseOrders);
        for (int i = 1; i <= kPurchaseOrders; ++i) {
            const QVariantMap &bill = bills.at(std::min(bills.size() - 1, (i - 1) * step));
            // The two tests cannot overlap, since numbers ending in 3 are odd. This gives 1,250
            // open, 500 cancelled and 3,250 received orders.
            const QString status = i % 4 == 0    ? QStringLiteral("OPEN")
                                   : i % 10 == 3 ? QStringLiteral("CANCELLED")
                                                 : QStringLiteral("RECEIVED");
            // Gives 3, 4 or 5 lines: order 3 has three, order 1 four and order 2 five.
            const int lines = 3 + i % 3;
            double total = 0.0;
            const qint64 order = txn.insert(
                QStringLiteral("purchase_orders"),
                {{QStringLiteral("purchase_number"), QStringLiteral("PO-%1").arg(i, 5, 10, QLatin1Char('0'))},
                 {QStringLiteral("supplier_id"), bill.value(QStringLiteral("supplier_id"))},
                 {QStringLiteral("supplier_name"), bill.value(QStringLiteral("supplier_name"))},
                 {QStringLiteral("purchase_date"), bill.value(QStringLiteral("purchase_date"))},
                 {QStringLiteral("branch"), QStringLiteral("Head Office")},
                 {QStringLiteral("order_status"), status},
                 {QStringLiteral("notes"), QStringLiteral("Bench order %1").arg(i)}});
            for (int l = 0; l < lines; ++l) {
                // Keeps the product id within 1 to 10,000, the quantity within 1 to 12 and the
                // rate within 50 to 5,049. Order 1, first line: product 8, quantity 2, rate 81, so
                // a total of 81 × 2 × 1.18 = 191.16.
                const qint64 product = 1 + (i * 7 + l * 13) % 10000;
                const qint64 quantity = 1 + (i + l) % 12;
                const double rate = 50.0 + double((i * 31 + l * 17) % 5000);
                const double lineTotal = rate * double(quantity) * 1.18;
                total += lineTotal;
                txn.insert(QStringLiteral("purchase_order_items"),
                           {{QStringLiteral("purchase_order_id"), order},
                            {QStringLiteral("product_id"), product},
                            {QStringLiteral("product_name"), QStringLiteral("Product %1").arg(product)},
                            {QStringLiteral("unit"), QStringLiteral("NOS")},
                            {QStringLiteral("quantity"), quantity},
                            {QStringLiteral("purchase_rate"), rate},
                            {QStringLiteral("gst_percentage"), 18.0},
                            {QStringLiteral("total"), lineTotal}});
            }
            // The lines need the order's id, so the order is inserted first and its total written
            // once they are summed.
            txn.rawUpdate(QStringLiteral("UPDATE purchase_orders SET grand_total = ? WHERE id = ?"), {total, order});
            if (status == QLatin1String("RECEIVED")) {
                txn.rawUpdate(QStringLiteral("UPDATE purchase_bills SET purchase_order_id = ? WHERE id = ?"),
                              {order, bill.value(QStringLiteral("id"))});
            }
        }
    });
}

} // namespace erp::bench
