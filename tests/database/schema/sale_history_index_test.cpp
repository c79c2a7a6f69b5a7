// Every report read prices each returned sale line by its bill's sale
// movements of the product: the stock movements' reference index holds what
// those sums read, however the file came to this layout, so they never look
// a movement up in the table.
#include "database/database_helper.h"
#include "database/reports/report_sql.h"
#include "database/schema/return_schema.h"
#include "database/schema/schema_migration.h"
#include "database/sqlite/database.h"
#include "database/sqlite/transaction.h"
#include "schema_test_support.h"
#include "support/test_writes.h"

namespace erp::test {
namespace {

// The index as a layout before the sale columns made it.
void makeReferenceOnlyIndex(Database &db)
{
    execute(db, QStringLiteral("DROP INDEX IF EXISTS %1").arg(ReturnSchema::kSaleHistoryIndex));
    execute(db, QStringLiteral("CREATE INDEX %1 ON stock_history(reference_id)").arg(ReturnSchema::kSaleHistoryIndex));
}

QString indexSql(const SqlReader &db)
{
    return db
        .scalar(QStringLiteral("SELECT sql FROM sqlite_schema WHERE type = 'index' AND name = ?"),
                {ReturnSchema::kSaleHistoryIndex})
        .toString();
}

// How the cost share of a returned line finds its bill's movements.
QString costSharePlan(const SqlReader &db)
{
    ReportSql::install(db);
    QStringList steps;
    for (const Row &step : db.rawQuery(QStringLiteral("EXPLAIN QUERY PLAN SELECT (%1) FROM document_return_lines l "
                                                      "JOIN document_returns r ON r.id = l.return_id")
                                           .arg(ReportSql::returnCostShare())))
        steps << step.value(QStringLiteral("detail")).toString();
    return steps.join(QLatin1Char('\n'));
}

void expectSaleColumns(const SqlReader &db)
{
    const QString sql = indexSql(db);
    for (const char *column :
         {"reference_id", "product_id", "entry_type", "reference_type", "quantity_change", "unit_cost"})
        EXPECT_TRUE(sql.contains(QLatin1String(column))) << column << " in " << sql.toStdString();
    const QString plan = costSharePlan(db);
    EXPECT_TRUE(plan.contains(QStringLiteral("USING COVERING INDEX %1").arg(ReturnSchema::kSaleHistoryIndex)))
        << plan.toStdString();
}

TEST(SaleHistoryIndexTest, TheCostShareOfAReturnedLineReadsTheIndexAlone)
{
    expectSaleColumns(DatabaseHelper::instance().database());
    DatabaseHelper::instance().closeDatabase();
}

TEST(SaleHistoryIndexTest, AnIndexOfTheReferenceAloneIsMadeAgainWithTheSaleColumns)
{
    const struct {
        const char *how;
        bool byStep;
    } cases[] = {{"by the version step alone, on a file the previous program left", true},
                 {"by the program's next open", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.how);
        Database &db = DatabaseHelper::instance().database();
        makeReferenceOnlyIndex(db);
        ASSERT_FALSE(indexSql(db).contains(QLatin1String("unit_cost")));
        if (c.byStep) {
            db.transaction([](Transaction &txn) {
                SchemaMigration::runUpgradeSteps(txn, DatabaseHelper::kSchemaVersion - 1,
                                                 DatabaseHelper::kSchemaVersion);
            });
            expectSaleColumns(db);
        } else {
            DatabaseHelper::instance().closeDatabase();
            expectSaleColumns(DatabaseHelper::instance().database());
        }
        DatabaseHelper::instance().closeDatabase();
    }
}

} // namespace
} // namespace erp::test
