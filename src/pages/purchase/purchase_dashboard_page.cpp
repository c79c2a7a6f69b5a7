/*
 * Fills the purchase workspace with a single bill history page and passes becameCurrent() on to
 * it. The create() factory builds the page from a navigation context, or a placeholder when that
 * context has no session or database.
 */
#include "pages/purchase/purchase_dashboard_page.h"

#include "pages/dashboard/workspace_placeholder_page.h"
#include "pages/purchase/purchase_bill_dashboard_page.h"
#include "pages/supplier/supplier_page.h"
#include "services/session/session_context.h"
#include "widgets/navigation_targets.h"

#include <QVBoxLayout>

namespace erp {

PurchaseDashboardPage::PurchaseDashboardPage(SessionContext &session, Database &database, PageStack *stack,
                                             OfflineSyncController *sync, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("purchase-dashboard-page"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_history = new PurchaseBillDashboardPage(session, database, stack, sync, this);
    // The factory runs later and holds session and database by reference, so both must outlive the
    // history page.
    m_history->setSupplierPageFactory(
        [&session, &database, stack, sync]() -> QWidget * { return new SupplierPage(session, database, stack, sync); });
    layout->addWidget(m_history);
}

QWidget *PurchaseDashboardPage::create(NavigationTarget target, const NavigationContext &context)
{
    // Must come before the dereferences below, since the page takes both as references.
    if (!context.session || !context.database)
        return new WorkspacePlaceholderPage(NavigationTargets::label(target));
    return new PurchaseDashboardPage(*context.session, *context.database, context.workspaceStack,
                                     context.session->syncController());
}

void PurchaseDashboardPage::becameCurrent()
{
    m_history->becameCurrent();
}

} // namespace erp

#include "moc_purchase_dashboard_page.cpp"
