#include "models/dashboard/business_dashboard_snapshot.h"

#include "models/products/inventory_stock_rules.h"
#include "models/service/service_job_card_filter_rules.h"
#include "utils/all_branches.h"
#include "utils/iso_date.h"
#include "utils/money.h"
#include "utils/row_views.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <optional>
#include <type_traits>
#include <vector>

namespace erp {

namespace {

// The value's text; empty for a missing or null value.
QString textOf(const QVariant &value)
{
    return Lenient::isPresent(value) ? value.toString() : QString();
}

// The same text as textOf, without copying a stored text: the walks below
// read each row's date, status and branch, and a copy would touch a shared
// counter each time. `scratch` holds any other value's text.
const QString &textIn(const QVariant &value, QString &scratch)
{
    if (value.metaType() == QMetaType::fromType<QString>())
        return *static_cast<const QString *>(value.constData());
    scratch = textOf(value);
    return scratch;
}

// Rows read together share the storage of a repeated text, so equal texts
// are most often the same characters.
bool sameText(const QString &a, const QString &b)
{
    return a.size() == b.size() && (a.constData() == b.constData() || a == b);
}

// Whether a row is of the branch asked for; every row is of "All Branches".
template <typename Rows> class BranchFilter {
public:
    BranchFilter(const Rows &rows, const QString &name, const QString &branch)
        : m_rows(rows), m_field(rows.field(name)), m_branch(branch), m_all(AllBranches::is(branch))
    {}
    bool operator()(qsizetype row) const
    {
        if (m_all)
            return true;
        QString scratch;
        return sameText(textIn(m_rows.value(row, m_field), scratch), m_branch);
    }

private:
    const Rows &m_rows;
    typename Rows::Field m_field;
    const QString &m_branch;
    bool m_all;
};

// Months counted from year 0, so twelve months back is a subtraction.
int monthIndex(const QDate &date)
{
    return date.year() * 12 + date.month() - 1;
}

// The first `limit` rows by a key (latest first when descending), rows of
// equal key in their given order, kept while the rows go by: only the rows
// shown are ever held or ordered.
template <typename Key> class TopRows {
public:
    TopRows(qsizetype limit, bool descending) : m_limit(static_cast<std::size_t>(limit)), m_descending(descending) {}

    void offer(const Key &key, qsizetype position)
    {
        if (m_kept.size() == m_limit && !before(key, position, m_kept.back()))
            return;
        Entry entry{key, position};
        auto at = std::upper_bound(m_kept.begin(), m_kept.end(), entry,
                                   [this](const Entry &a, const Entry &b) { return before(a.key, a.position, b); });
        m_kept.insert(at, std::move(entry));
        if (m_kept.size() > m_limit)
            m_kept.pop_back();
    }

    template <typename Rows> QList<QVariantMap> rows(const Rows &source) const
    {
        QList<QVariantMap> shown;
        shown.reserve(static_cast<qsizetype>(m_kept.size()));
        for (const Entry &entry : m_kept)
            shown.append(source.map(entry.position));
        return shown;
    }

private:
    struct Entry {
        Key key;
        qsizetype position;
    };
    bool before(const Key &key, qsizetype position, const Entry &other) const
    {
        if (!same(key, other.key))
            return m_descending ? other.key < key : key < other.key;
        return position < other.position;
    }
    static bool same(const Key &a, const Key &b)
    {
        if constexpr (std::is_same_v<Key, QString>)
            return sameText(a, b);
        else
            return a == b;
    }

    std::size_t m_limit;
    bool m_descending;
    std::vector<Entry> m_kept;
};

// Whether a status reads "CANCELLED" in any letter case. Only a text of that
// length can; the others are not upper-cased at all.
bool isCancelled(const QVariant &status)
{
    if (!Lenient::isPresent(status))
        return false;
    QString scratch;
    const QString &text = textIn(status, scratch);
    if (text.size() != 9)
        return false;
    // Plain letters compare without a copy; anything else is upper-cased
    // as before.
    const bool plain = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
    return plain ? text.compare(QLatin1String("CANCELLED"), Qt::CaseInsensitive) == 0
                 : text.toUpper() == QLatin1String("CANCELLED");
}

// Sums in paise of the twelve months ending with `last`, oldest first, and
// the latest rows. Each row's date is read and parsed once; each document's
// amount is taken in whole paise before it is added, so a month of many
// bills does not drift off the paise it should show.
struct MonthSums {
    std::array<qint64, 12> paise{};
    QList<QVariantMap> latest;
};

template <typename Rows, typename Counted>
MonthSums sumByMonth(const Rows &rows, const Counted &counted, const QString &dateKey, const QString &amountKey,
                     int lastMonth, qsizetype latestCount)
{
    MonthSums sums;
    const auto dateField = rows.field(dateKey);
    const auto amountField = rows.field(amountKey);
    TopRows<QString> latest(latestCount, true);
    // A busy file holds a few thousand distinct dates over many rows: each
    // text is parsed once, and rows in date order mostly repeat the date of
    // the row before, which needs no look-up at all.
    QHash<QString, int> monthOf;
    constexpr int kNoDate = -1;
    QString lastText;
    int lastMonthOf = kNoDate;
    bool hasLast = false;
    QString scratch;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (!counted(i))
            continue;
        const QVariant &dateValue = rows.value(i, dateField);
        if (!Lenient::isPresent(dateValue)) {
            latest.offer(QString(), i);
            continue;
        }
        const QString &text = textIn(dateValue, scratch);
        latest.offer(text, i);
        if (!hasLast || !sameText(text, lastText)) {
            auto known = monthOf.constFind(text);
            if (known == monthOf.cend()) {
                const std::optional<QDate> date = IsoDate::parseDate(dateValue);
                known = monthOf.insert(text, date ? monthIndex(*date) : kNoDate);
            }
            lastText = text;
            lastMonthOf = *known;
            hasLast = true;
        }
        if (lastMonthOf == kNoDate)
            continue;
        const int back = lastMonth - lastMonthOf;
        if (back >= 0 && back < 12)
            sums.paise[static_cast<std::size_t>(11 - back)] +=
                Money::toPaise(Lenient::toDouble(rows.value(i, amountField)));
    }
    sums.latest = latest.rows(rows);
    return sums;
}

template <typename Bills, typename JobCards, typename Payments, typename Products>
BusinessDashboardSnapshot snapshotOf(const Bills &bills, const QString &branch, const JobCards &jobCards,
                                     const Payments &payments, const Products &products, const QDate &month)
{
    BusinessDashboardSnapshot snapshot;
    const int lastMonth = monthIndex(month);

    // One pass over the bills and one over the payments give the month, the
    // trend and the latest rows together.
    const auto billStatus = bills.field(QStringLiteral("bill_status"));
    const BranchFilter billBranch(bills, QStringLiteral("branch"), branch);
    const MonthSums sales = sumByMonth(
        bills, [&](qsizetype i) { return !isCancelled(bills.value(i, billStatus)) && billBranch(i); },
        QStringLiteral("bill_date"), QStringLiteral("grand_total"), lastMonth, 4);
    const BranchFilter paymentBranch(payments, QStringLiteral("branch"), branch);
    const MonthSums collections =
        sumByMonth(payments, paymentBranch, QStringLiteral("payment_date"), QStringLiteral("amount"), lastMonth, 4);

    snapshot.monthSales = Money::fromPaise(sales.paise[11]);
    snapshot.monthCollections = Money::fromPaise(collections.paise[11]);
    snapshot.salesTrend.reserve(12);
    for (const qint64 paise : sales.paise)
        snapshot.salesTrend.append(Money::fromPaise(paise));
    snapshot.recentBills = sales.latest;
    snapshot.recentPayments = collections.latest;

    // Job cards: each status is read once, and the groups of each distinct
    // status text are worked out once (a few texts over many cards).
    struct Groups {
        int active, workInProcess, waiting, ready, delivery, approval, parts, warranty;
        bool priority;
    };
    auto groupsOf = [](const QString &status) {
        const bool waiting = ServiceJobCardFilterRules::matchesWorkflow(QStringLiteral("Waiting"), status);
        auto flag = [](bool value) { return value ? 1 : 0; };
        return Groups{
            flag(status != QLatin1String("Delivered") && status != QLatin1String("Cancelled")),
            flag(ServiceJobCardFilterRules::matchesWorkflow(QStringLiteral("Work in Process"), status)),
            flag(waiting),
            flag(ServiceJobCardFilterRules::matchesWorkflow(QStringLiteral("Ready"), status)),
            flag(ServiceJobCardFilterRules::matchesWorkflow(QStringLiteral("Delivery"), status)),
            flag(status == QLatin1String("Waiting for Customer Approval")),
            flag(status == QLatin1String("Waiting for Parts")),
            flag(status == QLatin1String("Waiting for Warranty")),
            // "Ready" is an older name kept on the priority list on its own.
            waiting || status == QLatin1String("Ready"),
        };
    };
    const auto jobStatus = jobCards.field(QStringLiteral("job_status"));
    const auto deliveryDate = jobCards.field(QStringLiteral("delivery_date"));
    QHash<QString, Groups> groupsByStatus;
    TopRows<QString> priority(5, false);
    QString lastStatus, scratch;
    Groups groups{};
    bool hasLast = false;
    for (qsizetype i = 0; i < jobCards.size(); ++i) {
        const QVariant &statusValue = jobCards.value(i, jobStatus);
        const QString &status = textIn(statusValue, scratch);
        if (!hasLast || !sameText(status, lastStatus)) {
            auto known = groupsByStatus.constFind(status);
            if (known == groupsByStatus.cend())
                known = groupsByStatus.insert(status, groupsOf(status));
            groups = known.value();
            lastStatus = status;
            hasLast = true;
        }
        if (groups.priority)
            priority.offer(textOf(jobCards.value(i, deliveryDate)), i);
        snapshot.activeJobCards += groups.active;
        snapshot.workInProcessJobs += groups.workInProcess;
        snapshot.waitingJobs += groups.waiting;
        snapshot.readyJobs += groups.ready;
        snapshot.deliveryJobs += groups.delivery;
        snapshot.awaitingApprovalJobs += groups.approval;
        snapshot.awaitingPartsJobs += groups.parts;
        snapshot.awaitingWarrantyJobs += groups.warranty;
    }
    snapshot.priorityJobCards = priority.rows(jobCards);

    // Stock alerts: lowest stock first, equal stock in the given order.
    TopRows<qint64> alerts(5, false);
    const auto minimumStock = products.field(QStringLiteral("minimum_stock"));
    const auto stockField = products.field(QStringLiteral("stock"));
    for (qsizetype i = 0; i < products.size(); ++i) {
        const qint64 minimum = Lenient::toInt(products.value(i, minimumStock));
        const qint64 stock = Lenient::toInt(products.value(i, stockField));
        if (InventoryStockRules::lowStock(stock, minimum))
            alerts.offer(stock, i);
    }
    snapshot.stockAlerts = alerts.rows(products);
    return snapshot;
}

} // namespace

BusinessDashboardSnapshot BusinessDashboardSnapshot::fromRows(const QList<QVariantMap> &bills, const QString &branch,
                                                              const QList<QVariantMap> &jobCards,
                                                              const QList<QVariantMap> &payments,
                                                              const QList<QVariantMap> &products, const QDate &month)
{
    return snapshotOf(MapRows(bills), branch, MapRows(jobCards), MapRows(payments), MapRows(products), month);
}

BusinessDashboardSnapshot BusinessDashboardSnapshot::fromTables(const RowTable &bills, const QString &branch,
                                                                const RowTable &jobCards, const RowTable &payments,
                                                                const RowTable &products, const QDate &month)
{
    return snapshotOf(TableRows(bills), branch, TableRows(jobCards), TableRows(payments), TableRows(products), month);
}

} // namespace erp
