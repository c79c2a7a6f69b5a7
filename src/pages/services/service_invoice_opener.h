#pragma once

#include <QVariantMap>

#include <functional>

class QWidget;

namespace erp {

class Database;
class PageStack;
class ServiceInvoicePage;
class SessionContext;

// The job card sheet's "CONVERT TO INVOICE" / "CREATE NEW INVOICE": a card
// that still has a live bill is refused with a red message on `anchor`;
// otherwise the service invoice page opens over the stack and `onClosed` runs
// once it has left (saved or not), so the caller can reload its cards.
class ServiceInvoiceOpener {
public:
    static inline const QString kActiveBill = QStringLiteral("This Job Card already has an active bill/invoice.");

    // The page opened, or none when refused.
    static ServiceInvoicePage *open(SessionContext &session, Database &database, PageStack *stack,
                                    const QVariantMap &jobCard, std::function<void()> onClosed, QWidget *anchor);
};

} // namespace erp
