/*
 * Checks a page of serial inventory and applies it one item per turn of the event loop. The first
 * item is applied within apply() itself and each further one from a zero timer, whose lambda keeps
 * the run alive between turns. The future finishes after the last item, at the first snapshot that
 * answers false, or with the exception thrown.
 */
#include "services/sync/serial_inventory_page_applier.h"

#include "database/sqlite/database.h"
#include "database/sync/serial_inventory_store.h"

#include <QPromise>
#include <QTimer>

#include <memory>
#include <nlohmann/json.hpp>

namespace erp {

namespace {

// Holds its own copies of page and context, because later turns run after apply() has returned.
// The database is only pointed to and must outlive the run.
struct SerialPageRun : std::enable_shared_from_this<SerialPageRun> {
    Database *database = nullptr;
    nlohmann::ordered_json page;
    DownloadContext context;
    int protocol = 0;
    size_t next = 0;
    QPromise<void> promise;

    void step()
    {
        try {
            const auto &items = page.at("items");
            // A false answer ends the run without an error, so a finished future does not prove
            // that each item was applied.
            if (next >= items.size() ||
                !SerialInventoryStore::applySnapshot(*database, protocol, items.at(next), context.stillCurrent,
                                                     context.address, context.connectedUserId, context.sessionUserId)) {
                promise.finish();
                return;
            }
            ++next;
            QTimer::singleShot(0, [self = shared_from_this()] { self->step(); });
        } catch (...) {
            promise.setException(std::current_exception());
            promise.finish();
        }
    }
};

} // namespace

QFuture<void> SerialInventoryPageApplier::apply(Database &database, const nlohmann::ordered_json &page,
                                                const DownloadContext &context)
{
    auto run = std::make_shared<SerialPageRun>();
    run->database = &database;
    run->page = page;
    run->context = context;
    run->promise.start();
    QFuture<void> future = run->promise.future();
    try {
        if (context.stillCurrent && !context.stillCurrent()) {
            run->promise.finish();
            return future;
        }
        run->protocol = SerialInventoryStore::checkPage(database, page, context.address, context.connectedUserId,
                                                        context.sessionUserId);
    } catch (...) {
        run->promise.setException(std::current_exception());
        run->promise.finish();
        return future;
    }
    run->step();
    return future;
}

} // namespace erp
