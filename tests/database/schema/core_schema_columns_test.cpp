/*
 * Checks the two CoreSchema routines that append a column to a table. They differ when the table
 * is absent: addColumnIfMissing fails, addColumnIfTableExists does nothing. Each test starts from
 * a small ledger table, calls the routines inside a transaction and compares the column names in
 * order.
 */
#include "database/schema/core_schema.h"
#include "schema_test_support.h"
#include "support/test_writes.h"
#include "utils/erp_error.h"

namespace erp::test {
namespace {

class ColumnRoutines : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = openFile(QStringLiteral("columns.db"));
        erp::test::execute(*db, QStringLiteral("CREATE TABLE ledger (id INTEGER PRIMARY KEY, name TEXT)"));
        // The row exists before any column is added, so it shows which value old rows receive.
        erp::test::execute(*db, QStringLiteral("INSERT INTO ledger (id, name) VALUES (1, 'first')"));
    }
    std::unique_ptr<Database> db;
};

TEST_F(ColumnRoutines, AppendsAMissingColumnOnceAndFillsOldRowsWithItsDefault)
{
    // The second pass finds both columns present and must skip them, as SQLite would reject a
    // repeated ADD COLUMN with a duplicate name error.
    for (int run = 0; run < 2; ++run) {
        db->transaction([&](Transaction &txn) {
            CoreSchema::addColumnIfMissing(txn, QStringLiteral("ledger"), QStringLiteral("status"),
                                           QStringLiteral("TEXT NOT NULL DEFAULT 'ACTIVE'"));
        });
        db->transaction([&](Transaction &txn) {
            CoreSchema::addColumnIfTableExists(txn, QStringLiteral("ledger"), QStringLiteral("amount"),
                                               QStringLiteral("REAL NOT NULL DEFAULT 0"));
        });
    }
    EXPECT_EQ(columnNamesOf(*db, QStringLiteral("ledger")),
              (std::vector<std::string>{"id", "name", "status", "amount"}));
    const Row row = db->rawQuery(QStringLiteral("SELECT status, amount FROM ledger WHERE id = 1")).value(0);
    EXPECT_EQ(row.value(QStringLiteral("status")).toString().toStdString(), "ACTIVE");
    // The default is written as the integer 0, but the REAL column turns it into a floating-point
    // value, so old rows read as Double.
    EXPECT_EQ(row.value(QStringLiteral("amount")).metaType().id(), QMetaType::Double);
}

TEST_F(ColumnRoutines, ComparesNamesExactlySoAnotherCaseIsTriedAndRefusedBySqlite)
{
    // SQLite names are case-insensitive, the routine's comparison is not: a
    // caller that spells a name differently gets SQLite's duplicate error
    // rather than a silent skip.
    EXPECT_THROW(db->transaction([&](Transaction &txn) {
        CoreSchema::addColumnIfMissing(txn, QStringLiteral("ledger"), QStringLiteral("Name"), QStringLiteral("TEXT"));
    }),
                 DatabaseError);
    EXPECT_EQ(columnNamesOf(*db, QStringLiteral("ledger")), (std::vector<std::string>{"id", "name"}));
}

TEST_F(ColumnRoutines, MissingTableFailsForTheStrictRoutineAndIsSkippedByTheLenientOne)
{
    // EXPECT_THROW would check only the type. Catching the error also allows a look at its
    // message, which shows that the missing table was the cause.
    try {
        db->transaction([&](Transaction &txn) {
            CoreSchema::addColumnIfMissing(txn, QStringLiteral("ghost"), QStringLiteral("x"), QStringLiteral("TEXT"));
        });
        FAIL() << "adding to a missing table must fail";
    } catch (const DatabaseError &e) {
        EXPECT_NE(e.message().indexOf(QStringLiteral("no such table")), -1) << e.what();
    }
    EXPECT_NO_THROW(db->transaction([&](Transaction &txn) {
        CoreSchema::addColumnIfTableExists(txn, QStringLiteral("ghost"), QStringLiteral("x"), QStringLiteral("TEXT"));
    }));
    // Skipping must not create the table either.
    EXPECT_FALSE(db->tableExists(QStringLiteral("ghost")));
}

TEST_F(ColumnRoutines, QuotesTableAndColumnNames)
{
    // The table name contains a blank, and "group" and "select" are SQL keywords, so each would be
    // a syntax error without quotes. One column goes through each routine, so that both are
    // covered.
    erp::test::execute(*db, QStringLiteral("CREATE TABLE \"order items\" (id INTEGER PRIMARY KEY)"));
    db->transaction([&](Transaction &txn) {
        CoreSchema::addColumnIfMissing(txn, QStringLiteral("order items"), QStringLiteral("group"),
                                       QStringLiteral("INTEGER"));
    });
    db->transaction([&](Transaction &txn) {
        CoreSchema::addColumnIfTableExists(txn, QStringLiteral("order items"), QStringLiteral("select"),
                                           QStringLiteral("TEXT NOT NULL DEFAULT ''"));
    });
    EXPECT_EQ(columnNamesOf(*db, QStringLiteral("order items")), (std::vector<std::string>{"id", "group", "select"}));
}

TEST_F(ColumnRoutines, RunInsideACallersTransactionAndRollBackWithIt)
{
    EXPECT_THROW(db->transaction([](Transaction &txn) {
        CoreSchema::addColumnIfMissing(txn, QStringLiteral("ledger"), QStringLiteral("note"), QStringLiteral("TEXT"));
        // The column is visible through txn before the throw, so its absence afterwards shows a
        // rollback and not a call without effect. SQLite undoes ALTER TABLE together with the
        // transaction.
        EXPECT_EQ(columnNamesOf(txn, QStringLiteral("ledger")), (std::vector<std::string>{"id", "name", "note"}));
        throw GeneralError(QStringLiteral("abandon"));
    }),
                 GeneralError);
    EXPECT_EQ(columnNamesOf(*db, QStringLiteral("ledger")), (std::vector<std::string>{"id", "name"}));
}

} // namespace
} // namespace erp::test
