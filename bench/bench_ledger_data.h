#pragma once

// One customer with a long account on the five-year data set: 2,000 bills and
// 2,000 receipts over the five years (1,600 against its bills, 400 on account,
// about one bill in five left owing), unless some customer already has 2,000
// bills. Set-based statements, so it adds well under a second.

#include "database/sqlite/database.h"

namespace erp::bench {

inline constexpr int kLedgerBills = 2000;

// The id of the customer with the most bills once it has kLedgerBills or more.
inline qint64 ledgerCustomer(Database &db)
{
    const Row top = db.rawQuery(QStringLiteral("SELECT customer_id, COUNT(*) AS bills FROM bills "
                                               "WHERE customer_id IS NOT NULL GROUP BY customer_id "
                                               "ORDER BY bills DESC LIMIT 1"))
                        .value(0);
    return top.value(QStringLiteral("bills")).toLongLong() >= kLedgerBills
               ? top.value(QStringLiteral("customer_id")).toLongLong()
               : 0;
}

inline qint64 addLedgerCustomerData(Database &db)
{
    if (const qint64 existing = ledgerCustomer(db))
        return existing;
    return db.transaction([](Transaction &txn) {
        const qint64 customer =
            txn.insert(QStringLiteral("customers"), {{QStringLiteral("name"), QStringLiteral("Long Account Traders")},
                                                     {QStringLiteral("mobile"), QStringLiteral("9000012345")},
                                                     {QStringLiteral("city"), QStringLiteral("Chennai")},
                                                     {QStringLiteral("customer_type"), QStringLiteral("Dealer")},
                                                     {QStringLiteral("opening_balance"), 15000.0},
                                                     {QStringLiteral("balance_type"), QStringLiteral("RECEIVABLE")}});
        // Bill i on day i * 1825 / 2000 of the five years; every fifth owing.
        txn.execute(QStringLiteral(
                        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000), "
                        "d(i, day) AS (SELECT i, date('2021-12-17', '+' || (i * 1825 / 2000) || ' days') FROM n), "
                        "y(i, day, fy) AS (SELECT i, day, CAST(strftime('%Y', day) AS INTEGER) - "
                        "(strftime('%m', day) < '04') FROM d) "
                        "INSERT INTO bills (bill_number, bill_type, branch, customer_id, customer_name, "
                        "customer_mobile, bill_date, subtotal, gst_total, grand_total, advance_paid, received_amount, "
                        "balance_amount, payment_mode, payment_status, financial_year, bill_status) "
                        "SELECT printf('LEDGER-%05d', i), 'NON-GST', 'Head Office', ?, 'Long Account Traders', "
                        "'9000012345', day, 1000 + (i % 40) * 25, 0, 1000 + (i % 40) * 25, 0, 0, "
                        "1000 + (i % 40) * 25, CASE i % 3 WHEN 0 THEN 'UPI' ELSE 'Cash' END, 'DUE', "
                        "printf('%d-%02d', fy, (fy + 1) % 100), 'ACTIVE' FROM y"),
                    {customer});
        // Receipts: four bills in five paid in full two days later, then 400
        // on-account receipts spread over the years.
        txn.execute(QStringLiteral("INSERT INTO customer_payments (receipt_number, customer_id, bill_id, payment_date, "
                                   "branch, financial_year, amount, payment_mode, reference_number, notes) "
                                   "SELECT 'LREC-' || b.id, b.customer_id, b.id, date(b.bill_date, '+2 days') || "
                                   "'T11:00:00', b.branch, b.financial_year, b.grand_total, b.payment_mode, '', '' "
                                   "FROM bills b WHERE b.customer_id = ? AND b.bill_number LIKE 'LEDGER-%' AND "
                                   "CAST(substr(b.bill_number, 8) AS INTEGER) % 5 <> 0"),
                    {customer});
        txn.execute(
            QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400), "
                           "d(i, day) AS (SELECT i, date('2021-12-20', '+' || (i * 1820 / 400) || ' days') FROM n), "
                           "y(i, day, fy) AS (SELECT i, day, CAST(strftime('%Y', day) AS INTEGER) - "
                           "(strftime('%m', day) < '04') FROM d) "
                           "INSERT INTO customer_payments (receipt_number, customer_id, bill_id, payment_date, branch, "
                           "financial_year, amount, payment_mode, reference_number, notes) "
                           "SELECT printf('LADV-%05d', i), ?, NULL, day || 'T16:00:00', 'Head Office', "
                           "printf('%d-%02d', fy, (fy + 1) % 100), 250, 'Cash', '', 'On account' FROM y"),
            {customer});
        return customer;
    });
}

} // namespace erp::bench
