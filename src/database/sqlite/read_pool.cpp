#include "database/sqlite/read_pool.h"

#include "database/sqlite/database.h"
#include "database/sqlite/statement.h"
#include "utils/erp_error.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <sqlite3.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace erp {

struct ReadTicket::State {
    ReadPool::Job job;
    // Set instead of job for work on connections of its own.
    ReadPool::OwnWork ownWork;
    ReadPool::Done done;
    // Read and cleared only on the context's thread.
    QPointer<QObject> context;
    bool hasContext = false;
    // An object that outlives every read on the context's thread.
    QObject *receiver = nullptr;
    QString key;
    std::weak_ptr<ReadPool::Shared> pool;

    bool ownConnection = false;
    std::atomic<bool> cancelled{false};
    std::mutex mutex;
    // The connection while the job runs on it, for an interrupt.
    Database *connection = nullptr;
    std::condition_variable finishedChanged;
    bool started = false;
    bool ending = false;
    bool finished = false;
    std::any result;
    QString error;
};

struct ReadPool::Shared : std::enable_shared_from_this<ReadPool::Shared> {
    QString path;
    int threads = kDefaultThreads;

    mutable std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::shared_ptr<ReadTicket::State>> queue;
    // Reads a thread runs now, stopped by close().
    std::vector<std::shared_ptr<ReadTicket::State>> running;
    // The newest read of each key.
    QHash<QString, std::weak_ptr<ReadTicket::State>> newest;
    std::vector<std::thread> workers;
    int connections = 0;
    bool stopping = false;

    ReadTicket submit(Job job, OwnWork ownWork, QObject *context, Done done, const QString &key);
    void work();
    void runOn(Database *connection, const std::shared_ptr<ReadTicket::State> &read);
    static void finish(const std::shared_ptr<ReadTicket::State> &read);
    static void cancel(ReadTicket::State &read);
};

namespace {

// The pool and connection of the job running on this thread, if any.
thread_local ReadPool::Shared *t_pool = nullptr;
thread_local Database *t_connection = nullptr;
thread_local const std::atomic<bool> *t_cancelled = nullptr;
// Reads of every pool of the process that were queued and have not ended.
std::atomic<int> g_readsInFlight{0};

int stopWhenCancelled(void *)
{
    return t_cancelled && t_cancelled->load(std::memory_order_relaxed) ? 1 : 0;
}

} // namespace

void ReadTicket::cancel() const
{
    if (m_state)
        ReadPool::Shared::cancel(*m_state);
}

bool ReadTicket::isCancelled() const
{
    return m_state && m_state->cancelled;
}

bool ReadTicket::isFinished() const
{
    if (!m_state)
        return true;
    const std::lock_guard lock(m_state->mutex);
    return m_state->finished;
}

void ReadTicket::wait() const
{
    if (!m_state)
        return;
    if (t_pool && t_connection) {
        // A job that waits for a read queued behind it on the same pool
        // would wait for ever when every thread does so: it runs the read
        // itself instead.
        const std::shared_ptr<ReadPool::Shared> pool = m_state->pool.lock();
        if (pool.get() == t_pool) {
            bool take = false;
            {
                const std::lock_guard lock(pool->mutex);
                const auto it = std::find(pool->queue.begin(), pool->queue.end(), m_state);
                if (it != pool->queue.end()) {
                    pool->queue.erase(it);
                    take = true;
                }
            }
            if (take)
                pool->runOn(t_connection, m_state);
        }
    }
    std::unique_lock lock(m_state->mutex);
    m_state->finishedChanged.wait(lock, [this] { return m_state->finished; });
}

const std::any &ReadTicket::result() const
{
    static const std::any none;
    if (!m_state)
        return none;
    const std::lock_guard lock(m_state->mutex);
    return m_state->finished ? m_state->result : none;
}

QString ReadTicket::error() const
{
    if (!m_state)
        return {};
    const std::lock_guard lock(m_state->mutex);
    return m_state->error;
}

ReadPool::ReadPool(QString path, int threads) : m_shared(std::make_shared<Shared>())
{
    m_shared->path = std::move(path);
    m_shared->threads = std::clamp(threads, 1, kMaxThreads);
}

ReadPool::~ReadPool()
{
    close();
}

std::shared_ptr<ReadPool> ReadPool::shared(const QString &path)
{
    static std::mutex mutex;
    static QHash<QString, std::weak_ptr<ReadPool>> pools;
    const QString file = QFileInfo(path).absoluteFilePath();
    const std::lock_guard lock(mutex);
    pools.removeIf([](const auto &entry) { return entry.value().expired(); });
    std::weak_ptr<ReadPool> &known = pools[file];
    std::shared_ptr<ReadPool> pool = known.lock();
    if (!pool) {
        pool = std::make_shared<ReadPool>(path);
        known = pool;
    }
    return pool;
}

