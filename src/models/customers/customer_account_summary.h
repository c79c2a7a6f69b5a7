#pragma once

#include "models/customers/customer.h"
#include "utils/all_branches.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace erp {

// The account position of one customer, computed from rows already read: the
// customer's bills (with their `_returns` notes), its `customer_payments`
// rows and the customer record. Money recorded only on a bill or paid back on
// a return note appears once, as a derived receipt that is never stored.
// Nothing is rounded.
class CustomerAccountSummary {
public:
    // An empty summary: no bills, no receipts, opening balance 0.
    CustomerAccountSummary() = default;

    // Only the customer's opening balance is read; a "PAYABLE" one counts negative.
    static CustomerAccountSummary calculate(const QList<QVariantMap> &bills, const Customer &customer,
                                            const QList<QVariantMap> &payments,
                                            const QString &branch = AllBranches::kName,
                                            const std::optional<QString> &year = std::nullopt);

    // The summary as calculate() gives it once `payment`, a receipt just
    // stored, is among the receipts: `bill` is its bill as it now reads
    // (the receipt moves the money recorded on it), none for money on
    // account. Only that bill's figures are worked out again, so a receipt
    // costs the same for a customer of ten bills or of thousands. False, and
    // the summary unchanged, when the receipt names a bill the summary
    // does not count, or its bill's id differs from the one it names.
    bool addReceipt(const QVariantMap &payment, const std::optional<QVariantMap> &bill);

    // Active bills within the branch and year, in input order.
    const QList<QVariantMap> &bills() const { return m_bills; }
    // Counted receipts within the branch and year.
    const QList<QVariantMap> &payments() const { return m_payments; }
    // Counted and derived receipts within the branch and year.
    const QList<QVariantMap> &receipts() const { return m_receipts; }
    // Every counted receipt, whatever its branch and year.
    const QList<QVariantMap> &allPayments() const { return m_allPayments; }
    double openingBalance() const { return m_openingBalance; }
    // What the years before the chosen one left on the account (summed by
    // the caller, see CustomerLedgerStore); 0 when no year is chosen.
    void setCarriedForward(double carried) { m_carriedForward = carried; }
    double carriedForward() const { return m_carriedForward; }
    // The balance the chosen year opens with: the opening balance and what
    // the earlier years carried forward.
    double yearOpeningBalance() const { return m_openingBalance + m_carriedForward; }
    // Return notes within the branch and year.
    const QList<QVariantMap> &returns() const { return m_returns; }

    double totalSales() const;
    double totalReceived() const;
    double totalReturned() const;
    double closingBalance() const;
    // A bill's due always counts all its receipts, also those outside the year.
    double billDue(const QVariantMap &bill) const;
    QList<QVariantMap> unpaidBills() const;
    int dueBillCount() const;
    int oldestDueDays(const QDateTime &today) const;

    // The financial year of the date when it reads, else the stored year trimmed.
    static QString financialYear(const QVariant &storedYear, const QVariant &dateValue);
    static bool isActiveBill(const QVariantMap &bill);
    static bool isActiveBill(const QVariant &status, double grandTotal);
    // The opening balance as the account counts it: negative when PAYABLE.
    static double signedOpeningBalance(double openingBalance, const QString &openingBalanceType);
    // Receipts closer to 0 than this are noise and do not count.
    static constexpr double kZeroReceipt = 0.0001;

private:
    void computeTotals();
    // Whether the row falls in the summary's branch and year.
    bool covers(const QVariantMap &row, const QString &dateKey) const;

    QList<QVariantMap> m_bills;
    QList<QVariantMap> m_payments;
    QList<QVariantMap> m_receipts;
    QList<QVariantMap> m_allPayments;
    // The counted receipts summed per bill id (as text).
    QHash<QString, double> m_receiptedByBill;
    QString m_branch = AllBranches::kName;
    std::optional<QString> m_year;
    // Every active bill of every branch and year (whose receipts count), by
    // id text, with its place among them.
    QHash<QString, qsizetype> m_activePlaces;
    double m_openingBalance = 0.0;
    double m_carriedForward = 0.0;
    QList<QVariantMap> m_returns;
    // The bills of m_bills with a due above the tolerance, in their order.
    QList<QVariantMap> m_unpaid;
    double m_totalSales = 0.0;
    double m_totalReceived = 0.0;
    double m_totalReturned = 0.0;
};

} // namespace erp
