// The dashboard page driven as a user drives it: what its cards, panels,
// sidebar and header show, and where its entries and menus lead.
#include "dashboard_fixture.h"
#include "database/company/company_store.h"
#include "support/dashboard_workspace.h"
#include "support/event_wait.h"
#include "support/find_child.h"
#include "support/test_writes.h"

#include "pages/dashboard/dashboard_format.h"
#include "pages/dashboard/dashboard_overview.h"
#include "pages/dashboard/dashboard_page.h"
#include "pages/dashboard/dashboard_sales_chart.h"
#include "pages/dashboard/dashboard_sidebar.h"
#include "pages/dashboard/dashboard_tile.h"
#include "pages/dashboard/workspace_placeholder_page.h"
#include "pages/services/service_job_card_page.h"
#include "pages/staff/staff_management_page.h"
#include "widgets/app_bar.h"
#include "widgets/page_stack.h"
#include "widgets/snack_bar.h"
#include "widgets/theme_palette.h"

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include <cstdlib>

namespace erp::test {
namespace {

// Opens the whole dashboard page in a page stack over rows seeded in the fixture's database,
// drives it with clicks, keys and menu entries, and reads back what its widgets show. A test signs
// in and usually seeds its rows before it calls open(), because the page reads its figures while
// opening; rows written later show after a reload or a return to the overview. Replaced pages and
// sidebar entries are deleted with a delay, so tests call settle() before they check that
// something is gone. The last two tests skip the page and feed a DashboardOverview directly.
class DashboardPageTest : public DashboardFixture {
protected:
    // The dashboard as sign-in opens it, in a window of the given size.
    DashboardPage *open(int width = 1280, int height = 860)
    {
        // Calling open() again builds the new stack first and then destroys the old one with its
        // page, so pointers from the earlier call dangle. Tests that change the signed-in user
        // reset the stack themselves before they log out, so that no page outlives its login.
        stack = std::make_unique<PageStack>();
        stack->resize(width, height);
        auto *page = new DashboardPage(stack.get(), *session, [this] {
            // Takes the place of the application's return to sign-in. The counter shows how often
            // the page called back, and replacing the pages lets a test watch the dashboard go. It
            // works on members of the fixture, so the page must not outlive them.
            ++signOuts;
            stack->replaceAll(new QLabel(QStringLiteral("Sign in")));
        });
        stack->push(page);
        stack->show();
        // Delivers the pending show, resize and layout events, so that a test can read sizes and
        // visibility as soon as open() returns.
        QCoreApplication::processEvents();
        return page;
    }

    void TearDown() override
    {
        // The page was built on the fixture's session, so the widgets are destroyed before the
        // base class takes its own setup down.
        stack.reset();
        DashboardFixture::TearDown();
    }

    // Matches the start of the label because some labels end in a changing part: "Customer Due"
    // finds "Customer Due (2 customers)". The first match wins, and the result is null when no
    // card fits, which callers that use it directly do not check.
    static DashboardTile *metricCard(const DashboardPage *page, const QString &labelStart)
    {
        for (DashboardTile *tile :
             test::child<DashboardOverview>(page, "dashboard-overview")->findChildren<DashboardTile *>()) {
            if (tile->property("metricLabel").toString().startsWith(labelStart))
                return tile;
        }
        return nullptr;
    }

    // Gives an empty string when no card matches, so a missing card fails the comparison instead
    // of crashing. A card that is found must contain a "metric-value" label, because that pointer
    // is used unchecked.
    static QString metricValue(const DashboardPage *page, const QString &labelStart)
    {
        DashboardTile *card = metricCard(page, labelStart);
        return card ? card->findChild<QLabel *>(QStringLiteral("metric-value"))->text() : QString();
    }

    // Compares the whole "panel" property of the tiles, unlike metricCard(), which accepts a
    // prefix. Null means that the overview has no such panel.
    static QWidget *panel(const DashboardPage *page, const QString &name)
    {
        for (DashboardTile *tile :
             test::child<DashboardOverview>(page, "dashboard-overview")->findChildren<DashboardTile *>()) {
            if (tile->property("panel").toString() == name)
                return tile;
        }
        return nullptr;
    }

    // isHidden() looks at the widget's own state, so a match inside a hidden parent is still
    // returned. Widgets hidden themselves are passed over, which matters where the same text
    // exists twice and one copy is put away.
    template <typename T> static T *labelled(const QWidget *root, const QString &text)
    {
        for (T *widget : root->findChildren<T *>()) {
            if (widget->text() == text && !widget->isHidden())
                return widget;
        }
        return nullptr;
    }

    // Finds a button by its tool tip. Visibility is judged relative to the window, so a button
    // inside a hidden part of the page does not count even if it was never hidden itself.
    static QToolButton *toolButton(const QWidget *root, const QString &tip)
    {
        for (QToolButton *button : root->findChildren<QToolButton *>()) {
            if (button->toolTip() == tip && button->isVisibleTo(root->window()))
                return button;
        }
        return nullptr;
    }

    // An empty string means that no snack bar is up for this anchor, so comparing with the
    // expected message also proves that one was shown.
    static QString snackText(QWidget *anchor)
    {
        SnackBar *bar = SnackBar::current(anchor);
        return bar ? bar->text() : QString();
    }

    // Separators and disabled actions are left out, so the list holds what the user can choose, in
    // menu order.
    static QStringList menuTexts(QToolButton *button)
    {
        QStringList texts;
        for (QAction *action : button->menu()->actions()) {
            if (!action->isSeparator() && action->isEnabled())
                texts.append(action->text());
        }
        return texts;
    }

    // Takes the first action with exactly this text. A missing entry is recorded as a failure
    // without stopping the test, so the checks that follow still run and may fail too.
    static void trigger(QToolButton *button, const QString &text)
    {
        for (QAction *action : button->menu()->actions()) {
            if (action->text() == text) {
                // The action may replace the page that owns this menu, as Logout does, so nothing
                // of the button or menu is touched after it.
                action->trigger();
                return;
            }
        }
        ADD_FAILURE() << "no menu entry " << text.toStdString();
    }

    // Carries out pending deleteLater() calls. Processing events from a test body does not do
    // this, so without the explicit flush replaced widgets would still be found by name and
    // guarded pointers would stay set.
    static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    QString today() const { return QDate::currentDate().toString(Qt::ISODate); }

