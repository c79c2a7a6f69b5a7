/*
 * Holds the single table of dashboard destinations and creates their screens. entryOf joins a
 * target's row in kRows with its label, permission key, sidebar flag and factory, and entries()
 * builds the whole table once, in enum order. Lookups by target index that table directly, while
 * lookups by label or key search it. create() passes the target and the context to the entry's
 * factory. The local factories check the context for what their page needs and fall back to a
 * placeholder page when it is absent.
 */
#include "pages/dashboard/navigation_registry.h"

#include "models/users/app_access_policy.h"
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

#include <array>

namespace erp {

namespace {

// Stands in for every screen that this build does not have yet.
QWidget *placeholder(NavigationTarget target, const NavigationContext &context)
{
    auto *page = new WorkspacePlaceholderPage(NavigationRegistry::label(target));
    // No workspace navigator but a window navigator marks a full-window screen. Inside the
    // workspace the page gets no back action from here.
    if (!context.workspaceStack && context.appStack) {
        // A full-window screen closes back to the dashboard.
        QPointer<PageStack> stack = context.appStack;
        // Guarded pointers, since the action is stored and may run after the page or the navigator
        // is gone. Comparing with the top page keeps a second call from popping whatever lies
        // beneath.
        QPointer<QWidget> self = page;
        page->setBackAction([stack, self] {
            if (stack && self && stack->top() == self)
                stack->pop();
        });
    }
    return page;
}

QWidget *quotationDashboard(NavigationTarget target, const NavigationContext &context)
{
    // The page takes both by reference, so null pointers must be turned away before they are
    // dereferenced.
    if (!context.session || !context.database)
        return placeholder(target, context);
    return new QuotationHistoryPage(*context.session, *context.database, context.workspaceStack,
                                    context.session->syncController());
}

// The job card entry form, on the prefill map a conversion hands it.
QWidget *newJobCard(NavigationTarget target, const NavigationContext &context)
{
    if (!context.session || !context.database)
        return placeholder(target, context);
    // This form can open inside the workspace or over the whole window, so it uses the workspace's
    // navigator if there is one and the window's otherwise. Without a "prefill" argument the map
    // is empty.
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
    // A missing search argument becomes an empty string.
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
    // The sign-out action is handed on from the context, so the hub can end the session the way
    // the dashboard does.
    return new PaymentSettingsPage(*context.session, *context.database,
                                   context.workspaceStack ? context.workspaceStack : context.appStack, context.logout);
}

QWidget *defaultAccount(NavigationTarget target, const NavigationContext &context)
{
    // Only the session is needed here, so a context without a database still opens the real page.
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

// Rows are found by position, so a row's place must equal its enum value. The array's size comes
// from DefaultAccount, which must therefore stay the last target: a surplus row fails to compile,
// but a forgotten one leaves null text at the end, and a swapped pair gives both targets the wrong
// key and icon.
struct Row {
    // Also the permission key for most modules, and what fromKey matches, so changing it affects
    // access as well as lookup.
    const char *key;
    const char *icon;
};

// In the order of NavigationTarget: the sidebar's workspaces, then the two
// full-window screens. A module's label and permission are the access
// policy's (its key names both).
// clang-format off
constexpr std::array<Row, static_cast<std::size_t>(NavigationTarget::DefaultAccount) + 1> kRows = {{
    {"dashboard", "dashboard"}, {"crm", "groups"}, {"e_sevai", "account_balance"}, {"developer", "code"},
    {"customers", "person"}, {"inventory", "inventory_2"}, {"purchase", "shopping_cart"},
    {"quotation", "request_quote"}, {"invoice", "receipt_long"}, {"service", "build"},
    {"after_service", "support_agent"}, {"accounts", "account_balance_wallet"}, {"monthly_requirement", "event_note"},
    {"loan", "account_balance"}, {"staff", "badge"}, {"reports", "description"}, {"settings", "settings"},
    {"user_management", "manage_accounts"}, {"new_job_card", "add"}, {"default_account", "account_circle"},
}};
// clang-format on

NavigationEntry entryOf(NavigationTarget target)
{
    using T = NavigationTarget;
    const Row &row = kRows.at(static_cast<std::size_t>(target));
    // Starts with an empty label, no permission key, a place in the sidebar and the placeholder as
    // factory. Each case below changes only what differs.
    NavigationEntry entry{target, QLatin1String(row.key), {}, QLatin1String(row.icon), {}, true, placeholder};
    switch (target) {
    case T::Dashboard:
        // The overview is the dashboard's own and needs no permission.
        entry.label = AppAccessPolicy::labelForKey(entry.key);
        // No factory, so create() answers null for this target.
        entry.factory = nullptr;
        break;
    case T::MonthlyRequirement:
        // Opened by a role rule of its own, not by a module permission.
        entry.label = QStringLiteral("Monthly Requirement");
        // The permission key stays empty here, so a caller cannot decide access from the entry's
        // key alone.
        entry.factory = MonthlyRequirementPage::create;
        break;
    case T::NewJobCard:
        entry.label = QStringLiteral("New Job Card");
        // Borrows the permission of the service module, because its own key, "new_job_card", names
        // a screen and not a module.
        entry.permissionKey = QStringLiteral("service");
        // Leaves it out of sidebarTargets(), while lookups by label, key and target still find it.
        entry.inSidebar = false;
        entry.factory = newJobCard;
        break;
    case T::ServiceJobCards:
        entry.label = AppAccessPolicy::labelForKey(entry.key);
        entry.permissionKey = entry.key;
        entry.factory = serviceJobCards;
        break;
    case T::Crm:
        entry.label = AppAccessPolicy::labelForKey(entry.key);
        entry.permissionKey = entry.key;
        // The page's own static function is the factory here and receives the context as it was
        // passed, without the null checks of the helpers above.
        entry.factory = CrmLeadPage::create;
        break;
    case T::AfterServiceFollowUp:
        entry.label = AppAccessPolicy::labelForKey(entry.key);
        entry.permissionKey = entry.key;
        entry.factory = AfterServiceCrmPage::create;
        break;
    case T::Invoice:
        entry.label = AppAccessPolicy::labelForKey(entry.key);
        entry.permissionKey = entry.key;
        entry.factory = BillHistoryPage::create;
        break;
    case T::DefaultAccount:
        entry.label = QStringLiteral("Default Account");
        // Like the new job card it is kept out of the sidebar, but it also has no permission key.
        entry.inSidebar = false;
        entry.factory = defaultAccount;
        break;
    case T::Settings:
        // Goes through the helper because the page also needs a navigator and the sign-out action.
        entry.factory = settingsHub;
        entry.label = AppAccessPolicy::labelForKey(entry.key);
        entry.permissionKey = entry.key;
        break;
    case T::InventoryProduct:
        entry.factory = InventoryDashboardPage::create;
        entry.label = AppAccessPolicy::labelForKey(entry.key);
        entry.permissionKey = entry.key;
        break;
    case T::ESevai:
        entry.factory = esavaiCounter;
        entry.label = AppAccessPolicy::labelForKey(entry.key);
        entry.permissionKey = entry.key;
        break;
    case T::Developer:
        entry.factory = developerDesk;
        entry.label = AppAccessPolicy::labelForKey(entry.key);
        entry.permissionKey = entry.key;
        break;
    case T::Customers:
        entry.factory = CustomerPage::create;
        entry.label = AppAccessPolicy::labelForKey(entry.key);
        entry.permissionKey = entry.key;
        break;
    case T::Accounts:
        entry.factory = AccountsDashboardPage::create;
        entry.label = AppAccessPolicy::labelForKey(entry.key);
        entry.permissionKey = entry.key;
        break;
    case T::Reports:
        entry.factory = ReportsPage::create;
        entry.label = AppAccessPolicy::labelForKey(entry.key);
        entry.permissionKey = entry.key;
        break;
    case T::Purchase:
        entry.factory = PurchaseDashboardPage::create;
        entry.label = AppAccessPolicy::labelForKey(entry.key);
        entry.permissionKey = entry.key;
        break;
    case T::LoanManagement:
        entry.factory = LoanManagementPage::create;
        entry.label = AppAccessPolicy::labelForKey(entry.key);
        entry.permissionKey = entry.key;
        break;
    case T::StaffManagement:
        entry.factory = StaffManagementPage::create;
        entry.label = AppAccessPolicy::labelForKey(entry.key);
        entry.permissionKey = entry.key;
        break;
    case T::UserManagement:
        entry.factory = UserManagementPage::create;
        entry.label = AppAccessPolicy::labelForKey(entry.key);
        entry.permissionKey = entry.key;
        break;
    case T::Quotation:
        // Sets only the factory and takes its label and permission from the default branch, so
        // this case must stay directly above it.
        entry.factory = quotationDashboard;
        [[fallthrough]];
    default:
        // A target with a row but no case of its own would land here and keep the placeholder,
        // with the label and permission of its key.
        entry.label = AppAccessPolicy::labelForKey(entry.key);
        entry.permissionKey = entry.key;
        break;
    }
    return entry;
}

} // namespace

const QList<NavigationEntry> &NavigationRegistry::entries()
{
    // Built on the first call and kept until the program ends, so references to its entries stay
    // valid.
    static const QList<NavigationEntry> table = [] {
        QList<NavigationEntry> built;
        // Walking the rows by index makes each entry's position equal its enum value, which
        // entry() relies on.
        for (std::size_t i = 0; i < kRows.size(); ++i)
            built.append(entryOf(static_cast<NavigationTarget>(i)));
        return built;
    }();
    return table;
}

const NavigationEntry &NavigationRegistry::entry(NavigationTarget target)
{
    // The table is in enum order.
    return entries().at(static_cast<qsizetype>(target));
}

QList<NavigationTarget> NavigationRegistry::sidebarTargets()
{
    QList<NavigationTarget> targets;
    // The sidebar's order is the table's order, so moving a target in the enum and in kRows moves
    // it on screen too.
    for (const NavigationEntry &item : entries()) {
        if (item.inSidebar)
            targets.append(item.target);
    }
    return targets;
}

std::optional<NavigationTarget> NavigationRegistry::fromLabel(const QString &label)
{
    for (const NavigationEntry &item : entries()) {
        // The match is exact, including upper and lower case, and the first one wins. Labels
        // should therefore stay unique, or a later entry cannot be reached this way.
        if (item.label == label)
            return item.target;
    }
    return std::nullopt;
}

std::optional<NavigationTarget> NavigationRegistry::fromKey(const QString &key)
{
    // Searches the row key, not the permission key, so "service" finds the job card workspace and
    // not the new job card that shares its permission.
    for (const NavigationEntry &item : entries()) {
        if (item.key == key)
            return item.target;
    }
    return std::nullopt;
}

QWidget *NavigationRegistry::create(NavigationTarget target, const NavigationContext &context)
{
    const NavigationEntry &item = entry(target);
    // Callers must be ready for null, which Dashboard gives. Access is not checked here:
    // permissionKey is only carried in the entry, so the check belongs before this call.
    return item.factory ? item.factory(target, context) : nullptr;
}

} // namespace erp
