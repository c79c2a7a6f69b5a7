/*
 * Runs the CoreSchema routines that build and extend the purchase tables against a scratch
 * database, then reads columns, keys and indexes back as plain strings and compares them with
 * literal lists. The fixture opens the database before each test, and the test then puts it in the
 * state it needs: empty, already built, or holding hand-written older tables. Routines are mostly
 * run inside db->transaction; one call runs outside a transaction to see what survives a failure
 * halfway. The column lists are compared in order, so a column added to a routine has to appear at
 * the matching position here.
 */
#include "database/purchases/purchase_order_store.h"
#include "database/schema/core_schema.h"
#include "schema_layout.h"
#include "support/test_writes.h"
#include "utils/erp_error.h"

#include <gtest/gtest.h>

#include <vector>

namespace erp {
namespace {

using test::columnsOf;
using test::foreignKeysOf;
using test::indexesOf;
using test::strings;

// GoogleTest makes a new fixture object for each test and calls SetUp on it, so tests do not share
// a handle. They count on a database without purchase tables: the last test expects purchase_items
// and suppliers to be absent before anything has been created.
class PurchaseTablesTest : public ::testing::Test {
protected:
    void SetUp() override { db = test::openScratchDatabase(); }
    // The fixture owns the database, so it is destroyed after the test body has finished; helpers
    // only borrow it as *db.
    std::unique_ptr<Database> db;
};

using test::listOf;
using test::TableLayout;

TEST_F(PurchaseTablesTest, NewFileHasEveryTableInItsCurrentLayout)
{
    // The test makes no products table itself, although purchase_items and stock_history refer to
    // products(id). SQLite accepts a foreign key whose parent table does not exist when the child
    // table is created; the parent matters once rows are written with enforcement on.
    db->transaction([&](Transaction &txn) { CoreSchema::createPurchaseTables(txn); });

    // Each entry gives the table, its columns, its foreign keys and its indexes, with empty braces
    // where none are expected. Position counts: purchase_items starts with unit, ahead of id, so
    // the key is not the first column there. In purchase_bills, site_fund_id and credit_days
    // follow created_at, the same tail that an older table ends up with.
    const std::vector<TableLayout> expected = {
        {"suppliers",
         {"id INTEGER PK", "name TEXT NOT NULL", "mobile TEXT", "address TEXT", "email TEXT", "gstin TEXT",
          "opening_balance REAL NOT NULL DEFAULT 0", "is_active INTEGER NOT NULL DEFAULT 1",
          "created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP", "credit_days INTEGER"},
         {},
         {}},
        {"purchase_counters", {"id INTEGER PK", "purchase_number INTEGER NOT NULL DEFAULT 0"}, {}, {}},
        {"purchase_bills",
         {"id INTEGER PK",
          "purchase_number TEXT NOT NULL",
          "supplier_id INTEGER",
          "supplier_name TEXT",
          "supplier_gstin TEXT",
          "supplier_invoice_number TEXT",
          "purchase_date TEXT NOT NULL",
          "branch TEXT NOT NULL DEFAULT 'Head Office'",
          "payment_mode TEXT",
          "notes TEXT",
          "subtotal REAL NOT NULL DEFAULT 0",
          "cgst REAL NOT NULL DEFAULT 0",
          "sgst REAL NOT NULL DEFAULT 0",
          "igst REAL NOT NULL DEFAULT 0",
          "gst_total REAL NOT NULL DEFAULT 0",
          "grand_total REAL NOT NULL DEFAULT 0",
          "paid_amount REAL NOT NULL DEFAULT 0",
          "balance_amount REAL NOT NULL DEFAULT 0",
          "bill_status TEXT NOT NULL DEFAULT 'ACTIVE'",
          "created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP",
          "site_fund_id INTEGER",
          "credit_days INTEGER"},
         {"supplier_id -> suppliers(id) ON DELETE NO ACTION"},
         {"UNIQUE(purchase_number)", "idx_purchase_bills_supplier_date(supplier_id, purchase_date)"}},
        {"purchase_items",
         {"unit TEXT NOT NULL DEFAULT 'NOS'", "id INTEGER PK", "purchase_bill_id INTEGER NOT NULL",
          "product_id INTEGER NOT NULL", "product_name TEXT NOT NULL", "hsn_code TEXT",
          "quantity INTEGER NOT NULL DEFAULT 1", "purchase_rate REAL NOT NULL DEFAULT 0", "serial_number TEXT",
          "sale_price REAL", "sale_markup_percentage REAL", "taxable_amount REAL NOT NULL DEFAULT 0",
          "gst_percentage REAL NOT NULL DEFAULT 0", "cgst REAL NOT NULL DEFAULT 0", "sgst REAL NOT NULL DEFAULT 0",
          "igst REAL NOT NULL DEFAULT 0", "total REAL NOT NULL DEFAULT 0"},
         {"product_id -> products(id) ON DELETE NO ACTION", "purchase_bill_id -> purchase_bills(id) ON DELETE CASCADE"},
         {"idx_purchase_items_bill(purchase_bill_id)"}},
        {"stock_history",
         {"id INTEGER PK", "product_id INTEGER NOT NULL", "entry_type TEXT NOT NULL",
          "quantity_change INTEGER NOT NULL", "stock_before INTEGER NOT NULL", "stock_after INTEGER NOT NULL",
          "unit_cost REAL NOT NULL DEFAULT 0", "reference_type TEXT", "reference_id INTEGER", "reference_number TEXT",
          "entry_date TEXT NOT NULL", "notes TEXT"},
         {"product_id -> products(id) ON DELETE NO ACTION"},
         {"idx_stock_history_product_date(product_id, entry_date)"}},
    };
    for (const TableLayout &layout : expected) {
        test::expectLayout(*db, layout);
        const QString table = QString::fromUtf8(layout.table);
        // purchase_counters is the one table without AUTOINCREMENT, because its id is the fixed
        // row number 1 and not a generated key. For it both sides are false; for the other four
        // both are true.
        EXPECT_EQ(test::hasAutoincrementKey(*db, table), table != QLatin1String("purchase_counters")) << layout.table;
    }

    // supplier_payments is not part of this routine.
    EXPECT_FALSE(db->tableExists(QStringLiteral("supplier_payments")));

    // The routine also seeds the counter: one row with id 1, standing at 0.
    const Rows counters = db->rawQuery(QStringLiteral("SELECT id, purchase_number FROM purchase_counters"));
    // An ASSERT, because first() below needs a list that is not empty.
    ASSERT_EQ(counters.size(), 1);
    EXPECT_EQ(counters.first().value(QStringLiteral("id")).toLongLong(), 1);
    EXPECT_EQ(counters.first().value(QStringLiteral("purchase_number")).toLongLong(), 0);
}

TEST_F(PurchaseTablesTest, PurchaseOrderColumnFollowsTheCreditDaysOfANewFile)
{
    db->transaction([&](Transaction &txn) { CoreSchema::createPurchaseTables(txn); });
    // Has to run second: it puts purchase_order_id on purchase_bills, which the first routine
    // creates.
    db->transaction([&](Transaction &txn) { CoreSchema::createPurchaseOrderTables(txn); });

    const QStringList columns = db->tableColumns(QStringLiteral("purchase_bills"));
    // Takes the last five names. The routine above makes 22 columns and the order routine adds
    // one, so with 23 columns mid(18) starts at bill_status and ends with purchase_order_id.
    EXPECT_EQ(columns.mid(columns.size() - 5),
              strings({"bill_status", "created_at", "site_fund_id", "credit_days", "purchase_order_id"}));
}

TEST_F(PurchaseTablesTest, RepeatingTheRoutineChangesNothing)
{
    db->transaction([&](Transaction &txn) { CoreSchema::createPurchaseTables(txn); });
    // Moves the counter off its seed value. Left at 0, a second run that reset the row would go
    // unnoticed.
    erp::test::execute(*db, QStringLiteral("UPDATE purchase_counters SET purchase_number = 17 WHERE id = 1"));
    // Both snapshots are taken after the UPDATE, so that the test's own write is not counted as a
    // change made by the second run.
    const QStringList schema = test::schemaOf(*db);
    const qint64 changes = test::totalChanges(*db);

    db->transaction([&](Transaction &txn) { CoreSchema::createPurchaseTables(txn); });

    EXPECT_EQ(test::schemaOf(*db), schema);
    // Catches writes that the schema text cannot show, such as rewriting a row with the values it
    // already had.
    EXPECT_EQ(test::totalChanges(*db), changes);
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM purchase_counters")).toLongLong(), 1);
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT purchase_number FROM purchase_counters WHERE id = 1")).toLongLong(),
              17);
}

TEST_F(PurchaseTablesTest, OlderTablesReceiveTheMissingColumnsAtTheirEnd)
{
    // A file from before bill cancellation, site funds and credit terms, with
    // a counter row that has already been used.
    erp::test::execute(
        *db,
        QStringLiteral(
            "CREATE TABLE suppliers (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, mobile TEXT);"
            "CREATE TABLE purchase_counters (id INTEGER PRIMARY KEY, purchase_number INTEGER NOT NULL DEFAULT 0);"
            "INSERT INTO purchase_counters (id, purchase_number) VALUES (1, 5);"
            "CREATE TABLE purchase_bills (id INTEGER PRIMARY KEY AUTOINCREMENT, purchase_number TEXT NOT NULL UNIQUE, "
            "supplier_id INTEGER, purchase_date TEXT NOT NULL, grand_total REAL NOT NULL DEFAULT 0, "
            "created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP);"
            "INSERT INTO purchase_bills (purchase_number, supplier_id, purchase_date, grand_total) "
            "VALUES ('PUR-0001', 1, '2026-04-02', 1180.0);"));

    // The one call meets both situations: suppliers, purchase_counters and purchase_bills exist
    // already, while purchase_items and stock_history do not.
    db->transaction([&](Transaction &txn) { CoreSchema::createPurchaseTables(txn); });

    // New columns go after the existing ones, so bill_status follows created_at here but precedes
    // it in a new file. Read these tables by column name, not by position. Only these three
    // columns are added: others that a new file has, such as supplier_name, branch and the tax
    // amounts, stay absent from the old table.
    EXPECT_EQ(db->tableColumns(QStringLiteral("purchase_bills")),
              strings({"id", "purchase_number", "supplier_id", "purchase_date", "grand_total", "created_at",
                       "bill_status", "site_fund_id", "credit_days"}));
    // The same holds for suppliers: credit_days is added, but address, email, gstin and the rest
    // of the new layout are not.
    EXPECT_EQ(db->tableColumns(QStringLiteral("suppliers")), strings({"id", "name", "mobile", "credit_days"}));

    const Rows bills =
        db->rawQuery(QStringLiteral("SELECT bill_status, site_fund_id, credit_days FROM purchase_bills"));
    ASSERT_EQ(bills.size(), 1);
    // The bill was inserted before this column existed, so its value comes from the column's
    // default. Existing bills therefore count as active.
    EXPECT_EQ(bills.first().value(QStringLiteral("bill_status")).toString(), QStringLiteral("ACTIVE"));
    // site_fund_id and credit_days have no default, so the old bill holds NULL in both, which
    // reads back as an invalid QVariant.
    EXPECT_FALSE(bills.first().value(QStringLiteral("site_fund_id")).isValid());
    EXPECT_FALSE(bills.first().value(QStringLiteral("credit_days")).isValid());

    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM purchase_counters")).toLongLong(), 1);
    // The used counter keeps its 5. Falling back to 0 would let numbers already given out come
    // round again, and purchase_number is unique.
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT purchase_number FROM purchase_counters")).toLongLong(), 5);
    // The UNIQUE entry comes from the hand-written CREATE TABLE above; the routine adds the named
    // index, whose two columns the old table already had.
    EXPECT_EQ(indexesOf(*db, QStringLiteral("purchase_bills")),
              strings({"UNIQUE(purchase_number)", "idx_purchase_bills_supplier_date(supplier_id, purchase_date)"}));
}

TEST_F(PurchaseTablesTest, CounterSeedIsAddedWhenRowOneIsMissing)
{
    erp::test::execute(
        *db, QStringLiteral(
                 "CREATE TABLE purchase_counters (id INTEGER PRIMARY KEY, purchase_number INTEGER NOT NULL DEFAULT 0);"
                 "INSERT INTO purchase_counters (id, purchase_number) VALUES (2, 9);"));

    // Seeding depends on row 1 and not on the table being empty: row 2 is present, yet row 1 is
    // still added.
    db->transaction([&](Transaction &txn) { CoreSchema::createPurchaseTables(txn); });

    // ORDER BY fixes which row is at(0) and which is at(1) in the checks below.
    const Rows rows = db->rawQuery(QStringLiteral("SELECT id, purchase_number FROM purchase_counters ORDER BY id"));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.at(0).value(QStringLiteral("id")).toLongLong(), 1);
    EXPECT_EQ(rows.at(0).value(QStringLiteral("purchase_number")).toLongLong(), 0);
    // The row that was already there keeps its 9.
    EXPECT_EQ(rows.at(1).value(QStringLiteral("purchase_number")).toLongLong(), 9);
}

