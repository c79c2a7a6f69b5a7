// The "App updates" page driven as a user drives it: an administrator and a
// sales user against a signed release on the fake company server over
// loopback HTTPS, and the page as the program builds it.
#include "pages/settings/app_update_page.h"
#include "support/find_child.h"
#include "support/modal_dialog_driver.h"
#include "support/recording_update_script_launcher.h"
#include "support/release_server.h"
#include "support/session_fixture.h"
#include "widgets/confirm_dialog.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

namespace erp::test {
namespace {

using json = nlohmann::ordered_json;

// Sets a page against a release server of its own and records what the page would start. Tests
// sign in and publish a release before open(), then press the page's buttons and call settle() to
// let the action end.
class AppUpdatePageTest : public SessionFixture {
protected:
    void TearDown() override
    {
        // The page holds a reference to the session, so it has to go before the base fixture tears
        // the session down.
        page.reset();
        // Objects released with deleteLater() are destroyed here, while the session still exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SessionFixture::TearDown();
    }

    void open()
    {
        auto launcher = std::make_unique<RecordingUpdateScriptLauncher>();
        // Taken before the launcher is moved into the page. The list is shared, so the test can
        // still read it afterwards.
        starts = launcher->starts;
        page = std::make_unique<AppUpdatePage>(*session, publisher.service(), std::move(launcher));
        page->resize(1280, 720);
        page->show();
    }

    // Drives the event loop until the page's action has ended.
    void settle()
    {
        QDeadlineTimer deadline(20000);
        // The events are processed at least once before isBusy() is asked, so an action that is
        // only queued gets a chance to start. After 20 seconds the loop gives up.
        do {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        } while (page->isBusy() && !deadline.hasExpired());
        // A failed ASSERT leaves only this helper, and the calling test continues with its next
        // line.
        ASSERT_FALSE(page->isBusy()) << "the page's action did not end";
    }

    QString statusShown() const { return child<QLabel>(page.get(), "update-status")->text(); }
    QPushButton *checkButton() const { return child<QPushButton>(page.get(), "check-for-updates"); }
    QPushButton *updateButton() const { return child<QPushButton>(page.get(), "update-now"); }

    void checkForUpdates()
    {
        QTest::mouseClick(checkButton(), Qt::LeftButton);
        settle();
    }

    // Answers the "Update this ERP?" question with the button of that label.
    void answerNextQuestion(const QString &label)
    {
        // Must be called before the click that raises the question. `label` is copied because this
        // helper has returned by the time the dialog shows.
        onNextModalDialog<ConfirmDialog>(page.get(), [label, this](ConfirmDialog *dialog) {
            // The title is kept so that a test can tell that the question was really asked. Any
            // label other than the confirm button's presses cancel.
            asked = dialog->windowTitle();
            (label == dialog->confirmButton()->text() ? dialog->confirmButton() : dialog->cancelButton())->click();
        });
    }

    QString folder() const
    {
        return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
               QStringLiteral("/verified_updates/91");
    }