    // Owns the window and, through it, the pages. It must be reset before the session underneath
    // changes.
    std::unique_ptr<PageStack> stack;
    // Counts calls of the sign-out callback given to the page; one logout must raise it by exactly
    // one.
    int signOuts = 0;
};

TEST_F(DashboardPageTest, OverviewShowsTheFiguresOfTheSeededRows)
{
    signInAdmin();
    const qint64 arun = customer(QStringLiteral("Arun"));
    const qint64 priya = customer(QStringLiteral("Priya"));
    bill(arun, today(), 45230.40, QStringLiteral("North"));
    // The last argument is an amount of 50000 received with the bill itself. It lowers the
    // customer's due but is no part of the Collections figure checked below.
    const qint64 big = bill(priya, today(), 150000.0, QStringLiteral("South"), 50000.0);
    payment(priya, big, today(), 20000.0, QStringLiteral("South"));
    // A payment tied to no bill: the null bill id makes it count against the customer's balance as
    // a whole.
    payment(arun, QVariant(), today(), 1000.0);
    jobCard(QStringLiteral("Waiting for Parts"), QStringLiteral("2026-04-09"), QStringLiteral("Meena"));
    jobCard(QStringLiteral("Completed"), QStringLiteral("2026-04-10"));
    // Delivered is the one status of the three that no longer counts as active, so the card below
    // must show 2, not 3.
    jobCard(QStringLiteral("Delivered"), QStringLiteral("2026-04-11"));
    // Two in stock against a minimum of five, which puts the product among the stock alerts.
    product(QStringLiteral("Camera"), 2, 5);

    DashboardPage *page = open();
    ASSERT_FALSE(page->isLoading());
    ASSERT_TRUE(page->error().isEmpty()) << page->error().toStdString();

    // 45230.40 + 150000 = 195230.40, shown in lakhs as 1.95 L. Amounts below one lakh are written
    // out in whole rupees, as 21000 is on the next card.
    EXPECT_EQ(metricValue(page, QStringLiteral("Invoice")), QStringLiteral("\u20B91.95 L"));
    // The two payment rows, 20000 + 1000. The 50000 received with the bill would make it 71000 if
    // it were counted here.
    EXPECT_EQ(metricValue(page, QStringLiteral("Collections")), QStringLiteral("\u20B921000"));
    EXPECT_EQ(metricCard(page, QStringLiteral("Customer Due"))->property("metricLabel").toString(),
              QStringLiteral("Customer Due (2 customers)"));
    // 195230.40 billed, less the 50000 received with the bill and the 1000 paid on account, leaves
    // 144230.40, or 1.44 L. The 20000 paid against the bill is not taken off a second time; doing
    // so would give 1.24 L.
    EXPECT_EQ(metricValue(page, QStringLiteral("Customer Due")), QStringLiteral("\u20B91.44 L"));
    EXPECT_EQ(metricValue(page, QStringLiteral("Active Job Cards (all branches)")), QStringLiteral("2"));

    QWidget *sales = panel(page, QStringLiteral("sales"));
    ASSERT_NE(sales, nullptr);
    EXPECT_EQ(test::child<QLabel>(sales, "sales-against-target")->text(), QStringLiteral("\u20B91.95 L / No target"));
    EXPECT_EQ(test::child<QLabel>(sales, "target-caption")->text(), QStringLiteral("Set a target to track progress"));
    // Without a target there is nothing to divide by, so the bar stays at 0 however large the
    // sales are.
    EXPECT_EQ(sales->findChild<QProgressBar *>()->value(), 0);

    const QStringList workflow = labelTexts(panel(page, QStringLiteral("workflow")));
    EXPECT_TRUE(workflow.contains(QStringLiteral("Approval 0 \u2022 Parts 1 \u2022 Warranty 0")));
    const QStringList priority = labelTexts(panel(page, QStringLiteral("priority")));
    EXPECT_TRUE(priority.contains(QStringLiteral("Meena \u2022 Waiting for Parts")));
    const QStringList stock = labelTexts(panel(page, QStringLiteral("stock")));
    EXPECT_TRUE(stock.contains(QStringLiteral("Camera")));
    EXPECT_TRUE(stock.contains(QStringLiteral("2 in stock \u2022 minimum 5")));
    const QStringList activity = labelTexts(panel(page, QStringLiteral("activity")));
    // Counting, rather than asking whether the text occurs, also catches a bill or receipt that is
    // listed twice or left out.
    EXPECT_EQ(activity.count(QStringLiteral("Invoice")), 2);
    EXPECT_EQ(activity.count(QStringLiteral("Payment Received")), 2);
    EXPECT_TRUE(activity.contains(QStringLiteral("\u20B945230")));
    // The rows carry a date without a time, so the activity list shows them at midnight.
    EXPECT_TRUE(
        activity.contains(QDate::currentDate().toString(QStringLiteral("dd-MM-yyyy")) + QStringLiteral(" 00:00")));
    // The line for an empty list must not stand beside real entries; the next test checks the
    // opposite case.
    EXPECT_FALSE(activity.contains(QStringLiteral("No recent bills or receipts.")));
}

// With no rows at all, each list panel shows a sentence instead of staying blank, and the due card
// counts 0 customers.
TEST_F(DashboardPageTest, EmptyBookShowsTheEmptyLines)
{
    signInAdmin();
    DashboardPage *page = open();
    EXPECT_TRUE(
        labelTexts(panel(page, QStringLiteral("priority"))).contains(QStringLiteral("No waiting or ready Job Cards.")));
    EXPECT_TRUE(
        labelTexts(panel(page, QStringLiteral("stock"))).contains(QStringLiteral("No items below minimum stock.")));
    EXPECT_TRUE(
        labelTexts(panel(page, QStringLiteral("activity"))).contains(QStringLiteral("No recent bills or receipts.")));
    EXPECT_EQ(metricCard(page, QStringLiteral("Customer Due"))->property("metricLabel").toString(),
              QStringLiteral("Customer Due (0 customers)"));
}

TEST_F(DashboardPageTest, SidebarListsExactlyTheEntriesTheRoleGrants)
{
    const QStringList all = DashboardSidebar::entryLabels();
    struct Case {
        const char *role;
        // No value leaves the role with its default permissions. A set replaces them, so Sales
        // with the "dashboard" key alone sees a single entry instead of six.
        std::optional<QSet<QString>> keys;
        // Compared as a list, so the order in the sidebar is checked along with the entries
        // themselves.
        QStringList expected;
    };
    const QList<Case> cases = {
        {"Sales",
         std::nullopt,
         {QStringLiteral("Dashboard"), QStringLiteral("CRM"), QStringLiteral("Customers"),
          QStringLiteral("Inventory Product"), QStringLiteral("Quotation"), QStringLiteral("Invoice")}},
        {"Account",
         std::nullopt,
         {QStringLiteral("Dashboard"), QStringLiteral("Customers"), QStringLiteral("Inventory Product"),
          QStringLiteral("Purchase"), QStringLiteral("Invoice"), QStringLiteral("Accounts"),
          QStringLiteral("Monthly Requirement"), QStringLiteral("Reports")}},
        {"Service Technician",
         std::nullopt,
         {QStringLiteral("Dashboard"), QStringLiteral("Customers"), QStringLiteral("Inventory Product"),
          QStringLiteral("Service/Install JC"), QStringLiteral("After Service Call Follow-up")}},
        {"Sales", QSet<QString>{QStringLiteral("dashboard")}, {QStringLiteral("Dashboard")}},
        {"MD", std::nullopt, all},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.role);
        if (QLatin1String(c.role) == QLatin1String("MD"))
            signInAdmin();
        else
            signInAs(QLatin1String(c.role), QStringLiteral("All Branches"), c.keys);
        DashboardPage *page = open();
        EXPECT_EQ(test::child<DashboardSidebar>(page, "dashboard-sidebar")->shownLabels(), c.expected);
        // The page goes before the logout, because it was built on the session that is about to
        // lose its user.
        stack.reset();
        session->logout(helper());
        // Removes the user this round added, so the next round starts with the admin alone and can
        // add its own, even under a role used before.
        erp::test::execute(helper().database(), QStringLiteral("DELETE FROM app_users WHERE username <> 'admin'"));
    }
}

TEST_F(DashboardPageTest, EveryEntryOfAnMdShowsItsIconAndWholeLabelInTheSidebar)
{
    signInAdmin();
    DashboardPage *page = open(1366, 768);
    // Selects one entry, so that the sidebar is measured while it also holds an entry in its
    // selected form.
    page->navigate(NavigationTarget::AfterServiceFollowUp);
    const QStringList labels = test::child<DashboardSidebar>(page, "dashboard-sidebar")->shownLabels();
    // Fixes the number of entries an MD sees. A new sidebar target needs this number raised, and
    // its icon and label are then checked by the loop below.
    ASSERT_EQ(labels.size(), 18);
    QStringList iconNames;
    for (NavigationTarget target : NavigationTargets::sidebarTargets()) {
        QPushButton *entry = test::child<DashboardSidebar>(page, "dashboard-sidebar")->entryButton(target);
        ASSERT_NE(entry, nullptr);
        SCOPED_TRACE(NavigationTargets::label(target).toStdString());
        EXPECT_FALSE(entry->icon().isNull());
        iconNames.append(NavigationTargets::iconName(target));
        // Every line of the label fits beside the icon, also in the selected (bold) form.
        QFont bold = entry->font();
        bold.setBold(true);
        // What is left for text after 10 pixels on either side and the icon. An entry 200 wide
        // with a 20 pixel icon would leave 200 - 20 - 20 = 160 for its longest line, measured in
        // bold because that is the wider form.
        const int room = entry->width() - 2 * 10 - entry->iconSize().width();
        for (const QString &line : entry->text().split(QLatin1Char('\n')))
            EXPECT_LE(QFontMetrics(bold).horizontalAdvance(line), room) << line.toStdString();
        // A long label is broken over several lines. Joining them with spaces must give the label
        // back, which proves that no word was cut or shortened.
        EXPECT_EQ(entry->text().split(QLatin1Char('\n')).join(QLatin1Char(' ')), NavigationTargets::label(target));
    }
    // CRM and Customers have icons of their own.
    EXPECT_NE(NavigationTargets::iconName(NavigationTarget::Crm),
              NavigationTargets::iconName(NavigationTarget::Customers));
    // The list scrolls with a bar in the panel's colours when it does not fit.
    auto *bar = test::child<QScrollBar>(test::child<DashboardSidebar>(page, "dashboard-sidebar"), "sidebar-scroll-bar");
    // The bar is looked up by object name within the sidebar, so scroll bars elsewhere on the page
    // cannot be mistaken for it.
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->styleSheet().contains(ThemePalette::css(ThemeColor::SidebarBackground)));
}

