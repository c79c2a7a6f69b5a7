#include "models/loans/loan_emi_rules.h"

#include <cmath>

namespace erp {

double LoanEmiRules::calculateScheduledEmi(double storedEmi, double principal, double yearlyRatePercent, qint64 months,
                                           const QString &interestType)
{
    if (storedEmi > 0)
        return storedEmi;
    if (principal <= 0 || months <= 0)
        return 0.0;
    const double n = static_cast<double>(months);
    if (interestType.toUpper().contains(QLatin1String("FLAT")))
        return (principal + yearlyRatePercent / 100.0 * principal * n / 12.0) / n;
    const double r = yearlyRatePercent / 1200.0;
    if (r <= 0)
        return principal / n;
    const double f = std::pow(1.0 + r, n);
    return principal * r * f / (f - 1.0);
}

} // namespace erp
