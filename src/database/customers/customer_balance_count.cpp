#include "database/customers/customer_balance_count.h"

#include "database/customers/customer_balance_rows.h"

#include "database/sales/sale_bill_return_projection.h"
#include "database/sqlite/column_reader.h"
#include "database/sqlite/statement.h"
#include "models/customers/customer_account_summary.h"
#include "models/customers/customer_due_rules.h"
#include "utils/iso_date.h"
#include "utils/money.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <deque>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace erp {

namespace {

using namespace customer_balance_rows;

// Receipts closer to 0 than this are noise and do not count.
constexpr double kZeroReceipt = 0.0001;

// Customers asked for at once, well inside SQLite's limit of bound values.
constexpr qsizetype kIdsPerRead = 500;

// " WHERE <column> IN (?, ...)" for a slice of ids, or nothing for all rows.
QString among(const QString &column, const QList<qint64> *ids)
{
    if (!ids)
        return {};
    return QStringLiteral(" WHERE %1 IN (%2)").arg(column, QStringList(ids->size(), QStringLiteral("?")).join(u','));
}

void bindIds(Statement &statement, const QList<qint64> *ids, int first = 1)
{
    if (!ids)
        return;
    for (qsizetype i = 0; i < ids->size(); ++i)
        statement.bind(first + static_cast<int>(i), ids->at(i));
}

// The closing balances of a set of customers, gathered row by row.
class BalanceGathering {
public:
    struct Bill {
        qint64 id = 0;
        qint64 customerId = 0;
        double grandTotal = 0.0;
        double recorded = 0.0; // larger of advance_paid and received_amount
        qint64 receiptedPaise = 0;
    };

    void addBill(const Bill &bill) { m_bills.push_back(bill); }

    // Bills must all be added first. onAccount: the receipt names no bill
    // (bill_id NULL); a bill id that is not an integer counts nowhere.
    void addReceipt(qint64 customerId, bool onAccount, const std::optional<qint64> &billId, double amount)
    {
        if (std::abs(amount) <= kZeroReceipt)
            return;
        if (!std::isfinite(amount)) {
            m_unreadable.insert(customerId);
            return;
        }
        if (onAccount) {
            m_onAccountPaise[customerId] += Money::toPaise(amount);
            return;
        }
        if (!billId)
            return;
        // A receipt counts against a bill only when the bill is one of the
        // same customer's counted bills.
        Bill *bill = findBill(*billId);
        if (bill && bill->customerId == customerId)
            bill->receiptedPaise += Money::toPaise(amount);
    }

    void addCustomer(qint64 customerId, double opening) { m_customers.emplace_back(customerId, opening); }

    // Posted sales returns of the customer's bills: the returned value
    // lowers the balance, money refunded for them raises it again.
    void addReturns(qint64 customerId, qint64 returnedPaise, qint64 refundedPaise)
    {
        m_returnPaise[customerId] += returnedPaise - refundedPaise;
    }

    // Customers in the order added, with their balance in paise.
    std::vector<std::pair<qint64, qint64>> balancesInPaise() const
    {
        std::unordered_set<qint64> unreadable = m_unreadable;
        std::unordered_map<qint64, qint64> billPart;
        billPart.reserve(m_customers.size());
        for (const Bill &bill : m_bills) {
            if (!std::isfinite(bill.grandTotal) || !std::isfinite(bill.recorded)) {
                unreadable.insert(bill.customerId);
                continue;
            }
            billPart[bill.customerId] +=
                Money::toPaise(bill.grandTotal) - std::max(Money::toPaise(bill.recorded), bill.receiptedPaise);
        }
        std::vector<std::pair<qint64, qint64>> result;
        result.reserve(m_customers.size());
        for (const auto &[customerId, opening] : m_customers) {
            if (!std::isfinite(opening) || unreadable.count(customerId) > 0) {
                result.emplace_back(customerId, 0);
                continue;
            }
            qint64 balance = Money::toPaise(opening);
            if (const auto it = billPart.find(customerId); it != billPart.end())
                balance += it->second;
            if (const auto it = m_onAccountPaise.find(customerId); it != m_onAccountPaise.end())
                balance -= it->second;
            if (const auto it = m_returnPaise.find(customerId); it != m_returnPaise.end())
                balance -= it->second;
            result.emplace_back(customerId, balance);
        }
        return result;
    }

private:
    Bill *findBill(qint64 billId)
    {
        if (!m_indexBuilt) {
            m_indexBuilt = true;
            std::sort(m_bills.begin(), m_bills.end(), [](const Bill &a, const Bill &b) { return a.id < b.id; });
            // Ids are usually dense, so a direct table is both small and fast.
            const qint64 largest = m_bills.empty() ? 0 : m_bills.back().id;
            if (!m_bills.empty() && m_bills.front().id >= 0 &&
                largest <= 4 * static_cast<qint64>(m_bills.size()) + 4096) {
                m_denseIndex.assign(static_cast<std::size_t>(largest) + 1, -1);
                for (std::size_t i = 0; i < m_bills.size(); ++i)
                    m_denseIndex[static_cast<std::size_t>(m_bills[i].id)] = static_cast<qint32>(i);
            }
        }
        if (!m_denseIndex.empty()) {
            if (billId < 0 || billId >= static_cast<qint64>(m_denseIndex.size()))
                return nullptr;
            const qint32 at = m_denseIndex[static_cast<std::size_t>(billId)];
            return at < 0 ? nullptr : &m_bills[static_cast<std::size_t>(at)];
        }
        const auto found = std::lower_bound(m_bills.begin(), m_bills.end(), billId,
                                            [](const Bill &bill, qint64 id) { return bill.id < id; });
        return found != m_bills.end() && found->id == billId ? &*found : nullptr;
    }

