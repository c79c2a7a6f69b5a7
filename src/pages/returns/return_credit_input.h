#pragma once

#include <QDateTime>
#include <QString>

namespace erp {

// The allocation the return credit dialog hands to its page: the same key
// and date on every attempt from one dialog, so a retry is the same request.
struct ReturnCreditInput {
    qint64 returnId = 0;
    qint64 amountPaise = 0;
    QString requestKey;
    QDateTime allocationDate;
};

} // namespace erp
