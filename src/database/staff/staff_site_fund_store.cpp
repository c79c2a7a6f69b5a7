/*
 * Records cash given to staff for site work, the entries spent from it, and its settlement or
 * cancellation. A fund starts OPEN and ends SETTLED or CANCELLED, and expenses are added or
 * removed only while it is OPEN. What was spent is not stored on the fund: it is summed from the
 * ACTIVE entries on each reading and turned into a balance by one shared formula. Each write reads
 * the fund, entry or staff row inside the transaction that changes the data, and passes through
 * MoneyLedger::settledAfter. Refusals are thrown as StateError before anything is written.
 */
#include "database/staff/staff_site_fund_store.h"

#include "database/accounts/money_ledger.h"

#include "utils/erp_error.h"
#include "utils/input_bounds.h"
#include "utils/money.h"
#include "utils/row_value.h"
#include "utils/timestamp.h"

#include <algorithm>
#include <cmath>

namespace erp {

namespace {

const QString kFunds = QStringLiteral("staff_site_funds");
const QString kEntries = QStringLiteral("staff_site_fund_expenses");

// Entries with a NULL status count as active, and a fund with no active entries gives 0 rather
// than NULL. Purchase entries count too, as the type is not filtered. Callers inside a transaction
// pass it as the reader, so the sum belongs to the same unit of work as their write.
double spentOf(const SqlReader &reader, qint64 fundId)
{
    return reader
        .scalar(QStringLiteral("SELECT COALESCE(SUM(amount), 0) FROM staff_site_fund_expenses "
                               "WHERE site_fund_id = ? AND COALESCE(entry_status, 'ACTIVE') = 'ACTIVE'"),
                {fundId})
        .toDouble();
}

// Money still in the holder's hands: 1000 issued, 350.25 spent and 0 returned gives 649.75. The
// floor at 0 hides any overspend, so a caller that must detect one has to compare the raw
// difference, as addStaffSiteFundExpense does.
double balanceOf(double amount, double spent, double returned)
{
    return Money::roundPaise(std::max(0.0, amount - spent - returned));
}

// An empty result means there is no such fund; each caller decides whether that is an error or a
// plain 0.
std::optional<QVariantMap> readFund(const SqlReader &reader, qint64 fundId)
{
    return RowValue::first(reader.rawQuery(QStringLiteral("SELECT * FROM staff_site_funds WHERE id = ?"), {fundId}));
}

// Upper-cased so that the comparisons below do not depend on how the status was stored. It needs
// only the fund_status column, which lets deleteStaffSiteFundExpense pass its joined row.
QString statusOf(const QVariantMap &fund)
{
    return RowValue::text(fund, QStringLiteral("fund_status")).toUpper();
}

} // namespace

Rows StaffSiteFundStore::getStaffSiteFunds() const
{
    // The left join keeps funds that have no active entries; their NULL sum becomes 0. The id in
    // the ordering settles ties between funds issued on the same day.
    return withBalances(m_database.rawQuery(
        QStringLiteral("SELECT f.*, COALESCE(s.spent, 0) AS spent_amount FROM staff_site_funds f "
                       "LEFT JOIN (SELECT site_fund_id, SUM(amount) AS spent FROM staff_site_fund_expenses "
                       "WHERE COALESCE(entry_status, 'ACTIVE') = 'ACTIVE' GROUP BY site_fund_id) s "
                       "ON s.site_fund_id = f.id ORDER BY f.issue_date DESC, f.id DESC")));
}

Rows StaffSiteFundStore::getStaffSiteFundsPage(qint64 limit, qint64 offset) const
{
    // The ordering is written twice because the inner one picks the page and the outer one fixes
    // the order of the result, which SQL does not carry over from a subquery. The id makes the
    // order total, so funds with equal dates do not move between pages.
    return withBalances(m_database.rawQuery(
        // The page is chosen first, so only its funds' entries are summed
        // (summed in the select list, every fund would be before the sort).
        QStringLiteral("SELECT f.*, (SELECT COALESCE(SUM(e.amount), 0) FROM staff_site_fund_expenses e "
                       "WHERE e.site_fund_id = f.id AND COALESCE(e.entry_status, 'ACTIVE') = 'ACTIVE') "
                       "AS spent_amount FROM (SELECT * FROM staff_site_funds ORDER BY issue_date DESC, id DESC "
                       "LIMIT ? OFFSET ?) f ORDER BY f.issue_date DESC, f.id DESC"),
        {limit, offset}));
}

// Works on its own copy of the rows and needs spent_amount already selected. It shares balanceOf
// with siteFundRemainingBalanceInTxn, so the lists and the single reading follow one formula.
Rows StaffSiteFundStore::withBalances(Rows funds)
{
    for (QVariantMap &fund : funds)
        fund.insert(QStringLiteral("balance_amount"),
                    balanceOf(RowValue::real(fund, QStringLiteral("amount")),
                              RowValue::real(fund, QStringLiteral("spent_amount")),
                              RowValue::real(fund, QStringLiteral("returned_amount"))));
    return funds;
}

qint64 StaffSiteFundStore::issueStaffSiteFund(qint64 staffId, const QString &issueDate, const QString &siteName,
                                              const QString &purpose, double amount, const QString &paymentMode,
                                              const QString &referenceNumber, const QString &notes)
{
    // NaN compares false with everything and would pass the second test alone, so finiteness is
    // checked first.
    if (!std::isfinite(amount) || amount <= 0)
        throw StateError(QStringLiteral("Site fund amount must be greater than zero."));
    InputBounds::requireDate(issueDate, QStringLiteral("Site fund issue date"));
    // The member is read in the same transaction as the insert, so the active check and the copied
    // name and branch come from one reading.
    return m_database.transaction(MoneyLedger::settledAfter([&](Transaction &txn) -> qint64 {
        const std::optional<QVariantMap> member =
            RowValue::first(txn.rawQuery(QStringLiteral("SELECT * FROM staff_members WHERE id = ?"), {staffId}));
        if (!member)
            throw StateError(QStringLiteral("Staff record was not found."));
        if (RowValue::text(*member, QStringLiteral("employment_status")).toUpper() != QStringLiteral("ACTIVE"))
            throw StateError(QStringLiteral("Site fund can only be issued to active staff."));
        const QString now = Timestamp::now();
        // Name and branch are copied into the fund, so later edits to the staff record do not
        // change them here. The return mode is only a starting value that settling overwrites.
        // OPEN with nothing returned is the state the other methods expect of a new fund.
        return txn.insert(kFunds,
                          {{QStringLiteral("staff_id"), staffId},
                           {QStringLiteral("staff_name"), RowValue::text(*member, QStringLiteral("staff_name"))},
                           {QStringLiteral("branch"),
                            RowValue::text(*member, QStringLiteral("branch"), QStringLiteral("Head Office"))},
                           {QStringLiteral("issue_date"), issueDate},
                           {QStringLiteral("site_name"), siteName.trimmed()},
                           {QStringLiteral("purpose"), purpose.trimmed()},
                           {QStringLiteral("amount"), amount},
                           {QStringLiteral("payment_mode"), paymentMode},
                           {QStringLiteral("reference_number"), referenceNumber.trimmed()},
                           {QStringLiteral("returned_amount"), 0.0},
                           {QStringLiteral("return_payment_mode"), QStringLiteral("Cash")},
                           {QStringLiteral("fund_status"), QStringLiteral("OPEN")},
                           {QStringLiteral("notes"), notes.trimmed()},
                           {QStringLiteral("created_at"), now},
                           {QStringLiteral("updated_at"), now}});
    }));
}

Rows StaffSiteFundStore::getStaffSiteFundExpenses(qint64 fundId) const
{
    return m_database.rawQuery(QStringLiteral("SELECT * FROM staff_site_fund_expenses WHERE site_fund_id = ? "
                                              "ORDER BY expense_date DESC, id DESC"),
                               {fundId});
}

qint64 StaffSiteFundStore::addStaffSiteFundExpense(qint64 fundId, const QString &expenseDate, const QString &category,
                                                   const QString &description, double amount, const QString &notes)
{
    if (!std::isfinite(amount) || amount <= 0)
        throw StateError(QStringLiteral("Site expense amount must be greater than zero."));
    InputBounds::requireDate(expenseDate, QStringLiteral("Site expense date"));
    return m_database.transaction(MoneyLedger::settledAfter([&](Transaction &txn) -> qint64 {
        const std::optional<QVariantMap> fund = readFund(txn, fundId);
        if (!fund)
            throw StateError(QStringLiteral("Site fund was not found."));
        if (statusOf(*fund) != QStringLiteral("OPEN"))
            throw StateError(QStringLiteral("Only an open Site Fund can receive expenses."));
        // Left unclamped and unrounded for the comparison below. Binary fractions make the
        // tolerance necessary: 0.3 issued less 0.1 spent comes out slightly under 0.2, so spending
        // exactly the last 0.2 would otherwise be refused.
        const double left = RowValue::real(*fund, QStringLiteral("amount")) - spentOf(txn, fundId) -
                            RowValue::real(*fund, QStringLiteral("returned_amount"));
        if (amount > left + Money::kTolerance)
            throw StateError(QStringLiteral("Site expense cannot be greater than remaining Site Fund balance."));
        // Nothing on the fund row changes; the new ACTIVE entry lowers the balance by being part
        // of the next sum. The EXPENSE type is what later allows deleteStaffSiteFundExpense to
        // remove it.
        return txn.insert(kEntries, {{QStringLiteral("site_fund_id"), fundId},
                                     {QStringLiteral("expense_date"), expenseDate},
                                     {QStringLiteral("category"), category},
                                     {QStringLiteral("description"), description.trimmed()},
                                     {QStringLiteral("amount"), amount},
                                     {QStringLiteral("notes"), notes.trimmed()},
                                     {QStringLiteral("entry_type"), QStringLiteral("EXPENSE")},
                                     {QStringLiteral("entry_status"), QStringLiteral("ACTIVE")}});
    }));
}

// Removes the row outright, and the amount returns to the balance because the next sum no longer
// finds it. The inner join means an entry without its fund row is also answered with 0.
int StaffSiteFundStore::deleteStaffSiteFundExpense(qint64 entryId)
{
    return m_database.transaction(MoneyLedger::settledAfter([&](Transaction &txn) -> int {
        const std::optional<QVariantMap> entry = RowValue::first(txn.rawQuery(
            QStringLiteral("SELECT e.id, e.entry_type, e.entry_status, f.fund_status FROM staff_site_fund_expenses e "
                           "JOIN staff_site_funds f ON f.id = e.site_fund_id WHERE e.id = ?"),
            {entryId}));
        if (!entry)
            return 0;
        // Purchase entries are refused first, whatever their status, because they belong to a
        // purchase bill and must be undone together with it. A missing type is read as a plain
        // expense.
        if (RowValue::text(*entry, QStringLiteral("entry_type"), QStringLiteral("EXPENSE")).toUpper() ==
            QStringLiteral("PURCHASE"))
            throw StateError(QStringLiteral("Purchase Site Fund entries must be reversed from the Purchase Bill."));
        if (RowValue::text(*entry, QStringLiteral("entry_status"), QStringLiteral("ACTIVE")).toUpper() ==
            QStringLiteral("REVERSED"))
            throw StateError(QStringLiteral("This Site Fund entry is already reversed."));
        // Settling fixes returned_amount from the entries of that moment. Removing one afterwards
        // would leave spent plus returned short of the amount issued.
        if (statusOf(*entry) != QStringLiteral("OPEN"))
            throw StateError(QStringLiteral("Site Fund expenses can only be corrected before settlement."));
        return txn.remove(kEntries, QStringLiteral("id = ?"), {entryId});
    }));
}

int StaffSiteFundStore::settleStaffSiteFund(qint64 fundId, const QString &returnDate, const QString &returnPaymentMode)
{
    InputBounds::requireDate(returnDate, QStringLiteral("Site fund return date"));
    return m_database.transaction(MoneyLedger::settledAfter([&](Transaction &txn) -> int {
        const std::optional<QVariantMap> fund = readFund(txn, fundId);
        if (!fund)
            throw StateError(QStringLiteral("Site fund was not found."));
        // Also stops a second settlement from overwriting the recorded return date and mode.
        if (statusOf(*fund) != QStringLiteral("OPEN"))
            throw StateError(QStringLiteral("Only an open Site Fund can be settled."));
        // Everything unspent is returned at once, so 0 is passed as already returned. With 5000
        // issued and 3200 spent this stores 1800, and later readings give 5000 - 3200 - 1800 = 0.
        // A fully spent fund settles with 0 returned.
        const double returned = balanceOf(RowValue::real(*fund, QStringLiteral("amount")), spentOf(txn, fundId), 0.0);
        return txn.update(kFunds,
                          {{QStringLiteral("returned_amount"), returned},
                           {QStringLiteral("return_date"), returnDate},
                           {QStringLiteral("return_payment_mode"), returnPaymentMode},
                           {QStringLiteral("fund_status"), QStringLiteral("SETTLED")},
                           {QStringLiteral("updated_at"), Timestamp::now()}},
                          QStringLiteral("id = ?"), {fundId});
    }));
}

// Keeps the fund row and changes only its status. A repeated cancel answers 0, while a settled
// fund throws because its return is already recorded.
int StaffSiteFundStore::cancelStaffSiteFund(qint64 fundId)
{
    return m_database.transaction(MoneyLedger::settledAfter([&](Transaction &txn) -> int {
        const std::optional<QVariantMap> fund = readFund(txn, fundId);
        if (!fund || statusOf(*fund) == QStringLiteral("CANCELLED"))
            return 0;
        if (statusOf(*fund) == QStringLiteral("SETTLED"))
            throw StateError(QStringLiteral("A settled Site Fund cannot be cancelled."));
        // Reversed entries do not block the cancel, but a single active one does, even if its type
        // is PURCHASE. The condition matches the one in spentOf, so a cancelled fund has no
        // counted spending.
        const bool active =
            txn.scalar(QStringLiteral("SELECT EXISTS(SELECT 1 FROM staff_site_fund_expenses WHERE site_fund_id = ? "
                                      "AND COALESCE(entry_status, 'ACTIVE') = 'ACTIVE')"),
                       {fundId})
                .toBool();
        if (active)
            throw StateError(QStringLiteral("This Site Fund has active expenses or Purchase payments. "
                                            "Correct/reverse them before cancelling the fund."));
        return txn.update(kFunds,
                          {{QStringLiteral("fund_status"), QStringLiteral("CANCELLED")},
                           {QStringLiteral("updated_at"), Timestamp::now()}},
                          QStringLiteral("id = ?"), {fundId});
    }));
}

// Looks at the figures only, not at fund_status: a cancelled fund of 1000 with no active entries
// still gives 1000. A caller that needs an open fund has to check the status itself.
double StaffSiteFundStore::siteFundRemainingBalanceInTxn(const SqlReader &reader, qint64 fundId)
{
    const std::optional<QVariantMap> fund = readFund(reader, fundId);
    if (!fund)
        throw StateError(QStringLiteral("Site Fund was not found."));
    return balanceOf(RowValue::real(*fund, QStringLiteral("amount")), spentOf(reader, fundId),
                     RowValue::real(*fund, QStringLiteral("returned_amount")));
}

} // namespace erp
