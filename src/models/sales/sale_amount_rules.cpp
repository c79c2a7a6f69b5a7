#include "models/sales/sale_amount_rules.h"

#include "utils/erp_error.h"
#include "utils/input_bounds.h"
#include "utils/money.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace erp {

namespace {

struct AmountField {
    const char *key;
    const char *label;
};

constexpr AmountField kAdvancePaid{"advance_paid", "Advance paid"};
constexpr AmountField kReceivedAmount{"received_amount", "Received amount"};

constexpr AmountField kGrandTotal{"grand_total", "Grand total"};

constexpr AmountField kBillAmounts[] = {
    {"subtotal", "Subtotal"},
    {"discount", "Discount"},
    {"cgst", "CGST"},
    {"sgst", "SGST"},
    {"igst", "IGST"},
    {"gst_total", "GST total"},
    kGrandTotal,
    {"balance_amount", "Balance amount"},
    kAdvancePaid,
    kReceivedAmount,
};

constexpr AmountField kLineAmounts[] = {
    {"rate", "Item rate"},
    {"taxable_amount", "Item taxable amount"},
    {"gst_percentage", "Item GST percentage"},
    {"cgst", "Item CGST"},
    {"sgst", "Item SGST"},
    {"igst", "Item IGST"},
    {"discount", "Item discount"},
    {"total", "Item total"},
};

// The number a value stands for, as the bill will store it; none for a value
// that means nothing (missing, null, blank or not numeric text, which the
// post already treats as 0).
std::optional<double> numberOf(const QVariant &value)
{
    return InputBounds::numberOf(value);
}

void requireFinite(const QVariantMap &row, const AmountField &field)
{
    const std::optional<double> number = numberOf(row.value(QString::fromLatin1(field.key)));
    if (number && !std::isfinite(*number))
        throw StateError(
            QStringLiteral("%1 must be a valid amount. Correct it and save again.").arg(QLatin1String(field.label)));
}

void requireNotNegative(const QVariantMap &row, const AmountField &field)
{
    const std::optional<double> number = numberOf(row.value(QString::fromLatin1(field.key)));
    if (number && *number < 0.0)
        throw StateError(
            QStringLiteral("%1 cannot be negative. Correct it and save again.").arg(QLatin1String(field.label)));
}

// The figures a bill is charged and paid with stay within the bound every
// money store keeps; beyond it the amount is a slip of the keyboard.
void requireWithinLimit(const QVariantMap &row, const AmountField &field)
{
    const std::optional<double> number = numberOf(row.value(QString::fromLatin1(field.key)));
    if (number && !InputBounds::isWithinAmountLimit(*number))
        throw StateError(InputBounds::amountLimitSentence(QString::fromLatin1(field.label)));
}

} // namespace

void SaleAmountRules::requireValid(const QVariantMap &billValues, const QList<QVariantMap> &lines)
{
    for (const QVariantMap &line : lines) {
        // A line without a usable quantity is refused by the quantity rule,
        // in its own words, whatever its amounts say.
        const std::optional<double> quantity = numberOf(line.value(QStringLiteral("quantity")));
        if (!quantity || !std::isfinite(*quantity) || !(*quantity > 0.0))
            continue;
        if (!InputBounds::isQuantity(*quantity))
            throw StateError(QStringLiteral("Item quantity cannot be more than 1,000,000,000."));
        for (const AmountField &field : kLineAmounts)
            requireFinite(line, field);
    }
    for (const AmountField &field : kBillAmounts)
        requireFinite(billValues, field);
    // Money handed back is a return or a refund, never a negative payment.
    requireNotNegative(billValues, kAdvancePaid);
    requireNotNegative(billValues, kReceivedAmount);
    for (const AmountField &field : {kGrandTotal, kAdvancePaid, kReceivedAmount})
        requireWithinLimit(billValues, field);
}

QString SaleAmountRules::paymentStatus(double paid, double grandTotal)
{
    if (!(paid > 0.0))
        return QStringLiteral("DUE");
    return Money::toPaise(paid) >= Money::toPaise(grandTotal) ? QStringLiteral("PAID") : QStringLiteral("PARTIAL");
}

double SaleAmountRules::balance(double paid, double grandTotal)
{
    return Money::fromPaise(std::max<qint64>(0, Money::toPaise(grandTotal) - Money::toPaise(paid)));
}

} // namespace erp
