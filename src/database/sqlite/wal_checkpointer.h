#pragma once

#include <QString>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

struct sqlite3;

namespace erp::detail {

// Copies a database's write-ahead log into the file on a thread and a
// connection of its own, in place of SQLite's automatic checkpoint, which
// runs inside whichever commit finds the log long: on the window's thread
// that copy and its sync froze the window for hundreds of milliseconds.
// Commits stay exactly as durable (each is synced into the log before it
// returns); the copy only lets the log start over.
class WalCheckpointer {
public:
    // Opens the second connection; throws DatabaseError when it cannot.
    WalCheckpointer(const QString &path, int pagesBetweenCheckpoints);
    // Finishes the copy under way, if any, and closes the connection.
    ~WalCheckpointer();
    WalCheckpointer(const WalCheckpointer &) = delete;
    WalCheckpointer &operator=(const WalCheckpointer &) = delete;

    // Hooks the writer's connection: its commits ask for a copy once the
    // log holds the given number of pages, and never copy it themselves.
    void attach(sqlite3 *writer);
    static void detach(sqlite3 *writer);

    // Copies asked for, and copies finished since the last ask (equal when
    // none is waiting or running).
    struct Progress {
        std::uint64_t requested = 0;
        std::uint64_t finished = 0;
    };
    Progress progress() const;

private:
    static int onCommit(void *self, sqlite3 *writer, const char *schema, int pages);
    void request();
    void run();

    sqlite3 *m_db = nullptr;
    int m_pages;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    Progress m_progress;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace erp::detail
