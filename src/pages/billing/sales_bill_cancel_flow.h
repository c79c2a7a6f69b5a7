#pragma once

#include <QString>

#include <optional>

class QWidget;

namespace erp {

class Database;
class SessionContext;

// The steps a screen takes to cancel a sales bill or service invoice: the
// money to settle, the password confirmation (naming linked money above one
// paisa), the settlement choice when money was received, then the
// cancellation through the store of the bill's kind.
class SalesBillCancelFlow {
public:
    struct Outcome {
        // 1 when cancelled now, 0 when it already was.
        int changed = 0;
        // Nothing above one paisa had been received.
        bool nothingReceived = true;
        bool refunded = false;
    };

    // None when the user stopped or the screen went away meanwhile.
    // Failures of the cancellation reach the caller.
    static std::optional<Outcome> run(SessionContext &session, Database &database, QWidget *screen, qint64 billId,
                                      const QString &billNumber, bool serviceInvoice);

    // "Linked payment ₹<amount> will NOT be deleted. ..." above one paisa.
    static QString linkedPaymentMessage(double amount);
};

} // namespace erp
