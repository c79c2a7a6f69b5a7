#include "services/sync/download_page_runner.h"

#include "services/sync/download_batch_budget.h"

#include "database/accounts/money_ledger.h"

#include "database/sqlite/database.h"
#include "database/sync/download_search_hold.h"
#include "database/sync/offline_download_store.h"
#include "utils/erp_error.h"

#include <QElapsedTimer>
#include <QHash>
#include <QMetaObject>
#include <QPromise>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <nlohmann/json.hpp>

namespace erp {

namespace {

// Per stream, what its last batch that ended for its time (not for the
// page's end) cost after its items, on this thread.
QHash<QString, DownloadBatchBudget::AfterCost> &learnedAfterCosts()
{
    static thread_local QHash<QString, DownloadBatchBudget::AfterCost> costs;
    return costs;
}

struct PageRun : std::enable_shared_from_this<PageRun> {
    Database *database = nullptr;
    QString stream;
    nlohmann::ordered_json page;
    DownloadContext context;
    DownloadPageRunner::ItemFunction apply;
    DownloadPageRunner::Options options;
    QPromise<void> promise;
    qsizetype next = 0;
    // How many items each batch takes; starts from what the stream's last
    // page learned, so a page's first batch fits its time too.
    DownloadBatchBudget budget{0};

    // Batches commit without waiting for the disk (its sync took longer than
    // the batch itself); the page's end waits for it off this thread. The
    // stream's cursor is in the same file, so a crash before then loses
    // the page's rows and its cursor together, and the page is read again.
    bool unsynced = false;
    // Taken while the file is surely open: a page that stops because its
    // cycle ended (the program closing the file next) never touches it again.
    std::function<void()> logSync;
    // Where the future completes: the thread that ran the page.
    std::unique_ptr<QObject> home = std::make_unique<QObject>();

    bool current() const { return !context.stillCurrent || context.stillCurrent(); }

    void finishPage()
    {
        if (!unsynced) {
            promise.finish();
            return;
        }
        // On a worker, as the sync cycle syncs the log after an upload; the
        // answer comes back to this page's thread.
        QThreadPool::globalInstance()->start([self = shared_from_this(), sync = logSync]() mutable {
            std::exception_ptr failure;
            try {
                sync();
            } catch (...) {
                failure = std::current_exception();
            }
            // This thread keeps no hold of the run: it ends on its own thread.
            QObject *target = self->home.get();
            QMetaObject::invokeMethod(
                target,
                [self = std::move(self), failure] {
                    if (failure)
                        self->promise.setException(failure);
                    self->promise.finish();
                },
                Qt::QueuedConnection);
        });
    }

    void batch()
    {
        try {
            if (!current()) {
                finishPage();
                return;
            }
            const auto &items = page.at("items");
            const auto total = static_cast<qsizetype>(items.size());
            QElapsedTimer clock;
            clock.start();
            const auto elapsedMs = [&clock] { return double(clock.nsecsElapsed()) / 1e6; };
            bool done = false;
            qsizetype inBatch = 0;
            double itemsMs = 0;
            database->transactionSyncedLater(MoneyLedger::settledAfter([&](Transaction &txn) {
                DownloadSearchHold::hold(txn);
                while (next < total && inBatch < options.maxBatchItems && budget.takesAnother(elapsedMs(), inBatch)) {
                    apply(txn, items.at(static_cast<size_t>(next)));
                    if (options.afterItem)
                        options.afterItem(next);
                    ++next;
                    ++inBatch;
                }
                itemsMs = elapsedMs();
                DownloadSearchHold::writeHeld(txn);
                done = next >= total;
                if (done && current())
                    OfflineDownloadStore::pageCommitted(txn, stream, page);
            }));
            unsynced = true;
            budget.finished(inBatch, itemsMs, elapsedMs());
            if (!done)
                learnedAfterCosts().insert(stream, *budget.afterCost());
            if (options.batchFinished)
                options.batchFinished(clock.elapsed());
            if (done) {
                finishPage();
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

QFuture<void> DownloadPageRunner::run(Database &database, const QString &stream, nlohmann::ordered_json page,
                                      const DownloadContext &context, ItemFunction apply, Options options)
{
    auto run = std::make_shared<PageRun>();
    run->database = &database;
    run->logSync = database.logSync();
    run->stream = stream;
    run->page = std::move(page);
    run->context = context;
    run->apply = std::move(apply);
    run->options = std::move(options);
    std::optional<DownloadBatchBudget::AfterCost> known;
    if (const auto learned = learnedAfterCosts().constFind(stream); learned != learnedAfterCosts().cend())
        known = *learned;
    run->budget = DownloadBatchBudget(run->options.batchMilliseconds, known);
    run->promise.start();
    QFuture<void> future = run->promise.future();
    if (!run->page.is_object() || !run->page.contains("items") || !run->page.at("items").is_array()) {
        run->promise.setException(
            std::make_exception_ptr(StateError(QStringLiteral("Invalid download response; local data retained"))));
        run->promise.finish();
        return future;
    }
    run->batch();
    return future;
}

} // namespace erp
