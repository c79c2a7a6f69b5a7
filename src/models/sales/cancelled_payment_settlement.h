#pragma once

#include <QString>

namespace erp {

// What happens to the money already received on a document being cancelled:
// "REFUND" pays it back with the refund mode, reference and notes; any other
// mode ("ADVANCE") keeps it as the customer's on-account credit.
struct CancelledPaymentSettlement {
    QString settlementMode = QStringLiteral("ADVANCE");
    QString refundPaymentMode = QStringLiteral("Cash");
    QString refundReference;
    QString refundNotes;

    // The mode compares trimmed and without case ("refund " is a refund).
    bool isRefund() const { return settlementMode.trimmed().toUpper() == QLatin1String("REFUND"); }
};

} // namespace erp
