/*
 * Supplies recording doubles for the two applier interfaces of the download phase. The entity
 * double moves cursors through OfflineDownloadStore, as a page's last item commits; the page
 * double keeps what it receives and writes nothing. Both do their work inside the call, so their
 * lists are complete once the cycle has settled.
 */
#pragma once

#include "data/api/ostrel_future.h"
#include "database/sqlite/database.h"
#include "database/sync/offline_download_store.h"
#include "services/sync/download_page_applier.h"
#include "services/sync/entity_download_store.h"

#include <QList>
#include <QPromise>
#include <QStringList>

#include <functional>

namespace erp::test {

inline QFuture<void> finished()
{
    QPromise<void> promise;
    promise.start();
    promise.finish();
    return promise.future();
}

// An entity store that keeps the store contract (stops when the cycle is no
// longer current, moves the cursor in the transaction of its last item) and
// records what it was handed.
class RecordingEntityStore final : public EntityDownloadStore {
public:
    QFuture<void> applyPage(Database &database, const QString &entity, nlohmann::ordered_json page,
                            const DownloadContext &context) override
    {
        // Recorded before anything can fail: an entity named in failOn appears in pages but adds
        // nothing to applied.
        pages << entity;
        users << qMakePair(context.sessionUserId, context.connectedUserId);
        if (entity == failOn) {
            return OstrelFuture::failedWith<void>(StateError(QStringLiteral("Local rule refused the snapshot")));
        }
        const auto &items = page.at("items");
        for (std::size_t i = 0; i < items.size(); ++i) {
            // Checked before each item because afterItem may pause the controller. Stopping after
            // item 1 of 2 leaves the cursor where it was.
            if (!context.stillCurrent()) {
                return finished();
            }
            const bool last = i + 1 == items.size();
            database.transaction([&](Transaction &txn) {
                if (last && context.stillCurrent()) {
                    OfflineDownloadStore::pageCommitted(txn, entity, page);
                }
            });
            applied << entity + QLatin1Char('#') + QString::number(items.at(i).value("id", 0));
            if (afterItem) {
                afterItem(entity);
            }
        }
        // An empty page has no last item, so the loop above would leave the cursor behind.
        if (items.empty() && context.stillCurrent()) {
            database.transaction([&](Transaction &txn) { OfflineDownloadStore::pageCommitted(txn, entity, page); });
        }
        return finished();
    }

    QStringList pages;
    QStringList applied;
    QList<QPair<qint64, qint64>> users;
    QString failOn;
    // Runs after the item's transaction has ended, so it may call back into the controller.
    std::function<void(const QString &)> afterItem;
};

// A pre-step, product or serial applier that records the pages.
class RecordingPageApplier final : public DownloadPageApplier {
public:
    QFuture<void> apply(Database &, const nlohmann::ordered_json &page, const DownloadContext &context) override
    {
        received << page;
        addresses << context.address;
        return finished();
    }

    QList<nlohmann::ordered_json> received;
    QStringList addresses;
};

} // namespace erp::test
