#pragma once

#include <QString>
#include <QUrl>

namespace erp {

// The short invoice summary sent to a customer over WhatsApp and the two
// links that open it (the number is WhatsAppNumber's).
class WhatsAppInvoiceMessage {
public:
    // The service's public click-to-chat host, used when no other is set.
    static inline const QString kDefaultWebHost = QStringLiteral("wa.me");

    // Business name, customer, invoice number and the three amounts as
    // "Rs." with two decimals.
    static QString text(const QString &businessName, const QString &customerName, const QString &invoiceNumber,
                        double total, double received, double pending);

    // whatsapp://send?phone=<digits>&text=<message>
    static QUrl appLink(const QString &digits, const QString &message);
    // https://<host>/<digits>?text=<message>
    static QUrl webLink(const QString &host, const QString &digits, const QString &message);
};

} // namespace erp
