#include "database/sqlite/database.h"
#include "database/sqlite/statement.h"
#include "support/test_environment.h"
#include "utils/erp_error.h"

#include <gtest/gtest.h>

#include <memory>

namespace erp {
namespace {

class StatementTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = Database::open(test::testHome() + QStringLiteral("/statements.db"));
        db->transaction([](Transaction &txn) {
            txn.execute(QStringLiteral("CREATE TABLE notes (id INTEGER PRIMARY KEY, text TEXT)"));
            for (int i = 1; i <= 3; ++i)
                txn.execute(QStringLiteral("INSERT INTO notes (text) VALUES (?)"), {QStringLiteral("n%1").arg(i)});
        });
    }
    QStringList texts(Statement &statement)
    {
        QStringList out;
        while (statement.next())
            out << statement.text(0);
        return out;
    }

    std::unique_ptr<Database> db;
};

// A statement of SQL that ran before starts from its first row with nothing
// bound, two of one SQL at once step apart, a write through a plain reader is
// refused, and a table that changed shape is read anew.
TEST_F(StatementTest, StatementsStartAfreshStepApartAndKeepTheirAccessRules)
{
    const QString byId = QStringLiteral("SELECT text FROM notes WHERE id >= ? ORDER BY id");
    {
        Statement first(*db, byId);
        first.bind(1, qint64(2));
        ASSERT_TRUE(first.next());
        EXPECT_EQ(first.text(0), QStringLiteral("n2"));
    }
    {
        Statement again(*db, byId);
        // Unbound is null: no row is at or above it.
        EXPECT_EQ(texts(again), QStringList());
    }
    {
        Statement outer(*db, byId);
        outer.bind(1, qint64(1));
        ASSERT_TRUE(outer.next());
        Statement inner(*db, byId);
        inner.bind(1, qint64(3));
        EXPECT_EQ(texts(inner), QStringList{QStringLiteral("n3")});
        EXPECT_EQ(outer.text(0), QStringLiteral("n1"));
        EXPECT_EQ(texts(outer), (QStringList{QStringLiteral("n2"), QStringLiteral("n3")}));
    }

    const QString write = QStringLiteral("UPDATE notes SET text = 'x' WHERE id = 1");
    db->transaction([&](Transaction &txn) {
        Statement update(txn, write);
        EXPECT_FALSE(update.next());
    });
    EXPECT_THROW(Statement(*db, write), StateError);
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM notes WHERE text = 'x'")).toLongLong(), 1);

    // After the table changes shape the same SQL reads the new one.
    db->transaction([](Transaction &txn) {
        txn.execute(QStringLiteral("DROP TABLE notes"));
        txn.execute(QStringLiteral("CREATE TABLE notes (id INTEGER PRIMARY KEY, text TEXT, extra TEXT)"));
        txn.execute(QStringLiteral("INSERT INTO notes (id, text) VALUES (5, 'new')"));
    });
    Statement after(*db, byId);
    after.bind(1, qint64(0));
    EXPECT_EQ(texts(after), QStringList{QStringLiteral("new")});
}

// A statement left between rows goes back to the connection's cache reset:
// its read ends with it, so the connection sees what another one wrote since.
TEST_F(StatementTest, AStatementLeftBetweenRowsHoldsNoReadOpen)
{
    {
        Statement halfRead(*db, QStringLiteral("SELECT text FROM notes ORDER BY id"));
        ASSERT_TRUE(halfRead.next());
    }
    const std::unique_ptr<Database> other = Database::open(test::testHome() + QStringLiteral("/statements.db"));
    other->transaction(
        [](Transaction &txn) { txn.execute(QStringLiteral("INSERT INTO notes (text) VALUES ('from the other')")); });
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM notes")).toLongLong(), 4);
    Statement again(*db, QStringLiteral("SELECT text FROM notes ORDER BY id"));
    EXPECT_EQ(texts(again), (QStringList{QStringLiteral("n1"), QStringLiteral("n2"), QStringLiteral("n3"),
                                         QStringLiteral("from the other")}));
}

} // namespace
} // namespace erp
