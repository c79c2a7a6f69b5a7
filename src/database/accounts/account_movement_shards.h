#pragma once

#include "database/accounts/account_movement_store.h"

#include <QDate>
#include <QMutex>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QThread;

namespace erp {

class Database;

// The accounts money rows of one file gathered by several AccountMovementStores
// at once, each its share of the rows on a read-only connection of its own,
// and answered as one store: balances and totals add up, pages are merged in
// the list's order. A refresh runs the stores side by side and keeps what
// they gathered only when they read the file at one point in time.
class AccountMovementShards {
public:
    // `count` read-only connections to the file at `path` (throws when one
    // cannot be opened).
    AccountMovementShards(const QString &path, int count);
    // One store on `database`, which stays the caller's (a file without a
    // path, read where it is).
    explicit AccountMovementShards(Database &database);
    ~AccountMovementShards();
    AccountMovementShards(const AccountMovementShards &) = delete;
    AccountMovementShards &operator=(const AccountMovementShards &) = delete;

    // How many shares a gathering on this machine uses: one per processor,
    // at most twelve (more gain nothing: the connections then wait on each
    // other).
    static int defaultCount();

    // Every store brought up to date (AccountMovementStore::refresh), side
    // by side; read again while another connection wrote meanwhile.
    void refresh(const QString &developerBranch);
    AccountMovementStore::Balances balances(const QString &branch) const;
    AccountMovementStore::Balances currentBalances(const QString &branch, const QString &developerBranch);
    AccountMovementStore::Totals periodTotals(const QString &branch, const QString &period, const QDate &today) const;
    Rows movementPage(const QString &branch, const QString &period, const QDate &today, qint64 offset,
                      qint64 limit) const;

    // Stops a refresh running on any connection; callable from any thread.
    void interrupt();
    // A refresh running at idle priority goes on at normal priority
    // (callable from any thread).
    void raisePriority();

    int count() const { return static_cast<int>(m_stores.size()); }
    // The rows gathered, or -1 before a gathering.
    qint64 gatheredRows() const;
    // The connections' temporary stores, in bytes.
    qint64 temporaryBytes() const;

private:
    // Whether the stores' last gatherings read one state of the file, given
    // the first connection's data version before they started.
    bool readOneState(qint64 versionBefore) const;
    // Runs `read` on every store, side by side, each on its own connection;
    // rethrows the first failure once all have ended.
    void eachStore(const std::function<void(size_t, const AccountMovementStore &)> &read) const;
    // Opens the connection of store `index` unless open, and makes its store.
    void openStore(size_t index);

    QString m_path;
    QHash<QString, qint64> m_lastIds;
    std::vector<std::unique_ptr<Database>> m_owned;
    std::vector<Database *> m_databases;
    std::vector<std::unique_ptr<AccountMovementStore>> m_stores;
    // Guards the threads of a running refresh (raisePriority()) and the
    // connections opened on them (interrupt()).
    QMutex m_threadsMutex;
    std::vector<QThread *> m_threads;
    bool m_raised = false;
};

} // namespace erp
