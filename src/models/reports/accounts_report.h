#pragma once

#include "utils/row.h"

#include <QList>
#include <QString>
#include <QVariant>

namespace erp {

// One money movement the ACCOUNTS tab lists.
struct AccountMovement {
    // The stored date as read.
    QVariant date;
    QString type;
    // "IN", "OUT", "TRANSFER IN" or "TRANSFER OUT".
    QString direction;
    QString description;
    QString mode;
    // Rupees, never negative.
    double amount = 0.0;

    // Keyed as the report table reads rows: date, type, direction,
    // description, mode, amount.
    Row toRow() const;
};

} // namespace erp

// Moved, not copied, when a year's movements are gathered and sorted.
Q_DECLARE_TYPEINFO(erp::AccountMovement, Q_RELOCATABLE_TYPE);

namespace erp {

// The money that moved in one branch and period, newest first, with the
// cash and digital totals of what came in and went out (transfers between
// the shop and its site funds count in none of them).
struct AccountsReport {
    QList<AccountMovement> movements;
    double cashIn = 0.0;
    double cashOut = 0.0;
    double digitalIn = 0.0;
    double digitalOut = 0.0;

    // At most `limit` movements from `offset` on, as rows; a table shows a
    // page at a time, so a year's movements are never all made rows at once.
    Rows rows(qsizetype offset, qsizetype limit) const;
};

} // namespace erp
