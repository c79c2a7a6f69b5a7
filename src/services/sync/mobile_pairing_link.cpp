/*
 * Joins the resolved page address with two encoded values, so a mark such as "&" inside a token
 * cannot start another parameter.
 */
#include "services/sync/mobile_pairing_link.h"

#include "config/ostrel_server_config.h"

#include <QUrl>

namespace erp {

QString MobilePairingLink::formEncode(const QString &value)
{
    // Only the four marks stay; QUrl's encoder would leave more of them.
    static const char digits[] = "0123456789ABCDEF";
    QString out;
    // Works on UTF-8 bytes, not characters: "é" is C3 A9 and becomes "%C3%A9", a space "%20" and a
    // leading "+" of a phone number "%2B", which a form decoder would otherwise read as a space.
    for (const char c : value.toUtf8()) {
        // Unsigned, since char may be signed and byte >> 4 would then index before the digits.
        const auto byte = quint8(c);
        const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                           (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' || byte == '~';
        if (plain) {
            out += QLatin1Char(char(byte));
        } else {
            out += QLatin1Char('%');
            out += QLatin1Char(digits[byte >> 4]);
            out += QLatin1Char(digits[byte & 0x0F]);
        }
    }
    return out;
}

QString MobilePairingLink::build(const OstrelServerConfig &config, const QString &token, const QString &mobileNumber)
{
    return config.resolve(QStringLiteral("mobile-pair")).toString(QUrl::FullyEncoded) + QStringLiteral("?token=") +
           formEncode(token) + QStringLiteral("&mobile=") + formEncode(mobileNumber);
}

} // namespace erp
