#include "pages/accounts/account_movement_loader.h"

#include "database/sqlite/database.h"
#include "widgets/background_read.h"

#include <QThread>

namespace erp {

AccountMovementLoader::AccountMovementLoader(Database &live, QObject *parent)
    : QObject(parent), m_live(live), m_store(std::make_unique<AccountMovementShards>(live))
{}

AccountMovementLoader::~AccountMovementLoader()
{
    if (m_thread) {
        if (m_cache)
            m_cache->store().interrupt();
        m_thread->wait();
        delete m_thread;
    }
    // An interrupted gathering rolled back to the last one it completed.
    AccountMovementCache::keep(std::move(m_cache));
}

AccountMovementLoader::Figures AccountMovementLoader::gather(AccountMovementShards &store, const Request &request)
{
    store.refresh(request.developerBranch);
    return {store.balances(request.branch), store.periodTotals(request.branch, request.period, request.today)};
}

void AccountMovementLoader::refresh(const QString &developerBranch, const QString &branch, const QString &period,
                                    const QDate &today, Done done)
{
    Request request{developerBranch, branch, period, today, std::move(done)};
    if (isRunning()) {
        m_pending = std::make_unique<Request>(std::move(request));
        return;
    }
    start(std::move(request));
}

void AccountMovementLoader::start(Request request)
{
    const QString path = m_live.path();
    const bool ownFile = BackgroundRead::hasOwnFile(m_live);
    // The warm-up after sign-in gathers these same rows: this waits for it
    // and then takes them, instead of reading every record a second time.
    const bool takeCache = ownFile && (!m_cache || !m_cache->isCurrent() || m_cache->path() != path);
    if (takeCache) {
        auto waiting = std::make_shared<Request>(std::move(request));
        m_waiting = AccountMovementCache::deferWhileWarming(this, [this, waiting] {
            m_waiting = false;
            start(std::move(*waiting));
            startPending();
        });
        if (m_waiting)
            return;
        request = std::move(*waiting);
    }
    Figures figures;
    std::exception_ptr error;
    try {
        // Tables a new file lacks are made on the live connection: the
        // worker's connection only reads the file.
        AccountMovementStore::ensureSources(m_live);
        if (takeCache)
            m_cache = AccountMovementCache::take(path);
    } catch (...) {
        error = std::current_exception();
    }
    if (error || !ownFile) {
        if (!error) {
            try {
                figures = gather(*m_store, request);
            } catch (...) {
                error = std::current_exception();
            }
        }
        request.done(figures, error);
        return;
    }

    auto result = std::make_shared<std::pair<Figures, std::exception_ptr>>();
    AccountMovementShards *store = &m_cache->store();
    m_thread = QThread::create([store, request, result] {
        try {
            result->first = gather(*store, request);
        } catch (...) {
            result->second = std::current_exception();
        }
    });
    m_thread->setObjectName(QStringLiteral("AccountMovementLoader"));
    connect(m_thread, &QThread::finished, this, [this, result, done = request.done] {
        m_thread->deleteLater();
        m_thread = nullptr;
        done(result->first, result->second);
        startPending();
    });
    m_thread->start();
}

void AccountMovementLoader::startPending()
{
    // Asked again meanwhile: once more, now the earlier one has delivered.
    while (m_pending && !isRunning()) {
        std::unique_ptr<Request> next = std::move(m_pending);
        start(std::move(*next));
    }
}

} // namespace erp

#include "moc_account_movement_loader.cpp"
