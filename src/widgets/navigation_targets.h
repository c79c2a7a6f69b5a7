#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

class QWidget;

namespace erp {

class Database;
class PageStack;
class SessionContext;

// Every place the dashboard can lead to: the sidebar's workspaces in sidebar
// order, then the two screens that open over the whole window.
enum class NavigationTarget {
    Dashboard,
    Crm,
    ESevai,
    Developer,
    Customers,
    InventoryProduct,
    Purchase,
    Quotation,
    Invoice,
    ServiceJobCards,
    AfterServiceFollowUp,
    Accounts,
    MonthlyRequirement,
    LoanManagement,
    StaffManagement,
    Reports,
    Settings,
    UserManagement,
    NewJobCard,
    DefaultAccount,
};

// What a screen built for a target is handed.
struct NavigationContext {
    // The workspace's own navigator (inside the dashboard body); none for
    // the full-window screens.
    PageStack *workspaceStack = nullptr;
    // The window's navigator, for named routes ("/login") and full-window screens.
    PageStack *appStack = nullptr;
    // The dashboard's sign-out, for the settings screens.
    std::function<void()> logout;
    // The signed-in session and the company file the screen works on; both
    // set whenever the dashboard opens a screen.
    SessionContext *session = nullptr;
    Database *database = nullptr;
    // What the opener hands the screen (a search text, a prefill map).
    QVariantMap arguments;
};

// One place the dashboard can lead to, as the user sees it.
struct NavigationEntry {
    NavigationTarget target;
    // A stable name for the target that never changes with the wording.
    QString key;
    // The text the user sees in the sidebar and the workspace bar.
    QString label;
    // A Material Icons name.
    QString iconName;
    // The module permission that opens it; empty for "Dashboard" (always
    // open), "Monthly Requirement" (a rule of its own) and the "Default
    // Account" page.
    QString permissionKey;
    // Listed in the sidebar; otherwise it opens over the whole window.
    bool inSidebar;
};

// The one table of navigation targets: key, label, icon and permission. The
// screens behind them are built above the pages (NavigationRegistry in
// src/main), which hands its factory over once at start-up; a page that
// opens another workspace asks here by target and never names that page.
class NavigationTargets {
public:
    using PageFactory = QWidget *(*)(NavigationTarget target, const NavigationContext &context);

    // Every entry in enum order.
    static const QList<NavigationEntry> &entries();
    static const NavigationEntry &entry(NavigationTarget target);
    // The sidebar's entries in sidebar order.
    static QList<NavigationTarget> sidebarTargets();

    static QString label(NavigationTarget target) { return entry(target).label; }
    static QString iconName(NavigationTarget target) { return entry(target).iconName; }

    // The target whose label is exactly this text; none for any other text.
    static std::optional<NavigationTarget> fromLabel(const QString &label);
    static std::optional<NavigationTarget> fromKey(const QString &key);

    // The screens' factory; set once by the program (and the test main).
    static void installPages(PageFactory factory);
    // A new screen for the target; null for "Dashboard" and while no factory
    // is installed.
    static QWidget *create(NavigationTarget target, const NavigationContext &context);
};

} // namespace erp
