#pragma once

#include <QString>
#include <QUrl>

namespace erp {

// The click-to-chat web link that job card messages are sent through.
class ServiceWhatsAppLink {
public:
    // The messaging service's public click-to-chat host, used until the
    // setting names another.
    static const QString kDefaultHost;

    // UTF-8, every character other than letters, digits and -_.!~*'() as
    // %XX in upper-case hexadecimal.
    static QByteArray encodeComponent(const QString &text);

    // https://<host>/<digits>?text=<message encoded>. Throws ArgumentError
    // for a host that is not a bare host name or for a path that is not all
    // digits, so a setting or a stored number can never steer the link
    // elsewhere.
    static QUrl link(const QString &host, const QString &digits, const QString &message);

    // The digits to dial or message: every other character removed, an
    // international "00" or a trunk "0" before ten digits dropped, and "91"
    // before ten digits. Empty when no digit is left.
    static QString phoneDigits(const QString &phone);
};

} // namespace erp
