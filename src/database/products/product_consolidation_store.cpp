#include "database/products/product_consolidation_store.h"

#include "utils/json_writer.h"

namespace erp {

QString ProductConsolidationStore::hash(const nlohmann::ordered_json &list)
{
    return JsonWriter::sha256Hex(list);
}

} // namespace erp
