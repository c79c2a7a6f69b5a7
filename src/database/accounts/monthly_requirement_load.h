#pragma once

#include "database/sqlite/database.h"
#include "models/accounts/monthly_requirement_figures.h"
#include "models/purchases/supplier_due_requirement.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace erp {

// One load of the monthly requirement: each loader reads what its part
// needs through the stores of its domain, and MonthlyRequirementCalculation
// works the figures out. Reads are sized to the month where the figures allow
// it: the bills paid are summed in SQL, the money in hand is the accounts
// dashboard's balance read, the supplier dues read only the columns they use.
// Any failure (a database error, a text in a number column) ends the load.
class MonthlyRequirementLoad {
public:
    using Calculation = MonthlyRequirementCalculation;

    // `branches`: the branches "All Branches" stands for, in order (the user's
    // allowed branches); `developerBranch`: the branch developer sales count
    // to (the first active branch).
    MonthlyRequirementLoad(Database &database, QStringList branches, QString developerBranch);

    // Every loader, for `month` (any day of it) and `branch`; the money in
    // hand on a thread of its own meanwhile when the file has a path.
    MonthlyRequirementFigures load(const QString &branch, const QDate &month);

    // Each branch's plan of the month, else its latest earlier plan (carried).
    Calculation::EffectivePlans _loadEffectivePlans(const QString &branch, const QDate &month);
    Calculation::Requirement _loadPayrollRequirement(const QString &branch, const QDate &month);
    Calculation::Requirement _loadLoanEmiRequirement(const QString &branch, const QDate &month);
    // The month's bills paid, each at most its plan.
    Calculation::BillAmounts _loadPaidManualBills(const QString &branch, const QDate &month,
                                                  const Calculation::BillAmounts &plans);
    // Cash and digital money held now (every date, not only the month's).
    std::pair<double, double> _loadAvailableMoney(const QString &branch);
    SupplierDueRequirement _loadSupplierDues(const QString &branch, const QDate &month);

private:
    Database &m_database;
    QStringList m_branches;
    QString m_developerBranch;
};

} // namespace erp
