/*
 * Runs one import operation and passes its result or error text to the caller's callback. `start`
 * chooses the path: a database with its own file gets a worker thread, where `runOn` waits for the
 * operation's future in a local event loop; otherwise the operation runs on the calling thread and
 * a watcher reports its end. Progress text crosses threads under the mutex, while the worker's
 * result and error are read only once its thread has finished.
 */
#include "pages/settings/server_sync_task.h"

#include "database/customers/party_balance_ledger.h"
#include "database/sqlite/database.h"
#include "widgets/background_read.h"

#include <QEventLoop>
#include <QFutureWatcher>
#include <QMutexLocker>
#include <QPointer>
#include <QThread>

#include <atomic>
#include <exception>

namespace erp {

namespace {

// Raised in `start` and lowered in the finish handler just before the callback, so a callback that
// asks `running()` no longer counts its own task.
std::atomic<int> g_running{0};

QString textOf(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

} // namespace

int ServerSyncTask::running()
{
    return g_running.load();
}

// Taking the text clears the flag. If "a" and then "b" are set between two polls, the first poll
// returns "b" and the next returns nothing.
std::optional<QString> ServerSyncTask::takeProgress()
{
    const QMutexLocker lock(&m_mutex);
    if (!m_progressChanged)
        return std::nullopt;
    m_progressChanged = false;
    return m_progress;
}

void ServerSyncTask::setProgress(const QString &text)
{
    const QMutexLocker lock(&m_mutex);
    m_progress = text;
    m_progressChanged = true;
}

void ServerSyncTask::runOn(Database &database, const Operation &operation)
{
    // The worker's own event loop carries the service's chain of requests.
    try {
        const LocalServerSyncService service(database);
        QFuture<std::any> future = operation(service, [this](const QString &text) { setProgress(text); });
        QEventLoop loop;
        QFutureWatcher<std::any> watcher;
        QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
        watcher.setFuture(future);
        if (!future.isFinished())
            loop.exec();
        // `result()` rethrows an exception stored in the future, which is how a failed operation
        // reaches the catch below.
        m_result = future.result();
    } catch (const std::exception &error) {
        m_error = textOf(error);
    }
}

std::shared_ptr<ServerSyncTask> ServerSyncTask::start(Database &database, QObject *context, Operation operation,
                                                      Done done)
{
    auto task = std::make_shared<ServerSyncTask>();
    ++g_running;
    const QPointer<QObject> receiver(context);

    if (!BackgroundRead::hasOwnFile(database)) {
        auto service = std::make_shared<LocalServerSyncService>(database);
        QFuture<std::any> future;
        try {
            future = operation(*service, [task](const QString &text) { task->setProgress(text); });
        } catch (...) {
            // An operation that throws before it returns a future is turned into a failed future,
            // so both kinds of failure end in the same handler.
            future = QtFuture::makeExceptionalFuture<std::any>(std::current_exception());
        }
        auto *watcher = new QFutureWatcher<std::any>();
        // Connected before `setFuture`, so the finish is not missed. The captured `service` stays
        // alive until the handler is gone.
        QObject::connect(watcher, &QFutureWatcherBase::finished, watcher,
                         [watcher, service, task, receiver, done = std::move(done)] {
                             --g_running;
                             watcher->deleteLater();
                             std::any result;
                             std::optional<QString> error;
                             try {
                                 result = watcher->future().result();
                             } catch (const std::exception &failure) {
                                 error = textOf(failure);
                             }
                             if (receiver)
                                 done(result, error);
                         });
        watcher->setFuture(future);
        return task;
    }

    const QString path = database.path();
    QThread *thread = QThread::create([task, path, operation = std::move(operation)] {
        try {
            const std::unique_ptr<Database> connection = Database::open(path);
            PartyBalanceLedger::attach(*connection);
            task->runOn(*connection, operation);
        } catch (const std::exception &error) {
            task->m_error = textOf(error);
        }
    });
    thread->setObjectName(QStringLiteral("server-sync-task"));
    // The thread ends on its own even when the page that started it is gone.
    QObject::connect(thread, &QThread::finished, thread, [thread, task, receiver, done = std::move(done)] {
        // The thread object belongs to the thread that called `start`, so this handler is queued
        // there after the worker's last write.
        --g_running;
        thread->deleteLater();
        if (receiver)
            done(task->m_result, task->m_error);
    });
    thread->start();
    return task;
}

} // namespace erp
