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

    // How the sources are read: at once on read-only connections of their
    // own (falling back to this one when the file changed meanwhile or a
    // part failed), or one after another on this connection.
    enum class Read { AtOnce, OneConnection };

    AccountsReport accounts(const ReportFilter &filter, Read read = Read::AtOnce) const;

private:
    Database &m_database;
};

} // namespace erp
