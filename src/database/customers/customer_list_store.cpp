/*
 * Answers the reads behind a customer list: period totals, search, records by id, due balances and
 * overdue days. Period figures are built up in paise: SQL sums the bills and receipts with regular
 * dates, a second pass corrects the dues of bills touched by returns, and the last passes add rows
 * whose date text needs the parser. A search gives ids only, and getCustomersByIds loads the
 * records for the ids a caller picks. Overdue days come partly from kept rows and partly from a
 * fresh count. Reads made of several queries run them in one transaction, so their parts agree
 * with each other.
 */
#include "database/customers/customer_list_store.h"

#include "database/customers/customer_balance_count.h"
#include "database/customers/customer_due_tally.h"
#include "database/customers/party_balance_ledger.h"
#include "database/dashboard/dashboard_date_sql.h"
#include "database/sales/sale_bill_return_projection.h"
#include "database/sqlite/column_reader.h"
#include "database/sqlite/statement.h"
#include "models/customers/customer_account_summary.h"
#include "models/customers/customer_dashboard_rules.h"
#include "models/customers/customer_due_rules.h"
#include "utils/iso_date.h"
#include "utils/money.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace erp {

namespace {

// A bill counts unless its status, trimmed and upper-cased, is CANCELLED; the
// usual stored "ACTIVE" is answered without any text work.
const QString &countedBill(const QString &alias)
{
    static const QString b = QStringLiteral(
        "(b.bill_status IS NULL OR b.bill_status = 'ACTIVE' OR upper(trim(b.bill_status)) <> 'CANCELLED')");
    static const QString c = QStringLiteral(
        "(c.bill_status IS NULL OR c.bill_status = 'ACTIVE' OR upper(trim(c.bill_status)) <> 'CANCELLED')");
    // Any alias other than "c" gets the text written for b, so a query that uses a third alias
    // needs its own string here.
    return alias == QLatin1String("c") ? c : b;
}

// A receipt counts unless the bill it names is cancelled.
QString countedReceipt()
{
    // The test looks for a cancelled row in bills, so a receipt whose bill_id matches no row there
    // still counts. The "c" alias keeps the inner bills apart from an outer query's b.
    return QStringLiteral("(p.bill_id IS NULL OR NOT EXISTS (SELECT 1 FROM bills c WHERE c.id = p.bill_id AND NOT %1))")
        .arg(countedBill(QStringLiteral("c")));
}

// Regular dates in [start, end) by their text; irregular ones (a partial
// index finds them) are read by the date parser instead.
QString inRange(const QString &column)
{
    // Leaves two placeholders, to be bound as start and then end. Text order does the work: with
    // the range 2024-04-01 to 2024-05-01, "2024-04-30T18:00" sorts below the end and is in, while
    // "2024-05-01" itself is out.
    return QStringLiteral("%1 >= ? AND %1 < ? AND %2").arg(column, DashboardDateSql::regularDate(column));
}

QString irregular(const QString &column)
{
    return DashboardDateSql::irregularDate(column);
}

// The lenient number reading in SQL: a stored number as it is, anything else 0.
QString number(const QString &column)
{
    // Reading NULL as 0 matters because SQLite's max() of several values is NULL as soon as one of
    // them is, and such a bill would then drop out of the sum of dues.
    return QStringLiteral("(CASE WHEN typeof(%1) IN ('integer', 'real') THEN %1 ELSE 0 END)").arg(column);
}

double billDue(const Row &bill)
{
    // The row must carry the _receipted column, the sum of the bill's receipts, which the bill
    // query in getPeriodFigures adds under that name.
    return CustomerDueRules::dueAmount(bill, Lenient::toDouble(bill.value(QStringLiteral("_receipted"))));
}

// Ids of sales bills with posted returns or applied return credit.
QVariantList billsWithReturns(Transaction &txn)
{
    // Either table may be absent, so each joins the query only when it exists. UNION drops
    // duplicates: a bill that has both a return and an applied credit is listed once, and its id
    // takes one placeholder in the caller's IN list.
    QStringList parts;
    if (txn.tableExists(QStringLiteral("document_returns")))
        parts.append(
            QStringLiteral("SELECT source_id AS id FROM document_returns WHERE kind = 'sale' AND state = 'posted'"));
    if (txn.tableExists(QStringLiteral("return_credit_allocations")))
        parts.append(QStringLiteral("SELECT target_id AS id FROM return_credit_allocations WHERE kind = 'sale'"));
    QVariantList ids;
    if (parts.isEmpty())
        return ids;
    for (const Row &row : txn.rawQuery(parts.join(QStringLiteral(" UNION "))))
        ids.append(row.value(QStringLiteral("id")));
    return ids;
}

// A receipt's customer: an integer, or a text that reads as one.
std::optional<qint64> customerIdOf(const QVariant &value)
{
    // NULL, a real number or text such as "abc" gives no id. The caller then still counts the
    // money in the period's collection but credits it to no customer.
    if (value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int)
        return value.toLongLong();
    if (value.typeId() == QMetaType::QString) {
        bool ok = false;
        const qint64 id = value.toString().trimmed().toLongLong(&ok);
        if (ok)
            return id;
    }
    return std::nullopt;
}

} // namespace

