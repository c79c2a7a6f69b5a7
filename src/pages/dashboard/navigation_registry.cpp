#include "pages/dashboard/navigation_registry.h"

#include "pages/dashboard/workspace_placeholder_page.h"
#include "widgets/page_stack.h"

#include <QPointer>

namespace erp {

namespace {

// Stands in for every screen that this build does not have yet.
QWidget *placeholder(NavigationTarget target, const NavigationContext &context)
{
    auto *page = new WorkspacePlaceholderPage(NavigationRegistry::label(target));
    if (!context.workspaceStack && context.appStack) {
        // A full-window screen closes back to the dashboard.
        QPointer<PageStack> stack = context.appStack;
        QPointer<QWidget> self = page;
        page->setBackAction([stack, self] {
            if (stack && self && stack->top() == self)
                stack->pop();
        });
    }
    return page;
}

NavigationEntry sidebarEntry(NavigationTarget target, const char *key, const char *label, const char *icon,
                             const char *permission)
{
    return {target,
            QLatin1String(key),
            QString::fromUtf8(label),
            QLatin1String(icon),
            QLatin1String(permission),
            true,
            target == NavigationTarget::Dashboard ? nullptr : placeholder};
}

} // namespace

const QList<NavigationEntry> &NavigationRegistry::entries()
{
    using T = NavigationTarget;
    static const QList<NavigationEntry> table = {
        sidebarEntry(T::Dashboard, "dashboard", "Dashboard", "dashboard", ""),
        sidebarEntry(T::Crm, "crm", "CRM", "groups", "crm"),
        sidebarEntry(T::ESevai, "e_sevai", "E-Sevai", "account_balance", "e_sevai"),
        sidebarEntry(T::Developer, "developer", "Developer", "code", "developer"),
        sidebarEntry(T::Customers, "customers", "Customers", "person", "customers"),
        sidebarEntry(T::InventoryProduct, "inventory", "Inventory Product", "inventory_2", "inventory"),
        sidebarEntry(T::Purchase, "purchase", "Purchase", "shopping_cart", "purchase"),
        sidebarEntry(T::Quotation, "quotation", "Quotation", "request_quote", "quotation"),
        sidebarEntry(T::Invoice, "invoice", "Invoice", "receipt_long", "invoice"),
        sidebarEntry(T::ServiceJobCards, "service", "Service/Install JC", "build", "service"),
        sidebarEntry(T::AfterServiceFollowUp, "after_service", "After Service Call Follow-up", "support_agent",
                     "after_service"),
        sidebarEntry(T::Accounts, "accounts", "Accounts", "account_balance_wallet", "accounts"),
        sidebarEntry(T::MonthlyRequirement, "monthly_requirement", "Monthly Requirement", "event_note", ""),
        sidebarEntry(T::LoanManagement, "loan", "Loan Management", "account_balance", "loan"),
        sidebarEntry(T::StaffManagement, "staff", "Staff Management", "badge", "staff"),
        sidebarEntry(T::Reports, "reports", "Reports", "description", "reports"),
        sidebarEntry(T::Settings, "settings", "Settings", "settings", "settings"),
        sidebarEntry(T::UserManagement, "user_management", "User Management", "manage_accounts", "user_management"),
        {T::NewJobCard, QStringLiteral("new_job_card"), QStringLiteral("New Job Card"), QStringLiteral("add"),
         QStringLiteral("service"), false, placeholder},
        {T::DefaultAccount, QStringLiteral("default_account"), QStringLiteral("Default Account"),
         QStringLiteral("account_circle"), QString(), false, placeholder},
    };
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
    for (const NavigationEntry &item : entries()) {
        if (item.inSidebar)
            targets.append(item.target);
    }
    return targets;
}

std::optional<NavigationTarget> NavigationRegistry::fromLabel(const QString &label)
{
    for (const NavigationEntry &item : entries()) {
        if (item.label == label)
            return item.target;
    }
    return std::nullopt;
}

std::optional<NavigationTarget> NavigationRegistry::fromKey(const QString &key)
{
    for (const NavigationEntry &item : entries()) {
        if (item.key == key)
            return item.target;
    }
    return std::nullopt;
}

QWidget *NavigationRegistry::create(NavigationTarget target, const NavigationContext &context)
{
    const NavigationEntry &item = entry(target);
    return item.factory ? item.factory(target, context) : nullptr;
}

} // namespace erp