TEST_F(DashboardPageTest, OnASmallScreenEveryEntryShowsOrTheUserFooterScrollsWithTheList)
{
    signInAdmin();
    DashboardPage *page = open(1280, 720);
    auto *sidebar = test::child<DashboardSidebar>(page, "dashboard-sidebar");
    auto *bar = test::child<QScrollBar>(sidebar, "sidebar-scroll-bar");
    auto *list = sidebar->findChild<QScrollArea *>();
    ASSERT_NE(list, nullptr);
    QLabel *user = nullptr;
    // Finds the footer through the text it shows, the full name of the signed-in user. Hidden
    // labels with the same text are ignored.
    for (QLabel *label : sidebar->findChildren<QLabel *>()) {
        if (label->text() == session->fullName() && label->isVisible())
            user = label;
    }
    ASSERT_NE(user, nullptr) << "the sidebar shows no signed-in user";
    // Positions are compared from here on, so the layout has to be finished first and the list
    // scrolled to its top.
    ASSERT_TRUE(test::layoutSettled(sidebar));
    bar->setValue(0);
    ASSERT_TRUE(test::drainEvents());
    // The part of the list that can be seen, in the sidebar's coordinates. The viewport stays
    // where it is while its content moves, so this rectangle serves both before and after
    // scrolling.
    const QRect listShown(list->viewport()->mapTo(sidebar, QPoint(0, 0)), list->viewport()->size());
    const auto onSidebar = [sidebar](const QWidget *widget) {
        return QRect(widget->mapTo(sidebar, QPoint(0, 0)), widget->size());
    };
    QStringList outOfSight;
    for (NavigationTarget target : NavigationTargets::sidebarTargets()) {
        const QPushButton *entry = sidebar->entryButton(target);
        ASSERT_NE(entry, nullptr);
        // The whole button must lie inside the visible part; an entry cut off at the bottom edge
        // counts as out of sight.
        if (!listShown.contains(onSidebar(entry)))
            outOfSight.append(NavigationTargets::label(target));
    }
    // When all entries fit there is nothing to scroll, and the test is passed whatever the footer
    // does. How many fit depends on the fonts and style of the machine.
    if (outOfSight.isEmpty())
        return;
    // Entries past the bottom are reached by scrolling the list, and the
    // user's name moves up with it instead of standing below it for good.
    const QRect userAtTop = onSidebar(user);
    bar->setValue(bar->maximum());
    ASSERT_TRUE(test::drainEvents());
    EXPECT_LT(onSidebar(user).top(), userAtTop.top())
        << "the footer stays put while " << outOfSight.join(QStringLiteral(", ")).toStdString() << " need scrolling";
    const QPushButton *last = sidebar->entryButton(NavigationTargets::sidebarTargets().last());
    // At the end of the scroll range the last entry must be fully visible and the user's name must
    // not lie over it.
    EXPECT_TRUE(listShown.contains(onSidebar(last)));
    EXPECT_FALSE(onSidebar(user).intersects(onSidebar(last)));
}

