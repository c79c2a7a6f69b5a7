/*
 * Reads one bill row for display: its cancelled state, its paid and balance amounts, and an amount
 * as rupee text. Both amounts share one lookup that prefers the linked key to the stored one.
 */
#include "models/purchases/purchase_bill_history_rules.h"

#include "utils/money.h"
#include "utils/money_text.h"
#include "utils/row_value.h"

namespace erp {

namespace {

double firstOf(const QVariantMap &bill, const QString &linked, const QString &stored)
{
    // The stored amount is only a fallback for a linked one that is not present; the two are never
    // added.
    const QVariant value = bill.value(linked);
    return Lenient::toDouble(Lenient::isPresent(value) ? value : bill.value(stored));
}

} // namespace

bool PurchaseBillHistoryRules::isCancelled(const QVariantMap &bill)
{
    return RowValue::text(bill, QStringLiteral("bill_status"), QStringLiteral("ACTIVE")).trimmed().toUpper() ==
           QLatin1String("CANCELLED");
}

double PurchaseBillHistoryRules::paid(const QVariantMap &bill)
{
    return firstOf(bill, QStringLiteral("linked_paid_amount"), QStringLiteral("paid_amount"));
}

double PurchaseBillHistoryRules::balance(const QVariantMap &bill)
{
    return firstOf(bill, QStringLiteral("linked_balance_amount"), QStringLiteral("balance_amount"));
}

QString PurchaseBillHistoryRules::rupees(double amount)
{
    return MoneyText::screen(amount);
}

} // namespace erp
