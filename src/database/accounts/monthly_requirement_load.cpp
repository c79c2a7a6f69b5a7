/*
 * Gathers the inputs of one month's requirement for a branch and hands them to
 * MonthlyRequirementFigures::apply, which turns them into the figures. The steps share no state
 * beyond the database, the branch list and the developer branch, all fixed at construction. Only
 * one order matters: the plans come before the paid bills, because the plan sums are what the paid
 * amounts are measured against.
 */
#include "database/accounts/monthly_requirement_load.h"

#include "database/accounts/account_cash_flow_store.h"
#include "database/accounts/account_movement_store.h"
#include "database/accounts/monthly_requirement_store.h"
#include "database/loans/loan_store.h"
#include "database/purchases/supplier_due_reads.h"
#include "database/staff/staff_payroll_store.h"
#include "database/staff/staff_store.h"
#include "utils/all_branches.h"
#include "utils/erp_error.h"
#include "utils/iso_date.h"
#include "utils/money.h"

#include <exception>
#include <memory>
#include <utility>

namespace erp {

MonthlyRequirementLoad::MonthlyRequirementLoad(Database &database, QStringList branches, QString developerBranch)
    : m_database(database), m_branches(std::move(branches)), m_developerBranch(std::move(developerBranch))
{
    // The "All Branches" label is no branch of its own. Left in the list, it would make
    // _loadEffectivePlans ask the store for a month's plans of every branch and add the first of
    // them a second time.
    m_branches.removeAll(AllBranches::kName);
}

MonthlyRequirementFigures MonthlyRequirementLoad::load(const QString &branch, const QDate &month)
{
    const Calculation::EffectivePlans plans = _loadEffectivePlans(branch, month);
    const Calculation::Requirement payroll = _loadPayrollRequirement(branch, month);
    const Calculation::Requirement loanEmi = _loadLoanEmiRequirement(branch, month);
    // Summed over every plan found, so with "All Branches" the paid bills are held against the
    // total of the branches and not against each branch's own plan.
    const Calculation::BillAmounts planned = Calculation::planSums(plans.plans);
    const Calculation::BillAmounts paid = _loadPaidManualBills(branch, month, planned);
    const SupplierDueRequirement dues = _loadSupplierDues(branch, month);
    // The pair carries no names, so the order here must stay that of _loadAvailableMoney: cash
    // first, digital second.
    const auto [cash, digital] = _loadAvailableMoney(branch);
    return MonthlyRequirementFigures::apply(plans, payroll, loanEmi, paid, cash, digital, {dues.paid(), dues.total()},
                                            dues.rows());
}

MonthlyRequirementLoad::Calculation::EffectivePlans MonthlyRequirementLoad::_loadEffectivePlans(const QString &branch,
                                                                                                const QDate &month)
{
    MonthlyRequirementStore store(m_database);
    const QString key = Calculation::monthKey(month);
    Calculation::EffectivePlans result;
    // The choice is made branch by branch, so one branch can use its own plan while another
    // carries an older one in the same result.
    for (const QString &name : AllBranches::is(branch) ? m_branches : QStringList{branch}) {
        const Rows own = store.getMonthlyRequirementPlans(name, key);
        if (!own.isEmpty()) {
            result.plans.append(own.first());
        } else if (const std::optional<QVariantMap> earlier = store.latestPlanBefore(name, key)) {
            result.plans.append(*earlier);
            // One flag for the whole result: a single carried branch sets it, even when the others
            // have plans of their own.
            result.carried = true;
        }
    }
    return result;
}

MonthlyRequirementLoad::Calculation::Requirement MonthlyRequirementLoad::_loadPayrollRequirement(const QString &branch,
                                                                                                 const QDate &month)
{
    const StaffPayrollStore payrolls(m_database);
    // The preview is handed over as a callback, so it is worked out only for the staff ids the
    // calculation asks about. The lambda holds payrolls and month by reference and must not be
    // kept beyond this call.
    return Calculation::payrollRequirement(
        branch, month, StaffStore(m_database).getStaffMembers(),
        payrolls.getStaffPayrolls(Calculation::monthKey(month)), [&](qint64 staffId) {
            return payrolls.getStaffPayrollPreview(staffId, month.year(), month.month())
                .value(QStringLiteral("net_salary"));
        });
}

MonthlyRequirementLoad::Calculation::Requirement MonthlyRequirementLoad::_loadLoanEmiRequirement(const QString &branch,
                                                                                                 const QDate &month)
{
    // The loan entries of the accounts list, in its order, with only the
    // columns the EMI rule reads: those dated near the month (a zone moves a
    // stored day by less than three days), those whose date is no plain date
    // and those whose loan id the rule must still find to be no number.
    const Rows entries = m_database.rawQuery(
        QStringLiteral("SELECT loan_id, payment_date, payment_type, total_amount, branch, entry_kind FROM (%1) WHERE "
                       "payment_date >= ? AND payment_date < ? OR NOT (payment_date GLOB "
                       "'[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]*') OR typeof(loan_id) <> 'integer' ORDER BY "
                       "payment_date DESC, id DESC")
            .arg(AccountCashFlowStore::loanEntriesSql()),
        {IsoDate::toIsoDate(Calculation::monthStart(month).addDays(-3)),
         IsoDate::toIsoDate(Calculation::monthEndExclusive(month).addDays(3))});
    // The SQL window is only a coarse cut, so month and branch are passed on with the rows. For
    // May 2024 it keeps plain dates from 2024-04-28 up to, but not including, 2024-06-04, and rows
    // of every branch.
    return Calculation::loanEmiRequirement(branch, month, LoanStore(m_database).getLoans(), entries);
}

MonthlyRequirementLoad::Calculation::BillAmounts
MonthlyRequirementLoad::_loadPaidManualBills(const QString &branch, const QDate &month,
                                             const Calculation::BillAmounts &plans)
{
    // The store returns the full sums spent; holding them to the plan happens here, so other
    // callers of paidMonthlyBills see uncapped amounts.
    return Calculation::paidAgainstPlan(MonthlyRequirementStore(m_database).paidMonthlyBills(branch, month), plans);
}

std::pair<double, double> MonthlyRequirementLoad::_loadAvailableMoney(const QString &branch)
{
    // The accounts dashboard's kept money, every date.
    const AccountMovementStore::Balances balances =
        AccountMovementStore(m_database).currentBalances(branch, m_developerBranch);
    // Balances are kept in paise and the figures work in rupees, so the conversion is done once,
    // at this point.
    return {Money::fromPaise(balances.cash), Money::fromPaise(balances.digital)};
}

SupplierDueRequirement MonthlyRequirementLoad::_loadSupplierDues(const QString &branch, const QDate &month)
{
    return SupplierDueReads(m_database).dueRequirement(branch, month);
}

} // namespace erp
