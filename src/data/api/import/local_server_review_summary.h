#pragma once

#include "data/api/import/local_server_review_item.h"

#include <QList>

#include <algorithm>

namespace erp {

// The review list: customer items first, then product items, each group
// newest first; and how many records a valid manual link already settles.
struct LocalServerReviewSummary {
    QList<LocalServerReviewItem> reviewItems;
    qint64 linkedCustomers = 0;
    qint64 linkedProducts = 0;

    qint64 customerReview() const { return countOf(LocalServerReviewKind::customer); }
    qint64 productReview() const { return countOf(LocalServerReviewKind::product); }

private:
    qint64 countOf(LocalServerReviewKind kind) const
    {
        return std::count_if(reviewItems.cbegin(), reviewItems.cend(),
                             [kind](const LocalServerReviewItem &item) { return item.kind == kind; });
    }
};

} // namespace erp
