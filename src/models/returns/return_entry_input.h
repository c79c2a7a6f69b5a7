#pragma once

#include "models/returns/return_kind.h"
#include "models/returns/return_line_request.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace erp {

// What the return entry form hands its caller to post: the request key and
// date fixed when the form opened, the trimmed reason, the lines with a
// quantity, and the settlement with its refund mode and reference.
struct ReturnEntryInput {
    QString requestKey;
    QDateTime returnDate;
    QString reason;
    QList<ReturnLineRequest> lines;
    ReturnSettlement settlement = ReturnSettlement::credit;
    QString paymentMode;
    QString reference;
};

} // namespace erp
