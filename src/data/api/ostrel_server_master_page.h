#pragma once

#include <QList>

#include <nlohmann/json_fwd.hpp>

namespace erp {

// One page of a server master list; every item has a positive "id".
struct OstrelServerMasterPage {
    QList<nlohmann::ordered_json> items;
    bool hasMore = false;
};

} // namespace erp
