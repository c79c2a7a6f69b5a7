/*
 * Pins down the stored layout of the sales tables and the behaviour of the routines that create
 * and seed them. The SalesTables tests start from a file built by createNewFileTables and check
 * columns, defaults, foreign keys, constraints and seed rows against what SQLite reports or
 * refuses. The SalesSeeds and SalesOldLayouts tests open files of their own, because they need a
 * table that is still empty, an older layout, or the core tables alone. Tables have to exist
 * before their seeds run, and the barcode column before its index.
 */
#include "database/schema/core_schema.h"
#include "schema_test_support.h"
#include "support/test_writes.h"
#include "utils/erp_error.h"

namespace erp::test {
namespace {

using Names = std::vector<std::string>;

// What a new file holds of these tables before the open-time pass.
void createNewFileTables(SqlExecutor &db)
{
    CoreSchema::createSalesCoreTables(db);
    CoreSchema::createCustomerPaymentTable(db);
    CoreSchema::createPaymentSettlementAuditTable(db);
    CoreSchema::createPaymentSettingsTable(db);
    CoreSchema::seedPaymentSettings(db, false);
    CoreSchema::createFinancialYearsTable(db);
    CoreSchema::seedFinancialYears(db);
}

// GoogleTest makes a new fixture object and calls SetUp for each test. The fixture owns the
// connection and releases it when the test ends.
class SalesTables : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = openFile(QStringLiteral("sales.db"));
        // Tables and seeds go in as one transaction, so a test body starts with the whole set in
        // place.
        db->transaction([&](Transaction &txn) { createNewFileTables(txn); });
    }
    std::unique_ptr<Database> db;
};

TEST_F(SalesTables, NewFileDeclaresEveryColumnInOrder)
{
    // The lists are compared whole, so a missing, extra or moved column fails. Order counts as
    // well as presence: SELECT * returns columns in this order, and a column added later by ALTER
    // TABLE lands at the end.
    const std::vector<std::pair<QString, Names>> expected{
        {QStringLiteral("customers"),
         {"id", "name", "mobile", "address", "email", "gst", "whatsapp", "city", "customer_type", "opening_balance",
          "balance_type", "credit_limit", "notes"}},
        {QStringLiteral("products"),
         {"unit", "id", "name", "category", "sku", "barcode", "hsn_code", "purchase_price", "sale_price",
          "gst_percentage", "stock", "minimum_stock", "supplier"}},
        // The eight bill columns from gst_type onwards and bill_items.item_type
        // come from the open-time pass, not from here.
        {QStringLiteral("bills"),
         {"id",
          "bill_number",
          "bill_type",
          "branch",
          "customer_id",
          "customer_name",
          "customer_mobile",
          "customer_address",
          "customer_gst",
          "bill_date",
          "subtotal",
          "discount",
          "cgst",
          "sgst",
          "gst_total",
          "grand_total",
          "advance_paid",
          "balance_amount",
          "payment_mode",
          "bill_status",
          "service_job_card_id"}},
        {QStringLiteral("bill_items"),
         {"unit", "id", "bill_id", "product_id", "product_name", "hsn_code", "quantity", "rate", "taxable_amount",
          "gst_percentage", "cgst", "sgst", "igst", "total"}},
        {QStringLiteral("bill_counters"), {"id", "gst_number", "non_gst_number"}},
        {QStringLiteral("customer_payments"),
         {"id", "receipt_number", "customer_id", "bill_id", "payment_date", "branch", "financial_year", "amount",
          "payment_mode", "reference_number", "notes", "created_at"}},
        {QStringLiteral("payment_settlement_audit"),
         {"id", "party_type", "party_id", "party_name", "source_type", "source_id", "source_number", "settlement_type",
          "amount", "settlement_date", "branch", "financial_year", "payment_mode", "reference_number", "notes",
          "related_document_id", "created_at"}},
        {QStringLiteral("payment_settings"),
         {"id", "upi_id", "bank_name", "account_holder_name", "account_number", "ifsc_code", "upi_qr_path",
          "created_at"}},
        {QStringLiteral("financial_years"),
         {"id", "year_name", "start_date", "end_date", "is_active", "is_closed", "created_at", "closed_at"}},
    };
    // The table name is printed on failure because all tables share this one assertion.
    for (const auto &[table, columns] : expected)
        EXPECT_EQ(columnNamesOf(*db, table), columns) << table.toStdString();
}

