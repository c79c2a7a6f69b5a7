/*
 * Drives the program through key events for the keyboard tests and reports where the focus ended
 * up when a step fails. Keys sent through press go to the focused widget, or to the active window
 * when nothing has the focus, and the walking helpers repeat Tab until the wanted control has the
 * focus. The steps build on each other: firstStartByKeys leaves the dashboard on top, which
 * openByKeys requires before it can reach a sidebar entry. Failures are gtest fatal assertions,
 * which return only from the function they stand in, so callers check HasFatalFailure before going
 * on.
 */
#include "keyboard/keyboard_shop.h"

#include "pages/dashboard/dashboard_page.h"
#include "pages/login/login_page.h"
#include "pages/settings/company_setup_page.h"
#include "support/dashboard_workspace.h"
#include "widgets/host_window.h"
#include "widgets/page_stack.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QTest>

#include <iostream>

namespace erp::test {

namespace {

// Bounds the number of Tabs pressButton sends before it gives up.
constexpr int kMostTabs = 400;
// Time tabTo has to find its control, in milliseconds: 8 seconds.
constexpr int kTabWalkMs = 8000;

// Looks at the widget itself and at most three ancestors, since the focus often sits on an inner
// editor while the name is on the control around it. A match four parents up is not found, and a
// null widget gives false.
bool isOrIsIn(const QWidget *widget, const QString &name)
{
    for (int level = 0; widget && level < 4; ++level, widget = widget->parentWidget()) {
        if (widget->objectName() == name)
            return true;
    }
    return false;
}

} // namespace

QWidget *KeyboardShop::focused()
{
    return QApplication::focusWidget();
}

QString KeyboardShop::focusName()
{
    const QWidget *widget = focused();
    if (!widget)
        return QStringLiteral("nothing");
    // An unnamed widget is reported by its class, so a failure message still says something.
    return widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                          : widget->objectName();
}

void KeyboardShop::press(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    // The offscreen platform does not hand activation back to the window
    // when a dialog closes; a desktop does.
    // The wait runs events, so a closed dialog of the list may be deleted:
    // the window is picked first, then activated.
    if (!QApplication::activeWindow()) {
        HostWindow *host = nullptr;
        for (QWidget *shown : QApplication::topLevelWidgets()) {
            if (shown->isVisible() && (host = qobject_cast<HostWindow *>(shown)))
                break;
        }
        if (host) {
            host->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(host));
        }
    }
    // Read only after the activation above, as that can change which widget has the focus.
    QWidget *target = focused();
    if (!target)
        target = QApplication::activeWindow();
    ASSERT_NE(target, nullptr) << "nothing has the keyboard focus";
    // A chord counts as one key: Ctrl+S adds 1, the same as a plain Tab.
    ++keysPressed;
    QTest::keyClick(target, key, modifiers);
}

void KeyboardShop::typeKeys(const QString &text)
{
    // One key per QChar, so "Asha" adds 4; Shift for the capital is not counted.
    keysPressed += static_cast<int>(text.size());
    typeHere(text);
}

void KeyboardShop::tabTo(const QString &name, bool backwards)
{
    // A page still loading may show the control a moment later: the walk
    // goes round the window again until the time is up.
    QDeadlineTimer deadline(kTabWalkMs);
    for (int i = 0; i < kMostTabs || !deadline.hasExpired(); ++i) {
        // Checked before any key is sent, so a control that already has the focus costs no Tab.
        if (isOrIsIn(focused(), name))
            return;
        if (deadline.hasExpired())
            break;
        if (qEnvironmentVariableIsSet("KEYS_TRACE"))
            std::cerr << "tab at " << focusName().toStdString() << std::endl;
        press(backwards ? Qt::Key_Backtab : Qt::Key_Tab, backwards ? Qt::ShiftModifier : Qt::NoModifier);
        if (::testing::Test::HasFatalFailure())
            return;
        // Lets a page that is still loading add its controls between two Tabs.
        QCoreApplication::processEvents();
    }
    // The chain from the focused widget up to its window shows which part of the page held the
    // walk.
    QStringList under;
    for (const QWidget *up = focused(); up; up = up->parentWidget())
        under << QString::fromLatin1(up->metaObject()->className()) + QLatin1Char('#') + up->objectName();
    FAIL() << "Tab never reached " << name.toStdString() << "; the focus is on "
           << under.join(QStringLiteral(" < ")).toStdString();
}

