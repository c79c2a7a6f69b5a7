/*
 * Tests the gate that covers the work pages when the signed-in user has no valid company lease,
 * using a real session, access service and page stack from the fixture. The service announces a
 * change, the gate rebuilds its overlay from the service and the session, and the stack is enabled
 * or disabled to match. Tests move the fixture's clock to or past the end of the lease, or revoke
 * it, then check the reason and buttons on offer. Where a state is too brief to catch afterwards,
 * recordViews() keeps a snapshot for each notice.
 */
#include "staff_gate_fixture.h"
#include "support/event_wait.h"
#include "support/find_child.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace erp::test {
namespace {

// What the gate showed at one notice of the staff access service.
struct GateView {
    bool blocked = false;
    QString reason;
    bool check = false;
    bool reconnect = false;
    bool signOut = false;
    // Kept with each view so that those seen before an automatic sign-out can be told from those
    // after it.
    bool signedIn = false;
};

class ManagedStaffGateTest : public StaffGateFixture {
protected:
    // A work page with a field the user types into.
    QLineEdit *addField()
    {
        // The field goes on whichever page is on top at the time of the call. That page must not
        // have a layout yet, since a widget accepts only one.
        auto *field = new QLineEdit(stack->top());
        field->setObjectName(QStringLiteral("work-field"));
        auto *layout = new QVBoxLayout(stack->top());
        layout->addWidget(field);
        return field;
    }

    // Records what the gate shows after each of the service's notices (the
    // gate has rebuilt by then: it listened first).
    void recordViews(ManagedStaffGate *gate)
    {
        // The gate is the context object, so recording stops when the gate is destroyed. Call this
        // after showGate(), because slots run in the order they were connected.
        QObject::connect(staff.get(), &ManagedStaffAccess::changed, gate, [this, gate] {
            GateView view;
            view.blocked = gate->overlay()->isVisible();
            view.reason = gate->reasonLabel()->text();
            view.check = gate->checkButton()->isVisible();
            view.reconnect = gate->reconnectButton()->isVisible();
            view.signOut = gate->signOutButton()->isVisible();
            view.signedIn = session->isSignedIn();
            views << view;
        });
    }

