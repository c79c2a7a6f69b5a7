#include "database/sqlite/snapshot_parts.h"

#include "database/sqlite/transaction.h"

#include <QFileInfo>

#include <exception>
#include <future>
#include <latch>

namespace erp {

namespace {

const QString kDataVersion = QStringLiteral("PRAGMA data_version");

} // namespace

SnapshotParts::SnapshotParts(const Database &database, std::function<void(Database &)> prepare)
    : m_database(database), m_prepare(std::move(prepare))
{
    // Every commit by another connection changes it.
    if (available())
        m_before = m_database.scalar(kDataVersion);
}

bool SnapshotParts::available() const
{
    const QString &path = m_database.path();
    return !path.isEmpty() && path != QLatin1String(":memory:") && QFileInfo::exists(path) &&
           !m_database.inTransaction();
}

bool SnapshotParts::run(const std::vector<Part> &parts) const
{
    if (parts.empty())
        return true;
    const QString path = m_database.path();
    const auto size = std::ptrdiff_t(parts.size());
    std::latch pinned(size);
    bool unchanged = false;
    // Counts `pinned` down once its transaction has fixed the point in time
    // it reads at (or has failed before); the first part then waits for the
    // others and compares the version.
    const auto onOwnConnection = [&](const Part &part, bool first) {
        bool counted = false;
        try {
            const std::unique_ptr<Database> own = Database::open(path, Database::OpenMode::OneThreadReadOnly);
            // Each part walks its pages once: a small page cache is enough.
            own->scalar(QStringLiteral("PRAGMA cache_size = -4096"));
            if (m_prepare)
                m_prepare(*own);
            own->transaction(
                [&](Transaction &txn) {
                    txn.scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_schema"));
                    counted = true;
                    pinned.count_down();
                    if (first) {
                        pinned.wait();
                        unchanged = m_database.scalar(kDataVersion) == m_before;
                    }
                    part(*own);
                },
                Database::TransactionMode::Deferred);
        } catch (...) {
            if (!counted)
                pinned.count_down();
            throw;
        }
    };
    std::vector<std::future<void>> others;
    others.reserve(parts.size());
    std::exception_ptr failure;
    try {
        for (std::size_t i = 1; i < parts.size(); ++i)
            others.push_back(std::async(std::launch::async, onOwnConnection, std::cref(parts[i]), false));
    } catch (...) {
        // A part that never started never counts itself down.
        pinned.count_down(size - 1 - std::ptrdiff_t(others.size()));
        failure = std::current_exception();
    }
    if (!failure) {
        try {
            onOwnConnection(parts.front(), true);
        } catch (...) {
            failure = std::current_exception();
        }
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

void SnapshotParts::runOn(Database &database, const std::vector<Part> &parts)
{
    // Inside the caller's transaction its point in time holds already.
    if (database.inTransaction()) {
        for (const Part &part : parts)
            part(database);
        return;
    }
    database.transaction(
        [&](Transaction &) {
            for (const Part &part : parts)
                part(database);
        },
        Database::TransactionMode::Deferred);
}

} // namespace erp
