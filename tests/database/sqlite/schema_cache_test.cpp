#include "database/sqlite/database.h"
#include "support/test_environment.h"
#include "utils/erp_error.h"

#include <gtest/gtest.h>

#include <memory>

namespace erp {
namespace {

class SchemaCacheTest : public ::testing::Test {
protected:
    void SetUp() override { db = Database::open(test::testHome() + QStringLiteral("/cache.db")); }

    std::unique_ptr<Database> db;
};

// Answers about tables, indexes and columns are remembered, and every way
// the schema can change makes the connection ask again.
TEST_F(SchemaCacheTest, ExistenceAnswersFollowEverySchemaChange)
{
    const QString table = QStringLiteral("notes");
    EXPECT_FALSE(db->tableExists(table));
    EXPECT_FALSE(db->indexExists(QStringLiteral("idx_notes_text")));

    db->transaction([](Transaction &txn) {
        txn.execute(QStringLiteral("CREATE TABLE notes (id INTEGER PRIMARY KEY, text TEXT)"));
        txn.execute(QStringLiteral("CREATE INDEX idx_notes_text ON notes(text)"));
    });
    EXPECT_TRUE(db->tableExists(table));
    EXPECT_TRUE(db->indexExists(QStringLiteral("idx_notes_text")));
    EXPECT_FALSE(db->indexExists(table)) << "a table is no index";
    EXPECT_EQ(db->columnSet(table), (QSet<QString>{QStringLiteral("id"), QStringLiteral("text")}));

    // A script of several statements.
    db->transaction([](Transaction &txn) {
        txn.execute(QStringLiteral("ALTER TABLE notes ADD COLUMN author TEXT; CREATE TABLE tags (name TEXT);"));
    });
    EXPECT_TRUE(db->columnSet(table).contains(QStringLiteral("author")));
    EXPECT_TRUE(db->tableExists(QStringLiteral("tags")));

    // A table created in a transaction that rolls back was never there.
    EXPECT_THROW(db->transaction([](Transaction &txn) {
        txn.execute(QStringLiteral("CREATE TABLE drafts (id INTEGER)"));
        EXPECT_TRUE(txn.tableExists(QStringLiteral("drafts")));
        throw StateError(QStringLiteral("stop"));
    }),
                 StateError);
    EXPECT_FALSE(db->tableExists(QStringLiteral("drafts")));

    db->transaction([](Transaction &txn) {
        txn.execute(QStringLiteral("DROP INDEX idx_notes_text"));
        txn.execute(QStringLiteral("DROP TABLE tags"));
    });
    EXPECT_FALSE(db->indexExists(QStringLiteral("idx_notes_text")));
    EXPECT_FALSE(db->tableExists(QStringLiteral("tags")));
    EXPECT_TRUE(db->tableExists(table));
}

// The prepared-statement cache is keyed by SQL text: with many distinct
// statements, more than it keeps, and repeats among them, each run answers
// its own SQL.
TEST_F(SchemaCacheTest, CachedStatementsAnswerTheirOwnSql)
{
    db->transaction([](Transaction &txn) {
        txn.execute(QStringLiteral("CREATE TABLE n (v INTEGER)"));
        for (int i = 0; i < 300; ++i)
            txn.rawInsert(QStringLiteral("INSERT INTO n (v) VALUES (?)"), {i});
    });
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 250; ++i) {
            // Distinct texts, more than the cache holds.
            const QString sql = QStringLiteral("SELECT v FROM n WHERE v = %1").arg(i);
            ASSERT_EQ(db->scalar(sql).toInt(), i) << sql.toStdString();
            ASSERT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM n WHERE v < ?"), {i}).toInt(), i);
        }
    }
    EXPECT_EQ(db->rawQuery(QStringLiteral("SELECT v FROM n WHERE v >= ? ORDER BY v LIMIT 2"), {20})
                  .value(1)
                  .value(QStringLiteral("v"))
                  .toInt(),
              21);
}

} // namespace
} // namespace erp

namespace erp {
namespace {

// A remembered "SELECT *" is prepared again by SQLite after the schema
// changes; the rows carry the columns the table has now.
TEST_F(SchemaCacheTest, RememberedStatementsReadTheColumnsTheTableHasNow)
{
    const QString select = QStringLiteral("SELECT * FROM notes WHERE id = 1");
    db->transaction([](Transaction &txn) {
        txn.execute(QStringLiteral("CREATE TABLE notes (id INTEGER PRIMARY KEY, text TEXT)"));
        txn.execute(QStringLiteral("INSERT INTO notes VALUES (1, 'a')"));
    });
    ASSERT_EQ(db->rawQuery(select).first().keys(), (QStringList{QStringLiteral("id"), QStringLiteral("text")}));

    db->transaction(
        [](Transaction &txn) { txn.execute(QStringLiteral("ALTER TABLE notes ADD COLUMN author TEXT DEFAULT 'me'")); });
    EXPECT_EQ(db->rawQuery(select).first().value(QStringLiteral("author")), QStringLiteral("me"));

    db->transaction([](Transaction &txn) {
        txn.execute(QStringLiteral("DROP TABLE notes"));
        txn.execute(QStringLiteral("CREATE TABLE notes (customer_id INTEGER, id INTEGER PRIMARY KEY)"));
        txn.execute(QStringLiteral("INSERT INTO notes VALUES (42, 1)"));
    });
    const QVariantMap row = db->rawQuery(select).first();
    EXPECT_EQ(row.value(QStringLiteral("customer_id")).toLongLong(), 42);
    EXPECT_EQ(row.value(QStringLiteral("id")).toLongLong(), 1);
    EXPECT_FALSE(row.contains(QStringLiteral("text")));
}

} // namespace
} // namespace erp
