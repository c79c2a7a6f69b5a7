#include "database/accounts/account_movement_cache.h"

#include "database/sqlite/database.h"

#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

namespace erp {

namespace {

struct Kept {
    QMutex mutex;
    std::unique_ptr<AccountMovementCache> cache;
    quint64 generation = 0;
};

Kept &kept()
{
    static Kept instance;
    return instance;
}

} // namespace

AccountMovementCache::AccountMovementCache(QString path, std::unique_ptr<Database> database, quint64 generation)
    : m_path(std::move(path)), m_database(std::move(database)), m_store(*m_database), m_generation(generation)
{}

AccountMovementCache::~AccountMovementCache() = default;

bool AccountMovementCache::canOpen(const Database &database)
{
    const QString path = database.path();
    return !path.isEmpty() && path != QLatin1String(":memory:") && QFileInfo::exists(path);
}

std::unique_ptr<AccountMovementCache> AccountMovementCache::take(const QString &path)
{
    std::unique_ptr<AccountMovementCache> other;
    quint64 generation = 0;
    {
        Kept &slot = kept();
        const QMutexLocker lock(&slot.mutex);
        if (slot.cache && slot.cache->m_path == path)
            return std::move(slot.cache);
        other = std::move(slot.cache);
        generation = slot.generation;
    }
    // A kept one of another file closes outside the lock.
    other.reset();
    return std::unique_ptr<AccountMovementCache>(
        new AccountMovementCache(path, Database::open(path, Database::OpenMode::ReadOnly), generation));
}

void AccountMovementCache::keep(std::unique_ptr<AccountMovementCache> cache)
{
    if (!cache)
        return;
    std::unique_ptr<AccountMovementCache> dropped;
    Kept &slot = kept();
    const QMutexLocker lock(&slot.mutex);
    if (cache->m_generation != slot.generation) {
        dropped = std::move(cache);
        return;
    }
    dropped = std::move(slot.cache);
    slot.cache = std::move(cache);
}

void AccountMovementCache::forget()
{
    std::unique_ptr<AccountMovementCache> dropped;
    Kept &slot = kept();
    const QMutexLocker lock(&slot.mutex);
    ++slot.generation;
    dropped = std::move(slot.cache);
}

bool AccountMovementCache::isCurrent() const
{
    Kept &slot = kept();
    const QMutexLocker lock(&slot.mutex);
    return m_generation == slot.generation;
}

} // namespace erp
