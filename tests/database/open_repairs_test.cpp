/*
 * Opens damaged or outdated database files through DatabaseHelper and checks that opening alone
 * repairs them. Each test first prepares the file at livePath() through a separate handle, lets
 * that handle go at the end of its block, and then calls DatabaseHelper::database(), which does
 * the repair. The helper is a shared singleton, so it has to be closed before the file is altered
 * behind its back, and again when a test ends.
 */
#include "database/database_helper.h"
#include "support/database_fixtures.h"
#include "support/test_writes.h"

#include <gtest/gtest.h>

using namespace erp;

namespace {

class OpenRepairsTest : public ::testing::Test {
protected:
    // The singleton outlives the fixture; without this the next test would start on the connection
    // left open here.
    void TearDown() override { DatabaseHelper::instance().closeDatabase(); }

    static QString livePath() { return DatabaseHelper::databaseFilePath(); }
};

TEST_F(OpenRepairsTest, AVersion30FileWithoutQuotationTablesOpensWithThem)
{
    erp::test::buildVersionFile(livePath(), 30);
    {
        // The inner block ends the life of this handle, so the tables are gone and the file is
        // released before the helper opens it.
        auto db = erp::test::openFile(livePath());
        erp::test::execute(*db, QStringLiteral("DROP TABLE quotation_items"));
        erp::test::execute(*db, QStringLiteral("DROP TABLE quotations"));
    }

    Database &db = DatabaseHelper::instance().database();
    EXPECT_EQ(db.userVersion(), DatabaseHelper::kSchemaVersion);
    const QStringList columns = db.tableColumns(QStringLiteral("quotations"));
    EXPECT_TRUE(columns.contains(QStringLiteral("conversion_type")));
    EXPECT_TRUE(columns.contains(QStringLiteral("conversion_reference")));
    EXPECT_TRUE(db.tableExists(QStringLiteral("quotation_items")));
}

TEST_F(OpenRepairsTest, SerialsKeptApartByTheRebuildAreRecordedOnceForAnMd)
{
    // A current file whose serial table still has the old NOT NULL layout,
    // with two serials that are equal once trimmed.
    DatabaseHelper::instance().database();
    // The first open leaves a file at the current schema version. The version number is not
    // touched afterwards, so the repair has to be prompted by the table's layout.
    DatabaseHelper::instance().closeDatabase();
    {
        auto db = erp::test::openFile(livePath());
        erp::test::execute(*db, QStringLiteral("DROP TABLE product_serials"));
        erp::test::execute(*db, QStringLiteral("CREATE TABLE product_serials ("
                                               "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                                               "product_id INTEGER NOT NULL, "
                                               "serial_number TEXT NOT NULL UNIQUE, "
                                               "barcode TEXT, purchase_bill_id INTEGER, purchase_item_id INTEGER, "
                                               "purchase_number TEXT, branch TEXT, purchase_date TEXT, status TEXT, "
                                               "sale_bill_id INTEGER, sale_bill_number TEXT, customer_id INTEGER, "
                                               "customer_name TEXT, service_job_card_id INTEGER, "
                                               "service_job_card_number TEXT, created_at TEXT, "
                                               "warranty_months INTEGER, warranty_start_date TEXT, "
                                               "warranty_end_date TEXT)"));
        // UNIQUE compares the raw text, so 'Q-9 ' with its trailing space and 'Q-9' can both be
        // stored. OK-1 has no twin and must stay out of the conflict record.
        erp::test::execute(*db, QStringLiteral("INSERT INTO product_serials (id, product_id, serial_number) "
                                               "VALUES (1, 5, 'Q-9 '), (2, 5, 'Q-9'), (3, 5, 'OK-1')"));
    }

    // database() opens the file when it is closed, so the first call runs the rebuild before it
    // reads the audit table.
    const auto auditRows = [] {
        return DatabaseHelper::instance().database().rawQuery(
            QStringLiteral("SELECT details, actor_user_id FROM app_security_audit "
                           "WHERE action = 'SERIAL_REBUILD_CONFLICT'"));
    };
    Rows rows = auditRows();
    // One row is expected for the clashing pair, not one per serial; the assert also guards the
    // rows[0] reads below.
    ASSERT_EQ(rows.size(), 1);
    EXPECT_TRUE(rows[0].value(QStringLiteral("details")).toString().contains(QStringLiteral("\"Q-9\"")));
    EXPECT_FALSE(rows[0].value(QStringLiteral("details")).toString().contains(QStringLiteral("OK-1")));
    EXPECT_TRUE(rows[0].value(QStringLiteral("actor_user_id")).isNull());

    // The rebuild is done: a later open adds nothing.
    DatabaseHelper::instance().closeDatabase();
    rows = auditRows();
    EXPECT_EQ(rows.size(), 1);
}

} // namespace
