/*
 * Fills four CRM tables with SQL alone, in one transaction. The leads come from a counter, and the
 * follow-ups, site visits and conversions are then selected from crm_leads, so the leads must go
 * in first. Customers must already be there for leads to be linked. A second call adds nothing
 * once follow-ups exist.
 */
#pragma once

// CRM work on the five-year data set: 30,000 leads (two in three linked to a
// customer) with three follow-ups each, 6,000 site visits and 8,000
// conversions (half quotations, a quarter each sales bills and job cards).
// Set-based statements, so it adds seconds, not minutes.

#include "database/sqlite/database.h"

namespace erp::bench {

inline void addCrmData(Database &db)
{
    if (!db.rawQuery(QStringLiteral("SELECT 1 FROM crm_lead_followups LIMIT 1")).isEmpty())
        return;
    db.transaction([](Transaction &txn) {
        // Lead 7 becomes LEAD-00007, 'Lost' (7 % 6 = 1), created 2021-06-08; with 1000 as the
        // highest customer id it links to 49 % 1000 + 1 = 50. Won leads have no customer, as
        // multiples of 6 are also multiples of 3.
        txn.execute(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 30000) "
            "INSERT INTO crm_leads (lead_number, name, mobile, requirement, department, status, next_follow_up, "
            "customer_id, created_at, updated_at) "
            "SELECT printf('LEAD-%05d', i), 'Prospect ' || i, printf('9%09d', i), 'CCTV for site ' || i, 'CCTV', "
            "CASE i % 6 WHEN 0 THEN 'Won' WHEN 1 THEN 'Lost' ELSE 'Follow-up' END, "
            "strftime('%d-%m-%Y', date('2021-06-01', '+' || (i % 1800) || ' days')), "
            "CASE WHEN i % 3 = 0 THEN NULL ELSE (i * 7) % (SELECT MAX(id) FROM customers) + 1 END, "
            "date('2021-06-01', '+' || (i % 1800) || ' days') || 'T10:00:00.000', "
            "date('2021-06-01', '+' || (i % 1800) || ' days') || 'T10:00:00.000' FROM n"));
        // The join with k = 0, 1, 2 gives three rows a lead: a lead of 2021-06-08 is followed up
        // on the 8th and 9th (Completed) and the 10th (Pending).
        txn.execute(QStringLiteral(
            "INSERT INTO crm_lead_followups (lead_id, lead_number, follow_up_date, next_follow_up_date, note, "
            "created_at, status) "
            "SELECT l.id, l.lead_number, strftime('%d-%m-%Y', date(substr(l.created_at, 1, 10), '+' || k.k || ' "
            "days')), "
            "l.next_follow_up, 'Called about the quote', l.created_at, CASE WHEN k.k < 2 THEN 'Completed' ELSE "
            "'Pending' END FROM crm_leads l, (SELECT 0 AS k UNION ALL SELECT 1 UNION ALL SELECT 2) k ORDER BY l.id, "
            "k.k"));
        txn.execute(QStringLiteral(
            "INSERT INTO crm_lead_site_visits (lead_id, lead_number, customer_name, visit_date, requirement, "
            "updated_at) SELECT id, lead_number, name, substr(created_at, 1, 10), requirement, created_at "
            "FROM crm_leads WHERE id % 5 = 0"));
        // Four of every 15 ids convert, all multiples of 3. Id 24 passes (24 % 15 = 9) and 8 % 4 =
        // 0 makes it a Sales Bill.
        txn.execute(QStringLiteral(
            "INSERT INTO crm_lead_conversion_history (lead_id, lead_number, conversion_type, reference_number, "
            "converted_at, conversion_status, notes) "
            "SELECT id, lead_number, CASE (id / 3) % 4 WHEN 0 THEN 'Sales Bill' WHEN 1 THEN 'Service Job Card' "
            "ELSE 'Quotation' END, printf('DOC-%06d', id), created_at, 'ACTIVE', '' FROM crm_leads "
            "WHERE id % 15 IN (0, 3, 6, 9)"));
    });
}

} // namespace erp::bench
