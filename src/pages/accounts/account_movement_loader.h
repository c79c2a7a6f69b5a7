#pragma once

#include "database/accounts/account_movement_cache.h"
#include "database/accounts/account_movement_store.h"

#include <QDate>
#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <memory>

class QThread;

namespace erp {

class Database;

// Gathers the accounts movement list on a read-only connection of its own
// (the program's kept AccountMovementCache), on a worker thread, so the window
// keeps answering while money records are read; the rows gathered by an
// earlier dashboard are only brought up to date. The gathered rows stay on
// that connection: once a gathering has ended, store() answers period totals
// and pages from them on the window's thread. A file without a path (a test's
// in-memory one) is gathered at once on the live connection instead.
class AccountMovementLoader : public QObject {
    Q_OBJECT

public:
    struct Figures {
        AccountMovementStore::Balances balances;
        AccountMovementStore::Totals totals;
    };
    // `error` is null when the figures were read.
    using Done = std::function<void(const Figures &figures, std::exception_ptr error)>;

    explicit AccountMovementLoader(Database &live, QObject *parent = nullptr);
    // Interrupts a gathering still running, waits for its thread and hands
    // the cache back for the next dashboard.
    ~AccountMovementLoader() override;

    // Gathers every record again and reads the figures of `branch` and
    // `period`; `done` runs on this object's thread. Asked while a gathering
    // runs, it starts once that one has ended and delivered.
    void refresh(const QString &developerBranch, const QString &branch, const QString &period, const QDate &today,
                 Done done);
    // While it gathers, or waits for the warm-up after sign-in to end.
    bool isRunning() const { return m_thread != nullptr || m_waiting; }
    // The rows of the last gathering; not to be used while one runs.
    const AccountMovementShards &store() const { return m_cache ? m_cache->store() : *m_store; }

private:
    struct Request {
        QString developerBranch;
        QString branch;
        QString period;
        QDate today;
        Done done;
    };
    void start(Request request);
    void startPending();
    static Figures gather(AccountMovementShards &store, const Request &request);

    Database &m_live;
    std::unique_ptr<AccountMovementCache> m_cache;
    std::unique_ptr<AccountMovementShards> m_store;
    QThread *m_thread = nullptr;
    bool m_waiting = false;
    std::unique_ptr<Request> m_pending;
};

} // namespace erp
