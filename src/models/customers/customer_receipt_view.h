#pragma once

#include <QList>
#include <QVariantMap>

namespace erp {

// The customer money received as cash-flow views and reports list it: every
// `customer_payments` row, plus read-only rows for money that an older bill
// shows as received (on the bill itself or in `payment_history`) without a
// receipt row, so each bill's received amount counts exactly once.
class CustomerReceiptView {
public:
    // `historyRows` is empty when the database has no payment_history table.
    static QList<QVariantMap> reconcile(const QList<QVariantMap> &payments, const QList<QVariantMap> &bills,
                                        const QList<QVariantMap> &historyRows);
};

} // namespace erp
