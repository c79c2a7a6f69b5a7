#include "models/dashboard/business_dashboard_snapshot.h"

#include "models/service/service_job_card_filter_rules.h"
#include "utils/all_branches.h"
#include "utils/iso_date.h"
#include "utils/money.h"
#include "utils/row_value.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

namespace erp {

namespace {

bool branchMatches(const QVariantMap &row, const QString &branch)
{
    return AllBranches::is(branch) || RowValue::text(row, QStringLiteral("branch")) == branch;
}

// Months counted from year 0, so twelve months back is a subtraction.
int monthIndex(const QDate &date)
{
    return date.year() * 12 + date.month() - 1;
}

// A row's sort text with its position, so a partial sort keeps rows of equal
// text in their given order, as a stable sort would.
struct Keyed {
    QString key;
    qsizetype position;
    const QVariantMap *row;
};

// The first `limit` rows by the key's text (latest first when descending),
// rows of equal text in their given order. Only the rows shown are ordered.
QList<QVariantMap> firstByText(std::vector<Keyed> keyed, bool descending, qsizetype limit)
{
    const auto count = static_cast<std::ptrdiff_t>(std::min<std::size_t>(keyed.size(), static_cast<std::size_t>(limit)));
    std::partial_sort(keyed.begin(), keyed.begin() + count, keyed.end(), [descending](const Keyed &a, const Keyed &b) {
        if (a.key != b.key)
            return descending ? b.key < a.key : a.key < b.key;
        return a.position < b.position;
    });
    QList<QVariantMap> rows;
    rows.reserve(count);
    for (std::ptrdiff_t i = 0; i < count; ++i)
        rows.append(*keyed[static_cast<std::size_t>(i)].row);
    return rows;
}

// Sums in paise of the twelve months ending with `last`, oldest first, and
// the rows' sort keys. Each row's date is parsed once; each document's
// amount is taken in whole paise before it is added, so a month of many
// bills does not drift off the paise it should show.
struct MonthSums {
    std::array<qint64, 12> paise{};
    std::vector<Keyed> latest;
};

template <typename Counted>
MonthSums sumByMonth(const QList<QVariantMap> &rows, const Counted &counted, const QString &dateKey,
                     const QString &amountKey, int lastMonth)
{
    MonthSums sums;
    sums.latest.reserve(static_cast<std::size_t>(rows.size()));
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QVariantMap &row = rows[i];
        if (!counted(row))
            continue;
        sums.latest.push_back({RowValue::text(row, dateKey), i, &row});
        const std::optional<QDate> date = IsoDate::parseDate(row.value(dateKey));
        if (!date)
            continue;
        const int back = lastMonth - monthIndex(*date);
        if (back >= 0 && back < 12)
            sums.paise[static_cast<std::size_t>(11 - back)] += Money::toPaise(RowValue::real(row, amountKey));
    }
    return sums;
}

} // namespace

BusinessDashboardSnapshot BusinessDashboardSnapshot::fromRows(const QList<QVariantMap> &bills, const QString &branch,
                                                              const QList<QVariantMap> &jobCards,
                                                              const QList<QVariantMap> &payments,
                                                              const QList<QVariantMap> &products, const QDate &month)
{
    BusinessDashboardSnapshot snapshot;
    const int lastMonth = monthIndex(month);
    const QString billStatus = QStringLiteral("bill_status");

    // One pass over the bills and one over the payments give the month, the
    // trend and the latest rows together.
    const MonthSums sales = sumByMonth(
        bills,
        [&](const QVariantMap &bill) {
            return RowValue::text(bill, billStatus).toUpper() != QLatin1String("CANCELLED")
                && branchMatches(bill, branch);
        },
        QStringLiteral("bill_date"), QStringLiteral("grand_total"), lastMonth);
    const MonthSums collections = sumByMonth(
        payments, [&](const QVariantMap &payment) { return branchMatches(payment, branch); },
        QStringLiteral("payment_date"), QStringLiteral("amount"), lastMonth);

    snapshot.monthSales = Money::fromPaise(sales.paise[11]);
    snapshot.monthCollections = Money::fromPaise(collections.paise[11]);
    snapshot.salesTrend.reserve(12);
    for (const qint64 paise : sales.paise)
        snapshot.salesTrend.append(Money::fromPaise(paise));
    snapshot.recentBills = firstByText(sales.latest, true, 4);
    snapshot.recentPayments = firstByText(collections.latest, true, 4);

    // Job cards: each status is read once and counted in every group it
    // belongs to.
    const QString jobStatus = QStringLiteral("job_status");
    const QString deliveryDate = QStringLiteral("delivery_date");
    const QString waiting = QStringLiteral("Waiting");
    const QString workInProcess = QStringLiteral("Work in Process");
    const QString ready = QStringLiteral("Ready");
    const QString delivery = QStringLiteral("Delivery");
    std::vector<Keyed> priority;
    for (qsizetype i = 0; i < jobCards.size(); ++i) {
        const QVariantMap &job = jobCards[i];
        const QString status = RowValue::text(job, jobStatus);
        const bool isWaiting = ServiceJobCardFilterRules::matchesWorkflow(waiting, status);
        // "Ready" is an older name kept on the priority list on its own.
        if (isWaiting || status == ready)
            priority.push_back({RowValue::text(job, deliveryDate), i, &job});
        if (status != QLatin1String("Delivered") && status != QLatin1String("Cancelled"))
            ++snapshot.activeJobCards;
        snapshot.workInProcessJobs += ServiceJobCardFilterRules::matchesWorkflow(workInProcess, status) ? 1 : 0;
        snapshot.waitingJobs += isWaiting ? 1 : 0;
        snapshot.readyJobs += ServiceJobCardFilterRules::matchesWorkflow(ready, status) ? 1 : 0;
        snapshot.deliveryJobs += ServiceJobCardFilterRules::matchesWorkflow(delivery, status) ? 1 : 0;
        snapshot.awaitingApprovalJobs += status == QLatin1String("Waiting for Customer Approval") ? 1 : 0;
        snapshot.awaitingPartsJobs += status == QLatin1String("Waiting for Parts") ? 1 : 0;
        snapshot.awaitingWarrantyJobs += status == QLatin1String("Waiting for Warranty") ? 1 : 0;
    }
    snapshot.priorityJobCards = firstByText(std::move(priority), false, 5);

    // Stock alerts: lowest stock first, equal stock in the given order.
    struct Alert {
        qint64 stock;
        qsizetype position;
        const QVariantMap *row;
    };
    std::vector<Alert> alerts;
    const QString minimumStock = QStringLiteral("minimum_stock");
    const QString stockKey = QStringLiteral("stock");
    for (qsizetype i = 0; i < products.size(); ++i) {
        const QVariantMap &product = products[i];
        const qint64 minimum = RowValue::integer(product, minimumStock);
        const qint64 stock = RowValue::integer(product, stockKey);
        if (minimum >= 1 && stock <= minimum)
            alerts.push_back({stock, i, &product});
    }
    const auto shown = static_cast<std::ptrdiff_t>(std::min<std::size_t>(alerts.size(), 5));
    std::partial_sort(alerts.begin(), alerts.begin() + shown, alerts.end(), [](const Alert &a, const Alert &b) {
        return a.stock != b.stock ? a.stock < b.stock : a.position < b.position;
    });
    for (std::ptrdiff_t i = 0; i < shown; ++i)
        snapshot.stockAlerts.append(*alerts[static_cast<std::size_t>(i)].row);
    return snapshot;
}

} // namespace erp