TEST_F(DashboardPageTest, TheSidebarEntryWithTheKeyboardsFocusShowsARing)
{
    signInAdmin();
    DashboardPage *page = open(1366, 768);
    // The entries a refresh replaced go at the next deferred delete.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto *entry = test::child<QPushButton>(test::child<DashboardSidebar>(page, "dashboard-sidebar"), "sidebar-crm");
    ASSERT_NE(entry, nullptr);
    // Reads the colour of the leftmost pixel at half height, where the focus ring runs down the
    // side of the entry. If the entry does not settle, the result is an invalid colour.
    const auto edge = [entry] {
        if (!settledForReading(entry, "the sidebar entry's edge"))
            return QColor();
        const QImage image = entry->grab().toImage();
        return image.pixelColor(0, image.height() / 2);
    };
    // Adds up the differences of red, green and blue, so small shifts from drawing are tolerated:
    // 10 + 10 + 10 = 30 still counts as the same colour, while 20 + 10 + 10 = 40 does not.
    const auto near = [](const QColor &a, const QColor &b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 40;
    };
    // Read before the focus is set, because the last check needs the look without the ring.
    const QColor plain = edge();
    entry->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    ASSERT_TRUE(entry->hasFocus());
    const QColor focused = edge();
    EXPECT_TRUE(near(focused, ThemePalette::color(ThemeColor::SidebarText)))
        << "focused edge " << focused.name().toStdString();
    // The ring must also differ from the unfocused edge. Without this check, an entry whose edge
    // had the text colour all the time would pass.
    EXPECT_FALSE(near(plain, focused)) << "the focused entry looks as before: " << plain.name().toStdString();
}

// From the dashboard, Tab reaches the first entry and walks the sidebar in
// the order it shows, as do Down and Up; Enter opens the focused workspace.
// The overview's reloads rebuild nothing the keyboard stands on.
TEST_F(DashboardPageTest, TabAndArrowsWalkTheSidebarInTheOrderShownAndEnterOpensTheEntry)
{
    signInAdmin();
    DashboardPage *page = open(1366, 768);
    stack->activateWindow();
    // Keyboard focus and Tab need an active window; without one the key presses below would have
    // no focused widget to start from.
    ASSERT_TRUE(QTest::qWaitForWindowActive(stack.get()));
    auto *sidebar = test::child<DashboardSidebar>(page, "dashboard-sidebar");
    const QStringList order = sidebar->shownLabels();
    // The walk ends by opening the second entry and needs a last one different from it, hence at
    // least three.
    ASSERT_GE(order.size(), 3);
    ASSERT_EQ(order.first(), QStringLiteral("Dashboard"));
    // Gives the label of the focused sidebar entry, or an empty string when the focus is
    // elsewhere, so a stray stop on another widget shows up as a gap in the walk.
    const auto focusedLabel = [] {
        const QWidget *focus = QApplication::focusWidget();
        return focus ? focus->property("navigationLabel").toString() : QString();
    };
    // Looks up the focused widget for every press, as the previous one may have moved it, and then
    // flushes deletions. An entry that was replaced while focused would lose the focus here, and
    // the next label would show it.
    const auto key = [](Qt::Key pressed, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget *focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : QApplication::activeWindow(), pressed, modifiers);
        settle();
    };

    // The number of stops before the sidebar depends on the page, so the loop presses Tab until it
    // arrives. The limit of 200 turns an unreachable sidebar into a failure instead of an endless
    // loop.
    for (int tabs = 0; tabs < 200 && focusedLabel() != order.first(); ++tabs)
        key(Qt::Key_Tab);
    ASSERT_EQ(focusedLabel(), order.first()) << "Tab never reached the Dashboard entry";
    // The second round repeats the walk after Shift+Tab has gone back and after the overview was
    // reloaded, which shows that neither disturbed the order.
    for (int round = 0; round < 2; ++round) {
        QStringList walked{focusedLabel()};
        for (int i = 1; i < order.size(); ++i) {
            key(Qt::Key_Tab);
            walked.append(focusedLabel());
            // The overview reads again (as a sync notice makes it) midway.
            if (i == 1)
                page->reloadLiveData();
        }
        EXPECT_EQ(walked, order) << "Tab, round " << round;
        // One step fewer than there are entries leads from the last back to the first, so the next
        // round starts where this one did.
        for (int i = 1; i < order.size(); ++i)
            key(Qt::Key_Tab, Qt::ShiftModifier);
        ASSERT_EQ(focusedLabel(), order.first());
    }

    QStringList down{focusedLabel()};
    for (int i = 1; i < order.size(); ++i) {
        key(Qt::Key_Down);
        down.append(focusedLabel());
    }
    EXPECT_EQ(down, order);
    // Down on the last entry must neither wrap round to the first nor leave the sidebar.
    key(Qt::Key_Down);
    EXPECT_EQ(focusedLabel(), order.last()) << "Down goes past the last entry";
    QStringList up{focusedLabel()};
    for (int i = 1; i < order.size(); ++i) {
        key(Qt::Key_Up);
        // The walk runs upwards, so each label is put in front and the finished list can be
        // compared with the order shown.
        up.prepend(focusedLabel());
    }
    EXPECT_EQ(up, order);

    // The upward walk ended on the first entry, so one Down reaches the second. Return then has to
    // open that one, not the Dashboard already on screen.
    key(Qt::Key_Down);
    ASSERT_EQ(focusedLabel(), order.at(1));
    key(Qt::Key_Return);
    EXPECT_EQ(page->workspace(), order.at(1));
}

TEST_F(DashboardPageTest, ChartMonthNamesKeepApartOnANarrowWindow)
{
    signInAdmin();
    for (int width : {1366, 900}) {
        SCOPED_TRACE(width);
        DashboardPage *page = open(width, 768);
        auto *chart = test::child<DashboardOverview>(page, "dashboard-overview")->findChild<DashboardSalesChart *>();
        ASSERT_NE(chart, nullptr);
        // The width each month has for its name. On a chart 600 wide with 12 bars that is 50, and
        // every name must be narrower, not equal, so that neighbours do not touch.
        const double column = double(chart->width()) / chart->barCount();
        // The chart chooses its font by the column width, so the names are measured in the font it
        // would draw them with.
        const QFontMetricsF metrics(chart->labelFont(column));
        for (int month = 1; month <= 12; ++month)
            EXPECT_LT(metrics.horizontalAdvance(DashboardFormat::monthName(month)), column) << month;
        stack.reset();
    }
}

