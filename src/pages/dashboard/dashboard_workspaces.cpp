#include "pages/dashboard/dashboard_workspaces.h"

#include "pages/dashboard/workspace_placeholder_page.h"
#include "widgets/page_stack.h"

#include <QPointer>

namespace erp {

QWidget *DashboardWorkspaces::create(const QString &label, const Context &context)
{
    // Real screens are added here by label as they are built: "CRM",
    // "E-Sevai", "Developer", "Customers", "Inventory Product", "Purchase",
    // "Quotation", "Invoice", "Service/Install JC", "After Service Call
    // Follow-up", "Accounts", "Monthly Requirement", "Loan Management",
    // "Staff Management", "Reports", "Settings" (given context.logout),
    // "User Management", and the full-window "New Job Card" and "Default
    // Account" (given context.logout).
    auto *page = new WorkspacePlaceholderPage(label);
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

} // namespace erp
