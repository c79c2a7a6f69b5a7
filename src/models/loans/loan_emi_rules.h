#pragma once

#include <QString>

namespace erp {

// The monthly instalment of a loan.
class LoanEmiRules {
public:
    // The instalment a month's money requirement plans for a loan: the stored
    // EMI when it is above 0; otherwise worked out from the principal, the
    // yearly rate in percent and the tenure in months. Flat interest spreads
    // the principal and its simple interest evenly; any other interest type is
    // a reducing-balance annuity (principal / months at a rate of 0). No
    // principal or no tenure gives 0.
    static double calculateScheduledEmi(double storedEmi, double principal, double yearlyRatePercent, qint64 months,
                                        const QString &interestType);
};

} // namespace erp
