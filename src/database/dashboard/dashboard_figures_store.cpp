/*
 * Reads what the dashboard shows for one month and branch, and the customers' due total, as sums,
 * counts and short lists. Month sums run through MonthSums by one of two routes: the totals kept
 * by DashboardMonthTotals, to which rows with an irregular date are added, or, when none are kept,
 * sums grouped by date text, in which such rows are moved to the month the parser reads. The route
 * chosen at the start must also decide how the irregular rows are applied. The snapshot's queries
 * share one deferred transaction, so its figures describe the same state of the file.
 */
#include "database/dashboard/dashboard_figures_store.h"

#include "database/customers/customer_due_tally.h"
#include "database/dashboard/dashboard_date_sql.h"
#include "database/dashboard/dashboard_month_totals.h"
#include "database/products/inventory_figure_sql.h"
#include "database/sales/sale_bill_return_projection.h"
#include "database/schema/dashboard_indexes.h"
#include "models/customers/customer_due_total.h"
#include "models/dashboard/business_dashboard_snapshot.h"
#include "models/service/service_job_card_filter_rules.h"
#include "utils/erp_error.h"
#include "utils/iso_date.h"
#include "utils/money.h"

#include <QDate>
#include <QHash>

namespace erp {

namespace {

// Stands for no branch filter at all. It is compared exactly, so any other text is taken as the
// branch to match.
const QString kAllBranches = QStringLiteral("All Branches");

// The lenient number reading in SQL: a stored number as it is, anything else
// 0 (a numeric column keeps a text only when the text is not a number).
QString number(const QString &column)
{
    // SQLite types each value rather than each column, so the test is made per row; null and text
    // count as 0 and cannot disturb a SUM.
    return QStringLiteral("(CASE WHEN typeof(%1) IN ('integer', 'real') THEN %1 ELSE 0 END)").arg(column);
}

// The lenient integer reading: a real cut toward zero.
QString integer(const QString &column)
{
    // The cast drops the fraction: 2.7 reads as 2 and -2.7 as -2.
    return QStringLiteral("(CASE typeof(%1) WHEN 'integer' THEN %1 WHEN 'real' THEN CAST(%1 AS INTEGER) ELSE 0 END)")
        .arg(column);
}

// A bill counts unless its status, upper-cased, is CANCELLED.
const QString &countedBill()
{
    // The coalesce keeps bills without a status: null <> 'CANCELLED' would be null, and WHERE
    // would drop the bill.
    static const QString condition =
        QStringLiteral("(bill_status = 'ACTIVE' OR upper(coalesce(bill_status, '')) <> 'CANCELLED')");
    return condition;
}

// The counterpart of the SQL branch condition for irregular rows, whose queries select on the date
// alone.
bool branchMatches(const QString &filter, const QVariant &branch)
{
    return filter == kAllBranches || Lenient::toText(branch) == filter;
}

QString yearMonthKey(const QDate &date)
{
    // Must have the same shape as substr(date, 1, 7) in the queries, because both are looked up in
    // the same map.
    return date.toString(QStringLiteral("yyyy-MM"));
}

// Month sums over the window [first, first + months): the bulk by the text of
// the date, then rows whose date text is irregular moved from the month their
// text suggests to the month the lenient parser reads (or to none).
class MonthSums {
public:
    // `first` must be the first day of a month: the grouped queries start at this full date, so a
    // later day would lose the days before it.
    MonthSums(const QDate &first, int months) : m_first(first), m_sums(months, 0.0)
    {
        for (int i = 0; i < months; ++i)
            m_keys.insert(yearMonthKey(first.addMonths(i)), i);
    }

    QString startText() const { return IsoDate::toIsoDate(m_first); }
    QString endText() const { return IsoDate::toIsoDate(m_first.addMonths(static_cast<int>(m_sums.size()))); }

    void addGroups(const Rows &groups)
    {
        // The text range can let in a prefix that is no month of the window: "2024/03/05" sorts
        // between "2024-02-01" and "2025-02-01", but "2024/03" is no key, so its group is skipped.
        for (const Row &group : groups) {
            const auto at = m_keys.constFind(group.value(QStringLiteral("year_month")).toString());
            if (at != m_keys.constEnd())
                m_sums[*at] += Lenient::toDouble(group.value(QStringLiteral("total")));
        }
    }

