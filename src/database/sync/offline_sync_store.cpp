#include "database/sync/offline_sync_store.h"

#include <QByteArray>

#include <openssl/rand.h>

#include "utils/erp_error.h"

namespace erp {

QString OfflineSyncStore::newDeviceId()
{
    QByteArray bytes(24, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char *>(bytes.data()), static_cast<int>(bytes.size())) != 1)
        throw GeneralError(QStringLiteral("The secure random source failed"));
    return QString::fromLatin1(bytes.toHex());
}

} // namespace erp
