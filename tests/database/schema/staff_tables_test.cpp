/*
 * Checks the staff tables that CoreSchema::createStaffTables builds: the register, attendance,
 * advances, payrolls and site funds. Each test opens its own database file, runs the routine in a
 * transaction and reads the layout back through the schema probe functions. Other tests insert
 * rows to see the unique keys accept or refuse them. The last two run the routine on a database
 * that already has tables, once complete and once with an older expense table that lacks columns.
 */
#include "database/schema/core_schema.h"
#include "schema_probe.h"
#include "support/test_writes.h"
#include "utils/erp_error.h"

#include <gtest/gtest.h>

namespace erp {
namespace {

using test::columnLayout;
using test::foreignKeys;
using test::indexLayout;
using test::schemaSnapshot;

// Holds the database and two insert helpers. The helpers need the staff tables, and SetUp only
// opens the file, so a test must run createStaffTables before it calls them.
class StaffTablesTest : public ::testing::Test {
protected:
    void SetUp() override { db = test::openTempDatabase(); }

    // Sets just the two columns that are required and have no default, which leaves role, branch,
    // status and the rest to the table. The tests use the returned value as the id of the new row.
    qint64 addStaff()
    {
        return erp::test::rawInsert(
            *db, QStringLiteral("INSERT INTO staff_members (staff_name, join_date) VALUES ('Kumar', '2026-04-01')"));
    }

    // Adds an entry for site fund 1 and returns its id. No test creates that fund, so these
    // inserts depend on foreign keys not being enforced for them. An invalid QVariant as the bill
    // stores NULL, meaning an entry without a bill.
    qint64 addSiteFundEntry(const QVariant &purchaseBillId, const QString &entryType, const QString &entryStatus)
    {
        // The values are bound in the order of the question marks, type, status, bill, which is
        // not the order of the method's parameters.
        return erp::test::rawInsert(
            *db,
            QStringLiteral("INSERT INTO staff_site_fund_expenses "
                           "(site_fund_id, expense_date, entry_type, entry_status, purchase_bill_id) "
                           "VALUES (1, '2026-04-02', ?, ?, ?)"),
            {entryType, entryStatus, purchaseBillId});
    }

