#pragma once

#include "database/sqlite/database.h"
#include "models/accounts/monthly_requirement_calculation.h"

#include <QDate>
#include <QString>

#include <optional>

namespace erp {

// The four fixed monthly bills (rent, electricity, mobile, internet) planned
// per branch and month, and what the month's expenses paid of them. The plan
// operations make sure the table exists first.
class MonthlyRequirementStore {
public:
    explicit MonthlyRequirementStore(Database &database) : m_database(database) {}

    // The plans of a month ("yyyy-MM"); a branch, or "All Branches"/empty for
    // every branch, ordered by branch name.
    Rows getMonthlyRequirementPlans(const QString &branch, const QString &monthKey);
    // One row per branch and month; a second save replaces the amounts.
    void saveMonthlyRequirementPlan(const QString &branch, const QString &monthKey, double rent, double ebBill,
                                    double mobileBill, double internetBill, const QString &notes);
    // The branch's plan of the latest month before `monthKey`, which stands
    // for every later month without a plan of its own.
    std::optional<QVariantMap> latestPlanBefore(const QString &branch, const QString &monthKey);
    // The month's expenses of the branch ("All Branches": every branch) that
    // are not cancelled, summed per fixed bill in SQL over all three expense
    // sources (own, E-Sevai counter and site-fund spending), dates read by
    // the lenient AppDate rule. Not capped at the plan. An amount that is not
    // a number fails as MonthlyRequirementCalculation::number does.
    MonthlyRequirementCalculation::BillAmounts paidMonthlyBills(const QString &branch, const QDate &month) const;

private:
    Database &m_database;
};

} // namespace erp
