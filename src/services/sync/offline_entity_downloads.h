#pragma once

#include "services/sync/download_page_runner.h"
#include "services/sync/entity_download_store.h"

namespace erp {

// The store the sync cycle hands every entity stream's page: each item goes
// through OfflineDownloadStore::apply inside the page runner's batches.
class OfflineEntityDownloads final : public EntityDownloadStore {
public:
    OfflineEntityDownloads() = default;
    explicit OfflineEntityDownloads(DownloadPageRunner::Options options) : m_options(std::move(options)) {}

    QFuture<void> applyPage(Database &database, const QString &entity, nlohmann::ordered_json page,
                            const DownloadContext &context) override;

private:
    DownloadPageRunner::Options m_options;
};

} // namespace erp
