#include "utils/money_text.h"

#include "utils/money.h"

#include <QLocale>

namespace erp {

QString MoneyText::money(double amount)
{
    return QStringLiteral("Rs. ") + fixed2(amount);
}

QString MoneyText::fixed2(double amount)
{
    return QString::number(amount, 'f', 2);
}

QString MoneyText::shortestReal(double value)
{
    QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}

QString MoneyText::rupees(double amount)
{
    const double rounded = Money::roundPaise(amount);
    // A value that rounds to nothing shows no minus.
    return QStringLiteral("₹") + QString::number(rounded == 0.0 ? 0.0 : rounded, 'f', 2);
}

} // namespace erp
