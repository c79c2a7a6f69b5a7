/*
 * Checks the tables that the service routines of CoreSchema build, by comparing what SQLite
 * reports with layouts written out below. Each test starts from its own scratch database, runs the
 * routines it needs inside transactions and then reads the result. The parts and labour layouts
 * are shared, because two different routines must agree on them. Further tests run the routines
 * again, or in another order, to show that tables already present stay as they are.
 */
#include "database/schema/core_schema.h"
#include "schema_layout.h"
#include "support/test_writes.h"
#include "utils/erp_error.h"

#include <gtest/gtest.h>

#include <vector>

namespace erp {
namespace {

using test::listOf;
using test::strings;
using test::TableLayout;

// Each entry reads "name TYPE", then NOT NULL, DEFAULT and PK where they apply. The default is SQL
// text, so a text default keeps its quotes. Besides the key, customer_id is the only column that
// may be NULL; a card always needs customer_name, with or without a customer id.
const std::vector<const char *> kJobCardColumns = {
    "id INTEGER PK",
    "job_card_number TEXT NOT NULL",
    "service_category TEXT NOT NULL",
    "job_type TEXT NOT NULL DEFAULT 'Service / Repair'",
    "customer_id INTEGER",
    "customer_name TEXT NOT NULL",
    "mobile_number TEXT NOT NULL DEFAULT ''",
    "product_or_project TEXT NOT NULL",
    "serial_number TEXT NOT NULL DEFAULT ''",
    "complaint TEXT NOT NULL DEFAULT ''",
    "estimate_amount REAL NOT NULL DEFAULT 0",
    "estimate_date TEXT NOT NULL",
    "advance_amount REAL NOT NULL DEFAULT 0",
    "balance_amount REAL NOT NULL DEFAULT 0",
    "advance_payment_mode TEXT NOT NULL DEFAULT 'Cash'",
    "advance_payment_reference TEXT NOT NULL DEFAULT ''",
    "delivery_date TEXT NOT NULL",
    "delivery_time TEXT NOT NULL",
    "actual_delivery_date TEXT NOT NULL DEFAULT ''",
    "job_status TEXT NOT NULL DEFAULT 'New / Received'",
    "warranty_status TEXT NOT NULL DEFAULT 'Not Checked'",
    "service_location TEXT NOT NULL DEFAULT 'Workshop Service'",
    "technician TEXT NOT NULL DEFAULT ''",
    "accessories TEXT NOT NULL DEFAULT ''",
    "notes TEXT NOT NULL DEFAULT ''",
    "invoice_number TEXT NOT NULL DEFAULT ''",
    "invoice_status TEXT NOT NULL DEFAULT 'Not Invoiced'",
    "created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP",
    "updated_at TEXT NOT NULL DEFAULT ''",
};

// The current parts table. The version twenty test derives its older layout from this one by
// leaving out serial_number, so a change to another column, key or index here changes what both
// routines are expected to build.
const TableLayout kPartsLayout = {
    "service_job_card_parts",
    {"unit TEXT NOT NULL DEFAULT 'NOS'", "id INTEGER PK", "job_card_id INTEGER NOT NULL", "product_id INTEGER NOT NULL",
     "product_name TEXT NOT NULL", "quantity INTEGER NOT NULL DEFAULT 1", "rate REAL NOT NULL DEFAULT 0",
     "amount REAL NOT NULL DEFAULT 0", "cost_price REAL NOT NULL DEFAULT 0",
     "reserved_quantity INTEGER NOT NULL DEFAULT 0", "serial_number TEXT NOT NULL DEFAULT ''",
     "created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP"},
    {"job_card_id -> service_job_cards(id) ON DELETE CASCADE", "product_id -> products(id) ON DELETE NO ACTION"},
    {"idx_service_job_card_parts_job(job_card_id)"},
};

// One layout for both routines that can create this table, createServiceTables and
// createServiceJobCardPartsV20AndLabour. gst_percentage has neither NOT NULL nor a default, so a
// line saved without a rate holds NULL, which stays distinct from a rate of 0.
const TableLayout kLabourLayout = {
    "service_job_card_labour",
    {"id INTEGER PK", "job_card_id INTEGER NOT NULL", "description TEXT NOT NULL", "hsn_code TEXT NOT NULL DEFAULT ''",
     "gst_percentage REAL", "quantity INTEGER NOT NULL DEFAULT 1", "amount REAL NOT NULL DEFAULT 0",
     "total REAL NOT NULL DEFAULT 0", "created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP"},
    {"job_card_id -> service_job_cards(id) ON DELETE CASCADE"},
    {"idx_service_job_card_labour_job(job_card_id)"},
};

// Gives each test a scratch database of its own. SetUp runs no schema routine, so a test must call
// the routines itself, and the order in which it calls them is part of what it checks.
class ServiceTablesTest : public ::testing::Test {
protected:
    void SetUp() override { db = test::openScratchDatabase(); }
    // GoogleTest builds a new fixture object for each test, so the database object is released
    // when that test ends.
    std::unique_ptr<Database> db;
};

// Looks at the layout first and then at an inserted row, which shows that the defaults really
// apply and that the card number is unique.
TEST_F(ServiceTablesTest, JobCardTableHasItsCurrentLayoutAndDefaults)
{
    db->transaction([&](Transaction &txn) { CoreSchema::createServiceJobCardCoreTable(txn); });

    // The empty list stands for the foreign keys: customer_id is a plain number in this table,
    // while service_jobs does tie its own customer_id to customers.
    test::expectLayout(*db, {"service_job_cards", kJobCardColumns, {}, {"UNIQUE(job_card_number)"}});
    EXPECT_TRUE(test::hasAutoincrementKey(*db, QStringLiteral("service_job_cards")));
    // A fixed count next to the list: adding a column means changing both this number and
    // kJobCardColumns.
    EXPECT_EQ(db->tableColumns(QStringLiteral("service_job_cards")).size(), 29);

    // Only the fields without a default are needed; a new card starts received and not invoiced.
    erp::test::execute(
        *db, QStringLiteral("INSERT INTO service_job_cards (job_card_number, service_category, customer_name, "
                            "product_or_project, estimate_date, delivery_date, delivery_time) "
                            "VALUES ('JC-CCTV-001', 'CCTV', 'Ravi', 'DVR', '2026-04-01', '2026-04-03', '17:00')"));
    const Row card = db->rawQuery(QStringLiteral("SELECT * FROM service_job_cards")).first();
    EXPECT_EQ(card.value(QStringLiteral("job_status")).toString(), QStringLiteral("New / Received"));
    EXPECT_EQ(card.value(QStringLiteral("invoice_status")).toString(), QStringLiteral("Not Invoiced"));
    EXPECT_EQ(card.value(QStringLiteral("job_type")).toString(), QStringLiteral("Service / Repair"));
    // In Qt a null QString equals an empty one, so this holds for the default ''. A NULL would
    // read the same way, but the layout check above has already required NOT NULL.
    EXPECT_EQ(card.value(QStringLiteral("updated_at")).toString(), QString());
    // The time itself differs from run to run, so only the length is compared: 10 characters of
    // date, 1 space and 8 of time.
    EXPECT_EQ(card.value(QStringLiteral("created_at")).toString().size(), 19); // "YYYY-MM-DD HH:MM:SS"

    // Customer and product differ from the first card and only the number JC-CCTV-001 repeats,
    // along with the category and dates, which carry no unique key. The refusal thus comes from
    // UNIQUE(job_card_number).
    EXPECT_THROW(
        erp::test::execute(
            *db, QStringLiteral("INSERT INTO service_job_cards (job_card_number, service_category, customer_name, "
                                "product_or_project, estimate_date, delivery_date, delivery_time) "
                                "VALUES ('JC-CCTV-001', 'CCTV', 'Anu', 'NVR', '2026-04-01', '2026-04-03', '17:00')")),
        DatabaseError);
}

// Covers the tables around the job card as well as the separate service_jobs group.
// service_job_cards has its full layout check in the test above and appears here only in the list
// of names.
TEST_F(ServiceTablesTest, ServiceTablesHaveTheirLayoutsKeysAndIndexes)
{
    db->transaction([&](Transaction &txn) { CoreSchema::createServiceJobCardCoreTable(txn); });
    db->transaction([&](Transaction &txn) { CoreSchema::createServiceTables(txn); });

    // Rows that belong to a card or a job go with it through ON DELETE CASCADE, whereas references
    // to products and customers use NO ACTION, so deleting such a parent is refused while rows
    // still point to it. Both rules act only on connections that enforce foreign keys. The two
    // status histories differ on purpose in the check: old_status is NOT NULL with default '' for
    // cards but may be NULL for jobs.
    const std::vector<TableLayout> expected = {
        kPartsLayout,
        kLabourLayout,
        {"service_job_card_status_history",
         {"id INTEGER PK", "job_card_id INTEGER NOT NULL", "job_card_number TEXT NOT NULL DEFAULT ''",
          "old_status TEXT NOT NULL DEFAULT ''", "new_status TEXT NOT NULL",
          "changed_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP", "changed_by TEXT NOT NULL DEFAULT ''",
          "notes TEXT NOT NULL DEFAULT ''"},
         {"job_card_id -> service_job_cards(id) ON DELETE CASCADE"},
         {"idx_service_job_card_status_history_job(job_card_id)"}},
        {"service_job_card_customer_notes",
         {"id INTEGER PK", "job_card_id INTEGER NOT NULL", "note_type TEXT NOT NULL DEFAULT 'Phone'",
          "note TEXT NOT NULL", "staff_name TEXT NOT NULL DEFAULT ''", "follow_up_date TEXT",
          "created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP"},
         {"job_card_id -> service_job_cards(id) ON DELETE CASCADE"},
         {"idx_service_job_card_customer_notes_job(job_card_id)"}},
        {"service_jobs",
         {"id INTEGER PK",
          "job_number TEXT NOT NULL",
          "customer_id INTEGER",
          "customer_name TEXT NOT NULL",
          "customer_mobile TEXT",
          "device_type TEXT",
          "brand TEXT",
          "model TEXT",
          "serial_number TEXT",
          "complaint TEXT",
          "accessories TEXT",
          "technician TEXT",
          "status TEXT NOT NULL DEFAULT 'Received'",
          "received_date TEXT NOT NULL",
          "expected_delivery_date TEXT",
          "delivery_date TEXT",
          "service_charge REAL NOT NULL DEFAULT 0",
          "parts_charge REAL NOT NULL DEFAULT 0",
          "advance_amount REAL NOT NULL DEFAULT 0",
          "balance_amount REAL NOT NULL DEFAULT 0",
          "notes TEXT",
          "created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP"},
         {"customer_id -> customers(id) ON DELETE NO ACTION"},
         {"UNIQUE(job_number)", "idx_service_jobs_customer(customer_id)",
          "idx_service_jobs_received_date(received_date)", "idx_service_jobs_status(status)"}},
        {"service_items",
         {"id INTEGER PK", "service_job_id INTEGER NOT NULL", "product_id INTEGER", "product_name TEXT NOT NULL",
          "quantity INTEGER NOT NULL DEFAULT 1", "rate REAL NOT NULL DEFAULT 0", "amount REAL NOT NULL DEFAULT 0"},
         {"product_id -> products(id) ON DELETE NO ACTION", "service_job_id -> service_jobs(id) ON DELETE CASCADE"},
         {"idx_service_items_job(service_job_id)"}},
        {"service_status_history",
         {"id INTEGER PK", "service_job_id INTEGER NOT NULL", "old_status TEXT", "new_status TEXT NOT NULL",
          "changed_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP", "notes TEXT"},
         {"service_job_id -> service_jobs(id) ON DELETE CASCADE"},
         {"idx_service_status_history_job(service_job_id)"}},
    };
    for (const TableLayout &layout : expected) {
        test::expectLayout(*db, layout);
        // An AUTOINCREMENT key never hands out the id of a deleted row again. The table name is
        // added to the message because the same line runs for each layout.
        EXPECT_TRUE(test::hasAutoincrementKey(*db, QString::fromUtf8(layout.table))) << layout.table;
    }

    // An exact list, so an extra table whose name starts with "service" fails too. It holds the
    // seven layouts above plus service_job_cards. That name comes after
    // service_job_card_status_history because '_' (0x5F) sorts before 's' (0x73).
    EXPECT_EQ(test::tablesLike(*db, QStringLiteral("service%")),
              strings({"service_items", "service_job_card_customer_notes", "service_job_card_labour",
                       "service_job_card_parts", "service_job_card_status_history", "service_job_cards", "service_jobs",
                       "service_status_history"}));
    // Creating these three must not put starter rows into them.
    for (const char *unused : {"service_jobs", "service_items", "service_status_history"}) {
        EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(unused))).toLongLong(), 0)
            << unused;
    }
}

