#pragma once

#include <QString>

namespace erp {

// A server record offered for a manual link.
struct LocalServerReviewCandidate {
    qint64 serverId = 0;
    QString title;
    QString detail;
};

} // namespace erp