TEST_F(DashboardPageTest, UserMenuHeaderShowsNameOverRoleAndTheChipItsIcons)
{
    signInAs(QStringLiteral("Sales"), QStringLiteral("All Branches"));
    DashboardPage *page = open();
    QToolButton *chip = toolButton(page, QStringLiteral("User menu"));
    ASSERT_NE(chip, nullptr);
    EXPECT_FALSE(chip->icon().isNull());
    EXPECT_EQ(chip->text(), session->fullName() + QStringLiteral(" \u2022 Sales"));
    auto *header = test::child<QLabel>(chip->menu(), "user-menu-header");
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->text(), QStringLiteral("<b>%1</b><br>Sales \u2022 All Branches").arg(session->fullName()));
    for (const char *name : {"quick-purchase", "quick-new-job-card"}) {
        auto *quick =
            test::child<DashboardOverview>(page, "dashboard-overview")->findChild<QPushButton *>(QLatin1String(name));
        // Whether these buttons exist depends on the role's permissions, so the icon is checked
        // where a button is found and its absence is no failure here.
        if (quick) {
            EXPECT_FALSE(quick->icon().isNull()) << name;
        }
    }
    for (QLabel *icon : test::child<DashboardOverview>(page, "dashboard-overview")
                            ->findChildren<QLabel *>(QStringLiteral("panel-heading-icon")))
        EXPECT_FALSE(icon->pixmap().isNull());
    // The count goes with the loop above, which would pass without checking anything if no heading
    // icon were found.
    EXPECT_EQ(test::child<DashboardOverview>(page, "dashboard-overview")
                  ->findChildren<QLabel *>(QStringLiteral("panel-heading-icon"))
                  .size(),
              5);
    EXPECT_EQ(test::child<DashboardOverview>(page, "dashboard-overview")
                  ->findChildren<QLabel *>(QStringLiteral("workflow-icon"))
                  .size(),
              4);
}

TEST_F(DashboardPageTest, OpeningAnEntryShowsItsWorkspaceAndReopeningStartsAfresh)
{
    signInAdmin();
    DashboardPage *page = open();
    QTest::mouseClick(
        test::child<DashboardSidebar>(page, "dashboard-sidebar")->entryButton(NavigationTarget::StaffManagement),
        Qt::LeftButton);

    EXPECT_EQ(page->workspace(), QStringLiteral("Staff Management"));
    ASSERT_NE(shownWorkspace(page), nullptr);
    // Index 0 is the workspace's own screen at the bottom of its inner stack; screens pushed later
    // lie above it.
    auto *screen = qobject_cast<StaffManagementPage *>(shownWorkspace(page)->widget(0));
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(page->isAncestorOf(shownWorkspace(page)));
    EXPECT_EQ(shownWorkspace(page)->top(), screen);
    EXPECT_TRUE(screen->isVisible());
    EXPECT_FALSE(test::child<DashboardOverview>(page, "dashboard-overview")->isVisible());
    EXPECT_EQ(test::child<QLabel>(page, "workspace-bar-title")->text(), QStringLiteral("Staff Management"));
    // Workspaces open in a stack inside the page, so the outer stack keeps its single page and the
    // sidebar stays in reach.
    EXPECT_EQ(stack->depth(), 1); // inside the dashboard, not over it

    // A screen pushed inside the workspace goes when the workspace is opened again.
    QPointer<QWidget> pushed = new QLabel(QStringLiteral("Bill details"));
    shownWorkspace(page)->push(pushed);
    const int serial = page->workspaceSerial();
    QPointer<QWidget> first = screen;
    QTest::mouseClick(
        test::child<DashboardSidebar>(page, "dashboard-sidebar")->entryButton(NavigationTarget::StaffManagement),
        Qt::LeftButton);
    // The replaced workspace is deleted later, so the guarded pointers are not null until this
    // flush.
    settle();
    // The name of the workspace is the same before and after, so the serial is what shows that it
    // was opened anew, and once only.
    EXPECT_EQ(page->workspaceSerial(), serial + 1);
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(pushed.isNull());
    EXPECT_EQ(shownWorkspace(page)->depth(), 1);

    // The workspace bar's "Dashboard" returns to a freshly read overview.
    bill(customer(QStringLiteral("Late")), today(), 999.0);
    QPushButton *back = labelled<QPushButton>(page, QStringLiteral("Dashboard"));
    ASSERT_NE(back, nullptr);
    QTest::mouseClick(back, Qt::LeftButton);
    EXPECT_EQ(page->workspace(), QStringLiteral("Dashboard"));
    EXPECT_EQ(shownWorkspace(page), nullptr);
    EXPECT_EQ(metricValue(page, QStringLiteral("Invoice")), QStringLiteral("\u20B9999"));
    EXPECT_TRUE(test::child<DashboardOverview>(page, "dashboard-overview")->isVisible());
}

TEST_F(DashboardPageTest, CardsAndHeadingsLeadToTheirWorkspaces)
{
    signInAdmin();
    DashboardPage *page = open();
    QTest::mouseClick(metricCard(page, QStringLiteral("Active Job Cards")), Qt::LeftButton);
    EXPECT_EQ(page->workspace(), QStringLiteral("Service/Install JC"));
    page->showDashboard();
    QPushButton *viewAll = nullptr;
    for (QPushButton *button :
         test::child<DashboardOverview>(page, "dashboard-overview")->findChildren<QPushButton *>()) {
        // The button's text alone does not tell which panel it belongs to, so its "panel" property
        // is compared as well.
        if (button->text() == QStringLiteral("View All") &&
            button->property("panel").toString() == QStringLiteral("Inventory Alerts"))
            viewAll = button;
    }
    ASSERT_NE(viewAll, nullptr);
    QTest::mouseClick(viewAll, Qt::LeftButton);
    EXPECT_EQ(page->workspace(), QStringLiteral("Inventory Product"));
}

TEST_F(DashboardPageTest, RefusedModulesShowNoPermissionAndStayPut)
{
    // The explicit set takes away what Sales would normally have, such as Customers, so that a
    // card shown on the overview leads to a module the user may not open.
    signInAs(QStringLiteral("Sales"), QStringLiteral("All Branches"),
             QSet<QString>{QStringLiteral("dashboard"), QStringLiteral("invoice")});
    DashboardPage *page = open();
    // Shortcuts to refused modules are left out entirely, not shown disabled.
    EXPECT_EQ(test::child<DashboardOverview>(page, "dashboard-overview")
                  ->findChild<QPushButton *>(QStringLiteral("quick-purchase")),
              nullptr);
    EXPECT_EQ(test::child<DashboardOverview>(page, "dashboard-overview")
                  ->findChild<QPushButton *>(QStringLiteral("quick-new-job-card")),
              nullptr);

    QTest::mouseClick(metricCard(page, QStringLiteral("Customer Due")), Qt::LeftButton);
    EXPECT_EQ(snackText(page), QStringLiteral("No permission for Customers."));
    EXPECT_EQ(page->workspace(), QStringLiteral("Dashboard"));

    page->navigate(QStringLiteral("Purchase"));
    EXPECT_EQ(snackText(page), QStringLiteral("No permission for Purchase."));
    // A name that is no module at all is refused in the same way as a forbidden one, and the page
    // stays where it was.
    page->navigate(QStringLiteral("Nowhere"));
    EXPECT_EQ(snackText(page), QStringLiteral("No permission for Nowhere."));
    EXPECT_EQ(page->workspace(), QStringLiteral("Dashboard"));

    // "Dashboard" needs no permission at all.
    page->navigate(QStringLiteral("Invoice"));
    page->navigate(QStringLiteral("Dashboard"));
    EXPECT_EQ(page->workspace(), QStringLiteral("Dashboard"));
}

