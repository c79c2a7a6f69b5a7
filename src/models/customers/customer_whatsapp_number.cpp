/*
 * Reduces a customer's stored number to the characters a WhatsApp message is addressed with,
 * falling back from the WhatsApp text to the mobile.
 */
#include "models/customers/customer_whatsapp_number.h"

#include "models/customers/customer.h"

namespace erp {

QString CustomerWhatsAppNumber::of(const Customer &customer)
{
    return of(customer.whatsapp, customer.mobile);
}

QString CustomerWhatsAppNumber::of(const QString &whatsapp, const QString &mobile)
{
    const QString chosen = whatsapp.trimmed().isEmpty() ? mobile.trimmed() : whatsapp.trimmed();
    QString kept;
    kept.reserve(chosen.size());
    for (const QChar c : chosen) {
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('+'))
            kept.append(c);
    }
    // Dropped before the length test, so "+98765 43210" counts ten characters and becomes
    // "919876543210".
    if (kept.startsWith(QLatin1Char('+')))
        kept.remove(0, 1);
    if (kept.size() == 10 && kept.at(0) >= QLatin1Char('6') && kept.at(0) <= QLatin1Char('9'))
        kept.prepend(QStringLiteral("91"));
    return kept;
}

} // namespace erp
