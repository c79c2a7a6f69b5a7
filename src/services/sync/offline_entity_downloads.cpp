#include "services/sync/offline_entity_downloads.h"

#include "database/sync/offline_download_store.h"

#include <memory>
#include <nlohmann/json.hpp>

namespace erp {

QFuture<void> OfflineEntityDownloads::applyPage(Database &database, const QString &entity, nlohmann::ordered_json page,
                                                const DownloadContext &context)
{
    // One store per page: its table and foreign key lists are read once and
    // serve every item of the page.
    auto store = std::make_shared<OfflineDownloadStore>(database);
    return DownloadPageRunner::run(
        database, entity, std::move(page), context,
        [store, entity](Transaction &txn, const nlohmann::ordered_json &item) { store->apply(txn, entity, item); },
        m_options);
}

} // namespace erp
