#pragma once

#include <QString>

#include <functional>

namespace erp {

// What a download applier learns of the sync cycle that hands it a page.
struct DownloadContext {
    // Text of the connected server address, as stored in offline_sync_meta.endpoint.
    QString address;
    // The signed-in local user the cycle runs for.
    qint64 connectedUserId = 0;
    // The server user of the connected session.
    qint64 sessionUserId = 0;
    // True while the cycle is still the controller's current one: same
    // generation, not paused, a user signed in. Ask it before every item (or
    // batch) and before moving a cursor; once it answers false, stop without
    // error and leave the cursor where it was.
    std::function<bool()> stillCurrent;
};

} // namespace erp
