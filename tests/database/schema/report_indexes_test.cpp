// The report and stock movement reads run on read-only connections of their
// own: the indexes they look rows up by come with the program's open of the
// file, never from a reader or a second writer.
#include "database/database_helper.h"
#include "database/schema/report_indexes.h"
#include "database/sqlite/database.h"
#include "schema_test_support.h"

namespace erp::test {
namespace {

TEST(ReportIndexesTest, TheOpenBuildsThemAndAnotherOpenRebuildsAMissingOne)
{
    EXPECT_FALSE(ReportIndexes::missing(DatabaseHelper::instance().database()));
    // A file the program last opened before the indexes came.
    for (const char *index : {"idx_bill_items_report_cost", "idx_stock_history_reference_product"}) {
        SCOPED_TRACE(index);
        Database &db = DatabaseHelper::instance().database();
        db.transaction([&](Transaction &txn) { txn.execute(QStringLiteral("DROP INDEX ") + QLatin1String(index)); });
        EXPECT_TRUE(ReportIndexes::missing(db));
        DatabaseHelper::instance().closeDatabase();
        EXPECT_FALSE(ReportIndexes::missing(DatabaseHelper::instance().database()));
    }
    DatabaseHelper::instance().closeDatabase();
}

} // namespace
} // namespace erp::test
