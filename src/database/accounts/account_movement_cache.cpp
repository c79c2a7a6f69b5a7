#include "database/accounts/account_movement_cache.h"

#include "database/sqlite/database.h"
#include "utils/all_branches.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QList>
#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QThread>

#include <utility>

namespace erp {

namespace {

// A stop repeats its interrupt this often: one that falls between two
// statements of a gathering is lost when the next one starts.
constexpr unsigned long kInterruptEveryMs = 5;

struct Waiter {
    QPointer<QObject> context;
    std::function<void()> retry;
};

struct Kept {
    Kept() = default;
    Kept(const Kept &) = delete;
    Kept &operator=(const Kept &) = delete;
    // A warm-up still running at exit is stopped, never left to a thread
    // object that is going away.
    ~Kept() { stopAndJoin(std::exchange(warmThread, nullptr)); }

    // Asks the warm-up to stop and waits for `thread`, interrupting its
    // connection until it has ended.
    void stopAndJoin(std::unique_ptr<QThread> thread)
    {
        if (!thread)
            return;
        {
            const QMutexLocker lock(&mutex);
            stopAsked = true;
        }
        while (!thread->wait(kInterruptEveryMs)) {
            const QMutexLocker lock(&mutex);
            if (warmStore)
                warmStore->interrupt();
        }
    }

