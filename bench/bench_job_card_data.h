#pragma once

// The work on the five-year data set's job cards beside their parts, labour
// and invoices (bench_shop_trading.h): advances, an advance receipt on every
// third open card and the after-service ladder of each delivered card.
// Set-based statements, so it adds seconds, not minutes.

#include "database/accounts/money_ledger.h"
#include "database/sqlite/database.h"

namespace erp::bench {

inline void addJobCardWorkData(Database &db)
{
    if (!db.rawQuery(QStringLiteral("SELECT 1 FROM after_service_leads LIMIT 1")).isEmpty())
        return;
    // The advance receipts are money: settled into the kept account money in
    // the same transaction, as the program's own writers do.
    db.transaction(MoneyLedger::settledAfter([](Transaction &txn) {
        txn.execute(
            QStringLiteral("UPDATE service_job_cards SET advance_amount = CASE WHEN id % 3 = 0 THEN 500 ELSE 0 END"));
        // Numbered above every "REC-" receipt and receipt id, as the next
        // receipt number is taken, so a larger set never collides.
        const qint64 receiptBase =
            txn.scalar(QStringLiteral("SELECT MAX((SELECT COALESCE(MAX(id), 0) FROM customer_payments), "
                                      "(SELECT COALESCE(MAX(CAST(SUBSTR(receipt_number, 5) AS INTEGER)), 0) "
                                      "FROM customer_payments WHERE receipt_number GLOB 'REC-[0-9]*'))"))
                .toLongLong();
        txn.execute(
            QStringLiteral(
                "INSERT INTO customer_payments (receipt_number, customer_id, bill_id, payment_date, branch, "
                "financial_year, "
                "amount, payment_mode, reference_number, notes, created_at) "
                "SELECT 'REC-' || printf('%05d', ? + id), customer_id, NULL, created_at, 'Head Office', '2025-26', "
                "advance_amount, 'Cash', 'Job Card ' || job_card_number, 'Service Job Card Advance', created_at "
                "FROM service_job_cards WHERE advance_amount > 0 AND job_status NOT IN ('Delivered', 'Cancelled')"),
            {receiptBase});
        txn.execute(QStringLiteral(
            "INSERT INTO after_service_leads (job_card_id, job_card_number, invoice_number, customer_id, "
            "customer_name, "
            "mobile_number, delivery_date, service_category, product_or_project, status, created_at, updated_at) "
            "SELECT id, job_card_number, COALESCE(invoice_number, ''), customer_id, customer_name, mobile_number, "
            "delivery_date, service_category, product_or_project, 'ACTIVE', created_at, created_at "
            "FROM service_job_cards WHERE job_status = 'Delivered'"));
        txn.execute(
            QStringLiteral("UPDATE after_service_leads SET after_service_number = 'ASC-' || printf('%03d', id)"));
        const struct {
            int sequence;
            const char *label;
            const char *type;
            const char *shift;
        } ladder[] = {{1, "3rd Day - Call", "Call", "+3 days"},
                      {2, "3rd Month - WhatsApp", "WhatsApp", "+3 months"},
                      {3, "6th Month - WhatsApp", "WhatsApp", "+6 months"},
                      {4, "1 Year - Call", "Call", "+12 months"}};
        for (const auto &step : ladder) {
            // Reminders due before the data set's last months are done.
            txn.execute(
                QStringLiteral("INSERT INTO after_service_reminders (after_service_lead_id, sequence_no, label, "
                               "reminder_type, due_date, status, created_at) "
                               "SELECT id, ?, ?, ?, date(delivery_date, ?), "
                               "CASE WHEN date(delivery_date, ?) < '2026-09-01' THEN 'Completed' ELSE 'Pending' END, "
                               "created_at FROM after_service_leads"),
                {step.sequence, QString::fromLatin1(step.label), QString::fromLatin1(step.type),
                 QString::fromLatin1(step.shift), QString::fromLatin1(step.shift)});
        }
        txn.execute(QStringLiteral("UPDATE after_service_leads SET status = 'COMPLETED' WHERE NOT EXISTS (SELECT 1 "
                                   "FROM after_service_reminders r "
                                   "WHERE r.after_service_lead_id = after_service_leads.id AND r.status = 'Pending')"));
    }));
}

} // namespace erp::bench
