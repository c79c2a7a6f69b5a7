/*
 * Builds a click-to-chat link from a host, a number and a message, and reduces free-form phone
 * text to digits. link checks the number but does not normalise it, so text with spaces or a plus
 * sign has to pass through phoneDigits first. An empty result from there makes link throw.
 */
#include "models/service/service_whatsapp_link.h"

#include "utils/erp_error.h"

#include <QRegularExpression>

namespace erp {

const QString ServiceWhatsAppLink::kDefaultHost = QStringLiteral("wa.me");

QByteArray ServiceWhatsAppLink::encodeComponent(const QString &text)
{
    // toPercentEncoding keeps letters, digits and -._~ and writes upper-case
    // hexadecimal; the rest of the component's unreserved marks join them.
    return text.toUtf8().toPercentEncoding(QByteArrayLiteral("!*'()"));
}

QUrl ServiceWhatsAppLink::link(const QString &host, const QString &digits, const QString &message)
{
    static const QRegularExpression hostName(
        QStringLiteral("^[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?(?:\\.[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?)*$"));
    static const QRegularExpression allDigits(QStringLiteral("^[0-9]+$"));
    const QString trimmedHost = host.trimmed();
    if (!hostName.match(trimmedHost).hasMatch())
        throw ArgumentError(QStringLiteral("The WhatsApp host is not a host name: %1").arg(host));
    if (!allDigits.match(digits).hasMatch())
        throw ArgumentError(QStringLiteral("The WhatsApp number must be digits only."));
    // The message is percent-encoded by now, so the whole is parsed as an encoded URL and its
    // escapes are kept as they are.
    const QByteArray encoded = QByteArrayLiteral("https://") + trimmedHost.toLatin1() + '/' + digits.toLatin1() +
                               QByteArrayLiteral("?text=") + encodeComponent(message);
    return QUrl::fromEncoded(encoded, QUrl::StrictMode);
}

QString ServiceWhatsAppLink::phoneDigits(const QString &phone)
{
    QString digits;
    for (const QChar c : phone) {
        // The plain 0-9 range leaves out digits of other scripts, which the pattern in link would
        // refuse.
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits.append(c);
    }
    // Fourteen digits starting 0091 become twelve and stay so; eleven starting with a single 0
    // become ten and then gain the 91.
    if (digits.startsWith(QLatin1String("00")))
        digits.remove(0, 2);
    else if (digits.size() == 11 && digits.startsWith(QLatin1Char('0')))
        digits.remove(0, 1);
    if (digits.size() == 10)
        digits.prepend(QStringLiteral("91"));
    return digits;
}

} // namespace erp
