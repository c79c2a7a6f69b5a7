#pragma once

#include <QString>

#include <nlohmann/json.hpp>

namespace erp {

// Merging products into one stock identity. For now only the hash of the
// lists that consolidation requests carry.
class ProductConsolidationStore {
public:
    // SHA-256 hex of the list's JSON text as given: maps keep their own key
    // order, integers in decimal, reals in the shortest form (5.0 for whole).
    static QString hash(const nlohmann::ordered_json &list);
};

} // namespace erp
