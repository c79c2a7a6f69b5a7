/*
 * Reads a typed amount and writes it back as field text; the empty field and 0 stand for each
 * other in both directions.
 */
#include "models/customers/customer_form_values.h"

#include "utils/money_text.h"

#include <cmath>

namespace erp {

std::optional<double> CustomerFormValues::amount(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return 0.0;
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString CustomerFormValues::amountText(double amount)
{
    return amount == 0.0 ? QString() : MoneyText::fixed2(amount);
}

} // namespace erp