    std::unique_ptr<Database> db;
};

// Compares the columns of all seven tables on a new file. Order counts, because columnLayout
// returns them in table order and QStringList compares item by item. Unique keys, indexes and
// relations do not show in these lines and have their own test below.
TEST_F(StaffTablesTest, NewFileLayoutsOfTheRegisterPayrollAndSiteFunds)
{
    db->transaction([&](Transaction &txn) { CoreSchema::createStaffTables(txn); });

    // The parentheses around the QStringList are needed: without them the preprocessor would split
    // the macro's arguments at the commas inside the braces. leave_date has no default and may be
    // NULL, unlike notes, which falls back to an empty text.
    EXPECT_EQ(columnLayout(*db, QStringLiteral("staff_members")),
              (QStringList{
                  QStringLiteral("id INTEGER PK"),
                  QStringLiteral("staff_name TEXT NOT NULL"),
                  QStringLiteral("mobile TEXT NOT NULL DEFAULT ''"),
                  QStringLiteral("role TEXT NOT NULL DEFAULT 'Service Technician'"),
                  QStringLiteral("branch TEXT NOT NULL DEFAULT 'Head Office'"),
                  QStringLiteral("join_date TEXT NOT NULL"),
                  QStringLiteral("monthly_salary REAL NOT NULL DEFAULT 0"),
                  QStringLiteral("employment_status TEXT NOT NULL DEFAULT 'ACTIVE'"),
                  QStringLiteral("leave_date TEXT"),
                  QStringLiteral("notes TEXT NOT NULL DEFAULT ''"),
                  QStringLiteral("created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP"),
                  QStringLiteral("updated_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP"),
              }));

    // The status falls back to PRESENT, so a row that names only the staff member and the date
    // counts as a day of attendance.
    EXPECT_EQ(columnLayout(*db, QStringLiteral("staff_attendance")),
              (QStringList{
                  QStringLiteral("id INTEGER PK"),
                  QStringLiteral("staff_id INTEGER NOT NULL"),
                  QStringLiteral("attendance_date TEXT NOT NULL"),
                  QStringLiteral("status TEXT NOT NULL DEFAULT 'PRESENT'"),
                  QStringLiteral("notes TEXT NOT NULL DEFAULT ''"),
                  QStringLiteral("created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP"),
                  QStringLiteral("updated_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP"),
              }));

    // The row carries its own staff_name and branch beside staff_id, so these can differ from the
    // register later. amount and balance_amount are two separate columns, each with default 0;
    // code that writes an advance has to set both.
    EXPECT_EQ(columnLayout(*db, QStringLiteral("staff_advances")),
              (QStringList{
                  QStringLiteral("id INTEGER PK"),
                  QStringLiteral("staff_id INTEGER NOT NULL"),
                  QStringLiteral("staff_name TEXT NOT NULL DEFAULT ''"),
                  QStringLiteral("branch TEXT NOT NULL DEFAULT 'Head Office'"),
                  QStringLiteral("advance_date TEXT NOT NULL"),
                  QStringLiteral("amount REAL NOT NULL DEFAULT 0"),
                  QStringLiteral("balance_amount REAL NOT NULL DEFAULT 0"),
                  QStringLiteral("payment_mode TEXT NOT NULL DEFAULT 'Cash'"),
                  QStringLiteral("reference_number TEXT NOT NULL DEFAULT ''"),
                  QStringLiteral("notes TEXT NOT NULL DEFAULT ''"),
                  QStringLiteral("advance_status TEXT NOT NULL DEFAULT 'ACTIVE'"),
                  QStringLiteral("created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP"),
                  QStringLiteral("updated_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP"),
              }));

    // The steps of the salary calculation are stored as columns of their own, each starting at 0,
    // so whoever writes a payroll must supply them all. absent_units is REAL while the day counts
    // are INTEGER, which leaves room for a part of a day such as 0.5. salary_month and paid_date
    // are required, but the status falls back to PAID.
    EXPECT_EQ(columnLayout(*db, QStringLiteral("staff_payrolls")),
              (QStringList{
                  QStringLiteral("id INTEGER PK"),
                  QStringLiteral("staff_id INTEGER NOT NULL"),
                  QStringLiteral("staff_name TEXT NOT NULL DEFAULT ''"),
                  QStringLiteral("branch TEXT NOT NULL DEFAULT 'Head Office'"),
                  QStringLiteral("salary_month TEXT NOT NULL"),
                  QStringLiteral("monthly_salary REAL NOT NULL DEFAULT 0"),
                  QStringLiteral("calendar_days INTEGER NOT NULL DEFAULT 0"),
                  QStringLiteral("eligible_days INTEGER NOT NULL DEFAULT 0"),
                  QStringLiteral("absent_units REAL NOT NULL DEFAULT 0"),
                  QStringLiteral("base_salary REAL NOT NULL DEFAULT 0"),
                  QStringLiteral("absence_deduction REAL NOT NULL DEFAULT 0"),
                  QStringLiteral("salary_after_absence REAL NOT NULL DEFAULT 0"),
                  QStringLiteral("advance_deduction REAL NOT NULL DEFAULT 0"),
                  QStringLiteral("net_salary REAL NOT NULL DEFAULT 0"),
                  QStringLiteral("payment_mode TEXT NOT NULL DEFAULT 'Cash'"),
                  QStringLiteral("paid_date TEXT NOT NULL"),
                  QStringLiteral("payroll_status TEXT NOT NULL DEFAULT 'PAID'"),
                  QStringLiteral("notes TEXT NOT NULL DEFAULT ''"),
                  QStringLiteral("created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP"),
                  QStringLiteral("updated_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP"),
              }));

    // Ties a payroll to an advance and keeps an amount for that pair, so one payroll can refer to
    // several advances and one advance to several payrolls.
    EXPECT_EQ(columnLayout(*db, QStringLiteral("staff_payroll_advance_links")),
              (QStringList{
                  QStringLiteral("id INTEGER PK"),
                  QStringLiteral("payroll_id INTEGER NOT NULL"),
                  QStringLiteral("advance_id INTEGER NOT NULL"),
                  QStringLiteral("amount REAL NOT NULL DEFAULT 0"),
                  QStringLiteral("created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP"),
              }));

    // The return is kept in the same row as the issue. Until something is returned,
    // returned_amount is 0 and return_date is NULL, but return_payment_mode already reads Cash, so
    // the mode alone does not tell that money came back.
    EXPECT_EQ(columnLayout(*db, QStringLiteral("staff_site_funds")),
              (QStringList{
                  QStringLiteral("id INTEGER PK"),
                  QStringLiteral("staff_id INTEGER NOT NULL"),
                  QStringLiteral("staff_name TEXT NOT NULL DEFAULT ''"),
                  QStringLiteral("branch TEXT NOT NULL DEFAULT 'Head Office'"),
                  QStringLiteral("issue_date TEXT NOT NULL"),
                  QStringLiteral("site_name TEXT NOT NULL DEFAULT ''"),
                  QStringLiteral("purpose TEXT NOT NULL DEFAULT ''"),
                  QStringLiteral("amount REAL NOT NULL DEFAULT 0"),
                  QStringLiteral("payment_mode TEXT NOT NULL DEFAULT 'Cash'"),
                  QStringLiteral("reference_number TEXT NOT NULL DEFAULT ''"),
                  QStringLiteral("returned_amount REAL NOT NULL DEFAULT 0"),
                  QStringLiteral("return_date TEXT"),
                  QStringLiteral("return_payment_mode TEXT NOT NULL DEFAULT 'Cash'"),
                  QStringLiteral("fund_status TEXT NOT NULL DEFAULT 'OPEN'"),
                  QStringLiteral("notes TEXT NOT NULL DEFAULT ''"),
                  QStringLiteral("created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP"),
                  QStringLiteral("updated_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP"),
              }));

    // The entry columns stand after created_at because SQLite's ADD COLUMN appends at the end.
    // With this order a new file and an older file that was extended have the same layout, which
    // the last test relies on.
    EXPECT_EQ(columnLayout(*db, QStringLiteral("staff_site_fund_expenses")),
              (QStringList{
                  QStringLiteral("id INTEGER PK"),
                  QStringLiteral("site_fund_id INTEGER NOT NULL"),
                  QStringLiteral("expense_date TEXT NOT NULL"),
                  QStringLiteral("category TEXT NOT NULL DEFAULT 'Other'"),
                  QStringLiteral("description TEXT NOT NULL DEFAULT ''"),
                  QStringLiteral("amount REAL NOT NULL DEFAULT 0"),
                  QStringLiteral("notes TEXT NOT NULL DEFAULT ''"),
                  QStringLiteral("created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP"),
                  QStringLiteral("entry_type TEXT NOT NULL DEFAULT 'EXPENSE'"),
                  QStringLiteral("purchase_bill_id INTEGER"),
                  QStringLiteral("supplier_payment_id INTEGER"),
                  QStringLiteral("entry_status TEXT NOT NULL DEFAULT 'ACTIVE'"),
                  QStringLiteral("reversed_at TEXT"),
                  QStringLiteral("reversal_reason TEXT NOT NULL DEFAULT ''"),
              }));
}

// Reads back the indexes, foreign keys and key type of each staff table, one table per case.
TEST_F(StaffTablesTest, IndexesUniqueKeysAndRelations)
{
    db->transaction([&](Transaction &txn) { CoreSchema::createStaffTables(txn); });

    // One case of the loop below. The two lists follow different rules: indexes may be written in
    // any order, keys must already be sorted.
    struct Expected {
        const char *table;
        QStringList indexes;
        QStringList keys;
    };
    // Shared by the four tables whose rows point to a staff member. NO ACTION means that, with
    // foreign keys enforced, a member with such rows cannot be deleted.
    const QString toStaff = QStringLiteral("staff_id -> staff_members(id) ON DELETE NO ACTION");
    // An empty list is a check too: the link table has no index or unique key, so the same payroll
    // and advance may be linked in more than one row. For the expenses only site_fund_id is a
    // foreign key; purchase_bill_id and supplier_payment_id are plain numbers that SQLite does not
    // look up.
    const Expected cases[] = {
        {"staff_members", {QStringLiteral("idx_staff_members_status(employment_status)")}, {}},
        {"staff_attendance",
         {QStringLiteral("UNIQUE(staff_id, attendance_date)"),
          QStringLiteral("idx_staff_attendance_date(attendance_date)")},
         {toStaff}},
        {"staff_advances", {QStringLiteral("idx_staff_advances_staff(staff_id, advance_status)")}, {toStaff}},
        {"staff_payrolls",
         {QStringLiteral("UNIQUE(staff_id, salary_month)"),
          QStringLiteral("idx_staff_payrolls_month(salary_month, payroll_status)")},
         {toStaff}},
        {"staff_payroll_advance_links",
         {},
         {QStringLiteral("advance_id -> staff_advances(id) ON DELETE NO ACTION"),
          QStringLiteral("payroll_id -> staff_payrolls(id) ON DELETE NO ACTION")}},
        {"staff_site_funds", {QStringLiteral("idx_staff_site_funds_status(staff_id, fund_status)")}, {toStaff}},
        {"staff_site_fund_expenses",
         {QStringLiteral("UNIQUE idx_site_fund_purchase_active(purchase_bill_id) PARTIAL"),
          QStringLiteral("idx_staff_site_fund_expenses_fund(site_fund_id)")},
         {QStringLiteral("site_fund_id -> staff_site_funds(id) ON DELETE NO ACTION")}},
    };
    for (const Expected &expected : cases) {
        const QString table = QLatin1String(expected.table);
        // Adds the table name to any failure in this pass of the loop, as the checks themselves do
        // not name it.
        SCOPED_TRACE(expected.table);
        QStringList indexes = expected.indexes;
        // indexLayout returns sorted lines, so the expected ones are sorted the same way. Capitals
        // come first, which puts "UNIQUE(...)" ahead of "idx_...".
        indexes.sort();
        EXPECT_EQ(indexLayout(*db, table), indexes);
        // Compared as written: foreignKeys sorts its lines, so a case with several keys must list
        // them in that order, as advance_id before payroll_id.
        EXPECT_EQ(foreignKeys(*db, table), expected.keys);
        // This looks for the words PRIMARY KEY AUTOINCREMENT in the stored CREATE TABLE text, so
        // it also depends on how the statement is spelled.
        EXPECT_TRUE(test::isAutoincrement(*db, table));
    }
}

// Tries the two pairs of unique columns, staff and date for attendance, staff and month for
// payroll, by varying one part at a time.
TEST_F(StaffTablesTest, OneAttendanceRowPerDayAndOnePayrollPerMonth)
{
    db->transaction([&](Transaction &txn) { CoreSchema::createStaffTables(txn); });
    const qint64 staffId = addStaff();
    // addStaff gives no role, so this value can only come from the column default.
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT role FROM staff_members WHERE id = ?"), {staffId}).toString(),
              QStringLiteral("Service Technician"));

