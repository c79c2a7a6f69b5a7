// The pages a write-ahead log holds, read from its bytes: the reading agrees
// with SQLite's own on an intact log and on logs whose last commit, frames
// or header no longer check out.
#include "database/database_helper.h"
#include "database/sqlite/transaction.h"
#include "database/sqlite/wal_log_pages.h"
#include "support/test_environment.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include <functional>

namespace erp::test {
namespace {

// A log is one file header followed by frames, each a frame header and then one page image.
constexpr qint64 kHeaderSize = 32;
constexpr qint64 kFrameHeaderSize = 24;

// Changes one byte in place. Reading moves the position on, so it seeks back before writing; XOR
// with a nonzero value guarantees a different byte.
void flipByte(const QString &path, qint64 offset)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.seek(offset));
    const QByteArray byte = file.read(1);
    ASSERT_EQ(byte.size(), 1);
    ASSERT_TRUE(file.seek(offset));
    file.write(QByteArray(1, char(byte.at(0) ^ 0x5a)));
}

// Damages copies of one live log and compares WalLogPages with what SQLite makes of the same copy.
TEST(WalLogPagesTest, ReadsTheCommitsSqliteReads)
{
    Database &db = DatabaseHelper::instance().database();
    // Emptying the log first means its size later counts only frames written from here on.
    db.scalar(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    db.transaction([](Transaction &txn) {
        txn.execute(QStringLiteral("CREATE TABLE log_rows (id INTEGER PRIMARY KEY, body TEXT)"));
    });
    // Three commits, each growing the file, while the log is kept open.
    for (int commit = 0; commit < 3; ++commit) {
        db.transaction([&](Transaction &txn) {
            for (int i = 0; i < 40; ++i)
                txn.execute(QStringLiteral("INSERT INTO log_rows (body) VALUES (?)"),
                            {QString(900, QChar(u'a' + commit))});
        });
    }
    // The files are copied while the connection is open, because closing the last one would
    // normally checkpoint the log and remove it.
    const QString live = db.path();
    const qint64 pageSize = db.scalar(QStringLiteral("PRAGMA page_size")).toLongLong();
    const qint64 mainPages = QFileInfo(live).size() / pageSize;
    const qint64 frames =
        (QFileInfo(live + QStringLiteral("-wal")).size() - kHeaderSize) / (kFrameHeaderSize + pageSize);
    ASSERT_GT(frames, 3);
    // Frames count from zero: with 4096-byte pages, frame 1 starts at 32 + 4120 = 4152.
    const auto frameAt = [&](qint64 frame) { return kHeaderSize + frame * (kFrameHeaderSize + pageSize); };

    // A bad page in the last frame costs only the last commit, so the earlier ones still read. A
    // mismatch in the first frame or in the header leaves no commit at all.
    const struct {
        const char *name;
        std::function<void(const QString &log)> damage;
        bool read;
    } cases[] = {
        {"intact", [](const QString &) {}, true},
        {"last commit torn", [&](const QString &log) { flipByte(log, frameAt(frames - 1) + kFrameHeaderSize + 100); },
         true},
        {"frame of an older generation", [&](const QString &log) { flipByte(log, frameAt(0) + 8); }, false},
        {"header checksum", [](const QString &log) { flipByte(log, 24); }, false},
    };
    int index = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString copy = testHome() + QStringLiteral("/log-%1.db").arg(index++);
        ASSERT_TRUE(QFile::copy(live, copy));
        // Only the database and its log are copied, without the shared-memory index, so SQLite has
        // to rebuild that from the log's bytes and check them itself.
        ASSERT_TRUE(QFile::copy(live + QStringLiteral("-wal"), copy + QStringLiteral("-wal")));
        c.damage(copy + QStringLiteral("-wal"));
        // The log is read before SQLite opens the copy, so it is seen exactly as the damage left
        // it.
        const std::optional<WalLogPages> log = WalLogPages::of(copy + QStringLiteral("-wal"));
        auto reader = Database::open(copy, Database::OpenMode::ReadOnly);
        const qint64 sqlitePages = reader->scalar(QStringLiteral("PRAGMA page_count")).toLongLong();
        reader->close();
        ASSERT_EQ(log.has_value(), c.read);
        if (!log) {
            // SQLite then reads the main file alone.
            EXPECT_EQ(sqlitePages, mainPages);
            continue;
        }
        EXPECT_EQ(log->pageSize, pageSize);
        EXPECT_EQ(log->committedPages, sqlitePages);
        EXPECT_GT(sqlitePages, mainPages);
        // Pages past the main file's end exist only in the log, so it must hold each of them up to
        // the last valid commit, and none beyond.
        EXPECT_TRUE(log->holdsAll(mainPages + 1, sqlitePages));
        EXPECT_FALSE(log->holdsAll(mainPages + 1, sqlitePages + 1));
    }
    DatabaseHelper::instance().closeDatabase();
}

} // namespace
} // namespace erp::test
