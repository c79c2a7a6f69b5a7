/*
 * Gathers account money rows with several AccountMovementStore objects at once and answers from
 * them as if they were one. A refresh runs the first store on the calling thread and the others on
 * threads of their own, waits for them, then checks that they read the same state of the file and
 * otherwise starts again. Balances and period totals are added up, pages are merged from sorted
 * parts. Stores after the first are null until a refresh opens them, so readers check for null.
 * One mutex covers the connection pointers and the running threads, which other threads may reach.
 */
#include "database/accounts/account_movement_shards.h"

#include "database/sqlite/database.h"
#include "utils/all_branches.h"
#include "utils/erp_error.h"

#include <QMutexLocker>
#include <QThread>

#include <algorithm>
#include <exception>
#include <queue>

namespace erp {

namespace {

// Another connection writing all the time could keep the stores from ever
// reading one state; after this many tries the refresh gives up.
constexpr int kAttempts = 8;

// SQLite changes this number when another connection commits to the file, not for the connection's
// own commits. Values compare only within one connection, so both readings of a refresh come from
// the first.
qint64 dataVersion(const Database &database)
{
    return database.scalar(QStringLiteral("PRAGMA data_version")).toLongLong();
}

// The list's order, newest first: sort key (none last), then kind and
// source; rows equal in these are one store's, in its order.
bool listedBefore(const Row &a, const Row &b)
{
    const QVariant sortA = a.value(QStringLiteral("sort"));
    const QVariant sortB = b.value(QStringLiteral("sort"));
    // A row without a key goes after one that has a key, as NULL does in the store's ORDER BY sort
    // DESC.
    if (sortA.isNull() != sortB.isNull())
        return sortB.isNull();
    if (!sortA.isNull()) {
        const int order = QString::compare(sortA.toString(), sortB.toString());
        if (order != 0)
            return order > 0;
    }
    for (const QString &key : {QStringLiteral("unit"), QStringLiteral("src")}) {
        const qint64 left = a.value(key).toLongLong();
        const qint64 right = b.value(key).toLongLong();
        if (left != right)
            return left > right;
    }
    return false;
}

} // namespace

AccountMovementShards::AccountMovementShards(const QString &path, int count)
    : m_path(path), m_owned(std::max(1, count)), m_databases(m_owned.size(), nullptr), m_stores(m_owned.size())
{
    // The first connection opens here; the others on their own threads at
    // the first refresh.
    m_owned.front() = Database::open(path, Database::OpenMode::ReadOnly);
    m_databases.front() = m_owned.front().get();
    // Read once and handed to every store, so that all cut the tables at the same ids; ids read by
    // each store for itself could leave gaps or overlaps between shares.
    if (m_owned.size() > 1)
        m_lastIds = AccountMovementStore::shareLastIds(*m_databases.front());
    openStore(0);
}

// m_owned stays empty here, and with one store refresh() takes its short way, so openStore() is
// not called.
AccountMovementShards::AccountMovementShards(Database &database) : m_databases{&database}
{
    m_stores.push_back(std::make_unique<AccountMovementStore>(database));
}

void AccountMovementShards::openStore(size_t index)
{
    if (!m_databases[index]) {
        // Opened before the lock is taken, so that interrupt() need not wait for the file; only
        // storing the pointers needs the lock.
        std::unique_ptr<Database> database = Database::open(m_path, Database::OpenMode::ReadOnly);
        const QMutexLocker lock(&m_threadsMutex);
        m_owned[index] = std::move(database);
        m_databases[index] = m_owned[index].get();
    }
    if (m_owned.size() > 1) {
        // Each store reads its part of the tables once per gathering: a
        // smaller page cache than the program's keeps memory down.
        m_databases[index]->scalar(QStringLiteral("PRAGMA cache_size = -4096"));
    }
    const int count = static_cast<int>(m_owned.size());
    m_stores[index] = std::make_unique<AccountMovementStore>(
        *m_databases[index], AccountMovementStore::Share{count, static_cast<int>(index), m_lastIds});
}

// Defined here, where Database is complete. Members go in reverse order of declaration, so the
// stores end before the connections they use.
AccountMovementShards::~AccountMovementShards() = default;

int AccountMovementShards::defaultCount()
{
    return std::clamp(QThread::idealThreadCount(), 1, 12);
}

void AccountMovementShards::refresh(const QString &developerBranch)
{
    if (m_stores.size() == 1) {
        m_stores.front()->refresh(developerBranch);
        return;
    }
    for (int attempt = 1;; ++attempt) {
        // Taken before any store starts, so that a commit during the gathering shows as a changed
        // number.
        const qint64 versionBefore = dataVersion(*m_databases.front());
        std::vector<std::exception_ptr> errors(m_stores.size());
        std::vector<std::unique_ptr<QThread>> threads;
        {
            // Held over starting and listing: raisePriority() either comes first and is seen in
            // m_raised, or comes after and finds the threads in m_threads. A worker that opens its
            // connection waits for this lock to publish it.
            const QMutexLocker lock(&m_threadsMutex);
            for (size_t index = 1; index < m_stores.size(); ++index) {
                std::exception_ptr *error = &errors[index];
                threads.emplace_back(QThread::create([this, index, error, developerBranch] {
                    try {
                        if (!m_stores[index])
                            openStore(index);
                        AccountMovementStore *store = m_stores[index].get();
                        store->refresh(developerBranch);
                        // Summed here, side by side, not after on one thread.
                        store->movedBalances(AllBranches::kName);
                    } catch (...) {
                        *error = std::current_exception();
                    }
                }));
                threads.back()->setObjectName(QStringLiteral("AccountMovementShare"));
                // Started as this thread runs (idle for a warm-up), unless
                // raised meanwhile.
                threads.back()->start(m_raised ? QThread::NormalPriority : QThread::InheritPriority);
                m_threads.push_back(threads.back().get());
            }
        }
        // Caught, not passed on, because the threads still write into `errors` and must be waited
        // for first.
        try {
            m_stores.front()->refresh(developerBranch);
            m_stores.front()->movedBalances(AllBranches::kName);
        } catch (...) {
            errors.front() = std::current_exception();
        }
        for (const std::unique_ptr<QThread> &thread : threads)
            thread->wait();
        {
            // Emptied before the QThread objects go at the end of this attempt, so that
            // raisePriority() meets no dangling pointer.
            const QMutexLocker lock(&m_threadsMutex);
            m_threads.clear();
        }
        for (const std::exception_ptr &error : errors) {
            if (error)
                std::rethrow_exception(error);
        }
        if (readOneState(versionBefore))
            return;
        if (attempt == kAttempts)
            throw StateError(QStringLiteral("The money records kept changing while they were read. Try again."));
    }
}

bool AccountMovementShards::readOneState(qint64 versionBefore) const
{
    // No other connection committed while the stores read: they all saw
    // the state of before.
    if (dataVersion(*m_databases.front()) == versionBefore)
        return true;
    // Else the same counts of writes to every table, all of them counted.
    const AccountMoneyChanges::Snapshot *first = m_stores.front()->gatheredSnapshot();
    if (!first)
        return false;
    // A table without counting triggers can change and still compare equal, so equal snapshots
    // would prove nothing.
    for (auto table = first->tables.cbegin(); table != first->tables.cend(); ++table) {
        if (table->exists && !table->watched)
            return false;
    }
    // This lets a commit to an unrelated table pass: the data version moved, yet every store saw
    // the same counts.
    return std::all_of(m_stores.cbegin(), m_stores.cend(), [first](const std::unique_ptr<AccountMovementStore> &store) {
        const AccountMoneyChanges::Snapshot *snapshot = store ? store->gatheredSnapshot() : nullptr;
        return snapshot && *snapshot == *first;
    });
}

AccountMovementStore::Balances AccountMovementShards::balances(const QString &branch) const
{
    // The opening balance is taken once: with three stores and an opening of 100, adding each
    // store's balances() would count 300.
    AccountMovementStore::Balances result = m_stores.front()->openingBalances(branch);
    for (const std::unique_ptr<AccountMovementStore> &store : m_stores) {
        if (!store)
            continue;
        const AccountMovementStore::Balances moved = store->movedBalances(branch);
        result.cash += moved.cash;
        result.digital += moved.digital;
    }
    return result;
}

AccountMovementStore::Balances AccountMovementShards::currentBalances(const QString &branch,
                                                                      const QString &developerBranch)
{
    refresh(developerBranch);
    return balances(branch);
}

void AccountMovementShards::eachStore(const std::function<void(size_t, const AccountMovementStore &)> &read) const
{
    std::vector<std::exception_ptr> errors(m_stores.size());
    // A store not opened yet is skipped, and its slot at the caller stays as it was made.
    const auto run = [&](size_t index) {
        if (!m_stores[index])
            return;
        try {
            read(index, *m_stores[index]);
        } catch (...) {
            errors[index] = std::current_exception();
        }
    };
    std::vector<std::unique_ptr<QThread>> threads;
    for (size_t index = 1; index < m_stores.size(); ++index) {
        threads.emplace_back(QThread::create(run, index));
        threads.back()->start();
    }
    run(0);
    // Waited for before rethrowing: the threads use locals of this method and of its caller by
    // reference.
    for (const std::unique_ptr<QThread> &thread : threads)
        thread->wait();
    for (const std::exception_ptr &error : errors) {
        if (error)
            std::rethrow_exception(error);
    }
}

AccountMovementStore::Totals AccountMovementShards::periodTotals(const QString &branch, const QString &period,
                                                                 const QDate &today) const
{
    std::vector<AccountMovementStore::Totals> parts(m_stores.size());
    eachStore([&](size_t index, const AccountMovementStore &store) {
        parts[index] = store.periodTotals(branch, period, today);
    });
    AccountMovementStore::Totals result;
    for (const AccountMovementStore::Totals &part : parts) {
        result.cashIn += part.cashIn;
        result.cashOut += part.cashOut;
        result.digitalIn += part.digitalIn;
        result.digitalOut += part.digitalOut;
    }
    return result;
}

Rows AccountMovementShards::movementPage(const QString &branch, const QString &period, const QDate &today,
                                         qint64 offset, qint64 limit) const
{
    if (m_stores.size() == 1)
        return m_stores.front()->movementPage(branch, period, today, offset, limit);
    // The page lies within the first offset + limit rows of each store;
    // they are merged in the list's order. Rows of one moment, kind and
    // source are always one store's, so the order is that of one store.
    std::vector<Rows> parts(m_stores.size());
    // For offset 50 and limit 25, each store gives its first 75 rows, since all of them could come
    // from one store.
    eachStore([&](size_t index, const AccountMovementStore &store) {
        parts[index] = store.movementPage(branch, period, today, 0, offset + limit);
    });
    using Head = std::pair<size_t, qsizetype>; // part, row
    // priority_queue keeps its greatest element on top; ordering by `later` makes that the row
    // listed first. On a tie the higher part comes first.
    const auto later = [&parts](const Head &a, const Head &b) {
        const Row &rowA = parts[a.first].at(a.second);
        const Row &rowB = parts[b.first].at(b.second);
        if (listedBefore(rowB, rowA))
            return true;
        if (listedBefore(rowA, rowB))
            return false;
        return a < b;
    };
    std::priority_queue<Head, std::vector<Head>, decltype(later)> heads(later);
    for (size_t part = 0; part < parts.size(); ++part) {
        if (!parts[part].isEmpty())
            heads.push({part, 0});
    }
    Rows page;
    for (qint64 position = 0; !heads.empty() && position < offset + limit; ++position) {
        const Head head = heads.top();
        heads.pop();
        if (position >= offset)
            page.append(parts[head.first].at(head.second));
        // Each part is sorted already, so its next row is the only new candidate.
        if (head.second + 1 < parts[head.first].size())
            heads.push({head.first, head.second + 1});
    }
    return page;
}

void AccountMovementShards::interrupt()
{
    // Keeps openStore() from changing the pointers during this walk.
    const QMutexLocker lock(&m_threadsMutex);
    for (Database *database : m_databases) {
        if (database)
            database->interrupt();
    }
}

void AccountMovementShards::raisePriority()
{
    const QMutexLocker lock(&m_threadsMutex);
    // The flag is not cleared, so threads of later attempts start at normal priority too.
    m_raised = true;
    for (QThread *thread : m_threads)
        thread->setPriority(QThread::NormalPriority);
}

qint64 AccountMovementShards::gatheredRows() const
{
    qint64 rows = 0;
    for (const std::unique_ptr<AccountMovementStore> &store : m_stores) {
        // One store without a gathering makes the sum unknown, so no partial count is given.
        const qint64 part = store ? store->gatheredRows() : -1;
        if (part < 0)
            return -1;
        rows += part;
    }
    return rows;
}

qint64 AccountMovementShards::temporaryBytes() const
{
    qint64 bytes = 0;
    for (const std::unique_ptr<AccountMovementStore> &store : m_stores) {
        if (store)
            bytes += store->temporaryBytes();
    }
    return bytes;
}

} // namespace erp
