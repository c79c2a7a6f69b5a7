#pragma once

#include <QString>
#include <QVariant>

namespace erp {

// The financial year ("YYYY-YY", 1 April to 31 March) of a stored date.
class CustomerAccountSummaryFinancialYear {
public:
    // The value's text read as an ISO date or date-time; empty text when it does not read.
    static QString fromDate(const QVariant &value);
};

} // namespace erp
