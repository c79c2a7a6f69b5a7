#include "models/reports/party_report_data.h"

#include "models/reports/report_row_rules.h"
#include "utils/money.h"

#include <algorithm>
#include <cmath>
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
    rows.append({{QStringLiteral("customer_id"), group.customerId},
                 {QStringLiteral("name"), group.name},
                 {QStringLiteral("mobile"), group.mobile},
                 {QStringLiteral("invoice_count"), group.invoiceCount},
                 {QStringLiteral("sales_revenue"), group.salesRevenue},
                 {QStringLiteral("service_revenue"), group.serviceRevenue},
                 {QStringLiteral("cost"), group.cost},
                 {QStringLiteral("gross_profit"), group.grossProfit},
                 {QStringLiteral("total_revenue"), total},
                 {QStringLiteral("profit_margin"), margin(group.grossProfit, total)},
                 {QStringLiteral("balance"), balance}});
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
    rows.append({{QStringLiteral("name"), figures.name},
                 {QStringLiteral("mobile"), figures.mobile},
                 {QStringLiteral("period_sales"), figures.periodAmount},
                 {QStringLiteral("period_receipts"), figures.periodMoney},
                 {QStringLiteral("balance"), figures.balance}});
    periodSales += figures.periodAmount;
    periodReceipts += figures.periodMoney;
    if (figures.balance > 0)
        currentReceivable += figures.balance;
    else
        customerCredit -= figures.balance;
}

void CustomerReport::finish()
{
    sortDescending(rows, QStringLiteral("balance"));
}

void SupplierReport::add(const PartyFigures &figures)
{
    if (allNearZero(figures))
        return;
    rows.append({{QStringLiteral("name"), figures.name},
                 {QStringLiteral("mobile"), figures.mobile},
                 {QStringLiteral("period_purchase"), figures.periodAmount},
                 {QStringLiteral("period_paid"), figures.periodMoney},
                 {QStringLiteral("due"), figures.balance}});
    periodPurchases += figures.periodAmount;
    periodPaid += figures.periodMoney;
    if (figures.balance > 0)
        currentDue += figures.balance;
}

void SupplierReport::finish()
{
    sortDescending(rows, QStringLiteral("due"));
}

} // namespace erp
