#include "utils/money_text.h"

#include "utils/money.h"

#include <QLocale>

#include <cmath>

namespace erp {

QString MoneyText::screen(double amount)
{
    return QStringLiteral("₹") + fixed2(amount);
}

QString MoneyText::screen(const QVariant &amount)
{
    return screen(Lenient::toDouble(amount));
}

QString MoneyText::screenPaise(qint64 paise)
{
    return screen(Money::fromPaise(paise));
}

QString MoneyText::pdf(double amount)
{
    return QStringLiteral("Rs. ") + fixed2(amount);
}

double MoneyText::workbook(double amount)
{
    return std::isfinite(amount) ? Money::roundPaise(amount) : 0.0;
}

QString MoneyText::fixed2(double amount)
{
    return QString::number(workbook(amount), 'f', 2);
}

QString MoneyText::shortestReal(double value)
{
    QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}

} // namespace erp
