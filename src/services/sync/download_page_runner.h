#pragma once

#include "services/sync/download_context.h"

#include <QFuture>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <functional>

namespace erp {

class Database;
class Transaction;

// Applies the items of one download page in batches on the window's thread,
// where every write runs: one transaction per batch, kept short so the window
// stays responsive, with a return to the event loop and a still-current check
// between batches. The stream's cursor moves inside the last batch's
// transaction, and only while the cycle is still current, so a page is
// either wholly recorded as read or read again.
class DownloadPageRunner {
public:
    // Applies one item inside the batch transaction. It records its own
    // refusals; whatever it throws rolls the batch back and ends the cycle.
    using ItemFunction = std::function<void(Transaction &, const nlohmann::ordered_json &item)>;

    struct Options {
        // A batch takes no further item once it has run this long.
        int batchMilliseconds = 20;
        int maxBatchItems = 1000;
        // Called inside the batch after each applied item with its index.
        std::function<void(qsizetype)> afterItem;
        // Called after each committed batch with how long it ran.
        std::function<void(qint64 milliseconds)> batchFinished;
    };

    // The future completes on the calling thread: normally when the page is
    // done or the cycle stopped being current, with the failure otherwise.
    // The page is kept, not copied (a page of a thousand sales took several
    // milliseconds to copy on the window's thread).
    static QFuture<void> run(Database &database, const QString &stream, nlohmann::ordered_json page,
                             const DownloadContext &context, ItemFunction apply, Options options);
    static QFuture<void> run(Database &database, const QString &stream, nlohmann::ordered_json page,
                             const DownloadContext &context, ItemFunction apply)
    {
        return run(database, stream, std::move(page), context, std::move(apply), Options());
    }
};

} // namespace erp