CustomerListStore::PeriodFigures CustomerListStore::getPeriodFigures(const QString &period, const QDateTime &now)
{
    PeriodFigures figures;
    const QString start = IsoDate::toIsoDate(CustomerDashboardRules::start(period, now).date());
    const QString end = IsoDate::toIsoDate(CustomerDashboardRules::endExclusive(period, now).date());
    // One transaction covers the passes because they build on each other: the returns pass takes
    // back exactly what the first sum added, which holds only while both see the same rows.
    m_database.transaction(
        [&](Transaction &txn) {
            // Regular dates: summed in SQL, each bill's due as the due rule
            // gives it for a bill without returns.
            const QString receipted =
                QStringLiteral("COALESCE((SELECT SUM(p.amount) FROM customer_payments p WHERE p.bill_id = b.id), 0)");
            // The advance, the received amount and the receipts are overlapping records of the
            // same money, so the largest is taken and they are never added up. With a total of
            // 1000, an advance of 200, 300 received and receipts of 250, the due is 1000 - 300 =
            // 700, or 70000 paise.
            const QString due =
                QStringLiteral("CAST(ROUND(max(0, %1 - max(%2, %3, %4)) * 100) AS INTEGER)")
                    .arg(number(QStringLiteral("b.grand_total")), number(QStringLiteral("b.advance_paid")),
                         number(QStringLiteral("b.received_amount")), receipted);
            const Row sums = txn.rawQuery(QStringLiteral("SELECT SUM(CAST(ROUND(%1 * 100) AS INTEGER)) AS total, "
                                                         "SUM(%2) AS due FROM bills b WHERE %3 AND ")
                                                  .arg(number(QStringLiteral("b.grand_total")), due,
                                                       countedBill(QStringLiteral("b"))) +
                                              inRange(QStringLiteral("b.bill_date")),
                                          {start, end})
                                 .value(0);
            // With no bill in the period SUM gives NULL, which reads as 0 here.
            figures.totalPaise += sums.value(QStringLiteral("total")).toLongLong();
            figures.duePendingPaise += sums.value(QStringLiteral("due")).toLongLong();

            // Bills with posted returns or applied return credit owe less:
            // their due is taken again with those figures.
            const QString billSql =
                QStringLiteral("SELECT b.id, b.bill_date, b.grand_total, b.advance_paid, b.received_amount, "
                               "%1 AS _receipted FROM bills b WHERE %2 AND ")
                    .arg(receipted, countedBill(QStringLiteral("b")));
            const QVariantList returned = billsWithReturns(txn);
            if (!returned.isEmpty()) {
                // Start and end come first because the date placeholders stand before the IN list
                // in the query text.
                QVariantList args{start, end};
                args.append(returned);
                const Rows plain =
                    txn.rawQuery(billSql + inRange(QStringLiteral("b.bill_date")) +
                                     QStringLiteral(" AND b.id IN (%1)")
                                         .arg(QStringList(returned.size(), QStringLiteral("?")).join(QLatin1Char(','))),
                                 args);
                // Takes back the due the SQL sum added, so that the loop below can add the due
                // after returns. For an unpaid bill of 1000 whose projected due is 800, the sum
                // goes up by 100000, down by 100000 and up by 80000 paise. The grand total is left
                // alone, as totalPaise counts bills before returns.
                for (const Row &bill : plain)
                    figures.duePendingPaise -= Money::toPaise(billDue(bill));
                for (const Row &bill : SaleBillReturnProjection::project(txn, plain))
                    figures.duePendingPaise += Money::toPaise(billDue(bill));
            }

            // Irregular date texts: few, read by the date parser.
            Rows oddBills;
            // These bills failed the regular-date test of the sums above, so adding them here
            // counts none twice. The query has no date range; matches() decides on the period,
            // using the same period and now that gave start and end.
            for (const Row &bill : txn.rawQuery(billSql + irregular(QStringLiteral("b.bill_date")))) {
                if (CustomerDashboardRules::matches(period, bill.value(QStringLiteral("bill_date")), now))
                    oddBills.append(bill);
            }
            for (const Row &bill : SaleBillReturnProjection::project(txn, oddBills)) {
                figures.totalPaise += Money::toPaise(Lenient::toDouble(bill.value(QStringLiteral("grand_total"))));
                figures.duePendingPaise += Money::toPaise(billDue(bill));
            }

            // Shared by the grouped and the irregular receipts, so both raise the total and the
            // customer's share by the same amount. It adds to the entry and does not overwrite it,
            // since one customer can arrive from both queries.
            auto addCollection = [&figures](const QVariant &customer, qint64 paise) {
                figures.collectionPaise += paise;
                if (const std::optional<qint64> id = customerIdOf(customer))
                    figures.collectionByCustomer[*id] += paise;
            };
            // Rounds each receipt to paise before summing, as the irregular receipts below are
            // rounded one by one through Money::toPaise.
            const QString receiptSql =
                QStringLiteral("SELECT p.customer_id, SUM(CAST(ROUND((CASE WHEN typeof(p.amount) IN ('integer', "
                               "'real') THEN p.amount ELSE 0 END) * 100) AS INTEGER)) AS paise "
                               "FROM customer_payments p WHERE %1 AND %2 GROUP BY p.customer_id")
                    .arg(countedReceipt(), inRange(QStringLiteral("p.payment_date")));
            for (const Row &group : txn.rawQuery(receiptSql, {start, end}))
                addCollection(group.value(QStringLiteral("customer_id")),
                              group.value(QStringLiteral("paise")).toLongLong());
            const QString odd =
                QStringLiteral("SELECT p.customer_id, p.payment_date, p.amount FROM customer_payments p "
                               "WHERE %1 AND %2")
                    .arg(irregular(QStringLiteral("p.payment_date")), countedReceipt());
            for (const Row &payment : txn.rawQuery(odd)) {
                if (CustomerDashboardRules::matches(period, payment.value(QStringLiteral("payment_date")), now))
                    addCollection(payment.value(QStringLiteral("customer_id")),
                                  Money::toPaise(Lenient::toDouble(payment.value(QStringLiteral("amount")))));
            }
        },
        Database::TransactionMode::Deferred);
    return figures;
}

