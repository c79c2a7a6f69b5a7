#pragma once

#include "services/sync/download_page_applier.h"

namespace erp {

// The serial inventory step of the sync cycle: checks the page, then applies
// one product per turn of the event loop, on the window's thread where every
// write runs (each in its own transaction), so a page of large inventories
// never holds the window for more than one product. The cycle moves the
// stream's cursor after the future finishes.
class SerialInventoryPageApplier final : public DownloadPageApplier {
public:
    QFuture<void> apply(Database &database, const nlohmann::ordered_json &page,
                        const DownloadContext &context) override;
};

} // namespace erp