// Sends no key: it waits for the program itself to move the focus, which tabTo would hide by
// walking there.
void KeyboardShop::waitForFocus(const QString &name)
{
    ASSERT_TRUE(waitUntil([name] { return isOrIsIn(focused(), name); }))
        << "the focus is on " << focusName().toStdString() << ", not " << name.toStdString();
}

void KeyboardShop::openByKeys(const QString &key)
{
    auto *dashboard = qobject_cast<DashboardPage *>(top());
    ASSERT_NE(dashboard, nullptr);
    // The key is the tail of the entry's object name: "invoice" walks to "sidebar-invoice".
    tabTo(QStringLiteral("sidebar-") + key);
    if (HasFatalFailure())
        return;
    press(Qt::Key_Return);
    // Any page on top of the workspace ends this wait; waitFor is the one that checks for a page
    // by name.
    ASSERT_TRUE(waitUntil([dashboard] {
        PageStack *workspace = shownWorkspace(dashboard);
        return workspace && workspace->top() != nullptr;
    })) << "Enter on the sidebar entry "
        << key.toStdString() << " opened nothing";
    settle();
}

void KeyboardShop::pressButton(QWidget *root, const QString &text)
{
    QAbstractButton *wanted = button(root, text);
    ASSERT_NE(wanted, nullptr) << "no button " << text.toStdString();
    // Compares the widget itself, not its name, so another button with the same text does not end
    // the walk.
    for (int i = 0; i < kMostTabs && focused() != wanted; ++i) {
        press(Qt::Key_Tab);
        if (::testing::Test::HasFatalFailure())
            return;
        QCoreApplication::processEvents();
    }
    ASSERT_EQ(focused(), wanted) << "Tab never reached " << text.toStdString() << "; the focus is on "
                                 << focusName().toStdString();
    press(Qt::Key_Return);
}

void KeyboardShop::waitFor(const QString &pageName)
{
    ASSERT_TRUE(waitUntil([this, pageName] { return showing(pageName); }))
        << "the workspace shows " << (workspaceTop() ? workspaceTop()->objectName().toStdString() : "nothing") << "; "
        << lastSnack().toStdString();
    settle();
}

// Text goes in through typeHere, which bypasses the count in typeKeys, while Tab and Return still
// add to keysPressed. A test that measures its own walk sets the counter to 0 after this.
void KeyboardShop::firstStartByKeys()
{
    startProgram();
    if (HasFatalFailure())
        return;
    auto *login = qobject_cast<LoginPage *>(top());
    ASSERT_NE(login, nullptr);
    ASSERT_TRUE(login->isChoosingFirstPassword());
    ASSERT_EQ(focusName(), QStringLiteral("new-password-field"));
    typeHere(kPassword);
    press(Qt::Key_Tab);
    ASSERT_EQ(focusName(), QStringLiteral("confirm-password-field"));
    typeHere(kPassword);
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([this] { return top() && top()->objectName() == QStringLiteral("company-setup-page"); }))
        << lastSnack().toStdString();

    auto *setup = qobject_cast<CompanySetupPage *>(top());
    ASSERT_NE(setup, nullptr);
    // The form must have finished loading before the focus is checked and the name typed.
    ASSERT_TRUE(waitUntil([setup] { return !setup->isLoading(); }));
    settle();
    ASSERT_EQ(focusName(), QStringLiteral("business_name-edit"));
    typeHere(QStringLiteral("Zuri Electronics"));
    // Each Tab moves one field on from the business name, so this order relies on the form's tab
    // order; the address_line1 check below would catch a change in the first step.
    for (const QString &text : {QStringLiteral("12 Market Road"), QStringLiteral("Near Bus Stand")}) {
        press(Qt::Key_Tab);
        typeHere(text);
    }
    // Enter in any field of the form saves it.
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([this] { return top() && top()->objectName() == QStringLiteral("dashboard-page"); }))
        << "Enter left the set-up on " << (top() ? top()->objectName().toStdString() : "nothing") << "; "
        << lastSnack().toStdString();
    EXPECT_EQ(scalar(QStringLiteral("SELECT business_name FROM company_profile")).toString(),
              QStringLiteral("Zuri Electronics"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT address_line1 FROM company_profile")).toString(),
              QStringLiteral("12 Market Road"));
    settle();
}

} // namespace erp::test
