// The quick check of a closed file shared between threads: it proves a good
// file by itself, and damage that only the whole file shows (a page two
// b-trees share, a free page still in use) or that sits in one table is
// still named by SQLite's own report.
#include "database/database_helper.h"
#include "database/sqlite/page_check.h"
#include "database/sqlite/transaction.h"
#include "support/file_words.h"
#include "support/sql_activity_recorder.h"
#include "support/test_environment.h"
#include "support/test_writes.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <functional>

namespace erp::test {
namespace {

class PageCheckTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The live file as the program makes it, with rows in a table and
        // pages freed by a delete, then closed as the program closes it.
        Database &db = DatabaseHelper::instance().database();
        db.transaction([](Transaction &txn) {
            txn.execute(QStringLiteral("CREATE TABLE page_probe (id INTEGER PRIMARY KEY, note TEXT)"));
            txn.execute(QStringLiteral("CREATE INDEX page_probe_note ON page_probe (note)"));
            txn.execute(QStringLiteral("CREATE TABLE page_spare (id INTEGER PRIMARY KEY, note TEXT)"));
            for (int i = 0; i < 2000; ++i) {
                txn.execute(QStringLiteral("INSERT INTO page_probe (note) VALUES (?)"),
                            {QStringLiteral("probe note %1 ").arg(i).repeated(4)});
                txn.execute(QStringLiteral("INSERT INTO page_spare (note) VALUES (?)"),
                            {QStringLiteral("spare note %1 ").arg(i).repeated(4)});
            }
        });
        erp::test::execute(db, QStringLiteral("DELETE FROM page_spare WHERE id > 100"));
        path = db.path();
        DatabaseHelper::instance().closeDatabase();
    }
    void TearDown() override { DatabaseHelper::instance().closeDatabase(); }

public:
    QVariant scalar(const QString &sql) const { return Database::open(path)->scalar(sql); }

    static int wholeFileChecks(const SqlActivityRecorder &recorder, const QString &file)
    {
        int checks = 0;
        for (const SqlActivityRecorder::Event &event : recorder.events())
            checks += event.file == file && event.sql.trimmed() == "PRAGMA quick_check" ? 1 : 0;
        return checks;
    }

    // Changes the file's bytes at `offset` (big-endian 32-bit words).
    void writeWord(qint64 offset, quint32 value) const { ASSERT_TRUE(writeFileWord(path, offset, value)); }
    quint32 readWord(qint64 offset) const { return readFileWord(path, offset); }

    QString path;
};

TEST_F(PageCheckTest, AGoodFileWithFreePagesIsProvedTableByTableWithoutTheWholeFileCheck)
{
    ASSERT_GT(scalar(QStringLiteral("PRAGMA freelist_count")).toLongLong(), 0);
    QSet<QString> tables;
    for (const Row &row : Database::open(path)->rawQuery(
             QStringLiteral("SELECT name FROM sqlite_schema WHERE type = 'table' AND rootpage > 0")))
        tables.insert(row.value(QStringLiteral("name")).toString());
    ASSERT_TRUE(tables.contains(QStringLiteral("page_probe")));

    SqlActivityRecorder recorder;
    EXPECT_EQ(PageCheck::quick(path), QStringLiteral("ok"));
    EXPECT_EQ(wholeFileChecks(recorder, path), 0);
    for (const QString &table : std::as_const(tables)) {
        EXPECT_EQ(recorder.count(path, QStringLiteral("PRAGMA quick_check(\"%1\")").arg(table).toUtf8()), 1)
            << table.toStdString();
    }
    EXPECT_EQ(PageCheck::quickOnOneConnection(path), QStringLiteral("ok"));
}