    const QString attendance =
        QStringLiteral("INSERT INTO staff_attendance (staff_id, attendance_date, status) VALUES (?, ?, ?)");
    erp::test::execute(*db, attendance, {staffId, QStringLiteral("2026-04-02"), QStringLiteral("PRESENT")});
    // The status differs from the first row and is still refused, because only staff and date form
    // the key. Changing a day's attendance therefore takes an update of its row, not a second
    // insert.
    EXPECT_THROW(erp::test::execute(*db, attendance, {staffId, QStringLiteral("2026-04-02"), QStringLiteral("ABSENT")}),
                 DatabaseError);
    erp::test::execute(*db, attendance, {staffId, QStringLiteral("2026-04-03"), QStringLiteral("ABSENT")});
    // Same date, other staff id: accepted, which shows that the date alone is not unique. No
    // member has this id, so the insert also needs foreign keys not to be enforced.
    erp::test::execute(*db, attendance, {staffId + 1, QStringLiteral("2026-04-02"), QStringLiteral("PRESENT")});

    const QString payroll =
        QStringLiteral("INSERT INTO staff_payrolls (staff_id, salary_month, paid_date) VALUES (?, ?, '2026-05-01')");
    erp::test::execute(*db, payroll, {staffId, QStringLiteral("2026-04")});
    // The month is compared as text, so the key works only while it is always written in one form,
    // such as '2026-04'.
    EXPECT_THROW(erp::test::execute(*db, payroll, {staffId, QStringLiteral("2026-04")}), DatabaseError);
    erp::test::execute(*db, payroll, {staffId, QStringLiteral("2026-05")});

