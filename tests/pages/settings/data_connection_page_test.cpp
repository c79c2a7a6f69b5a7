// The data connection page on the real sync engine and preference file.
#include "connection_page_fixture.h"
#include "pages/settings/settings_tile.h"
#include "widgets/confirm_dialog.h"
#include "widgets/staff_gate_fixture.h"

#include <QFile>
#include <QProgressBar>

namespace erp::test {
namespace {

// Adds a tap that also answers the confirmation, and a row count for showing that a mode change
// leaves the local tables as they were.
class DataConnectionPageTest : public ConnectionPageFixture {
protected:
    // Taps the card; `answer` decides the confirmation: "Continue",
    // "Cancel", "dismiss" or "" when no question may come.
    bool tap(DataConnectionPage *page, const char *card, const QString &answer)
    {
        // Declared before the watch object, so it is destroyed after it; the handler holds a
        // reference to this flag.
        bool asked = false;
        // The watch ends with this call, also when no question came.
        QObject watch;
        // The handler is armed before the click, because a modal dialog can run its own event loop
        // inside the click. An answer other than the two button names rejects the dialog, so an
        // unexpected question is closed and still reported through the return value.
        onNextModalDialog<ConfirmDialog>(&watch, [&asked, answer](ConfirmDialog *dialog) {
            asked = true;
            if (answer == QLatin1String("Continue"))
                QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
            else if (answer == QLatin1String("Cancel"))
                QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
            else
                dialog->reject();
        });
        QTest::mouseClick(child<SettingsTile>(page, card), Qt::LeftButton);
        // A question that should not come is given time to show up.
        waitUntil([&asked] { return asked; }, answer.isEmpty() ? 300 : 30000);
        // With an expected answer the wait ends as soon as the question appears. With an empty one
        // the full 300 ms pass before false is returned.
        return asked;
    }

