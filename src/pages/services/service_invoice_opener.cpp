/*
 * Opens the invoice page for a job card unless the store finds an active invoice linked to it. The
 * result is null for a missing stack, a refused card or a caught failure; the last two also show a
 * message at the anchor.
 */
#include "pages/services/service_invoice_opener.h"

#include "database/service/service_job_card_workflow_store.h"
#include "pages/services/service_invoice_page.h"
#include "utils/money.h"
#include "widgets/page_stack.h"
#include "widgets/screen_failure.h"
#include "widgets/snack_bar.h"

#include <exception>

namespace erp {

ServiceInvoicePage *ServiceInvoiceOpener::open(SessionContext &session, Database &database, PageStack *stack,
                                               const QVariantMap &jobCard, std::function<void()> onClosed,
                                               QWidget *anchor)
{
    if (!stack)
        return nullptr;
    try {
        const qint64 cardId = Lenient::toInt(jobCard.value(QStringLiteral("id")));
        // Asked before the page is built, so a refused card leaves nothing to clean up.
        if (ServiceJobCardWorkflowStore::hasActiveLinkedServiceInvoice(database, cardId)) {
            SnackBar::showError(anchor, kActiveBill);
            return nullptr;
        }
        auto *page = new ServiceInvoicePage(session, database, stack, jobCard);
        stack->push(page, [onClosed = std::move(onClosed)](const std::optional<QVariant> &) {
            // Calling an empty std::function would throw, so the callback is optional.
            if (onClosed)
                onClosed();
        });
        return page;
    } catch (const std::exception &error) {
        ScreenFailure::show(anchor, QStringLiteral("Could not open invoice: "), error);
        return nullptr;
    }
}

} // namespace erp
