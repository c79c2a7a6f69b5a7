/*
 * Checks what closing, hiding, destroying and starting again do to the main window. A close
 * request takes one of two routes: with prevent-close on it goes to the application's handler and
 * the window stays; with it off the confirmation decides. Counters stand in for both, so the tests
 * can tell which route ran and how often. The handler runs from the event loop, so settle() comes
 * before its count is read.
 */
#include "widgets/host_window.h"
#include "widgets/host_window_bridge.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace erp {
namespace {

// The main window as the runner sets it up, with the confirmation box and the
// application's close handler replaced by counters.
class HostWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The answer is read when the question is asked, so a test may set confirmAnswer at any
        // point before close().
        window.setConfirmClose([this](QWidget *parent) {
            ++confirmCalls;
            EXPECT_EQ(parent, &window);
            return confirmAnswer;
        });
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // Lets queued work (the application's close handler) run.
    static void settle()
    {
        // More than one pass, so that work posted by queued work also gets its turn.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    // Must stay ahead of the bridge and the spy: both are built from the window, and it must
    // outlive them.
    HostWindow window;
    HostWindowBridge bridge{window};
    QSignalSpy destroyedSpy{&window, &HostWindow::windowDestroyed};
    int confirmCalls = 0;
    bool confirmAnswer = false;
    int handlerCalls = 0;
};

TEST_F(HostWindowTest, WithPreventCloseTheApplicationGetsTheRequestAndTheWindowStays)
{
    bridge.setPreventClose(true);
    bridge.setCloseHandler([this] { ++handlerCalls; });

    EXPECT_FALSE(window.close());
    settle();

    EXPECT_EQ(handlerCalls, 1);
    EXPECT_EQ(confirmCalls, 0);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(destroyedSpy.count(), 0);

    // Each click reaches the application; it drops the ones it is busy with.
    window.close();
    // Two requests with no event loop run between them must not be merged: 1 call from before plus
    // 2 makes 3.
    window.close();
    settle();
    EXPECT_EQ(handlerCalls, 3);
    EXPECT_EQ(confirmCalls, 0);
}

TEST_F(HostWindowTest, WithPreventCloseButNoHandlerTheWindowJustStays)
{
    bridge.setPreventClose(true);
    bridge.setCloseHandler([this] { ++handlerCalls; });
    // An empty function takes the handler away again; the counter would show if the earlier one
    // were still in use.
    bridge.setCloseHandler({});

    EXPECT_FALSE(window.close());
    settle();
    EXPECT_EQ(handlerCalls, 0);
    EXPECT_EQ(confirmCalls, 0);
    EXPECT_TRUE(window.isVisible());
}

// The application's own exit: hide, write the backup, destroy, all from its
// close handler.
TEST_F(HostWindowTest, ApplicationHandlerCanHideAndDestroyTheWindow)
{
    bool hiddenDuringBackup = false;
    bridge.setPreventClose(true);
    bridge.setCloseHandler([&] {
        ++handlerCalls;
        bridge.hide();
        // Noted inside the handler, before destroy(), because afterwards the window is hidden in
        // either case.
        hiddenDuringBackup = !bridge.isVisible();
        bridge.destroy();
    });

    window.close();
    settle();

    EXPECT_EQ(handlerCalls, 1);
    EXPECT_TRUE(hiddenDuringBackup);
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(window.isDestroyed());
    EXPECT_EQ(destroyedSpy.count(), 1);
    EXPECT_EQ(confirmCalls, 0);

    // Gone for good: no second handler call, no second end.
    bridge.show();
    window.close();
    bridge.destroy();
    settle();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(handlerCalls, 1);
    EXPECT_EQ(destroyedSpy.count(), 1);
}

TEST_F(HostWindowTest, WithoutPreventCloseTheUserIsAskedAndCancelKeepsEverything)
{
    // A handler is set although prevent-close is off, so its zero count shows that the flag picks
    // the route, not the presence of a handler.
    bridge.setCloseHandler([this] { ++handlerCalls; });
    confirmAnswer = false;

    EXPECT_FALSE(window.close());
    settle();

    EXPECT_EQ(confirmCalls, 1);
    EXPECT_EQ(handlerCalls, 0);
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.isDestroyed());
    EXPECT_EQ(destroyedSpy.count(), 0);
}

