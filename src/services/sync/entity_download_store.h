#pragma once

#include "services/sync/download_context.h"

#include <QFuture>
#include <QString>

#include <nlohmann/json_fwd.hpp>

namespace erp {

class Database;

// The store that applies downloaded snapshots of one entity stream
// ("customer", "sale", ...), as the sync cycle sees it. Until one is
// registered the cycle fetches no entity pages at all, so no cursor ever
// moves over items nobody applied.
//
// The cycle has already read the stream's cursor (OfflineDownloadStore::state),
// fetched the page and checked it: page["entity"] equals `entity`,
// page["protocol"] is 2 and page["items"] is an array. The store then:
// - applies the items in order, in batches of its choosing, one database
//   transaction per batch, never holding a transaction open across a return
//   to the event loop;
// - asks context.stillCurrent() before each batch and stops quietly (the
//   future completes normally, no cursor change) once it answers false;
// - after the last item, and only while context.stillCurrent() still answers
//   true, records the stream position with
//   OfflineDownloadStore::pageCommitted(txn, entity, page) inside the last
//   batch's transaction (also for a page without items);
// - fails the future with the exception that ends the cycle (the cycle
//   reports it under the stage "apply-" + entity); failures it records as
//   download issues do not fail the future.
// The future must complete on the thread of the cycle (the UI thread).
class EntityDownloadStore {
public:
    virtual ~EntityDownloadStore() = default;

    // The page is the store's to keep until its future completes: the cycle
    // hands it over without a copy.
    virtual QFuture<void> applyPage(Database &database, const QString &entity, nlohmann::ordered_json page,
                                    const DownloadContext &context) = 0;

protected:
    EntityDownloadStore() = default;
    EntityDownloadStore(const EntityDownloadStore &) = default;
    EntityDownloadStore &operator=(const EntityDownloadStore &) = default;
};

} // namespace erp
