#include "pages/settings/settings_tile_pages.h"

#include "config/ostrel_server_config.h"
#include "data/api/ostrel_server_session.h"
#include "pages/dashboard/workspace_placeholder_page.h"
#include "pages/server/server_data_page.h"
#include "pages/settings/app_update_page.h"
#include "widgets/page_stack.h"

#include <QPointer>

namespace erp {

namespace {

// A stand-in that goes back to the page that opened it.
QWidget *placeholder(const QString &title, PageStack *stack)
{
    auto *page = new WorkspacePlaceholderPage(title);
    QPointer<PageStack> guarded = stack;
    page->setBackAction([guarded] {
        if (guarded)
            guarded->back();
    });
    return page;
}

} // namespace

QWidget *SettingsTilePages::mobileAccess(SessionContext &, PageStack *stack)
{
    return placeholder(QStringLiteral("Mobile Access"), stack);
}

QWidget *SettingsTilePages::appUpdates(SessionContext &session, PageStack *)
{
    return new AppUpdatePage(session);
}

QWidget *SettingsTilePages::databaseBackup(SessionContext &, PageStack *stack)
{
    return placeholder(QStringLiteral("Data Management • Backup & Restore"), stack);
}

QWidget *SettingsTilePages::serverData(SessionContext &, PageStack *, const OstrelServerConfig &config,
                                       const OstrelServerSession &serverSession)
{
    return new ServerDataPage(config, serverSession);
}

} // namespace erp