    std::vector<Bill> m_bills; // ascending id once a receipt has looked
    std::vector<qint32> m_denseIndex;
    bool m_indexBuilt = false;
    std::unordered_map<qint64, qint64> m_onAccountPaise;
    std::unordered_map<qint64, qint64> m_returnPaise;
    std::vector<std::pair<qint64, double>> m_customers; // opening balance as read
    // Customers with an amount that is not a finite number.
    std::unordered_set<qint64> m_unreadable;
};

// Rows of id, customer_id, status, grand total, advance and received money.
void addBills(Statement &row, BalanceGathering &gathering)
{
    while (row.next()) {
        const std::optional<qint64> customerId = row.integer(1);
        if (!customerId || isCancelled(row, 2))
            continue;
        BalanceGathering::Bill bill;
        bill.id = row.integer(0).value_or(0);
        bill.customerId = *customerId;
        bill.grandTotal = number(row, 3);
        if (!(bill.grandTotal > 0.0))
            continue;
        bill.recorded = std::max(number(row, 4), number(row, 5));
        gathering.addBill(bill);
    }
}

void gatherBalances(const SqlReader &db, const QList<qint64> *ids, BalanceGathering &gathering)
{
    if (hasCustomerColumn(db, QStringLiteral("bills"))) {
        Statement row(db, QStringLiteral("SELECT %1 FROM bills")
                                  .arg(ColumnReader::columnsOrNull(
                                      db, QStringLiteral("bills"),
                                      {QStringLiteral("id"), QStringLiteral("customer_id"),
                                       QStringLiteral("bill_status"), QStringLiteral("grand_total"),
                                       QStringLiteral("advance_paid"), QStringLiteral("received_amount")})) +
                              among(QStringLiteral("customer_id"), ids));
        bindIds(row, ids);
        addBills(row, gathering);
    }
    for (const OtherDocuments &kind : otherDocuments(db)) {
        Statement row(db, kind.select + among(QStringLiteral("customer_id"), ids));
        bindIds(row, ids);
        addBills(row, gathering);
    }
    if (hasCustomerColumn(db, QStringLiteral("customer_payments"))) {
        Statement row(db, QStringLiteral("SELECT %1 FROM customer_payments").arg(receiptColumns(db)) +
                              among(QStringLiteral("customer_id"), ids));
        bindIds(row, ids);
        while (row.next()) {
            if (const std::optional<qint64> customer = row.integer(0))
                gathering.addReceipt(*customer, row.isNull(1), row.integer(1), number(row, 2));
        }
    }
    if (db.tableExists(QStringLiteral("customers"))) {
        Statement row(db, customerColumns(db) + among(QStringLiteral("id"), ids));
        bindIds(row, ids);
        while (row.next())
            gathering.addCustomer(row.integer(0).value_or(0), readOpening(row));
    }
    if (!db.tableExists(QStringLiteral("document_returns")) || !hasCustomerColumn(db, QStringLiteral("bills")))
        return;
    QString sql =
        QStringLiteral("SELECT b.customer_id, SUM(r.total_paise), SUM(r.refund_paise) FROM document_returns r "
                       "JOIN bills b ON b.id = r.source_id WHERE r.kind = 'sale' AND r.state = 'posted' "
                       "AND typeof(b.customer_id) = 'integer' ");
    if (ids)
        // A few customers' bills first, each looking up its own notes, not
        // every note of the file looking up its bill.
        sql = QStringLiteral("SELECT b.customer_id, SUM(r.total_paise), SUM(r.refund_paise) FROM bills b "
                             "CROSS JOIN document_returns r ON r.kind = 'sale' AND r.source_id = b.id "
                             "WHERE r.state = 'posted' AND typeof(b.customer_id) = 'integer' "
                             "AND b.customer_id IN (%1) ")
                  .arg(QStringList(ids->size(), QStringLiteral("?")).join(QLatin1Char(',')));
    Statement row(db, sql + QStringLiteral("GROUP BY b.customer_id"));
    bindIds(row, ids);
    while (row.next())
        gathering.addReturns(row.integer(0).value_or(0), row.integer(1).value_or(0), row.integer(2).value_or(0));
}

// A bill as far as the due rule needs it: its values already read by the
// lenient rules and its age's date already parsed. Every bill of the file
// waits for the receipts, so it holds no text.
struct OwingBill {
    qint64 customerId = 0;
    qint64 key = 0; // the id as receipts name it
    bool hasId = false;
    double grandTotal = 0.0;
    double advancePaid = 0.0;
    double receivedAmount = 0.0;
    std::optional<double> netTotal;
    double returnCredit = 0.0;
    // The due date, else the bill date, when it reads as a date.
    std::optional<QDate> ageDate;
};

// A counted bill's customer and its receipts summed in payment order.
struct Receipted {
    qint64 customerId = 0;
    double amount = 0.0;
};

std::optional<double> netOf(const QVariant &value)
{
    return Lenient::isPresent(value) ? std::optional<double>(Lenient::toDouble(value)) : std::nullopt;
}

// The active bills naming a customer, in the order read (a deque never copies
// them all to grow), with their receipts' sums by id.
struct OwingBills {
    std::deque<OwingBill> bills;
    QHash<qint64, Receipted> receipted;
    // Bills with posted returns or applied return credit owe less; only
    // those few go through the return projection.
    Rows withReturns;
    std::vector<std::size_t> withReturnsAt;

