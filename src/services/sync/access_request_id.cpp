/*
 * Builds request ids as UUID text: random bytes are decoded from hex and passed to the formatting
 * function, which callers with bytes of their own can use directly.
 */
#include "services/sync/access_request_id.h"

#include "utils/erp_error.h"
#include "utils/secure_random.h"

namespace erp {

QString newAccessRequestId()
{
    return accessRequestIdFromBytes(QByteArray::fromHex(SecureRandom::hex(16).toLatin1()));
}

QString accessRequestIdFromBytes(QByteArray bytes)
{
    if (bytes.size() != 16)
        throw ArgumentError(QStringLiteral("A request id needs 16 bytes."));
    // The low four bits stay: 0xAB becomes 0x4B.
    bytes[6] = char((quint8(bytes[6]) & 0x0F) | 0x40);
    bytes[8] = char((quint8(bytes[8]) & 0x3F) | 0x80);
    const QString hex = QString::fromLatin1(bytes.toHex());
    return hex.left(8) + QLatin1Char('-') + hex.mid(8, 4) + QLatin1Char('-') + hex.mid(12, 4) + QLatin1Char('-') +
           hex.mid(16, 4) + QLatin1Char('-') + hex.mid(20);
}

} // namespace erp
