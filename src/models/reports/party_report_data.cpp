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

void sortDescending(Rows &rows, const QString &key)
{
    // Each row's key read once: fifty thousand customers are compared
    // nearly a million times.
    std::vector<std::pair<double, qsizetype>> order;
    order.reserve(std::size_t(rows.size()));
    for (qsizetype i = 0; i < rows.size(); ++i)
        order.emplace_back(rows.at(i).value(key).toDouble(), i);
    std::stable_sort(order.begin(), order.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    Rows sorted;
    sorted.reserve(rows.size());
    for (const auto &[value, index] : order)
        sorted.append(std::move(rows[index]));
    rows = std::move(sorted);
}

// Largest balance first; ties keep their order.
void sortByBalance(QList<PartyFigures> &parties)
{
    std::stable_sort(parties.begin(), parties.end(),
                     [](const PartyFigures &a, const PartyFigures &b) { return a.balance > b.balance; });
}

// The parties from `offset` on as rows, their three figures under `keys`.
Rows partyRows(const QList<PartyFigures> &parties, qsizetype offset, qsizetype limit,
               const std::array<const char *, 3> &keys)
{
    const qsizetype first = std::clamp<qsizetype>(offset, 0, parties.size());
    const qsizetype last = limit < 0 ? parties.size() : std::min(parties.size(), first + limit);
    Rows rows;
    rows.reserve(last - first);
    for (qsizetype i = first; i < last; ++i) {
        const PartyFigures &party = parties.at(i);
        rows.append({{QStringLiteral("name"), party.name},
                     {QStringLiteral("mobile"), party.mobile},
                     {QLatin1String(keys[0]), party.periodAmount},
                     {QLatin1String(keys[1]), party.periodMoney},
                     {QLatin1String(keys[2]), party.balance}});
    }
    return rows;
}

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
    if (type.isEmpty())
        type = Lenient::toText(balanceType).trimmed();
    const double amount = ReportRowRules::n(opening);
    return type.toUpper() == QLatin1String("PAYABLE") ? -amount : amount;
}

double CustomerProfitReport::margin(double profit, double revenue)
{
    return std::fabs(revenue) > 0.01 ? profit / revenue * 100.0 : 0.0;
}

void CustomerProfitReport::add(const CustomerProfitGroup &group, double balance)
{
    const double total = group.salesRevenue + group.serviceRevenue;
    // Each key placed last in key order: a year's tens of thousands of rows
    // cost several times as much when each key is placed by comparing it
    // with the others.
    std::map<QString, QVariant> row;
    const auto put = [&row](const QString &key, QVariant value) { row.emplace_hint(row.end(), key, std::move(value)); };
    put(QStringLiteral("balance"), balance);
    put(QStringLiteral("cost"), group.cost);
    put(QStringLiteral("customer_id"), group.customerId);
    put(QStringLiteral("gross_profit"), group.grossProfit);
    put(QStringLiteral("invoice_count"), group.invoiceCount);
    put(QStringLiteral("mobile"), group.mobile);
    put(QStringLiteral("name"), group.name);
    put(QStringLiteral("profit_margin"), margin(group.grossProfit, total));
    put(QStringLiteral("sales_revenue"), group.salesRevenue);
    put(QStringLiteral("service_revenue"), group.serviceRevenue);
    put(QStringLiteral("total_revenue"), total);
    rows.append(Row(std::move(row)));
    revenue += total;
    cost += group.cost;
    grossProfit += group.grossProfit;
}

void CustomerProfitReport::finish()
{
    sortDescending(rows, QStringLiteral("gross_profit"));
}

void CustomerReport::add(const PartyFigures &figures)
{
    if (allNearZero(figures))
        return;
    parties.append(figures);
    periodSales += figures.periodAmount;
    periodReceipts += figures.periodMoney;
    if (figures.balance > 0)
        currentReceivable += figures.balance;
    else
        customerCredit -= figures.balance;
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
