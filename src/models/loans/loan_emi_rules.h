#pragma once

#include <QString>
#include <QVariantMap>

namespace erp {

// The monthly instalment of a loan and how one instalment divides into
// principal and interest. Nothing is rounded here: the screens round when
// they show or fill in a figure.
class LoanEmiRules {
public:
    // The instalment for `principal` over `tenureMonths` at `annualRatePercent`.
    // An interest type containing "FLAT" charges the rate on the whole
    // principal for the whole tenure; anything else is reducing balance.
    // 0 without a positive principal or a tenure of at least one month;
    // principal / tenure without a positive rate.
    static double calculateEmi(const QString &interestType, double tenureMonths, double annualRatePercent,
                               double principal);
    // The interest paid over the whole tenure; never below 0.
    // The instalment a month's money requirement plans for a loan: the stored
    // EMI when it is above 0, else calculateEmi of the loan's terms.
    static double calculateScheduledEmi(double storedEmi, double principal, double yearlyRatePercent, qint64 months,
                                        const QString &interestType);
    static double estimatedLoanInterest(const QString &interestType, double tenureMonths, double annualRatePercent,
                                        double principal);

    struct Split {
        double principal = 0.0;
        double interest = 0.0;
        double total = 0.0;
    };
    // One instalment of a loan row (as the loan list reads it): the stored
    // EMI, or without one the EMI of the total principal over the tenure.
    // Interest is a month's rate on the outstanding (flat: on the total),
    // capped at the EMI; principal is the rest, capped at the outstanding.
    static Split suggestEmiSplit(const QVariantMap &loan);
};

} // namespace erp