const QString &ReadPool::path() const
{
    return m_shared->path;
}

int ReadPool::threadCount() const
{
    return m_shared->threads;
}

ReadTicket ReadPool::submit(Job job, QObject *context, Done done, const QString &key)
{
    return m_shared->submit(std::move(job), {}, context, std::move(done), key);
}

ReadTicket ReadPool::Shared::submit(Job job, OwnWork ownWork, QObject *context, Done done, const QString &key)
{
    auto read = std::make_shared<ReadTicket::State>();
    read->ownConnection = ownWork != nullptr;
    read->job = std::move(job);
    read->ownWork = std::move(ownWork);
    read->done = std::move(done);
    read->context = context;
    read->hasContext = context != nullptr;
    if (context) {
        QCoreApplication *const application = QCoreApplication::instance();
        if (!application || context->thread() != application->thread())
            throw StateError(QStringLiteral("A read's answer goes only to an object of the window's thread."));
        read->receiver = application;
    }
    read->key = key;
    read->pool = weak_from_this();
    g_readsInFlight.fetch_add(1);
    {
        const std::lock_guard lock(mutex);
        if (newest.size() > 64)
            newest.removeIf([](const auto &entry) { return entry.value().expired(); });
        if (!key.isEmpty()) {
            // Queued, running, or ended with its answer still on the way.
            std::weak_ptr<ReadTicket::State> &latest = newest[key];
            if (const auto older = latest.lock())
                Shared::cancel(*older);
            latest = read;
        }
        queue.push_back(read);
        if (static_cast<int>(workers.size()) < threads) {
            const std::shared_ptr<Shared> shared = shared_from_this();
            while (static_cast<int>(workers.size()) < threads)
                workers.emplace_back([shared] { shared->work(); });
        }
    }
    wake.notify_one();
    return ReadTicket(read);
}

ReadTicket ReadPool::submitOwn(OwnWork work, QObject *context, Done done, const QString &key)
{
    return m_shared->submit({}, std::move(work), context, std::move(done), key);
}

void ReadPool::close()
{
    // From a read of this pool (its last owner let go inside a job) the
    // threads are told to stop and left to end by themselves: a thread
    // cannot wait for itself. They hold what they use.
    std::vector<std::thread> workers;
    std::deque<std::shared_ptr<ReadTicket::State>> dropped;
    {
        const std::lock_guard lock(m_shared->mutex);
        m_shared->stopping = true;
        dropped.swap(m_shared->queue);
        // A read that has ended keeps its answer: it may be the one whose
        // end let go of this pool.
        for (const auto &read : m_shared->running) {
            bool ended = false;
            {
                const std::lock_guard readLock(read->mutex);
                ended = read->ending;
            }
            if (!ended)
                Shared::cancel(*read);
        }
        workers.swap(m_shared->workers);
    }
    m_shared->wake.notify_all();
    for (const auto &read : dropped) {
        read->cancelled = true;
        Shared::finish(read);
    }
    const bool fromOwnThread = std::any_of(workers.begin(), workers.end(), [](const std::thread &worker) {
        return worker.get_id() == std::this_thread::get_id();
    });
    for (std::thread &worker : workers) {
        if (fromOwnThread)
            worker.detach();
        else
            worker.join();
    }
    if (fromOwnThread)
        return;
    const std::lock_guard lock(m_shared->mutex);
    m_shared->stopping = false;
}

int ReadPool::readsInFlight()
{
    return g_readsInFlight.load();
}

int ReadPool::threadsRunning() const
{
    const std::lock_guard lock(m_shared->mutex);
    return static_cast<int>(m_shared->workers.size());
}

int ReadPool::connectionsOpen() const
{
    const std::lock_guard lock(m_shared->mutex);
    return m_shared->connections;
}

bool ReadPool::onPoolThread()
{
    return t_pool != nullptr;
}

void ReadPool::watchCancel(Database &connection)
{
    const Statement probe(connection, QStringLiteral("SELECT 1"));
    sqlite3_progress_handler(sqlite3_db_handle(probe.handle()), 1000, stopWhenCancelled, nullptr);
}

bool ReadPool::cancelled()
{
    return t_cancelled && t_cancelled->load();
}