    // The table name is joined into the SQL text and not bound, so pass fixed names from the test.
    qint64 rows(const char *table) { return count(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(table)); }
};

// The tiles are looked up even though they must be hidden: the page still builds them, and the
// test checks their visibility rather than their absence.
TEST_F(DataConnectionPageTest, WithoutDataManagementOnlyThePermissionSentenceShows)
{
    signInOther(QStringLiteral("Sales"), {QStringLiteral("dashboard"), QStringLiteral("invoice")});
    auto *page = push<DataConnectionPage>();
    auto *denied = child<QLabel>(page, "data-connection-denied");
    EXPECT_TRUE(denied->isVisible());
    EXPECT_EQ(denied->text(), QStringLiteral("Data Management permission is required."));
    EXPECT_FALSE(child<SettingsTile>(page, "mode-local-only")->isVisible());
    EXPECT_FALSE(child<SettingsTile>(page, "mode-company-server")->isVisible());
}

// Three taps cover the ways to end without a change: the current mode asks nothing, while Cancel
// and dismissing both ask and are declined. Page, file and controller are then checked separately,
// since each could have changed alone.
TEST_F(DataConnectionPageTest, TappingTheCurrentModeOrCancellingChangesNothing)
{
    setMode(false);
    auto *page = push<DataConnectionPage>();
    ASSERT_EQ(page->currentMode(), false);
    EXPECT_EQ(child<SettingsTile>(page, "mode-local-only")->trailing(), SettingsTile::Trailing::Check);
    EXPECT_FALSE(child<QPushButton>(page, "open-server-connection")->isVisible());

    EXPECT_FALSE(tap(page, "mode-local-only", QString()));
    EXPECT_TRUE(tap(page, "mode-company-server", QStringLiteral("Cancel")));
    EXPECT_TRUE(tap(page, "mode-company-server", QStringLiteral("dismiss")));
    QCoreApplication::processEvents();
    EXPECT_EQ(page->currentMode(), false);
    EXPECT_FALSE(page->isBusy());
    EXPECT_EQ(modeFile(), QStringLiteral("{\"format\":1,\"mode\":\"local\"}"));
    EXPECT_EQ(controller->cloudEnabled(), false);
}

TEST_F(DataConnectionPageTest, SwitchingToLocalOnlyAndBackKeepsEveryLocalAndPendingRow)
{
    setMode(true);
    addCustomer(QStringLiteral("Kept Customer"));
    addCustomer(QStringLiteral("Second Customer"));
    // Both counts are taken before the first switch and compared after each direction. Requiring
    // pending rows keeps the later comparison from passing as zero against zero.
    const qint64 customers = rows("customers");
    const qint64 pending = rows("offline_sync_queue");
    ASSERT_GT(pending, 0);
    auto *page = push<DataConnectionPage>();
    ASSERT_EQ(page->currentMode(), true);
    EXPECT_TRUE(child<QPushButton>(page, "open-server-connection")->isVisible());

    ASSERT_TRUE(tap(page, "mode-local-only", QStringLiteral("Continue")));
    // The change may still be running when the tap returns, so mode and file are read after the
    // page stops being busy.
    ASSERT_TRUE(waitUntil([page] { return !page->isBusy(); }));
    EXPECT_EQ(page->currentMode(), false);
    EXPECT_EQ(modeFile(), QStringLiteral("{\"format\":1,\"mode\":\"local\"}"));
    EXPECT_EQ(child<SettingsTile>(page, "mode-local-only")->trailing(), SettingsTile::Trailing::Check);
    EXPECT_EQ(rows("customers"), customers);
    EXPECT_EQ(rows("offline_sync_queue"), pending);

    ASSERT_TRUE(tap(page, "mode-company-server", QStringLiteral("Continue")));
    ASSERT_TRUE(waitUntil([page] { return !page->isBusy(); }));
    EXPECT_EQ(page->currentMode(), true);
    EXPECT_EQ(modeFile(), QStringLiteral("{\"format\":1,\"mode\":\"cloud\"}"));
    EXPECT_EQ(rows("customers"), customers);
    EXPECT_EQ(rows("offline_sync_queue"), pending);
    EXPECT_TRUE(page->message().isEmpty());

    QTest::mouseClick(child<QPushButton>(page, "open-server-connection"), Qt::LeftButton);
    EXPECT_EQ(stack->top()->objectName(), QStringLiteral("server-connection-page"));
}

// The hanging cycle is started before the page is opened, which keeps the mode change pending long
// enough to tap again. Both tiles are tapped meanwhile, and neither may raise a question; the
// first change must still complete as local.
TEST_F(DataConnectionPageTest, ATapWhileAChangeRunsDoesNothing)
{
    startHangingCycle();
    auto *page = push<DataConnectionPage>();
    ASSERT_EQ(page->currentMode(), true);
    ASSERT_TRUE(tap(page, "mode-local-only", QStringLiteral("Continue")));
    // The change waits for the running cycle to end.
    ASSERT_TRUE(page->isBusy());
    EXPECT_TRUE(child<QProgressBar>(page, "data-connection-busy")->isVisible());
    EXPECT_FALSE(child<QPushButton>(page, "open-server-connection")->isEnabled());
    EXPECT_FALSE(tap(page, "mode-company-server", QString()));
    EXPECT_FALSE(tap(page, "mode-local-only", QString()));
    ASSERT_TRUE(waitUntil([page] { return !page->isBusy(); }, 30000));
    EXPECT_EQ(page->currentMode(), false);
    EXPECT_EQ(modeFile(), QStringLiteral("{\"format\":1,\"mode\":\"local\"}"));
}

TEST_F(DataConnectionPageTest, AnUnreadablePreferenceShowsLocalOnlyWithTheReadFailure)
{
    // The file says cloud but carries format 2, so the page must reject the whole preference and
    // not pick out the mode. Opening for writing truncates the old content, and closing flushes
    // the new text before the page reads it.
    QFile file(modePath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{\"format\":2,\"mode\":\"cloud\"}");
    file.close();
    auto *page = push<DataConnectionPage>();
    EXPECT_EQ(page->currentMode(), false);
    auto *message = child<QLabel>(page, "data-connection-message");
    EXPECT_TRUE(message->isVisible());
    EXPECT_EQ(message->text(), QStringLiteral("Could not read connection preference. Sync is stopped. Select Company "
                                              "Server Sync to configure it again; local work remains available."));
    EXPECT_EQ(child<SettingsTile>(page, "mode-local-only")->trailing(), SettingsTile::Trailing::Check);
    EXPECT_FALSE(child<QProgressBar>(page, "data-connection-loading")->isVisible());
}

// A company staff lease under the company's device control.
class DeviceControlledLeaseTest : public StaffGateFixture {};

TEST_F(DeviceControlledLeaseTest, EvenAnAdministratorSeesOnlyThePermissionSentence)
{
    // The lease is the fixture's usual one with a single field changed, so a different result
    // comes from device control alone.
    server->answerWith("GET", QStringLiteral("api/v1/device-session/lease"), [this](const FakeRequest &) {
        nlohmann::ordered_json lease = serverLease();
        lease["device_controlled"] = true;
        return FakeAnswer::json(200, lease);
    });
    // A device-controlled lease needs the server user in the local role and scope.
    OstrelServerSession connected = serverSession();
    connected.user.role = QStringLiteral("MD");
    connected.user.branchScope = QStringLiteral("All Branches");
    // The mode is written and loaded before the session is connected, so the controller is already
    // in cloud mode when it receives the session.
    DataConnectionMode(modePath).write(true);
    ASSERT_TRUE(controller->loadConnectionMode());
    controller->connectSession(config(), connected);
    settle();
    // These assertions rule out other reasons for the refusal: the lease has arrived, it is device
    // controlled, and the local user does hold data_management.
    ASSERT_TRUE(staff->lease().has_value());
    ASSERT_TRUE(staff->lease()->deviceControlled());
    ASSERT_TRUE(session->canAccess(QStringLiteral("data_management")));
    auto *page = new DataConnectionPage(*session, stack);
    stack->push(page);
    show(stack);
    EXPECT_TRUE(child<QLabel>(page, "data-connection-denied")->isVisible());
    EXPECT_FALSE(child<SettingsTile>(page, "mode-local-only")->isVisible());
}

} // namespace
} // namespace erp::test
