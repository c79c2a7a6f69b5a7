#pragma once

// The work on the five-year data set's job cards: categories and advances,
// spare parts with their reservation on three cards in five, labour on seven
// in ten, an advance receipt on every third open card, a service invoice
// linked to every delivered card and the after-service ladder of each
// delivered card. Set-based statements, so it adds seconds, not minutes.

#include "database/sqlite/database.h"

namespace erp::bench {

inline void addJobCardWorkData(Database &db)
{
    if (!db.rawQuery(QStringLiteral("SELECT 1 FROM service_job_card_parts LIMIT 1")).isEmpty())
        return;
    db.transaction([](Transaction &txn) {
        txn.execute(
            QStringLiteral("UPDATE service_job_cards SET advance_amount = CASE WHEN id % 3 = 0 THEN 500 ELSE 0 END"));
        txn.execute(QStringLiteral(
            "INSERT INTO service_job_card_parts (job_card_id, product_id, product_name, quantity, reserved_quantity, "
            "rate, amount, cost_price, unit, serial_number, created_at) "
            "SELECT j.id, (j.id * 37) % 10000 + 1, 'Product ' || ((j.id * 37) % 10000 + 1), 1 + j.id % 3, 1 + j.id % "
            "3, "
            "450, 450 * (1 + j.id % 3), 300, 'NOS', '', j.created_at FROM service_job_cards j WHERE j.id % 5 < 3"));
        txn.execute(QStringLiteral(
            "INSERT INTO service_job_card_labour (job_card_id, description, quantity, amount, total, created_at) "
            "SELECT id, 'Service charge', 1, 350, 350, created_at FROM service_job_cards WHERE id % 10 < 7"));
        txn.execute(QStringLiteral(
            "INSERT INTO customer_payments (receipt_number, customer_id, bill_id, payment_date, branch, "
            "financial_year, "
            "amount, payment_mode, reference_number, notes, created_at) "
            "SELECT 'REC-' || printf('%05d', 400000 + id), customer_id, NULL, created_at, 'Head Office', '2025-26', "
            "advance_amount, 'Cash', 'Job Card ' || job_card_number, 'Service Job Card Advance', created_at "
            "FROM service_job_cards WHERE advance_amount > 0 AND job_status NOT IN ('Delivered', 'Cancelled')"));
        // Each delivered card owns the even-numbered bill twice its id.
        txn.execute(QStringLiteral("UPDATE bills SET service_job_card_id = id / 2 WHERE id % 2 = 0 AND id / 2 IN "
                                   "(SELECT id FROM service_job_cards WHERE job_status = 'Delivered')"));
        txn.execute(QStringLiteral(
            "UPDATE service_job_cards SET invoice_status = 'Invoiced', "
            "invoice_number = (SELECT bill_number FROM bills WHERE bills.id = service_job_cards.id * 2), "
            "actual_delivery_date = delivery_date WHERE job_status = 'Delivered'"));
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
    });
}

} // namespace erp::bench