TEST_F(HostWindowTest, WithoutPreventCloseOkClosesTheWindowAndEndsTheProgram)
{
    bridge.setCloseHandler([this] { ++handlerCalls; });
    confirmAnswer = true;

    // An accepted close counts as the end of the window: it is marked destroyed and
    // windowDestroyed comes once, without a call to destroy().
    EXPECT_TRUE(window.close());
    settle();

    EXPECT_EQ(confirmCalls, 1);
    EXPECT_EQ(handlerCalls, 0);
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(window.isDestroyed());
    EXPECT_EQ(destroyedSpy.count(), 1);
}

TEST_F(HostWindowTest, TurningPreventCloseOffBringsTheConfirmationBack)
{
    bridge.setCloseHandler([this] { ++handlerCalls; });
    bridge.setPreventClose(true);
    window.close();
    // Switched off with no settle() in between, so the first request may still be queued. It must
    // reach the handler all the same: the route is fixed when close() is called.
    bridge.setPreventClose(false);
    EXPECT_FALSE(bridge.isPreventClose());
    window.close();
    settle();
    EXPECT_EQ(handlerCalls, 1);
    EXPECT_EQ(confirmCalls, 1);
}

TEST_F(HostWindowTest, BridgeSetsTitleAndContentAndShowsAMinimisedWindowRestored)
{
    bridge.setTitle(QStringLiteral("BRIVANE ZURI ERP"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("BRIVANE ZURI ERP"));
    EXPECT_EQ(bridge.title(), QStringLiteral("BRIVANE ZURI ERP"));

    // Created without a parent and not deleted here, as the window owns its central widget.
    auto *content = new QLabel(QStringLiteral("page"));
    bridge.setContent(content);
    EXPECT_EQ(window.centralWidget(), content);

    window.showMaximized();
    // Adds the minimised flag to the maximised one. Showing the window must clear only the first,
    // or it would come back at its normal size.
    window.setWindowState(window.windowState() | Qt::WindowMinimized);
    bridge.hide();
    EXPECT_FALSE(bridge.isVisible());
    bridge.show();
    EXPECT_TRUE(bridge.isVisible());
    EXPECT_FALSE(window.isMinimized());
    EXPECT_TRUE(window.windowState().testFlag(Qt::WindowMaximized));
}

TEST_F(HostWindowTest, AnotherStartRaisesOnlyAWindowThatIsShown)
{
    window.setWindowState(window.windowState() | Qt::WindowMinimized);
    EXPECT_TRUE(window.raiseForAnotherStart());
    EXPECT_FALSE(window.isMinimized());
    EXPECT_TRUE(window.isVisible());

    // A hidden window may be on its way out, as in the exit test above, which hides before it
    // destroys. Another start must not bring it back.
    window.hide();
    EXPECT_FALSE(window.raiseForAnotherStart());
    EXPECT_FALSE(window.isVisible());

    // Shown again first, so that the refusal comes from destroyWindow() and not from the hide()
    // above.
    window.show();
    window.destroyWindow();
    EXPECT_FALSE(window.raiseForAnotherStart());
}

TEST(HostWindowStart, ShowsMaximisedOnceTheEventLoopRunsUnlessDestroyedFirst)
{
    HostWindow window;
    window.showMaximizedWhenReady();
    EXPECT_FALSE(window.isVisible());
    QCoreApplication::processEvents();
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.isMaximized());

    HostWindow destroyedEarly;
    destroyedEarly.showMaximizedWhenReady();
    // The show is still waiting for the event loop here and has to be dropped when its turn comes.
    destroyedEarly.destroyWindow();
    QCoreApplication::processEvents();
    EXPECT_FALSE(destroyedEarly.isVisible());
}

} // namespace
} // namespace erp
