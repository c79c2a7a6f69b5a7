/*
 * Checks on which thread BackgroundRelease destroys the values handed to it. A witness inside a
 * type-erased memo writes the id of its destroying thread into a note shared with the test, so the
 * note can still be read once the witness is gone. With the application's database the destruction
 * must happen on another thread; with an in-memory one it must be over when the call returns.
 */
#include "widgets/background_release.h"

#include "database/database_helper.h"
#include "database/sqlite/database.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHash>
#include <QString>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace erp {
namespace {

// Notes the thread it is destroyed on.
struct FreedOn {
    std::atomic<bool> freed = false;
    std::thread::id thread;
};

class Witness {
public:
    explicit Witness(std::shared_ptr<FreedOn> note) : m_note(std::move(note)) {}
    ~Witness()
    {
        // The id is written before the atomic flag, so a reader that has seen the flag set can
        // read the id without a race.
        m_note->thread = std::this_thread::get_id();
        m_note->freed = true;
    }
    Witness(const Witness &) = delete;
    Witness &operator=(const Witness &) = delete;

private:
    std::shared_ptr<FreedOn> m_note;
};

// Figures as a page's memo holds them: by name, sharing one witness.
std::any memoOf(const std::shared_ptr<FreedOn> &note)
{
    QHash<QString, std::any> memo;
    // std::any takes only copyable content, and Witness forbids copying, hence the shared pointer.
    memo.insert(QStringLiteral("_bills"), std::make_shared<const Witness>(note));
    memo.insert(QStringLiteral("_trendRows"), 42);
    return memo;
}

bool spinUntilFreed(const FreedOn &note)
{
    QDeadlineTimer deadline(10000);
    while (!note.freed && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return note.freed;
}

TEST(BackgroundReleaseTest, FreesWhatAPageDropsOnAPoolThreadOfItsFile)
{
    Database &db = DatabaseHelper::instance().database();
    {
        BackgroundRelease release(db);
        const auto note = std::make_shared<FreedOn>();
        // Passed as a temporary, so the test keeps no reference that would hold the witness alive.
        release.release(memoOf(note));
        ASSERT_TRUE(spinUntilFreed(*note));
        EXPECT_NE(note->thread, std::this_thread::get_id());
    }
    // The scope above has ended, so the releaser is destroyed before its database closes.
    DatabaseHelper::instance().closeDatabase();
}

TEST(BackgroundReleaseTest, FreesAtOnceWithoutAFileOfItsOwn)
{
    const std::unique_ptr<Database> memory = Database::open(QStringLiteral(":memory:"));
    BackgroundRelease release(*memory);
    const auto note = std::make_shared<FreedOn>();
    release.release(memoOf(note));
    EXPECT_TRUE(note->freed);
    EXPECT_EQ(note->thread, std::this_thread::get_id());
}

} // namespace
} // namespace erp
