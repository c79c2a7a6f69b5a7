// Two report sums run over every row of a whole-history period: each
// returned sale line's cost share over its bill's sale movements, and each
// purchase's payments. The indexes they find those rows by hold what they
// add up, however the file came to this layout, so neither looks a row up in
// its table.
#include "database/database_helper.h"
#include "database/purchases/purchase_bill_store.h"
#include "database/reports/report_sql.h"
#include "database/schema/return_schema.h"
#include "database/schema/schema_migration.h"
#include "database/sqlite/database.h"
#include "database/sqlite/transaction.h"
#include "schema_test_support.h"
#include "support/test_writes.h"

namespace erp::test {
namespace {

struct SumIndex {
    const char *name;
    const char *table;
    // The leading column, which an older layout's index held alone.
    const char *leading;
    std::vector<const char *> held;
    // A read that sums over it.
    QString sumSql;
};

std::vector<SumIndex> sumIndexes()
{
    return {
        {"idx_stock_history_reference",
         "stock_history",
         "reference_id",
         {"product_id", "entry_type", "reference_type", "quantity_change", "unit_cost"},
         QStringLiteral("SELECT (%1) FROM document_return_lines l JOIN document_returns r ON r.id = l.return_id")
             .arg(ReportSql::returnCostShare())},
        {"idx_supplier_payments_bill",
         "supplier_payments",
         "purchase_bill_id",
         {"amount"},
         PurchaseBillStore::purchaseBillFiguresSql(QStringLiteral("1"))},
    };
}

// The index as a layout before the summed columns made it.
void makeLeadingOnly(Database &db, const SumIndex &index)
{
    execute(db, QStringLiteral("DROP INDEX IF EXISTS %1").arg(QLatin1String(index.name)));
    execute(db, QStringLiteral("CREATE INDEX %1 ON %2(%3)")
                    .arg(QLatin1String(index.name), QLatin1String(index.table), QLatin1String(index.leading)));
}

QString indexSql(const SqlReader &db, const SumIndex &index)
{
    return db
        .scalar(QStringLiteral("SELECT sql FROM sqlite_schema WHERE type = 'index' AND name = ?"),
                {QString::fromLatin1(index.name)})
        .toString();
}

QString sumPlanOf(const SqlReader &db, const QString &sql)
{
    ReportSql::install(db);
    QStringList steps;
    for (const Row &step : db.rawQuery(QStringLiteral("EXPLAIN QUERY PLAN ") + sql))
        steps << step.value(QStringLiteral("detail")).toString();
    return steps.join(QLatin1Char('\n'));
}

void expectSumsFromTheIndex(const SqlReader &db, const SumIndex &index)
{
    const QString sql = indexSql(db, index);
    for (const char *column : index.held)
        EXPECT_TRUE(sql.contains(QLatin1String(column))) << column << " in " << sql.toStdString();
    const QString plan = sumPlanOf(db, index.sumSql);
    EXPECT_TRUE(plan.contains(QStringLiteral("USING COVERING INDEX %1").arg(QLatin1String(index.name))))
        << plan.toStdString();
}

TEST(ReportSumIndexesTest, TheSumsReadTheirIndexAlone)
{
    for (const SumIndex &index : sumIndexes()) {
        SCOPED_TRACE(index.name);
        expectSumsFromTheIndex(DatabaseHelper::instance().database(), index);
    }
    DatabaseHelper::instance().closeDatabase();
}

TEST(ReportSumIndexesTest, AnIndexOfTheLeadingColumnAloneIsMadeAgainWithTheSummedOnes)
{
    const struct {
        const char *how;
        bool byStep;
    } cases[] = {{"by the version step alone, on a file the previous program left", true},
                 {"by the program's next open", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.how);
        Database &db = DatabaseHelper::instance().database();
        for (const SumIndex &index : sumIndexes()) {
            makeLeadingOnly(db, index);
            ASSERT_FALSE(indexSql(db, index).contains(QLatin1String(index.held.back()))) << index.name;
        }
        if (c.byStep) {
            db.transaction([](Transaction &txn) {
                // 66 widened them: a file of 65 is the one that step met.
                SchemaMigration::runUpgradeSteps(txn, 65, DatabaseHelper::kSchemaVersion);
            });
        } else {
            DatabaseHelper::instance().closeDatabase();
        }
        for (const SumIndex &index : sumIndexes()) {
            SCOPED_TRACE(index.name);
            expectSumsFromTheIndex(DatabaseHelper::instance().database(), index);
        }
        DatabaseHelper::instance().closeDatabase();
    }
}

} // namespace
} // namespace erp::test
