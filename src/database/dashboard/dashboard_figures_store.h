#pragma once

#include "database/sqlite/database.h"

#include <optional>

namespace erp {

class BusinessDashboardSnapshot;
class CustomerDueTotal;

// The figures the dashboard shows.
class DashboardFiguresStore {
public:
    explicit DashboardFiguresStore(Database &database) : m_database(database) {}

    // The figures of one month
    // (1-12) and branch ("All Branches" for every branch), the same as
    // BusinessDashboardSnapshot::fromRows over every bill, job card, receipt
    // and product, read with aggregate queries on indexed columns.
    BusinessDashboardSnapshot getDashboardSnapshot(const QString &branch, int year, int month);
    // Customers whose closing balance (all branches, all dates, rounded to
    // paise) is above 0.01, and the sum of those balances, from the balances
    // the file keeps; always answered (the row budget is no longer needed).
    std::optional<CustomerDueTotal> getCustomerDueTotal(qint64 rowBudget = 0);

private:
    Database &m_database;
};

} // namespace erp
