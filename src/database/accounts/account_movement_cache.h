#pragma once

#include "database/accounts/account_movement_store.h"

#include <QString>

#include <memory>

namespace erp {

class Database;

// A read-only connection of its own to the live file with an
// AccountMovementStore on it, kept between uses for the program's life: the
// accounts dashboard and the monthly requirement then bring its gathered money
// rows up to date instead of reading every record again. One user at a time
// holds it; a second one meanwhile gets a connection of its own.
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

    // False once forget() was called after this one was taken.
    bool isCurrent() const;
    const QString &path() const { return m_path; }
    Database &database() { return *m_database; }
    AccountMovementStore &store() { return m_store; }

private:
    AccountMovementCache(QString path, std::unique_ptr<Database> database, quint64 generation);

    QString m_path;
    std::unique_ptr<Database> m_database;
    AccountMovementStore m_store;
    quint64 m_generation;
};

} // namespace erp
