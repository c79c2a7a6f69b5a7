// The one table of navigation targets: what each target is called, which
// permission opens it, which icon it shows and which screen it builds.
#include "main/navigation_registry.h"
#include "models/users/app_access_policy.h"
#include "pages/dashboard/workspace_placeholder_page.h"
#include "widgets/material_icons.h"
#include "widgets/page_stack.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

namespace erp {
namespace {

TEST(NavigationRegistryTest, TheSidebarListsItsWorkspacesInTheirFixedOrder)
{
    QStringList labels;
    for (NavigationTarget target : NavigationTargets::sidebarTargets())
        labels.append(NavigationTargets::label(target));
    // The whole list is compared in order, so adding, moving or renaming a sidebar entry means
    // changing this list as well.
    EXPECT_EQ(labels, (QStringList{
                          QStringLiteral("Dashboard"), QStringLiteral("CRM"), QStringLiteral("E-Sevai"),
                          QStringLiteral("Developer"), QStringLiteral("Customers"), QStringLiteral("Inventory Product"),
                          QStringLiteral("Purchase"), QStringLiteral("Quotation"), QStringLiteral("Invoice"),
                          QStringLiteral("Service/Install JC"), QStringLiteral("After Service Call Follow-up"),
                          QStringLiteral("Accounts"), QStringLiteral("Monthly Requirement"),
                          QStringLiteral("Loan Management"), QStringLiteral("Staff Management"),
                          QStringLiteral("Reports"), QStringLiteral("Settings"), QStringLiteral("User Management")}));
    // These two targets have entries in the table, yet are kept out of the sidebar.
    EXPECT_FALSE(NavigationTargets::entry(NavigationTarget::NewJobCard).inSidebar);
    EXPECT_FALSE(NavigationTargets::entry(NavigationTarget::DefaultAccount).inSidebar);
}

TEST(NavigationRegistryTest, EveryEntryIsFoundByItsTargetLabelAndKey)
{
    // Collects the keys seen so far; each is looked up before it is inserted, so a repeated key
    // fails at its second entry. A repeated label fails too, because fromLabel can return only one
    // of the two targets.
    QSet<QString> keys;
    for (const NavigationEntry &entry : NavigationTargets::entries()) {
        SCOPED_TRACE(entry.label.toStdString());
        EXPECT_EQ(NavigationTargets::entry(entry.target).label, entry.label);
        EXPECT_EQ(NavigationTargets::fromLabel(entry.label), entry.target);
        EXPECT_EQ(NavigationTargets::fromKey(entry.key), entry.target);
        EXPECT_FALSE(keys.contains(entry.key));
        keys.insert(entry.key);
    }
    // Labels match exactly, as the user sees them.
    for (const char *text : {"Nowhere", "invoice", "Invoice ", ""}) {
        // The near misses differ from the label "Invoice" by case or by a trailing space; the
        // empty text must not match an entry either.
        SCOPED_TRACE(text);
        EXPECT_EQ(NavigationTargets::fromLabel(QLatin1String(text)), std::nullopt);
    }
    // Labels and keys are separate: "Invoice" is a label, and looking it up as a key finds
    // nothing.
    EXPECT_EQ(NavigationTargets::fromKey(QStringLiteral("Invoice")), std::nullopt);
}

TEST(NavigationRegistryTest, ModulesOpenByThePermissionOfTheirLabel)
{
    for (NavigationTarget target : NavigationTargets::sidebarTargets()) {
        const NavigationEntry &entry = NavigationTargets::entry(target);
        SCOPED_TRACE(entry.label.toStdString());
        // "Dashboard" needs no permission; "Monthly Requirement" has a role rule of its own.
        const bool ownRule = target == NavigationTarget::Dashboard || target == NavigationTarget::MonthlyRequirement;
        EXPECT_EQ(entry.permissionKey, ownRule ? QString() : AppAccessPolicy::keyForLabel(entry.label));
        // Needed beside the comparison above: if keyForLabel gave an empty key for a label, both
        // sides there would be equal and a module would pass without a permission.
        EXPECT_EQ(entry.permissionKey.isEmpty(), ownRule);
    }
    // This target is not in the sidebar, so the loop does not reach it.
    EXPECT_EQ(NavigationTargets::entry(NavigationTarget::NewJobCard).permissionKey, QStringLiteral("service"));
}

TEST(NavigationRegistryTest, EveryIconNameIsAGlyphOfTheIconFont)
{
    // Stops the test here, since without the font the lookups below would say nothing about the
    // names.
    ASSERT_TRUE(MaterialIcons::isAvailable()) << "the icon font package is not installed";
    for (const NavigationEntry &entry : NavigationTargets::entries()) {
        SCOPED_TRACE(entry.iconName.toStdString());
        EXPECT_NE(MaterialIcons::codepoint(entry.iconName), 0u);
    }
}

TEST(NavigationRegistryTest, EachCallBuildsANewScreenForTheTarget)
{
    // The dashboard has an entry in the table but no screen built here, so callers must expect
    // null for it.
    EXPECT_EQ(NavigationRegistry::create(NavigationTarget::Dashboard, {}), nullptr);

    // Declared before the pages, so it is destroyed after them; the context holds only a pointer
    // to it.
    PageStack workspace;
    NavigationContext inside;
    inside.workspaceStack = &workspace;
    std::unique_ptr<QWidget> first(NavigationRegistry::create(NavigationTarget::Reports, inside));
    // Both pages are alive at once, so different addresses prove two separate objects.
    std::unique_ptr<QWidget> second(NavigationRegistry::create(NavigationTarget::Reports, inside));
    auto *page = qobject_cast<WorkspacePlaceholderPage *>(first.get());
    ASSERT_NE(page, nullptr);
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(page->title(), QStringLiteral("Reports"));
    // A page opens a workspace through the targets' table, which the program
    // (here the test main) hands the registry's screens.
    std::unique_ptr<QWidget> opened(NavigationTargets::create(NavigationTarget::Reports, inside));
    ASSERT_NE(qobject_cast<WorkspacePlaceholderPage *>(opened.get()), nullptr);
    EXPECT_NE(opened.get(), first.get());

    // A full-window screen closes back to what it covers.
    PageStack window;
    // Stands for the covered page: the depth is 2 once the account screen is pushed and must be 1
    // after BACK.
    window.push(new QLabel(QStringLiteral("Dashboard")));
    NavigationContext over;
    over.appStack = &window;
    // QPointer does not own the screen; it turns null when the widget is deleted, which the last
    // check relies on.
    QPointer<QWidget> account = NavigationRegistry::create(NavigationTarget::DefaultAccount, over);
    window.push(account);
    window.show();
    QPushButton *back = nullptr;
    for (QPushButton *button : account->findChildren<QPushButton *>()) {
        // findChildren also returns hidden buttons, so those are skipped to click one the user
        // could reach.
        if (button->text() == QStringLiteral("BACK") && !button->isHidden())
            back = button;
    }
    ASSERT_NE(back, nullptr);
    QTest::mouseClick(back, Qt::LeftButton);
    EXPECT_EQ(window.depth(), 1);
    // deleteLater() only posts an event, and no event loop runs here, so the event is delivered by
    // hand. The null pointer then shows that the closed screen was deleted and not merely taken
    // off the stack.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(account.isNull());
}

} // namespace
} // namespace erp
