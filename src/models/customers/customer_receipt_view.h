#pragma once

#include "models/customers/customer_cash_flow_row.h"

#include <QHash>
#include <QList>
#include <QVariantMap>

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

    // Receipts summed per bill id, in the order added: the ids of the file's
    // bills (1 up to the largest) in a plain array, any other id in a hash.
    class ReceiptSums {
    public:
        explicit ReceiptSums(qint64 largestBillId = 0);
        void add(qint64 billId, double amount);
        double value(qint64 billId) const;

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
    // A bill_status that reads "CANCELLED" once trimmed and upper-cased.
    static bool isCancelled(const QVariant &status);
    // Adds a history row to its bill when its amount is above 0.
    static void addHistory(HistoryByBill &history, qint64 billId, History row);
};

} // namespace erp