TEST_F(SalesTables, KeyColumnsCarryTheirDefaultsAndNullability)
{
    struct Case {
        const char *table;
        const char *column;
        std::string defaultValue;
        bool notNull;
    };
    const Case cases[] = {
        {"customers", "balance_type", "'receivable'", true},
        {"customers", "customer_type", "<none>", false},
        {"products", "unit", "'NOS'", true},
        {"products", "barcode", "''", true},
        {"products", "hsn_code", "<none>", false},
        {"bills", "branch", "'Head Office'", true},
        {"bills", "payment_mode", "'Cash'", true},
        {"bills", "bill_status", "'ACTIVE'", true},
        {"bills", "balance_amount", "0", true},
        {"bills", "customer_name", "<none>", false},
        {"bill_items", "quantity", "1", true},
        {"customer_payments", "financial_year", "'2026-27'", true},
        {"customer_payments", "bill_id", "<none>", false},
        {"payment_settlement_audit", "created_at", "CURRENT_TIMESTAMP", true},
        {"payment_settlement_audit", "related_document_id", "<none>", false},
        {"financial_years", "is_active", "0", true},
    };
    for (const Case &c : cases) {
        const QString table = QString::fromLatin1(c.table);
        const QString column = QString::fromLatin1(c.column);
        EXPECT_EQ(defaultOf(*db, table, column), c.defaultValue) << c.table << '.' << c.column;
        EXPECT_EQ(isNotNull(*db, table, column), c.notNull) << c.table << '.' << c.column;
    }

    // Only three columns are given, so the values read back below show the declared defaults at
    // work on a real row and not just in the schema.
    erp::test::execute(
        *db, QStringLiteral("INSERT INTO bills (bill_number, bill_type, bill_date) VALUES ('GST-00001', 'GST', "
                            "'2026-05-01')"));
    const Row bill = db->rawQuery(QStringLiteral("SELECT * FROM bills")).value(0);
    EXPECT_EQ(bill.value(QStringLiteral("branch")).toString().toStdString(), "Head Office");
    // The insert gave no total, yet it must come back as a double. A column with integer affinity
    // would return a whole number here.
    EXPECT_EQ(bill.value(QStringLiteral("grand_total")).metaType().id(), QMetaType::Double);
    // The job card column has neither a value nor a default, so it holds NULL, which reads back as
    // an invalid QVariant.
    EXPECT_FALSE(bill.value(QStringLiteral("service_job_card_id")).isValid());
}

TEST_F(SalesTables, DeclaresTheForeignKeysWithTheirDeleteActions)
{
    const auto keys = [this](const QString &table) {
        QStringList out;
        const Rows rows = db->rawQuery(QStringLiteral("PRAGMA foreign_key_list(%1)").arg(table));
        for (const Row &row : rows) {
            out << row.value(QStringLiteral("from")).toString() + QLatin1String("->") +
                       row.value(QStringLiteral("table")).toString() + QLatin1Char(' ') +
                       row.value(QStringLiteral("on_delete")).toString();
        }
        out.sort();
        return toStd(out);
    };
    EXPECT_EQ(keys(QStringLiteral("bills")), (Names{"customer_id->customers NO ACTION"}));
    // Deleting a bill takes its lines with it, whereas a product has no such cascade: its lines
    // are not removed along with it.
    EXPECT_EQ(keys(QStringLiteral("bill_items")), (Names{"bill_id->bills CASCADE", "product_id->products NO ACTION"}));
    // The bill_id column of a receipt is absent from this list, so the schema itself does not tie
    // a receipt to an existing bill.
    EXPECT_EQ(keys(QStringLiteral("customer_payments")), (Names{"customer_id->customers NO ACTION"}));
}

