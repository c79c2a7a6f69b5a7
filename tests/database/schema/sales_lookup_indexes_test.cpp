/*
 * Checks that lookups of a bill's receipts, lines and serials go through an index, and that the
 * routine making those indexes tolerates absent tables. The first test opens the application's
 * database and reads SQLite's query plans through planOf. The second runs the routine twice on a
 * scratch file that holds just the core sales tables.
 */
#include "database/database_helper.h"
#include "database/schema/core_schema.h"
#include "database/schema/sales_lookup_indexes.h"
#include "schema_test_support.h"

#include <algorithm>

namespace erp::test {
namespace {

QString planOf(const SqlReader &db, const QString &sql)
{
    QStringList steps;
    // The bound 1 fills the single placeholder; EXPLAIN QUERY PLAN runs no lookup, so no such bill
    // need exist.
    for (const Row &row : db.rawQuery(QStringLiteral("EXPLAIN QUERY PLAN ") + sql, {1}))
        steps << row.value(QStringLiteral("detail")).toString();
    return steps.join(QStringLiteral("; "));
}

TEST(SalesLookupIndexesTest, EveryOpenFindsABillsReceiptsLinesAndSerialsByIndex)
{
    Database &db = DatabaseHelper::instance().database();
    // The report indexes the open also builds start with the same columns;
    // the planner may take either.
    struct Case {
        QString sql;
        // The space closing each name keeps a longer name with the same beginning from matching.
        QStringList indexes;
    };
    const QList<Case> cases = {
        {QStringLiteral("SELECT COALESCE(SUM(amount), 0) FROM customer_payments WHERE bill_id = ?"),
         {QStringLiteral("idx_customer_payments_bill "), QStringLiteral("idx_customer_payments_report_bill ")}},
        {QStringLiteral("SELECT product_id, quantity FROM bill_items WHERE bill_id = ? ORDER BY id"),
         {QStringLiteral("idx_bill_items_bill "), QStringLiteral("idx_bill_items_report_cost ")}},
        {QStringLiteral("SELECT id FROM product_serials WHERE sale_bill_id = ?"),
         {QStringLiteral("idx_product_serials_sale_bill ")}},
    };
    for (const Case &c : cases) {
        const QString plan = planOf(db, c.sql);
        EXPECT_TRUE(std::any_of(c.indexes.begin(), c.indexes.end(), [&plan](const QString &index) {
            return plan.contains(index);
        })) << plan.toStdString();
    }
    DatabaseHelper::instance().closeDatabase();
}

TEST(SalesLookupIndexesTest, MissingTablesAreLeftAloneAndRepeatsChangeNothing)
{
    const auto db = openFile(QStringLiteral("lookup.db"));
    db->transaction([](Transaction &txn) {
        CoreSchema::createSalesCoreTables(txn);
        SalesLookupIndexes::ensure(txn);
        SalesLookupIndexes::ensure(txn);
    });
    const Rows indexes = db->rawQuery(
        QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND name LIKE 'idx_%' ORDER BY name"));
    // The receipts table has its own create routine, not called here, so bill_items alone gains an
    // index; the second ensure call adds none.
    ASSERT_EQ(indexes.size(), 1);
    EXPECT_EQ(indexes.first().value(QStringLiteral("name")).toString(), QStringLiteral("idx_bill_items_bill"));
}

} // namespace
} // namespace erp::test