// Both routines have to be repeatable on a database that already holds their tables.
TEST_F(ServiceTablesTest, RepeatingBothRoutinesChangesNothing)
{
    db->transaction([&](Transaction &txn) { CoreSchema::createServiceJobCardCoreTable(txn); });
    db->transaction([&](Transaction &txn) { CoreSchema::createServiceTables(txn); });
    const QStringList schema = test::schemaOf(*db);
    // Read after the first run, so that only the repeat can move it. The schema comparison alone
    // would not notice rows being written.
    const qint64 changes = test::totalChanges(*db);

    db->transaction([&](Transaction &txn) { CoreSchema::createServiceJobCardCoreTable(txn); });
    db->transaction([&](Transaction &txn) { CoreSchema::createServiceTables(txn); });

    EXPECT_EQ(test::schemaOf(*db), schema);
    EXPECT_EQ(test::totalChanges(*db), changes);
}

// Builds the older parts table and then shows that the current routine does not upgrade it.
TEST_F(ServiceTablesTest, VersionTwentyPartsLayoutLacksOnlyTheSerialNumber)
{
    // Runs without service_job_cards in place. SQLite accepts a foreign key to a table that does
    // not exist yet; the parent is needed only once rows are written with enforcement on.
    db->transaction([&](Transaction &txn) { CoreSchema::createServiceJobCardPartsV20AndLabour(txn); });

    std::vector<const char *> v20Columns;
    for (const char *column : kPartsLayout.columns) {
        // The whole entry must match, type and default included. Rewording the serial_number entry
        // in kPartsLayout without changing this text would filter out nothing.
        if (QString::fromUtf8(column) != QLatin1String("serial_number TEXT NOT NULL DEFAULT ''"))
            v20Columns.push_back(column);
    }
    // Proves that exactly one entry was left out: 11 + 1 equals the 12 current columns. With no
    // match it would be 12 + 1, and ASSERT stops the test before it compares a wrong layout.
    ASSERT_EQ(v20Columns.size() + 1, kPartsLayout.columns.size());
    test::expectLayout(*db, {"service_job_card_parts", v20Columns, kPartsLayout.foreignKeys, kPartsLayout.indexes});
    test::expectLayout(*db, kLabourLayout);
    EXPECT_EQ(test::tablesLike(*db, QStringLiteral("service%")),
              strings({"service_job_card_labour", "service_job_card_parts"}));

    // The service table routine of a later step leaves an existing parts table as it is.
    db->transaction([&](Transaction &txn) { CoreSchema::createServiceJobCardCoreTable(txn); });
    db->transaction([&](Transaction &txn) { CoreSchema::createServiceTables(txn); });
    // The column stays missing even after createServiceTables, so a database with the older parts
    // table cannot count on that routine to supply serial_number.
    EXPECT_FALSE(db->tableColumns(QStringLiteral("service_job_card_parts")).contains(QStringLiteral("serial_number")));
}

// The reverse order of the test above: the older routine meets the newer tables and must neither
// replace them nor drop a column.
TEST_F(ServiceTablesTest, VersionTwentyStepLeavesCurrentTablesAlone)
{
    db->transaction([&](Transaction &txn) { CoreSchema::createServiceJobCardCoreTable(txn); });
    db->transaction([&](Transaction &txn) { CoreSchema::createServiceTables(txn); });
    const QStringList schema = test::schemaOf(*db);

    db->transaction([&](Transaction &txn) { CoreSchema::createServiceJobCardPartsV20AndLabour(txn); });

    EXPECT_EQ(test::schemaOf(*db), schema);
    // Equal snapshots show only that nothing moved; this shows that the unmoved parts table is the
    // current one, with serial_number.
    test::expectLayout(*db, kPartsLayout);
}

} // namespace
} // namespace erp
