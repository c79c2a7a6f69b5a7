#pragma once

#include "widgets/navigation_targets.h"

namespace erp {

// The screen behind each navigation target. It lives above the pages so that
// no page includes another workspace: pages open one through
// NavigationTargets::create, which this registry serves once installed.
// Workspaces that this build does not have yet answer a placeholder; a real
// screen plugs in here by giving its target a factory.
class NavigationRegistry {
public:
    // The factory of the target's screen; none for "Dashboard", which is the
    // dashboard's own overview.
    static NavigationTargets::PageFactory factory(NavigationTarget target);
    // A new screen for the target; null for "Dashboard".
    static QWidget *create(NavigationTarget target, const NavigationContext &context);
    // Hands create() to NavigationTargets.
    static void install();
};

} // namespace erp
