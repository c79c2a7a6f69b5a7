#pragma once

// The supplier money of the five-year data set: an initial payment on two in
// three of the 50,000 purchases, a later payment on every fifth, 2,000
// supplier advances (four per supplier), and site-fund payments on every
// 25th purchase with their fund purchase entries. Written directly in one
// transaction after the staff rows (the funds must exist).

#include "database/sqlite/database.h"
#include "utils/money.h"

namespace erp::bench {

inline constexpr int kAdvancesPerSupplier = 4;
inline constexpr int kSuppliers = 500;

inline bool hasPurchasePaymentData(const SqlReader &db)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM supplier_payments")).toLongLong() > 0;
}

inline void addPurchasePaymentData(Database &db)
{
    db.transaction([&](Transaction &txn) {
        qint64 receipt = 0;
        const auto number = [&] { return QStringLiteral("SPAY-%1").arg(++receipt, 5, 10, QLatin1Char('0')); };
        const Rows bills = txn.rawQuery(
            QStringLiteral("SELECT id, supplier_id, purchase_number, purchase_date, grand_total FROM purchase_bills "
                           "ORDER BY id"));
        for (const QVariantMap &bill : bills) {
            const qint64 id = bill.value(QStringLiteral("id")).toLongLong();
            const double total = bill.value(QStringLiteral("grand_total")).toDouble();
            const QString date = bill.value(QStringLiteral("purchase_date")).toString();
            const QString purchaseNumber = bill.value(QStringLiteral("purchase_number")).toString();
            const bool fromFund = id % 25 == 0;
            double paid = 0.0;
            const auto pay = [&](double amount, const QString &mode, const QString &reference, const QString &notes,
                                 const QString &when) {
                paid += amount;
                return txn.insert(QStringLiteral("supplier_payments"),
                                  {{QStringLiteral("receipt_number"), number()},
                                   {QStringLiteral("supplier_id"), bill.value(QStringLiteral("supplier_id"))},
                                   {QStringLiteral("purchase_bill_id"), id},
                                   {QStringLiteral("payment_date"), when},
                                   {QStringLiteral("branch"), QStringLiteral("Head Office")},
                                   {QStringLiteral("financial_year"), QStringLiteral("2025-26")},
                                   {QStringLiteral("amount"), amount},
                                   {QStringLiteral("payment_mode"), mode},
                                   {QStringLiteral("reference_number"), reference},
                                   {QStringLiteral("notes"), notes}});
            };
            if (fromFund) {
                const qint64 fund = id / 25;
                const qint64 payment = pay(500.0, QStringLiteral("Site Fund"), QStringLiteral("SITE-FUND-%1").arg(fund),
                                           QStringLiteral("Initial payment for ") + purchaseNumber, date);
                txn.insert(QStringLiteral("staff_site_fund_expenses"),
                           {{QStringLiteral("site_fund_id"), fund},
                            {QStringLiteral("expense_date"), date},
                            {QStringLiteral("category"), QStringLiteral("Purchase")},
                            {QStringLiteral("description"), QStringLiteral("Purchase Bill ") + purchaseNumber},
                            {QStringLiteral("amount"), 500.0},
                            {QStringLiteral("entry_type"), QStringLiteral("PURCHASE")},
                            {QStringLiteral("purchase_bill_id"), id},
                            {QStringLiteral("supplier_payment_id"), payment},
                            {QStringLiteral("entry_status"), QStringLiteral("ACTIVE")}});
                txn.rawUpdate(QStringLiteral("UPDATE purchase_bills SET site_fund_id = ? WHERE id = ?"), {fund, id});
            } else if (id % 3 != 0) {
                pay(Money::roundPaise(total / 2), QStringLiteral("Cash"), QString(),
                    QStringLiteral("Initial payment for ") + purchaseNumber, date);
            }
            if (id % 5 == 0)
                pay(Money::roundPaise(total / 4), QStringLiteral("Bank"), QStringLiteral("NEFT"), QString(), date);
            txn.rawUpdate(QStringLiteral("UPDATE purchase_bills SET paid_amount = ?, balance_amount = ?, "
                                         "payment_mode = 'Cash' WHERE id = ?"),
                          {paid, std::max(0.0, Money::roundPaise(total - paid)), id});
        }
        for (int s = 1; s <= kSuppliers; ++s) {
            for (int a = 0; a < kAdvancesPerSupplier; ++a)
                txn.insert(QStringLiteral("supplier_payments"),
                           {{QStringLiteral("receipt_number"), number()},
                            {QStringLiteral("supplier_id"), s},
                            {QStringLiteral("payment_date"), QStringLiteral("2026-0%1-10").arg(a + 1)},
                            {QStringLiteral("branch"), QStringLiteral("Head Office")},
                            {QStringLiteral("financial_year"), QStringLiteral("2025-26")},
                            {QStringLiteral("amount"), 2500.0},
                            {QStringLiteral("payment_mode"), QStringLiteral("Bank")},
                            {QStringLiteral("notes"), QStringLiteral("Advance on account")}});
        }
    });
}

} // namespace erp::bench
