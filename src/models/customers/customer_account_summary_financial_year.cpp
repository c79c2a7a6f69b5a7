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
    // Built by hand: this runs for every bill of every customer summary.
    const int end = endYear < 0 ? -endYear : endYear;
    QString year = QString::number(startYear);
    year.reserve(year.size() + 3);
    year += QLatin1Char('-');
    year += QLatin1Char(char('0' + end / 10));
    year += QLatin1Char(char('0' + end % 10));
    return year;
}

} // namespace erp
