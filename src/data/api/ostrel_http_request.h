#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QUrl>

#include <optional>

namespace erp {

// One HTTP request of the company-server client, as the transport sends it.
struct OstrelHttpRequest {
    static constexpr qint64 kAnswerLimit = 2 * 1024 * 1024;

    QByteArray method = QByteArrayLiteral("GET");
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> headers;
    // Already written bytes; sent as application/json in UTF-8.
    std::optional<QByteArray> body;
    // Answer bytes read at most; one more stops the reading.
    qint64 answerLimit = kAnswerLimit;
    // Everything but the unauthenticated health request carries a password,
    // the bearer token, a device secret or device logins.
    bool carriesSecret = true;

    bool isWrite() const { return method != "GET"; }
};

} // namespace erp
