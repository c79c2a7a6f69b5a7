#pragma once

#include "models/sales/cancelled_payment_settlement.h"

#include <QString>

namespace erp {

// The user's answer after cancelling a document with money paid against it:
// keep the money as the party's advance, or record a refund with its mode,
// reference and notes.
struct CancelledPaymentSettlementResult {
    enum class Settlement { advance, refund };

    Settlement settlement = Settlement::advance;
    // "Cash", "UPI", "Bank" or "Card".
    QString paymentMode = QStringLiteral("Cash");
    QString referenceNumber;
    QString notes;

    // What is taken without asking when there is no money to settle.
    static CancelledPaymentSettlementResult automatic() { return {}; }

    // The settlement a cancellation takes: "REFUND" or "ADVANCE", with the
    // mode, reference and notes whatever the choice.
    CancelledPaymentSettlement toSettlement() const
    {
        CancelledPaymentSettlement result;
        result.settlementMode = settlement == Settlement::refund ? QStringLiteral("REFUND") : QStringLiteral("ADVANCE");
        result.refundPaymentMode = paymentMode;
        result.refundReference = referenceNumber;
        result.refundNotes = notes;
        return result;
    }
};

} // namespace erp
