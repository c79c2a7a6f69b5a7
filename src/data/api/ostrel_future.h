#pragma once

#include <QFuture>
#include <QPromise>

#include <exception>
#include <utility>

namespace erp {

// Finished futures for answers known before any network activity.
class OstrelFuture {
public:
    template <typename T> static QFuture<T> failed(std::exception_ptr error)
    {
        QPromise<T> promise;
        QFuture<T> future = promise.future();
        promise.start();
        promise.setException(error);
        promise.finish();
        return future;
    }

    template <typename T, typename E> static QFuture<T> failedWith(E error)
    {
        return failed<T>(std::make_exception_ptr(std::move(error)));
    }

    template <typename T> static QFuture<T> ready(T value)
    {
        QPromise<T> promise;
        QFuture<T> future = promise.future();
        promise.start();
        promise.addResult(std::move(value));
        promise.finish();
        return future;
    }

    // Runs a step that may throw before any request; its failure becomes the
    // future's failure instead of escaping the caller.
    template <typename T, typename Step> static QFuture<T> guard(Step &&step)
    {
        try {
            return step();
        } catch (...) {
            return failed<T>(std::current_exception());
        }
    }
};

} // namespace erp