    void read(Statement &rows)
    {
        while (rows.next()) {
            OwingBill bill;
            bill.grandTotal = ColumnReader::number(rows, 3);
            if (!CustomerAccountSummary::isActiveBill(ColumnReader::value(rows, 2), bill.grandTotal))
                continue;
            const std::optional<qint64> customerId = rows.integer(1);
            if (!customerId)
                continue;
            const QVariant id = ColumnReader::value(rows, 0);
            bill.key = id.toLongLong();
            bill.hasId = Lenient::isPresent(id);
            bill.customerId = *customerId;
            bill.advancePaid = ColumnReader::number(rows, 4);
            bill.receivedAmount = ColumnReader::number(rows, 5);
            // The age counts from the due date, else the bill date.
            const QVariant dueDate = ColumnReader::value(rows, 7);
            const bool hasDueDate = Lenient::isPresent(dueDate) && !dueDate.toString().trimmed().isEmpty();
            bill.ageDate = IsoDate::parseDate(hasDueDate ? dueDate : ColumnReader::value(rows, 6));
            bill.netTotal = netOf(ColumnReader::value(rows, 8));
            bill.returnCredit = Lenient::toDouble(ColumnReader::value(rows, 9));
            receipted.insert(bill.key, {bill.customerId, 0.0});
            if (rows.integer(10).value_or(0) != 0) {
                withReturns.append(QVariantMap{{QStringLiteral("id"), id},
                                               {QStringLiteral("grand_total"), bill.grandTotal},
                                               {QStringLiteral("advance_paid"), bill.advancePaid},
                                               {QStringLiteral("received_amount"), bill.receivedAmount}});
                withReturnsAt.push_back(bills.size());
            }
            bills.push_back(bill);
        }
    }
};

// The customers' active bills, then the other documents that count as
// bills, with what the return projection gives those with returns.
void readOwingBills(const SqlReader &db, const QList<qint64> *ids, OwingBills &owing)
{
    Statement billRow(db, QStringLiteral("SELECT %1, %2 FROM bills b")
                                  .arg(ColumnReader::columnsOrNull(
                                           db, QStringLiteral("bills"),
                                           {QStringLiteral("id"), QStringLiteral("customer_id"),
                                            QStringLiteral("bill_status"), QStringLiteral("grand_total"),
                                            QStringLiteral("advance_paid"), QStringLiteral("received_amount"),
                                            QStringLiteral("bill_date"), QStringLiteral("due_date"),
                                            QStringLiteral("net_total"), QStringLiteral("return_credit_applied")}),
                                       hasReturns(db)) +
                              among(QStringLiteral("customer_id"), ids));
    bindIds(billRow, ids);
    owing.read(billRow);
    for (const OtherDocuments &kind : otherDocuments(db)) {
        Statement row(db, kind.select + among(QStringLiteral("customer_id"), ids));
        bindIds(row, ids);
        owing.read(row);
    }
    const Rows projected =
        owing.withReturns.isEmpty() ? Rows() : SaleBillReturnProjection::project(db, owing.withReturns);
    for (qsizetype i = 0; i < projected.size(); ++i) {
        const Row &row = projected.at(i);
        OwingBill &bill = owing.bills[owing.withReturnsAt[static_cast<std::size_t>(i)]];
        if (row.contains(QStringLiteral("net_total")))
            bill.netTotal = netOf(row.value(QStringLiteral("net_total")));
        if (row.contains(QStringLiteral("return_credit_applied")))
            bill.returnCredit = Lenient::toDouble(row.value(QStringLiteral("return_credit_applied")));
    }
}

// The receipts summed on their bills. Receipts within 0.0001 of zero, and
// receipts naming a bill that is not one of the customer's counted bills,
// do not count.
void sumOwingReceipts(const SqlReader &db, const QList<qint64> *ids, QHash<qint64, Receipted> &receipted)
{
    const bool dated = db.columnSet(QStringLiteral("customer_payments")).contains(QStringLiteral("payment_date"));
    Statement receiptRow(
        db, QStringLiteral("SELECT %1 FROM customer_payments").arg(receiptColumns(db)) +
                among(QStringLiteral("customer_id"), ids) +
                (dated ? QStringLiteral(" ORDER BY payment_date ASC, id ASC") : QStringLiteral(" ORDER BY id ASC")));
    bindIds(receiptRow, ids);
    while (receiptRow.next()) {
        const std::optional<qint64> billId = namedBill(receiptRow, 1);
        if (!billId)
            continue;
        const double amount = ColumnReader::number(receiptRow, 2);
        if (std::abs(amount) <= CustomerAccountSummary::kZeroReceipt)
            continue;
        const auto bill = receipted.find(*billId);
        if (bill != receipted.end() && bill->customerId == ColumnReader::value(receiptRow, 0).toLongLong())
            bill->amount += amount;
    }
}

// The oldest owing bill and the number of owing bills of each customer.
void gatherOwingBills(const SqlReader &db, const QList<qint64> *ids, QHash<qint64, CustomerBalanceFigures> &figures)
{
    if (!hasCustomerColumn(db, QStringLiteral("bills")))
        return;
    OwingBills owing;
    readOwingBills(db, ids, owing);
    if (!hasCustomerColumn(db, QStringLiteral("customer_payments")))
        return;
    sumOwingReceipts(db, ids, owing.receipted);
    for (const OwingBill &bill : owing.bills) {
        const auto customer = figures.find(bill.customerId);
        if (customer == figures.end())
            continue;
        const double total = bill.netTotal ? *bill.netTotal : bill.grandTotal;
        const double received = CustomerDueRules::receivedAmount(bill.hasId, bill.advancePaid, bill.receivedAmount,
                                                                 owing.receipted.value(bill.key).amount);
        if (CustomerDueRules::dueAmount(total, received, bill.returnCredit) <= Money::kTolerance)
            continue;
        ++customer->unpaidBills;
        if (bill.ageDate && (!customer->oldestDue || *bill.ageDate < *customer->oldestDue))
            customer->oldestDue = bill.ageDate;
    }
}

QHash<qint64, CustomerBalanceFigures> count(const SqlReader &db, const QList<qint64> *ids)
{
    BalanceGathering gathering;
    gatherBalances(db, ids, gathering);
    QHash<qint64, CustomerBalanceFigures> figures;
    for (const auto &[customerId, paise] : gathering.balancesInPaise())
        figures[customerId].balancePaise = paise;
    gatherOwingBills(db, ids, figures);
    return figures;
}

} // namespace

QHash<qint64, CustomerBalanceFigures> CustomerBalanceCount::all(const SqlReader &db)
{
    return count(db, nullptr);
}

QHash<qint64, CustomerBalanceFigures> CustomerBalanceCount::of(const SqlReader &db, const QList<qint64> &customerIds)
{
    QHash<qint64, CustomerBalanceFigures> figures;
    for (qsizetype at = 0; at < customerIds.size(); at += kIdsPerRead) {
        const QList<qint64> slice = customerIds.mid(at, kIdsPerRead);
        figures.insert(count(db, &slice));
    }
    return figures;
}

} // namespace erp