TEST_F(DashboardPageTest, UserMenuOffersUserManagementOnlyWithThePermission)
{
    signInAs(QStringLiteral("Sales"));
    DashboardPage *page = open();
    QToolButton *menu = toolButton(page, QStringLiteral("User menu"));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menuTexts(menu), (QStringList{QStringLiteral("Default Account"), QStringLiteral("Change Password"),
                                            QStringLiteral("Logout")}));
    // The page and its menu belong to the old login, so they go before the logout, and both
    // pointers are set again below.
    stack.reset();
    session->logout(helper());

    signInAdmin();
    page = open();
    menu = toolButton(page, QStringLiteral("User menu"));
    EXPECT_EQ(menuTexts(menu), (QStringList{QStringLiteral("Default Account"), QStringLiteral("Change Password"),
                                            QStringLiteral("User Management"), QStringLiteral("Logout")}));
    trigger(menu, QStringLiteral("User Management"));
    EXPECT_EQ(page->workspace(), QStringLiteral("User Management"));

    // The button is looked up again after the change of workspace rather than reused. Default
    // Account covers the whole dashboard in the outer stack, hence depth 2, while User Management
    // opened as a workspace inside it.
    trigger(toolButton(page, QStringLiteral("User menu")), QStringLiteral("Default Account"));
    ASSERT_EQ(stack->depth(), 2);
    QWidget *account = stack->top();
    ASSERT_NE(account->findChild<AppBar *>(), nullptr);
    EXPECT_EQ(account->findChild<AppBar *>()->title(), QStringLiteral("Default Account"));
    EXPECT_NE(account->findChild<QCheckBox *>(QStringLiteral("default-account-switch")), nullptr);
    stack->back();
    EXPECT_EQ(stack->top(), page);

    // Escape leaves it as well, without a click into the page first.
    trigger(toolButton(page, QStringLiteral("User menu")), QStringLiteral("Default Account"));
    ASSERT_EQ(stack->depth(), 2);
    QCoreApplication::processEvents();
    // Asks the stack for its focus widget, which works even when the test window is not the active
    // one. It must lie inside the new page, or Escape would go to the dashboard below.
    QWidget *focused = stack->focusWidget();
    ASSERT_NE(focused, nullptr);
    EXPECT_TRUE(stack->top()->isAncestorOf(focused));
    QTest::keyClick(focused, Qt::Key_Escape);
    EXPECT_EQ(stack->top(), page);
}

TEST_F(DashboardPageTest, LogoutEndsTheSessionAndHandsOverToSignIn)
{
    signInAdmin();
    // Kept before the logout, because the login's history row has to be found after the session
    // has ended.
    const qint64 history = session->loginHistoryId();
    DashboardPage *page = open();
    QPointer<DashboardPage> guard = page;
    trigger(toolButton(page, QStringLiteral("User menu")), QStringLiteral("Logout"));
    EXPECT_EQ(signOuts, 1);
    EXPECT_FALSE(session->isSignedIn());
    EXPECT_FALSE(
        db->scalar(QStringLiteral("SELECT logout_at FROM app_login_history WHERE id = ?"), {history}).isNull());
    settle();
    // The callback replaced the pages, but the dashboard itself goes at the deferred delete, so
    // this holds only after settle(). The single page left is the sign-in label.
    EXPECT_TRUE(guard.isNull());
    EXPECT_EQ(stack->depth(), 1);
}

TEST_F(DashboardPageTest, FailedLoadShowsTheErrorUntilTryAgainSucceeds)
{
    signInAdmin();
    // Renaming a table the figures are read from makes the load fail without losing any rows, and
    // renaming it back repairs it for the retry.
    erp::test::execute(*db, QStringLiteral("ALTER TABLE service_job_cards RENAME TO service_job_cards_away"));
    DashboardPage *page = open();
    EXPECT_FALSE(page->isLoading());
    // Only the start of the message is fixed; the rest is left open because it comes from the
    // failure itself.
    EXPECT_TRUE(page->error().startsWith(QStringLiteral("Could not load dashboard: "))) << page->error().toStdString();
    auto *error = test::child<QLabel>(page, "load-state-error");
    EXPECT_TRUE(error->isVisible());
    EXPECT_EQ(error->text(), page->error());
    EXPECT_FALSE(test::child<DashboardOverview>(page, "dashboard-overview")->isVisible());

    erp::test::execute(*db, QStringLiteral("ALTER TABLE service_job_cards_away RENAME TO service_job_cards"));
    QTest::mouseClick(labelled<QPushButton>(page, QStringLiteral("TRY AGAIN")), Qt::LeftButton);
    EXPECT_TRUE(page->error().isEmpty());
    EXPECT_TRUE(test::child<DashboardOverview>(page, "dashboard-overview")->isVisible());
}

TEST_F(DashboardPageTest, FinancialYearAndMonthSelectorsMoveTogether)
{
    signInAdmin();
    DashboardPage *page = open();
    const int year = page->yearStart();
    // The selectors list one year ahead, the current one and two back. With 2025 as the current
    // start the list is 2026, 2025, 2024, 2023.
    EXPECT_EQ(year, DashboardFormat::financialYearStart(QDate::currentDate()));
    QComboBox *years = test::child<QComboBox>(page, "year-selector");
    ASSERT_EQ(years->count(), 4);
    EXPECT_EQ(years->itemText(0), DashboardFormat::financialYearLabel(year + 1));
    EXPECT_EQ(years->itemText(3), DashboardFormat::financialYearLabel(year - 2));
    EXPECT_EQ(years->currentText(), DashboardFormat::financialYearLabel(year));
    EXPECT_EQ(test::child<QComboBox>(page, "month-selector")->count(), 12);
    // A financial year runs from April to March, so the last three months in the list belong to
    // the following calendar year.
    EXPECT_EQ(test::child<QComboBox>(page, "month-selector")->itemText(0), QStringLiteral("Apr %1").arg(year));
    EXPECT_EQ(test::child<QComboBox>(page, "month-selector")->itemText(11), QStringLiteral("Mar %1").arg(year + 1));

    // Dated in April of the previous financial year, the month that changing the year selects, so
    // the Invoice card can prove that the figures were read again.
    bill(customer(QStringLiteral("Old")), QStringLiteral("%1-04-20").arg(year - 1), 700.0);
    years->setFocus();
    // Down moves one entry along the list, which is one year back because the newest year stands
    // first.
    QTest::keyClick(years, Qt::Key_Down);
    EXPECT_EQ(page->yearStart(), year - 1);
    EXPECT_EQ(page->month(), QDate(year - 1, 4, 1));
    EXPECT_EQ(test::child<QComboBox>(page, "month-selector")->currentText(), QStringLiteral("Apr %1").arg(year - 1));
    // The list is rebuilt around the chosen year, so the user can go on.
    EXPECT_EQ(years->itemText(3), DashboardFormat::financialYearLabel(year - 3));
    EXPECT_EQ(metricValue(page, QStringLiteral("Invoice")), QStringLiteral("\u20B9700"));

    test::child<QComboBox>(page, "month-selector")->setFocus();
    QTest::keyClick(test::child<QComboBox>(page, "month-selector"), Qt::Key_Down);
    // From April, Down leads to May, where nothing was billed, so the 700 has to disappear.
    EXPECT_EQ(page->month(), QDate(year - 1, 5, 1));
    EXPECT_EQ(metricValue(page, QStringLiteral("Invoice")), QStringLiteral("\u20B90"));
}

