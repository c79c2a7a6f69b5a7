/*
 * Fills the tables with rows worked out from loop counters and fixed dates, with no clock or
 * random values, so the same starting tables get the same rows and timings stay comparable. A
 * caller asks hasStaffData first and calls addStaffData only when it says no, because many ids are
 * set by hand from 1. addStaffData writes parents before the rows that refer to them, then passes
 * its open transaction to addLoans. ensureLoans uses the same addLoans to continue a shorter run
 * of loans.
 */
#pragma once

// The staff, accounts and loan rows of the five-year data set: 25 staff
// members with daily attendance, advances and monthly payrolls, 2,000 site
// funds with 10,000 entries, 20,000 expenses and 200 loans with their
// monthly payments. Written directly in one transaction; the last month (2026-12)
// is left unpaid so the benchmarks can pay it.

#include "database/sqlite/database.h"
#include "utils/money.h"

#include <QDate>

namespace erp::bench {

// Staff ids run from 1 to this number. Site funds are dealt out over them, and the benchmarks pick
// members by the same range.
inline constexpr int kStaffMembers = 25;
inline constexpr int kSiteFunds = 2000;
// Tied to the amounts in addStaffData: five entries of 800 plus 1,000 returned make up the 5,000
// issued, and the fifth entry falls the day before the return. Another count here needs other
// amounts and dates there.
inline constexpr int kSiteFundEntriesEach = 5;
inline constexpr int kExpenses = 20000;
// Also sets the spacing of the loans: 1800 / 200 puts them nine days apart. Another value moves
// the date of nearly every loan, so loans added by ensureLoans would no longer follow the spacing
// of those already stored.
inline constexpr int kLoans = 200;

// Looks at staff_members alone; a single row there counts as the whole set being present. It says
// nothing about how many loans there are, which ensureLoans checks for itself.
inline bool hasStaffData(const SqlReader &db)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM staff_members")).toLongLong() > 0;
}

