/*
 * Runs StoreTableSchema::ensureJobCardCredentials against four starting states: an empty database,
 * an older table, a finished table and one where a step fails. Each test gets its own database
 * from the fixture, calls the step inside a transaction and then reads the layout back from the
 * database. Together they fix the contract that startup code can lean on: the step creates or
 * completes the table, writes nothing when there is nothing to do, throws on failure and can then
 * be called again.
 */
#include "database/schema/store_table_schema.h"
#include "database/service/service_job_card_credential_store.h"
#include "schema_layout.h"
#include "support/test_writes.h"
#include "utils/erp_error.h"

#include <gtest/gtest.h>

namespace erp {
namespace {

using test::strings;

class CredentialStoreSchemaTest : public ::testing::Test {
protected:
    // Google Test builds a new fixture object for each test, so a table made in one test is not
    // seen by the next.
    void SetUp() override { db = test::openScratchDatabase(); }
    std::unique_ptr<Database> db;
};

TEST_F(CredentialStoreSchemaTest, CreatesTheTableWithItsKeyAndCategoryIndex)
{
    db->transaction([&](Transaction &txn) { StoreTableSchema::ensureJobCardCredentials(txn); });

    test::expectLayout(
        *db,
        {"service_job_card_credentials",
         {"job_card_id INTEGER PK", "job_card_number TEXT NOT NULL DEFAULT ''", "category TEXT NOT NULL DEFAULT ''",
          "credential_label TEXT NOT NULL DEFAULT ''", "username_encrypted TEXT NOT NULL DEFAULT ''",
          "password_encrypted TEXT NOT NULL DEFAULT ''", "pattern_encrypted TEXT NOT NULL DEFAULT ''",
          "video_encryption_password_encrypted TEXT NOT NULL DEFAULT ''",
          "cctv_mobile_login_id_encrypted TEXT NOT NULL DEFAULT ''",
          "cctv_mobile_login_password_encrypted TEXT NOT NULL DEFAULT ''",
          "created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP", "updated_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP"},
         {"job_card_id -> service_job_cards(id) ON DELETE CASCADE"},
         {"idx_service_job_card_credentials_category(category)"}});
    // One row per job card: the job card id is the key itself.
    EXPECT_FALSE(test::hasAutoincrementKey(*db, QStringLiteral("service_job_card_credentials")));
    // SQLite creates sqlite_sequence along with the first AUTOINCREMENT table, so its absence
    // shows that no such table was made.
    EXPECT_TRUE(test::tablesLike(*db, QStringLiteral("sqlite_sequence")).isEmpty());
}

TEST_F(CredentialStoreSchemaTest, OlderTableGainsTheCctvColumnsWithEmptyValues)
{
    // This table has one of the three later columns, at position 9 behind updated_at, and lacks
    // the other two. A step that took one present column as proof of all three would fail here.
    erp::test::execute(
        *db,
        QStringLiteral(
            "CREATE TABLE service_job_card_credentials (job_card_id INTEGER PRIMARY KEY, "
            "job_card_number TEXT NOT NULL DEFAULT '', category TEXT NOT NULL DEFAULT '', "
            "credential_label TEXT NOT NULL DEFAULT '', username_encrypted TEXT NOT NULL DEFAULT '', "
            "password_encrypted TEXT NOT NULL DEFAULT '', pattern_encrypted TEXT NOT NULL DEFAULT '', "
            "created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP, updated_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP, "
            "cctv_mobile_login_id_encrypted TEXT NOT NULL DEFAULT '');"
            "INSERT INTO service_job_card_credentials (job_card_id, job_card_number, category, password_encrypted) "
            "VALUES (4, 'JC-CCTV-004', 'CCTV', 'sealed');"));

    db->transaction([&](Transaction &txn) { StoreTableSchema::ensureJobCardCredentials(txn); });

    // The present column stays where it was; the two missing ones follow in their order.
    EXPECT_EQ(db->tableColumns(QStringLiteral("service_job_card_credentials")).mid(9),
              strings({"cctv_mobile_login_id_encrypted", "video_encryption_password_encrypted",
                       "cctv_mobile_login_password_encrypted"}));
    const Row row = db->rawQuery(QStringLiteral("SELECT * FROM service_job_card_credentials")).first();
    EXPECT_EQ(row.value(QStringLiteral("password_encrypted")).toString(), QStringLiteral("sealed"));
    // Existing rows take the added column's default; Qt treats empty and null strings as equal, so
    // '' matches QString().
    EXPECT_EQ(row.value(QStringLiteral("video_encryption_password_encrypted")).toString(), QString());
    EXPECT_EQ(row.value(QStringLiteral("cctv_mobile_login_password_encrypted")).toString(), QString());
    EXPECT_EQ(test::indexesOf(*db, QStringLiteral("service_job_card_credentials")),
              strings({"idx_service_job_card_credentials_category(category)"}));
}

TEST_F(CredentialStoreSchemaTest, RepeatingChangesNothing)
{
    db->transaction([&](Transaction &txn) { StoreTableSchema::ensureJobCardCredentials(txn); });
    const QStringList schema = test::schemaOf(*db);
    // Both baselines are taken after the first run, so its own work is not counted against the
    // second.
    const qint64 changes = test::totalChanges(*db);

    db->transaction([&](Transaction &txn) { StoreTableSchema::ensureJobCardCredentials(txn); });

    EXPECT_EQ(test::schemaOf(*db), schema);
    EXPECT_EQ(test::totalChanges(*db), changes);
}

TEST_F(CredentialStoreSchemaTest, AFailureReachesTheCallerAndTheNextCallRetries)
{
    // Something else already holds the index's name, so the last step fails.
    erp::test::execute(*db, QStringLiteral("CREATE TABLE idx_service_job_card_credentials_category (x INTEGER)"));
    // Tables and indexes share one set of names in SQLite, so CREATE INDEX fails here even with IF
    // NOT EXISTS.
    EXPECT_THROW(db->transaction([&](Transaction &txn) { StoreTableSchema::ensureJobCardCredentials(txn); }),
                 DatabaseError);

    erp::test::execute(*db, QStringLiteral("DROP TABLE idx_service_job_card_credentials_category"));
    // The same connection is used again, so the failed attempt must leave neither an open
    // transaction nor a mark that the work is done.
    db->transaction([&](Transaction &txn) { StoreTableSchema::ensureJobCardCredentials(txn); });
    EXPECT_EQ(test::indexesOf(*db, QStringLiteral("service_job_card_credentials")),
              strings({"idx_service_job_card_credentials_category(category)"}));
}

} // namespace
} // namespace erp
