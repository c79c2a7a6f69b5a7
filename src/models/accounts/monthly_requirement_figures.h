#pragma once

#include "models/accounts/monthly_requirement_calculation.h"

#include <QList>
#include <QString>
#include <QVariantMap>

namespace erp {

// The figures of one month's money requirement as a load applies them, and
// what is derived from them. Every paid part is at most its own need (payroll
// and loan EMI by the load, the bills by their plan, supplier dues because
// their total includes what was paid; a bill paid without a plan needs what
// was paid), so the need left is never negative; a
// negative balance in hand (an overdrawn account) raises the money required.
struct MonthlyRequirementFigures {
    using Requirement = MonthlyRequirementCalculation::Requirement;
    using BillAmounts = MonthlyRequirementCalculation::BillAmounts;

    Requirement payroll;
    Requirement loanEmi;
    BillAmounts plan;
    BillAmounts billsPaid;
    double cash = 0.0;
    double digital = 0.0;
    Requirement supplierDues;
    // SupplierDueRequirement rows: supplier, purchase, due, opening,
    // remaining, paid.
    QList<QVariantMap> supplierDueRows;
    // A plan of an earlier month stands for this one.
    bool carried = false;
    QString notes;

    // Applies what the loaders read: the paid parts capped at their need.
    static MonthlyRequirementFigures apply(const MonthlyRequirementCalculation::EffectivePlans &plans,
                                           const Requirement &payroll, const Requirement &loanEmi,
                                           const BillAmounts &billsPaid, double cash, double digital,
                                           const Requirement &supplierDues, const QList<QVariantMap> &supplierDueRows);

    double planTotal() const { return plan.rent + plan.ebBill + plan.mobileBill + plan.internetBill; }
    // What each bill needs this month: its plan, or what was paid when it
    // has none.
    BillAmounts billsNeed() const;
    double totalNeed() const;
    double alreadyPaidMoney() const;
    double having() const { return cash + digital; }
    double remainingPlanBeforeHaving() const;
    double requiredMoney() const;
    double surplusMoney() const;
};

} // namespace erp
