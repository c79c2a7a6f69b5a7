/*
 * Pins which application modules a role may open. permissionKeys gives the fixed module order,
 * defaultsForRole maps an exact role name to a set of those keys, and orderedDefaultsForRole
 * returns the same choice as a list in module order. permissionsForSession then takes a role and a
 * granted set and may add two internal modules. The role table and isValidRole compare names
 * exactly, while the session and the monthly requirement check ignore case and outer blanks, and
 * the tests hold that difference in place.
 */
#include "models/users/app_access_policy.h"

#include <gtest/gtest.h>

namespace erp {
namespace {

// Compares as a set, so the order in which a test lists the keys has no effect.
QSet<QString> keys(std::initializer_list<const char *> list)
{
    QSet<QString> set;
    for (const char *key : list)
        set.insert(QString::fromLatin1(key));
    return set;
}

TEST(AppAccessPolicyTest, ModulesInFixedOrderWithLabels)
{
    // Compared as a list, so moving a module fails the test even if the same 18 keys remain.
    const QStringList expected = {
        QStringLiteral("dashboard"),
        QStringLiteral("crm"),
        QStringLiteral("e_sevai"),
        QStringLiteral("developer"),
        QStringLiteral("customers"),
        QStringLiteral("inventory"),
        QStringLiteral("purchase"),
        QStringLiteral("quotation"),
        QStringLiteral("invoice"),
        QStringLiteral("service"),
        QStringLiteral("after_service"),
        QStringLiteral("accounts"),
        QStringLiteral("loan"),
        QStringLiteral("staff"),
        QStringLiteral("reports"),
        QStringLiteral("settings"),
        QStringLiteral("data_management"),
        QStringLiteral("user_management"),
    };
    EXPECT_EQ(AppAccessPolicy::permissionKeys(), expected);

    EXPECT_EQ(AppAccessPolicy::keyForLabel(QStringLiteral("Service/Install JC")), QStringLiteral("service"));
    EXPECT_EQ(AppAccessPolicy::keyForLabel(QStringLiteral("Data Management / Backup & Restore")),
              QStringLiteral("data_management"));
    EXPECT_EQ(AppAccessPolicy::labelForKey(QStringLiteral("inventory")), QStringLiteral("Inventory Product"));
    // Labels match by exact text only.
    EXPECT_TRUE(AppAccessPolicy::keyForLabel(QStringLiteral("dashboard")).isEmpty());
    // Not a module: access to it is decided from the role by canViewMonthlyRequirement, so it has
    // no key. Unknown labels and keys give an empty string.
    EXPECT_TRUE(AppAccessPolicy::keyForLabel(QStringLiteral("Monthly Requirement")).isEmpty());
    EXPECT_TRUE(AppAccessPolicy::labelForKey(QStringLiteral("unknown")).isEmpty());
}

// Manager has the CEO's set without settings, and neither gets e_sevai, developer, data_management
// or user_management. An unrecognised role falls back to the dashboard alone, not to an empty set.
TEST(AppAccessPolicyTest, DefaultsForEachRole)
{
    const QStringList all = AppAccessPolicy::permissionKeys();
    const struct {
        const char *role;
        QSet<QString> expected;
    } cases[] = {
        {"MD", QSet<QString>(all.cbegin(), all.cend())},
        {"CEO", keys({"dashboard", "crm", "customers", "inventory", "purchase", "quotation", "invoice", "service",
                      "after_service", "accounts", "loan", "staff", "reports", "settings"})},
        {"Manager", keys({"dashboard", "crm", "customers", "inventory", "purchase", "quotation", "invoice", "service",
                          "after_service", "accounts", "loan", "staff", "reports"})},
        {"Account", keys({"dashboard", "customers", "inventory", "purchase", "invoice", "accounts", "reports"})},
        {"Sales", keys({"dashboard", "crm", "customers", "inventory", "quotation", "invoice"})},
        {"Service Technician", keys({"dashboard", "customers", "inventory", "service", "after_service"})},
        // Exact match only: letter case and blanks matter.
        {"md", keys({"dashboard"})},
        {" MD", keys({"dashboard"})},
        {"sales", keys({"dashboard"})},
        {"Service technician", keys({"dashboard"})},
        {"", keys({"dashboard"})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.role);
        EXPECT_EQ(AppAccessPolicy::defaultsForRole(QString::fromLatin1(c.role)), c.expected);
    }
    // The set drops duplicates, so 18 here also proves that the 18 listed keys are distinct.
    EXPECT_EQ(AppAccessPolicy::defaultsForRole(QStringLiteral("MD")).size(), 18);
}

// A QSet has no dependable order, so callers that show or store the defaults in sequence need the
// list form. For Service Technician it picks module positions 1, 5, 6, 10 and 11.
TEST(AppAccessPolicyTest, OrderedDefaultsFollowModuleOrder)
{
    EXPECT_EQ(AppAccessPolicy::orderedDefaultsForRole(QStringLiteral("MD")), AppAccessPolicy::permissionKeys());
    EXPECT_EQ(AppAccessPolicy::orderedDefaultsForRole(QStringLiteral("Service Technician")),
              (QStringList{QStringLiteral("dashboard"), QStringLiteral("customers"), QStringLiteral("inventory"),
                           QStringLiteral("service"), QStringLiteral("after_service")}));
}

// Edits a returned set for a known role and for the fallback, then asks again: later callers must
// still get the original defaults, or one user's change would widen or narrow another's access.
TEST(AppAccessPolicyTest, ChangingReturnedDefaultsDoesNotLeak)
{
    QSet<QString> first = AppAccessPolicy::defaultsForRole(QStringLiteral("Sales"));
    first.insert(QStringLiteral("user_management"));
    first.remove(QStringLiteral("dashboard"));
    QSet<QString> unknown = AppAccessPolicy::defaultsForRole(QStringLiteral("Nobody"));
    unknown.insert(QStringLiteral("settings"));

    EXPECT_EQ(AppAccessPolicy::defaultsForRole(QStringLiteral("Sales")),
              keys({"dashboard", "crm", "customers", "inventory", "quotation", "invoice"}));
    EXPECT_EQ(AppAccessPolicy::defaultsForRole(QStringLiteral("Nobody")), keys({"dashboard"}));
}

// The role is trimmed and compared without case, so "\tMD\n" counts as MD; an inner blank or an
// extra letter does not. Other roles get back exactly the set they were given.
TEST(AppAccessPolicyTest, SessionAddsInternalModulesForAnyMdSpelling)
{
    const QSet<QString> given = keys({"dashboard", "invoice"});
    const struct {
        const char *role;
        bool addsInternal;
    } cases[] = {
        {"MD", true},   {" md ", true}, {"Md", true}, {"\tMD\n", true},
        {"CEO", false}, {"M D", false}, {"", false},  {"MDX", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.role);
        const QSet<QString> session = AppAccessPolicy::permissionsForSession(QString::fromLatin1(c.role), given);
        // Starts from the given keys, so the check also fails if the session drops one of them.
        QSet<QString> expected = given;
        if (c.addsInternal)
            expected += keys({"e_sevai", "developer"});
        EXPECT_EQ(session, expected);
    }
    // The role table ignores the lenient spelling, the session does not.
    const QSet<QString> lenient = AppAccessPolicy::permissionsForSession(
        QStringLiteral(" md "), AppAccessPolicy::defaultsForRole(QStringLiteral(" md ")));
    // " md " misses the exact role table and gets only the dashboard; the session then adds its
    // two modules, giving 3 keys and not the 18 of "MD".
    EXPECT_EQ(lenient, keys({"dashboard", "e_sevai", "developer"}));
    // The given set is copied, not changed.
    EXPECT_EQ(given, keys({"dashboard", "invoice"}));
}

// Only MD and Account qualify, in whatever case and with outer blanks. CEO does not, despite
// having wider module defaults than Account, so this right cannot be derived from the module sets.
TEST(AppAccessPolicyTest, MonthlyRequirementRoles)
{
    const struct {
        const char *role;
        bool allowed;
    } cases[] = {
        {"MD", true},        {"md", true},   {" MD ", true},     {"Account", true}, {"account ", true},
        {"ACCOUNT", true},   {"CEO", false}, {"Manager", false}, {"Sales", false},  {"Service Technician", false},
        {"Accounts", false}, {"", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.role);
        EXPECT_EQ(AppAccessPolicy::canViewMonthlyRequirement(QString::fromLatin1(c.role)), c.allowed);
    }
}

// The list order is fixed too. A role that passes the lenient checks, such as "md", is still not
// valid here, so a role has to be spelled exactly to pass isValidRole.
TEST(AppAccessPolicyTest, RolesAreExact)
{
    EXPECT_EQ(AppAccessPolicy::roles(),
              (QStringList{QStringLiteral("MD"), QStringLiteral("CEO"), QStringLiteral("Manager"),
                           QStringLiteral("Account"), QStringLiteral("Sales"), QStringLiteral("Service Technician")}));
    EXPECT_TRUE(AppAccessPolicy::isValidRole(QStringLiteral("Service Technician")));
    EXPECT_FALSE(AppAccessPolicy::isValidRole(QStringLiteral("md")));
    EXPECT_FALSE(AppAccessPolicy::isValidRole(QStringLiteral("Sales ")));
}

} // namespace
} // namespace erp
