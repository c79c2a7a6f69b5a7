#pragma once

#include "services/sync/download_context.h"

#include <QFuture>

#include <nlohmann/json_fwd.hpp>

namespace erp {

class Database;

// One download step of the sync cycle besides the entity streams: the loan
// identity merges (before "loan"), the E-Sevai bills (before "payment"), the
// product identity aliases and the serial inventory. The cycle fetches the
// page and hands over the server's answer unchecked; the applier checks it
// (protocol, device, users, address) and applies it in its own transactions,
// asking context.stillCurrent() between items. A step with no applier
// registered is not requested at all.
//
// Cursors: the E-Sevai and serial inventory steps do not move their own
// cursor; the cycle calls OfflineDownloadStore::pageCommitted("esavai" or
// "serial-inventory", page) after the future completes, while the cycle is
// still current.
//
// Failures: fail the future with the exception. The cycle skips the step on
// an OstrelApiException with status 403 only (never raised by a local
// applier) and ends the cycle on anything else. The future must complete on
// the thread of the cycle; a synchronous applier returns a finished future
// (see FunctionPageApplier).
class DownloadPageApplier {
public:
    virtual ~DownloadPageApplier() = default;

    virtual QFuture<void> apply(Database &database, const nlohmann::ordered_json &page,
                                const DownloadContext &context) = 0;

protected:
    DownloadPageApplier() = default;
    DownloadPageApplier(const DownloadPageApplier &) = default;
    DownloadPageApplier &operator=(const DownloadPageApplier &) = default;
};

} // namespace erp
