#pragma once

#include <QString>

#include <any>
#include <functional>
#include <memory>

class QObject;

namespace erp {

class Database;

// One read handed to a ReadPool: it can be cancelled, waited for and asked
// for its answer. Copies share the one read.
class ReadTicket {
public:
    ReadTicket() = default;

    bool isValid() const { return m_state != nullptr; }
    // Drops the read: a queued one never runs, a running one has its
    // statement stopped, and its `done` never runs. Safe from any thread.
    void cancel() const;
    bool isCancelled() const;
    // Ran to its end, failed, or was cancelled.
    bool isFinished() const;
    // Blocks until finished. Called from a job of the same pool for a read
    // still queued, it runs that read at once on the caller's connection.
    void wait() const;
    // After wait(): the answer (empty when the read failed or was cancelled)
    // and the failure's text.
    const std::any &result() const;
    QString error() const;

    struct State;

private:
    friend class ReadPool;
    explicit ReadTicket(std::shared_ptr<State> state) : m_state(std::move(state)) {}
    std::shared_ptr<State> m_state;
};

// A read the caller waits for before using its answer: dropped if the
// caller leaves first (a failure of its own part), so nothing runs on for it.
struct HeldRead {
    ReadTicket ticket;
    HeldRead() = default;
    explicit HeldRead(ReadTicket read) : ticket(std::move(read)) {}
    HeldRead(const HeldRead &) = delete;
    HeldRead &operator=(const HeldRead &) = delete;
    ~HeldRead() { ticket.cancel(); }
};

// The one place where reads run off the window's thread: a few threads, each
// with one read-only connection to the file, opened at its first read and
// kept until close(). Reads see every commit made before they start.
class ReadPool {
public:
    // What one read computes on a pool connection; it may throw.
    using Job = std::function<std::any(Database &connection)>;
    // The answer is empty when the read failed with `error`.
    using Done = std::function<void(const std::any &result, const QString &error)>;

    static constexpr int kDefaultThreads = 2;
    static constexpr int kMaxThreads = 3;

    explicit ReadPool(QString path, int threads = kDefaultThreads);
    // The process's one pool of the file at `path`, made on first ask; it
    // lives while someone holds it (the live file's owner does for the
    // session, each screen's read while it lives).
    static std::shared_ptr<ReadPool> shared(const QString &path);
    // close().
    ~ReadPool();
    ReadPool(const ReadPool &) = delete;
    ReadPool &operator=(const ReadPool &) = delete;

    const QString &path() const;
    int threadCount() const;

    // Queues a read. With a key, a read of the same key still queued or
    // running is cancelled first: only the newest answer of a screen is
    // wanted. With a context, `done` runs once on the context's thread when
    // the read ends, unless it was cancelled meanwhile or the context is gone.
    ReadTicket submit(Job job, QObject *context = nullptr, Done done = {}, const QString &key = {});

    // Work that reads through connections of its own (another file, or the
    // live file before it opens): it runs on a pool thread whose kept
    // connection is closed first, so the pool never holds more connections
    // than threads. Otherwise as submit.
    using OwnWork = std::function<std::any()>;
    ReadTicket submitOwn(OwnWork work, QObject *context = nullptr, Done done = {}, const QString &key = {});

    // Cancels every read, waits for the threads and closes the connections;
    // the next submit starts again.
    void close();

    // What the pool holds now: threads started and connections open.
    int threadsRunning() const;
    int connectionsOpen() const;
    // Reads of every pool of the process queued or running now, their
    // answers not yet posted: none means every answer is on its way.
    static int readsInFlight();
    // Whether the caller runs a job of any pool.
    static bool onPoolThread();
    // Whether the job running on this thread was cancelled: a statement
    // running when the cancel came is stopped, and a job of many statements
    // asks this between them.
    static bool cancelled();

    struct Shared;

private:
    // Has every statement of the connection ask, as it runs, whether the
    // job of this thread was cancelled: a cancel that comes between two
    // statements stops the next one as well.
    static void watchCancel(Database &connection);
    friend struct Shared;
    std::shared_ptr<Shared> m_shared;
};

} // namespace erp
