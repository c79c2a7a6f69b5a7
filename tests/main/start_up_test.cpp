// Starting the program on an existing data file: the window comes first, and
// the file is checked and opened away from the UI thread.
#include "main/application_setup.h"
#include "support/root_fixture.h"
#include "support/sql_activity_recorder.h"

#include <QDeadlineTimer>
#include <QFile>

namespace erp::test {
namespace {

// The moment the first frame of a window is drawn.
class FirstFrameWatch : public QObject {
public:
    explicit FirstFrameWatch(QWidget *window) : m_window(window) { qApp->installEventFilter(this); }
    ~FirstFrameWatch() override { qApp->removeEventFilter(this); }

    qint64 atNs() const { return m_atNs; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (m_atNs == 0 && event->type() == QEvent::Paint) {
            const auto *widget = qobject_cast<QWidget *>(watched);
            if (widget && widget->window() == m_window)
                m_atNs = monotonicNs();
        }
        return false;
    }

private:
    QWidget *m_window;
    qint64 m_atNs = 0;
};

class StartUpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv("BRIVANE_PASSWORD_PBKDF2_ITERATIONS", "1000");
        // An existing file of this program, closed the way the program closes it.
        DatabaseHelper::instance().database();
        DatabaseHelper::instance().closeDatabase();
        live = DatabaseHelper::databaseFilePath();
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

    // The program's start: the root object with its real sync cycle and
    // sign-in page, then the window.
    void startProgram()
    {
        window = std::make_unique<HostWindow>();
        window->resize(1000, 700);
        bridge = std::make_unique<HostWindowBridge>(*window);
        bridge->setPreventClose(true);
        frame = std::make_unique<FirstFrameWatch>(window.get());
        app = std::make_unique<BrivaneZuriApp>(*bridge, ApplicationSetup::automaticSync(), nullptr,
                                               DatabaseHelper::instance(), std::make_shared<MemorySecureStore>());
        app->makeDashboard = [](PageStack *, SessionContext &, std::function<void()>) -> QWidget * {
            auto *page = new QWidget;
            page->setObjectName(QStringLiteral("dashboard-stub"));
            return page;
        };
        app->start();
        window->show();
        QDeadlineTimer deadline(20000);
        while (frame->atNs() == 0 && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        waitForLoginPages();
    }

    QString live;
    std::unique_ptr<HostWindow> window;
    std::unique_ptr<HostWindowBridge> bridge;
    std::unique_ptr<FirstFrameWatch> frame;
    std::unique_ptr<BrivaneZuriApp> app;
};

TEST_F(StartUpTest, NoDatabaseWorkOnTheUiThreadBeforeTheFirstFrame)
{
    const struct {
        const char *name;
        bool stampRemoved;
    } cases[] = {{"closed cleanly", false}, {"not closed cleanly", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.stampRemoved) {
            DatabaseHelper::instance().closeDatabase();
            for (const QString &name : QDir(QFileInfo(live).absolutePath()).entryList(QDir::Files | QDir::Hidden))
                if (name.contains(QStringLiteral("stamp")))
                    QFile::remove(QFileInfo(live).absolutePath() + QLatin1Char('/') + name);
        }
        SqlActivityRecorder recorder;
        startProgram();
        ASSERT_GT(frame->atNs(), 0) << "the window was never drawn";

        for (const SqlActivityRecorder::Event &event : recorder.events()) {
            if (event.onMainThread) {
                EXPECT_GE(event.atNs, frame->atNs())
                    << (event.kind == SqlActivityRecorder::Event::Kind::Open ? "open of " : "statement on ")
                    << event.file.toStdString() << ": " << event.sql.toStdString();
            }
        }
        // The file was opened away from the UI thread as well (its version
        // steps would otherwise hold the window for as long as they run).
        for (const SqlActivityRecorder::Event &event : recorder.events()) {
            if (event.kind == SqlActivityRecorder::Event::Kind::Open &&
                event.file == QFileInfo(live).absoluteFilePath()) {
                EXPECT_FALSE(event.onMainThread) << "an open of the live file on the UI thread";
            }
        }
        // The file was checked off the UI thread, and the page then read it.
        EXPECT_GT(recorder.count(live, "application_id"), recorder.countOnMainThread(live, "application_id"));
        // A file not closed cleanly gets the quick check before sign-in; the
        // full check waits until somebody has signed in.
        EXPECT_EQ(recorder.countOnMainThread(live, "quick_check"), 0);
        EXPECT_EQ(recorder.count(live, "quick_check") > 0, c.stampRemoved);
        EXPECT_EQ(recorder.count(live, "integrity_check"), 0);
        EXPECT_TRUE(DatabaseHelper::instance().isOpen());
        EXPECT_GT(recorder.countOnMainThread(live, "app_users"), 0);
        // No sync cycle reads the file before somebody signs in.
        EXPECT_EQ(recorder.count(live, "SELECT endpoint FROM offline_sync_meta"), 0);
        EXPECT_FALSE(app->session().isSignedIn());

        app.reset();
        bridge.reset();
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace
} // namespace erp::test
