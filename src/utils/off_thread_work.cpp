/*
 * Runs a function on the global thread pool and finishes its future through a queued call to an
 * object that lives on the calling thread. That thread therefore needs a running event loop, or
 * the future stays unfinished.
 */
#include "utils/off_thread_work.h"

#include <QObject>
#include <QPromise>
#include <QThreadPool>

#include <exception>
#include <memory>

namespace erp {

QFuture<void> OffThreadWork::run(std::function<void()> work)
{
    auto promise = std::make_shared<QPromise<void>>();
    QFuture<void> future = promise->future();
    promise->start();
    // Held by the worker until its answer is delivered here.
    auto home = std::make_shared<QObject>();
    QThreadPool::globalInstance()->start([promise, home, work = std::move(work)]() mutable {
        std::exception_ptr failure;
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        // Taken before home is moved into the lambda: arguments may be evaluated in either order,
        // and get() after the move would give null.
        QObject *target = home.get();
        QMetaObject::invokeMethod(
            target,
            [promise, home = std::move(home), failure] {
                if (failure)
                    promise->setException(failure);
                promise->finish();
            },
            Qt::QueuedConnection);
    });
    return future;
}

} // namespace erp
