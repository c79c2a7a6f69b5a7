#pragma once

#include "pages/dashboard/dashboard_page.h"
#include "widgets/page_stack.h"

namespace erp::test {

// The navigator of the workspace the dashboard shows, none on the overview.
// Each opening of a workspace has a navigator of its own, named after the
// workspace and the opening's serial; the one it replaced may linger until
// deferred deletes run.
inline PageStack *shownWorkspace(const DashboardPage *page)
{
    if (!page || page->workspaceTarget() == NavigationTarget::Dashboard)
        return nullptr;
    return page->findChild<PageStack *>(
        QStringLiteral("workspace-%1-%2").arg(page->workspace()).arg(page->workspaceSerial()));
}

} // namespace erp::test
