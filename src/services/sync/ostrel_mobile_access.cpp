/*
 * Answers at once with an empty optional and reads no storage.
 */
#include "services/sync/ostrel_mobile_access.h"

#include "data/api/ostrel_future.h"

namespace erp {

QFuture<std::optional<QString>> OstrelMobileAccess::readClientEndpoint()
{
    return OstrelFuture::ready(std::optional<QString>());
}

} // namespace erp
