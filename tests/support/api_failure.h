/*
 * Turns the end of an asynchronous call into one plain value that a test can compare field by
 * field, whether the call returned, threw or didn't finish in time.
 */
#pragma once

#include "data/api/ostrel_api_exception.h"
#include "support/future_wait.h"

#include <QFuture>
#include <QString>

#include <optional>

namespace erp::test {

// How a company-server call ended: its OstrelApiException's sentence, status
// and writing flag, or the text of another failure, or success.
struct ApiFailure {
    bool failed = false;
    bool isApiException = false;
    QString message;
    std::optional<int> status;
    bool writing = false;
};

template <typename T> ApiFailure failureOf(const QFuture<T> &future)
{
    ApiFailure failure;
    if (!waitFor(future)) {
        failure.failed = true;
        // A pending future stops here, since waitForFinished() below would block without a limit.
        failure.message = QStringLiteral("<did not finish>");
        return failure;
    }
    try {
        // waitForFinished() rethrows the stored exception and isn't const, so it runs on a copy
        // that shares the same state.
        QFuture<T> finished = future;
        finished.waitForFinished();
    } catch (const OstrelApiException &error) {
        // Handlers are tried from top to bottom, so the one that reads status and writing stays
        // first.
        failure.failed = true;
        failure.isApiException = true;
        failure.message = error.message();
        failure.status = error.statusCode();
        failure.writing = error.writing();
    } catch (const ErpError &error) {
        failure.failed = true;
        failure.message = error.toString();
    } catch (const std::exception &error) {
        failure.failed = true;
        failure.message = QString::fromUtf8(error.what());
    }
    return failure;
}

} // namespace erp::test
