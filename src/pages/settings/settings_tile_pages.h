#pragma once

class QWidget;

namespace erp {

class OstrelServerConfig;
class PageStack;
class SessionContext;
struct OstrelServerSession;

// The screens that the settings tiles and the server status card open but
// that live in workspaces of their own. Each returns a new page to push on
// `stack`; one line each to change when a screen arrives.
class SettingsTilePages {
public:
    static QWidget *mobileAccess(SessionContext &session, PageStack *stack);
    static QWidget *appUpdates(SessionContext &session, PageStack *stack);
    static QWidget *databaseBackup(SessionContext &session, PageStack *stack);
    // The company-server workspace, on the shown address and session.
    static QWidget *serverData(SessionContext &session, PageStack *stack, const OstrelServerConfig &config,
                               const OstrelServerSession &serverSession);
};

} // namespace erp
