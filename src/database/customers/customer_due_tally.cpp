#include "database/customers/customer_due_tally.h"

#include "database/sqlite/database.h"
#include "database/sqlite/statement.h"
#include "utils/erp_error.h"
#include "utils/money.h"

#include <algorithm>
#include <cmath>

namespace erp {

namespace {

// Receipts closer to 0 than this are noise and do not count.
constexpr double kZeroReceipt = 0.0001;

const QString kChangesTable = QStringLiteral("dashboard_due_changes");

struct TrackedTable {
    const char *table;
    const char *key;
};

// Every write that can move a customer's balance names the customer here.
constexpr TrackedTable kTrackedTables[] = {
    {"bills", "customer_id"},
    {"customer_payments", "customer_id"},
    {"customers", "id"},
};
constexpr int kTriggerCount = 3 * 3;
// Return notes name a bill, whose customer is the one to recount.
const QString kReturnsTable = QStringLiteral("document_returns");
constexpr int kReturnTriggerCount = 2;

// The guard that keeps a change record from ever conflicting. A conflict
// clause inside a trigger gives way to the firing statement's own (an
// INSERT OR ABORT of the stores), so "OR IGNORE" there would abort the save
// that touches one customer twice.
QString notYetRecorded(const QString &customer)
{
    return QStringLiteral("NOT EXISTS (SELECT 1 FROM %1 WHERE customer_id = %2)").arg(kChangesTable, customer);
}

// The lenient number reading: a number as it is, a text parsed as a
// decimal, anything else 0.
double number(const Statement &row, int column)
{
    if (const std::optional<double> value = row.real(column))
        return *value;
    if (row.type(column) == Statement::ColumnType::Text)
        return Lenient::toDouble(QVariant(row.text(column)));
    return 0.0;
}

// Status trimmed and upper-cased is "CANCELLED"; the usual stored "ACTIVE"
// is answered without building a text.
bool isCancelled(const Statement &row, int column)
{
    if (row.isNull(column))
        return false;
    if (row.utf8(column) == QByteArrayView("ACTIVE"))
        return false;
    return row.text(column).trimmed().toUpper() == QLatin1String("CANCELLED");
}

const QString &billColumns()
{
    static const QString columns =
        QStringLiteral("SELECT id, customer_id, bill_status, grand_total, advance_paid, received_amount FROM bills ");
    return columns;
}

const QString &receiptColumns()
{
    static const QString columns = QStringLiteral("SELECT id, customer_id, bill_id, amount FROM customer_payments ");
    return columns;
}

// id, opening balance and the two places an opening-balance type may be kept.
QString customerColumns(const SqlReader &db)
{
    const QSet<QString> &columns = db.columnSet(QStringLiteral("customers"));
    auto column = [&columns](const QString &name) {
        return columns.contains(name) ? SqlReader::quoteIdentifier(name) : QStringLiteral("NULL");
    };
    return QStringLiteral("SELECT id, %1, %2, %3 FROM customers ")
        .arg(column(QStringLiteral("opening_balance")), column(QStringLiteral("opening_balance_type")),
             column(QStringLiteral("balance_type")));
}

// Reads one bill row of billColumns(); none for a bill that does not count.
std::optional<qint64> readBill(const Statement &row, qint64 &id, double &grandTotal, double &recorded)
{
    id = row.integer(0).value_or(0);
    const std::optional<qint64> customerId = row.integer(1);
    if (!customerId || isCancelled(row, 2))
        return std::nullopt;
    grandTotal = number(row, 3);
    if (!(grandTotal > 0.0))
        return std::nullopt;
    recorded = std::max(number(row, 4), number(row, 5));
    return customerId;
}

double readOpening(const Statement &row)
{
    const double opening = number(row, 1);
    QString type = row.isNull(2) ? QString() : row.text(2).trimmed();
    if (type.isEmpty() && !row.isNull(3))
        type = row.text(3).trimmed();
    return type.toUpper() == QLatin1String("PAYABLE") ? -opening : opening;
}

} // namespace

// --- gathering -----------------------------------------------------------------

void CustomerDueTally::Gathering::addBill(const Bill &bill)
{
    m_bills.push_back(bill);
}

CustomerDueTally::Bill *CustomerDueTally::Gathering::findBill(qint64 billId)
{
    if (!m_indexBuilt) {
        m_indexBuilt = true;
        std::sort(m_bills.begin(), m_bills.end(), [](const Bill &a, const Bill &b) { return a.id < b.id; });
        // Ids are usually dense, so a direct table is both small and fast.
        const qint64 largest = m_bills.empty() ? 0 : m_bills.back().id;
        if (!m_bills.empty() && m_bills.front().id >= 0 && largest <= 4 * static_cast<qint64>(m_bills.size()) + 4096) {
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

void CustomerDueTally::Gathering::addReceipt(qint64 customerId, bool onAccount, const std::optional<qint64> &billId,
                                             double amount)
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
    // A receipt counts against a bill only when the bill is one of the same
    // customer's counted bills.
    Bill *bill = findBill(*billId);
    if (bill && bill->customerId == customerId)
        bill->receiptedPaise += Money::toPaise(amount);
}

void CustomerDueTally::Gathering::addCustomer(qint64 customerId, double opening)
{
    m_customers.emplace_back(customerId, opening);
}

void CustomerDueTally::Gathering::addReturns(qint64 customerId, qint64 returnedPaise, qint64 refundedPaise)
{
    m_returnPaise[customerId] += returnedPaise - refundedPaise;
}

std::vector<std::pair<qint64, qint64>> CustomerDueTally::Gathering::balancesInPaise() const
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

void CustomerDueTally::Gathering::clear()
{
    m_bills = {};
    m_denseIndex = {};
    m_indexBuilt = false;
    m_onAccountPaise = {};
    m_returnPaise = {};
    m_customers = {};
    m_unreadable = {};
}

// --- tally -----------------------------------------------------------------------

CustomerDueTally &CustomerDueTally::shared()
{
    static CustomerDueTally tally;
    return tally;
}

std::optional<CustomerDueTotal> CustomerDueTally::update(Database &db, qint64 rowBudget)
{
    const quint64 connection = db.connectionId();
    return db.transaction(
        [&](Transaction &txn) -> std::optional<CustomerDueTotal> {
            const bool tracking = trackingInstalled(txn);
            if (!tracking)
                installTracking(txn);
            const qint64 version = txn.scalar(QStringLiteral("PRAGMA data_version")).toLongLong();
            if (!tracking || connection != m_connection || version != m_dataVersion)
                startCount(txn);
            m_connection = connection;
            m_dataVersion = version;

            if (isCounting() && !continueCount(txn, rowBudget))
                return std::nullopt;
            applyChangedCustomers(txn);
            if (isCounting()) {
                // Too many changed customers: counted afresh.
                if (!continueCount(txn, rowBudget))
                    return std::nullopt;
                applyChangedCustomers(txn);
            }
            return totals();
        },
        Database::TransactionMode::Deferred);
}

void CustomerDueTally::reset()
{
    m_phase = Phase::Idle;
    m_cursor = 0;
    m_gathering.clear();
    m_connection = 0;
    m_dataVersion = -1;
    m_balances.clear();
    m_duePaise = 0;
    m_dueCount = 0;
}

bool CustomerDueTally::trackingInstalled(Transaction &txn) const
{
    const qint64 triggers =
        txn.scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_temp_master WHERE type = 'trigger' AND name GLOB ?"),
                   {QStringLiteral("dashboard_due_*")})
            .toLongLong();
    const qint64 tables =
        txn.scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_temp_master WHERE type = 'table' AND name = ?"),
                   {kChangesTable})
            .toLongLong();
    const int expected = kTriggerCount + (txn.tableExists(kReturnsTable) ? kReturnTriggerCount : 0);
    return triggers == expected && tables == 1;
}

void CustomerDueTally::installTracking(Transaction &txn)
{
    txn.execute(
        QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS %1 (customer_id INTEGER PRIMARY KEY)").arg(kChangesTable));
    for (const TrackedTable &tracked : kTrackedTables) {
        const QString table = QString::fromLatin1(tracked.table);
        const QString key = SqlReader::quoteIdentifier(QString::fromLatin1(tracked.key));
        auto record = [&](const char *which) {
            return QStringLiteral("INSERT INTO %1(customer_id) SELECT %2.%3 WHERE typeof(%2.%3) = 'integer' AND %4;")
                .arg(kChangesTable, QLatin1String(which), key,
                     notYetRecorded(QString::fromLatin1(which) + QLatin1Char('.') + key));
        };
        auto trigger = [&](const char *event, const QString &body) {
            txn.execute(
                QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS %1 AFTER %2 ON main.%3 BEGIN %4 END")
                    .arg(SqlReader::quoteIdentifier(
                             QStringLiteral("dashboard_due_%1_%2").arg(table, QString::fromLatin1(event).toLower())),
                         QLatin1String(event), SqlReader::quoteIdentifier(table), body));
        };
        trigger("INSERT", record("NEW"));
        trigger("UPDATE", record("OLD") + record("NEW"));
        trigger("DELETE", record("OLD"));
    }
    if (!txn.tableExists(kReturnsTable))
        return;
    for (const char *event : {"INSERT", "UPDATE"}) {
        txn.execute(
            QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS %1 AFTER %2 ON main.%3 BEGIN "
                           "INSERT INTO %4(customer_id) SELECT b.customer_id FROM main.bills b "
                           "WHERE b.id = NEW.source_id AND NEW.kind = 'sale' AND typeof(b.customer_id) = 'integer' "
                           "AND %5; END")
                .arg(SqlReader::quoteIdentifier(
                         QStringLiteral("dashboard_due_returns_%1").arg(QString::fromLatin1(event).toLower())),
                     QLatin1String(event), SqlReader::quoteIdentifier(kReturnsTable), kChangesTable,
                     notYetRecorded(QStringLiteral("b.customer_id"))));
    }
}

void CustomerDueTally::gatherReturns(Transaction &txn, Gathering &gathering, std::optional<qint64> customerId)
{
    if (!txn.tableExists(kReturnsTable))
        return;
    QString sql =
        QStringLiteral("SELECT b.customer_id, SUM(r.total_paise), SUM(r.refund_paise) FROM document_returns r "
                       "JOIN bills b ON b.id = r.source_id WHERE r.kind = 'sale' AND r.state = 'posted' "
                       "AND typeof(b.customer_id) = 'integer' ");
    if (customerId)
        sql += QStringLiteral("AND b.customer_id = ? ");
    Statement row(txn, sql + QStringLiteral("GROUP BY b.customer_id"));
    if (customerId)
        row.bind(1, *customerId);
    while (row.next())
        gathering.addReturns(row.integer(0).value_or(0), row.integer(1).value_or(0), row.integer(2).value_or(0));
}

void CustomerDueTally::startCount(Transaction &txn)
{
    m_balances.clear();
    m_duePaise = 0;
    m_dueCount = 0;
    m_gathering.clear();
    // Changes from here on are recounted once the count is complete.
    txn.execute(QStringLiteral("DELETE FROM %1").arg(kChangesTable));
    m_phase = Phase::Bills;
    m_cursor = 0;
}

bool CustomerDueTally::continueCount(Transaction &txn, qint64 rowBudget)
{
    qint64 budget = rowBudget;
    while (m_phase != Phase::Idle) {
        if (rowBudget > 0 && budget <= 0)
            return false;
        // After the tables, the returns and then the settling of every
        // balance, each as costly as a row per customer: on a large file
        // each waits for a step of its own.
        if (m_phase == Phase::Returns || m_phase == Phase::Settle) {
            const qint64 cost = m_gathering.customerCount();
            if (rowBudget > 0 && budget < rowBudget && budget < cost)
                return false;
            budget -= cost;
            if (m_phase == Phase::Returns) {
                gatherReturns(txn, m_gathering, std::nullopt);
                m_phase = Phase::Settle;
                continue;
            }
            finishCount();
            m_phase = Phase::Idle;
            break;
        }
        const qint64 limit = rowBudget > 0 ? budget : -1;
        const QString page = QStringLiteral("WHERE id > ? ORDER BY id LIMIT ?");
        qint64 read = 0;
        if (m_phase == Phase::Bills) {
            Statement row(txn, billColumns() + page);
            row.bind(1, m_cursor);
            row.bind(2, limit);
            while (row.next()) {
                ++read;
                Bill bill;
                if (const std::optional<qint64> customer = readBill(row, bill.id, bill.grandTotal, bill.recorded)) {
                    bill.customerId = *customer;
                    m_gathering.addBill(bill);
                }
                m_cursor = bill.id;
            }
        } else if (m_phase == Phase::Receipts) {
            Statement row(txn, receiptColumns() + page);
            row.bind(1, m_cursor);
            row.bind(2, limit);
            while (row.next()) {
                ++read;
                m_cursor = row.integer(0).value_or(m_cursor);
                if (const std::optional<qint64> customer = row.integer(1))
                    m_gathering.addReceipt(*customer, row.isNull(2), row.integer(2), number(row, 3));
            }
        } else {
            Statement row(txn, customerColumns(txn) + page);
            row.bind(1, m_cursor);
            row.bind(2, limit);
            while (row.next()) {
                ++read;
                m_cursor = row.integer(0).value_or(m_cursor);
                m_gathering.addCustomer(m_cursor, readOpening(row));
            }
        }
        budget -= read;
        // Fewer rows than asked for: this table is done.
        if (limit < 0 || read < limit) {
            m_cursor = 0;
            m_phase = m_phase == Phase::Bills      ? Phase::Receipts
                      : m_phase == Phase::Receipts ? Phase::Customers
                                                   : Phase::Returns;
        }
    }
    return true;
}

void CustomerDueTally::finishCount()
{
    for (const auto &[customerId, paise] : m_gathering.balancesInPaise())
        setBalance(customerId, paise);
    m_gathering.clear();
}

void CustomerDueTally::applyChangedCustomers(Transaction &txn)
{
    const Rows changed = txn.rawQuery(QStringLiteral("SELECT customer_id FROM %1").arg(kChangesTable));
    if (changed.isEmpty())
        return;
    if (changed.size() > kMaxIncrementalCustomers) {
        startCount(txn);
        return;
    }
    for (const Row &entry : changed) {
        const qint64 customerId = entry.value(QStringLiteral("customer_id")).toLongLong();
        Gathering one;
        {
            Statement row(txn, billColumns() + QStringLiteral("WHERE customer_id = ? ORDER BY id"));
            row.bind(1, customerId);
            while (row.next()) {
                Bill bill;
                if (const std::optional<qint64> customer = readBill(row, bill.id, bill.grandTotal, bill.recorded)) {
                    bill.customerId = *customer;
                    one.addBill(bill);
                }
            }
        }
        {
            Statement row(txn, receiptColumns() + QStringLiteral("WHERE customer_id = ? ORDER BY id"));
            row.bind(1, customerId);
            while (row.next()) {
                if (row.integer(1) == customerId)
                    one.addReceipt(customerId, row.isNull(2), row.integer(2), number(row, 3));
            }
        }
        Statement row(txn, customerColumns(txn) + QStringLiteral("WHERE id = ?"));
        row.bind(1, customerId);
        if (row.next())
            one.addCustomer(customerId, readOpening(row));
        gatherReturns(txn, one, customerId);
        const std::vector<std::pair<qint64, qint64>> balance = one.balancesInPaise();
        setBalance(customerId, balance.empty() ? 0 : balance.front().second);
    }
    txn.execute(QStringLiteral("DELETE FROM %1").arg(kChangesTable));
}

void CustomerDueTally::setBalance(qint64 customerId, qint64 paise)
{
    const auto previous = m_balances.constFind(customerId);
    if (previous != m_balances.constEnd()) {
        if (*previous > 1) {
            m_duePaise -= *previous;
            --m_dueCount;
        }
        m_balances.erase(previous);
    }
    if (paise == 0)
        return;
    m_balances.insert(customerId, paise);
    if (paise > 1) {
        m_duePaise += paise;
        ++m_dueCount;
    }
}

CustomerDueTotal CustomerDueTally::totals() const
{
    CustomerDueTotal total;
    total.total = Money::fromPaise(m_duePaise);
    total.count = m_dueCount;
    return total;
}

} // namespace erp
