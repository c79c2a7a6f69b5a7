#pragma once

#include "models/returns/return_kind.h"
#include "models/returns/return_line_request.h"
#include "models/users/actor.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>

namespace erp {

// Everything ReturnStore::post needs to write one return note. The actor
// gives the user id and branch scope; `authorize` re-checks the page's
// access inside the transaction and throws when it no longer holds.
struct ReturnPostRequest {
    Actor actor;
    std::function<void()> authorize;
    QDateTime date;
    ReturnKind kind = ReturnKind::sale;
    QList<ReturnLineRequest> lines;
    QString paymentMode;
    QString reason;
    QString reference;
    QString requestKey;
    ReturnSettlement settlement = ReturnSettlement::credit;
    qint64 sourceId = 0;
};

} // namespace erp