TEST_F(SalesTables, UniqueAndNotNullKeysRefuseBadRows)
{
    // These valid rows come first so that the duplicates below have something to collide with. The
    // customer is the first row of its table and so gets id 1, which the receipt refers to; the
    // bill likewise becomes the bill 1 used by a bill_items case.
    erp::test::execute(*db, QStringLiteral("INSERT INTO customers (name, mobile) VALUES ('Asha', '9876543210')"));
    erp::test::execute(
        *db, QStringLiteral("INSERT INTO bills (bill_number, bill_type, bill_date) VALUES ('GST-00001', 'GST', "
                            "'2026-05-01')"));
    erp::test::execute(*db, QStringLiteral("INSERT INTO customer_payments (receipt_number, customer_id, payment_date) "
                                           "VALUES ('REC-00001', 1, '2026-05-01')"));

    struct Case {
        const char *sql;
        const char *failure;
    };
    // Each statement breaks the one rule named beside it, and a refused insert leaves no row
    // behind, so the cases do not affect one another. The financial year and counter cases collide
    // with rows the fixture has already seeded: year 2026-27 and counter id 1. SQLite reports a
    // repeated primary key as a UNIQUE failure too, hence the text expected for bill_counters.id.
    const Case cases[] = {
        {"INSERT INTO customers (name) VALUES ('No Mobile')", "NOT NULL constraint failed: customers.mobile"},
        {"INSERT INTO bills (bill_number, bill_type, bill_date) VALUES ('GST-00001', 'GST', '2026-05-02')",
         "UNIQUE constraint failed: bills.bill_number"},
        {"INSERT INTO bills (bill_number, bill_type) VALUES ('GST-00002', 'GST')",
         "NOT NULL constraint failed: bills.bill_date"},
        {"INSERT INTO bill_items (product_name) VALUES ('Cable')", "NOT NULL constraint failed: bill_items.bill_id"},
        {"INSERT INTO bill_items (bill_id) VALUES (1)", "NOT NULL constraint failed: bill_items.product_name"},
        {"INSERT INTO customer_payments (receipt_number, customer_id, payment_date) "
         "VALUES ('REC-00001', 1, '2026-05-02')",
         "UNIQUE constraint failed: customer_payments.receipt_number"},
        {"INSERT INTO customer_payments (receipt_number, payment_date) VALUES ('REC-00002', '2026-05-02')",
         "NOT NULL constraint failed: customer_payments.customer_id"},
        {"INSERT INTO financial_years (year_name, start_date, end_date) VALUES ('2026-27', '2026-04-01', "
         "'2027-03-31')",
         "UNIQUE constraint failed: financial_years.year_name"},
        {"INSERT INTO payment_settlement_audit (party_id, source_type, source_id, settlement_type, "
         "settlement_date) VALUES (1, 'BILL', 1, 'ADVANCE', '2026-05-01')",
         "NOT NULL constraint failed: payment_settlement_audit.party_type"},
        {"INSERT INTO bill_counters (id) VALUES (1)", "UNIQUE constraint failed: bill_counters.id"},
    };
    for (const Case &c : cases) {
        const std::string failure = failureOf(*db, QString::fromLatin1(c.sql));
        // A substring search lets the message carry other text around SQLite's own. An insert that
        // wrongly succeeds fails here as well, since the expected text is then not found.
        EXPECT_NE(failure.find(c.failure), std::string::npos) << c.sql << "\n  gave: " << failure;
    }
}

