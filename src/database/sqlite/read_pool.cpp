#include "database/sqlite/read_pool.h"

#include "database/sqlite/database.h"
#include "database/sqlite/statement.h"
#include "utils/erp_error.h"

#include <QCoreApplication>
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
    ReadPool::Done done;
    // Read and cleared only on the context's thread.
    QPointer<QObject> context;
    bool hasContext = false;
    // An object that outlives every read on the context's thread.
    QObject *receiver = nullptr;
    QString key;
    std::weak_ptr<ReadPool::Shared> pool;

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
    auto read = std::make_shared<ReadTicket::State>();
    read->job = std::move(job);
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
    read->pool = m_shared;
    {
        const std::lock_guard lock(m_shared->mutex);
        if (m_shared->newest.size() > 64)
            m_shared->newest.removeIf([](const auto &entry) { return entry.value().expired(); });
        if (!key.isEmpty()) {
            // Queued, running, or ended with its answer still on the way.
            std::weak_ptr<ReadTicket::State> &newest = m_shared->newest[key];
            if (const auto older = newest.lock())
                Shared::cancel(*older);
            newest = read;
        }
        m_shared->queue.push_back(read);
        if (static_cast<int>(m_shared->workers.size()) < m_shared->threads) {
            const std::shared_ptr<Shared> shared = m_shared;
            while (static_cast<int>(m_shared->workers.size()) < m_shared->threads)
                m_shared->workers.emplace_back([shared] { shared->work(); });
        }
    }
    m_shared->wake.notify_one();
    return ReadTicket(read);
}

void ReadPool::close()
{
    if (t_pool == m_shared.get())
        throw StateError(QStringLiteral("A read of the pool cannot close the pool."));
    std::vector<std::thread> workers;
    std::deque<std::shared_ptr<ReadTicket::State>> dropped;
    {
        const std::lock_guard lock(m_shared->mutex);
        m_shared->stopping = true;
        dropped.swap(m_shared->queue);
        for (const auto &read : m_shared->running)
            Shared::cancel(*read);
        workers.swap(m_shared->workers);
    }
    m_shared->wake.notify_all();
    for (const auto &read : dropped) {
        read->cancelled = true;
        Shared::finish(read);
    }
    for (std::thread &worker : workers)
        worker.join();
    const std::lock_guard lock(m_shared->mutex);
    m_shared->stopping = false;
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
    sqlite3_progress_handler(sqlite3_db_handle(probe.m_statement.get()), 1000, stopWhenCancelled, nullptr);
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
        if (!connection) {
            try {
                connection = Database::open(path, Database::OpenMode::OneThreadReadOnly);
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
            result = read->job(*connection);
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
        read->job = nullptr;
    }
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
    {
        const std::lock_guard lock(read->mutex);
        read->finished = true;
    }
    read->finishedChanged.notify_all();
}

} // namespace erp
