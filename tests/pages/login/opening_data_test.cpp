// Opening a file an older version of the program left: the version steps
// fill kept figures, which takes long on years of books. They run away from
// the window's thread, which keeps drawing and answering with the sentence
// on screen; the form takes input once the file is ready.
#include "login_fixture.h"

#include "database/live_file_stamp.h"
#include "database/sqlite/transaction.h"
#include "support/previous_version_file.h"
#include "support/sql_activity_recorder.h"

#include <QDeadlineTimer>
#include <QLabel>
#include <QTimer>

#include <sqlite3.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace erp::test {
namespace {

// The first statement of the version step that fills the kept report figures.
constexpr const char *kFillStep = "CREATE TABLE IF NOT EXISTS report_bill_figures";

class OpeningDataTest : public LoginPageTest {
protected:
    // The live file as the version before the kept report and GST figures
    // left it at a clean close: without them, at that version, stamped.
    static void takeBackAVersion()
    {
        helper().closeDatabase();
        leaveAsThePreviousVersionClosedIt(DatabaseHelper::databaseFilePath());
    }

    static int fileVersion()
    {
        return Database::open(DatabaseHelper::databaseFilePath(), Database::OpenMode::ReadOnly)->userVersion();
    }

    static bool visible(QWidget *page, const QString &name)
    {
        auto *label = child<QLabel>(page, name);
        return label && label->isVisible();
    }

    // Events handled until `done` holds or `ms` have passed.
    static void processUntil(const std::function<bool()> &done, int ms)
    {
        QDeadlineTimer deadline(ms);
        while (!done() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
};

// Holds the fill step where it starts, on whatever thread runs it, until the
// test lets it go (or a few seconds pass, so a step on the window's thread
// cannot hang the test).
class HeldStep {
public:
    explicit HeldStep(SqlActivityRecorder &recorder)
    {
        recorder.setStatementHook([this](const SqlActivityRecorder::Event &event) {
            if (!event.sql.contains(kFillStep))
                return;
            std::unique_lock<std::mutex> lock(m_mutex);
            m_reached = true;
            m_onMainThread = event.onMainThread;
            m_changed.wait_for(lock, std::chrono::seconds(3), [this] { return m_released; });
        });
    }

    bool reached() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_reached;
    }
    bool onMainThread() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_onMainThread;
    }
    void release()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_reached = false;
    bool m_onMainThread = false;
    bool m_released = false;
};

TEST_F(OpeningDataTest, AnOlderFileIsBroughtUpToDateWhileTheWindowKeepsAnswering)
{
    prepareAdmin(QStringLiteral("owner-pass"));
    takeBackAVersion();
    SqlActivityRecorder recorder;
    HeldStep step(recorder);

    auto *page = new LoginPage(stack.get(), *session, routes(), reconnect());
    stack->replaceAll(page);
    auto *button = child<QPushButton>(page, QStringLiteral("login-button"));
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(5);
    processUntil([&] { return step.reached(); }, 10000);
    ASSERT_TRUE(step.reached());
    EXPECT_FALSE(step.onMainThread());

    // While the step is held: the window's loop turns, the page says what
    // happens, and nothing takes a sign-in yet.
    const int ticksAtHold = ticks;
    processUntil([&] { return ticks >= ticksAtHold + 5; }, 2000);
    EXPECT_GE(ticks, ticksAtHold + 5);
    EXPECT_TRUE(page->isOpeningData());
    EXPECT_TRUE(visible(page, QStringLiteral("opening-data-note")));
    EXPECT_EQ(child<QLabel>(page, QStringLiteral("opening-data-note"))->text(),
              QStringLiteral("Opening the company data..."));
    EXPECT_TRUE(visible(page, QStringLiteral("opening-upgrade-note")));
    EXPECT_FALSE(button->isEnabled());
    EXPECT_FALSE(child<QLineEdit>(page, QStringLiteral("username-field"))->isEnabled());

    step.release();
    settle();
    EXPECT_FALSE(page->isOpeningData());
    EXPECT_TRUE(helper().isOpen());
    EXPECT_EQ(fileVersion(), DatabaseHelper::kSchemaVersion);
    EXPECT_FALSE(visible(page, QStringLiteral("opening-data-note")));
    EXPECT_FALSE(visible(page, QStringLiteral("opening-upgrade-note")));
    // No statement of the version steps ran on the window's thread.
    EXPECT_EQ(recorder.countOnMainThread(DatabaseHelper::databaseFilePath(), kFillStep), 0);
    EXPECT_EQ(recorder.countOnMainThread(DatabaseHelper::databaseFilePath(), "gst_bill_rate_figures"), 0);
    ASSERT_TRUE(button->isEnabled());

    type(page, QStringLiteral("username-field"), QStringLiteral("admin"));
    type(page, QStringLiteral("password-field"), QStringLiteral("owner-pass"));
    click(page, QStringLiteral("login-button"));
    settle();
    EXPECT_EQ(topName(), QStringLiteral("company-setup-stub"));
}

TEST_F(OpeningDataTest, AFailedOpenShowsItsErrorAndSigningInTriesAgain)
{
    prepareAdmin(QStringLiteral("owner-pass"));
    takeBackAVersion();
    SqlActivityRecorder recorder;
    // Stops the fill step once, wherever it runs, as a failing disk would.
    static std::atomic<bool> stopNext{false};
    recorder.setStatementHook([](const SqlActivityRecorder::Event &event) {
        if (!event.sql.contains(kFillStep) || !stopNext.load())
            return;
        sqlite3_progress_handler(
            reinterpret_cast<sqlite3 *>(event.connection), 1, [](void *) { return stopNext.exchange(false) ? 1 : 0; },
            nullptr);
    });
    // What the same failure of an open on the window's thread says.
    stopNext = true;
    QString expected;
    try {
        helper().database();
    } catch (const std::exception &error) {
        expected = QString::fromUtf8(error.what());
    }
    ASSERT_FALSE(expected.isEmpty());
    ASSERT_FALSE(helper().isOpen());
    takeBackAVersion();

    stopNext = true;
    auto *page = new LoginPage(stack.get(), *session, routes(), reconnect());
    stack->replaceAll(page);
    settle();
    EXPECT_FALSE(page->isOpeningData());
    EXPECT_FALSE(helper().isOpen());
    EXPECT_TRUE(visible(page, QStringLiteral("opening-data-note")));
    EXPECT_EQ(child<QLabel>(page, QStringLiteral("opening-data-note"))->text(), expected);
    EXPECT_FALSE(visible(page, QStringLiteral("opening-upgrade-note")));
    EXPECT_EQ(fileVersion(), 60);
    ASSERT_TRUE(child<QPushButton>(page, QStringLiteral("login-button"))->isEnabled());

    // The next attempt opens the file and signs in.
    type(page, QStringLiteral("username-field"), QStringLiteral("admin"));
    type(page, QStringLiteral("password-field"), QStringLiteral("owner-pass"));
    click(page, QStringLiteral("login-button"));
    settle();
    EXPECT_TRUE(helper().isOpen());
    EXPECT_EQ(fileVersion(), DatabaseHelper::kSchemaVersion);
    EXPECT_EQ(topName(), QStringLiteral("company-setup-stub"));
}

} // namespace
} // namespace erp::test
