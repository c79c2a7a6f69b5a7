/*
 * Tests the product_serials table in two parts: how CoreSchema::createProductSerialTable lays it
 * out, and how CoreSchema::ensureProductSerialAllowsBarcodeOnly rebuilds an older table whose
 * serial_number may not be NULL. The rebuild tests write an old file with writeOldSerialFile,
 * reopen it, run the rebuild and compare rows and schema. The rebuild turns blank serials into
 * NULL, trims the others, and returns those that would become equal by trimming, which it leaves
 * as they were. It works outside any transaction of the caller, and a failure must leave the old
 * table whole.
 */
#include "database/schema/core_schema.h"
#include "schema_test_support.h"
#include "support/test_writes.h"
#include "utils/erp_error.h"

namespace erp::test {
namespace {

using Names = std::vector<std::string>;

// Compared by position, so the order counts. created_at is last here but stands before the
// warranty columns in an old file, which is why a rebuild has to match columns by name.
const Names kCurrentColumns{"id",
                            "product_id",
                            "serial_number",
                            "barcode",
                            "purchase_bill_id",
                            "purchase_item_id",
                            "purchase_number",
                            "branch",
                            "purchase_date",
                            "status",
                            "sale_bill_id",
                            "sale_bill_number",
                            "customer_id",
                            "customer_name",
                            "service_job_card_id",
                            "service_job_card_number",
                            "warranty_months",
                            "warranty_start_date",
                            "warranty_end_date",
                            "created_at"};

// Listed in alphabetical order. The index that SQLite makes itself for the UNIQUE serial number is
// not among them.
const Names kSerialIndexes{"idx_product_serials_barcode", "idx_product_serials_product",
                           "idx_product_serials_purchase_bill", "idx_product_serials_status"};

// Writes a file whose product_serials has the older layout: serial_number
// NOT NULL, the other texts still nullable, the warranty columns appended
// later (or not yet, for a file that never received them).
QString writeOldSerialFile(const QString &name, const QStringList &rowInserts, bool withWarranty = true)
{
    // Each caller passes a file name of its own: CREATE TABLE below has no IF NOT EXISTS and would
    // fail on a file that already holds the table.
    const QString path = testHome() + QLatin1Char('/') + name;
    auto db = Database::open(path);
    erp::test::execute(*db,
                       QStringLiteral("CREATE TABLE product_serials ("
                                      "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                                      "product_id INTEGER NOT NULL, "
                                      "serial_number TEXT NOT NULL UNIQUE, "
                                      "barcode TEXT, purchase_bill_id INTEGER, purchase_item_id INTEGER, "
                                      "purchase_number TEXT, branch TEXT, purchase_date TEXT, status TEXT, "
                                      "sale_bill_id INTEGER, sale_bill_number TEXT, customer_id INTEGER, "
                                      "customer_name TEXT, service_job_card_id INTEGER, service_job_card_number TEXT, "
                                      "created_at TEXT)"));
    // ADD COLUMN puts these behind created_at, so a positional INSERT in the tests must give the
    // warranty values last.
    if (withWarranty) {
        erp::test::execute(*db, QStringLiteral("ALTER TABLE product_serials ADD COLUMN warranty_months INTEGER"));
        erp::test::execute(*db, QStringLiteral("ALTER TABLE product_serials ADD COLUMN warranty_start_date TEXT"));
        erp::test::execute(*db, QStringLiteral("ALTER TABLE product_serials ADD COLUMN warranty_end_date TEXT"));
    }
    // Only two of the four current indexes are made; the barcode and purchase bill ones are left
    // for the rebuild to add.
    erp::test::execute(*db, QStringLiteral("CREATE INDEX idx_product_serials_product ON product_serials(product_id)"));
    erp::test::execute(*db, QStringLiteral("CREATE INDEX idx_product_serials_status ON product_serials(status)"));
    // The statements run as given, after the table and its indexes exist, so a caller can pass
    // other SQL than inserts as well.
    for (const QString &insert : rowInserts)
        erp::test::execute(*db, insert);
    // Closed so that the test opens the file afresh and sees only what was really written to it.
    db->close();
    return path;
}

Row serialRow(const SqlReader &db, qint64 id)
{
    return db.rawQuery(QStringLiteral("SELECT * FROM product_serials WHERE id = ?"), {id}).value(0);
}

std::string text(const Row &row, const char *column)
{
    // NULL and empty text would both turn into "" through toString(). The marker keeps them apart,
    // which matters because blank serials must become NULL while other missing texts must become
    // ''.
    const QVariant value = row.value(QString::fromLatin1(column));
    return value.isValid() ? value.toString().toStdString() : std::string("<null>");
}

qint64 number(const Row &row, const char *column)
{
    // A NULL gives 0 here, so use this only where the expected number is not 0.
    return row.value(QString::fromLatin1(column)).toLongLong();
}

Rows schemaOf(const SqlReader &db)
{
    // The sort by name makes two snapshots comparable whatever order the entries were created in.
    // The sql text is included, so a changed column or constraint shows up as well as a new or
    // dropped table.
    return db.rawQuery(QStringLiteral("SELECT type, name, sql FROM sqlite_master ORDER BY name"));
}

TEST(ProductSerialTable, AllowsManyUnitsWithoutSerialButNeverTwoEqualSerials)
{
    auto db = openFile(QStringLiteral("serials.db"));
    db->transaction([&](Transaction &txn) { CoreSchema::createProductSerialTable(txn); });
    // The second call finds the table in place and must pass without an error.
    db->transaction([&](Transaction &txn) { CoreSchema::createProductSerialTable(txn); });
    EXPECT_EQ(columnNamesOf(*db, QStringLiteral("product_serials")), kCurrentColumns);
    EXPECT_FALSE(isNotNull(*db, QStringLiteral("product_serials"), QStringLiteral("serial_number")));
    // The default is compared as SQL source text, so the single quotes belong to the expected
    // value.
    EXPECT_EQ(defaultOf(*db, QStringLiteral("product_serials"), QStringLiteral("branch")), "'Head Office'");
    EXPECT_EQ(defaultOf(*db, QStringLiteral("product_serials"), QStringLiteral("status")), "'AVAILABLE'");
    EXPECT_EQ(toStd(indexNamesOf(*db, QStringLiteral("product_serials"))), kSerialIndexes);

    const QString insert = QStringLiteral("INSERT INTO product_serials (product_id, serial_number, barcode) "
                                          "VALUES (1, ?, ?)");
    // failureOf gives the error message, or "" when the statement succeeds. Two NULL serials can
    // stand side by side because a UNIQUE constraint in SQLite treats NULLs as different from each
    // other.
    EXPECT_EQ(failureOf(*db, insert, {QVariant(), QStringLiteral("890001")}), "");
    EXPECT_EQ(failureOf(*db, insert, {QVariant(), QStringLiteral("890002")}), "");
    EXPECT_EQ(failureOf(*db, insert, {QStringLiteral("SN-1"), QString()}), "");
    // The barcode is new, so the clash can come only from the serial. The message is searched for
    // the column name to be sure that the right constraint fired.
    EXPECT_NE(failureOf(*db, insert, {QStringLiteral("SN-1"), QStringLiteral("890003")})
                  .find("UNIQUE constraint failed: product_serials.serial_number"),
              std::string::npos);
    EXPECT_NE(failureOf(*db, QStringLiteral("INSERT INTO product_serials (serial_number) VALUES ('SN-2')"))
                  .find("NOT NULL constraint failed: product_serials.product_id"),
              std::string::npos);
}

TEST(ProductSerialRebuild, LeavesACurrentTableOrAMissingTableUntouched)
{
    auto db = openFile(QStringLiteral("current.db"));
    // Without the table there is nothing to rebuild; the call returns an empty list and must not
    // create the table itself.
    EXPECT_TRUE(CoreSchema::ensureProductSerialAllowsBarcodeOnly(*db).isEmpty());
    EXPECT_FALSE(db->tableExists(QStringLiteral("product_serials")));

    db->transaction([&](Transaction &txn) { CoreSchema::createProductSerialTable(txn); });
    // The row gives an unwanted rebuild something to copy, which would raise the change count
    // below.
    erp::test::execute(*db,
                       QStringLiteral("INSERT INTO product_serials (product_id, serial_number) VALUES (1, 'SN-1')"));
    const Rows schemaBefore = schemaOf(*db);
    // total_changes() counts the rows inserted, updated or deleted on this connection. A rebuild
    // that ended in the same layout would leave the schema text equal, but copying the row would
    // still be counted.
    const qint64 changesBefore = db->scalar(QStringLiteral("SELECT total_changes()")).toLongLong();

    EXPECT_TRUE(CoreSchema::ensureProductSerialAllowsBarcodeOnly(*db).isEmpty());
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT total_changes()")).toLongLong(), changesBefore);
    EXPECT_TRUE(schemaOf(*db) == schemaBefore);
}

TEST(ProductSerialRebuild, RebuildsTheOldLayoutKeepingEveryRowAndLink)
{
    // Rows 3 and 5 have the serials ' ' and ''. The old UNIQUE NOT NULL column accepts both
    // because they are different texts, and both mean that no serial is known. Row 8 has a
    // trailing blank to be trimmed. The gaps between the ids 3, 5, 8 and 9 would reveal a copy
    // that numbers the rows anew.
    const QString path = writeOldSerialFile(
        QStringLiteral("old_serials.db"),
        {QStringLiteral("INSERT INTO product_serials VALUES (3, 11, ' ', 'BC-3', 2, 9, 'PUR-00002', 'Branch A', "
                        "'2026-04-02', 'SOLD', 7, 'GST-00007', 4, 'Asha', NULL, '', '2026-04-02T10:00:00.000', "
                        "12, '2026-04-03', '2027-04-03')"),
         QStringLiteral("INSERT INTO product_serials VALUES (5, 11, '', 'BC-5', NULL, NULL, '', 'Head Office', '', "
                        "'SERVICE', NULL, '', NULL, '', 6, 'JC-COM001', '2026-04-05T10:00:00.000', 0, '', '')"),
         QStringLiteral("INSERT INTO product_serials VALUES (8, 12, 'SN-100 ', '', 2, 10, 'PUR-00002', "
                        "'Head Office', '2026-04-02', 'AVAILABLE', NULL, '', NULL, '', NULL, '', "
                        "'2026-04-02T10:00:00.000', 0, '', '')"),
         // Every nullable text left NULL: the rebuild fills the defaults.
         QStringLiteral("INSERT INTO product_serials (id, product_id, serial_number) VALUES (9, 12, 'SN-200')"),
         // A work table left behind by an interrupted attempt is replaced.
         QStringLiteral("CREATE TABLE product_serials_v42_fix (junk TEXT)")});

    auto db = Database::open(path);
    // An empty list means that no two serials became equal by trimming; the two blank ones do not
    // count as a clash.
    EXPECT_TRUE(CoreSchema::ensureProductSerialAllowsBarcodeOnly(*db).isEmpty());

    EXPECT_EQ(columnNamesOf(*db, QStringLiteral("product_serials")), kCurrentColumns);
    EXPECT_FALSE(isNotNull(*db, QStringLiteral("product_serials"), QStringLiteral("serial_number")));
    // The rule moves rather than vanishes: serial_number may now be NULL, while barcode, nullable
    // before, no longer may.
    EXPECT_TRUE(isNotNull(*db, QStringLiteral("product_serials"), QStringLiteral("barcode")));
    EXPECT_EQ(toStd(indexNamesOf(*db, QStringLiteral("product_serials"))), kSerialIndexes);
    // The left-over work table had a single junk column, so it could not have been filled as it
    // was; it must be gone at the end too.
    EXPECT_FALSE(db->tableExists(QStringLiteral("product_serials_v42_fix")));
    EXPECT_EQ(countRows(*db, QStringLiteral("product_serials")), 4);

    // Row 3 was sold, so it has most of its links filled. Its values are checked by name to catch
    // any that slipped into a neighbouring column during the copy.
    const Row blank = serialRow(*db, 3);
    EXPECT_EQ(text(blank, "serial_number"), "<null>");
    EXPECT_EQ(text(blank, "status"), "SOLD");
    EXPECT_EQ(number(blank, "sale_bill_id"), 7);
    EXPECT_EQ(text(blank, "sale_bill_number"), "GST-00007");
    EXPECT_EQ(number(blank, "customer_id"), 4);
    EXPECT_EQ(number(blank, "purchase_item_id"), 9);
    EXPECT_EQ(text(blank, "branch"), "Branch A");
    EXPECT_EQ(number(blank, "warranty_months"), 12);
    // created_at and the warranty columns change places between the layouts; a copy by position
    // would put the number 12 into the wrong column.
    EXPECT_EQ(text(blank, "created_at"), "2026-04-02T10:00:00.000");

    const Row empty = serialRow(*db, 5);
    EXPECT_EQ(text(empty, "serial_number"), "<null>");
    EXPECT_EQ(text(empty, "status"), "SERVICE");
    EXPECT_EQ(number(empty, "service_job_card_id"), 6);

    // The trailing blank is gone, since no other row holds 'SN-100'.
    EXPECT_EQ(text(serialRow(*db, 8), "serial_number"), "SN-100");

    const Row bare = serialRow(*db, 9);
    EXPECT_EQ(text(bare, "serial_number"), "SN-200");
    // These texts are NOT NULL or defaulted in the current layout, so a NULL in the old row
    // becomes '' in the copy.
    for (const char *column : {"barcode", "purchase_number", "purchase_date", "sale_bill_number", "customer_name",
                               "service_job_card_number", "warranty_start_date", "warranty_end_date"})
        EXPECT_EQ(text(bare, column), "") << column;
    EXPECT_EQ(text(bare, "branch"), "Head Office");
    EXPECT_EQ(text(bare, "status"), "AVAILABLE");
    // number() would turn a NULL into 0 too, so the raw value is compared: an invalid QVariant
    // does not equal a stored 0.
    EXPECT_EQ(bare.value(QStringLiteral("warranty_months")), QVariant(qint64(0)));
    EXPECT_FALSE(bare.value(QStringLiteral("created_at")).toString().isEmpty());
    // Links to other records stay NULL, because a 0 or other filler would look like an id.
    EXPECT_FALSE(bare.value(QStringLiteral("purchase_bill_id")).isValid());

    // Units known by their barcode only can now be stored; serials stay unique.
    const QString insert = QStringLiteral("INSERT INTO product_serials (product_id, serial_number, barcode) "
                                          "VALUES (12, ?, ?)");
    EXPECT_EQ(failureOf(*db, insert, {QVariant(), QStringLiteral("BC-20")}), "");
    EXPECT_EQ(failureOf(*db, insert, {QVariant(), QStringLiteral("BC-21")}), "");
    // The stored serial was 'SN-100 ' before the rebuild, so this clash also proves the trimming.
    // The barcode is QString(); it has to arrive as empty text, or the NOT NULL rule on barcode
    // would fail first.
    EXPECT_NE(failureOf(*db, insert, {QStringLiteral("SN-100"), QString()}).find("UNIQUE constraint failed"),
              std::string::npos);
    // The two units just added must be numbered after the highest copied id, 9.
    EXPECT_GT(db->scalar(QStringLiteral("SELECT MAX(id) FROM product_serials")).toLongLong(), 9);

    // Once rebuilt, later calls find nothing to do.
    const Rows schemaAfter = schemaOf(*db);
    EXPECT_TRUE(CoreSchema::ensureProductSerialAllowsBarcodeOnly(*db).isEmpty());
    EXPECT_TRUE(schemaOf(*db) == schemaAfter);
}

TEST(ProductSerialRebuild, SerialsEqualOnceTrimmedAreAllKeptAndReported)
{
    // Rows 1 to 3 all trim to 'SN-7', and rows 6 and 7 to 'Q-9'. Row 4 trims to 'AB-1', which no
    // other row has, since 'AB-1x' in row 5 is a different serial and only starts alike.
    const QString path = writeOldSerialFile(
        QStringLiteral("spaces.db"),
        {QStringLiteral("INSERT INTO product_serials (id, product_id, serial_number, status) "
                        "VALUES (1, 5, ' SN-7', 'SOLD')"),
         QStringLiteral("INSERT INTO product_serials (id, product_id, serial_number, status) "
                        "VALUES (2, 5, 'SN-7', 'AVAILABLE')"),
         QStringLiteral("INSERT INTO product_serials (id, product_id, serial_number, status) "
                        "VALUES (3, 5, 'SN-7 ', 'RETURNED')"),
         QStringLiteral("INSERT INTO product_serials (id, product_id, serial_number) VALUES (4, 5, ' AB-1 ')"),
         QStringLiteral("INSERT INTO product_serials (id, product_id, serial_number) VALUES (5, 5, 'AB-1x')"),
         QStringLiteral("INSERT INTO product_serials (id, product_id, serial_number) VALUES (6, 6, 'Q-9 ')"),
         QStringLiteral("INSERT INTO product_serials (id, product_id, serial_number) VALUES (7, 6, 'Q-9')")});

    {
        auto db = Database::open(path);
        const QStringList clashing = CoreSchema::ensureProductSerialAllowsBarcodeOnly(*db);
        // Each clashing serial is reported once, in its trimmed form and in sorted order: 'Q-9'
        // comes first although its rows have the higher ids.
        EXPECT_EQ(toStd(clashing), (Names{"Q-9", "SN-7"}));

        EXPECT_FALSE(isNotNull(*db, QStringLiteral("product_serials"), QStringLiteral("serial_number")));
        // In a clashing group each row keeps its exact old text, blanks included, so the values
        // still differ and the UNIQUE constraint holds. Row 4 shows that a clash elsewhere does
        // not stop the trimming of other serials.
        const std::pair<qint64, std::string> expected[] = {
            {1, " SN-7"}, {2, "SN-7"}, {3, "SN-7 "}, {4, "AB-1"}, {5, "AB-1x"}, {6, "Q-9 "}, {7, "Q-9"},
        };
        for (const auto &[id, serial] : expected)
            EXPECT_EQ(text(serialRow(*db, id), "serial_number"), serial) << "row " << id;
        // The statuses differ within the group, so rows that were merged or swapped would be
        // noticed.
        EXPECT_EQ(text(serialRow(*db, 1), "status"), "SOLD");
        EXPECT_EQ(text(serialRow(*db, 3), "status"), "RETURNED");
    }

    // The file opens again and the rebuild is not repeated.
    auto reopened = Database::open(path);
    const Rows schemaBefore = schemaOf(*reopened);
    // The clashing serials are still in the table, yet the list is empty now. They are reported
    // only by the call that does the rebuild, so a caller must use that first answer.
    EXPECT_TRUE(CoreSchema::ensureProductSerialAllowsBarcodeOnly(*reopened).isEmpty());
    EXPECT_TRUE(schemaOf(*reopened) == schemaBefore);
    EXPECT_EQ(countRows(*reopened, QStringLiteral("product_serials")), 7);
}

TEST(ProductSerialRebuild, AFailedCopyLeavesTheOldTableAsItWas)
{
    // A table that never received the warranty columns cannot be copied.
    const QString path = writeOldSerialFile(
        QStringLiteral("no_warranty.db"),
        {QStringLiteral("INSERT INTO product_serials (id, product_id, serial_number) VALUES (1, 5, 'SN-1 ')")}, false);
    auto db = Database::open(path);
    const Rows schemaBefore = schemaOf(*db);

    // The failure must come out as an exception; an empty list would read as success.
    EXPECT_THROW(CoreSchema::ensureProductSerialAllowsBarcodeOnly(*db), DatabaseError);

    EXPECT_TRUE(schemaOf(*db) == schemaBefore);
    EXPECT_TRUE(isNotNull(*db, QStringLiteral("product_serials"), QStringLiteral("serial_number")));
    // The trailing blank is still there, so no trimming reached the old table before the copy
    // failed.
    EXPECT_EQ(text(serialRow(*db, 1), "serial_number"), "SN-1 ");
    // The failed rebuild must also end its own transaction, otherwise later work on this
    // connection would run inside it.
    EXPECT_FALSE(db->inTransaction());
}

TEST(ProductSerialRebuild, RefusesToRunInsideAnOpenTransaction)
{
    // The single blank serial would become NULL if the rebuild ran after all, so the row itself
    // shows whether anything happened.
    const QString path = writeOldSerialFile(
        QStringLiteral("in_txn.db"),
        {QStringLiteral("INSERT INTO product_serials (id, product_id, serial_number) VALUES (1, 5, ' ')")});
    auto db = Database::open(path);
    // The check must come before any change, and its StateError has to pass out through the
    // surrounding transaction() to reach the caller. It is a different type from the DatabaseError
    // of a failed copy: here the call was made at the wrong time.
    EXPECT_THROW(db->transaction([&db](Transaction &) { CoreSchema::ensureProductSerialAllowsBarcodeOnly(*db); }),
                 StateError);
    EXPECT_TRUE(isNotNull(*db, QStringLiteral("product_serials"), QStringLiteral("serial_number")));
    EXPECT_EQ(text(serialRow(*db, 1), "serial_number"), " ");
}

} // namespace
} // namespace erp::test
