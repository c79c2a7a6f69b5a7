#pragma once

#include "utils/erp_error.h"

#include <QString>

#include <optional>

namespace erp {

// A failure of a company-server call: the user-facing sentence (shown
// unchanged, so no kind prefix), the HTTP status when the failure is an HTTP
// answer, and whether a write may or may not have reached the server.
class OstrelApiException : public ErpError {
public:
    explicit OstrelApiException(const QString &message, std::optional<int> statusCode = std::nullopt,
                                bool writing = false,
                                const std::source_location &location = std::source_location::current())
        : ErpError(QString(), message, location), m_statusCode(statusCode), m_writing(writing)
    {}

    std::optional<int> statusCode() const noexcept { return m_statusCode; }
    // The outcome of a write is uncertain; the user must not resubmit blindly.
    bool writing() const noexcept { return m_writing; }

private:
    std::optional<int> m_statusCode;
    bool m_writing;
};

} // namespace erp
