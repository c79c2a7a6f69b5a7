#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QVariantMap>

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

    // In supplier order and, within a supplier, by due date.
    const QList<QVariantMap> &rows() const { return m_rows; }
    double paid() const;
    double remaining() const;
    double total() const { return remaining() + paid(); }

private:
    QList<QVariantMap> m_rows;
};

} // namespace erp
