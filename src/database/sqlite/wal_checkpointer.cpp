#include "database/sqlite/wal_checkpointer.h"

#include "utils/erp_error.h"

#include <sqlite3.h>

#include <utility>

namespace erp::detail {

namespace {

// Whether a new connection of this SQLite starts at FULL in both journal
// modes (its default unless it was built otherwise).
bool syncsFullyByDefault()
{
    static const bool full = [] {
        for (const char *lower : {"DEFAULT_SYNCHRONOUS=0", "DEFAULT_SYNCHRONOUS=1", "DEFAULT_WAL_SYNCHRONOUS=0",
                                  "DEFAULT_WAL_SYNCHRONOUS=1"}) {
            if (sqlite3_compileoption_used(lower))
                return false;
        }
        return true;
    }();
    return full;
}

// Never creates the file: it copies into the one the writer has open.
sqlite3 *openCopier(const QByteArray &path)
{
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close_v2(db);
        throw DatabaseError(message + QStringLiteral(" (") + QString::fromUtf8(path) + QLatin1Char(')'), rc);
    }
    // A connection reads the file's header, and so finds its log, only at its
    // first statement: without one the copy below does nothing. This pragma
    // reads the header alone, where any other would read the whole schema
    // (its triggers above all), which cost this thread most of its time in a
    // busy download, on cores the window's thread needs.
    sqlite3_exec(db, "PRAGMA data_version", nullptr, nullptr, nullptr);
    // The copied pages are synced into the file before the log may be
    // reused: set only where SQLite was built to sync less by default, since
    // setting it reads the schema.
    if (!syncsFullyByDefault())
        sqlite3_exec(db, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
    return db;
}

} // namespace

WalCheckpointer::WalCheckpointer(const QString &path, int pagesBetweenCheckpoints) : m_pages(pagesBetweenCheckpoints)
{
    // Opened once here to fail early, then only for each copy: between
    // copies the file is the writer's alone, so it may change its journal
    // mode.
    const QByteArray file = path.toUtf8();
    sqlite3_close_v2(openCopier(file));
    m_thread = std::thread([this, path = file] {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_stopping || m_progress.finished < m_progress.requested; });
            if (m_stopping)
                return;
            // Asks that arrive during the copy are served by the next one.
            const std::uint64_t serving = m_progress.requested;
            lock.unlock();
            // Passive: readers and the writer go on meanwhile; what a reader
            // still needs is copied by a later round. A failure leaves the log
            // as it was, still complete, and the next ask tries again.
            try {
                m_db = openCopier(path);
                sqlite3_wal_checkpoint_v2(m_db, "main", SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
            } catch (const DatabaseError &) {
                // As a failed copy: the log stays complete for the next one.
            }
            sqlite3_close_v2(std::exchange(m_db, nullptr));
            lock.lock();
            m_progress.finished = serving;
        }
    });
}

WalCheckpointer::~WalCheckpointer()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
    sqlite3_close_v2(m_db);
}

void WalCheckpointer::attach(sqlite3 *writer)
{
    sqlite3_wal_hook(writer, &WalCheckpointer::onCommit, this);
}

void WalCheckpointer::detach(sqlite3 *writer)
{
    sqlite3_wal_hook(writer, nullptr, nullptr);
}

WalCheckpointer::Progress WalCheckpointer::progress() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_progress;
}

int WalCheckpointer::onCommit(void *self, sqlite3 *, const char *, int pages)
{
    auto *checkpointer = static_cast<WalCheckpointer *>(self);
    if (pages >= checkpointer->m_pages)
        checkpointer->request();
    return SQLITE_OK;
}

void WalCheckpointer::request()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_progress.requested;
    }
    m_wake.notify_one();
}

} // namespace erp::detail
