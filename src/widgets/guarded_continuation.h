#pragma once

#include <QFuture>
#include <QObject>
#include <QPointer>

#include <exception>
#include <functional>
#include <type_traits>

namespace erp {

// Continues an asynchronous step on the event loop of `owner`: `next` gets
// the result, `failed` any failure (also one that `next` throws). Once the
// owner is gone nothing runs, so a page that closed shows nothing more.
template <typename T, typename Owner, typename Next>
void continueOn(Owner *owner, QFuture<T> future, Next next, std::function<void(std::exception_ptr)> failed)
{
    const QPointer<Owner> self(owner);
    future.then(owner, [self, next, failed](QFuture<T> done) {
        if (!self)
            return;
        try {
            if constexpr (std::is_void_v<T>) {
                done.waitForFinished();
                next();
            } else {
                next(done.result());
            }
        } catch (...) {
            failed(std::current_exception());
        }
    });
}

} // namespace erp
