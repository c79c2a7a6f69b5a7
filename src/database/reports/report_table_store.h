#pragma once

#include "database/reports/report_store.h"
#include "database/sqlite/database.h"
#include "models/reports/business_report_data.h"
#include "models/reports/report_filter.h"

namespace erp {

// The rows and totals of the report tabs that list documents (sales,
// service, purchase, inventory) for one branch and period; the per-row
// figures come from the same SQL rules as the P&L sums.
class ReportTableStore {
public:
    explicit ReportTableStore(Database &database);

    BillReport bills(const ReportFilter &filter) const;
    PurchaseReport purchases(const ReportFilter &filter) const;
    // Ordered by name without regard to case.
    InventoryReport inventory() const;
    // Revenue, GST, cost and expense by day (by month for "Year" and "All")
    // and display branch, newest first; rows without a readable date count
    // in no group. With `bills` (the filter's `ReportStore::readPeriodBills`)
    // none are read again; with `returns` the period's return lines are
    // those the load's reads share.
    TrendReport trend(const ReportFilter &filter, const ReportBillRows *bills = nullptr,
                      const ReportBillDaySums *days = nullptr, ReportReturnFigures *returns = nullptr) const;

private:
    // The period's posted return lines of the branch, in load order; with
    // `figuresOnly` only the columns the figures sum.
    Rows periodReturnLines(const ReportFilter &filter, bool figuresOnly = false) const;
    // The lines the load's reads share, of the branch.
    Rows periodReturnLines(const ReportFilter &filter, ReportReturnFigures &returns) const;

    Database &m_database;
};

} // namespace erp