    // Two days for the first member and one for the other id make 3; the refused row left nothing
    // behind. In the same way the payrolls for April and May make 2.
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM staff_attendance")).toInt(), 3);
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM staff_payrolls")).toInt(), 2);
    // Neither payroll sets a status, so it does not matter which row LIMIT 1 picks.
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT payroll_status FROM staff_payrolls LIMIT 1")).toString(),
              QStringLiteral("PAID"));
}

// Exercises the partial unique index on purchase_bill_id. A row takes part in it only under
// certain types and states, so the test walks bill 41 through payment, reversal and a new payment.
TEST_F(StaffTablesTest, ASiteFundPaysAPurchaseBillOnlyOnceWhileThePaymentStands)
{
    db->transaction([&](Transaction &txn) { CoreSchema::createStaffTables(txn); });

    const qint64 first = addSiteFundEntry(41, QStringLiteral("PURCHASE"), QStringLiteral("ACTIVE"));
    // The same bill, type and status as the entry above, so both rows fall under the index and the
    // second is refused.
    EXPECT_THROW(addSiteFundEntry(41, QStringLiteral("PURCHASE"), QStringLiteral("ACTIVE")), DatabaseError);

    // Other entry types, other bills and entries without a bill are not limited.
    addSiteFundEntry(41, QStringLiteral("RETURN"), QStringLiteral("ACTIVE"));
    // Bill 41 now has three active rows, PURCHASE, RETURN and EXPENSE, and only the first of them
    // occupies the bill in the index.
    addSiteFundEntry(41, QStringLiteral("EXPENSE"), QStringLiteral("ACTIVE"));
    addSiteFundEntry(42, QStringLiteral("PURCHASE"), QStringLiteral("ACTIVE"));
    // SQLite treats NULLs in a unique index as different from each other, so two purchases without
    // a bill can both be active.
    addSiteFundEntry(QVariant(), QStringLiteral("PURCHASE"), QStringLiteral("ACTIVE"));
    addSiteFundEntry(QVariant(), QStringLiteral("PURCHASE"), QStringLiteral("ACTIVE"));

    // Once reversed, the bill may be paid from a fund again.
    erp::test::execute(
        *db, QStringLiteral("UPDATE staff_site_fund_expenses SET entry_status = 'REVERSED' WHERE id = ?"), {first});
    // The reversed entry has left the index, so bill 41 is free and this row takes its place. The
    // old row stays in the table as a record.
    addSiteFundEntry(41, QStringLiteral("PURCHASE"), QStringLiteral("ACTIVE"));
    // Updates are checked as well: making the first entry active again would give bill 41 two
    // active purchases, so SQLite refuses while the newer one stands.
    EXPECT_THROW(
        erp::test::execute(
            *db, QStringLiteral("UPDATE staff_site_fund_expenses SET entry_status = 'ACTIVE' WHERE id = ?"), {first}),
        DatabaseError);

    // Leaves out type, status and category to read their defaults. An entry that does not say what
    // it is counts as an active EXPENSE and so stays outside the unique index.
    const qint64 plain = erp::test::rawInsert(
        *db,
        QStringLiteral("INSERT INTO staff_site_fund_expenses (site_fund_id, expense_date) VALUES (1, '2026-04-02')"));
    const Row row =
        db->rawQuery(QStringLiteral("SELECT * FROM staff_site_fund_expenses WHERE id = ?"), {plain}).value(0);
    EXPECT_EQ(row.value(QStringLiteral("entry_type")).toString(), QStringLiteral("EXPENSE"));
    EXPECT_EQ(row.value(QStringLiteral("entry_status")).toString(), QStringLiteral("ACTIVE"));
    EXPECT_EQ(row.value(QStringLiteral("category")).toString(), QStringLiteral("Other"));
}

