/*
 * Checks what CoreSchema::createQuotationTables leaves in a database file, both on a new file and
 * on one that already has some of its tables. There is no shared fixture: each test opens a file
 * under its own name and runs the routine in a transaction. The first test reads the layout and
 * repeats the call, the second writes rows to try out defaults and constraints, and the third
 * starts from an older quotations table.
 */
#include "database/schema/core_schema.h"
#include "schema_test_support.h"
#include "support/test_writes.h"

namespace erp::test {
namespace {

using Names = std::vector<std::string>;

TEST(QuotationTables, CreatesTheThreeTablesWithTheirCounterRowOnce)
{
    auto db = openFile(QStringLiteral("quotations.db"));
    db->transaction([&](Transaction &txn) { CoreSchema::createQuotationTables(txn); });

    // Vector equality makes the column order part of the check, so a column added to the routine
    // must be added at the same place here.
    EXPECT_EQ(columnNamesOf(*db, QStringLiteral("quotations")), (Names{"id",
                                                                       "quotation_number",
                                                                       "customer_id",
                                                                       "customer_name",
                                                                       "customer_mobile",
                                                                       "customer_address",
                                                                       "customer_gst",
                                                                       "quotation_date",
                                                                       "branch",
                                                                       "gst_type",
                                                                       "gst_percentage",
                                                                       "discount",
                                                                       "subtotal",
                                                                       "taxable_amount",
                                                                       "cgst",
                                                                       "sgst",
                                                                       "igst",
                                                                       "gst_total",
                                                                       "grand_total",
                                                                       "status",
                                                                       "conversion_type",
                                                                       "conversion_reference",
                                                                       "notes",
                                                                       "created_at"}));
    // As in purchase_items, unit stands ahead of id, so the key is the second column.
    EXPECT_EQ(columnNamesOf(*db, QStringLiteral("quotation_items")),
              (Names{"unit", "id", "quotation_id", "product_id", "product_name", "hsn_code", "quantity", "rate",
                     "taxable_amount", "gst_percentage", "cgst", "sgst", "igst", "total", "item_type"}));
    EXPECT_EQ(columnNamesOf(*db, QStringLiteral("quotation_counters")), (Names{"id", "quotation_number"}));
    EXPECT_EQ(toStd(indexNamesOf(*db, QStringLiteral("quotation_items"))), (Names{"idx_quotation_items_quotation"}));

    // Defaults are compared as the SQL text of the column definition, which is why the single
    // quotes are part of the expected value. A row read back holds the bare text, as the item_type
    // check in the next test shows.
    EXPECT_EQ(defaultOf(*db, QStringLiteral("quotations"), QStringLiteral("status")), "'Draft'");
    EXPECT_EQ(defaultOf(*db, QStringLiteral("quotations"), QStringLiteral("gst_type")), "'CGST + SGST'");
    EXPECT_EQ(defaultOf(*db, QStringLiteral("quotation_items"), QStringLiteral("unit")), "'NOS'");
    EXPECT_EQ(defaultOf(*db, QStringLiteral("quotation_items"), QStringLiteral("item_type")), "'Product'");
    // A quotation can be stored without a customer id; the rows in the next test leave it out.
    EXPECT_FALSE(isNotNull(*db, QStringLiteral("quotations"), QStringLiteral("customer_id")));

    // A counter that has moved on is not reset, and no second row appears.
    erp::test::execute(*db, QStringLiteral("UPDATE quotation_counters SET quotation_number = 12 WHERE id = 1"));
    db->transaction([&](Transaction &txn) { CoreSchema::createQuotationTables(txn); });
    // Read without a WHERE, so that a second row added by the repeated call would show up in the
    // size.
    const Rows counters = db->rawQuery(QStringLiteral("SELECT id, quotation_number FROM quotation_counters"));
    ASSERT_EQ(counters.size(), 1);
    EXPECT_EQ(counters[0].value(QStringLiteral("id")).toLongLong(), 1);
    // A counter set back to 0 would hand out numbers that exist already, and the UNIQUE rule on
    // quotation_number would then refuse the new quotation.
    EXPECT_EQ(counters[0].value(QStringLiteral("quotation_number")).toLongLong(), 12);
}

TEST(QuotationTables, KeysRefuseBadRowsAndDefaultsFillTheRest)
{
    auto db = openFile(QStringLiteral("quotation_rows.db"));
    db->transaction([&](Transaction &txn) { CoreSchema::createQuotationTables(txn); });
    erp::test::execute(*db, QStringLiteral("INSERT INTO quotations (quotation_number, quotation_date) "
                                           "VALUES ('QUO-00001', '2026-05-01')"));
    erp::test::execute(*db,
                       QStringLiteral("INSERT INTO quotation_items (quotation_id, product_name) VALUES (1, 'Camera')"));

    // The INSERT named only the number and the date, so whatever else this row holds was filled in
    // by the table.
    const Row quotation = db->rawQuery(QStringLiteral("SELECT * FROM quotations")).value(0);
    EXPECT_EQ(quotation.value(QStringLiteral("branch")).toString().toStdString(), "Head Office");
    EXPECT_EQ(quotation.value(QStringLiteral("customer_name")).toString().toStdString(), "");
    // toString() gives an empty string for NULL as well, so the check above cannot tell the two
    // apart. isValid() shows that the column really holds a value.
    EXPECT_TRUE(quotation.value(QStringLiteral("customer_name")).isValid());
    const Row item = db->rawQuery(QStringLiteral("SELECT * FROM quotation_items")).value(0);
    // The item row gave only its quotation and product name, so the quantity of 1 and the
    // "Product" type below are defaults.
    EXPECT_EQ(item.value(QStringLiteral("quantity")).toLongLong(), 1);
    EXPECT_EQ(item.value(QStringLiteral("item_type")).toString().toStdString(), "Product");
    EXPECT_EQ(item.value(QStringLiteral("hsn_code")).toString().toStdString(), "");

    struct Case {
        const char *sql;
        // The part of SQLite's message that names the broken rule and its column.
        const char *failure;
    };
    // Each statement breaks a single rule, so the message can be tied to it. The first reuses
    // QUO-00001 with another date. The third passes NULL outright, because a default only fills a
    // column that is left out: leaving out customer_name works, as the insert above shows, while
    // an explicit NULL is refused.
    const Case cases[] = {
        {"INSERT INTO quotations (quotation_number, quotation_date) VALUES ('QUO-00001', '2026-05-02')",
         "UNIQUE constraint failed: quotations.quotation_number"},
        {"INSERT INTO quotations (quotation_number) VALUES ('QUO-00002')",
         "NOT NULL constraint failed: quotations.quotation_date"},
        {"INSERT INTO quotations (quotation_number, quotation_date, customer_name) "
         "VALUES ('QUO-00003', '2026-05-02', NULL)",
         "NOT NULL constraint failed: quotations.customer_name"},
        {"INSERT INTO quotation_items (product_name) VALUES ('Cable')",
         "NOT NULL constraint failed: quotation_items.quotation_id"},
        {"INSERT INTO quotation_items (quotation_id) VALUES (1)",
         "NOT NULL constraint failed: quotation_items.product_name"},
    };
    for (const Case &c : cases) {
        const std::string failure = failureOf(*db, QString::fromLatin1(c.sql));
        // Searches for the fragment instead of comparing the whole text, so wording around
        // SQLite's message does not matter. Naming the column matters: a statement refused for
        // some other reason would still fail the check.
        EXPECT_NE(failure.find(c.failure), std::string::npos) << c.sql << "\n  gave: " << failure;
    }
}

TEST(QuotationTables, AnExistingOlderQuotationsTableIsKeptAsItIs)
{
    // A file from before the conversion columns: the routine adds the missing
    // tables and the counter row but leaves the old table to the migration.
    auto db = openFile(QStringLiteral("quotations_old.db"));
    erp::test::execute(*db, QStringLiteral("CREATE TABLE quotations (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                                           "quotation_number TEXT NOT NULL UNIQUE, quotation_date TEXT NOT NULL)"));
    db->transaction([&](Transaction &txn) { CoreSchema::createQuotationTables(txn); });
    // Unlike createPurchaseTables, which adds some columns to older tables, this routine leaves an
    // existing quotations table with its three columns. Code that needs status or conversion_type
    // cannot rely on this call alone.
    EXPECT_EQ(columnNamesOf(*db, QStringLiteral("quotations")), (Names{"id", "quotation_number", "quotation_date"}));
    EXPECT_TRUE(db->tableExists(QStringLiteral("quotation_items")));
    // The counter is seeded even though quotations was there before, so its row does not depend on
    // that table being new.
    EXPECT_EQ(countRows(*db, QStringLiteral("quotation_counters")), 1);
}

} // namespace
} // namespace erp::test
