#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace erp {

class PageStack;

// The one place where the dashboard gets the screen behind a sidebar label
// (and behind its two full-window screens, "New Job Card" and "Default
// Account"). Each call builds a new screen. Workspaces that this build does
// not have yet answer a placeholder; a real screen plugs in here by label.
class DashboardWorkspaces {
public:
    struct Context {
        // The workspace's own navigator (inside the dashboard body); none for
        // the full-window screens.
        PageStack *workspaceStack = nullptr;
        // The window's navigator, for named routes ("/login") and full-window screens.
        PageStack *appStack = nullptr;
        // The dashboard's sign-out, for the settings screens.
        std::function<void()> logout;
    };

    static QWidget *create(const QString &label, const Context &context);
};

} // namespace erp