    ReleaseServer publisher;
    std::unique_ptr<AppUpdatePage> page;
    // Stays null until open() runs, so a test that builds the page itself must not read it.
    std::shared_ptr<QList<RecordingUpdateScriptLauncher::Start>> starts;
    QString asked;
};

TEST_F(AppUpdatePageTest, AnAdministratorDownloadsVerifiesAndHandsOverTheUpdate)
{
    signInAdmin();
    publisher.publish(publisher.description());
    open();
    EXPECT_EQ(child<QLabel>(page.get(), "installed-version")->text(), QStringLiteral("BRIVANE ZURI ERP 1.3.70"));
    EXPECT_EQ(statusShown(), AppUpdatePage::kInitialStatus);
    EXPECT_FALSE(updateButton()->isVisible());

    checkForUpdates();
    EXPECT_EQ(statusShown(), QStringLiteral("Version 1.3.71 is available.\nFaster billing."));
    ASSERT_TRUE(updateButton()->isVisible());

    answerNextQuestion(QStringLiteral("Download update"));
    QTest::mouseClick(updateButton(), Qt::LeftButton);
    settle();

    EXPECT_EQ(asked, QStringLiteral("Update this ERP?"));
    EXPECT_EQ(statusShown(), AppUpdatePage::kHandedOver);
    EXPECT_TRUE(page->isReady());
    EXPECT_FALSE(checkButton()->isEnabled());
    EXPECT_FALSE(updateButton()->isEnabled());
    // value_or(0) turns missing progress into a failed comparison.
    EXPECT_DOUBLE_EQ(page->progress().value_or(0), 1.0);

    QFile package(folder() + QStringLiteral("/Windows_Update.exe"));
    ASSERT_TRUE(package.open(QIODevice::ReadOnly));
    EXPECT_EQ(package.readAll(), publisher.package);
    for (const char *file : {"release.json", "Update_ERP.ps1", "Wait_And_Update.ps1"})
        EXPECT_TRUE(QFile::exists(folder() + QLatin1Char('/') + QLatin1String(file))) << file;

    ASSERT_EQ(starts->size(), 1);
    EXPECT_EQ(starts->constFirst().folder, folder());
    // The script gets this process's id and program folder, and runs from the folder that holds
    // the verified package.
    EXPECT_EQ(starts->constFirst().arguments,
              (QStringList{QStringLiteral("-NoProfile"), QStringLiteral("-ExecutionPolicy"), QStringLiteral("Bypass"),
                           QStringLiteral("-File"), folder() + QStringLiteral("/Wait_And_Update.ps1"),
                           QStringLiteral("-ParentPid"), QString::number(QCoreApplication::applicationPid()),
                           QStringLiteral("-AppDirectory"), QCoreApplication::applicationDirPath()}));

    // Handed over: nothing starts again on this page.
    QTest::mouseClick(checkButton(), Qt::LeftButton);
    // Called directly because the disabled button would swallow a click. The page itself must
    // refuse a second run, leaving one start and one package request.
    page->install();
    settle();
    EXPECT_EQ(starts->size(), 1);
    EXPECT_EQ(publisher.packageRequests(), 1);
}

// Declining must leave the offer standing, with no package request and not even the download
// folder created.
TEST_F(AppUpdatePageTest, LaterChangesNothing)
{
    signInAdmin();
    publisher.publish(publisher.description());
    open();
    checkForUpdates();
    const QString offered = statusShown();

    answerNextQuestion(QStringLiteral("Later"));
    QTest::mouseClick(updateButton(), Qt::LeftButton);
    settle();

    EXPECT_EQ(asked, QStringLiteral("Update this ERP?"));
    EXPECT_EQ(statusShown(), offered);
    EXPECT_FALSE(page->isReady());
    EXPECT_TRUE(checkButton()->isEnabled());
    EXPECT_TRUE(updateButton()->isEnabled());
    EXPECT_EQ(publisher.packageRequests(), 0);
    EXPECT_FALSE(QFileInfo::exists(folder()));
    EXPECT_TRUE(starts->isEmpty());
}

TEST_F(AppUpdatePageTest, AFailedDownloadShowsItsSentenceAndCanBeTriedAgain)
{
    signInAdmin();
    json description = publisher.description();
    // The digest is the right one for the package but in capitals, so the test also fixes that the
    // comparison respects case.
    description["windows"]["sha256"] = ReleaseServer::sha256(publisher.package).toUpper().toStdString();
    publisher.publish(description);
    open();
    checkForUpdates();

    answerNextQuestion(QStringLiteral("Download update"));
    QTest::mouseClick(updateButton(), Qt::LeftButton);
    settle();

    EXPECT_EQ(statusShown(), QStringLiteral("Download integrity check failed. Installation blocked."));
    EXPECT_FALSE(page->isReady());
    EXPECT_TRUE(updateButton()->isEnabled());
    // The rejected package must not stay on disk under its final name.
    EXPECT_FALSE(QFile::exists(folder() + QStringLiteral("/Windows_Update.exe")));
    EXPECT_TRUE(starts->isEmpty());
}

TEST_F(AppUpdatePageTest, ASalesUserSeesTheReleaseButCannotInstallIt)
{
    signInAdmin();
    // The account is created while the administrator is still signed in, before the session
    // changes hands.
    createUser(QStringLiteral("counter"), QStringLiteral("Sales"));
    session->logout(helper());
    ASSERT_TRUE(session->login(helper(), QStringLiteral("counter"), QStringLiteral("pass1")));
    publisher.publish(publisher.description());
    open();

    checkForUpdates();
    EXPECT_EQ(statusShown(), QStringLiteral("Version 1.3.71 is available.\nFaster billing."));
    EXPECT_FALSE(updateButton()->isVisible());

    // Goes past the hidden button to show that install() checks the role itself, and does so
    // before any package is requested.
    page->install();
    settle();
    EXPECT_EQ(statusShown(), AppUpdatePage::kAdministratorOnly);
    EXPECT_EQ(publisher.packageRequests(), 0);
    EXPECT_TRUE(starts->isEmpty());
}

TEST_F(AppUpdatePageTest, TheProgramAsBuiltSaysOnlineUpdatesAreNotConfigured)
{
    signInAdmin();
    // Built from the session alone, without a release service or a launcher, as the program does
    // it.
    page = std::make_unique<AppUpdatePage>(*session);
    page->show();
    checkForUpdates();
    EXPECT_EQ(statusShown(), QStringLiteral("Online updates are not configured yet. Use your matching offline update "
                                            "package."));
    EXPECT_TRUE(checkButton()->isEnabled());
    EXPECT_FALSE(updateButton()->isVisible());
}

} // namespace
} // namespace erp::test
