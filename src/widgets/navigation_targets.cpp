/*
 * Builds the table of navigation entries once from a constant list of keys and icons, and answers
 * every lookup from it. A row's position is its target's enum value, so both orders must change
 * together. Screens come from a factory function installed at start-up, which keeps this code free
 * of any page class.
 */
#include "widgets/navigation_targets.h"

#include "models/users/app_access_policy.h"

#include <array>

namespace erp {

namespace {

// Plain character pointers let the rows be constexpr; entryOf turns them into strings.
struct Row {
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
    // The array takes its size from DefaultAccount, and at() throws for a target beyond it. A
    // target added earlier in the enum without its own row shifts the later keys and leaves the
    // last row with null pointers.
    const Row &row = kRows.at(static_cast<std::size_t>(target));
    NavigationEntry entry{target, QLatin1String(row.key), {}, QLatin1String(row.icon), {}, true};
    switch (target) {
    case NavigationTarget::Dashboard:
        // The overview is the dashboard's own and needs no permission.
        entry.label = AppAccessPolicy::labelForKey(entry.key);
        break;
    case NavigationTarget::MonthlyRequirement:
        // Opened by a role rule of its own, not by a module permission.
        entry.label = QStringLiteral("Monthly Requirement");
        break;
    // Opens under the permission of the service module, because its own key names no module
    // permission here.
    case NavigationTarget::NewJobCard:
        entry.label = QStringLiteral("New Job Card");
        entry.permissionKey = QStringLiteral("service");
        entry.inSidebar = false;
        break;
    case NavigationTarget::DefaultAccount:
        entry.label = QStringLiteral("Default Account");
        entry.inSidebar = false;
        break;
    // The key serves both as label lookup and as permission, so changing a key in the rows changes
    // who may open the target.
    default:
        entry.label = AppAccessPolicy::labelForKey(entry.key);
        entry.permissionKey = entry.key;
        break;
    }
    return entry;
}

// The pointer starts null, and create answers null until installPages has set it.
NavigationTargets::PageFactory &installedPages()
{
    static NavigationTargets::PageFactory factory = nullptr;
    return factory;
}

} // namespace

const QList<NavigationEntry> &NavigationTargets::entries()
{
    // Labels are looked up on the first call and kept for the rest of the run.
    static const QList<NavigationEntry> table = [] {
        QList<NavigationEntry> built;
        for (std::size_t i = 0; i < kRows.size(); ++i)
            built.append(entryOf(static_cast<NavigationTarget>(i)));
        return built;
    }();
    return table;
}

// The reference stays valid for the whole run because the table is static and never changed.
const NavigationEntry &NavigationTargets::entry(NavigationTarget target)
{
    // The table is in enum order.
    return entries().at(static_cast<qsizetype>(target));
}

QList<NavigationTarget> NavigationTargets::sidebarTargets()
{
    QList<NavigationTarget> targets;
    for (const NavigationEntry &item : entries()) {
        if (item.inSidebar)
            targets.append(item.target);
    }
    return targets;
}

// The comparison is case-sensitive, and if two entries shared a label the earlier one in enum
// order would win.
std::optional<NavigationTarget> NavigationTargets::fromLabel(const QString &label)
{
    for (const NavigationEntry &item : entries()) {
        if (item.label == label)
            return item.target;
    }
    return std::nullopt;
}

std::optional<NavigationTarget> NavigationTargets::fromKey(const QString &key)
{
    for (const NavigationEntry &item : entries()) {
        if (item.key == key)
            return item.target;
    }
    return std::nullopt;
}

void NavigationTargets::installPages(PageFactory factory)
{
    installedPages() = factory;
}

QWidget *NavigationTargets::create(NavigationTarget target, const NavigationContext &context)
{
    const PageFactory factory = installedPages();
    return factory ? factory(target, context) : nullptr;
}

} // namespace erp