TEST_F(DashboardPageTest, TheOpeningMonthAndYearComeFromTheSessionClock)
{
    // The session is replaced before signing in and opening, because the page takes its first
    // month from the session's clock. February 2025 lies in the financial year that began in April
    // 2024, hence 2024 below.
    session = makeSession(store, [] { return QDateTime(QDate(2025, 2, 10), QTime(10, 0)); });
    signInAdmin();
    DashboardPage *page = open();
    EXPECT_EQ(page->month(), QDate(2025, 2, 1));
    EXPECT_EQ(page->yearStart(), 2024);
    EXPECT_EQ(test::child<QComboBox>(page, "month-selector")->currentText(), QStringLiteral("Feb 2025"));
    EXPECT_EQ(test::child<QComboBox>(page, "year-selector")->currentText(), DashboardFormat::financialYearLabel(2024));
}

TEST_F(DashboardPageTest, OneBranchUserSeesAndReadsOnlyThatBranch)
{
    signInAs(QStringLiteral("Sales"), QStringLiteral("North"));
    const QDate month = QDate(QDate::currentDate().year(), QDate::currentDate().month(), 1);
    // Both targets are stored for the same month. If the page took the one for all branches, 90000
    // would appear instead of 5000.
    CompanyStore(helper().database())
        .saveDashboardSalesTarget(DashboardFormat::yearMonth(month), QStringLiteral("North"), 5000.0);
    CompanyStore(helper().database())
        .saveDashboardSalesTarget(DashboardFormat::yearMonth(month), QStringLiteral("All Branches"), 90000.0);
    bill(customer(QStringLiteral("N")), today(), 2500.0, QStringLiteral("North"));
    // A bill of another branch that must stay out of the sum: with it the panel would show 6500,
    // without it 2500, which is 50% of 5000.
    bill(customer(QStringLiteral("S")), today(), 4000.0, QStringLiteral("South"));

    DashboardPage *page = open();
    EXPECT_EQ(page->branch(), QStringLiteral("North"));
    ASSERT_EQ(test::child<QComboBox>(page, "branch-selector")->count(), 1);
    EXPECT_EQ(test::child<QComboBox>(page, "branch-selector")->itemText(0), QStringLiteral("North"));
    EXPECT_DOUBLE_EQ(page->salesTarget(), 5000.0);
    EXPECT_EQ(test::child<QLabel>(panel(page, QStringLiteral("sales")), "sales-against-target")->text(),
              QStringLiteral("\u20B92500 / \u20B95000"));
    EXPECT_EQ(test::child<QLabel>(panel(page, QStringLiteral("sales")), "target-caption")->text(),
              QStringLiteral("50% of target"));
}

TEST_F(DashboardPageTest, NarrowWindowKeepsTheSidebarInADrawer)
{
    signInAdmin();
    // 979 is the widest window that still counts as narrow; at 980, further down, the sidebar
    // stands beside the content.
    DashboardPage *page = open(979, 800);
    EXPECT_FALSE(page->isWide());
    EXPECT_FALSE(test::child<DashboardSidebar>(page, "dashboard-sidebar")->isVisible());
    QToolButton *menu = toolButton(page, QStringLiteral("Menu"));
    ASSERT_NE(menu, nullptr);
    QTest::mouseClick(menu, Qt::LeftButton);
    EXPECT_TRUE(page->isDrawerOpen());
    EXPECT_TRUE(test::child<DashboardSidebar>(page, "dashboard-sidebar")->isVisible());
    QTest::mouseClick(test::child<DashboardSidebar>(page, "dashboard-sidebar")->entryButton(NavigationTarget::Reports),
                      Qt::LeftButton);
    // Choosing an entry has to close the drawer as well as open the workspace, or it would keep
    // covering the page.
    EXPECT_FALSE(page->isDrawerOpen());
    EXPECT_EQ(page->workspace(), QStringLiteral("Reports"));

    stack->resize(980, 800);
    QCoreApplication::processEvents();
    EXPECT_TRUE(page->isWide());
    EXPECT_TRUE(test::child<DashboardSidebar>(page, "dashboard-sidebar")->isVisible());
    EXPECT_EQ(test::child<DashboardSidebar>(page, "dashboard-sidebar")->width(), DashboardSidebar::kWidth);
}

TEST_F(DashboardPageTest, NewJobCardCoversTheWindowAndTheOverviewReloadsAfterIt)
{
    signInAdmin();
    DashboardPage *page = open();
    QPushButton *newJobCard =
        test::child<QPushButton>(test::child<DashboardOverview>(page, "dashboard-overview"), "quick-new-job-card");
    ASSERT_NE(newJobCard, nullptr);
    QTest::mouseClick(newJobCard, Qt::LeftButton);
    // The job card screen lies in the outer stack and so covers the sidebar too, unlike the
    // workspaces, which leave this depth at 1.
    ASSERT_EQ(stack->depth(), 2);
    auto *jobCardScreen = qobject_cast<ServiceJobCardPage *>(stack->top());
    ASSERT_NE(jobCardScreen, nullptr);
    EXPECT_EQ(test::child<QLabel>(jobCardScreen, "page-title")->text(), QStringLiteral("Service/Install JC"));
    EXPECT_FALSE(jobCardScreen->heldJobCard().has_value());

    // Written straight to the database while the dashboard is covered, so the card can show 1 only
    // if coming back reads the figures again.
    jobCard(QStringLiteral("Work in Process"), today());
    QTest::mouseClick(test::child<QToolButton>(jobCardScreen, "back-action"), Qt::LeftButton);
    settle();
    EXPECT_EQ(stack->top(), page);
    EXPECT_EQ(metricValue(page, QStringLiteral("Active Job Cards")), QStringLiteral("1"));
}

