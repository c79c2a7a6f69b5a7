#pragma once

#include <QString>

namespace erp {

// The sync outbox of this installation.
class OfflineSyncStore {
public:
    // 48 lower-case hex characters from 24 bytes of the system's secure
    // random source. Also the request key of client-made requests.
    static QString newDeviceId();
};

} // namespace erp