// The loans from `fromLoan` up to kLoans with their payments: a small
// business's borrowing (₹25,000 to ₹2,00,000 over one to three years at 12%
// a year flat), one taken every nine days or so over the five years, paid
// monthly until repaid or the data set ends.
inline void addLoans(Transaction &txn, int fromLoan, const QString &stamp)
{
    // The same two dates as in addStaffData; change them together. `last` decides how many
    // instalments a loan has had.
    const QDate first(2021, 12, 17);
    const QDate last(2026, 12, 16);
    const auto iso = [](const QDate &date) { return date.toString(Qt::ISODate); };
    for (int l = fromLoan; l <= kLoans; ++l) {
        // Loan 1 falls 5 days after `first`, on 2021-12-22, and loan 200 falls 1,796 days after
        // it, on 2026-11-17. The date depends only on l and kLoans, so a later top-up continues
        // the same series.
        const QDate taken = first.addDays(qint64(l - 1) * 1800 / kLoans + 5);
        // Works in whole paise so that no instalment picks up a floating-point error. The
        // remainder steps through all 36 values before it repeats: loan 1 gives 35 and so
        // ₹200,000, loan 2 gives 34 and ₹195,000, loan 36 gives 0 and ₹25,000.
        const qint64 principalPaise = (25000 + qint64((l * 7919) % 36) * 5000) * 100;
        // 12, 24 or 36 months for a remainder of 0, 1 or 2: loan 3 runs 12 months, loan 1 runs 24.
        const int tenure = 12 * (1 + l % 3);
        // Rounds down. Loan 1 has 20,000,000 paise over 24 months, so 833,333 each with 8 paise
        // left over for the last instalment.
        const qint64 principalPart = principalPaise / tenure;
        // Taken on the full principal, so it stays the same in each instalment: ₹2,000 for loan 1,
        // which makes its monthly amount ₹10,333.33.
        const qint64 interestPart = principalPaise / 100; // 1% a month, flat
        int months = 0;
        // Counts the due dates up to and including `last`, at most the tenure. Each is reckoned
        // from the loan date and not from the previous due date, so a loan taken on the 31st
        // returns to the 31st after a shorter month. Loan 200 is first due on 2026-12-17 and gets
        // no payments.
        while (months < tenure && taken.addMonths(months + 1) <= last)
            ++months;
        // True only when each instalment has fallen due; the loan then has no next due date.
        // Otherwise the next one is the first due date after `last`.
        const bool closed = months == tenure;
        // Written before its payments, which refer to it by this id. Odd loans bring in their
        // principal through the bank, even ones count as existing and bring in nothing.
        txn.insert(
            QStringLiteral("loans"),
            {{QStringLiteral("id"), l},
             {QStringLiteral("loan_name"), QStringLiteral("Loan %1").arg(l)},
             {QStringLiteral("lender_name"), QStringLiteral("Bank %1").arg(l % 4)},
             {QStringLiteral("branch"), QStringLiteral("Head Office")},
             {QStringLiteral("loan_date"), iso(taken)},
             {QStringLiteral("total_principal"), Money::fromPaise(principalPaise)},
             {QStringLiteral("tenure_months"), tenure},
             {QStringLiteral("emi_amount"), Money::fromPaise(principalPart + interestPart)},
             {QStringLiteral("next_emi_date"), closed ? QVariant() : QVariant(iso(taken.addMonths(months + 1)))},
             {QStringLiteral("disbursement_type"), l % 2 ? QStringLiteral("NEW_RECEIVED") : QStringLiteral("EXISTING")},
             {QStringLiteral("disbursement_amount"), l % 2 ? Money::fromPaise(principalPaise) : 0.0},
             {QStringLiteral("disbursement_mode"), l % 2 ? QStringLiteral("Bank") : QString()},
             {QStringLiteral("loan_status"), closed ? QStringLiteral("CLOSED") : QStringLiteral("ACTIVE")}});
        // Principal paid so far in paise, needed to work out the last instalment.
        qint64 repaid = 0;
        // Writes one payment for the zero-based month, due month + 1 months after the loan date.
        // The caller passes the principal, as the last one differs; the interest is the same for
        // all. A cancelled row carries the same date and amounts as the active row that follows
        // it.
        const auto pay = [&](int month, qint64 principal, bool cancelled) {
            txn.insert(
                QStringLiteral("loan_payments"),
                {{QStringLiteral("loan_id"), l},
                 {QStringLiteral("payment_date"), iso(taken.addMonths(month + 1))},
                 {QStringLiteral("payment_type"), QStringLiteral("EMI PAYMENT")},
                 {QStringLiteral("principal_amount"), Money::fromPaise(principal)},
                 {QStringLiteral("interest_amount"), Money::fromPaise(interestPart)},
                 {QStringLiteral("total_amount"), Money::fromPaise(principal + interestPart)},
                 {QStringLiteral("payment_mode"), QStringLiteral("Bank")},
                 {QStringLiteral("payment_status"), cancelled ? QStringLiteral("CANCELLED") : QStringLiteral("ACTIVE")},
                 {QStringLiteral("created_at"), stamp}});
        };
        // The last-instalment case is reached only by loans that close. Loan 1 pays 23 times
        // 833,333 and then 833,341 paise, which adds up to its principal exactly.
        for (int p = 0; p < months; ++p) {
            // The last instalment clears what the rounding left.
            const qint64 principal = p == tenure - 1 ? principalPaise - repaid : principalPart;
            // Now and then an entry is cancelled and entered again.
            if (p % 25 == 7)
                pay(p, principal, true);
            // Written for each month, also after a cancelled entry. Those come at p = 7 and p =
            // 32, so a fully repaid 36-month loan has 38 rows.
            pay(p, principal, false);
            // Added once a month; counting the cancelled row as well would make the last
            // instalment too small.
            repaid += principal;
        }
    }
}

