#pragma once

#include "utils/erp_error.h"

namespace erp {

// "This record must wait for another one": the outbox row stays pending with
// the sentence and is tried again on the next cycle. Any other failure of an
// envelope preparation sends the row to review.
class SyncDependencyPending : public StateError {
public:
    explicit SyncDependencyPending(const QString &message,
                                   const std::source_location &location = std::source_location::current())
        : StateError(message, location)
    {}
};

} // namespace erp