TEST_F(PurchaseTablesTest, SupplierPaymentsCarryTheirIndexesOnlyWhenAsked)
{
    // Compared after both the call without indexes and the call with them, since the flag must not
    // affect the columns.
    const QStringList columns =
        test::strings({"id INTEGER PK", "receipt_number TEXT NOT NULL", "supplier_id INTEGER NOT NULL",
                       "purchase_bill_id INTEGER", "payment_date TEXT NOT NULL",
                       "branch TEXT NOT NULL DEFAULT 'Head Office'", "financial_year TEXT NOT NULL DEFAULT '2026-27'",
                       "amount REAL NOT NULL DEFAULT 0", "payment_mode TEXT NOT NULL DEFAULT 'Cash'",
                       "reference_number TEXT", "notes TEXT", "created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP"});
    const QStringList indexed =
        test::strings({"UNIQUE(receipt_number)", "idx_supplier_payments_bill(purchase_bill_id, amount)",
                       "idx_supplier_payments_date(payment_date)", "idx_supplier_payments_supplier(supplier_id)"});
    const QString table = QStringLiteral("supplier_payments");

    db->transaction([&](Transaction &txn) { CoreSchema::createSupplierPaymentsTable(txn, false); });
    EXPECT_EQ(columnsOf(*db, table), columns);
    EXPECT_TRUE(test::hasAutoincrementKey(*db, table));
    // Only supplier_id is a foreign key. purchase_bill_id is a plain nullable column, so the table
    // itself does not tie a payment to an existing bill.
    EXPECT_EQ(foreignKeysOf(*db, table), strings({"supplier_id -> suppliers(id) ON DELETE NO ACTION"}));
    // This index belongs to the column's UNIQUE constraint, so it is there even when the flag is
    // false.
    EXPECT_EQ(indexesOf(*db, table), strings({"UNIQUE(receipt_number)"}));

    // A later call with indexes adds them to the existing table and keeps its rows.
    erp::test::execute(
        *db, QStringLiteral("INSERT INTO supplier_payments (receipt_number, supplier_id, payment_date, amount) "
                            "VALUES ('SPAY-0001', 3, '2026-04-05', 500.0)"));
    db->transaction([&](Transaction &txn) { CoreSchema::createSupplierPaymentsTable(txn, true); });
    EXPECT_EQ(indexesOf(*db, table), indexed);
    EXPECT_EQ(columnsOf(*db, table), columns);

    const Rows rows = db->rawQuery(QStringLiteral("SELECT * FROM supplier_payments"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().value(QStringLiteral("branch")).toString(), QStringLiteral("Head Office"));
    // The INSERT left out branch, financial_year and payment_mode, so these are the defaults. The
    // year is a fixed text and is not worked out from payment_date.
    EXPECT_EQ(rows.first().value(QStringLiteral("financial_year")).toString(), QStringLiteral("2026-27"));
    EXPECT_EQ(rows.first().value(QStringLiteral("payment_mode")).toString(), QStringLiteral("Cash"));

    // Without indexes again: nothing is dropped.
    db->transaction([&](Transaction &txn) { CoreSchema::createSupplierPaymentsTable(txn, false); });
    EXPECT_EQ(indexesOf(*db, table), indexed);

    // Supplier and date differ from the first payment; the repeated receipt number is what gets
    // the row refused. Leaving out amount is fine, as it defaults to 0.
    EXPECT_THROW(erp::test::execute(
                     *db, QStringLiteral("INSERT INTO supplier_payments (receipt_number, supplier_id, payment_date) "
                                         "VALUES ('SPAY-0001', 4, '2026-04-06')")),
                 DatabaseError);
}

TEST_F(PurchaseTablesTest, PurchaseItemV7ColumnsAreAddedOnlyWhereMissing)
{
    struct Case {
        const char *name;
        const char *createSql;
        // The whole column list after the routine has run, in table order.
        std::vector<const char *> expectedColumns;
    };
    // Missing columns are appended in the order serial_number, sale_price, sale_markup_percentage,
    // skipping those present. In the second case sale_price stays in second place and the other
    // two follow it; in the third nothing is added and the table's own order remains.
    const std::vector<Case> cases = {
        {"none present",
         "CREATE TABLE purchase_items (id INTEGER PRIMARY KEY AUTOINCREMENT, purchase_bill_id INTEGER NOT NULL, "
         "quantity INTEGER NOT NULL DEFAULT 1)",
         {"id", "purchase_bill_id", "quantity", "serial_number", "sale_price", "sale_markup_percentage"}},
        {"sale_price present",
         "CREATE TABLE purchase_items (id INTEGER PRIMARY KEY AUTOINCREMENT, sale_price REAL)",
         {"id", "sale_price", "serial_number", "sale_markup_percentage"}},
        {"all present",
         "CREATE TABLE purchase_items (id INTEGER PRIMARY KEY, sale_markup_percentage REAL, serial_number TEXT, "
         "sale_price REAL)",
         {"id", "sale_markup_percentage", "serial_number", "sale_price"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share the fixture's one database, so the table left by the previous case has
        // to go first.
        erp::test::execute(*db, QStringLiteral("DROP TABLE IF EXISTS purchase_items"));
        erp::test::execute(*db, QString::fromLatin1(c.createSql));
        db->transaction([&](Transaction &txn) { CoreSchema::addPurchaseItemV7Columns(txn); });
        EXPECT_EQ(db->tableColumns(QStringLiteral("purchase_items")), listOf(c.expectedColumns));
    }

    // The table of the last case, "all present", is still in place here. Checking the types shows
    // that its columns were left as declared; mid(1) skips id.
    EXPECT_EQ(columnsOf(*db, QStringLiteral("purchase_items")).mid(1),
              strings({"sale_markup_percentage REAL", "serial_number TEXT", "sale_price REAL"}));
}

TEST_F(PurchaseTablesTest, ColumnRoutinesNeverCreateTheirTables)
{
    // The routine only extends purchase_items, so without that table it throws. The check below
    // makes sure that the failed call did not leave a table behind.
    EXPECT_THROW(db->transaction([&](Transaction &txn) { CoreSchema::addPurchaseItemV7Columns(txn); }), DatabaseError);
    EXPECT_FALSE(db->tableExists(QStringLiteral("purchase_items")));

    EXPECT_THROW(db->transaction([&](Transaction &txn) { CoreSchema::ensureSupplierCreditTerms(txn); }), DatabaseError);
    EXPECT_FALSE(db->tableExists(QStringLiteral("suppliers")));

    // suppliers present, purchase_bills missing: the supplier column is kept, the second step fails.
    erp::test::execute(*db, QStringLiteral("CREATE TABLE suppliers (id INTEGER PRIMARY KEY, name TEXT NOT NULL)"));
    // Outside a transaction each write is kept as soon as it is made, so the failure on
    // purchase_bills does not undo the column already added to suppliers. This also pins the order
    // of the two steps: suppliers first, then purchase_bills.
    EXPECT_THROW(
        db->writeOutsideTransaction([&](AutoCommitWrites &writes) { CoreSchema::ensureSupplierCreditTerms(writes); }),
        DatabaseError);
    EXPECT_EQ(db->tableColumns(QStringLiteral("suppliers")), strings({"id", "name", "credit_days"}));
    EXPECT_FALSE(db->tableExists(QStringLiteral("purchase_bills")));
}

} // namespace
} // namespace erp
