#pragma once

#include "models/users/actor.h"

#include <QDateTime>
#include <QString>

#include <functional>

namespace erp {

// One allocation of a note's credit to a later bill of the same party and
// branch, as ReturnCreditStore::apply takes it.
struct ReturnCreditRequest {
    Actor actor;
    std::function<void()> authorize;
    qint64 amountPaise = 0;
    QDateTime date;
    QString requestKey;
    qint64 returnId = 0;
    qint64 targetId = 0;
};

} // namespace erp
