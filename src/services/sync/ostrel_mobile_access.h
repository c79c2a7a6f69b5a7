#pragma once

#include <QFuture>
#include <QString>

#include <optional>

namespace erp {

// The phone client's stored server address. This desktop build keeps none,
// so the sign-in page never shows one.
class OstrelMobileAccess {
public:
    static QFuture<std::optional<QString>> readClientEndpoint();
};

} // namespace erp
