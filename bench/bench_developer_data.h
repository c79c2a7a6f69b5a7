/*
 * Fills the developer tables with rows computed from loop counters, so the same starting database
 * gets the same values each time. Callers ask hasDeveloperData first, as addDeveloperData does not
 * look for earlier rows itself. It then writes products, leads with follow-ups, sales with
 * receipts, and licences in one transaction. Sales and licences name products by computed id,
 * which relies on developer_products numbering its rows from 1.
 */
#pragma once

// The software-development desk of the five-year data set: 30 products (a few
// inactive), 500 leads with 2,000 follow-ups, 2,000 sales (two in three for
// known customers with a first receipt) and 300 licences. The report rows
// add developer sales of their own beside these.

#include "database/schema/esavai_schema.h"
#include "database/sqlite/database.h"
#include "database/sqlite/transaction.h"

#include <QDate>

namespace erp::bench {

inline constexpr int kDeveloperProducts = 30;
inline constexpr int kDeveloperLeads = 500;
// Divided by the lead count in whole numbers, 2000 / 500 = 4 follow-ups a lead, so keep it a
// multiple of kDeveloperLeads or the remainder is not written.
inline constexpr int kDeveloperFollowups = 2000;
inline constexpr int kDeveloperDeskSales = 2000;
inline constexpr int kDeveloperLicenses = 300;

// The table check comes first so that the count does not run against a missing table. One lead
// stands for the whole set, since addDeveloperData commits its rows together.
inline bool hasDeveloperData(const SqlReader &db)
{
    // The report rows bring developer sales of their own; the desk's leads are this set's.
    return db.tableExists(QStringLiteral("developer_leads")) &&
           db.scalar(QStringLiteral("SELECT COUNT(*) FROM developer_leads")).toLongLong() > 0;
}

inline void addDeveloperData(Database &db)
{
    const QDate first(2021, 12, 17);
    // Spreads item i over 1826 days, five years with one leap day, rounded down: lead 1 of 500
    // falls on day 3, 2021-12-20, and lead 500 on day 1826, 2026-12-17.
    const auto day = [&first](int i, int of) {
        return first.addDays(qint64(i) * 1826 / of).toString(Qt::ISODate) + QStringLiteral("T10:30:00.000");
    };
    db.transaction([&](Transaction &txn) {
        EsavaiSchema::ensureTables(txn);
        // Written as history: the receipts' upload triggers stay silent.
        txn.execute(QStringLiteral("UPDATE offline_sync_meta SET applying_download = 1 WHERE id = 1"));
        const qint64 customers = txn.scalar(QStringLiteral("SELECT COUNT(*) FROM customers")).toLongLong();
        for (int p = 1; p <= kDeveloperProducts; ++p) {
            txn.insert(QStringLiteral("developer_products"),
                       {{QStringLiteral("product_name"), QStringLiteral("Software %1").arg(p)},
                        {QStringLiteral("category"), p % 3 == 0 ? QStringLiteral("App") : QStringLiteral("Software")},
                        {QStringLiteral("default_price"), 5000.0 + 500.0 * p},
                        {QStringLiteral("active"), p % 10 == 0 ? 0 : 1}});
        }
        for (int l = 1; l <= kDeveloperLeads; ++l) {
            const qint64 lead = txn.insert(
                QStringLiteral("developer_leads"),
                {{QStringLiteral("lead_number"), QStringLiteral("DEV-LEAD-%1").arg(l, 5, 10, QLatin1Char('0'))},
                 {QStringLiteral("name"), QStringLiteral("Prospect %1").arg(l)},
                 {QStringLiteral("mobile"), QStringLiteral("97%1").arg(l, 8, 10, QLatin1Char('0'))},
                 {QStringLiteral("requirement"), QStringLiteral("Billing software")},
                 {QStringLiteral("expected_value"), 10000.0 + l},
                 {QStringLiteral("status"), l % 5 == 0 ? QStringLiteral("Lost") : QStringLiteral("New")}});
            for (int f = 0; f < kDeveloperFollowups / kDeveloperLeads; ++f) {
                txn.insert(QStringLiteral("developer_followups"),
                           {{QStringLiteral("lead_id"), lead},
                            {QStringLiteral("follow_up_date"), day(l, kDeveloperLeads)},
                            {QStringLiteral("note"), QStringLiteral("Called %1").arg(f)},
                            {QStringLiteral("status"), QStringLiteral("Completed")}});
            }
        }
        for (int s = 1; s <= kDeveloperDeskSales; ++s) {
            const bool known = s % 3 != 0 && customers > 0;
            // Takes customer ids to run from 1 to the count without gaps. The multiplier scatters
            // neighbouring sales: with 1,000 customers, sale 1 goes to 1 + 919 = 920 and sale 2 to
            // 839. With no customers known is false, so the modulo by zero is not reached.
            const qint64 customer = known ? 1 + (qint64(s) * 7919) % customers : 0;
            const double amount = 5000.0 + 10.0 * (s % 100);
            // A known customer pays at the desk; every tenth pays half and
            // owes the rest, which the customer's due counts.
            const bool partial = s % 10 == 0;
            // Sale 10 is known and partial: amount 5100, received 2550, balance 2550. Sale 30
            // divides by 3 as well, so it receives nothing and owes 5300; the status below
            // therefore tests known before partial.
            const double received = known ? (partial ? amount / 2 : amount) : 0.0;
            const QString number = QStringLiteral("DEV-SALE-%1").arg(s, 5, 10, QLatin1Char('0'));
            const QString date = day(s, kDeveloperDeskSales);
            const qint64 sale = txn.insert(
                QStringLiteral("developer_sales"),
                {{QStringLiteral("sale_number"), number},
                 {QStringLiteral("customer_id"), known ? QVariant(customer) : QVariant()},
                 {QStringLiteral("customer_name"), QStringLiteral("Customer %1").arg(customer)},
                 {QStringLiteral("customer_mobile"), QStringLiteral("98%1").arg(customer, 8, 10, QLatin1Char('0'))},
                 {QStringLiteral("product_id"), 1 + s % kDeveloperProducts},
                 {QStringLiteral("product_name"), QStringLiteral("Software %1").arg(1 + s % kDeveloperProducts)},
                 {QStringLiteral("sale_date"), date},
                 {QStringLiteral("amount"), amount},
                 {QStringLiteral("received_amount"), received},
                 {QStringLiteral("balance_amount"), amount - received},
                 {QStringLiteral("payment_status"), !known    ? QStringLiteral("DUE")
                                                    : partial ? QStringLiteral("PARTIAL")
                                                              : QStringLiteral("PAID")}});
            if (known) {
                // The receipt is tied to its sale by a negative bill_id: sale id 1 gives
                // -2000000001. That stays below the range bench_download_apply selects as counter
                // receipts, which ends at -1999999999.
                txn.insert(QStringLiteral("customer_payments"),
                           {{QStringLiteral("customer_id"), customer},
                            {QStringLiteral("bill_id"), -2000000000 - sale},
                            {QStringLiteral("amount"), received},
                            {QStringLiteral("payment_date"), date},
                            {QStringLiteral("payment_mode"), QStringLiteral("UPI")},
                            {QStringLiteral("reference_number"), number},
                            {QStringLiteral("notes"), QStringLiteral("Initial Developer payment")},
                            {QStringLiteral("receipt_number"), QStringLiteral("DVR-%1").arg(s)}});
            }
        }
        // Expiry moves 5 days a licence and activation about 6, so the gap narrows but stays
        // positive: licence 1 runs from day 6 to day 370, licence 300 from day 1826 to day 1865.
        for (int c = 1; c <= kDeveloperLicenses; ++c) {
            txn.insert(QStringLiteral("developer_licenses"),
                       {{QStringLiteral("customer_name"), QStringLiteral("Customer %1").arg(c)},
                        {QStringLiteral("product_id"), 1 + c % kDeveloperProducts},
                        {QStringLiteral("product_name"), QStringLiteral("Software %1").arg(1 + c % kDeveloperProducts)},
                        {QStringLiteral("license_key"), QStringLiteral("LIC-%1").arg(c)},
                        {QStringLiteral("activation_date"), day(c, kDeveloperLicenses)},
                        {QStringLiteral("expiry_date"),
                         first.addDays(365 + c * 5).toString(Qt::ISODate) + QStringLiteral("T00:00:00.000")},
                        {QStringLiteral("status"), QStringLiteral("ACTIVE")}});
        }
        // Cleared in the transaction that set it, after the last insert, so the rows are not
        // committed with the flag still at 1.
        txn.execute(QStringLiteral("UPDATE offline_sync_meta SET applying_download = 0 WHERE id = 1"));
    });
}

} // namespace erp::bench
