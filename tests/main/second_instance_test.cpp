// A second start on the same data folder, while a running program holds it,
// leaves every file of the folder alone: with the same runtime folder it only
// asks the running window to the front, with another one it stops at the
// data-folder lock and says why.
#include "platform/data_folder_lock.h"
#include "platform/instance_activation_client.h"
#include "platform/instance_activation_server.h"
#include "platform/single_instance_lock.h"
#include "platform/single_instance_names.h"
#include "support/child_process.h"
#include "support/find_child.h"
#include "support/folder_access_watch.h"
#include "support/root_fixture.h"
#include "support/test_environment.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLabel>
#include <QProcess>

#include <unistd.h>

namespace erp::test {
namespace {

const QString kLockFile = QString::fromLatin1(DataFolderLock::kFileName);

void touch(const QString &path)
{
    QFile ready(path);
    ready.open(QIODevice::WriteOnly);
    ready.close();
}

// A running program as a second start meets it: the single-instance lock and
// its answer to "raise" in its runtime folder, and the books open.
int runLikeTheProgram()
{
    SingleInstanceLock lock(SingleInstanceNames::lockKey());
    if (!lock.open() || lock.tryAcquire() != SingleInstanceLock::State::Acquired)
        return 3;
    InstanceActivationServer activation([] { return true; });
    if (!activation.listen(SingleInstanceNames::serverName()))
        return 4;
    DatabaseHelper::instance().database();
    touch(qEnvironmentVariable("ERP_TEST_READY"));
    return QCoreApplication::exec();
}
const bool kProgramRole = ChildProcess::addRole("run-like-the-program", runLikeTheProgram);

class SecondInstanceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv("BRIVANE_PASSWORD_PBKDF2_ITERATIONS", "1000");
        DatabaseHelper::instance().database();
        DatabaseHelper::instance().closeDatabase();
        folder = QFileInfo(DatabaseHelper::databaseFilePath()).absolutePath();
        runtime = testHome() + QStringLiteral("/runtime");
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    void TearDown() override
    {
        app.reset();
        bridge.reset();
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        DatabaseHelper::instance().closeDatabase();
        qunsetenv("BRIVANE_PASSWORD_PBKDF2_ITERATIONS");
    }

    // The first program, holding the books and its runtime folder.
    std::unique_ptr<ChildProcess> startFirstProgram()
    {
        const QString ready = testHome() + QStringLiteral("/first-ready");
        auto first = std::make_unique<ChildProcess>(
            QStringLiteral("run-like-the-program"), testHome(),
            QMap<QByteArray, QByteArray>{{"XDG_RUNTIME_DIR", runtime.toUtf8()}, {"ERP_TEST_READY", ready.toUtf8()}});
        EXPECT_TRUE(waitForFile(ready, 30000));
        return first;
    }

    QString folder;
    QString runtime;
    std::unique_ptr<HostWindow> window;
    std::unique_ptr<HostWindowBridge> bridge;
    std::unique_ptr<BrivaneZuriApp> app;
};

TEST_F(SecondInstanceTest, WithAnotherRuntimeFolderItStopsAtTheLockAndSaysWhy)
{
    std::unique_ptr<ChildProcess> first = startFirstProgram();
    FolderAccessWatch watch(folder);
    ASSERT_TRUE(watch.isWatching());

    // This process is the second start: its own runtime folder, the same books.
    window = std::make_unique<HostWindow>();
    bridge = std::make_unique<HostWindowBridge>(*window);
    app = std::make_unique<BrivaneZuriApp>(*bridge, std::make_shared<RecordingSync>(), nullptr,
                                           DatabaseHelper::instance(), std::make_shared<MemorySecureStore>());
    app->start();
    window->show();
    waitForLoginPages();
    QWidget *page = app->navigator()->top();
    ASSERT_NE(page, nullptr);
    auto *note = test::child<QLabel>(page, "opening-data-note");
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->text(), QStringLiteral("Bad state: BRIVANE ZURI ERP is already open with this data in another "
                                           "window or session. Close it there first."));

