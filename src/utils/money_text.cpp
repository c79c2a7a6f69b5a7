/*
 * Builds money texts by putting a prefix before one of two number forms. Computed amounts go
 * through fixed2() and so through workbook(), which rounds to paise; the AsStored forms go through
 * asStored() to RowValue::plainText(), which comes back to shortestReal() for reals and does no
 * rounding. screenCompact() formats on its own.
 */
#include "utils/money_text.h"

#include "utils/money.h"
#include "utils/row_value.h"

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

QString MoneyText::reportPdf(double amount)
{
    return QStringLiteral("Rs ") + fixed2(amount);
}

QString MoneyText::inrPaise(qint64 paise)
{
    return QStringLiteral("INR ") + fixed2(Money::fromPaise(paise));
}

QString MoneyText::asStored(const QVariant &amount, const QString &missing)
{
    return Lenient::isPresent(amount) ? RowValue::plainText(amount) : missing;
}

QString MoneyText::screenAsStored(const QVariant &amount, const QString &missing)
{
    return QStringLiteral("₹") + asStored(amount, missing);
}

QString MoneyText::pdfAsStored(const QVariant &amount, const QString &missing)
{
    return QStringLiteral("Rs. ") + asStored(amount, missing);
}

QString MoneyText::inrAsStored(const QVariant &amount, const QString &missing)
{
    return QStringLiteral("INR ") + asStored(amount, missing);
}

QString MoneyText::screenCompact(double amount)
{
    const QString rupee = QStringLiteral("₹");
    // The larger unit is tested first, since such an amount would pass the lakh test too. The
    // tests see the unrounded amount: 99999.6 falls through and shows as 100000.
    if (amount >= 10000000.0)
        return rupee + QString::number(amount / 10000000.0, 'f', 2) + QStringLiteral(" Cr");
    if (amount >= 100000.0)
        return rupee + QString::number(amount / 100000.0, 'f', 2) + QStringLiteral(" L");
    return rupee + QString::number(static_cast<qint64>(std::llround(amount)));
}

double MoneyText::workbook(double amount)
{
    // NaN and infinity become 0, so fixed2() shows them as "0.00".
    return std::isfinite(amount) ? Money::roundPaise(amount) : 0.0;
}

QString MoneyText::fixed2(double amount)
{
    return QString::number(workbook(amount), 'f', 2);
}

QString MoneyText::shortestReal(double value)
{
    // Format 'f' writes no exponent, so a finite value without a point is whole: 1500 gives
    // "1500", then "1500.0".
    QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}

} // namespace erp