    // Corrects sums already filled by addGroups. A row of 300 whose text begins with 2024-03 but
    // which parses as a day in April takes 300 from March and gives it to April, where both lie in
    // the window; if it does not parse, it only leaves March.
    void moveIrregular(const QVariant &date, double amount)
    {
        const QString text = Lenient::toText(date);
        // The same bounds as the grouped query, so an amount is taken away only where that query
        // had added it.
        if (text >= startText() && text < endText()) {
            const auto at = m_keys.constFind(text.left(7));
            if (at != m_keys.constEnd())
                m_sums[*at] -= amount;
        }
        if (const std::optional<QDate> parsed = IsoDate::parseDate(date)) {
            const auto at = m_keys.constFind(yearMonthKey(*parsed));
            if (at != m_keys.constEnd())
                m_sums[*at] += amount;
        }
    }

    // Every month from the kept totals in paise (rows of regular dates);
    // the rows with an irregular date are then added with addIrregular, in
    // whole paise each as the kept totals take them.
    void setKept(const QList<qint64> &paise) { m_paise = paise; }

    // Nothing is subtracted here, because the kept totals leave irregular rows out. setKept must
    // come first: while the list is empty the size check drops every row.
    void addIrregular(const QVariant &date, double amount)
    {
        if (const std::optional<QDate> parsed = IsoDate::parseDate(date)) {
            const auto at = m_keys.constFind(yearMonthKey(*parsed));
            if (at != m_keys.constEnd() && *at < m_paise.size())
                m_paise[*at] += Money::toPaise(amount);
        }
    }

