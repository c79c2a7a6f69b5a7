/*
 * Keeps the planned monthly bills, one row per branch and month, and sums what expenses have paid
 * towards them. Month keys pass through checkedMonth before they reach SQL, which keeps stored
 * keys in one fixed-width form that sorts by date. The paid sums are made by a single query that
 * calls back into C++ for two rules, the bill a category belongs to and the local day of a date,
 * so both functions are installed on the connection before it runs.
 */
#include "database/accounts/monthly_requirement_store.h"

#include "database/accounts/money_ledger.h"

#include "database/accounts/expense_store.h"
#include "database/sqlite/sql_text_function.h"
#include "utils/all_branches.h"
#include "utils/app_date.h"
#include "utils/erp_error.h"
#include "utils/iso_date.h"
#include "utils/money.h"
#include "utils/row_value.h"
#include "utils/timestamp.h"

#include <QRegularExpression>

#include <cmath>

namespace erp {

namespace {

// Returns the trimmed key or throws StateError: " 2024-05 " becomes "2024-05", while "2024-5" is
// refused. The two-digit month matters because latestPlanBefore compares keys as text.
QString checkedMonth(const QString &monthKey)
{
    static const QRegularExpression pattern(QStringLiteral("^\\d{4}-\\d{2}$"));
    const QString month = monthKey.trimmed();
    if (!pattern.match(month).hasMatch())
        throw StateError(QStringLiteral("Monthly Requirement month must use YYYY-MM format."));
    return month;
}

// The query in paidMonthlyBills gets these names through its %1 and %2, so the installed name and
// the called name cannot drift apart.
constexpr const char *kBucketFunction = "monthly_bill_bucket";
constexpr const char *kDayFunction = "monthly_bill_day";

// The fixed bill of a category, by the one bucket rule.
std::optional<QByteArray> bucketOf(QByteArrayView utf8)
{
    const auto bucket = MonthlyRequirementExpenseRules::bucketForCategory(QString::fromUtf8(utf8));
    // A category outside the fixed bills has no bucket; the query then drops the row by its
    // "bucket IS NOT NULL" test.
    if (!bucket)
        return std::nullopt;
    // The enum's number travels through SQL as text and is cast back to the same enum in
    // paidMonthlyBills.
    return QByteArray::number(static_cast<int>(*bucket));
}

// The local calendar day of an expense date ("yyyy-MM-dd"), by the lenient
// AppDate rule; the stored form itself is checked in place.
std::optional<QByteArray> dayOf(QByteArrayView utf8)
{
    // A shortcut for the usual stored form that avoids the lenient parser. The shape alone is not
    // enough: "2024-02-30" passes it, fails as a date and goes on to AppDate::parse.
    if (utf8.size() == 10 && utf8[4] == '-' && utf8[7] == '-') {
        const QDate day = QDate::fromString(QString::fromLatin1(utf8), QStringLiteral("yyyy-MM-dd"));
        if (day.isValid())
            return QByteArray(utf8.data(), utf8.size());
    }
    const std::optional<QDateTime> parsed = AppDate::parse(QString::fromUtf8(utf8));
    if (!parsed)
        return std::nullopt;
    // The day is taken after the change to local time, since a zone can move it: 20:00 UTC on 30
    // April is already 1 May at UTC+05:30.
    return parsed->toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd")).toLatin1();
}

} // namespace

Rows MonthlyRequirementStore::getMonthlyRequirementPlans(const QString &branch, const QString &monthKey)
{
    const QString month = checkedMonth(monthKey);
    const QString name = branch.trimmed();
    // An empty name counts as every branch here, unlike in saveMonthlyRequirementPlan, which
    // refuses it.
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
    // A plan belongs to one real branch; a row stored under the "All Branches" label would be
    // listed beside the branches' own plans.
    if (name.isEmpty() || AllBranches::is(name))
        throw StateError(QStringLiteral("Select one branch before saving monthly bills."));
    // The finite test is needed beside the sign test because NaN < 0 is false, so NaN would
    // otherwise be accepted.
    for (const double amount : {rent, ebBill, mobileBill, internetBill})
        if (!std::isfinite(amount) || amount < 0)
            throw StateError(QStringLiteral("Monthly bill amounts cannot be negative."));
    // The lookup and the write share one transaction, so the choice between insert and update
    // still holds when the row is written.
    m_database.transaction(MoneyLedger::settledAfter([&](Transaction &txn) {
        const std::optional<QVariantMap> existing = RowValue::first(
            txn.rawQuery(QStringLiteral("SELECT id FROM monthly_requirement_plans WHERE month_key = ? AND branch = ?"),
                         {month, name}));
        const QString now = Timestamp::now();
        // Holds the columns both paths write. created_at is left out and added only for an insert,
        // so a later save keeps the time of the first one.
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
    }));
}

std::optional<QVariantMap> MonthlyRequirementStore::latestPlanBefore(const QString &branch, const QString &monthKey)
{
    // The comparison is strict, so the month's own plan is not returned. As text "2023-12" sorts
    // before "2024-01", which also makes it right across years.
    const QString month = checkedMonth(monthKey);
    // Keys "yyyy-MM" order by date as text.
    return RowValue::first(m_database.rawQuery(QStringLiteral("SELECT * FROM monthly_requirement_plans WHERE branch "
                                                              "= ? AND month_key < ? ORDER BY month_key DESC LIMIT 1"),
                                               {branch, month}));
}

MonthlyRequirementCalculation::BillAmounts MonthlyRequirementStore::paidMonthlyBills(const QString &branch,
                                                                                     const QDate &month) const
{
    // Both functions must be callable on this connection before the query below is prepared, or
    // SQLite rejects it as using an unknown function.
    SqlTextFunction::install(m_database, kBucketFunction, bucketOf);
    SqlTextFunction::install(m_database, kDayFunction, dayOf);
    // The first SELECT names the columns for the whole union; the later ones are matched by
    // position and must keep this order. UNION ALL is required, as a plain UNION would merge two
    // equal expenses of one day into one.
    QString sources = QStringLiteral("SELECT branch, expense_status AS status, expense_date AS day, category, "
                                     "amount FROM expenses ");
    // Naming a table that does not exist would fail the whole query, so this part is added only
    // when the file has it.
    if (m_database.tableExists(QStringLiteral("esavai_expenses")))
        sources += QStringLiteral("UNION ALL SELECT branch, expense_status, expense_date, category, amount FROM "
                                  "esavai_expenses ");
    // These entries get the fixed status 'ACTIVE' so that they pass the cancelled test below. The
    // aliases f and e come from the source text that ExpenseStore supplies.
    sources += QStringLiteral("UNION ALL SELECT f.branch, 'ACTIVE', e.expense_date, e.category, e.amount ") +
               ExpenseStore::activeSiteFundEntriesSource();
    // Bound as 1, this makes "? OR branch = ?" true for every row; bound as 0, it leaves the
    // branch comparison to decide.
    const bool all = AllBranches::is(branch);
    // For May 2024 the text window runs from 2024-04-28 to before 2024-06-04, then the day rule
    // keeps 2024-05-01 to 2024-05-31. A row failing either gets a NULL bucket. TOTAL counts text
    // that is no number as 0, so not_a_number brings out one such value for the check below.
    // Values bind by position, and the sources text stands between the day bounds and the branch
    // test, so it must hold no placeholders.
    const Rows rows = m_database.rawQuery(
        // Only dates whose text is near the month, or is no plain date, go
        // through the day rule (a zone moves a stored day by less than three
        // days), and only the month's rows through the bucket rule.
        QStringLiteral("SELECT bucket, TOTAL(amount) AS paid, MIN(CASE WHEN typeof(amount) NOT IN ('integer', "
                       "'real', 'null') THEN amount END) AS not_a_number FROM (SELECT CASE WHEN (day >= ? AND day "
                       "< ? OR NOT (day GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]*')) AND %2(day) >= ? AND "
                       "%2(day) < ? THEN %1(category) END AS bucket, amount FROM (%3) WHERE (? OR branch = ?) AND "
                       "(status IS NULL OR UPPER(status) <> 'CANCELLED')) WHERE bucket IS NOT NULL GROUP BY bucket")
            .arg(QLatin1String(kBucketFunction), QLatin1String(kDayFunction), sources),
        {IsoDate::toIsoDate(MonthlyRequirementCalculation::monthStart(month).addDays(-3)),
         IsoDate::toIsoDate(MonthlyRequirementCalculation::monthEndExclusive(month).addDays(3)),
         AppDate::storage(MonthlyRequirementCalculation::monthStart(month)),
         AppDate::storage(MonthlyRequirementCalculation::monthEndExclusive(month)), all ? 1 : 0, branch});
    // A bill nothing was spent on has no row in the result and keeps the value a new BillAmounts
    // starts with.
    MonthlyRequirementCalculation::BillAmounts sums;
    for (const Row &row : rows) {
        const QVariant bad = row.value(QStringLiteral("not_a_number"));
        if (Lenient::isPresent(bad)) // fails with the calculation's own words
            MonthlyRequirementCalculation::number({{QStringLiteral("amount"), bad}}, QStringLiteral("amount"));
        const auto bucket =
            static_cast<MonthlyRequirementExpenseBucket>(RowValue::integer(row, QStringLiteral("bucket")));
        sums.of(bucket) = RowValue::real(row, QStringLiteral("paid"));
    }
    return sums;
}

} // namespace erp
