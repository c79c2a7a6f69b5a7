/*
 * Gives the benches counter bills to work on. A caller asks hasEsavaiData first and calls
 * addEsavaiData when the answer is no, since the filling does not look for earlier rows and would
 * write the same bill numbers again. Its values come from the loop counter, so copies with the
 * same number of customers get the same bills. The counter tables, customers, customer_payments
 * and offline_sync_meta must exist before it runs.
 */
#pragma once

// The E-Sevai / Xerox counter rows of the five-year data set: 20,000 bills
// with one to three lines each, about half for known customers with a
// receipt, over the five years. Written as history (the outbox silenced).

#include "database/sqlite/database.h"
#include "database/sqlite/transaction.h"

#include <QDate>

namespace erp::bench {

inline constexpr int kEsavaiBills = 20000;

inline bool hasEsavaiData(const SqlReader &db)
{
    // The table test comes first so that the count is not run on a file without the table.
    return db.tableExists(QStringLiteral("esavai_bills")) &&
           db.scalar(QStringLiteral("SELECT COUNT(*) FROM esavai_bills")).toLongLong() > 0;
}

inline void addEsavaiData(Database &db)
{
    const QDate first(2021, 12, 17);
    db.transaction([&](Transaction &txn) {
        // Set here and cleared at the end of the same transaction, so the 1 is not committed on
        // its own.
        txn.execute(QStringLiteral("UPDATE offline_sync_meta SET applying_download = 1 WHERE id = 1"));
        const qint64 customers = txn.scalar(QStringLiteral("SELECT COUNT(*) FROM customers")).toLongLong();
        for (int i = 1; i <= kEsavaiBills; ++i) {
            // With integer division bills 1 to 10 fall on the first day, bill 11 on the next, and
            // bill 20000 falls 1826 days later, on 2026-12-17.
            const QString date = first.addDays(qint64(i) * 1826 / kEsavaiBills).toString(Qt::ISODate);
            const bool known = i % 2 == 0 && customers > 0;
            // The stride of 7919 scatters the bills: with 50,000 customers bill 2 goes to 15839
            // and bill 8 to 13353. The result is used as an id, so customer ids must run from 1
            // without gaps. The customers > 0 test above keeps the modulo from dividing by zero.
            const qint64 customer = known ? 1 + (qint64(i) * 7919) % customers : 0;
            const int lines = 1 + i % 3;
            const double total = 30.0 * lines;
            const qint64 bill = txn.insert(
                QStringLiteral("esavai_bills"),
                {{QStringLiteral("bill_number"), QStringLiteral("ESV-%1").arg(i, 5, 10, QLatin1Char('0'))},
                 {QStringLiteral("bill_type"), i % 4 == 0 ? QStringLiteral("XEROX") : QStringLiteral("ESAVAI")},
                 {QStringLiteral("customer_id"), known ? QVariant(customer) : QVariant()},
                 {QStringLiteral("customer_name"), known ? QStringLiteral("Customer %1").arg(customer) : QString()},
                 {QStringLiteral("bill_date"), date},
                 {QStringLiteral("subtotal"), total},
                 {QStringLiteral("service_income"), total},
                 {QStringLiteral("cash_in"), total},
                 {QStringLiteral("grand_total"), total},
                 {QStringLiteral("received_amount"), total},
                 {QStringLiteral("payment_status"), QStringLiteral("PAID")}});
            for (int l = 0; l < lines; ++l) {
                txn.insert(QStringLiteral("esavai_bill_items"),
                           {{QStringLiteral("bill_id"), bill},
                            {QStringLiteral("item_name"), QStringLiteral("Service %1").arg(l)},
                            {QStringLiteral("quantity"), 1},
                            {QStringLiteral("unit_price"), 30.0},
                            {QStringLiteral("total"), 30.0}});
            }
            if (known) {
                // The payment's bill_id is shifted far below zero, bill 8 becoming -1000000008,
                // which keeps it apart from positive bill ids.
                txn.insert(QStringLiteral("customer_payments"),
                           {{QStringLiteral("customer_id"), customer},
                            {QStringLiteral("bill_id"), -1000000000 - bill},
                            {QStringLiteral("amount"), total},
                            {QStringLiteral("payment_date"), date},
                            {QStringLiteral("payment_mode"), QStringLiteral("Cash")},
                            {QStringLiteral("receipt_number"), QStringLiteral("ESR-%1").arg(i)}});
            }
        }
        txn.execute(QStringLiteral("UPDATE offline_sync_meta SET applying_download = 0 WHERE id = 1"));
    });
}

} // namespace erp::bench
