/*
 * Creates the pages that settings tiles open, handing each the objects its constructor takes. The
 * pages are made without a parent here, so the caller has to place or own the returned widget.
 */
#include "pages/settings/settings_tile_pages.h"

#include "config/ostrel_server_config.h"
#include "data/api/ostrel_server_session.h"
#include "database/database_helper.h"
#include "pages/server/server_data_page.h"
#include "pages/settings/app_update_page.h"
#include "pages/settings/database_backup_page.h"
#include "pages/settings/mobile_access_page.h"
#include "widgets/page_stack.h"

namespace erp {

QWidget *SettingsTilePages::mobileAccess(SessionContext &session, PageStack *)
{
    return new MobileAccessPage(session);
}

QWidget *SettingsTilePages::appUpdates(SessionContext &session, PageStack *)
{
    return new AppUpdatePage(session);
}

QWidget *SettingsTilePages::databaseBackup(SessionContext &session, PageStack *stack)
{
    // A restore ends at the sign-in page of the program's own stack, which may
    // lie below the workspace's stack the hub opens pages on.
    PageStack *appStack = stack;
    // Starts at `stack` itself and climbs the parents to the nearest page stack that has the
    // sign-in route. If a workspace stack lacks "/login" and the stack around it has it, the outer
    // one is chosen; with no match, `stack` is kept.
    for (QWidget *w = stack; w; w = w->parentWidget()) {
        auto *candidate = qobject_cast<PageStack *>(w);
        if (candidate && candidate->hasRoute(QStringLiteral("/login"))) {
            appStack = candidate;
            break;
        }
    }
    return new DatabaseBackupPage(session, DatabaseHelper::instance(), appStack);
}

QWidget *SettingsTilePages::serverData(SessionContext &, PageStack *, const OstrelServerConfig &config,
                                       const OstrelServerSession &serverSession)
{
    return new ServerDataPage(config, serverSession);
}

} // namespace erp