// Uses instr and not LIKE, so a typed % or _ is matched as itself. The tests share the one bound
// ?1; an empty search has no WHERE and binds nothing.
QList<qint64> CustomerListStore::searchCustomerIds(const QString &text)
{
    const QString query = text.trimmed().toLower();
    QString sql = QStringLiteral("SELECT id FROM customers");
    QVariantList args;
    if (!query.isEmpty()) {
        QStringList tests;
        for (const char *column : {"name", "mobile", "city", "email", "gst", "whatsapp"}) {
            tests.append(QStringLiteral("instr(lower(coalesce(%1, '')), ?1) > 0").arg(QLatin1String(column)));
        }
        sql += QStringLiteral(" WHERE ") + tests.join(QStringLiteral(" OR "));
        args.append(query);
    }
    sql += QStringLiteral(" ORDER BY id DESC");
    QList<qint64> ids;
    for (const Row &row : m_database.rawQuery(sql, args))
        ids.append(row.value(QStringLiteral("id")).toLongLong());
    return ids;
}

qint64 CustomerListStore::countCustomers()
{
    return m_database.scalar(QStringLiteral("SELECT COUNT(*) FROM customers")).toLongLong();
}

// SQL returns the rows of an IN list in no promised order, so they go into a hash first and are
// then picked in the order of ids. An id given twice yields its customer twice.
QList<Customer> CustomerListStore::getCustomersByIds(const QList<qint64> &ids)
{
    if (ids.isEmpty())
        return {};
    QStringList marks;
    QVariantList args;
    for (qint64 id : ids) {
        marks.append(QStringLiteral("?"));
        args.append(id);
    }
    QHash<qint64, Customer> byId;
    for (const Row &row : m_database.rawQuery(
             QStringLiteral("SELECT * FROM customers WHERE id IN (%1)").arg(marks.join(QLatin1Char(','))), args)) {
        const Customer customer = Customer::fromMap(row);
        byId.insert(customer.id.value_or(0), customer);
    }
    QList<Customer> ordered;
    for (qint64 id : ids) {
        const auto found = byId.constFind(id);
        if (found != byId.constEnd())
            ordered.append(*found);
    }
    return ordered;
}

