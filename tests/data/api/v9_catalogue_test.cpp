/*
 * Checks the module catalogue as plain data: the order of its paths, the rules that tie a field's
 * type to its choices, lookup and default, the flags of some modules, and who may open which
 * module. Entries are fetched by path through module(), which stops the test on an unknown path,
 * while user() builds the person whose access is asked about. The access test runs a table of
 * users through allows() and compares each answer with the expected one. Three further modules
 * have accessors of their own, and their fields are held to the same rules as the listed ones.
 */
#include "data/api/v9_catalogue.h"

#include <gtest/gtest.h>

#include <QSet>

namespace erp {
namespace {

// The id is the same for every user, so cases differ only in role, scope and permissions.
// Permissions default to none, which lets a case show what role and scope give on their own.
OstrelServerUser user(const QString &role, const QString &scope, const QStringList &permissions = {})
{
    OstrelServerUser u;
    u.id = 3;
    u.role = role;
    u.branchScope = scope;
    u.permissions = permissions;
    return u;
}

// Throws on an unknown path, so a renamed module ends the test with the path in the message
// instead of a null dereference. The reference points at the catalogue's own entry, not a copy.
const V9Module &module(const char *path)
{
    const V9Module *found = V9Catalogue::find(QString::fromUtf8(path));
    if (!found)
        throw std::runtime_error(std::string("no module ") + path);
    return *found;
}

TEST(V9CatalogueTest, ModulesComeInOrderWithUniqueKeysAndKnownLookups)
{
    const QStringList paths = {
        QStringLiteral("suppliers"),
        QStringLiteral("purchases"),
        QStringLiteral("supplier-payments"),
        QStringLiteral("accounts/journal"),
        QStringLiteral("expenses"),
        QStringLiteral("customer-payments"),
        QStringLiteral("staff"),
        QStringLiteral("staff/attendance"),
        QStringLiteral("staff/payrolls"),
        QStringLiteral("staff/advances"),
        QStringLiteral("staff/site-funds"),
        QStringLiteral("e-sevai/bills"),
        QStringLiteral("e-sevai/expenses"),
        QStringLiteral("developer/products"),
        QStringLiteral("developer/leads"),
        QStringLiteral("developer/followups"),
        QStringLiteral("developer/sales"),
        QStringLiteral("developer/licenses"),
        QStringLiteral("loans"),
        QStringLiteral("loan-payments"),
    };
    QStringList actual;
    for (const V9Module &m : V9Catalogue::v9Modules())
        actual.append(m.path);
    // Compared as a whole list, so a missing, extra or moved module fails here; a new module needs
    // its path at the same place above.
    EXPECT_EQ(actual, paths);

    QList<const V9Module *> all;
    // The address is kept beyond the loop, so m has to be a reference; taken by value, the
    // pointers would dangle.
    for (const V9Module &m : V9Catalogue::v9Modules())
        all.append(&m);
    all << &V9Catalogue::v9CustomerLookupModule() << &V9Catalogue::v9OpeningBalancesModule()
        << &V9Catalogue::v9MonthlyRequirementModule();
    for (const V9Module *m : all) {
        // A fresh set for each module: keys must be unique within a module, while two modules may
        // share one.
        QSet<QString> keys;
        for (const V9Field &f : m->fields) {
            EXPECT_FALSE(keys.contains(f.key)) << m->path.toStdString() << " repeats " << f.key.toStdString();
            keys.insert(f.key);
            // Holds in both directions: a choice field without choices fails, and so does another
            // type that carries some. The lookup check below ties id fields to lookups in the same
            // way.
            EXPECT_EQ(f.choices.isEmpty(), f.type != V9FieldType::choice) << f.key.toStdString();
            EXPECT_EQ(f.lookup.has_value(), f.type == V9FieldType::id) << f.key.toStdString();
            if (f.lookup) {
                // The name customers is accepted as it stands; other lookups must be a path that
                // find() knows.
                EXPECT_TRUE(*f.lookup == QLatin1String("customers") || V9Catalogue::find(*f.lookup))
                    << m->path.toStdString() << " looks up " << f.lookup->toStdString();
            }
            // A preset value has to pass the field's own check, or an untouched form would be
            // refused. Text fields are exempt.
            if (f.defaultText && f.type != V9FieldType::text) {
                EXPECT_EQ(f.validate(*f.defaultText), std::nullopt) << f.key.toStdString();
            }
        }
        EXPECT_TRUE(m->createMethod == QLatin1String("POST") || m->createMethod == QLatin1String("PUT"));
    }
    EXPECT_TRUE(module("purchases").fields.isEmpty());
    EXPECT_TRUE(module("customer-payments").fields.isEmpty());
    EXPECT_EQ(module("staff/attendance").createMethod, QStringLiteral("PUT"));
    // Lists compare in order, so lead_id has to stay ahead of customer_id.
    EXPECT_EQ(module("developer/sales").filterKeys,
              QStringList({QStringLiteral("lead_id"), QStringLiteral("customer_id")}));
    EXPECT_EQ(module("supplier-payments").field(QStringLiteral("payment_mode"))->choices, V9Catalogue::paymentModes());
    EXPECT_EQ(V9Catalogue::v9MonthlyRequirementModule().accessModule, QStringLiteral("accounts"));
    // The planner is reached through its accessor alone; this path must stay unknown to find().
    EXPECT_EQ(V9Catalogue::find(QStringLiteral("monthly-requirements")), nullptr);
}

TEST(V9CatalogueTest, FlagsOfTheModulesTheMenusUse)
{
    const V9Module &loans = module("loans");
    EXPECT_EQ(loans.title, QStringLiteral("Loan Management"));
    EXPECT_EQ(loans.accessModule, QStringLiteral("loan"));
    EXPECT_TRUE(loans.editable);
    EXPECT_FALSE(loans.cancellable);
    EXPECT_FALSE(loans.allBranchesOnly);
    const V9Module &suppliers = module("suppliers");
    // suppliers is limited to users of all branches, which is why an MD on one branch is refused
    // it in the access test.
    EXPECT_TRUE(suppliers.allBranchesOnly && suppliers.wrapValues && suppliers.editable);
    EXPECT_TRUE(module("loan-payments").cancellable);
    EXPECT_EQ(module("loans").field(QStringLiteral("opening_paid_emi_count"))->type, V9FieldType::wholeNumber);
}

// Scope ignores case but is not trimmed, and a blank scope refuses even MD and CEO. MD and CEO
// open loans without a permission, but only MD opens e-sevai that way. Permissions match exactly,
// so Loan does not open loans, and the e-sevai paths ask for e_sevai with an underscore.
TEST(V9CatalogueTest, AllowsFollowsRoleScopeAndPermission)
{
    const QStringList developer = {QStringLiteral("developer")};
    const struct {
        const char *name;
        OstrelServerUser user;
        const char *path;
        bool allowed;
    } cases[] = {
        {"manager all branches", user(QStringLiteral("manager"), QStringLiteral("All Branches"), developer),
         "developer/products", true},
        {"manager scope in other case", user(QStringLiteral("Manager"), QStringLiteral("ALL BRANCHES"), developer),
         "developer/products", true},
        {"manager scope with a leading blank",
         user(QStringLiteral("manager"), QStringLiteral(" All Branches"), developer), "developer/products", false},
        {"manager one branch", user(QStringLiteral("manager"), QStringLiteral("Main"), developer), "developer/products",
         false},
        {"manager without permission", user(QStringLiteral("manager"), QStringLiteral("All Branches")),
         "developer/products", false},
        {"blank scope, developer", user(QStringLiteral("manager"), QStringLiteral("   "), developer),
         "developer/products", false},
        {"blank scope, loans", user(QStringLiteral("MD"), QStringLiteral("   ")), "loans", false},
        {"blank scope, expenses", user(QStringLiteral("CEO"), QStringLiteral("")), "expenses", false},
        {"CEO loans", user(QStringLiteral("CEO"), QStringLiteral("Main")), "loans", true},
        {"CEO e-sevai", user(QStringLiteral("CEO"), QStringLiteral("Main")), "e-sevai/bills", false},
        {"MD e-sevai", user(QStringLiteral("md"), QStringLiteral("Main")), "e-sevai/bills", true},
        {"MD all-branches module on one branch", user(QStringLiteral("MD"), QStringLiteral("Main")), "suppliers",
         false},
        {"MD with blanks is not privileged", user(QStringLiteral(" md "), QStringLiteral("Main")), "loans", false},
        {"permission exact", user(QStringLiteral("Sales"), QStringLiteral("Main"), {QStringLiteral("loan")}), "loans",
         true},
        {"permission in other case", user(QStringLiteral("Sales"), QStringLiteral("Main"), {QStringLiteral("Loan")}),
         "loans", false},
        {"permission e_sevai", user(QStringLiteral("Sales"), QStringLiteral("Main"), {QStringLiteral("e_sevai")}),
         "e-sevai/expenses", true},
    };
    // The case name goes into the failure message, since the line number is the same for each row.
    for (const auto &c : cases)
        EXPECT_EQ(module(c.path).allows(c.user), c.allowed) << c.name;

    // Role alone lets MD in; ACCOUNT gets in only once it holds the accounts permission.
    const V9Module &planner = V9Catalogue::v9MonthlyRequirementModule();
    EXPECT_TRUE(planner.allows(user(QStringLiteral("MD"), QStringLiteral("Main"))));
    EXPECT_FALSE(planner.allows(user(QStringLiteral("ACCOUNT"), QStringLiteral("Main"))));
    EXPECT_TRUE(planner.allows(user(QStringLiteral("ACCOUNT"), QStringLiteral("Main"), {QStringLiteral("accounts")})));
}

} // namespace
} // namespace erp
