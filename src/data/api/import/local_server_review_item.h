#pragma once

#include "data/api/import/local_server_review_candidate.h"
#include "data/api/import/local_server_review_kind.h"

#include <QList>
#include <QString>

namespace erp {

// A local customer or product the import cannot match or create safely.
struct LocalServerReviewItem {
    LocalServerReviewKind kind = LocalServerReviewKind::customer;
    qint64 localId = 0;
    QString title;
    QString detail;
    QString reason;
    // In server list order.
    QList<LocalServerReviewCandidate> candidates;
    bool canAssignSyncSku = false;
};

} // namespace erp
