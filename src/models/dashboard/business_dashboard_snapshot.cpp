#include "models/dashboard/business_dashboard_snapshot.h"

#include "models/service/service_job_card_filter_rules.h"
#include "utils/all_branches.h"
#include "utils/iso_date.h"
#include "utils/money.h"
#include "utils/row_value.h"

#include <algorithm>
#include <functional>

namespace erp {

namespace {

bool branchMatches(const QVariantMap &row, const QString &branch)
{
    return AllBranches::is(branch) || RowValue::text(row, QStringLiteral("branch")) == branch;
}

bool inMonth(const QVariantMap &row, const QString &dateKey, int year, int month)
{
    const std::optional<QDate> date = IsoDate::parseDate(row.value(dateKey));
    return date && date->year() == year && date->month() == month;
}

// Each document's amount is taken in whole paise before it is added, so a
// month of many bills does not drift off the paise it should show.
double sumInMonth(const QList<QVariantMap> &rows, const QString &dateKey, const QString &amountKey, const QDate &month)
{
    qint64 paise = 0;
    for (const QVariantMap &row : rows) {
        if (inMonth(row, dateKey, month.year(), month.month()))
            paise += Money::toPaise(RowValue::real(row, amountKey));
    }
    return Money::fromPaise(paise);
}

// The first `limit` rows after a stable sort by the key's text.
QList<QVariantMap> firstByText(QList<QVariantMap> rows, const QString &key, bool descending, qsizetype limit)
{
    std::stable_sort(rows.begin(), rows.end(), [&key, descending](const QVariantMap &a, const QVariantMap &b) {
        const QString left = RowValue::text(a, key);
        const QString right = RowValue::text(b, key);
        return descending ? right < left : left < right;
    });
    return rows.mid(0, limit);
}

int countMatching(const QList<QVariantMap> &jobCards, const std::function<bool(const QString &)> &test)
{
    return static_cast<int>(std::count_if(jobCards.cbegin(), jobCards.cend(), [&test](const QVariantMap &row) {
        return test(RowValue::text(row, QStringLiteral("job_status")));
    }));
}

} // namespace

BusinessDashboardSnapshot BusinessDashboardSnapshot::fromRows(const QList<QVariantMap> &bills, const QString &branch,
                                                              const QList<QVariantMap> &jobCards,
                                                              const QList<QVariantMap> &payments,
                                                              const QList<QVariantMap> &products, const QDate &month)
{
    QList<QVariantMap> countedBills;
    for (const QVariantMap &bill : bills) {
        if (RowValue::text(bill, QStringLiteral("bill_status")).toUpper() != QLatin1String("CANCELLED")
            && branchMatches(bill, branch))
            countedBills.append(bill);
    }
    QList<QVariantMap> countedPayments;
    for (const QVariantMap &payment : payments) {
        if (branchMatches(payment, branch))
            countedPayments.append(payment);
    }

    BusinessDashboardSnapshot snapshot;
    const QString billDate = QStringLiteral("bill_date");
    const QString grandTotal = QStringLiteral("grand_total");
    const QString paymentDate = QStringLiteral("payment_date");
    snapshot.monthSales = sumInMonth(countedBills, billDate, grandTotal, month);
    snapshot.monthCollections = sumInMonth(countedPayments, paymentDate, QStringLiteral("amount"), month);

    QList<QVariantMap> priority;
    for (const QVariantMap &job : jobCards) {
        const QString status = RowValue::text(job, QStringLiteral("job_status"));
        // "Ready" is an older name kept on the priority list on its own.
        if (ServiceJobCardFilterRules::matchesWorkflow(QStringLiteral("Waiting"), status)
            || status == QLatin1String("Ready"))
            priority.append(job);
    }
    snapshot.priorityJobCards = firstByText(priority, QStringLiteral("delivery_date"), false, 5);

    QList<QVariantMap> alerts;
    for (const QVariantMap &product : products) {
        const qint64 minimum = RowValue::integer(product, QStringLiteral("minimum_stock"));
        const qint64 stock = RowValue::integer(product, QStringLiteral("stock"));
        if (minimum >= 1 && stock <= minimum)
            alerts.append(product);
    }
    std::stable_sort(alerts.begin(), alerts.end(), [](const QVariantMap &a, const QVariantMap &b) {
        return RowValue::integer(a, QStringLiteral("stock")) < RowValue::integer(b, QStringLiteral("stock"));
    });
    snapshot.stockAlerts = alerts.mid(0, 5);

    snapshot.recentBills = firstByText(countedBills, billDate, true, 4);
    snapshot.recentPayments = firstByText(countedPayments, paymentDate, true, 4);

    const QDate first(month.year(), month.month(), 1);
    snapshot.salesTrend.reserve(12);
    for (int i = 0; i < 12; ++i)
        snapshot.salesTrend.append(sumInMonth(countedBills, billDate, grandTotal, first.addMonths(i - 11)));

    snapshot.activeJobCards = countMatching(jobCards, [](const QString &status) {
        return status != QLatin1String("Delivered") && status != QLatin1String("Cancelled");
    });
    auto inGroup = [&jobCards](const char *group) {
        const QString filter = QLatin1String(group);
        return countMatching(jobCards, [&filter](const QString &status) {
            return ServiceJobCardFilterRules::matchesWorkflow(filter, status);
        });
    };
    snapshot.workInProcessJobs = inGroup("Work in Process");
    snapshot.waitingJobs = inGroup("Waiting");
    snapshot.readyJobs = inGroup("Ready");
    snapshot.deliveryJobs = inGroup("Delivery");
    auto exactly = [&jobCards](const char *name) {
        const QString wanted = QLatin1String(name);
        return countMatching(jobCards, [&wanted](const QString &status) { return status == wanted; });
    };
    snapshot.awaitingApprovalJobs = exactly("Waiting for Customer Approval");
    snapshot.awaitingPartsJobs = exactly("Waiting for Parts");
    snapshot.awaitingWarrantyJobs = exactly("Waiting for Warranty");
    return snapshot;
}

} // namespace erp
