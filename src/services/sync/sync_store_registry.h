#pragma once

#include "services/sync/download_page_applier.h"
#include "services/sync/entity_download_store.h"
#include "services/sync/return_sync_stores.h"

#include <memory>

namespace erp {

// The download and return stores the sync cycle may use. Each is registered
// by the code that implements it; a step whose store is missing does not run
// (no request is made): without an entity store the whole download phase is
// skipped, as when the server turns "download" off, and without return
// stores return sync counts as unavailable. The cycle reads the registry at
// each step, so a store registered between cycles is used from the next one.
class SyncStoreRegistry {
public:
    void setEntityDownloads(std::shared_ptr<EntityDownloadStore> store) { m_entities = std::move(store); }
    // Loan identity merges, run before the "loan" stream.
    void setLoanIdentities(std::shared_ptr<DownloadPageApplier> applier) { m_loanIdentities = std::move(applier); }
    // E-Sevai bills, run before the "payment" stream.
    void setEsavaiBills(std::shared_ptr<DownloadPageApplier> applier) { m_esavaiBills = std::move(applier); }
    void setProductIdentities(std::shared_ptr<DownloadPageApplier> applier)
    {
        m_productIdentities = std::move(applier);
    }
    void setSerialInventory(std::shared_ptr<DownloadPageApplier> applier) { m_serialInventory = std::move(applier); }
    void setReturnStores(std::shared_ptr<ReturnSyncStores> stores) { m_returns = std::move(stores); }

    const std::shared_ptr<EntityDownloadStore> &entityDownloads() const { return m_entities; }
    const std::shared_ptr<DownloadPageApplier> &loanIdentities() const { return m_loanIdentities; }
    const std::shared_ptr<DownloadPageApplier> &esavaiBills() const { return m_esavaiBills; }
    const std::shared_ptr<DownloadPageApplier> &productIdentities() const { return m_productIdentities; }
    const std::shared_ptr<DownloadPageApplier> &serialInventory() const { return m_serialInventory; }
    const std::shared_ptr<ReturnSyncStores> &returnStores() const { return m_returns; }

private:
    std::shared_ptr<EntityDownloadStore> m_entities;
    std::shared_ptr<DownloadPageApplier> m_loanIdentities;
    std::shared_ptr<DownloadPageApplier> m_esavaiBills;
    std::shared_ptr<DownloadPageApplier> m_productIdentities;
    std::shared_ptr<DownloadPageApplier> m_serialInventory;
    std::shared_ptr<ReturnSyncStores> m_returns;
};

} // namespace erp
