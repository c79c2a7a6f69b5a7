/*
 * Runs the CoreSchema routines for accounts, loans and monthly requirements on a temporary
 * database and compares the resulting tables with exact expected layouts. The probe helpers turn
 * columns, indexes and foreign keys into strings, so a change of order, type, nullability or
 * default fails a test. Inserts then show that the keys really refuse duplicates. The routines are
 * also run a second time and over hand-made older tables, because they must keep existing rows and
 * append the columns that those tables lack.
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

// The fixture opens an empty schema and leaves the choice of routines to each test, so a test can
// create older tables first or run a single routine on its own.
class AccountsTablesTest : public ::testing::Test {
protected:
    // Runs before each test, so rows and tables made by one test are not seen by another.
    void SetUp() override { db = test::openTempDatabase(); }

    // Runs the three routines in separate transactions, each committed before the next begins. It
    // has to be callable repeatedly on the same database, which two of the tests depend on.
    void createAll()
    {
        db->transaction([&](Transaction &txn) { CoreSchema::createAccountsTables(txn); });
        db->transaction([&](Transaction &txn) { CoreSchema::createLoanTables(txn); });
        db->transaction([&](Transaction &txn) { CoreSchema::createMonthlyRequirementTables(txn); });
    }

    // Owned by the fixture, so the database object is destroyed together with the test that used
    // it.
    std::unique_ptr<Database> db;
};

// Only the accounts routine runs here, which shows that it does not need the loan or monthly
// requirement tables to exist.
TEST_F(AccountsTablesTest, AccountsRoutineBringsTheJournalExpensesAndOpeningBalances)
{
    db->transaction([&](Transaction &txn) { CoreSchema::createAccountsTables(txn); });

    EXPECT_TRUE(db->tableExists(QStringLiteral("account_journal")));
    // The whole list is compared, so column order matters too. A column added to the schema has to
    // be added here at the same position.
    EXPECT_EQ(columnLayout(*db, QStringLiteral("expenses")),
              (QStringList{
                  QStringLiteral("id INTEGER PK"),
                  QStringLiteral("expense_date TEXT NOT NULL"),
                  QStringLiteral("branch TEXT NOT NULL DEFAULT 'Head Office'"),
                  QStringLiteral("category TEXT NOT NULL DEFAULT 'Other'"),
                  QStringLiteral("description TEXT NOT NULL DEFAULT ''"),
                  QStringLiteral("amount REAL NOT NULL DEFAULT 0"),
                  QStringLiteral("payment_mode TEXT NOT NULL DEFAULT 'Cash'"),
                  QStringLiteral("reference_number TEXT NOT NULL DEFAULT ''"),
                  QStringLiteral("notes TEXT NOT NULL DEFAULT ''"),
                  QStringLiteral("expense_status TEXT NOT NULL DEFAULT 'ACTIVE'"),
                  QStringLiteral("created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP"),
                  QStringLiteral("updated_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP"),
              }));
    EXPECT_EQ(
        indexLayout(*db, QStringLiteral("expenses")),
        (QStringList{QStringLiteral("idx_expenses_branch(branch)"), QStringLiteral("idx_expenses_date(expense_date)"),
                     QStringLiteral("idx_expenses_status(expense_status)")}));
    // With AUTOINCREMENT, SQLite does not hand out the id of a deleted row again, so an old
    // reference to an expense cannot end up pointing to a newer one.
    EXPECT_TRUE(test::isAutoincrement(*db, QStringLiteral("expenses")));

    // This table has no numeric id. Each branch has one row holding its cash and digital opening
    // figures.
    EXPECT_EQ(columnLayout(*db, QStringLiteral("account_opening_balances")),
              (QStringList{
                  QStringLiteral("branch TEXT PK"),
                  QStringLiteral("cash_opening REAL NOT NULL DEFAULT 0"),
                  QStringLiteral("digital_opening REAL NOT NULL DEFAULT 0"),
                  QStringLiteral("updated_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP"),
              }));
    // The branch text is the key: a second row for one branch is refused.
    const QString opening = QStringLiteral("INSERT INTO account_opening_balances (branch, cash_opening) VALUES (?, ?)");
    erp::test::execute(*db, opening, {QStringLiteral("Head Office"), 1500.0});
    // The amount differs from the first insert, yet the row is refused: only the branch decides. A
    // changed opening balance therefore has to be an update, not a second insert.
    EXPECT_THROW(erp::test::execute(*db, opening, {QStringLiteral("Head Office"), 10.0}), DatabaseError);
    erp::test::execute(*db, opening, {QStringLiteral("Madurai"), 10.0});
}

// The disbursement columns come after updated_at even in a new table. SQLite can add a column only
// at the end, so this order keeps them last in both new and upgraded tables.
TEST_F(AccountsTablesTest, NewLoansTableEndsWithTheDisbursementColumns)
{
    db->transaction([&](Transaction &txn) { CoreSchema::createLoanTables(txn); });

    // next_emi_date is the only column besides the id without NOT NULL, so a loan can be stored
    // with no next instalment date. Name, lender and loan date have no default and must be given
    // on insert.
    EXPECT_EQ(columnLayout(*db, QStringLiteral("loans")),
              (QStringList{
                  QStringLiteral("id INTEGER PK"),
                  QStringLiteral("loan_name TEXT NOT NULL"),
                  QStringLiteral("lender_name TEXT NOT NULL"),
                  QStringLiteral("account_number TEXT NOT NULL DEFAULT ''"),
                  QStringLiteral("branch TEXT NOT NULL DEFAULT 'Head Office'"),
                  QStringLiteral("loan_date TEXT NOT NULL"),
                  QStringLiteral("total_principal REAL NOT NULL DEFAULT 0"),
                  QStringLiteral("opening_principal_paid REAL NOT NULL DEFAULT 0"),
                  QStringLiteral("opening_paid_emi_count INTEGER NOT NULL DEFAULT 0"),
                  QStringLiteral("interest_rate REAL NOT NULL DEFAULT 0"),
                  QStringLiteral("interest_type TEXT NOT NULL DEFAULT ''"),
                  QStringLiteral("tenure_months INTEGER NOT NULL DEFAULT 0"),
                  QStringLiteral("emi_amount REAL NOT NULL DEFAULT 0"),
                  QStringLiteral("next_emi_date TEXT"),
                  QStringLiteral("loan_status TEXT NOT NULL DEFAULT 'ACTIVE'"),
                  QStringLiteral("notes TEXT NOT NULL DEFAULT ''"),
                  QStringLiteral("created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP"),
                  QStringLiteral("updated_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP"),
                  QStringLiteral("disbursement_type TEXT NOT NULL DEFAULT 'EXISTING'"),
                  QStringLiteral("disbursement_amount REAL NOT NULL DEFAULT 0"),
                  QStringLiteral("disbursement_mode TEXT NOT NULL DEFAULT ''"),
              }));
    EXPECT_EQ(indexLayout(*db, QStringLiteral("loans")),
              QStringList{QStringLiteral("idx_loans_status(loan_status, branch)")});

    // A payment is cancelled by status, with a nullable time and a reason, so the row can stay in
    // the table. The type defaults to a part payment when none is given.
    EXPECT_EQ(columnLayout(*db, QStringLiteral("loan_payments")),
              (QStringList{
                  QStringLiteral("id INTEGER PK"),
                  QStringLiteral("loan_id INTEGER NOT NULL"),
                  QStringLiteral("payment_date TEXT NOT NULL"),
                  QStringLiteral("payment_type TEXT NOT NULL DEFAULT 'PART PAYMENT'"),
                  QStringLiteral("principal_amount REAL NOT NULL DEFAULT 0"),
                  QStringLiteral("interest_amount REAL NOT NULL DEFAULT 0"),
                  QStringLiteral("total_amount REAL NOT NULL DEFAULT 0"),
                  QStringLiteral("payment_mode TEXT NOT NULL DEFAULT 'Cash'"),
                  QStringLiteral("reference_number TEXT NOT NULL DEFAULT ''"),
                  QStringLiteral("notes TEXT NOT NULL DEFAULT ''"),
                  QStringLiteral("payment_status TEXT NOT NULL DEFAULT 'ACTIVE'"),
                  QStringLiteral("cancelled_at TEXT"),
                  QStringLiteral("cancellation_reason TEXT NOT NULL DEFAULT ''"),
                  QStringLiteral("created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP"),
              }));
    // The index starts with loan_id, then status and date, which suits looking up one loan's
    // payments of a given status in date order.
    EXPECT_EQ(indexLayout(*db, QStringLiteral("loan_payments")),
              QStringList{QStringLiteral("idx_loan_payments_loan(loan_id, payment_status, payment_date)")});
    // NO ACTION means that deleting a loan does not delete its payments; where SQLite enforces
    // foreign keys, such a delete is refused while payments exist.
    EXPECT_EQ(foreignKeys(*db, QStringLiteral("loan_payments")),
              QStringList{QStringLiteral("loan_id -> loans(id) ON DELETE NO ACTION")});
    EXPECT_TRUE(test::isAutoincrement(*db, QStringLiteral("loans")));
    EXPECT_TRUE(test::isAutoincrement(*db, QStringLiteral("loan_payments")));
}

// The key is the pair of month and branch, so either value may repeat as long as the other one
// differs.
TEST_F(AccountsTablesTest, OnePlanPerMonthAndBranch)
{
    db->transaction([&](Transaction &txn) { CoreSchema::createMonthlyRequirementTables(txn); });

    EXPECT_EQ(columnLayout(*db, QStringLiteral("monthly_requirement_plans")),
              (QStringList{
                  QStringLiteral("id INTEGER PK"),
                  QStringLiteral("month_key TEXT NOT NULL"),
                  QStringLiteral("branch TEXT NOT NULL DEFAULT 'Head Office'"),
                  QStringLiteral("rent_amount REAL NOT NULL DEFAULT 0"),
                  QStringLiteral("eb_bill_amount REAL NOT NULL DEFAULT 0"),
                  QStringLiteral("mobile_bill_amount REAL NOT NULL DEFAULT 0"),
                  QStringLiteral("internet_bill_amount REAL NOT NULL DEFAULT 0"),
                  QStringLiteral("notes TEXT NOT NULL DEFAULT ''"),
                  QStringLiteral("created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP"),
                  QStringLiteral("updated_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP"),
              }));
    // Two entries over the same columns are expected: the unnamed UNIQUE constraint, which refuses
    // duplicates, and a separate named index.
    EXPECT_EQ(indexLayout(*db, QStringLiteral("monthly_requirement_plans")),
              (QStringList{QStringLiteral("UNIQUE(month_key, branch)"),
                           QStringLiteral("idx_monthly_requirement_month_branch(month_key, branch)")}));

    // The rent is fixed at 12000 in the statement, so the inserts differ only in the key columns.
    const QString plan = QStringLiteral("INSERT INTO monthly_requirement_plans (month_key, branch, rent_amount) "
                                        "VALUES (?, ?, 12000)");
    erp::test::execute(*db, plan, {QStringLiteral("2026-04"), QStringLiteral("Head Office")});
    // An exact repeat of month and branch is refused; the next two inserts change one part of the
    // key each and go through.
    EXPECT_THROW(erp::test::execute(*db, plan, {QStringLiteral("2026-04"), QStringLiteral("Head Office")}),
                 DatabaseError);
    erp::test::execute(*db, plan, {QStringLiteral("2026-04"), QStringLiteral("Madurai")});
    erp::test::execute(*db, plan, {QStringLiteral("2026-05"), QStringLiteral("Head Office")});
    // The branch default counts for the key too.
    EXPECT_THROW(
        erp::test::execute(*db, QStringLiteral("INSERT INTO monthly_requirement_plans (month_key) VALUES ('2026-05')")),
        DatabaseError);
    // Three of the five inserts remain: April for both branches and May for the head office. The
    // refused ones left nothing behind.
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM monthly_requirement_plans")).toInt(), 3);
}

// The second run must neither fail on existing tables nor rebuild them. The snapshot guards the
// schema, and the row counts would reveal a table that had been dropped and created again with the
// same layout.
TEST_F(AccountsTablesTest, RunningTwiceChangesNothing)
{
    createAll();
    // Only the columns without a default are needed for a valid row; the amount is given as well.
    erp::test::execute(*db, QStringLiteral("INSERT INTO expenses (expense_date, amount) VALUES ('2026-04-01', 90)"));
    erp::test::execute(
        *db,
        QStringLiteral("INSERT INTO loans (loan_name, lender_name, loan_date) VALUES ('Van', 'Bank', '2026-01-05')"));
    // Taken after the inserts, so that the second createAll() is the only step between the two
    // snapshots.
    const QStringList before = schemaSnapshot(*db);

    createAll();

    EXPECT_EQ(schemaSnapshot(*db), before);
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM expenses")).toInt(), 1);
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM loans")).toInt(), 1);
}

// Builds smaller tables by hand, with a row in each, to stand for databases created before some
// columns existed. The routines must add those columns without losing the rows.
TEST_F(AccountsTablesTest, OlderExpensesAndLoansReceiveTheirLateColumnsAtTheEnd)
{
    // Five columns, without expense_status. The index on that column can be created only once the
    // column has been added, so the routine has to alter the table before it creates its indexes.
    erp::test::execute(
        *db, QStringLiteral("CREATE TABLE expenses (id INTEGER PRIMARY KEY AUTOINCREMENT, expense_date TEXT NOT NULL, "
                            "branch TEXT NOT NULL DEFAULT 'Head Office', amount REAL NOT NULL DEFAULT 0, "
                            "created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP)"));
    erp::test::execute(*db, QStringLiteral("INSERT INTO expenses (expense_date, amount) VALUES ('2025-06-01', 75.5)"));
    // A loans table from before opening EMI counts and disbursements.
    erp::test::execute(
        *db,
        QStringLiteral("CREATE TABLE loans (id INTEGER PRIMARY KEY AUTOINCREMENT, loan_name TEXT NOT NULL, "
                       "lender_name TEXT NOT NULL, loan_date TEXT NOT NULL, total_principal REAL NOT NULL DEFAULT 0, "
                       "loan_status TEXT NOT NULL DEFAULT 'ACTIVE', branch TEXT NOT NULL DEFAULT 'Head Office', "
                       "updated_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP)"));
    erp::test::execute(*db, QStringLiteral("INSERT INTO loans (loan_name, lender_name, loan_date, total_principal) "
                                           "VALUES ('Shop', 'Bank', '2024-02-01', 500000)"));

    createAll();

    const QStringList expenses = columnLayout(*db, QStringLiteral("expenses"));
    // The new column stands after created_at, whereas a new table has it before the timestamps.
    // Code reading these tables must therefore go by column name, not by position.
    EXPECT_EQ(expenses.last(), QStringLiteral("expense_status TEXT NOT NULL DEFAULT 'ACTIVE'"));
    // Five old columns plus one: nothing besides expense_status is added.
    EXPECT_EQ(expenses.size(), 6);
    // The row was inserted before the column existed and now reads the column's default, so old
    // expenses count as active.
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT expense_status FROM expenses")).toString(), QStringLiteral("ACTIVE"));
    EXPECT_EQ(indexLayout(*db, QStringLiteral("expenses")).size(), 3);

    // Skips the eight original columns and compares all that follow. Exactly four are appended, so
    // a column such as emi_amount, also absent from the old table, is not among those added.
    EXPECT_EQ(columnLayout(*db, QStringLiteral("loans")).mid(8),
              (QStringList{
                  QStringLiteral("opening_paid_emi_count INTEGER NOT NULL DEFAULT 0"),
                  QStringLiteral("disbursement_type TEXT NOT NULL DEFAULT 'EXISTING'"),
                  QStringLiteral("disbursement_amount REAL NOT NULL DEFAULT 0"),
                  QStringLiteral("disbursement_mode TEXT NOT NULL DEFAULT ''"),
              }));
    // The old loan takes the defaults of the new columns, a count of 0 and the type EXISTING,
    // while its principal of 500000 is unchanged.
    const Row loan = db->rawQuery(QStringLiteral("SELECT * FROM loans")).value(0);
    EXPECT_EQ(loan.value(QStringLiteral("opening_paid_emi_count")).toLongLong(), 0);
    EXPECT_EQ(loan.value(QStringLiteral("disbursement_type")).toString(), QStringLiteral("EXISTING"));
    EXPECT_DOUBLE_EQ(loan.value(QStringLiteral("total_principal")).toDouble(), 500000.0);
    EXPECT_EQ(indexLayout(*db, QStringLiteral("loans")),
              QStringList{QStringLiteral("idx_loans_status(loan_status, branch)")});
}

} // namespace
} // namespace erp
