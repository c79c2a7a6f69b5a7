/*
 * Gathers parties one at a time for the customer, supplier and customer profit tabs, adding to the
 * running totals as each arrives. finish() sorts what was added, so it belongs after the last add;
 * rows() then turns one page of the customer or supplier figures into maps. Customers and
 * suppliers whose figures are all near zero are left out of both list and totals, while the profit
 * report takes each group it is given.
 */
#include "models/reports/party_report_data.h"

#include "models/reports/report_row_rules.h"
#include "utils/money.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

namespace erp {

namespace {

// Largest balance first; ties keep their order. The balances are sorted
// with their places and the parties moved once: sorting the parties
// themselves moves each of tens of thousands of them many times.
void sortByBalance(QList<PartyFigures> &parties)
{
    std::vector<std::pair<double, qsizetype>> order;
    order.reserve(std::size_t(parties.size()));
    for (qsizetype i = 0; i < parties.size(); ++i)
        order.emplace_back(parties.at(i).balance, i);
    std::stable_sort(order.begin(), order.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    QList<PartyFigures> sorted;
    sorted.reserve(parties.size());
    // Each place occurs once in the order, so no party is moved from twice.
    for (const auto &[balance, index] : order)
        sorted.append(std::move(parties[index]));
    parties = std::move(sorted);
}

// The parties from `offset` on as rows, their three figures under `keys`.
Rows partyRows(const QList<PartyFigures> &parties, qsizetype offset, qsizetype limit,
               const std::array<const char *, 3> &keys)
{
    // With 30 parties, offset 25 and limit 10 give places 25 to 29; a negative limit takes all
    // that remain.
    const qsizetype first = std::clamp<qsizetype>(offset, 0, parties.size());
    const qsizetype last = limit < 0 ? parties.size() : std::min(parties.size(), first + limit);
    Rows rows;
    rows.reserve(last - first);
    for (qsizetype i = first; i < last; ++i) {
        const PartyFigures &party = parties.at(i);
        // The keys are matched by position, so a caller must name the period amount first, the
        // period money second and the balance last.
        rows.append({{QStringLiteral("name"), party.name},
                     {QStringLiteral("mobile"), party.mobile},
                     {QLatin1String(keys[0]), party.periodAmount},
                     {QLatin1String(keys[1]), party.periodMoney},
                     {QLatin1String(keys[2]), party.balance}});
    }
    return rows;
}

// One figure beyond the limit is enough to keep a party: a settled balance with sales in the
// period still shows.
bool allNearZero(const PartyFigures &figures)
{
    return PartyReportRules::nearZero(figures.periodAmount) && PartyReportRules::nearZero(figures.periodMoney) &&
           PartyReportRules::nearZero(figures.balance);
}

} // namespace

bool PartyReportRules::nearZero(double value)
{
    return std::fabs(value) <= 0.01;
}

double PartyReportRules::customerOpening(const QVariantMap &customer, bool allBranches)
{
    if (!allBranches)
        return 0.0;
    return customerOpening(customer.value(QStringLiteral("opening_balance")),
                           customer.value(QStringLiteral("opening_balance_type")),
                           customer.value(QStringLiteral("balance_type")));
}

double PartyReportRules::customerOpening(const QVariant &opening, const QVariant &openingType,
                                         const QVariant &balanceType)
{
    QString type = Lenient::toText(openingType).trimmed();
    // A type holding only spaces counts as blank and falls back to the balance type. If both are
    // blank the amount keeps its sign, as for a receivable.
    if (type.isEmpty())
        type = Lenient::toText(balanceType).trimmed();
    const double amount = ReportRowRules::n(opening);
    // An opening of 500 typed " payable " counts as -500, matching balances where positive means
    // the customer owes.
    return type.toUpper() == QLatin1String("PAYABLE") ? -amount : amount;
}

double CustomerProfitReport::margin(double profit, double revenue)
{
    // The limit keeps a zero or tiny revenue from being divided by. A profit of 25 on a revenue of
    // 200 gives 12.5.
    return std::fabs(revenue) > 0.01 ? profit / revenue * 100.0 : 0.0;
}

void CustomerProfitReport::add(const CustomerProfitGroup &group, double balance)
{
    // The totals are taken from the group as it is added; a later change to a row in place does
    // not reach them.
    rows.append(group, balance);
    revenue += group.salesRevenue + group.serviceRevenue;
    cost += group.cost;
    grossProfit += group.grossProfit;
}

void CustomerProfitReport::finish()
{
    rows.sortByGrossProfit();
}

void CustomerReport::add(const PartyFigures &figures)
{
    // The temporary copy selects the moving overload; passing `figures` itself would call this
    // function again without end.
    add(PartyFigures(figures));
}

void CustomerReport::add(PartyFigures &&figures)
{
    // Leaving before the sums keeps the totals equal to what the listed parties add up to.
    if (allNearZero(figures))
        return;
    periodSales += figures.periodAmount;
    periodReceipts += figures.periodMoney;
    // Credit is kept as a positive sum: balances of 300 and -120 give 300 receivable and 120
    // credit, not a net 180.
    if (figures.balance > 0)
        currentReceivable += figures.balance;
    else
        customerCredit -= figures.balance;
    // The move comes last because the sums above still read from `figures`.
    parties.append(std::move(figures));
}

void CustomerReport::finish()
{
    sortByBalance(parties);
}

Rows CustomerReport::rows(qsizetype offset, qsizetype limit) const
{
    return partyRows(parties, offset, limit, {"period_sales", "period_receipts", "balance"});
}

void SupplierReport::add(const PartyFigures &figures)
{
    if (allNearZero(figures))
        return;
    parties.append(figures);
    periodPurchases += figures.periodAmount;
    periodPaid += figures.periodMoney;
    // A supplier with a negative balance is listed but does not lower the total due: 500 and -200
    // give 500.
    if (figures.balance > 0)
        currentDue += figures.balance;
}

void SupplierReport::finish()
{
    sortByBalance(parties);
}

Rows SupplierReport::rows(qsizetype offset, qsizetype limit) const
{
    return partyRows(parties, offset, limit, {"period_purchase", "period_paid", "due"});
}

} // namespace erp
