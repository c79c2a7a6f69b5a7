#include "database/accounts/monthly_requirement_store.h"

#include "database/schema/core_schema.h"
#include "utils/all_branches.h"
#include "utils/erp_error.h"
#include "utils/row_value.h"
#include "utils/timestamp.h"

#include <QRegularExpression>

#include <cmath>

namespace erp {

namespace {

QString checkedMonth(const QString &monthKey)
{
    static const QRegularExpression pattern(QStringLiteral("^\\d{4}-\\d{2}$"));
    const QString month = monthKey.trimmed();
    if (!pattern.match(month).hasMatch())
        throw StateError(QStringLiteral("Monthly Requirement month must use YYYY-MM format."));
    return month;
}

} // namespace

Rows MonthlyRequirementStore::getMonthlyRequirementPlans(const QString &branch, const QString &monthKey)
{
    const QString month = checkedMonth(monthKey);
    m_database.transaction([](Transaction &txn) { CoreSchema::createMonthlyRequirementTables(txn); });
    const QString name = branch.trimmed();
    if (!name.isEmpty() && !AllBranches::is(name))
        return m_database.rawQuery(QStringLiteral("SELECT * FROM monthly_requirement_plans WHERE month_key = ? "
                                                  "AND branch = ? ORDER BY branch COLLATE NOCASE"),
                                   {month, name});
    return m_database.rawQuery(
        QStringLiteral("SELECT * FROM monthly_requirement_plans WHERE month_key = ? ORDER BY branch COLLATE NOCASE"),
        {month});
}

void MonthlyRequirementStore::saveMonthlyRequirementPlan(const QString &branch, const QString &monthKey, double rent,
                                                         double ebBill, double mobileBill, double internetBill,
                                                         const QString &notes)
{
    const QString month = checkedMonth(monthKey);
    const QString name = branch.trimmed();
    if (name.isEmpty() || AllBranches::is(name))
        throw StateError(QStringLiteral("Select one branch before saving monthly bills."));
    for (const double amount : {rent, ebBill, mobileBill, internetBill})
        if (!std::isfinite(amount) || amount < 0)
            throw StateError(QStringLiteral("Monthly bill amounts cannot be negative."));
    m_database.transaction([&](Transaction &txn) {
        CoreSchema::createMonthlyRequirementTables(txn);
        const std::optional<QVariantMap> existing = RowValue::first(
            txn.rawQuery(QStringLiteral("SELECT id FROM monthly_requirement_plans WHERE month_key = ? AND branch = ?"),
                         {month, name}));
        const QString now = Timestamp::now();
        QVariantMap row{{QStringLiteral("month_key"), month},
                        {QStringLiteral("branch"), name},
                        {QStringLiteral("rent_amount"), rent},
                        {QStringLiteral("eb_bill_amount"), ebBill},
                        {QStringLiteral("mobile_bill_amount"), mobileBill},
                        {QStringLiteral("internet_bill_amount"), internetBill},
                        {QStringLiteral("notes"), notes.trimmed()},
                        {QStringLiteral("updated_at"), now}};
        if (!existing) {
            row.insert(QStringLiteral("created_at"), now);
            txn.insert(QStringLiteral("monthly_requirement_plans"), row);
        } else {
            txn.update(QStringLiteral("monthly_requirement_plans"), row, QStringLiteral("id = ?"),
                       {existing->value(QStringLiteral("id"))});
        }
    });
}

} // namespace erp
