/*
 * Fills a database with a small, fixed set of expenses from three sources: general expenses,
 * counter expenses and an entry booked against a staff site fund. The rows differ in date, branch,
 * spelling of the category and status, so that filters and totals have something to tell apart.
 * One call writes them all in order, with the staff member and the fund saved before the entry
 * that depends on them. Apart from the staff member's, the ids are fixed, so the set is meant for
 * a database that does not hold them yet.
 */
#pragma once

#include "database/schema/esavai_schema.h"
#include "database/staff/staff_store.h"
#include "support/test_writes.h"

namespace erp::test {

// Expenses around Wednesday 11 March 2026 with the history's edge cases,
// general expenses by id (1-8), two counter expenses and one site-fund entry:
//   1  05-03 Head Office "Food"   1250          5  09-03 Head Office " Rent " 100
//   2  10-03 Head Office "Rent"   5000 Bank     6  07-03 Head Office "Travel"  400 CANCELLED
//   3  20-02 Head Office "Food"    300          7  "not a date"      "Other"    50
//   4  08-03 Branch B    "rent"    700          8  11-03 Head Office ""         20
//   counter 1: 06-03 Head Office "Counter" 80;  counter 2: 15-01 Head Office "Counter" 90
//   site fund 4, entry 9: 06-03 Head Office "Petrol" 60
struct ExpenseHistoryRows {
    // Counter rows 1 and 2 share their numbers with general expenses 1 and 2. Negating the id
    // after adding an offset for its source keeps them apart: counter 1 becomes -1000000001 and
    // site entry 9 becomes -2000000009, while general ids stay positive.
    static constexpr qint64 kCounter1 = -(1 + 1000000000LL);
    static constexpr qint64 kCounter2 = -(2 + 1000000000LL);
    static constexpr qint64 kSiteEntry = -(9 + 2000000000LL);

    static void insertAll(Database &db)
    {
        EsavaiSchema::ensureTables(db);
        // Only expense 2 gets a reference number and notes, so a search for either text can match
        // just that one general row.
        const auto general = [&](qint64 id, const char *date, const char *branch, const char *category,
                                 const char *description, double amount, const char *mode, const char *status) {
            insert(db, QStringLiteral("expenses"),
                   {{QStringLiteral("id"), id},
                    {QStringLiteral("expense_date"), QString::fromUtf8(date)},
                    {QStringLiteral("branch"), QString::fromUtf8(branch)},
                    {QStringLiteral("category"), QString::fromUtf8(category)},
                    {QStringLiteral("description"), QString::fromUtf8(description)},
                    {QStringLiteral("amount"), amount},
                    {QStringLiteral("payment_mode"), QString::fromUtf8(mode)},
                    {QStringLiteral("reference_number"), id == 2 ? QStringLiteral("R-1") : QString()},
                    {QStringLiteral("notes"), id == 2 ? QStringLiteral("paid by transfer") : QString()},
                    {QStringLiteral("expense_status"), QString::fromUtf8(status)}});
        };
        // The active general rows dated in March 2026 are 1, 2, 4, 5 and 8: 1250 + 5000 + 700 +
        // 100 + 20 = 7070. Counter 1 and the site entry bring March to 7210. Changing an amount or
        // date here shifts such totals.
        general(1, "2026-03-05", "Head Office", "Food", "Lunch", 1250, "Cash", "ACTIVE");
        general(2, "2026-03-10", "Head Office", "Rent", "March rent", 5000, "Bank", "ACTIVE");
        general(3, "2026-02-20", "Head Office", "Food", "Old snacks", 300, "Cash", "ACTIVE");
        // 8 March is a Sunday and the next row's 9 March a Monday, so the two fall on either side
        // of a week that starts on Monday.
        general(4, "2026-03-08", "Branch B", "rent", "Lower rent", 700, "Cash", "ACTIVE");
        general(5, "2026-03-09", "Head Office", " Rent ", "Spaced rent", 100, "Cash", "ACTIVE");
        // The status is stored in lower case, unlike the upper-case ACTIVE of the other rows, so
        // an exact comparison with CANCELLED would not match it.
        general(6, "2026-03-07", "Head Office", "Travel", "Cab", 400, "UPI", "cancelled");
        // Compared as text, this date sorts after every real one here, since a letter follows the
        // digits.
        general(7, "not a date", "Head Office", "Other", "Bad date", 50, "Cash", "ACTIVE");
        general(8, "2026-03-11", "Head Office", "", "Tea", 20, "Cash", "ACTIVE");
        // Both tuples must have the same type for the list to compile, so the amounts are written
        // as doubles in each.
        for (const auto &[id, date, amount] : {std::tuple{1, "2026-03-06", 80.0}, std::tuple{2, "2026-01-15", 90.0}}) {
            insert(db, QStringLiteral("esavai_expenses"),
                   {{QStringLiteral("id"), id},
                    {QStringLiteral("expense_date"), QString::fromUtf8(date)},
                    {QStringLiteral("branch"), QStringLiteral("Head Office")},
                    {QStringLiteral("category"), QStringLiteral("Counter")},
                    {QStringLiteral("description"), QStringLiteral("Counter paper")},
                    {QStringLiteral("amount"), amount}});
        }
        // The store returns the new member's id, which the fund below needs as its staff_id.
        const qint64 member =
            StaffStore(db).saveStaffMember({{QStringLiteral("staff_name"), QStringLiteral("Arun")},
                                            {QStringLiteral("role"), QStringLiteral("Tech")},
                                            {QStringLiteral("branch"), QStringLiteral("Head Office")},
                                            {QStringLiteral("join_date"), QStringLiteral("2026-01-01")}});
        insert(db, QStringLiteral("staff_site_funds"),
               {{QStringLiteral("id"), 4},
                {QStringLiteral("staff_id"), member},
                {QStringLiteral("branch"), QStringLiteral("Head Office")},
                {QStringLiteral("issue_date"), QStringLiteral("2026-03-01")},
                {QStringLiteral("amount"), 1000.0}});
        // The entry is written without a branch; Head Office stands on fund 4, which it points to.
        insert(db, QStringLiteral("staff_site_fund_expenses"),
               {{QStringLiteral("id"), 9},
                {QStringLiteral("site_fund_id"), 4},
                {QStringLiteral("expense_date"), QStringLiteral("2026-03-06")},
                {QStringLiteral("category"), QStringLiteral("Petrol")},
                {QStringLiteral("description"), QStringLiteral("Site petrol")},
                {QStringLiteral("amount"), 60.0},
                {QStringLiteral("entry_type"), QStringLiteral("EXPENSE")},
                {QStringLiteral("entry_status"), QStringLiteral("ACTIVE")}});
    }
};

} // namespace erp::test
