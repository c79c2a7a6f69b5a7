// The watch the screen walk uses to fail on a read that holds the window.
#include "bench_window_reads.h"

#include "database/sqlite/transaction.h"
#include "support/database_fixtures.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>

namespace erp {
namespace {

// The kept statements that touch the test's own table, as "label: sql".
QStringList keptOnTable(const WindowThreadReads &watch)
{
    QStringList kept;
    for (const WindowThreadReads::Slow &one : watch.slow()) {
        if (one.sql.contains("watched"))
            kept << one.label + QStringLiteral(": ") + QString::fromUtf8(one.sql);
    }
    return kept;
}

TEST(WindowThreadReadsTest, KeepsTheWindowsReadsAtTheLimitUnderTheirLabelAndNothingElse)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("watched.db"));
    {
        // Every read reaches a limit of nothing: what is kept shows what is watched.
        WindowThreadReads watch(0.0);
        watch.setLabel(QStringLiteral("first page"));
        const std::unique_ptr<Database> db = test::openFile(path);
        db->transaction([](Transaction &txn) {
            txn.execute(QStringLiteral("CREATE TABLE watched (x INTEGER)"));
            txn.execute(QStringLiteral("INSERT INTO watched (x) VALUES (1)"));
        });
        db->scalar(QStringLiteral("SELECT count(*) FROM watched"));
        // The read pool's threads are not the window's.
        std::thread pool([&] { test::openFile(path)->scalar(QStringLiteral("SELECT max(x) FROM watched")); });
        pool.join();
        watch.setLabel(QStringLiteral("second page"));
        db->scalar(QStringLiteral("SELECT min(x) FROM watched"));
        EXPECT_EQ(keptOnTable(watch), QStringList({QStringLiteral("first page: SELECT count(*) FROM watched"),
                                                   QStringLiteral("second page: SELECT min(x) FROM watched")}));
        EXPECT_FALSE(watch.report());
    }
    // Reads within the limit are not kept.
    WindowThreadReads watch(60000.0);
    const std::unique_ptr<Database> db = test::openFile(path);
    db->scalar(QStringLiteral("SELECT count(*) FROM watched"));
    EXPECT_TRUE(keptOnTable(watch).isEmpty());
    EXPECT_TRUE(watch.report());
}

} // namespace
} // namespace erp
