// The walk of a closed file's b-trees from its bytes: it finds exactly the
// pages SQLite's own page walk finds, overflow chains of rows and of index
// keys and pages of several levels included, and refuses a file whose trees
// are out of place.
#include "database/database_helper.h"
#include "database/sqlite/btree_page_walk.h"
#include "database/sqlite/statement.h"
#include "database/sqlite/transaction.h"
#include "support/file_words.h"
#include "support/test_environment.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

namespace erp::test {
namespace {

class BtreePageWalkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Rows of every size about the limits where a cell keeps all its
        // payload on its page, part of it, or almost none: in a table, in an
        // index of the long text (whose interior pages hold long keys too)
        // and in a table without rowid.
        Database &db = DatabaseHelper::instance().database();
        db.transaction([](Transaction &txn) {
            txn.execute(QStringLiteral("CREATE TABLE walk_rows (id INTEGER PRIMARY KEY, body TEXT, tail BLOB)"));
            txn.execute(QStringLiteral("CREATE INDEX walk_rows_body ON walk_rows (body)"));
            txn.execute(QStringLiteral("CREATE TABLE walk_keys (key TEXT PRIMARY KEY, note TEXT) WITHOUT ROWID"));
            for (int i = 0; i < 800; ++i) {
                const int length = (i * 37) % 9000;
                const QString body = QStringLiteral("%1 ").arg(i, 6, 10, QLatin1Char('0')).repeated(1 + length / 7);
                txn.execute(QStringLiteral("INSERT INTO walk_rows (body, tail) VALUES (?, ?)"),
                            {body, QByteArray((i * 53) % 3000, char('a' + i % 26))});
                txn.execute(QStringLiteral("INSERT INTO walk_keys (key, note) VALUES (?, ?)"),
                            {body.left(400 + (i * 11) % 1600), QString::number(i)});
            }
        });
        path = db.path();
        DatabaseHelper::instance().closeDatabase();
        // What the walk reads is the file alone.
        ASSERT_FALSE(QFileInfo(path + QStringLiteral("-wal")).size() > 0);
        auto check = Database::open(path, Database::OpenMode::ReadOnly);
        pageSize = check->scalar(QStringLiteral("PRAGMA page_size")).toLongLong();
        for (const Row &row :
             check->rawQuery(QStringLiteral("SELECT name, rootpage FROM sqlite_schema WHERE rootpage > 1")))
            roots.append(row.value(QStringLiteral("rootpage")).toLongLong());
        roots.prepend(1);
    }
    void TearDown() override { DatabaseHelper::instance().closeDatabase(); }

public:
    // The pages SQLite's own walk finds, each b-tree's overflow pages
    // included.
    std::vector<bool> sqlitePages() const
    {
        auto db = Database::open(path, Database::OpenMode::ReadOnly);
        const qint64 pages = db->scalar(QStringLiteral("PRAGMA page_count")).toLongLong();
        std::vector<bool> used(size_t(pages) + 1, false);
        Statement walk(*db, QStringLiteral("SELECT pageno FROM dbstat"));
        while (walk.next())
            used[size_t(walk.integer(0).value_or(0))] = true;
        return used;
    }

    qint64 overflowPages(const char *tree) const
    {
        auto db = Database::open(path, Database::OpenMode::ReadOnly);
        return db
            ->scalar(QStringLiteral("SELECT sum(pagetype = 'overflow') FROM dbstat WHERE name = ?"),
                     {QString::fromLatin1(tree)})
            .toLongLong();
    }

    qint64 rootOf(const char *tree) const
    {
        return Database::open(path, Database::OpenMode::ReadOnly)
            ->scalar(QStringLiteral("SELECT rootpage FROM sqlite_schema WHERE name = ?"), {QString::fromLatin1(tree)})
            .toLongLong();
    }

    void writeWord(qint64 offset, quint32 value) const { ASSERT_TRUE(writeFileWord(path, offset, value)); }

    QString path;
    qint64 pageSize = 0;
    QList<qint64> roots;
};

TEST_F(BtreePageWalkTest, FindsThePagesSqliteFinds)
{
    // The file has what the walk must follow: overflow chains in each kind
    // of tree and trees of more than one level.
    for (const char *tree : {"walk_rows", "walk_rows_body", "walk_keys"})
        EXPECT_GT(overflowPages(tree), 0) << tree;
    auto db = Database::open(path, Database::OpenMode::ReadOnly);
    EXPECT_GT(db->scalar(QStringLiteral("SELECT count(*) FROM dbstat WHERE name = 'walk_rows_body' AND pagetype = "
                                        "'internal'"))
                  .toLongLong(),
              1);

    const std::optional<std::vector<bool>> walked = BtreePageWalk::pagesOf(path, roots);
    ASSERT_TRUE(walked.has_value());
    const std::vector<bool> expected = sqlitePages();
    ASSERT_EQ(walked->size(), expected.size());
    for (size_t page = 1; page < expected.size(); ++page)
        EXPECT_EQ((*walked)[page], expected[page]) << "page " << page;
}

TEST_F(BtreePageWalkTest, RefusesTreesOutOfPlace)
{
    const qint64 rowsRoot = rootOf("walk_rows");
    const qint64 keysRoot = rootOf("walk_keys");
    const qint64 overflowPage =
        Database::open(path, Database::OpenMode::ReadOnly)
            ->scalar(
                QStringLiteral("SELECT max(pageno) FROM dbstat WHERE name = 'walk_rows' AND pagetype = 'overflow'"))
            .toLongLong();
    ASSERT_GT(overflowPage, 0);
    // The row table's root holds its children's numbers.
    ASSERT_EQ(
        Database::open(path, Database::OpenMode::ReadOnly)
            ->scalar(QStringLiteral("SELECT pagetype FROM dbstat WHERE name = 'walk_rows' AND pageno = ?"), {rowsRoot})
            .toString(),
        QStringLiteral("internal"));
    const struct {
        const char *name;
        QList<qint64> roots;
        std::function<void(BtreePageWalkTest &)> damage;
    } cases[] = {
        {"a tree named twice", {1, rowsRoot, rowsRoot}, {}},
        {"a root past the end", {1, qint64(QFileInfo(path).size() / pageSize) + 1}, {}},
        {"a root on an overflow page", {1, overflowPage}, {}},
        {"an interior page's last child made another tree's root", roots,
         [&](BtreePageWalkTest &test) { test.writeWord((rowsRoot - 1) * test.pageSize + 8, quint32(keysRoot)); }},
        {"a file cut short of a whole page", roots,
         [](BtreePageWalkTest &test) {
             QFile file(test.path);
             ASSERT_TRUE(file.resize(file.size() - 100));
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString &suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(path + suffix);
        SetUp();
        if (c.damage)
            c.damage(*this);
        EXPECT_FALSE(BtreePageWalk::pagesOf(path, c.roots).has_value());
    }
}

TEST_F(BtreePageWalkTest, RefusesAnOverflowChainOutOfPlace)
{
    // An overflow page that names itself as the next: the chain runs on
    // past its length or meets a page twice.
    const qint64 first = Database::open(path, Database::OpenMode::ReadOnly)
                             ->scalar(QStringLiteral(
                                 "SELECT min(pageno) FROM dbstat WHERE name = 'walk_rows' AND pagetype = 'overflow'"))
                             .toLongLong();
    ASSERT_GT(first, 0);
    writeWord((first - 1) * pageSize, quint32(first));
    EXPECT_FALSE(BtreePageWalk::pagesOf(path, roots).has_value());
}

} // namespace
} // namespace erp::test
