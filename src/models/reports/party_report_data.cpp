#include "models/reports/party_report_data.h"

#include "models/reports/report_row_rules.h"
#include "utils/money.h"

#include <algorithm>
#include <cmath>

namespace erp {

namespace {

void sortDescending(Rows &rows, const QString &key)
{
    std::stable_sort(rows.begin(), rows.end(),
                     [&key](const Row &a, const Row &b) { return a.value(key).toDouble() > b.value(key).toDouble(); });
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
    QString type;
    for (const char *column : {"opening_balance_type", "balance_type"}) {
        type = Lenient::toText(customer.value(QLatin1String(column))).trimmed();
        if (!type.isEmpty())
            break;
    }
    const double opening = ReportRowRules::n(customer.value(QStringLiteral("opening_balance")));
    return type.toUpper() == QLatin1String("PAYABLE") ? -opening : opening;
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
