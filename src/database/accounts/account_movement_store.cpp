#include "database/accounts/account_movement_store.h"

#include "database/accounts/account_cash_flow_store.h"
#include "database/accounts/money_ledger.h"
#include "utils/all_branches.h"
#include "utils/app_date.h"
#include "utils/calendar_period.h"
#include "utils/erp_error.h"
#include "utils/money.h"
#include "utils/row_value.h"

#include <cmath>
#include <optional>

namespace erp {

namespace {

std::optional<CalendarPeriod> periodRange(const QString &period, const QDate &today)
{
    const std::optional<CalendarPeriod::Span> span =
        CalendarPeriod::spanNamed(period, {{"Today", CalendarPeriod::Span::Day},
                                           {"Week", CalendarPeriod::Span::Week},
                                           {"Month", CalendarPeriod::Span::Month},
                                           {"Year", CalendarPeriod::Span::Year}});
    if (!span)
        return std::nullopt;
    return CalendarPeriod::containing(*span, today);
}

// " AND ..." of a branch, with its argument appended to `args`: only text
// branches are named, so a row of another branch value counts under "All"
// alone.
QString branchFilter(const QString &branch, QVariantList &args)
{
    if (AllBranches::is(branch))
        return {};
    args << branch;
    return QStringLiteral(" AND branch = ?");
}

// Whole paise summed as reals, read back as whole numbers.
qint64 paiseOf(const QVariant &total)
{
    const double value = total.toDouble();
    return std::isfinite(value) ? static_cast<qint64>(value) : 0;
}

} // namespace

AccountMovementStore::AccountMovementStore(Database &database) : m_database(database) {}

const QStringList &AccountMovementStore::periods()
{
    static const QStringList list = {QStringLiteral("Today"), QStringLiteral("Week"), QStringLiteral("Month"),
                                     QStringLiteral("Year"), QStringLiteral("All")};
    return list;
}

void AccountMovementStore::ensureSources(Database &database)
{
    MoneyLedger::ensure(database);
}

void AccountMovementStore::refresh(const QString &developerBranch)
{
    try {
        MoneyLedger::ensure(m_database);
        if (!MoneyLedger::needsSettling(m_database) && MoneyLedger::developerBranch(m_database) == developerBranch)
            return;
        m_database.transaction([&](Transaction &txn) {
            MoneyLedger ledger(txn);
            ledger.useDeveloperBranch(developerBranch);
            ledger.settle();
        });
    } catch (const ErpError &) {
        // A connection that only reads: the kept rows are read as they are.
        if (!m_database.tableExists(MoneyLedger::kMovements))
            throw;
    }
}

qint64 AccountMovementStore::gatheredRows() const
{
    return m_database.scalar(QStringLiteral("SELECT COUNT(*) FROM money_movements")).toLongLong();
}

AccountMovementStore::Balances AccountMovementStore::balances(const QString &branch) const
{
    Balances result = openingBalances(branch);
    const Balances moved = movedBalances(branch);
    result.cash += moved.cash;
    result.digital += moved.digital;
    return result;
}

AccountMovementStore::Balances AccountMovementStore::openingBalances(const QString &branch) const
{
    const QVariantMap opening = AccountCashFlowStore(m_database).getAccountOpeningBalances(branch);
    return {Money::toPaise(RowValue::real(opening, QStringLiteral("cash"))),
            Money::toPaise(RowValue::real(opening, QStringLiteral("digital")))};
}

AccountMovementStore::Balances AccountMovementStore::movedBalances(const QString &branch) const
{
    QVariantList args;
    const Row sums = m_database
                         .rawQuery(QStringLiteral("SELECT TOTAL(cash_in - cash_out) AS cash, TOTAL(digital_in - "
                                                  "digital_out) AS digital FROM money_day_totals WHERE 1") +
                                       branchFilter(branch, args),
                                   args)
                         .value(0);
    return {paiseOf(sums.value(QStringLiteral("cash"))), paiseOf(sums.value(QStringLiteral("digital")))};
}

AccountMovementStore::Balances AccountMovementStore::currentBalances(const QString &branch,
                                                                     const QString &developerBranch)
{
    refresh(developerBranch);
    return balances(branch);
}

AccountMovementStore::Totals AccountMovementStore::periodTotals(const QString &branch, const QString &period,
                                                                const QDate &today) const
{
    QVariantList args;
    QString where = QStringLiteral("WHERE 1") + branchFilter(branch, args);
    if (const std::optional<CalendarPeriod> range = periodRange(period, today)) {
        // Rows of unreadable dates are kept under the day '', before every day.
        where += QStringLiteral(" AND day >= ? AND day < ?");
        args << AppDate::storage(range->first()) << AppDate::storage(range->endExclusive());
    }
    const Row sums = m_database
                         .rawQuery(QStringLiteral("SELECT TOTAL(cash_in) AS ci, TOTAL(cash_out) AS co, "
                                                  "TOTAL(digital_in) AS di, TOTAL(digital_out) AS dout FROM "
                                                  "money_day_totals ") +
                                       where,
                                   args)
                         .value(0);
    return {paiseOf(sums.value(QStringLiteral("ci"))), paiseOf(sums.value(QStringLiteral("co"))),
            paiseOf(sums.value(QStringLiteral("di"))), paiseOf(sums.value(QStringLiteral("dout")))};
}

Rows AccountMovementStore::movementPage(const QString &branch, const QString &period, const QDate &today, qint64 offset,
                                        qint64 limit) const
{
    QVariantList args;
    QString where = QStringLiteral("WHERE listed = 1") + branchFilter(branch, args);
    if (const std::optional<CalendarPeriod> range = periodRange(period, today)) {
        where += QStringLiteral(" AND sort >= ? AND sort < ?");
        args << AppDate::storage(range->first()) << AppDate::storage(range->endExclusive());
    }
    args << limit << offset;
    // Newest first through the sort-key indexes; rows of one moment by kind,
    // then source, then the order they were derived in.
    return m_database.rawQuery(
        QStringLiteral("SELECT date, sort, type, direction, description, mode, shown_branch AS branch, amount, "
                       "expense_id, unit, src FROM money_movements ") +
            where + QStringLiteral(" ORDER BY sort DESC, unit DESC, src DESC, id DESC LIMIT ? OFFSET ?"),
        args);
}

} // namespace erp
