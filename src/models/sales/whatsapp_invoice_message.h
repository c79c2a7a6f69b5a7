#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace erp {

// The short invoice summary sent to a customer over WhatsApp, the number it
// goes to and the two links that open it.
class WhatsAppInvoiceMessage {
public:
    // The service's public click-to-chat host, used when no other is set.
    static inline const QString kDefaultWebHost = QStringLiteral("wa.me");

    // Digits only; a leading "00" dropped, the leading "0" of eleven digits
    // dropped, "91" before ten digits. None unless 11 to 15 digits remain.
    static std::optional<QString> phoneDigits(const QString &number);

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
