#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>
#include <vector>

namespace erp {

// What the business owes its suppliers on bills due inside or before a month,
// computed from rows the monthly requirement screen has already read.
// Credits a supplier holds (a negative opening balance, payments on account,
// unallocated purchase-return credit) are spent on the oldest dues first.
//
// Each row: `supplier` (name), `purchase` (bill number or "Opening balance
// (undated)"), `due` (QDate), `before` (owed before the month's payments),
// `during` (bill payments in the month), `opening` (bool), `paid` (settled in
// the month, credits included) and `remaining` (owed after the month).
// Amounts are rupees at full precision.
class SupplierDueRequirement {
public:
    static const QString kOpeningBalancePurchase;

    SupplierDueRequirement() = default;

    // `payments` are supplier_payments rows together with purchase-return
    // refund rows; `returns` the posted purchase return notes; `allocations`
    // the purchase return-credit allocations (amounts in paise).
    static SupplierDueRequirement calculate(const QString &branch, const QDate &month,
                                            const QList<QVariantMap> &suppliers, const QList<QVariantMap> &bills,
                                            const QList<QVariantMap> &payments, const QList<QVariantMap> &returns,
                                            const QList<QVariantMap> &allocations);

    // The columns the calculation reads, each already taken as it takes
    // them from a row map (see fromMap); a store may fill them straight from
    // its statement, without maps.
    struct Supplier {
        qint64 id = 0;
        QVariant name;
        QVariant creditDays;
        double openingBalance = 0.0;
        static Supplier fromMap(const QVariantMap &row);
    };
    struct Bill {
        qint64 id = 0;
        qint64 supplierId = 0;
        QString branch;
        bool cancelled = false;
        // Null when the supplier's credit days apply.
        QVariant creditDays;
        std::optional<QDate> purchaseDate;
        double paidAmount = 0.0;
        double grandTotal = 0.0;
        QVariant purchaseNumber;
        static Bill fromMap(const QVariantMap &row);
    };
    struct Payment {
        qint64 supplierId = 0;
        QString branch;
        // Present: the bill it pays (an id below 1 pays none).
        std::optional<qint64> billId;
        bool hasReturn = false;
        std::optional<QDate> paidOn;
        double amount = 0.0;
        static Payment fromMap(const QVariantMap &row);
        // The fields of one column each, as fromMap takes them.
        static Payment of(const QVariant &supplierId, const QVariant &branch, const QVariant &billId,
                          const QVariant &returnId, const QVariant &paymentDate, const QVariant &amount);
    };
    static Bill billOf(const QVariant &id, const QVariant &supplierId, const QVariant &branch, const QVariant &status,
                       const QVariant &creditDays, const QVariant &purchaseDate, const QVariant &paidAmount,
                       const QVariant &grandTotal, const QVariant &purchaseNumber);

    static SupplierDueRequirement calculate(const QString &branch, const QDate &month,
                                            const std::vector<Supplier> &suppliers, const std::vector<Bill> &bills,
                                            const std::vector<Payment> &payments, const QList<QVariantMap> &returns,
                                            const QList<QVariantMap> &allocations);

    // The first day of the month from which the bill neither owes anything
    // before a month's payments nor takes a payment that could open it again,
    // both over all branches and within its own branch: no month from then
    // on shows it or spends a credit on it. `linked` are its supplier's
    // payments naming the bill, in payment order; `returns` and
    // `allocations` its supplier's return notes and credit allocations
    // against the bill. None while it stays open; a bill never shown (no
    // purchase date, cancelled) gives the first day of the year 1.
    static std::optional<QDate> settledFrom(const Bill &bill, const std::vector<Payment> &linked,
                                            const QList<QVariantMap> &returns, const QList<QVariantMap> &allocations);

    // In supplier order and, within a supplier, by due date.
    const QList<QVariantMap> &rows() const { return m_rows; }
    double paid() const;
    double remaining() const;
    double total() const { return remaining() + paid(); }

private:
    QList<QVariantMap> m_rows;
};

} // namespace erp