    QList<GateView> views;
};

TEST_F(ManagedStaffGateTest, WithNobodySignedInTheGateNeverBlocks)
{
    connectWithLease();
    // A negative offset puts the clock past the end of the lease, here by one second, so the user
    // is refused at once.
    moveToEndOfLease(std::chrono::milliseconds(-1000));
    ASSERT_FALSE(staff->allowsUser(user));

    session->logout(helper());
    staff->load(user);
    // The service still refuses this user after the logout, so the open gate below is explained by
    // the missing session and not by a valid lease.
    ASSERT_FALSE(staff->allowsUser(user));
    ManagedStaffGate *gate = showGate();
    EXPECT_FALSE(gate->isBlocked());
    EXPECT_FALSE(gate->overlay()->isVisible());
    EXPECT_TRUE(stack->isEnabled());

    // The same lapsed lease blocks its user once signed in.
    ASSERT_TRUE(session->login(helper(), QStringLiteral("admin"), QStringLiteral("admin-pass")));
    staff->load(user);
    EXPECT_TRUE(gate->isBlocked());
    EXPECT_TRUE(gate->overlay()->isVisible());
    EXPECT_FALSE(stack->isEnabled());
}

TEST_F(ManagedStaffGateTest, ALeaseReachingItsEndBlocksThePageUntilACheckFetchesAFreshOne)
{
    connectWithLease();
    QLineEdit *field = addField();
    ManagedStaffGate *gate = showGate();
    EXPECT_FALSE(gate->overlay()->isVisible());
    QTest::keyClicks(field, QStringLiteral("ab"));
    EXPECT_EQ(field->text(), QStringLiteral("ab"));

    // With 400 ms left the lease still holds, which lets the test see the gate open first and then
    // close without any further call.
    moveToEndOfLease(std::chrono::milliseconds(400));
    EXPECT_FALSE(gate->isBlocked());
    EXPECT_FALSE(gate->overlay()->isVisible());
    // The service's own timer notices the end of the lease.
    EXPECT_TRUE(waitUntil([gate] { return gate->overlay()->isVisible(); }, 3000));
    EXPECT_TRUE(gate->isBlocked());
    ASSERT_TRUE(test::layoutSettled(gate->overlay()));
    // The overlay has to fill the whole gate, or part of the page beneath would stay in view.
    EXPECT_EQ(gate->overlay()->geometry(), gate->rect());
    EXPECT_EQ(gate->reasonLabel()->text(), staff->reason());
    EXPECT_EQ(gate->checkButton()->text(), QStringLiteral("Check connection"));
    EXPECT_TRUE(gate->checkButton()->isVisible());
    EXPECT_TRUE(gate->reconnectButton()->isVisible());
    EXPECT_TRUE(gate->signOutButton()->isVisible());
    EXPECT_TRUE(test::child<QLabel>(gate, "staff-gate-retained")->isVisible());

    // The page underneath takes neither keys nor focus.
    QTest::keyClicks(field, QStringLiteral("cd"));
    field->setFocus();
    EXPECT_EQ(field->text(), QStringLiteral("ab"));
    EXPECT_FALSE(field->hasFocus());

    // A check whose cycle fetches a fresh lease lifts the block. The
    // controller's own lease check is due again five minutes on.
    clockNow = clockNow.addSecs(6 * 60);
    // Comparing the count before and after shows that the check made exactly one lease request, so
    // the block was lifted by a fetched lease.
    const qint64 leasesBefore = server->requestsTo(QStringLiteral("api/v1/device-session/lease")).size();
    QTest::mouseClick(gate->checkButton(), Qt::LeftButton);
    // Read straight after the click, before the event loop runs again, so the busy label and the
    // disabled button have to be set by the click itself.
    EXPECT_EQ(gate->checkButton()->text(), QStringLiteral("Checking…"));
    EXPECT_FALSE(gate->checkButton()->isEnabled());
    EXPECT_TRUE(waitUntil([gate] { return !gate->overlay()->isVisible(); }, 10000));
    settle();
    EXPECT_EQ(server->requestsTo(QStringLiteral("api/v1/device-session/lease")).size(), leasesBefore + 1);
    EXPECT_TRUE(staff->allowsUser(user));
    EXPECT_TRUE(stack->isEnabled());
    // End moves the cursor behind "ab" so the new keys are appended. The result "abcd" also shows
    // that the keys typed while blocked were not delivered late.
    QTest::keyClick(field, Qt::Key_End);
    QTest::keyClicks(field, QStringLiteral("cd"));
    EXPECT_EQ(field->text(), QStringLiteral("abcd"));
}

TEST_F(ManagedStaffGateTest, ARevokedLeaseOffersOnlySignOutAndSignsOutByItself)
{
    connectWithLease();
    ManagedStaffGate *gate = showGate();
    recordViews(gate);
    // Taken while the user is signed in, because the row is looked up once the session has ended.
    const qint64 loginRow = session->loginHistoryId();
    ASSERT_GT(loginRow, 0);
    ASSERT_TRUE(waitFor(staff->revoke(user)));
    EXPECT_TRUE(waitUntil([this] { return !session->isSignedIn(); }));

    // What the user saw while still signed in, and where they landed.
    QList<GateView> blocked;
    for (const GateView &view : views) {
        if (view.blocked && view.signedIn)
            blocked << view;
    }
    // Without this check the loop below would pass on an empty list, and a gate that never blocked
    // would go unnoticed.
    ASSERT_FALSE(blocked.isEmpty());
    for (const GateView &view : blocked) {
        EXPECT_EQ(view.reason, QStringLiteral("Company sign-in expired or access was removed. Contact your "
                                              "administrator to reconnect."));
        EXPECT_FALSE(view.check);
        EXPECT_FALSE(view.reconnect);
        EXPECT_TRUE(view.signOut);
    }
    EXPECT_TRUE(
        waitUntil([this] { return stack->top() && stack->top()->objectName() == QStringLiteral("login-page"); }));
    // A depth of 1 means no work page is left under the sign-in page to go back to.
    EXPECT_EQ(stack->depth(), 1);
    EXPECT_FALSE(gate->overlay()->isVisible());
    EXPECT_TRUE(stack->isEnabled());
    // An ordinary sign-out: the session row is closed.
    EXPECT_FALSE(db->scalar(QStringLiteral("SELECT logout_at FROM app_login_history WHERE id = ?"), {loginRow})
                     .toString()
                     .isEmpty());
}

TEST_F(ManagedStaffGateTest, WhileTheServiceChecksOnlySignOutIsOffered)
{
    connectWithLease();
    ManagedStaffGate *gate = showGate();
    recordViews(gate);
    staff->load(user);

    // At least two notices are needed so that the first view, taken during the check, and the
    // last, taken after it, are different ones.
    ASSERT_GE(views.size(), 2);
    const GateView checking = views.first();
    EXPECT_TRUE(checking.blocked);
    EXPECT_EQ(checking.reason, QStringLiteral("Checking company access…"));
    EXPECT_FALSE(checking.check);
    EXPECT_FALSE(checking.reconnect);
    EXPECT_TRUE(checking.signOut);
    // The cached lease still holds: the page opens again.
    EXPECT_FALSE(views.last().blocked);
    EXPECT_FALSE(gate->overlay()->isVisible());
    EXPECT_TRUE(session->isSignedIn());
}

TEST_F(ManagedStaffGateTest, SignOutEndsTheSessionAndReturnsToSignIn)
{
    connectWithLease();
    moveToEndOfLease(std::chrono::milliseconds(-1000));
    // The service has already noticed the ended lease before the gate is built, so the gate must
    // block from its first display, without waiting for a change.
    staff->observe();
    ManagedStaffGate *gate = showGate();
    ASSERT_TRUE(gate->overlay()->isVisible());
    QTest::mouseClick(gate->signOutButton(), Qt::LeftButton);
    EXPECT_FALSE(session->isSignedIn());
    EXPECT_EQ(stack->top()->objectName(), QStringLiteral("login-page"));
    EXPECT_EQ(stack->depth(), 1);
    EXPECT_FALSE(gate->overlay()->isVisible());
}

} // namespace
} // namespace erp::test
