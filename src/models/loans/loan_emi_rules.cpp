/*
 * Works out loan instalments, the interest over a tenure and the split of one instalment. The
 * other methods rest on calculateEmi, so its choice between flat and reducing interest and its
 * zero results carry through to them. A stored EMI takes precedence over a calculated one wherever
 * a loan has it.
 */
#include "models/loans/loan_emi_rules.h"

#include "utils/row_value.h"

#include <algorithm>
#include <cmath>

namespace erp {

namespace {

bool isFlat(const QString &interestType)
{
    return interestType.trimmed().toUpper().contains(QStringLiteral("FLAT"));
}

} // namespace

double LoanEmiRules::calculateEmi(const QString &interestType, double tenureMonths, double annualRatePercent,
                                  double principal)
{
    const double n = tenureMonths;
    // Written as a negation so that a NaN tenure is rejected too.
    if (!std::isfinite(principal) || principal <= 0 || !(n >= 1))
        return 0.0;
    if (!std::isfinite(annualRatePercent) || annualRatePercent <= 0)
        return principal / n;
    // Flat: 12000 at 10% for 12 months bears 1200 interest, so each instalment is 13200 / 12 =
    // 1100.
    if (isFlat(interestType))
        return (principal + (annualRatePercent / 100.0) * principal * (n / 12.0)) / n;
    // Dividing by 1200 turns a yearly percentage into a monthly fraction: 12% becomes 0.01.
    const double r = annualRatePercent / 1200.0;
    const double f = std::pow(1.0 + r, n);
    // A rate too small to tell from none would divide by almost zero.
    if (std::fabs(f - 1.0) < 0.0000001)
        return principal / n;
    return principal * r * f / (f - 1.0);
}

double LoanEmiRules::calculateScheduledEmi(double storedEmi, double principal, double yearlyRatePercent, qint64 months,
                                           const QString &interestType)
{
    if (storedEmi > 0)
        return storedEmi;
    return calculateEmi(interestType, static_cast<double>(months), yearlyRatePercent, principal);
}

double LoanEmiRules::estimatedLoanInterest(const QString &interestType, double tenureMonths, double annualRatePercent,
                                           double principal)
{
    if (!(principal > 0) || !(tenureMonths > 0) || !(annualRatePercent > 0))
        return 0.0;
    if (isFlat(interestType))
        return principal * (annualRatePercent / 100.0) * (tenureMonths / 12.0);
    // A tenure between 0 and 1 month gets an EMI of 0, which would make the difference negative
    // without the floor.
    return std::max(0.0,
                    calculateEmi(interestType, tenureMonths, annualRatePercent, principal) * tenureMonths - principal);
}

LoanEmiRules::Split LoanEmiRules::suggestEmiSplit(const QVariantMap &loan)
{
    const double outstanding = RowValue::real(loan, QStringLiteral("outstanding_principal"));
    const double total = RowValue::real(loan, QStringLiteral("total_principal"));
    const double rate = RowValue::real(loan, QStringLiteral("interest_rate"));
    const qint64 months = RowValue::integer(loan, QStringLiteral("tenure_months"));
    QString type = RowValue::text(loan, QStringLiteral("interest_type"));
    if (type.trimmed().isEmpty())
        type = QStringLiteral("Reducing");
    double emi = RowValue::real(loan, QStringLiteral("emi_amount"));
    // The planned instalment of the whole loan, not of what is left.
    if (emi <= 0 && months > 0)
        emi = calculateEmi(type, static_cast<double>(months), rate, total);
    if (outstanding <= 0 || emi <= 0)
        return {};
    const double monthly = rate > 0 ? rate / 1200.0 : 0.0;
    // With 50000 outstanding at 12% reducing and an EMI of 5000, interest is 500 and principal
    // 4500. Interest that reaches the EMI leaves no principal.
    const double interest = std::min(std::max(0.0, monthly * (isFlat(type) ? total : outstanding)), emi);
    const double principal = std::max(0.0, std::min(emi - interest, outstanding));
    // The total is summed again because a last instalment can be below the EMI: 1000 outstanding
    // at 12% gives 1000 + 10 = 1010.
    return {principal, interest, principal + interest};
}

} // namespace erp
