#include "database/reports/report_read_ahead.h"
#include "database/sqlite/transaction.h"
#include "support/test_environment.h"

#include <gtest/gtest.h>

#include <QFile>

#include <atomic>
#include <memory>
#include <stdexcept>

namespace erp {
namespace {

class ReportReadAheadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = test::testHome() + QStringLiteral("/ahead.db");
        QFile::remove(path);
        db = Database::open(path);
        db->transaction([](Transaction &txn) {
            txn.execute(QStringLiteral("CREATE TABLE notes (id INTEGER PRIMARY KEY, amount INTEGER)"));
            txn.execute(QStringLiteral("INSERT INTO notes (amount) VALUES (1), (2), (3)"));
        });
    }
    // The sum of the notes as a read started ahead gives it, counting reads.
    ReportReadAhead::Compute total()
    {
        return [this](Database &own) {
            ++reads;
            return std::any(own.scalar(QStringLiteral("SELECT TOTAL(amount) FROM notes")).toLongLong());
        };
    }

    QString path;
    std::unique_ptr<Database> db;
    std::atomic<int> reads{0};
};

// A read started for the page's inputs is taken once, by those inputs and
// its key only; starting for new inputs drops the older reads.
TEST_F(ReportReadAheadTest, AReadIsTakenOnceByItsInputsAndKey)
{
    ReportReadAhead ahead;
    const QVariantList march = {1, QStringLiteral("March")};
    const QVariantList april = {1, QStringLiteral("April")};
    ahead.start(march, 5, path, total());
    ahead.start(march, 5, path, total());
    EXPECT_FALSE(ahead.take(april, 5));
    EXPECT_FALSE(ahead.take(march, 9));
    const std::optional<std::any> taken = ahead.take(march, 5);
    ASSERT_TRUE(taken);
    EXPECT_EQ(std::any_cast<qint64>(*taken), 6);
    EXPECT_EQ(reads.load(), 1) << "a second start of one key reads nothing";
    EXPECT_FALSE(ahead.take(march, 5));

    ahead.start(march, 9, path, total());
    ahead.start(april, 5, path, total());
    EXPECT_FALSE(ahead.take(march, 9));
    EXPECT_TRUE(ahead.take(april, 5));
}

// A read that fails, or a file that cannot be opened, leaves the read to the
// caller.
TEST_F(ReportReadAheadTest, AFailedReadIsLeftToTheCaller)
{
    ReportReadAhead ahead;
    const QVariantList inputs = {1};
    ahead.start(inputs, 1, path, [](Database &) -> std::any { throw std::runtime_error("disk"); });
    ahead.start(inputs, 2, path + QStringLiteral(".missing"), total());
    EXPECT_FALSE(ahead.take(inputs, 1));
    EXPECT_FALSE(ahead.take(inputs, 2));
}

} // namespace
} // namespace erp
