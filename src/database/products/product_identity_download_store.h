#pragma once

#include <QString>

#include <nlohmann/json_fwd.hpp>

namespace erp {

class Database;

// Applies the company server's decisions that one product is an alias of
// another ("offline-sync/product-identities"), in list order, and only while
// the local source product is quiet: no stock, no unsent document line or
// return, no serial numbers. Each alias stands alone behind a savepoint
// (batches of them share a transaction, one flush to disk per batch). An
// alias that cannot apply yet, or that an alias guard refuses, leaves a
// "Product identity: " issue under the source product's server id and is
// tried again when the page next arrives.
class ProductIdentityDownloadStore {
public:
    // `endpoint`, `localUserId` and `serverUserId` are the sign-in the sync
    // cycle runs for; they must match the outbox binding and the page.
    // Throws StateError "Product identity metadata belongs to another
    // company/user" before writing anything, and "Invalid product identity
    // metadata" at the first malformed alias (earlier aliases stay applied).
    // Database errors other than the alias guards' refusals pass on.
    static void apply(Database &db, const nlohmann::ordered_json &page, const QString &endpoint, qint64 localUserId,
                      qint64 serverUserId);
};

} // namespace erp
