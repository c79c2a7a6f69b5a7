#pragma once

#include "utils/row.h"

#include <optional>

namespace erp {

// The cost price of the units sold on one sales bill line, proven from the
// bill's own SALE stock history.
class ReturnCostRules {
public:
    // The cost in paise of all units of the line sourceItemId, or none when
    // the history does not prove it. A line without product costs 0. When a
    // bill sells one product on several lines, each line takes its units'
    // share of the product's whole cost, in line order.
    static std::optional<qint64> originalLineCost(qint64 billId, const Rows &stockHistory, qint64 sourceItemId,
                                                  const Rows &billLines);
};

} // namespace erp
