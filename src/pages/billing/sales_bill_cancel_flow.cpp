/*
 * Leads the user through cancelling a bill and reports how it ended. The linked payment total is
 * read first, because both the confirmation and the settlement dialog need it; the store is called
 * only after both have been answered. Stopping at either dialog returns no outcome and leaves the
 * bill as it was.
 */
#include "pages/billing/sales_bill_cancel_flow.h"

#include "database/sales/sales_bill_cancellation_store.h"
#include "database/service/service_invoice_store.h"
#include "services/session/session_context.h"
#include "utils/money.h"
#include "utils/money_text.h"
#include "widgets/cancellation_guard.h"
#include "widgets/cancelled_payment_settlement_dialog.h"

#include <QPointer>
#include <QWidget>

namespace erp {

// An amount exactly at the tolerance counts as nothing, the same limit that run uses for
// nothingReceived, so the two agree.
QString SalesBillCancelFlow::linkedPaymentMessage(double amount)
{
    if (amount <= Money::kTolerance)
        return {};
    return QStringLiteral("Linked payment ") + MoneyText::screen(amount) +
           QStringLiteral(" will NOT be deleted. After authorization choose Customer Advance or Customer Refund. "
                          "(Legacy behavior: will move to Customer On-Account Credit.)");
}

std::optional<SalesBillCancelFlow::Outcome> SalesBillCancelFlow::run(SessionContext &session, Database &database,
                                                                     QWidget *screen, qint64 billId,
                                                                     const QString &billNumber, bool serviceInvoice)
{
    // The dialogs let other events run while they are open, so the screen can be destroyed
    // meanwhile. The guarded pointer turns null then, and it is tested after each dialog before
    // anything else happens.
    QPointer<QWidget> shown = screen;
    const double amount = SalesBillCancellationStore(database).getBillCancellationPaymentTotal(billId);
    if (!CancellationGuard::confirmAndAuthorize(
            session, screen,
            (serviceInvoice ? QStringLiteral("Service Invoice ") : QStringLiteral("Sales Bill ")) + billNumber,
            serviceInvoice ? QStringLiteral("Cancel Service") : QStringLiteral("Cancel Sale"),
            linkedPaymentMessage(amount)) ||
        !shown)
        return std::nullopt;
    const auto answer = showCancelledPaymentSettlementDialog(screen, true, billNumber, amount);
    if (!shown || !answer)
        return std::nullopt;
    const CancelledPaymentSettlement settlement = answer->toSettlement();
    Outcome outcome;
    outcome.changed =
        serviceInvoice
            ? ServiceInvoiceStore(database, &session.customerLedgerSync()).cancelServiceInvoice(billId, settlement)
            : SalesBillCancellationStore(database, &session.customerLedgerSync()).cancelSalesBill(billId, settlement);
    outcome.nothingReceived = amount <= Money::kTolerance;
    // This records the user's choice, also when changed is 0, so read it together with changed.
    outcome.refunded = answer->settlement == CancelledPaymentSettlementResult::Settlement::refund;
    return outcome;
}

} // namespace erp
