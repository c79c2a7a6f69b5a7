/*
 * Turns a navigation target into a newly built screen. A request enters through create(), which
 * asks factory() for the builder of the target and calls it with the caller's context. Some pages
 * supply a matching builder themselves; for the others, small local functions unpack the context
 * into constructor arguments and fall back to a placeholder when a pointer they must dereference
 * is null. Nothing is cached or kept here, so a repeated request builds another widget. install()
 * has to run before NavigationTargets can reach these screens.
 */
#include "main/navigation_registry.h"

#include "pages/accounts/accounts_dashboard_page.h"
#include "pages/accounts/monthly_requirement_page.h"
#include "pages/billing/bill_history_page.h"
#include "pages/crm/after_service_crm_page.h"
#include "pages/crm/crm_lead_page.h"
#include "pages/customer/customer_page.h"
#include "pages/dashboard/workspace_placeholder_page.h"
#include "pages/developer/developer_dashboard_page.h"
#include "pages/esavai/esavai_dashboard_page.h"
#include "pages/inventory/inventory_dashboard_page.h"
#include "pages/loan/loan_management_page.h"
#include "pages/purchase/purchase_dashboard_page.h"
#include "pages/quotation/quotation_history_page.h"
#include "pages/reports/reports_page.h"
#include "pages/services/service_job_card_management_page.h"
#include "pages/services/service_job_card_page.h"
#include "pages/settings/default_account_page.h"
#include "pages/settings/payment_settings_page.h"
#include "pages/settings/user_management_page.h"
#include "pages/staff/staff_management_page.h"
#include "services/session/session_context.h"
#include "widgets/page_stack.h"

#include <QPointer>

namespace erp {

namespace {

// Stands in for every screen that this build does not have yet.
QWidget *placeholder(NavigationTarget target, const NavigationContext &context)
{
    // No parent is passed here, so whoever receives the page has to take ownership of it.
    auto *page = new WorkspacePlaceholderPage(NavigationTargets::label(target));
    if (!context.workspaceStack && context.appStack) {
        // A full-window screen closes back to the dashboard.
        QPointer<PageStack> stack = context.appStack;
        // Both pointers are guarded because the action can outlive the page or the stack; each
        // reads as null once its object is destroyed.
        QPointer<QWidget> self = page;
        page->setBackAction([stack, self] {
            // Pops only while this page is on top. Otherwise a repeated trigger, or one fired with
            // another page above, would remove the wrong page.
            if (stack && self && stack->top() == self)
                stack->pop();
        });
    }
    return page;
}

QWidget *quotationDashboard(NavigationTarget target, const NavigationContext &context)
{
    if (!context.session || !context.database)
        return placeholder(target, context);
    // The workspace stack goes in as it is, so it is null for a full-window screen; the job card
    // and settings builders fall back to the application stack instead.
    return new QuotationHistoryPage(*context.session, *context.database, context.workspaceStack,
                                    context.session->syncController());
}

// The job card entry form, on the prefill map a conversion hands it.
QWidget *newJobCard(NavigationTarget target, const NavigationContext &context)
{
    if (!context.session || !context.database)
        return placeholder(target, context);
    // Without a "prefill" argument the lookup gives an invalid variant, which toMap() turns into
    // an empty map, so the form gets no prefilled values.
    return new ServiceJobCardPage(*context.session, *context.database,
                                  context.workspaceStack ? context.workspaceStack : context.appStack,
                                  context.arguments.value(QStringLiteral("prefill")).toMap());
}

// The job card workspace, opened on the search text it is handed.
QWidget *serviceJobCards(NavigationTarget target, const NavigationContext &context)
{
    if (!context.session || !context.database)
        return placeholder(target, context);
    PageStack *stack = context.workspaceStack ? context.workspaceStack : context.appStack;
    // A missing search argument becomes an empty string in the same way.
    return new ServiceJobCardManagementPage(
        *context.session, *context.database, stack,
        context.arguments.value(ServiceJobCardManagementPage::kInitialSearch).toString(),
        context.session->syncController());
}

QWidget *esavaiCounter(NavigationTarget target, const NavigationContext &context)
{
    if (!context.session || !context.database)
        return placeholder(target, context);
    return new EsavaiDashboardPage(*context.session, *context.database);
}

// The Settings hub; its tiles open their screens on the workspace's navigator.
QWidget *settingsHub(NavigationTarget target, const NavigationContext &context)
{
    if (!context.session || !context.database)
        return placeholder(target, context);
    return new PaymentSettingsPage(*context.session, *context.database,
                                   context.workspaceStack ? context.workspaceStack : context.appStack, context.logout);
}

QWidget *defaultAccount(NavigationTarget target, const NavigationContext &context)
{
    // Only the session is dereferenced, so a missing database does not lead to the placeholder
    // here.
    if (!context.session)
        return placeholder(target, context);
    return new DefaultAccountPage(*context.session, context.logout);
}

QWidget *developerDesk(NavigationTarget target, const NavigationContext &context)
{
    if (!context.session || !context.database)
        return placeholder(target, context);
    return new DeveloperDashboardPage(*context.session, *context.database);
}

} // namespace

NavigationTargets::PageFactory NavigationRegistry::factory(NavigationTarget target)
{
    using T = NavigationTarget;
    // There is no default label, so a compiler with switch warnings on can point out a target
    // added to the enum but not listed here.
    switch (target) {
    case T::Dashboard:
        return nullptr;
    case T::Crm:
        return CrmLeadPage::create;
    case T::ESevai:
        return esavaiCounter;
    case T::Developer:
        return developerDesk;
    case T::Customers:
        return CustomerPage::create;
    case T::InventoryProduct:
        return InventoryDashboardPage::create;
    case T::Purchase:
        return PurchaseDashboardPage::create;
    case T::Quotation:
        return quotationDashboard;
    case T::Invoice:
        return BillHistoryPage::create;
    case T::ServiceJobCards:
        return serviceJobCards;
    case T::AfterServiceFollowUp:
        return AfterServiceCrmPage::create;
    case T::Accounts:
        return AccountsDashboardPage::create;
    case T::MonthlyRequirement:
        return MonthlyRequirementPage::create;
    case T::LoanManagement:
        return LoanManagementPage::create;
    case T::StaffManagement:
        return StaffManagementPage::create;
    case T::Reports:
        return ReportsPage::create;
    case T::Settings:
        return settingsHub;
    case T::UserManagement:
        return UserManagementPage::create;
    case T::NewJobCard:
        return newJobCard;
    case T::DefaultAccount:
        return defaultAccount;
    }
    // Reached by a target without a case above, which therefore still opens a page.
    return placeholder;
}

QWidget *NavigationRegistry::create(NavigationTarget target, const NavigationContext &context)
{
    const NavigationTargets::PageFactory made = factory(target);
    // The null test must come before the call, since "Dashboard" has no factory to invoke.
    // Invoice, for example, yields BillHistoryPage::create, called with the same target and
    // context; Dashboard yields a null widget, which callers have to expect.
    return made ? made(target, context) : nullptr;
}

void NavigationRegistry::install()
{
    // Registers the lookup itself, not a table of builders, so the switch is consulted anew on
    // each call.
    NavigationTargets::installPages(&NavigationRegistry::create);
}

} // namespace erp