    QMutex mutex;
    std::unique_ptr<AccountMovementCache> cache;
    quint64 generation = 0;
    // Caches of this generation handed out and not kept again, and readers
    // about to take one: no warm-up starts while there are any.
    int lent = 0;
    int claims = 0;
    // The warm-up: its thread until joined, whether it still gathers, its
    // connection while open, a stop asked, and the pages waiting for it.
    std::unique_ptr<QThread> warmThread;
    bool warming = false;
    bool stopAsked = false;
    AccountMovementShards *warmStore = nullptr;
    QList<Waiter> waiters;
    std::function<void()> hook;
};

Kept &kept()
{
    static Kept instance;
    return instance;
}

} // namespace

AccountMovementCache::AccountMovementCache(QString path, quint64 generation)
    : m_path(path), m_store(std::make_unique<AccountMovementShards>(path, AccountMovementShards::defaultCount())),
      m_generation(generation)
{}

AccountMovementCache::~AccountMovementCache()
{
    // One handed out and dropped without being kept no longer holds the slot.
    if (!m_lent)
        return;
    Kept &slot = kept();
    const QMutexLocker lock(&slot.mutex);
    if (m_generation == slot.generation)
        --slot.lent;
}

bool AccountMovementCache::canOpen(const Database &database)
{
    const QString path = database.path();
    return !path.isEmpty() && path != QLatin1String(":memory:") && QFileInfo::exists(path);
}

std::unique_ptr<AccountMovementCache> AccountMovementCache::take(const QString &path)
{
    std::unique_ptr<AccountMovementCache> other;
    quint64 generation = 0;
    Kept &slot = kept();
    {
        const QMutexLocker lock(&slot.mutex);
        if (slot.cache && slot.cache->m_path == path) {
            ++slot.lent;
            slot.cache->m_lent = true;
            return std::move(slot.cache);
        }
        other = std::move(slot.cache);
        generation = slot.generation;
    }
    // A kept one of another file closes outside the lock.
    other.reset();
    std::unique_ptr<AccountMovementCache> cache(new AccountMovementCache(path, generation));
    const QMutexLocker lock(&slot.mutex);
    if (generation == slot.generation) {
        ++slot.lent;
        cache->m_lent = true;
    }
    return cache;
}

void AccountMovementCache::keep(std::unique_ptr<AccountMovementCache> cache)
{
    if (!cache)
        return;
    std::unique_ptr<AccountMovementCache> dropped;
    Kept &slot = kept();
    const QMutexLocker lock(&slot.mutex);
    if (std::exchange(cache->m_lent, false) && cache->m_generation == slot.generation)
        --slot.lent;
    if (cache->m_generation != slot.generation) {
        dropped = std::move(cache);
        return;
    }
    dropped = std::move(slot.cache);
    slot.cache = std::move(cache);
}

void AccountMovementCache::forget()
{
    stopWarmUp();
    std::unique_ptr<AccountMovementCache> dropped;
    Kept &slot = kept();
    const QMutexLocker lock(&slot.mutex);
    ++slot.generation;
    slot.lent = 0;
    dropped = std::move(slot.cache);
}

bool AccountMovementCache::isCurrent() const
{
    Kept &slot = kept();
    const QMutexLocker lock(&slot.mutex);
    return m_generation == slot.generation;
}

bool AccountMovementCache::warmUp(const QString &path, const QString &developerBranch)
{
    if (!QCoreApplication::instance())
        return false;
    Kept &slot = kept();
    const QMutexLocker lock(&slot.mutex);
    if (slot.warmThread || slot.warming || slot.lent > 0 || slot.claims > 0 ||
        (slot.cache && slot.cache->m_path == path))
        return false;
    slot.warming = true;
    slot.stopAsked = false;
    const quint64 generation = slot.generation;
    slot.warmThread.reset(
        QThread::create([path, developerBranch, generation] { warm(path, developerBranch, generation); }));
    slot.warmThread->setObjectName(QStringLiteral("AccountMovementWarmUp"));
    // Only spare processor time: the window and the pages come first.
    slot.warmThread->start(QThread::IdlePriority);
    return true;
}

void AccountMovementCache::warm(const QString &path, const QString &developerBranch, quint64 generation)
{
    Kept &slot = kept();
    std::unique_ptr<AccountMovementCache> cache;
    bool gathered = false;
    try {
        cache.reset(new AccountMovementCache(path, generation));
        std::function<void()> hook;
        bool stopped = false;
        {
            const QMutexLocker lock(&slot.mutex);
            stopped = slot.stopAsked;
            if (!stopped) {
                slot.warmStore = &cache->store();
                hook = slot.hook;
            }
        }
        if (!stopped) {
            if (hook)
                hook();
            cache->store().refresh(developerBranch);
            cache->store().balances(AllBranches::kName);
            gathered = true;
        }
    } catch (const std::exception &) {
        // Stopped or failed: the first page gathers the rows itself and
        // shows what fails.
    }
    std::unique_ptr<AccountMovementCache> dropped;
    {
        const QMutexLocker lock(&slot.mutex);
        slot.warmStore = nullptr;
        slot.warming = false;
        if (gathered && !slot.stopAsked && generation == slot.generation) {
            dropped = std::move(slot.cache);
            slot.cache = std::move(cache);
        } else {
            dropped = std::move(cache);
        }
    }
    dropped.reset();
    if (QCoreApplication *application = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            application, [] { warmUpEnded(); }, Qt::QueuedConnection);
}

void AccountMovementCache::warmUpEnded()
{
    std::unique_ptr<QThread> thread;
    QList<Waiter> waiters;
    Kept &slot = kept();
    {
        const QMutexLocker lock(&slot.mutex);
        // A newer warm-up (after a stop) still runs: its own end follows.
        if (slot.warming)
            return;
        thread = std::move(slot.warmThread);
        waiters = std::exchange(slot.waiters, {});
    }
    if (thread)
        thread->wait();
    for (const Waiter &waiter : waiters) {
        if (waiter.context)
            waiter.retry();
    }
}

bool AccountMovementCache::isWarming()
{
    Kept &slot = kept();
    const QMutexLocker lock(&slot.mutex);
    return slot.warming;
}

bool AccountMovementCache::deferWhileWarming(QObject *context, std::function<void()> retry)
{
    Kept &slot = kept();
    const QMutexLocker lock(&slot.mutex);
    if (!slot.warming)
        return false;
    slot.waiters.append({QPointer<QObject>(context), std::move(retry)});
    // A page now waits for it: on a busy machine spare time alone may never
    // come, so the warm-up gathers as fast as the page itself would.
    if (slot.warmThread)
        slot.warmThread->setPriority(QThread::NormalPriority);
    if (slot.warmStore)
        slot.warmStore->raisePriority();
    return true;
}

void AccountMovementCache::stopWarmUp()
{
    Kept &slot = kept();
    std::unique_ptr<QThread> thread;
    {
        const QMutexLocker lock(&slot.mutex);
        thread = std::move(slot.warmThread);
    }
    slot.stopAndJoin(std::move(thread));
}

AccountMovementCache::Claim AccountMovementCache::claim()
{
    Kept &slot = kept();
    const QMutexLocker lock(&slot.mutex);
    ++slot.claims;
    return Claim(&slot, [](void *held) {
        Kept &claimed = *static_cast<Kept *>(held);
        const QMutexLocker release(&claimed.mutex);
        --claimed.claims;
    });
}

void AccountMovementCache::setWarmUpHook(std::function<void()> hook)
{
    Kept &slot = kept();
    const QMutexLocker lock(&slot.mutex);
    slot.hook = std::move(hook);
}

} // namespace erp