TEST_F(SalesTables, BarcodesAreUniqueIgnoringCaseAndSpacesWhileBlanksRepeat)
{
    db->transaction([&](Transaction &txn) { CoreSchema::createProductBarcodeIndex(txn); });
    // The second call finds the index already there and must pass without an error.
    db->transaction([&](Transaction &txn) { CoreSchema::createProductBarcodeIndex(txn); });
    EXPECT_TRUE(indexNamesOf(*db, QStringLiteral("products")).contains(QStringLiteral("idx_products_barcode_unique")));

    const QString insert = QStringLiteral("INSERT INTO products (name, barcode) VALUES (?, ?)");
    struct Case {
        const char *barcode;
        bool accepted;
    };
    // The order matters, because accepted rows stay in the table. " ab-100 " trims and folds to
    // the same key as the first row and is refused, and "ab-101  " meets the fourth row in the
    // same way. The empty texts and the one made of spaces count as blank, so they may repeat.
    const Case cases[] = {
        {"AB-100", true}, {" ab-100 ", false}, {"ab-100", false}, {"AB-101", true},
        {"", true},       {"", true},          {"   ", true},     {"ab-101  ", false},
    };
    int n = 0;
    for (const Case &c : cases) {
        // Each product gets a different name, so a refusal can come only from the barcode.
        const std::string failure =
            failureOf(*db, insert, {QStringLiteral("Item %1").arg(++n), QString::fromLatin1(c.barcode)});
        // An empty failure text stands for an insert that went through.
        if (c.accepted)
            EXPECT_EQ(failure, "") << '"' << c.barcode << '"';
        else
            EXPECT_NE(failure.find("UNIQUE constraint failed"), std::string::npos) << '"' << c.barcode << '"';
    }
    // Five rows remain: AB-100, AB-101 and the three blanks. The three refused inserts left
    // nothing.
    EXPECT_EQ(countRows(*db, QStringLiteral("products")), 5);
}

TEST_F(SalesTables, SeedRowsExistOnceAndSurviveRepeatedSeeding)
{
    // The seeded rows are changed first, so that a seed which overwrote or replaced them would
    // show up in the checks below.
    erp::test::execute(*db, QStringLiteral("UPDATE bill_counters SET gst_number = 7 WHERE id = 1"));
    erp::test::execute(*db, QStringLiteral("UPDATE financial_years SET is_active = 0"));
    // Two passes over the create and seed routines, on tables the fixture has already filled, must
    // leave one row in each seeded table. Every call has its own transaction, so each one sees the
    // committed result of the call before.
    for (int run = 0; run < 2; ++run) {
        db->transaction([&](Transaction &txn) { CoreSchema::createBillCountersTableIfMissing(txn); });
        db->transaction([&](Transaction &txn) { CoreSchema::seedBillCounters(txn); });
        db->transaction([&](Transaction &txn) { CoreSchema::createPaymentSettingsTable(txn); });
        db->transaction([&](Transaction &txn) { CoreSchema::seedPaymentSettings(txn, true); });
        db->transaction([&](Transaction &txn) { CoreSchema::createFinancialYearsTable(txn); });
        db->transaction([&](Transaction &txn) { CoreSchema::seedFinancialYears(txn); });
        db->transaction([&](Transaction &txn) { CoreSchema::createCustomerPaymentTable(txn); });
        db->transaction([&](Transaction &txn) { CoreSchema::createPaymentSettlementAuditTable(txn); });
    }

    const Rows counters = db->rawQuery(QStringLiteral("SELECT * FROM bill_counters"));
    ASSERT_EQ(counters.size(), 1);
    EXPECT_EQ(counters[0].value(QStringLiteral("id")).toLongLong(), 1);
    // The edited 7 is still there; a counter put back to its starting value would hand out bill
    // numbers already used.
    EXPECT_EQ(counters[0].value(QStringLiteral("gst_number")).toLongLong(), 7);
    EXPECT_EQ(counters[0].value(QStringLiteral("non_gst_number")).toLongLong(), 0);

    const Rows settings = db->rawQuery(QStringLiteral("SELECT * FROM payment_settings"));
    ASSERT_EQ(settings.size(), 1);
    for (const char *column :
         {"upi_id", "bank_name", "account_holder_name", "account_number", "ifsc_code", "upi_qr_path"}) {
        const QVariant value = settings[0].value(QString::fromLatin1(column));
        // Both halves are needed: a NULL would also turn into an empty string, and isValid tells
        // it from stored empty text.
        EXPECT_TRUE(value.isValid() && value.toString().isEmpty()) << column;
    }

    const Rows years = db->rawQuery(QStringLiteral("SELECT * FROM financial_years"));
    ASSERT_EQ(years.size(), 1);
    EXPECT_EQ(years[0].value(QStringLiteral("year_name")).toString().toStdString(), "2026-27");
    EXPECT_EQ(years[0].value(QStringLiteral("start_date")).toString().toStdString(), "2026-04-01");
    EXPECT_EQ(years[0].value(QStringLiteral("end_date")).toString().toStdString(), "2027-03-31");
    EXPECT_EQ(years[0].value(QStringLiteral("is_active")).toLongLong(), 0) << "the seed never overwrites";

    // These are the indexes the create routine makes by itself, still present once each after the
    // repeats. The lookup index on a receipt's bill is not among them, because this fixture does
    // not run that pass.
    EXPECT_EQ(toStd(indexNamesOf(*db, QStringLiteral("customer_payments"))),
              (Names{"idx_customer_payments_branch", "idx_customer_payments_customer", "idx_customer_payments_date"}));
    EXPECT_EQ(toStd(indexNamesOf(*db, QStringLiteral("payment_settlement_audit"))),
              (Names{"idx_payment_settlement_party", "idx_payment_settlement_source"}));
}