    // Signing in says the same and still reads nothing.
    QTest::keyClicks(test::child<QLineEdit>(page, "username-field"), QStringLiteral("admin"));
    QTest::keyClicks(test::child<QLineEdit>(page, "password-field"), QStringLiteral("secret"));
    QTest::mouseClick(test::child<QPushButton>(page, "login-button"), Qt::LeftButton);
    QCoreApplication::processEvents();
    const SnackBar *bar = SnackBar::current(app->navigator());
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->text().contains(QStringLiteral("already open"))) << bar->text().toStdString();
    EXPECT_FALSE(DatabaseHelper::instance().isOpen());

    const QStringList all = watch.take();
    EXPECT_TRUE(all.contains(QStringLiteral("open ") + kLockFile)) << all.join(QLatin1Char(',')).toStdString();
    QStringList others;
    for (const QString &event : all)
        if (!event.endsWith(QLatin1Char(' ') + kLockFile))
            others << event;
    EXPECT_TRUE(others.isEmpty()) << others.join(QLatin1Char(',')).toStdString();
}

#ifdef ERP_RUNNER_PATH
// The real program started a second time.
class SecondProgramTest : public SecondInstanceTest {
protected:
    QProcess *startProgram(const QString &runtimeFolder)
    {
        auto *program = new QProcess;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), testHome());
        // Where this test's own helper (in test mode) keeps the books.
        environment.insert(QStringLiteral("XDG_DATA_HOME"), testHome() + QStringLiteral("/.qttest/share"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), testHome() + QStringLiteral("/.config"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program->setProcessEnvironment(environment);
        program->setProcessChannelMode(QProcess::ForwardedChannels);
        program->start(QStringLiteral(ERP_RUNNER_PATH), {});
        EXPECT_TRUE(program->waitForStarted(30000));
        programs.emplace_back(program);
        return program;
    }

    void TearDown() override
    {
        for (auto &program : programs) {
            program->kill();
            program->waitForFinished(5000);
        }
        SecondInstanceTest::TearDown();
    }

    std::vector<std::unique_ptr<QProcess>> programs;
};

TEST_F(SecondProgramTest, TheRealProgramLeavesTheHeldFolderAlone)
{
    ASSERT_EQ(QFileInfo(DatabaseHelper::databaseFilePath()).absolutePath(),
              testHome() + QStringLiteral("/.qttest/share/Brivane/BRIVANE ZURI ERP/client_company"));
    std::unique_ptr<ChildProcess> first = startFirstProgram();
    FolderAccessWatch watch(folder);
    ASSERT_TRUE(watch.isWatching());

    // Same runtime folder: the running window comes to the front, and that is all.
    QProcess *same = startProgram(runtime);
    ASSERT_TRUE(same->waitForFinished(60000));
    EXPECT_EQ(same->exitCode(), 0);
    const QStringList sameEvents = watch.take();
    EXPECT_TRUE(sameEvents.isEmpty()) << sameEvents.join(QLatin1Char(',')).toStdString();

    // Another runtime folder: the program runs, tries the lock and stops there.
    const QString otherRuntime = testHome() + QStringLiteral("/other-runtime");
    QDir().mkpath(otherRuntime);
    QFile::setPermissions(otherRuntime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcess *other = startProgram(otherRuntime);
    QStringList events;
    QDeadlineTimer deadline(60000);
    while (!events.contains(QStringLiteral("open ") + kLockFile) && !deadline.hasExpired() &&
           other->state() == QProcess::Running) {
        events << watch.take();
        QThread::msleep(10);
    }
    ASSERT_TRUE(events.contains(QStringLiteral("open ") + kLockFile)) << events.join(QLatin1Char(',')).toStdString();
    // Its window is up, and it stays away from the files while it runs.
    qputenv("XDG_RUNTIME_DIR", otherRuntime.toUtf8());
    const QString server = SingleInstanceNames::serverName();
    qunsetenv("XDG_RUNTIME_DIR");
    QDeadlineTimer shown(60000);
    while (InstanceActivationClient::askToRaise(server, 1000) != InstanceActivationClient::Answer::Visible &&
           !shown.hasExpired())
        QThread::msleep(20);
    QThread::msleep(1500);
    events << watch.take();
    EXPECT_EQ(other->state(), QProcess::Running);
    QStringList others;
    for (const QString &event : events)
        if (!event.endsWith(QLatin1Char(' ') + kLockFile))
            others << event;
    EXPECT_TRUE(others.isEmpty()) << others.join(QLatin1Char(',')).toStdString();
}
#endif

} // namespace
} // namespace erp::test
