#include "services/sync/download_page_runner.h"

#include "database/accounts/money_ledger.h"

#include "database/sqlite/database.h"
#include "database/sync/offline_download_store.h"
#include "utils/erp_error.h"

#include <QElapsedTimer>
#include <QPromise>
#include <QTimer>

#include <memory>
#include <nlohmann/json.hpp>

namespace erp {

namespace {

struct PageRun : std::enable_shared_from_this<PageRun> {
    Database *database = nullptr;
    QString stream;
    nlohmann::ordered_json page;
    DownloadContext context;
    DownloadPageRunner::ItemFunction apply;
    DownloadPageRunner::Options options;
    QPromise<void> promise;
    qsizetype next = 0;

    bool current() const { return !context.stillCurrent || context.stillCurrent(); }

    void batch()
    {
        try {
            if (!current()) {
                promise.finish();
                return;
            }
            const auto &items = page.at("items");
            const auto total = static_cast<qsizetype>(items.size());
            QElapsedTimer clock;
            clock.start();
            bool done = false;
            database->transaction(MoneyLedger::settledAfter([&](Transaction &txn) {
                qsizetype inBatch = 0;
                while (next < total && inBatch < options.maxBatchItems &&
                       (inBatch == 0 || clock.elapsed() < options.batchMilliseconds)) {
                    apply(txn, items.at(static_cast<size_t>(next)));
                    if (options.afterItem)
                        options.afterItem(next);
                    ++next;
                    ++inBatch;
                }
                done = next >= total;
                if (done && current())
                    OfflineDownloadStore::pageCommitted(txn, stream, page);
            }));
            if (options.batchFinished)
                options.batchFinished(clock.elapsed());
            if (done) {
                promise.finish();
                return;
            }
            QTimer::singleShot(0, [self = shared_from_this()] { self->batch(); });
        } catch (...) {
            promise.setException(std::current_exception());
            promise.finish();
        }
    }
};

} // namespace

QFuture<void> DownloadPageRunner::run(Database &database, const QString &stream, const nlohmann::ordered_json &page,
                                      const DownloadContext &context, ItemFunction apply, Options options)
{
    auto run = std::make_shared<PageRun>();
    run->database = &database;
    run->stream = stream;
    run->page = page;
    run->context = context;
    run->apply = std::move(apply);
    run->options = std::move(options);
    run->promise.start();
    QFuture<void> future = run->promise.future();
    if (!page.is_object() || !page.contains("items") || !page.at("items").is_array()) {
        run->promise.setException(
            std::make_exception_ptr(StateError(QStringLiteral("Invalid download response; local data retained"))));
        run->promise.finish();
        return future;
    }
    run->batch();
    return future;
}

} // namespace erp
