#pragma once

#include "database/sqlite/database.h"
#include "models/reports/accounts_report.h"
#include "models/reports/report_filter.h"

namespace erp {

// Gathers every source of money movements (receipts and refunds, supplier
// payments, expenses, loans, the E-Sevai counter, developer sales, staff
// money, amounts older bills hold without payment rows, the cash and bank
// journal) for the report filter. Reads only; any connection.
class ReportAccountStore {
public:
    explicit ReportAccountStore(Database &database);

    AccountsReport accounts(const ReportFilter &filter) const;

private:
    Database &m_database;
};

} // namespace erp
