#pragma once

#include <QString>

namespace erp {

class OstrelServerConfig;

// The text a phone setup QR code carries: the server's "mobile-pair" page
// with the one-time token and the phone's number as a form-encoded query.
// It grants a phone access, so it is shown only as a QR code, never logged.
class MobilePairingLink {
public:
    static QString build(const OstrelServerConfig &config, const QString &token, const QString &mobileNumber);
    // application/x-www-form-urlencoded for one value: letters, digits and
    // "-", ".", "_", "~" stay; every other UTF-8 byte is percent-encoded.
    static QString formEncode(const QString &value);
};

} // namespace erp
