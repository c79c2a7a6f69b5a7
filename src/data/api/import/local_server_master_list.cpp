/*
 * Reads the server's customer or product rows page by page and turns them into LocalServerRecord
 * values. The full list is gathered by a PageWalk, which owns the promise behind the returned
 * future and keeps itself alive through the callback of the request it is waiting for. A search
 * takes the shorter way: one page, converted in a continuation, with no walk behind it.
 */
#include "data/api/import/local_server_master_list.h"

#include "data/api/import/local_server_sync_keys.h"
#include "data/api/ostrel_master_calls.h"

#include <QPromise>

#include <memory>

namespace erp {

namespace {

// Fetches page after page; each answer asks for the next one, so nothing
// nests however long the list is.
struct PageWalk : std::enable_shared_from_this<PageWalk> {
    OstrelServerConfig config;
    OstrelServerSession session;
    OstrelServerMaster::Kind master = OstrelServerMaster::customers;
    QPromise<QList<LocalServerRecord>> promise;
    QList<LocalServerRecord> rows;
    int offset = 0;

    PageWalk(const OstrelServerConfig &config_, const OstrelServerSession &session_)
        : config(config_), session(session_)
    {}

    void next()
    {
        // The callback's copy of this pointer is what owns the walk once all() has returned;
        // without it the promise would be destroyed before the page arrives.
        auto self = shared_from_this();
        OstrelMasterCalls::loadMasterPage(config, master, session, LocalServerMasterList::kPageSize, offset)
            .then([self](QFuture<OstrelServerMasterPage> loaded) {
                OstrelServerMasterPage page;
                try {
                    // result() rethrows a failed request here, so rows of earlier pages are
                    // dropped and the caller gets the exception instead of a partial list.
                    page = loaded.result();
                } catch (...) {
                    self->promise.setException(std::current_exception());
                    self->promise.finish();
                    return;
                }
                for (const auto &item : page.items) {
                    self->rows.append(LocalServerMasterList::record(self->master, item));
                }
                // An empty page ends the walk even when hasMore is set, because the offset would
                // not move and the same page would be asked for again without end.
                if (!page.hasMore || page.items.isEmpty()) {
                    self->promise.addResult(std::move(self->rows));
                    self->promise.finish();
                    return;
                }
                // Advances by the rows received, not by kPageSize: pages of 500, 500 and 120 rows
                // are read at offsets 0, 500 and 1000.
                self->offset += static_cast<int>(page.items.size());
                self->next();
            });
    }
};

} // namespace

LocalServerRecord LocalServerMasterList::record(OstrelServerMaster::Kind master, const nlohmann::ordered_json &row)
{
    return master == OstrelServerMaster::customers ? LocalServerSyncKeys::customerRecord(row)
                                                   : LocalServerSyncKeys::productRecord(row);
}

QFuture<QList<LocalServerRecord>> LocalServerMasterList::all(const OstrelServerConfig &config,
                                                             const OstrelServerSession &session,
                                                             OstrelServerMaster::Kind master)
{
    auto walk = std::make_shared<PageWalk>(config, session);
    walk->master = master;
    QFuture<QList<LocalServerRecord>> future = walk->promise.future();
    // Started before the first request, so that an answer arriving at once finds a running promise
    // to fill.
    walk->promise.start();
    walk->next();
    return future;
}

QFuture<QList<LocalServerRecord>> LocalServerMasterList::matches(const OstrelServerConfig &config,
                                                                 const OstrelServerSession &session,
                                                                 OstrelServerMaster::Kind master, const QString &query)
{
    // The continuation takes the page itself, not its future, so a failed request skips it and
    // passes straight to the returned future.
    return OstrelMasterCalls::loadMasterPage(config, master, session, kPageSize, 0, query)
        .then([master](OstrelServerMasterPage page) {
            QList<LocalServerRecord> rows;
            rows.reserve(page.items.size());
            for (const auto &item : page.items) {
                rows.append(record(master, item));
            }
            return rows;
        });
}

} // namespace erp