TEST(SalesSeeds, EmptyPaymentSettingsGetsOneRowOnlyWhenEmpty)
{
    auto db = openFile(QStringLiteral("settings.db"));
    db->transaction([&](Transaction &txn) { CoreSchema::createPaymentSettingsTable(txn); });
    db->transaction([&](Transaction &txn) { CoreSchema::seedPaymentSettings(txn, true); });
    // The table now holds a row, so this second seed must add nothing.
    db->transaction([&](Transaction &txn) { CoreSchema::seedPaymentSettings(txn, true); });
    EXPECT_EQ(countRows(*db, QStringLiteral("payment_settings")), 1);

    db->transaction([&](Transaction &txn) { CoreSchema::createBillCountersTableIfMissing(txn); });
    // Row 2 makes the table non-empty before the seed runs. The counter seed therefore has to look
    // for id 1, unlike the settings seed above, which goes by whether the table is empty.
    erp::test::execute(*db, QStringLiteral("INSERT INTO bill_counters (id, gst_number) VALUES (2, 9)"));
    db->transaction([&](Transaction &txn) { CoreSchema::seedBillCounters(txn); });
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM bill_counters WHERE id = 1")).toLongLong(), 1)
        << "row 1 is seeded even when another row exists";
}

TEST(SalesOldLayouts, UpgradeLayoutsLackTheLaterColumns)
{
    auto db = openFile(QStringLiteral("old.db"));
    db->transaction([&](Transaction &txn) { CoreSchema::createProductsTableV2IfMissing(txn); });
    db->transaction([&](Transaction &txn) { CoreSchema::createBillsTableV3IfMissing(txn); });
    db->transaction([&](Transaction &txn) { CoreSchema::createBillItemsTableV3IfMissing(txn); });
    db->transaction([&](Transaction &txn) { CoreSchema::createBillCountersTableIfMissing(txn); });

    // Compared with a new file, products here lacks barcode, hsn_code and gst_percentage.
    EXPECT_EQ(columnNamesOf(*db, QStringLiteral("products")),
              (Names{"unit", "id", "name", "category", "sku", "purchase_price", "sale_price", "stock", "minimum_stock",
                     "supplier"}));
    // Seven columns of a new file are absent: branch, discount, advance_paid, balance_amount,
    // payment_mode, bill_status and service_job_card_id.
    EXPECT_EQ(
        columnNamesOf(*db, QStringLiteral("bills")),
        (Names{"id", "bill_number", "bill_type", "customer_id", "customer_name", "customer_mobile", "customer_address",
               "customer_gst", "bill_date", "subtotal", "cgst", "sgst", "gst_total", "grand_total"}));
    // The only column missing against a new file is igst.
    EXPECT_EQ(columnNamesOf(*db, QStringLiteral("bill_items")),
              (Names{"unit", "id", "bill_id", "product_id", "product_name", "hsn_code", "quantity", "rate",
                     "taxable_amount", "gst_percentage", "cgst", "sgst", "total"}));
    EXPECT_EQ(columnNamesOf(*db, QStringLiteral("bill_counters")), (Names{"id", "gst_number", "non_gst_number"}));
    // Both rows are in one statement, so the second clashes with the first, and SQLite undoes the
    // whole insert.
    EXPECT_NE(failureOf(*db, QStringLiteral("INSERT INTO bills (bill_number, bill_type, bill_date) VALUES "
                                            "('B-1', 'GST', '2026-01-01'), ('B-1', 'GST', '2026-01-01')"))
                  .find("UNIQUE constraint failed: bills.bill_number"),
              std::string::npos);

    // The later columns arrive appended, and the barcode index then applies.
    db->transaction([&](Transaction &txn) {
        // SQLite adds a NOT NULL column only with a default that is not NULL. The empty text
        // chosen also counts as blank for the barcode index, so products already in a file can all
        // share it.
        CoreSchema::addColumnIfMissing(txn, QStringLiteral("products"), QStringLiteral("barcode"),
                                       QStringLiteral("TEXT NOT NULL DEFAULT ''"));
    });
    // The index has to come after the column it is built on.
    db->transaction([&](Transaction &txn) { CoreSchema::createProductBarcodeIndex(txn); });
    erp::test::execute(*db, QStringLiteral("INSERT INTO products (name, barcode) VALUES ('A', 'X1')"));
    // 'x1' differs from the stored 'X1' in case alone, so a refusal shows that the index folds
    // case on an upgraded table too.
    EXPECT_NE(failureOf(*db, QStringLiteral("INSERT INTO products (name, barcode) VALUES ('B', 'x1')"))
                  .find("UNIQUE constraint failed"),
              std::string::npos);
}

