/*
 * Fills a buffer from OpenSSL's RAND_bytes and returns it as hex, throwing rather than returning
 * the zero-filled buffer.
 */
#include "utils/secure_random.h"

#include "utils/erp_error.h"

#include <QByteArray>

#include <openssl/rand.h>

namespace erp {

QString SecureRandom::hex(int byteCount)
{
    QByteArray bytes(byteCount, '\0');
    // A count of 0 skips the call and gives an empty text.
    if (byteCount > 0 && RAND_bytes(reinterpret_cast<unsigned char *>(bytes.data()), byteCount) != 1)
        throw GeneralError(QStringLiteral("Secure random source is unavailable"));
    return QString::fromLatin1(bytes.toHex());
}

} // namespace erp
