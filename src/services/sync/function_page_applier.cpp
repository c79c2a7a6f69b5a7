/*
 * The promise is started, filled and finished within this one call, so the page and context
 * references are not needed after it returns.
 */
#include "services/sync/function_page_applier.h"

#include <QPromise>
#include <nlohmann/json.hpp>

namespace erp {

QFuture<void> FunctionPageApplier::apply(Database &database, const nlohmann::ordered_json &page,
                                         const DownloadContext &context)
{
    QPromise<void> promise;
    promise.start();
    try {
        m_function(database, page, context);
    } catch (...) {
        // Stored before finish(), because a finished promise accepts no further result or
        // exception.
        promise.setException(std::current_exception());
    }
    promise.finish();
    return promise.future();
}

} // namespace erp