TEST_F(PageCheckTest, AFileWhoseLogStillHoldsPagesIsProvedAsSqliteReadsIt)
{
    // A writer still open, its last pages only in the log, as a copy taken
    // or a crash would leave them; no free page, so the split may judge it.
    auto writer = Database::open(path);
    writer->writeOutsideTransaction([](AutoCommitWrites &writes) { writes.execute(QStringLiteral("VACUUM")); });
    writer->scalar(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    erp::test::execute(*writer, QStringLiteral("INSERT INTO page_probe (note) SELECT note || 'again' FROM page_probe"));
    ASSERT_EQ(writer->scalar(QStringLiteral("PRAGMA freelist_count")).toLongLong(), 0);
    ASSERT_GT(QFileInfo(path + QStringLiteral("-wal")).size(), 0);
    ASSERT_GT(writer->scalar(QStringLiteral("PRAGMA page_count")).toLongLong() *
                  writer->scalar(QStringLiteral("PRAGMA page_size")).toLongLong(),
              QFileInfo(path).size());

    SqlActivityRecorder recorder;
    EXPECT_EQ(PageCheck::quick(path), QStringLiteral("ok"));
    EXPECT_EQ(wholeFileChecks(recorder, path), 0);
}

// This process's resident size (VmRSS) or its peak (VmHWM) in KiB; -1 where unknown.
qint64 statusKiB(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(key) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

TEST_F(PageCheckTest, AFileIsReadWithoutBeingHeldInMemory)
{
    // Tens of megabytes of rows, some with overflow chains, so that a check
    // that maps the file shows in this process's peak resident size.
    {
        auto db = Database::open(path);
        erp::test::execute(*db, QStringLiteral("CREATE TABLE page_bulk (id INTEGER PRIMARY KEY, data BLOB)"));
        erp::test::execute(*db, QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                               "WHERE i < 12000) INSERT INTO page_bulk (data) "
                                               "SELECT randomblob(CASE WHEN i % 10 = 0 THEN 9000 ELSE 3000 END) "
                                               "FROM n"));
        db->scalar(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    }
    const qint64 fileKiB = QFileInfo(path).size() / 1024;
    ASSERT_GT(fileKiB, 40 * 1024);

    // Linux starts the peak again from the present size on "5".
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    if (!clearRefs.open(QIODevice::WriteOnly) || clearRefs.write("5") != 1)
        GTEST_SKIP() << "this system cannot reset the peak resident size";
    clearRefs.close();
    const qint64 before = statusKiB("VmRSS");
    ASSERT_GT(before, 0);
    ASSERT_LT(statusKiB("VmHWM"), before + fileKiB / 4);

    EXPECT_EQ(PageCheck::quick(path), QStringLiteral("ok"));
    // The checking connections' small caches and the page walk's one page.
    EXPECT_LT(statusKiB("VmHWM") - before, fileKiB / 4) << "file " << fileKiB << " KiB";
}

TEST_F(PageCheckTest, DamageIsNamedByTheWholeFileReport)
{
    const struct {
        const char *name;
        std::function<void(PageCheckTest &)> damage;
        const char *finding;
    } cases[] = {
        {"a free page that a table still uses",
         [](PageCheckTest &test) {
             const qint64 pageSize = test.scalar(QStringLiteral("PRAGMA page_size")).toLongLong();
             const qint64 root =
                 test.scalar(QStringLiteral("SELECT rootpage FROM sqlite_schema WHERE name = 'page_probe'"))
                     .toLongLong();
             const quint32 trunk = test.readWord(32);
             ASSERT_GT(trunk, 0u);
             ASSERT_GT(test.readWord((trunk - 1) * pageSize + 4), 0u);
             // The trunk's first leaf becomes the probe table's root page.
             test.writeWord((trunk - 1) * pageSize + 8, quint32(root));
         },
         "2nd reference to page"},
        {"two indexes on one page, the other page lost",
         [](PageCheckTest &test) {
             auto db = Database::open(test.path);
             erp::test::execute(*db, QStringLiteral("CREATE INDEX page_spare_note ON page_spare (note)"));
             const qint64 other =
                 db->scalar(QStringLiteral("SELECT rootpage FROM sqlite_schema WHERE name = 'page_probe_note'"))
                     .toLongLong();
             db->writeOutsideTransaction([other](AutoCommitWrites &writes) {
                 writes.execute(QStringLiteral("PRAGMA writable_schema = ON"));
                 writes.execute(QStringLiteral("UPDATE sqlite_schema SET rootpage = ? WHERE name = 'page_spare_note'"),
                                {other});
                 writes.execute(QStringLiteral("PRAGMA writable_schema = OFF"));
             });
         },
         "is never used"},
        {"a row that breaks its table's NOT NULL",
         [](PageCheckTest &test) {
             auto db = Database::open(test.path);
             erp::test::execute(*db, QStringLiteral("INSERT INTO page_spare (note) VALUES (NULL)"));
             db->writeOutsideTransaction([](AutoCommitWrites &writes) {
                 writes.execute(QStringLiteral("PRAGMA writable_schema = ON"));
                 writes.execute(QStringLiteral("UPDATE sqlite_schema SET sql = 'CREATE TABLE page_spare (id "
                                               "INTEGER PRIMARY KEY, note TEXT NOT NULL)' WHERE name = "
                                               "'page_spare'"));
                 writes.execute(QStringLiteral("PRAGMA writable_schema = OFF"));
             });
         },
         "NULL value in page_spare.note"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case on a new file.
        for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(path + suffix);
        SetUp();
        c.damage(*this);
        ASSERT_NE(PageCheck::quickOnOneConnection(path), QStringLiteral("ok"));
        const QString report = PageCheck::quick(path);
        EXPECT_TRUE(report.contains(QLatin1String(c.finding))) << report.toStdString();
        EXPECT_EQ(report.toStdString(), PageCheck::quickOnOneConnection(path).toStdString());
    }
}

} // namespace
} // namespace erp::test