void ReadPool::Shared::work()
{
    std::unique_ptr<Database> connection;
    for (;;) {
        std::shared_ptr<ReadTicket::State> read;
        {
            std::unique_lock lock(mutex);
            wake.wait(lock, [this] { return stopping || !queue.empty(); });
            if (stopping)
                break;
            read = queue.front();
            queue.pop_front();
            if (read->cancelled) {
                lock.unlock();
                finish(read);
                continue;
            }
            running.push_back(read);
        }
        if (read->ownConnection) {
            if (connection) {
                connection.reset();
                const std::lock_guard lock(mutex);
                --connections;
            }
            Database *none = nullptr;
            runOn(none, read);
            const std::lock_guard lock(mutex);
            running.erase(std::remove(running.begin(), running.end(), read), running.end());
            continue;
        }
        if (!connection) {
            try {
                connection = Database::open(path, Database::OpenMode::OneThreadReadOnly);
                // The reads of screens take kept figures and pages of rows;
                // a pool connection keeps less cached than the program's
                // own, each of which would otherwise hold 32 MiB for good.
                connection->scalar(QStringLiteral("PRAGMA cache_size = -8192"));
                ReadPool::watchCancel(*connection);
                const std::lock_guard lock(mutex);
                ++connections;
            } catch (const std::exception &failure) {
                const std::lock_guard lock(read->mutex);
                read->error = QString::fromUtf8(failure.what());
            }
        }
        if (connection)
            runOn(connection.get(), read);
        else
            finish(read);
        const std::lock_guard lock(mutex);
        running.erase(std::remove(running.begin(), running.end(), read), running.end());
    }
    if (connection) {
        connection.reset();
        const std::lock_guard lock(mutex);
        --connections;
    }
}

void ReadPool::Shared::runOn(Database *connection, const std::shared_ptr<ReadTicket::State> &read)
{
    {
        const std::lock_guard lock(read->mutex);
        read->started = true;
    }
    ReadPool::Shared *const outerPool = t_pool;
    Database *const outerConnection = t_connection;
    const std::atomic<bool> *const outerCancelled = t_cancelled;
    t_pool = this;
    t_connection = connection;
    t_cancelled = &read->cancelled;
    std::any result;
    QString error;
    {
        const std::lock_guard lock(read->mutex);
        read->connection = connection;
    }
    if (!read->cancelled) {
        try {
            result = read->ownConnection ? read->ownWork() : read->job(*connection);
        } catch (const std::exception &failure) {
            error = QString::fromUtf8(failure.what());
        }
    }
    {
        const std::lock_guard lock(read->mutex);
        read->connection = nullptr;
    }
    t_pool = outerPool;
    t_connection = outerConnection;
    t_cancelled = outerCancelled;
    {
        const std::lock_guard lock(read->mutex);
        read->result = std::move(result);
        read->error = error;
    }
    finish(read);
}

void ReadPool::Shared::cancel(ReadTicket::State &read)
{
    read.cancelled = true;
    // Only while the job runs: the interrupt stops the statement running
    // now, and a later statement's start forgets it.
    const std::lock_guard lock(read.mutex);
    if (read.connection)
        read.connection->interrupt();
}

void ReadPool::Shared::finish(const std::shared_ptr<ReadTicket::State> &read)
{
    {
        const std::lock_guard lock(read->mutex);
        if (read->ending)
            return;
        read->ending = true;
    }
    // Counted down after the answer is posted: whoever sees no read in
    // flight finds every answer already in its event queue.
    const struct CountDown {
        ~CountDown() { g_readsInFlight.fetch_sub(1); }
    } countDown;
    // The answer is posted before the read counts as finished, so a waiter
    // finds it in its event queue.
    if (read->hasContext && read->done && !read->cancelled && read->receiver) {
        // The context may go while this thread posts; the application object
        // lives on its thread for the whole run, and there the context is
        // looked at again. Cancelled after the answer was posted counts too:
        // the newer read was asked for on that thread.
        QMetaObject::invokeMethod(
            read->receiver,
            [read] {
                if (read->cancelled || !read->context)
                    return;
                const ReadPool::Done done = std::move(read->done);
                read->done = nullptr;
                done(read->result, read->error);
            },
            Qt::QueuedConnection);
    }
    // Let go last: what a job holds may be the last hold on this pool.
    ReadPool::Job job;
    ReadPool::OwnWork ownWork;
    {
        const std::lock_guard lock(read->mutex);
        read->finished = true;
        job = std::move(read->job);
        ownWork = std::move(read->ownWork);
    }
    read->finishedChanged.notify_all();
}

} // namespace erp
