#pragma once

#include "database/sqlite/database.h"

#include <QDate>
#include <QString>

namespace erp {

class SqlExecutor;

// The reads of the quotation dashboard: one period's quotations within a
// branch scope, a page at a time (newest id first), and the period's figures
// in one aggregate query. A quotation date belongs to the local calendar day
// it names; a date that does not read as an ISO date or date-time belongs to
// no period.
class QuotationDashboardStore {
public:
    struct Filter {
        // First day and the day after the last.
        QDate start;
        QDate endExclusive;
        // "All Branches" for every branch; otherwise rows of this branch, a
        // row without branch counting as `defaultBranch`.
        QString branchScope;
        QString defaultBranch;
        // "All", "Service" or "Sales".
        QString kind = QStringLiteral("All");
        // Matched, lower-cased, anywhere in number, customer, mobile, branch.
        QString search;
    };

    // Count and sum of grand totals (in paise) of the period's rows, of its
    // service rows and of its sale rows. Kind and search are not applied.
    struct Figures {
        qint64 count = 0;
        qint64 totalPaise = 0;
        qint64 serviceCount = 0;
        qint64 servicePaise = 0;
        qint64 saleCount = 0;
        qint64 salePaise = 0;
    };

    explicit QuotationDashboardStore(Database &database) : m_database(database) {}

    Rows page(const Filter &filter, int offset, int limit);
    Figures figures(const Filter &filter);

private:
    Database &m_database;
};

} // namespace erp
