#pragma once

namespace erp {

// Which master a review item or a manual link concerns.
enum class LocalServerReviewKind { customer, product };

} // namespace erp
