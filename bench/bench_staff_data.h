#pragma once

// The staff, accounts and loan rows of the five-year data set: 25 staff
// members with daily attendance, advances and monthly payrolls, 2,000 site
// funds with 10,000 entries, 20,000 expenses and 200 loans with 10,000
// payments. Written directly in one transaction; the last month (2026-12)
// is left unpaid so the benchmarks can pay it.

#include "database/sqlite/database.h"
#include "utils/money.h"

#include <QDate>

namespace erp::bench {

inline constexpr int kStaffMembers = 25;
inline constexpr int kSiteFunds = 2000;
inline constexpr int kSiteFundEntriesEach = 5;
inline constexpr int kExpenses = 20000;
inline constexpr int kLoans = 200;
inline constexpr int kLoanPaymentsEach = 50;

inline bool hasStaffData(const SqlReader &db)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM staff_members")).toLongLong() > 0;
}

// The loans from `fromLoan` up to kLoans with their payments.
inline void addLoans(Transaction &txn, int fromLoan, const QString &stamp)
{
    const QDate first(2021, 12, 17);
    const auto iso = [](const QDate &date) { return date.toString(Qt::ISODate); };
    for (int l = fromLoan; l <= kLoans; ++l) {
        // Ten days apart in twenties, a day later for each further twenty.
        const QDate taken = first.addDays(((l - 1) % 20 + 1) * 10 + (l - 1) / 20);
        txn.insert(
            QStringLiteral("loans"),
            {{QStringLiteral("id"), l},
             {QStringLiteral("loan_name"), QStringLiteral("Loan %1").arg(l)},
             {QStringLiteral("lender_name"), QStringLiteral("Bank %1").arg(l % 4)},
             {QStringLiteral("branch"), QStringLiteral("Head Office")},
             {QStringLiteral("loan_date"), iso(taken)},
             {QStringLiteral("total_principal"), 5000000.0},
             {QStringLiteral("tenure_months"), 60},
             {QStringLiteral("emi_amount"), 100000.0},
             {QStringLiteral("next_emi_date"), iso(taken.addMonths(kLoanPaymentsEach))},
             {QStringLiteral("disbursement_type"), l % 2 ? QStringLiteral("NEW_RECEIVED") : QStringLiteral("EXISTING")},
             {QStringLiteral("disbursement_amount"), l % 2 ? 5000000.0 : 0.0},
             {QStringLiteral("disbursement_mode"), l % 2 ? QStringLiteral("Bank") : QString()},
             {QStringLiteral("loan_status"), QStringLiteral("ACTIVE")}});
        for (int p = 0; p < kLoanPaymentsEach; ++p)
            txn.insert(QStringLiteral("loan_payments"),
                       {{QStringLiteral("loan_id"), l},
                        {QStringLiteral("payment_date"), iso(taken.addMonths(p))},
                        {QStringLiteral("payment_type"), QStringLiteral("EMI PAYMENT")},
                        {QStringLiteral("principal_amount"), 80000.0},
                        {QStringLiteral("interest_amount"), 20000.0},
                        {QStringLiteral("total_amount"), 100000.0},
                        {QStringLiteral("payment_mode"), QStringLiteral("Bank")},
                        {QStringLiteral("payment_status"),
                         p % 25 == 7 ? QStringLiteral("CANCELLED") : QStringLiteral("ACTIVE")},
                        {QStringLiteral("created_at"), stamp}});
    }
}

inline void addStaffData(Database &db)
{
    const QDate first(2021, 12, 17);
    const QDate last(2026, 12, 16);
    const QString stamp = QStringLiteral("2026-12-16T10:00:00.000");
    const auto iso = [](const QDate &date) { return date.toString(Qt::ISODate); };
    db.transaction([&](Transaction &txn) {
        for (int s = 1; s <= kStaffMembers; ++s) {
            const double salary = 15000.0 + 1000.0 * s;
            txn.insert(QStringLiteral("staff_members"),
                       {{QStringLiteral("id"), s},
                        {QStringLiteral("staff_name"), QStringLiteral("Staff %1").arg(s)},
                        {QStringLiteral("role"), QStringLiteral("Service Technician")},
                        {QStringLiteral("branch"), QStringLiteral("Head Office")},
                        {QStringLiteral("join_date"), iso(first)},
                        {QStringLiteral("monthly_salary"), salary},
                        {QStringLiteral("employment_status"), QStringLiteral("ACTIVE")}});
            for (QDate day = first; day <= last; day = day.addDays(1)) {
                const qint64 n = day.toJulianDay() + s;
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
                const QString key = month.toString(QStringLiteral("yyyy-MM"));
                const bool advance = month.month() % 2 == s % 2;
                const double deduction = advance ? 2000.0 : 0.0;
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
                const qint64 advanceId = txn.insert(QStringLiteral("staff_advances"),
                                                    {{QStringLiteral("staff_id"), s},
                                                     {QStringLiteral("staff_name"), QStringLiteral("Staff %1").arg(s)},
                                                     {QStringLiteral("advance_date"), iso(month.addDays(4))},
                                                     {QStringLiteral("amount"), deduction},
                                                     {QStringLiteral("balance_amount"), 0.0},
                                                     {QStringLiteral("advance_status"), QStringLiteral("SETTLED")}});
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

        const int days = static_cast<int>(first.daysTo(last));
        for (int f = 1; f <= kSiteFunds; ++f) {
            const QDate issued = first.addDays(qint64(f) * days / kSiteFunds);
            const int staff = 1 + f % kStaffMembers;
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
            const QDate date = first.addDays(qint64(e) * days / kExpenses);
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

        addLoans(txn, 1, stamp);
    });
}

// Tops a data set written with fewer loans up to kLoans.
inline void ensureLoans(Database &db)
{
    const int present = int(db.scalar(QStringLiteral("SELECT COALESCE(MAX(id), 0) FROM loans")).toLongLong());
    if (present >= kLoans)
        return;
    db.transaction(
        [present](Transaction &txn) { addLoans(txn, present + 1, QStringLiteral("2026-12-17T09:00:00.000")); });
}

} // namespace erp::bench