// The routine must be repeatable on a complete database, leaving both layout and rows alone.
TEST_F(StaffTablesTest, RunningTwiceChangesNothing)
{
    db->transaction([&](Transaction &txn) { CoreSchema::createStaffTables(txn); });
    // A row to lose: dropping a table and creating it again would give an equal schema snapshot,
    // and only the count at the end would reveal it.
    addStaff();
    const QStringList before = schemaSnapshot(*db);

    db->transaction([&](Transaction &txn) { CoreSchema::createStaffTables(txn); });

    EXPECT_EQ(schemaSnapshot(*db), before);
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM staff_members")).toInt(), 1);
}

// Starts with an expense table that has entry_type but none of the five columns after it. The
// routine has to work column by column, since SQLite rejects adding a column that already exists,
// and creating only missing tables would leave this one short.
TEST_F(StaffTablesTest, OlderSiteFundExpensesReceiveTheEntryColumnsInOrder)
{
    // Site-fund entries from when they could only be plain expenses.
    erp::test::execute(
        *db,
        QStringLiteral(
            "CREATE TABLE staff_site_fund_expenses (id INTEGER PRIMARY KEY AUTOINCREMENT, "
            "site_fund_id INTEGER NOT NULL, expense_date TEXT NOT NULL, category TEXT NOT NULL DEFAULT 'Other', "
            "description TEXT NOT NULL DEFAULT '', amount REAL NOT NULL DEFAULT 0, notes TEXT NOT NULL DEFAULT '', "
            "created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP, entry_type TEXT NOT NULL DEFAULT 'EXPENSE')"));
    // Written before the routine runs, so the checks below can tell what an existing row receives
    // in the added columns.
    erp::test::execute(
        *db,
        QStringLiteral(
            "INSERT INTO staff_site_fund_expenses (site_fund_id, expense_date, amount) VALUES (3, '2025-12-01', 250)"));

    db->transaction([&](Transaction &txn) { CoreSchema::createStaffTables(txn); });

    // mid(8) skips the eight columns from id to created_at, at positions 0 to 7. The rest begins
    // with entry_type, which was there before, followed by the five added ones in the order a new
    // file has.
    EXPECT_EQ(columnLayout(*db, QStringLiteral("staff_site_fund_expenses")).mid(8),
              (QStringList{
                  QStringLiteral("entry_type TEXT NOT NULL DEFAULT 'EXPENSE'"),
                  QStringLiteral("purchase_bill_id INTEGER"),
                  QStringLiteral("supplier_payment_id INTEGER"),
                  QStringLiteral("entry_status TEXT NOT NULL DEFAULT 'ACTIVE'"),
                  QStringLiteral("reversed_at TEXT"),
                  QStringLiteral("reversal_reason TEXT NOT NULL DEFAULT ''"),
              }));
    const Row row = db->rawQuery(QStringLiteral("SELECT * FROM staff_site_fund_expenses")).value(0);
    // The old row takes the default of the added column. SQLite requires such a default: a NOT
    // NULL column cannot be added without a value other than NULL.
    EXPECT_EQ(row.value(QStringLiteral("entry_status")).toString(), QStringLiteral("ACTIVE"));
    // purchase_bill_id was added without a default, so it is NULL for the old row and comes back
    // as an invalid QVariant. Old expenses thus cannot collide in the unique index.
    EXPECT_FALSE(row.value(QStringLiteral("purchase_bill_id")).isValid());
    EXPECT_DOUBLE_EQ(row.value(QStringLiteral("amount")).toDouble(), 250.0);
    // The unique index covers a column the older table did not have, so the routine must add the
    // columns before it creates the indexes.
    EXPECT_EQ(indexLayout(*db, QStringLiteral("staff_site_fund_expenses")),
              (QStringList{QStringLiteral("UNIQUE idx_site_fund_purchase_active(purchase_bill_id) PARTIAL"),
                           QStringLiteral("idx_staff_site_fund_expenses_fund(site_fund_id)")}));
    // Finding one staff table already in place must not keep the routine from creating the others.
    EXPECT_TRUE(db->tableExists(QStringLiteral("staff_members")));
}

} // namespace
} // namespace erp