    QList<double> roundedSums() const
    {
        QList<double> result;
        // A filled paise list marks the kept route; otherwise the sums of doubles are rounded
        // here, after the irregular rows have been moved.
        if (!m_paise.isEmpty()) {
            for (qint64 paise : m_paise)
                result.append(Money::fromPaise(paise));
            return result;
        }
        for (double sum : m_sums)
            result.append(Money::roundPaise(sum));
        return result;
    }

private:
    QDate m_first;
    QList<double> m_sums;
    QList<qint64> m_paise;
    QHash<QString, int> m_keys;
};

// Gives one sum per month, oldest first, with 0 for a month without counted bills. The bulk comes
// from the kept totals or the grouped query, then the irregular bills are applied one by one.
QList<double> salesByMonth(const SqlReader &db, const QString &branch, const QDate &first, int months)
{
    MonthSums sums(first, months);
    const bool filtered = branch != kAllBranches;
    // An empty branch asks for the sum over every branch; no value in return means that the bills
    // themselves must be summed.
    const std::optional<QList<qint64>> kept = DashboardMonthTotals::monthPaise(
        db, DashboardMonthTotals::Kind::sales, filtered ? branch : QString(), first, months);
    const bool fromKept = kept.has_value();
    if (fromKept) {
        sums.setKept(*kept);
    } else {
        // The values follow the order of the placeholders: start, end, then the branch only when
        // its condition is in the text.
        QVariantList args{sums.startText(), sums.endText()};
        if (filtered)
            args.append(branch);
        sums.addGroups(
            db.rawQuery(QStringLiteral("SELECT substr(bill_date, 1, 7) AS year_month, SUM(%1) AS total FROM bills "
                                       "WHERE bill_date >= ? AND bill_date < ? AND %2%3 GROUP BY year_month")
                            .arg(number(QStringLiteral("grand_total")), countedBill(),
                                 filtered ? QStringLiteral(" AND coalesce(branch, '') = ?") : QString()),
                        args));
    }
    // No date range is set, since the text of an irregular date does not tell which month it
    // parses to; a row outside the window finds no key and changes nothing.
    const Rows irregular =
        db.rawQuery(QStringLiteral("SELECT bill_date, branch, bill_status, grand_total FROM bills WHERE %1")
                        .arg(DashboardDateSql::irregularDate(QStringLiteral("bill_date"))));
    for (const Row &bill : irregular) {
        if (Lenient::toText(bill.value(QStringLiteral("bill_status"))).toUpper() == QLatin1String("CANCELLED") ||
            !branchMatches(branch, bill.value(QStringLiteral("branch"))))
            continue;
        const QVariant date = bill.value(QStringLiteral("bill_date"));
        const double amount = Lenient::toDouble(bill.value(QStringLiteral("grand_total")));
        // The two calls are not interchangeable: moveIrregular changes the sums of doubles, which
        // roundedSums ignores once kept totals are set.
        if (fromKept)
            sums.addIrregular(date, amount);
        else
            sums.moveIrregular(date, amount);
    }
    return sums.roundedSums();
}

// Takes the same two routes as salesByMonth over a window of a single month; receipts have no
// status condition.
double collectionsInMonth(const SqlReader &db, const QString &branch, const QDate &month)
{
    MonthSums sums(month, 1);
    const bool filtered = branch != kAllBranches;
    const std::optional<QList<qint64>> kept = DashboardMonthTotals::monthPaise(
        db, DashboardMonthTotals::Kind::collections, filtered ? branch : QString(), month, 1);
    const bool fromKept = kept.has_value();
    if (fromKept) {
        sums.setKept(*kept);
    } else {
        QVariantList args{sums.startText(), sums.endText()};
        if (filtered)
            args.append(branch);
        sums.addGroups(db.rawQuery(
            QStringLiteral("SELECT substr(payment_date, 1, 7) AS year_month, SUM(%1) AS total FROM customer_payments "
                           "WHERE payment_date >= ? AND payment_date < ?%2 GROUP BY year_month")
                .arg(number(QStringLiteral("amount")),
                     filtered ? QStringLiteral(" AND coalesce(branch, '') = ?") : QString()),
            args));
    }
    const Rows irregular =
        db.rawQuery(QStringLiteral("SELECT payment_date, branch, amount FROM customer_payments WHERE %1")
                        .arg(DashboardDateSql::irregularDate(QStringLiteral("payment_date"))));
    for (const Row &payment : irregular) {
        if (!branchMatches(branch, payment.value(QStringLiteral("branch"))))
            continue;
        const QVariant date = payment.value(QStringLiteral("payment_date"));
        const double amount = Lenient::toDouble(payment.value(QStringLiteral("amount")));
        if (fromKept)
            sums.addIrregular(date, amount);
        else
            sums.moveIrregular(date, amount);
    }
    return sums.roundedSums().value(0);
}

// Newest first by date text; among equal dates the order the full lists give
// (bills newest id first, receipts oldest id first).
Rows latestBills(const SqlReader &db, const QString &branch)
{
    const bool filtered = branch != kAllBranches;
    // The limit applies before the projection, so at most four bills are handed to it. Ordering is
    // by stored text, so an irregular date ranks by its characters and not by the day it parses
    // to.
    return SaleBillReturnProjection::project(
        db, db.rawQuery(QStringLiteral("SELECT * FROM bills WHERE %1%2 ORDER BY bill_date DESC, id DESC LIMIT 4")
                            .arg(countedBill(), filtered ? QStringLiteral(" AND coalesce(branch, '') = ?") : QString()),
                        filtered ? QVariantList{branch} : QVariantList{}));
}

Rows latestPayments(const SqlReader &db, const QString &branch)
{
    const bool filtered = branch != kAllBranches;
    return db.rawQuery(QStringLiteral("SELECT * FROM customer_payments%1 ORDER BY payment_date DESC, id ASC LIMIT 4")
                           .arg(filtered ? QStringLiteral(" WHERE coalesce(branch, '') = ?") : QString()),
                       filtered ? QVariantList{branch} : QVariantList{});
}

// Adds to the snapshot's counters, so it expects a fresh snapshot. Cards are counted per stored
// status, and one status may feed several counters: three cards "Waiting for Parts" add 3 to the
// active cards and 3 to those awaiting parts, and also 3 to the waiting jobs if the workflow rule
// matches.
void fillJobCards(const SqlReader &db, BusinessDashboardSnapshot &snapshot)
{
    QVariantList priorityStatuses;
    const Rows groups =
        db.rawQuery(QStringLiteral("SELECT job_status, COUNT(*) AS cards FROM service_job_cards GROUP BY job_status"));
    for (const Row &group : groups) {
        const QVariant stored = group.value(QStringLiteral("job_status"));
        const QString status = Lenient::toText(stored);
        const int cards = static_cast<int>(Lenient::toInt(group.value(QStringLiteral("cards"))));
        if (status != QLatin1String("Delivered") && status != QLatin1String("Cancelled"))
            snapshot.activeJobCards += cards;
        if (ServiceJobCardFilterRules::matchesWorkflow(QStringLiteral("Work in Process"), status))
            snapshot.workInProcessJobs += cards;
        const bool waiting = ServiceJobCardFilterRules::matchesWorkflow(QStringLiteral("Waiting"), status);
        if (waiting)
            snapshot.waitingJobs += cards;
        if (ServiceJobCardFilterRules::matchesWorkflow(QStringLiteral("Ready"), status))
            snapshot.readyJobs += cards;
        if (ServiceJobCardFilterRules::matchesWorkflow(QStringLiteral("Delivery"), status))
            snapshot.deliveryJobs += cards;
        if (status == QLatin1String("Waiting for Customer Approval"))
            snapshot.awaitingApprovalJobs += cards;
        if (status == QLatin1String("Waiting for Parts"))
            snapshot.awaitingPartsJobs += cards;
        if (status == QLatin1String("Waiting for Warranty"))
            snapshot.awaitingWarrantyJobs += cards;
        // "Ready" is an older status name kept on the priority list on its own.
        if ((waiting || status == QLatin1String("Ready")) && Lenient::isPresent(stored))
            priorityStatuses.append(stored);
    }
    // With no such status on file no card could match, so the list stays empty without a query.
    if (priorityStatuses.isEmpty())
        return;
    // One placeholder per status, so three statuses give "?, ?, ?" and the texts are bound rather
    // than written into the SQL.
    QStringList marks;
    for (qsizetype i = 0; i < priorityStatuses.size(); ++i)
        marks.append(QStringLiteral("?"));
    // Soonest delivery first; equal dates keep the full list's order (newest id first).
    const QString order = QStringLiteral("ORDER BY delivery_date ASC, id DESC");
    // The inner query picks the five ids and the outer one fetches their full rows. The order is
    // given twice because IN does not carry over the order of the inner rows.
    snapshot.priorityJobCards =
        db.rawQuery(QStringLiteral("SELECT * FROM service_job_cards WHERE id IN (SELECT id FROM service_job_cards "
                                   "WHERE job_status IN (%1) %2 LIMIT 5) %2")
                        .arg(marks.join(QStringLiteral(", ")), order),
                    priorityStatuses);
}

Rows lowStock(const SqlReader &db)
{
    // The same expressions serve the condition and the sort, so a stock stored as text is both
    // judged and ranked as 0.
    const QString stock = integer(QStringLiteral("stock"));
    const QString minimum = integer(QStringLiteral("minimum_stock"));
    // Lowest stock first; equal stock keeps the table's order.
    const QString order = QStringLiteral("ORDER BY %1 ASC, id ASC").arg(stock);
    // As with the job cards, five ids are chosen first, and their full rows are then sorted again.
    return db.rawQuery(QStringLiteral("SELECT * FROM products WHERE id IN (SELECT id FROM products "
                                      "WHERE %1 %2 LIMIT 5) %2")
                           .arg(InventoryFigureSql::lowStock(stock, minimum), order));
}

} // namespace

BusinessDashboardSnapshot DashboardFiguresStore::getDashboardSnapshot(const QString &branch, int year, int month)
{
    // A month such as 13 gives an invalid date and is refused before the database is used.
    const QDate selected(year, month, 1);
    if (!selected.isValid())
        throw ArgumentError(QStringLiteral("Select a valid month."));
    Database &db = m_database;
    DashboardIndexes::ensureOnce(db);
    // Kept totals and irregular rows must come from the same state; a commit between the two reads
    // could otherwise count a bill twice or not at all.
    return db.transaction(
        [&](Transaction &txn) {
            BusinessDashboardSnapshot snapshot;
            // The window ends with the selected month: for 2024-03 it runs from 2023-04 to
            // 2024-03, so the last of the twelve sums is the month's sales.
            snapshot.salesTrend = salesByMonth(txn, branch, selected.addMonths(-11), 12);
            snapshot.monthSales = snapshot.salesTrend.constLast();
            snapshot.monthCollections = collectionsInMonth(txn, branch, selected);
            snapshot.recentBills = latestBills(txn, branch);
            snapshot.recentPayments = latestPayments(txn, branch);
            fillJobCards(txn, snapshot);
            snapshot.stockAlerts = lowStock(txn);
            return snapshot;
        },
        Database::TransactionMode::Deferred);
}

std::optional<CustomerDueTotal> DashboardFiguresStore::getCustomerDueTotal(qint64)
{
    // The row budget is left unnamed since nothing here uses it; the totals are read in a
    // transaction of their own.
    return m_database.transaction([](Transaction &txn) { return CustomerDueTally::totals(txn); },
                                  Database::TransactionMode::Deferred);
}

} // namespace erp
