/*
 * Composes the invoice message and wraps it in an app link or a web link. Both links escape the
 * message through encoded(), so callers pass it as plain text; escaping it beforehand would escape
 * it twice.
 */
#include "models/sales/whatsapp_invoice_message.h"

#include "utils/money_text.h"

#include <QUrlQuery>

namespace erp {

QString WhatsAppInvoiceMessage::text(const QString &businessName, const QString &customerName,
                                     const QString &invoiceNumber, double total, double received, double pending)
{
    // Joined piece by piece instead of with arg(), so a "%1" inside a name stays as typed.
    return businessName + QStringLiteral("\n\nCustomer: ") + customerName + QStringLiteral("\nInvoice No: ") +
           invoiceNumber + QStringLiteral("\nTotal: Rs.") + MoneyText::fixed2(total) +
           QStringLiteral("\nReceived: Rs.") + MoneyText::fixed2(received) + QStringLiteral("\nPending: Rs.") +
           MoneyText::fixed2(pending) + QStringLiteral("\n\nThank you for choosing ") + businessName +
           QStringLiteral(".");
}

namespace {

// Form encoding: everything but unreserved characters escaped, so "+" and
// "&" in the message survive.
QString encoded(const QString &value)
{
    // The escaped bytes are plain ASCII, so fromLatin1() loses nothing. "A & B" becomes
    // "A%20%26%20B", and a line break becomes "%0A".
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

} // namespace

QUrl WhatsAppInvoiceMessage::appLink(const QString &digits, const QString &message)
{
    return QUrl(QStringLiteral("whatsapp://send?phone=") + encoded(digits) + QStringLiteral("&text=") +
                    encoded(message),
                QUrl::StrictMode);
}

QUrl WhatsAppInvoiceMessage::webLink(const QString &host, const QString &digits, const QString &message)
{
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(host);
    url.setPath(QStringLiteral("/") + digits);
    // The text is already escaped, so strict mode takes it as it stands, without tolerant
    // correction of percent signs.
    url.setQuery(QStringLiteral("text=") + encoded(message), QUrl::StrictMode);
    return url;
}

} // namespace erp
