#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFuture>

#include <gtest/gtest.h>

namespace erp::test {

// Drives the test's event loop until the future finishes (the client itself
// never waits). Returns false when it did not finish in time.
template <typename T> bool waitFor(const QFuture<T> &future, int milliseconds = 15000)
{
    QDeadlineTimer deadline(milliseconds);
    while (!future.isFinished() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return future.isFinished();
}

// The value of a finished future; the test fails when it failed.
template <typename T> T resultOf(const QFuture<T> &future)
{
    EXPECT_TRUE(waitFor(future)) << "the request did not finish";
    QFuture<T> finished = future;
    return finished.result();
}

} // namespace erp::test
