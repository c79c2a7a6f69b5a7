#include "database/sqlite/parallel_snapshot_read.h"

#include <QFileInfo>

#include <future>
#include <latch>

namespace erp {

namespace {

// Runs `work` in a read transaction on a read-only connection of this
// thread's own, counting `pinned` down once the transaction has fixed the
// point in time it reads at (or has failed before).
void onOwnConnection(const QString &path, std::latch &pinned, const std::function<void(Transaction &)> &work)
{
    bool counted = false;
    try {
        const std::unique_ptr<Database> own = Database::open(path, Database::OpenMode::OneThreadReadOnly);
        // Each part walks its pages once: a small page cache is enough.
        own->scalar(QStringLiteral("PRAGMA cache_size = -4096"));
        own->transaction(
            [&](Transaction &txn) {
                txn.scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_schema"));
                counted = true;
                pinned.count_down();
                work(txn);
            },
            Database::TransactionMode::Deferred);
    } catch (...) {
        if (!counted)
            pinned.count_down();
        throw;
    }
}

} // namespace

bool ParallelSnapshotRead::possible(const Database &database)
{
    const QString &path = database.path();
    return !path.isEmpty() && path != QLatin1String(":memory:") && QFileInfo::exists(path) && !database.inTransaction();
}

bool ParallelSnapshotRead::run(const Database &database, const std::vector<Work> &works,
                               const std::function<void()> &meanwhile)
{
    const QString path = database.path();
    // Every commit by another connection changes the data version: when it
    // reads the same before the works begin and after all have fixed their
    // point in time, they read one and the same file.
    const QString dataVersion = QStringLiteral("PRAGMA data_version");
    const QVariant before = database.scalar(dataVersion);
    const auto parts = std::ptrdiff_t(works.size());
    std::latch pinned(parts);
    std::vector<std::future<void>> others;
    try {
        for (const Work &work : works)
            others.push_back(
                std::async(std::launch::async, [&pinned, path, &work] { onOwnConnection(path, pinned, work); }));
    } catch (...) {
        // A work that never started never counts itself down.
        pinned.count_down(parts - std::ptrdiff_t(others.size()));
        throw;
    }
    std::exception_ptr failure;
    bool unchanged = false;
    try {
        pinned.wait();
        unchanged = database.scalar(dataVersion) == before;
        if (meanwhile)
            meanwhile();
    } catch (...) {
        failure = std::current_exception();
    }
    for (std::future<void> &other : others) {
        try {
            other.get();
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
    return unchanged;
}

} // namespace erp
