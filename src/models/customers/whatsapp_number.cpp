/*
 * Turns a typed phone number into international digits and judges its completeness by length
 * alone.
 */
#include "models/customers/whatsapp_number.h"

namespace erp {

QString WhatsAppNumber::digits(const QString &number)
{
    QString digits;
    for (const QChar c : number)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits.append(c);
    // Prefixes go before ten digits are counted: "09876543210" loses its "0", then gains "91",
    // giving "919876543210".
    if (digits.startsWith(QLatin1String("00")))
        digits.remove(0, 2);
    if (digits.size() == 11 && digits.startsWith(QLatin1Char('0')))
        digits.remove(0, 1);
    if (digits.size() == 10)
        digits.prepend(QStringLiteral("91"));
    return digits;
}

bool WhatsAppNumber::isComplete(const QString &digits)
{
    return digits.size() >= 11 && digits.size() <= 15;
}

} // namespace erp
