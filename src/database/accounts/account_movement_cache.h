#pragma once

#include "database/accounts/account_movement_shards.h"

#include <QString>

#include <functional>
#include <memory>

class QObject;

namespace erp {

class Database;

// Read-only connections of its own to the live file with the money rows
// gathered on them (AccountMovementShards), kept between uses for the
// program's life: the
// accounts dashboard and the monthly requirement then bring its gathered money
// rows up to date instead of reading every record again. One user at a time
// holds it; a second one meanwhile gets a connection of its own. After sign-in
// a warm-up may gather the rows on a worker before any page asks; pages wait
// for it instead of gathering the same rows a second time.
class AccountMovementCache {
public:
    ~AccountMovementCache();
    AccountMovementCache(const AccountMovementCache &) = delete;
    AccountMovementCache &operator=(const AccountMovementCache &) = delete;

    // Whether `database` is a file a second connection can open.
    static bool canOpen(const Database &database);
    // The one kept for the file at `path`, else a new one on it (throws when
    // the file cannot be opened). The caller holds it until it hands it back.
    static std::unique_ptr<AccountMovementCache> take(const QString &path);
    // Keeps `cache` for the next take(), unless the file was closed since it
    // was taken.
    static void keep(std::unique_ptr<AccountMovementCache> cache);
    // The live file is closed (a restore may replace it): nothing gathered
    // before is kept or used again.
    static void forget();

    // -- the warm-up after sign-in
    // Starts gathering the rows of the file at `path` (and its balances) on a
    // worker thread of idle priority with a connection of its own, then keeps
    // them for the first page. Nothing starts while rows of that file are
    // kept, a page holds or claims the cache, or a warm-up runs; nor without
    // an application object. Answers whether one started.
    static bool warmUp(const QString &path, const QString &developerBranch);
    static bool isWarming();
    // While a warm-up runs: `retry` runs on the application's thread once it
    // has ended (not when `context`, of that thread, is gone first) and the
    // answer is true; the warm-up goes on at normal priority. Otherwise
    // false, and nothing runs.
    static bool deferWhileWarming(QObject *context, std::function<void()> retry);
    // Interrupts a running warm-up and waits for its thread; nothing it
    // gathered is kept. forget() does this first.
    static void stopWarmUp();
    // Held by a reader that will take() the cache on a worker soon: no
    // warm-up starts meanwhile.
    using Claim = std::shared_ptr<void>;
    static Claim claim();
    // Runs on the warm-up's thread once its connection is open, before it
    // gathers; lets a test hold a warm-up halfway.
    static void setWarmUpHook(std::function<void()> hook);

    // False once forget() was called after this one was taken.
    bool isCurrent() const;
    const QString &path() const { return m_path; }
    AccountMovementShards &store() { return *m_store; }

private:
    AccountMovementCache(QString path, quint64 generation);
    // The warm-up's thread: gathers, then keeps what it gathered unless stopped.
    static void warm(const QString &path, const QString &developerBranch, quint64 generation);
    // Back on the application's thread after a warm-up: joins its thread and
    // runs the pages that waited.
    static void warmUpEnded();

    QString m_path;
    std::unique_ptr<AccountMovementShards> m_store;
    quint64 m_generation;
    // Handed out by take() or the warm-up and not yet kept again.
    bool m_lent = false;
};

} // namespace erp