TEST(SalesOldLayouts, IfMissingRoutinesLeaveAnExistingTableAlone)
{
    auto db = openFile(QStringLiteral("current.db"));
    db->transaction([&](Transaction &txn) { CoreSchema::createSalesCoreTables(txn); });
    // Names and stored statements of all schema objects are kept, so an added index or an altered
    // column would show as well as a rebuilt table.
    const Rows before = db->rawQuery(QStringLiteral("SELECT name, sql FROM sqlite_master ORDER BY name"));
    // The routines below describe older, narrower layouts. Run against the current tables they
    // must do nothing, or the later columns would be lost.
    db->transaction([&](Transaction &txn) { CoreSchema::createProductsTableV2IfMissing(txn); });
    db->transaction([&](Transaction &txn) { CoreSchema::createBillsTableV3IfMissing(txn); });
    db->transaction([&](Transaction &txn) { CoreSchema::createBillItemsTableV3IfMissing(txn); });
    db->transaction([&](Transaction &txn) { CoreSchema::createBillCountersTableIfMissing(txn); });
    EXPECT_TRUE(db->rawQuery(QStringLiteral("SELECT name, sql FROM sqlite_master ORDER BY name")) == before);
    // The core routine already left one counter row, and the repeated create call must not add
    // another.
    EXPECT_EQ(countRows(*db, QStringLiteral("bill_counters")), 1);
}

} // namespace
} // namespace erp::test
