#pragma once

#include "models/customers/customer_due_total.h"

#include <QHash>
#include <QtGlobal>

#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace erp {

class Database;
class Transaction;

// The closing balance of every customer over all branches and dates, kept
// between reads so that a dashboard reload costs only what changed.
//
// The first read counts every bill, receipt and customer once (in steps when
// the caller gives a row budget, so a large file never holds the screen).
// From then on the connection records which customers had a bill, receipt or
// master row written (temporary triggers that live with the connection and
// never reach the file), and a read recounts just those customers. A write by
// another connection, or a new connection, starts a full count again.
//
// A balance follows the customer account rules: opening balance (negative
// when PAYABLE) plus, for every bill that is not cancelled and has a positive
// grand total, the grand total less the larger of advance_paid,
// received_amount and the bill's own receipts; less the customer's on-account
// receipts. Receipts within 0.0001 of zero, and receipts naming a bill that is
// not one of the customer's counted bills, do not count. Every amount is
// taken in whole paise before it is added; posted sales returns of a
// customer's bills lower the balance by their value and raise it by their refund; a customer with an amount that is
// not a finite number has a balance of 0.
class CustomerDueTally {
public:
    // The program's one tally, shared by every screen that shows dues.
    static CustomerDueTally &shared();

    // Changed customers beyond this number are cheaper to count afresh.
    static constexpr int kMaxIncrementalCustomers = 2000;

    // Brings the balances up to date and answers the totals. With a row
    // budget above 0, a full count stops after about that many rows and
    // answers none; the next call goes on where it stopped.
    std::optional<CustomerDueTotal> update(Database &db, qint64 rowBudget = 0);
    // Forgets every balance; the next update counts from the start.
    void reset();
    bool isCounting() const { return m_phase != Phase::Idle; }

    // The balance in paise of each customer whose balance is not 0.
    const QHash<qint64, qint64> &balances() const { return m_balances; }

private:
    enum class Phase { Idle, Bills, Receipts, Customers, Returns, Settle };

    struct Bill {
        qint64 id = 0;
        qint64 customerId = 0;
        double grandTotal = 0.0;
        double recorded = 0.0; // larger of advance_paid and received_amount
        qint64 receiptedPaise = 0;
    };

    // Figures gathered for a set of customers, then turned into balances.
    class Gathering {
    public:
        void addBill(const Bill &bill);
        // Bills must all be added first. onAccount: the receipt names no
        // bill (bill_id NULL); a bill id that is not an integer counts nowhere.
        void addReceipt(qint64 customerId, bool onAccount, const std::optional<qint64> &billId, double amount);
        void addCustomer(qint64 customerId, double opening);
        // Posted sales returns of the customer's bills: the returned value
        // lowers the balance, money refunded for them raises it again.
        void addReturns(qint64 customerId, qint64 returnedPaise, qint64 refundedPaise);
        qint64 customerCount() const { return static_cast<qint64>(m_customers.size()); }
        // Customers in the order added, with their balance in paise.
        std::vector<std::pair<qint64, qint64>> balancesInPaise() const;
        void clear();

    private:
        Bill *findBill(qint64 billId);
        std::vector<Bill> m_bills; // ascending id
        std::vector<qint32> m_denseIndex;
        bool m_indexBuilt = false;
        std::unordered_map<qint64, qint64> m_onAccountPaise;
        std::unordered_map<qint64, qint64> m_returnPaise;
        std::vector<std::pair<qint64, double>> m_customers; // opening balance as read
        // Customers with an amount that is not a finite number.
        std::unordered_set<qint64> m_unreadable;
    };

    bool trackingInstalled(Transaction &txn) const;
    void installTracking(Transaction &txn);
    void startCount(Transaction &txn);
    // True when the count is complete.
    bool continueCount(Transaction &txn, qint64 rowBudget);
    void finishCount();
    void applyChangedCustomers(Transaction &txn);
    // Adds the posted sales returns of one customer, or of all when none.
    static void gatherReturns(Transaction &txn, Gathering &gathering, std::optional<qint64> customerId);
    void setBalance(qint64 customerId, qint64 paise);
    CustomerDueTotal totals() const;

    Phase m_phase = Phase::Idle;
    qint64 m_cursor = 0;
    Gathering m_gathering;

    quint64 m_connection = 0; // Database::connectionId() of the count
    qint64 m_dataVersion = -1;
    QHash<qint64, qint64> m_balances;
    qint64 m_duePaise = 0;
    int m_dueCount = 0;
};

} // namespace erp