// Brings the shared tally up to date before reading it. When the update answers false there is no
// value at all, so a caller can tell that case from an empty hash.
std::optional<QHash<qint64, qint64>> CustomerListStore::getDueBalances(qint64 rowBudget)
{
    CustomerDueTally &tally = CustomerDueTally::shared();
    if (!tally.update(m_database, rowBudget))
        return std::nullopt;
    return tally.balances();
}

int CustomerListStore::getOldestDueDays(qint64 customerId, const QDateTime &now)
{
    // The lookup finds an entry even for a customer with nothing overdue, because the list form
    // sets each id to 0 first.
    return getOldestDueDays(QList<qint64>{customerId}, now).value(customerId);
}

QHash<qint64, int> CustomerListStore::getOldestDueDays(const QList<qint64> &customerIds, const QDateTime &now)
{
    QHash<qint64, int> oldest;
    for (const qint64 id : customerIds)
        oldest.insert(id, 0);
    if (customerIds.isEmpty())
        return oldest;
    const QDate today = now.toLocalTime().date();
    // A due date of 1 March gives 3 on 4 March. A date that is missing, today or still ahead
    // leaves the 0 set above.
    auto add = [&oldest, &today](qint64 customerId, const std::optional<QDate> &due) {
        // Calendar days, so a daylight-saving change cannot lose a day.
        if (due && due->daysTo(today) > 0)
            oldest[customerId] = static_cast<int>(due->daysTo(today));
    };
    m_database.transaction(
        [&](Transaction &txn) {
            // Splits the page in two: customers the ledger reports as pending are counted from
            // their records, the others are read from their kept row. Both happen in this
            // transaction, so the pending list fits the kept rows it is judged against.
            const QList<qint64> pending = PartyBalanceLedger::pendingCustomers(txn);
            QList<qint64> counted;
            QList<qint64> keptIds;
            for (const qint64 id : customerIds)
                (pending.contains(id) ? counted : keptIds).append(id);
            // An empty list would make an IN () without placeholders, and without the table there
            // is nothing to read; those customers then stay at 0.
            if (!keptIds.isEmpty() && txn.tableExists(QStringLiteral("customer_balances"))) {
                Statement row(txn, QStringLiteral("SELECT customer_id, oldest_due_date FROM customer_balances "
                                                  "WHERE customer_id IN (%1) AND oldest_due_date IS NOT NULL")
                                       .arg(QStringList(keptIds.size(), QStringLiteral("?")).join(u',')));
                // Statement parameters are numbered from 1, list positions from 0.
                for (qsizetype i = 0; i < keptIds.size(); ++i)
                    row.bind(static_cast<int>(i) + 1, keptIds.at(i));
                while (row.next())
                    add(row.integer(0).value_or(0), IsoDate::parseDate(row.text(1)));
            }
            const QHash<qint64, CustomerBalanceFigures> fresh = CustomerBalanceCount::of(txn, counted);
            for (auto it = fresh.cbegin(); it != fresh.cend(); ++it)
                add(it.key(), it.value().oldestDue);
        },
        Database::TransactionMode::Deferred);
    return oldest;
}

} // namespace erp