TEST_F(DashboardPageTest, PasswordWarningLeadsToTheChangeAndGoesAfterIt)
{
    signInAs(QStringLiteral("Sales"));
    erp::test::execute(*db, QStringLiteral("UPDATE app_users SET must_change_password = 1 WHERE id = ?"),
                       {session->currentUserId()});
    // The flag was set in the database behind the session's back, so the session has to read it
    // before the page opens and decides whether to warn.
    session->refresh(helper());
    DashboardPage *page = open();
    // Answers in place of the dialog, which would otherwise wait for input. The entry holds the
    // current password, then the new one twice.
    page->setPasswordPrompt([](QWidget *, bool) {
        return std::optional<ChangeMyPasswordDialog::Entry>(
            {QStringLiteral("pass1"), QStringLiteral("fresh-pass"), QStringLiteral("fresh-pass")});
    });
    ASSERT_TRUE(labelTexts(test::child<DashboardOverview>(page, "dashboard-overview"))
                    .contains(QStringLiteral("Change the default / reset password")));
    QTest::mouseClick(
        labelled<QPushButton>(test::child<DashboardOverview>(page, "dashboard-overview"), QStringLiteral("CHANGE NOW")),
        Qt::LeftButton);
    EXPECT_EQ(snackText(page), QStringLiteral("Password changed successfully."));
    EXPECT_FALSE(session->mustChangePassword());
    EXPECT_TRUE(session->verifyPassword(QStringLiteral("fresh-pass")));
    // The overview replaces its warning, and the old label can still be found by its text until
    // deferred deletions have run.
    settle();
    EXPECT_FALSE(labelTexts(test::child<DashboardOverview>(page, "dashboard-overview"))
                     .contains(QStringLiteral("Change the default / reset password")));
}

TEST_F(DashboardPageTest, LiveRefreshKeepsTheFiguresOnScreenWhileItReads)
{
    signInAdmin();
    DashboardPage *page = open();
    EXPECT_TRUE(page->liveDataVisible());
    bill(customer(QStringLiteral("Sync")), today(), 640.0);
    // The figure is compared directly after this call, with no events processed between, so the
    // read has to be finished when it returns.
    page->reloadLiveData();
    EXPECT_FALSE(page->isLoading());
    EXPECT_EQ(metricValue(page, QStringLiteral("Invoice")), QStringLiteral("\u20B9640"));
    page->navigate(QStringLiteral("Reports"));
    // Once a workspace covers the overview there are no live figures in view, which is what the
    // live refresh asks before it reloads.
    EXPECT_FALSE(page->liveDataVisible());
}

// Back from a workspace the month's figures stand in view as soon as the
// read ends, not a turn of the event loop later.
TEST_F(DashboardPageTest, BackFromAWorkspaceTheFiguresShowAsTheReadEnds)
{
    signInAdmin();
    DashboardPage *page = open();
    page->navigate(QStringLiteral("Reports"));
    bill(customer(QStringLiteral("Walk-in")), today(), 820.0);
    page->navigate(QStringLiteral("Dashboard"));
    // No events are processed between navigating and these checks. Doing so would hide a card that
    // appears one turn too late.
    ASSERT_FALSE(page->isLoading());
    DashboardTile *invoice = metricCard(page, QStringLiteral("Invoice"));
    ASSERT_NE(invoice, nullptr);
    EXPECT_TRUE(invoice->isVisible());
    EXPECT_EQ(metricValue(page, QStringLiteral("Invoice")), QStringLiteral("\u20B9820"));
}

TEST_F(DashboardPageTest, SalesPanelScalesToTheTargetOrTheLargestMonth)
{
    // Needs neither page nor login: the overview draws whatever figures it is handed, so the scale
    // can be tested with exact numbers.
    DashboardOverview overview(*session, {});
    DashboardOverview::Figures figures;
    figures.month = QDate(2026, 4, 1);
    // Twelve months, oldest first, ending with the selected one. April 2026 is therefore at index
    // 11 and May 2025 at index 0.
    figures.snapshot.salesTrend = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 500.0, 1000.0};
    figures.snapshot.monthSales = 1000.0;

    struct Case {
        double target;
        double tallest; // height of the selected month's bar
        const char *line;
        const char *caption;
        int progress; // per mille
    };
    // Bars are scaled to the larger of the target and the best month, with 125 as the full height.
    // A target of 4000 gives 1000 / 4000 * 125 = 31.25, while 666.67 lies below the best month and
    // leaves the bar at 125. Progress stops at 1000 per mille even though the caption says 150%.
    const Case cases[] = {
        {0.0, 125.0, "₹1000 / No target", "Set a target to track progress", 0},
        {4000.0, 31.25, "₹1000 / ₹4000", "25% of target", 250},
        {666.67, 125.0, "₹1000 / ₹667", "150% of target", 1000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.caption);
        figures.salesTarget = c.target;
        overview.setFigures(figures);
        DashboardSalesChart *chart = overview.salesChart();
        ASSERT_EQ(chart->barCount(), 12);
        EXPECT_DOUBLE_EQ(chart->barHeight(11), c.tallest);
        // A month without sales keeps a minimum height, so its column can still be seen and
        // pointed at.
        EXPECT_DOUBLE_EQ(chart->barHeight(0), DashboardSalesChart::kMinimumBar);
        EXPECT_EQ(test::child<QLabel>(&overview, "sales-against-target")->text(), QString::fromUtf8(c.line));
        EXPECT_EQ(test::child<QLabel>(&overview, "target-caption")->text(), QString::fromUtf8(c.caption));
        EXPECT_EQ(test::child<QProgressBar>(&overview, "target-progress")->value(), c.progress);
    }
    EXPECT_EQ(overview.salesChart()->barToolTip(11), QStringLiteral("Apr 2026: ₹1000"));
    EXPECT_EQ(overview.salesChart()->barToolTip(0), QStringLiteral("May 2025: ₹0"));
}

TEST_F(DashboardPageTest, OverviewArrangesItselfByTheBodyWidth)
{
    DashboardOverview overview(*session, {});
    overview.setFigures({});
    // Each limit is tested on both sides: four cards in a row from 1120, two from 650 and one
    // below that. The panels stand side by side from 850, a limit of their own, so at 849 the
    // cards are still in twos while the panels are stacked.
    const std::tuple<int, int, bool> cases[] = {{1120, 4, true}, {1119, 2, true}, {850, 2, true},
                                                {849, 2, false}, {650, 2, false}, {649, 1, false}};
    for (const auto &[width, cards, row] : cases) {
        overview.setBodyWidth(width);
        EXPECT_EQ(overview.metricCardsPerRow(), cards) << width;
        EXPECT_EQ(overview.panelsInRow(), row) << width;
    }
}

} // namespace
} // namespace erp::test
