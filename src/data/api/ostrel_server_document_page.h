#pragma once

#include <QList>

#include <nlohmann/json_fwd.hpp>

namespace erp {

// One page of a server document list, in server order; every item has a
// positive "id". hasMore when the page came back full.
struct OstrelServerDocumentPage {
    QList<nlohmann::ordered_json> items;
    bool hasMore = false;
};

} // namespace erp
