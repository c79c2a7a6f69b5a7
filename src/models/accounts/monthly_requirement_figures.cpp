/*
 * Gathers one month's loaded amounts into a single value and derives need, paid, shortfall and
 * surplus from it. apply fills the fields once; the other methods compute from those fields on
 * each call and store nothing, so a changed field shows in the next result.
 */
#include "models/accounts/monthly_requirement_figures.h"

#include <algorithm>

namespace erp {

MonthlyRequirementFigures MonthlyRequirementFigures::apply(const MonthlyRequirementCalculation::EffectivePlans &plans,
                                                           const Requirement &payroll, const Requirement &loanEmi,
                                                           const BillAmounts &billsPaid, double cash, double digital,
                                                           const Requirement &supplierDues,
                                                           const QList<QVariantMap> &supplierDueRows)
{
    MonthlyRequirementFigures figures;
    figures.plan = MonthlyRequirementCalculation::planSums(plans.plans);
    figures.notes = MonthlyRequirementCalculation::planNotes(plans);
    figures.carried = plans.carried;
    // Paid is capped at the total: 12000 paid against a need of 10000 counts as 10000, so the
    // excess cannot cover other needs.
    figures.payroll = {std::min(payroll.paid, payroll.total), payroll.total};
    figures.loanEmi = {std::min(loanEmi.paid, loanEmi.total), loanEmi.total};
    figures.billsPaid = billsPaid;
    figures.cash = cash;
    figures.digital = digital;
    figures.supplierDues = supplierDues;
    figures.supplierDueRows = supplierDueRows;
    return figures;
}

MonthlyRequirementFigures::BillAmounts MonthlyRequirementFigures::billsNeed() const
{
    // Taking the larger value per bill keeps each need at or above its payment: plan 5000 with
    // 2000 paid needs 5000, plan 0 with 1200 paid needs 1200.
    return {std::max(plan.rent, billsPaid.rent), std::max(plan.ebBill, billsPaid.ebBill),
            std::max(plan.mobileBill, billsPaid.mobileBill), std::max(plan.internetBill, billsPaid.internetBill)};
}

double MonthlyRequirementFigures::totalNeed() const
{
    const BillAmounts bills = billsNeed();
    return payroll.total + loanEmi.total + bills.rent + bills.ebBill + bills.mobileBill + bills.internetBill +
           supplierDues.total;
}

double MonthlyRequirementFigures::alreadyPaidMoney() const
{
    return payroll.paid + loanEmi.paid + billsPaid.rent + billsPaid.ebBill + billsPaid.mobileBill +
           billsPaid.internetBill + supplierDues.paid;
}

double MonthlyRequirementFigures::remainingPlanBeforeHaving() const
{
    return std::max(0.0, totalNeed() - alreadyPaidMoney());
}

double MonthlyRequirementFigures::requiredMoney() const
{
    return std::max(0.0, totalNeed() - alreadyPaidMoney() - having());
}

double MonthlyRequirementFigures::surplusMoney() const
{
    // With need 10000, paid 4000 and 7500 in hand, 6000 remains, so the surplus is 1500 and
    // requiredMoney gives 0.
    return std::max(0.0, having() - remainingPlanBeforeHaving());
}

} // namespace erp