// Expects the staff, site fund and loan tables to be empty, since it sets their ids itself.
// Everything goes through one Transaction, so the database is not left with staff rows but no
// loans, which hasStaffData would take for a full set.
inline void addStaffData(Database &db)
{
    const QDate first(2021, 12, 17);
    const QDate last(2026, 12, 16);
    // A fixed time in place of the clock, so the rows do not differ from one filling to the next.
    const QString stamp = QStringLiteral("2026-12-16T10:00:00.000");
    const auto iso = [](const QDate &date) { return date.toString(Qt::ISODate); };
    db.transaction([&](Transaction &txn) {
        for (int s = 1; s <= kStaffMembers; ++s) {
            // From 16,000 for member 1 to 40,000 for member 25.
            const double salary = 15000.0 + 1000.0 * s;
            txn.insert(QStringLiteral("staff_members"),
                       {{QStringLiteral("id"), s},
                        {QStringLiteral("staff_name"), QStringLiteral("Staff %1").arg(s)},
                        {QStringLiteral("role"), QStringLiteral("Service Technician")},
                        {QStringLiteral("branch"), QStringLiteral("Head Office")},
                        {QStringLiteral("join_date"), iso(first)},
                        {QStringLiteral("monthly_salary"), salary},
                        {QStringLiteral("employment_status"), QStringLiteral("ACTIVE")}});
            // Both ends count, so each member gets 1,826 rows, about 45,650 in all.
            for (QDate day = first; day <= last; day = day.addDays(1)) {
                // Adding the member's number shifts the pattern by a day from one member to the
                // next, so they are not all absent on the same date.
                const qint64 n = day.toJulianDay() + s;
                // The order settles days that match twice: a number divisible by both 29 and 31 is
                // ABSENT.
                const QString status = n % 29 == 0   ? QStringLiteral("ABSENT")
                                       : n % 31 == 0 ? QStringLiteral("HALF DAY")
                                       : n % 37 == 0 ? QStringLiteral("PAID LEAVE")
                                                     : QStringLiteral("PRESENT");
                txn.insert(QStringLiteral("staff_attendance"), {{QStringLiteral("staff_id"), s},
                                                                {QStringLiteral("attendance_date"), iso(day)},
                                                                {QStringLiteral("status"), status}});
            }
            // Monthly payrolls up to 2026-11; an advance every other month,
            // deducted in full by that month's payroll.
            for (QDate month(2021, 12, 1); month < QDate(2026, 12, 1); month = month.addMonths(1)) {
                // The same form of month, such as 2026-11, that the benchmarks pass when they read
                // one month.
                const QString key = month.toString(QStringLiteral("yyyy-MM"));
                // Even members take advances in even months and odd members in odd ones, so each
                // month about half the payrolls carry a deduction. Over the 60 months that is 30
                // advances each.
                const bool advance = month.month() % 2 == s % 2;
                // Also used as the amount of the advance and of its link, so the three agree.
                const double deduction = advance ? 2000.0 : 0.0;
                // The id is kept for the link row below. Member 2 in 2021-12 earns 17,000, has
                // 2,000 deducted and nets 15,000, paid on the last day of the month. The salary
                // columns take the full month whatever the attendance rows say.
                const qint64 payroll = txn.insert(QStringLiteral("staff_payrolls"),
                                                  {{QStringLiteral("staff_id"), s},
                                                   {QStringLiteral("staff_name"), QStringLiteral("Staff %1").arg(s)},
                                                   {QStringLiteral("branch"), QStringLiteral("Head Office")},
                                                   {QStringLiteral("salary_month"), key},
                                                   {QStringLiteral("monthly_salary"), salary},
                                                   {QStringLiteral("calendar_days"), month.daysInMonth()},
                                                   {QStringLiteral("eligible_days"), month.daysInMonth()},
                                                   {QStringLiteral("base_salary"), salary},
                                                   {QStringLiteral("salary_after_absence"), salary},
                                                   {QStringLiteral("advance_deduction"), deduction},
                                                   {QStringLiteral("net_salary"), salary - deduction},
                                                   {QStringLiteral("paid_date"), iso(month.addMonths(1).addDays(-1))},
                                                   {QStringLiteral("payroll_status"), QStringLiteral("PAID")}});
                if (!advance)
                    continue;
                // Dated the 5th of the month, before the payroll that deducts it, and already at
                // balance 0.
                const qint64 advanceId = txn.insert(QStringLiteral("staff_advances"),
                                                    {{QStringLiteral("staff_id"), s},
                                                     {QStringLiteral("staff_name"), QStringLiteral("Staff %1").arg(s)},
                                                     {QStringLiteral("advance_date"), iso(month.addDays(4))},
                                                     {QStringLiteral("amount"), deduction},
                                                     {QStringLiteral("balance_amount"), 0.0},
                                                     {QStringLiteral("advance_status"), QStringLiteral("SETTLED")}});
                // Comes last because it needs the ids of both rows.
                txn.insert(QStringLiteral("staff_payroll_advance_links"), {{QStringLiteral("payroll_id"), payroll},
                                                                           {QStringLiteral("advance_id"), advanceId},
                                                                           {QStringLiteral("amount"), deduction}});
            }
            // One advance still outstanding for the unpaid month.
            txn.insert(QStringLiteral("staff_advances"),
                       {{QStringLiteral("staff_id"), s},
                        {QStringLiteral("staff_name"), QStringLiteral("Staff %1").arg(s)},
                        {QStringLiteral("advance_date"), QStringLiteral("2026-12-03")},
                        {QStringLiteral("amount"), 1500.0},
                        {QStringLiteral("balance_amount"), 1500.0},
                        {QStringLiteral("advance_status"), QStringLiteral("ACTIVE")}});
        }

        // 1,825 days, the distance between the two dates; funds and expenses are spread over it.
        const int days = static_cast<int>(first.daysTo(last));
        for (int f = 1; f <= kSiteFunds; ++f) {
            // Fund 1 is issued on `first` and fund 2000 on `last`, a little over one a day.
            const QDate issued = first.addDays(qint64(f) * days / kSiteFunds);
            const int staff = 1 + f % kStaffMembers;
            // Funds 1981 to 2000, the newest, stay open: they have spent 4,000 of 5,000 and have
            // no return date. The older ones are settled by the 1,000 returned.
            const bool open = f > kSiteFunds - 20;
            txn.insert(QStringLiteral("staff_site_funds"),
                       {{QStringLiteral("id"), f},
                        {QStringLiteral("staff_id"), staff},
                        {QStringLiteral("staff_name"), QStringLiteral("Staff %1").arg(staff)},
                        {QStringLiteral("issue_date"), iso(issued)},
                        {QStringLiteral("site_name"), QStringLiteral("Site %1").arg(f)},
                        {QStringLiteral("amount"), 5000.0},
                        {QStringLiteral("returned_amount"), open ? 0.0 : 1000.0},
                        {QStringLiteral("return_date"), open ? QVariant() : QVariant(iso(issued.addDays(5)))},
                        {QStringLiteral("fund_status"), open ? QStringLiteral("OPEN") : QStringLiteral("SETTLED")}});
            // One entry a day from the day of issue.
            for (int e = 0; e < kSiteFundEntriesEach; ++e)
                txn.insert(QStringLiteral("staff_site_fund_expenses"),
                           {{QStringLiteral("site_fund_id"), f},
                            {QStringLiteral("expense_date"), iso(issued.addDays(e))},
                            {QStringLiteral("category"), QStringLiteral("Petrol")},
                            {QStringLiteral("description"), QStringLiteral("Site spend %1").arg(e)},
                            {QStringLiteral("amount"), 800.0},
                            {QStringLiteral("entry_type"), QStringLiteral("EXPENSE")},
                            {QStringLiteral("entry_status"), QStringLiteral("ACTIVE")}});
        }

        for (int e = 1; e <= kExpenses; ++e) {
            // About eleven expenses a day, in date order.
            const QDate date = first.addDays(qint64(e) * days / kExpenses);
            // Amounts repeat from 100 to 999. Each 50th row is cancelled, 400 in all, so reads
            // meet both states.
            txn.insert(QStringLiteral("expenses"),
                       {{QStringLiteral("expense_date"), iso(date)},
                        {QStringLiteral("branch"), QStringLiteral("Head Office")},
                        {QStringLiteral("category"), e % 3 == 0 ? QStringLiteral("Rent") : QStringLiteral("Other")},
                        {QStringLiteral("description"), QStringLiteral("Expense %1").arg(e)},
                        {QStringLiteral("amount"), 100.0 + e % 900},
                        {QStringLiteral("expense_status"),
                         e % 50 == 0 ? QStringLiteral("CANCELLED") : QStringLiteral("ACTIVE")},
                        {QStringLiteral("created_at"), stamp},
                        {QStringLiteral("updated_at"), stamp}});
        }

        // Uses the transaction already open, so the loans are committed together with the rest.
        addLoans(txn, 1, stamp);
    });
}

// Tops a data set written with fewer loans up to kLoans.
inline void ensureLoans(Database &db)
{
    // The highest id stands for the number of loans, as addLoans numbers them from 1 without gaps.
    // COALESCE turns an empty table into 0, so the series then starts at loan 1.
    const int present = int(db.scalar(QStringLiteral("SELECT COALESCE(MAX(id), 0) FROM loans")).toLongLong());
    if (present >= kLoans)
        return;
    // With 120 loans present this writes 121 to 200 and leaves the first 120 as they are.
    db.transaction(
        [present](Transaction &txn) { addLoans(txn, present + 1, QStringLiteral("2026-12-17T09:00:00.000")); });
}

} // namespace erp::bench
