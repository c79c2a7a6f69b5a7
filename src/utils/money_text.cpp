#include "utils/money_text.h"

namespace erp {

QString MoneyText::money(double amount)
{
    return QStringLiteral("Rs. ") + fixed2(amount);
}

QString MoneyText::fixed2(double amount)
{
    return QString::number(amount, 'f', 2);
}

} // namespace erp
