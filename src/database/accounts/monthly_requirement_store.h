#pragma once

#include "database/sqlite/database.h"

#include <QString>

namespace erp {

// The four fixed monthly bills (rent, electricity, mobile, internet) planned
// per branch and month. Both operations make sure the table exists first.
class MonthlyRequirementStore {
public:
    explicit MonthlyRequirementStore(Database &database) : m_database(database) {}

    // The plans of a month ("yyyy-MM"); a branch, or "All Branches"/empty for
    // every branch, ordered by branch name.
    Rows getMonthlyRequirementPlans(const QString &branch, const QString &monthKey);
    // One row per branch and month; a second save replaces the amounts.
    void saveMonthlyRequirementPlan(const QString &branch, const QString &monthKey, double rent, double ebBill,
                                    double mobileBill, double internetBill, const QString &notes);

private:
    Database &m_database;
};

} // namespace erp
