#pragma once

#include "utils/erp_error.h"

#include <QByteArray>

namespace erp {

// An HTTP answer: its status and the body bytes read up to the limit.
struct OstrelHttpResponse {
    int status = 0;
    QByteArray body;
    // More than the limit arrived; reading stopped there.
    bool tooLarge = false;

    // The body for reading; a body over the limit is a format error.
    const QByteArray &readableBody() const
    {
        if (tooLarge) {
            throw FormatError(QStringLiteral("Response too large"));
        }
        return body;
    }

    // Redirects are never followed: 301, 302, 303, 307 and 308 answer a GET,
    // only 303 a POST, and nothing counts as one for PATCH, PUT or DELETE.
    bool isRedirectFor(const QByteArray &method) const
    {
        if (method == "GET") {
            return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
        }
        if (method == "POST") {
            return status == 303;
        }
        return false;
    }
};

} // namespace erp
