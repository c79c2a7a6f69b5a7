#include "models/customers/customer_account_summary_financial_year.h"

#include "utils/iso_date.h"

namespace erp {

QString CustomerAccountSummaryFinancialYear::fromDate(const QVariant &value)
{
    const auto date = IsoDate::parseDate(value);
    if (!date)
        return {};
    // January to March belong to the year that began the April before.
    const int startYear = date->month() < 4 ? date->year() - 1 : date->year();
    const int endYear = (startYear + 1) % 100;
    return QStringLiteral("%1-%2").arg(startYear).arg(endYear < 0 ? -endYear : endYear, 2, 10, QLatin1Char('0'));
}

} // namespace erp
