#pragma once

#include "models/customers/customer_cash_flow_row.h"

#include <QHash>
#include <QList>
#include <QVariantMap>

#include <algorithm>
#include <functional>
#include <vector>

namespace erp {

// The customer money received as cash-flow views and reports list it: every
// `customer_payments` row, plus read-only rows for money that an older bill
// shows as received (on the bill itself or in `payment_history`) without a
// receipt row, so each bill's received amount counts exactly once.
class CustomerReceiptView {
public:
    // Amounts at or below this are float noise, not money still to explain.
    static constexpr double kEpsilon = 0.000001;

    // What the reconciliation reads of a bill.
    struct Bill {
        qint64 id = 0;
        bool cancelled = false;
        // The larger of advance_paid and received_amount.
        double received = 0.0;
        QVariant customerId;
        QVariant branch;
        QVariant financialYear;
        QVariant billNumber;
        QVariant paymentDate;
        QVariant paymentMode;
        QVariant billDate;
        static Bill fromMap(const QVariantMap &bill);
    };
    // A `payment_history` row with a positive amount.
    struct History {
        qint64 id = 0;
        double amount = 0.0;
        QVariant paymentDate;
        QVariant paymentMode;
    };
    using HistoryByBill = QHash<qint64, std::vector<History>>;

    // Receipts summed per bill id, in the order added: 0 (no bill) and
    // the ids of the file's bills up to the largest in a plain array, any other id in a hash.
    class ReceiptSums {
    public:
        explicit ReceiptSums(qint64 largestBillId = 0);
        void add(qint64 billId, double amount);
        double value(qint64 billId) const;
        bool operator==(const ReceiptSums &other) const = default;

    private:
        std::vector<double> m_byId;
        QHash<qint64, double> m_other;
    };

    // `historyRows` is empty when the database has no payment_history table.
    static QList<QVariantMap> reconcile(const QList<QVariantMap> &payments, const QList<QVariantMap> &bills,
                                        const QList<QVariantMap> &historyRows);

    // The rule over values already read: `receipted` sums the receipts per
    // bill id (a receipt without a bill under 0), `history` holds the rows
    // with a positive amount per bill. Hands each derived receipt, in order,
    // to `derived`.
    static void derive(const ReceiptSums &receipted, const std::vector<Bill> &bills, const HistoryByBill &history,
                       const std::function<void(CustomerCashFlowRow &&)> &derived);

    // The same rule a bill at a time, in the bills' order, for a reader that
    // does not keep the bills: the receipt sums and history are complete
    // before the first bill.
    class Deriver {
    public:
        Deriver(const ReceiptSums &receipted, const HistoryByBill &history) : m_receipted(receipted), m_history(history)
        {}
        template <typename Sink> void add(const Bill &bill, Sink &&derived);

    private:
        const ReceiptSums &m_receipted;
        const HistoryByBill &m_history;
        // Bills share a few thousand payment dates: each is judged once.
        QHash<QString, bool> m_readable;
        QString m_lastDate;
        bool m_lastReadable = false;
        bool m_hasLast = false;
        bool readable(const QVariant &date);
        static CustomerCashFlowRow row(const Bill &bill, double amount, const QVariant &date, const QVariant &mode,
                                       const char *kind, qint64 id);
    };
    // A bill_status that reads "CANCELLED" once trimmed and upper-cased.
    static bool isCancelled(const QVariant &status);
    // Adds a history row to its bill when its amount is above 0.
    static void addHistory(HistoryByBill &history, qint64 billId, History row);
};

template <typename Sink> void CustomerReceiptView::Deriver::add(const Bill &bill, Sink &&derived)
{
    if (bill.cancelled)
        return;
    double remaining = bill.received - m_receipted.value(bill.id);
    if (remaining <= kEpsilon)
        return;

    // The newest history rows explain the money first.
    const auto found = m_history.constFind(bill.id);
    if (found != m_history.cend()) {
        std::vector<History> rows = *found;
        std::stable_sort(rows.begin(), rows.end(), [](const History &a, const History &b) { return a.id > b.id; });
        for (const History &history : rows) {
            if (remaining <= kEpsilon)
                break;
            const double amount = std::clamp(history.amount, 0.0, remaining);
            derived(row(bill, amount, history.paymentDate, history.paymentMode, "history:", history.id));
            remaining -= amount;
        }
    }

    if (remaining > kEpsilon) {
        derived(row(bill, remaining, readable(bill.paymentDate) ? bill.paymentDate : bill.billDate, bill.paymentMode,
                    "bill:", bill.id));
    }
}

} // namespace erp
