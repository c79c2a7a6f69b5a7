#pragma once

#include "utils/erp_error.h"

namespace erp {

// A refusal or failure of the update check, download or hand-over. Its text
// is the sentence the update page shows as it is, without a kind prefix.
class UpdateFailure : public ErpError {
public:
    explicit UpdateFailure(const QString &message,
                           const std::source_location &location = std::source_location::current())
        : ErpError(QString(), message, location)
    {}
};

} // namespace erp
