/*
 * Builds the tables for expenses, opening balances, loans, monthly plans and the cash and bank
 * journal. The routines keep no state and work on the executor they are given. Where a table has
 * late columns, the order is table, then columns, then the indexes that may name those columns.
 * The wide expense index has its own routine, which first checks that the table is ready for it.
 */
#include "database/schema/core_schema.h"

namespace erp {

void CoreSchema::createAccountsTables(SqlExecutor &db)
{
    // The journal has its own routine so that it can also be created alone; it does not depend on
    // the tables below.
    createAccountJournalTable(db);

    // IF NOT EXISTS leaves a table that is already there as it is. A column added only to this
    // text reaches new files but not existing ones, so it also needs an addColumnIfMissing call
    // like the one for expense_status. The updated_at default applies on insert only; an UPDATE
    // has to set the column itself.
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS expenses ("
                              "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                              "expense_date TEXT NOT NULL, "
                              "branch TEXT NOT NULL DEFAULT 'Head Office', "
                              "category TEXT NOT NULL DEFAULT 'Other', "
                              "description TEXT NOT NULL DEFAULT '', "
                              "amount REAL NOT NULL DEFAULT 0, "
                              "payment_mode TEXT NOT NULL DEFAULT 'Cash', "
                              "reference_number TEXT NOT NULL DEFAULT '', "
                              "notes TEXT NOT NULL DEFAULT '', "
                              "expense_status TEXT NOT NULL DEFAULT 'ACTIVE', "
                              "created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP, "
                              "updated_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP)"));
    // Expenses of older files could not yet be cancelled.
    addColumnIfMissing(db, QStringLiteral("expenses"), QStringLiteral("expense_status"),
                       QStringLiteral("TEXT NOT NULL DEFAULT 'ACTIVE'"));
    db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_expenses_date ON expenses(expense_date)"));
    db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_expenses_branch ON expenses(branch)"));
    // Has to follow the expense_status step above: on an older table without that column SQLite
    // would refuse the index.
    db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_expenses_status ON expenses(expense_status)"));

    // The branch name is the key, so a branch has one row holding both its cash and its digital
    // opening amount. A second plain insert for the same branch is a conflict, and a changed
    // opening has to be an update.
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS account_opening_balances ("
                              "branch TEXT PRIMARY KEY, "
                              "cash_opening REAL NOT NULL DEFAULT 0, "
                              "digital_opening REAL NOT NULL DEFAULT 0, "
                              "updated_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP)"));
}

void CoreSchema::createLoanTables(SqlExecutor &db)
{
    // The opening columns hold what was already repaid when the loan was entered, apart from the
    // rows in loan_payments. next_emi_date may be NULL, so readers have to allow for a loan
    // without one.
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS loans ("
                              "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                              "loan_name TEXT NOT NULL, "
                              "lender_name TEXT NOT NULL, "
                              "account_number TEXT NOT NULL DEFAULT '', "
                              "branch TEXT NOT NULL DEFAULT 'Head Office', "
                              "loan_date TEXT NOT NULL, "
                              "total_principal REAL NOT NULL DEFAULT 0, "
                              "opening_principal_paid REAL NOT NULL DEFAULT 0, "
                              "opening_paid_emi_count INTEGER NOT NULL DEFAULT 0, "
                              "interest_rate REAL NOT NULL DEFAULT 0, "
                              "interest_type TEXT NOT NULL DEFAULT '', "
                              "tenure_months INTEGER NOT NULL DEFAULT 0, "
                              "emi_amount REAL NOT NULL DEFAULT 0, "
                              "next_emi_date TEXT, "
                              "loan_status TEXT NOT NULL DEFAULT 'ACTIVE', "
                              "notes TEXT NOT NULL DEFAULT '', "
                              "created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP, "
                              "updated_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP)"));
    // Columns that later versions appended; a new file gets the last three
    // after updated_at.
    const QString loans = QStringLiteral("loans");
    // Already part of the CREATE above, so on a new file this finds the column and does nothing.
    // Only an older loans table gains it here, with 0 in its existing rows.
    addColumnIfMissing(db, loans, QStringLiteral("opening_paid_emi_count"),
                       QStringLiteral("INTEGER NOT NULL DEFAULT 0"));
    // Existing loans read as 'EXISTING' once the column is added. SQLite accepts a NOT NULL column
    // in ALTER TABLE only with a non-null default, so the default cannot be dropped from these
    // declarations.
    addColumnIfMissing(db, loans, QStringLiteral("disbursement_type"),
                       QStringLiteral("TEXT NOT NULL DEFAULT 'EXISTING'"));
    addColumnIfMissing(db, loans, QStringLiteral("disbursement_amount"), QStringLiteral("REAL NOT NULL DEFAULT 0"));
    addColumnIfMissing(db, loans, QStringLiteral("disbursement_mode"), QStringLiteral("TEXT NOT NULL DEFAULT ''"));
    // Status leads, so the index serves a search by status or by status and branch, but not one by
    // branch alone.
    db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_loans_status ON loans(loan_status, branch)"));

    // A payment can be cancelled in place through payment_status, cancelled_at and
    // cancellation_reason, so sums over this table have to look at the status. The foreign key has
    // no delete action: where SQLite enforces foreign keys, a loan with payments cannot be
    // deleted.
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS loan_payments ("
                              "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                              "loan_id INTEGER NOT NULL, "
                              "payment_date TEXT NOT NULL, "
                              "payment_type TEXT NOT NULL DEFAULT 'PART PAYMENT', "
                              "principal_amount REAL NOT NULL DEFAULT 0, "
                              "interest_amount REAL NOT NULL DEFAULT 0, "
                              "total_amount REAL NOT NULL DEFAULT 0, "
                              "payment_mode TEXT NOT NULL DEFAULT 'Cash', "
                              "reference_number TEXT NOT NULL DEFAULT '', "
                              "notes TEXT NOT NULL DEFAULT '', "
                              "payment_status TEXT NOT NULL DEFAULT 'ACTIVE', "
                              "cancelled_at TEXT, "
                              "cancellation_reason TEXT NOT NULL DEFAULT '', "
                              "created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP, "
                              "FOREIGN KEY(loan_id) REFERENCES loans(id))"));
    // For one loan and one status the entries already lie in payment_date order, so such a list
    // needs no separate sort.
    db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_loan_payments_loan "
                              "ON loan_payments(loan_id, payment_status, payment_date)"));
}

void CoreSchema::createMonthlyRequirementTables(SqlExecutor &db)
{
    // UNIQUE allows one plan for each pair of month_key and branch. Two branches can both plan the
    // same month, but a second plan for the same branch and month is rejected and has to be
    // written as an update.
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS monthly_requirement_plans ("
                              "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                              "month_key TEXT NOT NULL, "
                              "branch TEXT NOT NULL DEFAULT 'Head Office', "
                              "rent_amount REAL NOT NULL DEFAULT 0, "
                              "eb_bill_amount REAL NOT NULL DEFAULT 0, "
                              "mobile_bill_amount REAL NOT NULL DEFAULT 0, "
                              "internet_bill_amount REAL NOT NULL DEFAULT 0, "
                              "notes TEXT NOT NULL DEFAULT '', "
                              "created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP, "
                              "updated_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP, "
                              "UNIQUE(month_key, branch))"));
    db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_monthly_requirement_month_branch "
                              "ON monthly_requirement_plans(month_key, branch)"));
}

void CoreSchema::createAccountJournalTable(SqlExecutor &db)
{
    // Amounts are whole cents, which add up exactly, unlike the REAL amounts of the other tables
    // here; code that combines the two has to convert. Apart from id no column has a default, so
    // an insert must supply them all, created_at included. The CHECK turns away a reason made only
    // of spaces: '   ' trims to length 0.
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS account_journal ("
                              "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                              "entry_date TEXT NOT NULL, "
                              "branch TEXT NOT NULL, "
                              "kind TEXT NOT NULL, "
                              "cash_cents INTEGER NOT NULL, "
                              "bank_cents INTEGER NOT NULL, "
                              "reason TEXT NOT NULL CHECK(length(trim(reason)) > 0), "
                              "entered_by TEXT NOT NULL, "
                              "created_at TEXT NOT NULL)"));
}

void CoreSchema::ensureExpenseHistoryIndex(SqlExecutor &db)
{
    // A missing expenses table gives an empty list, so the loop returns at its first name and
    // nothing is created or reported.
    const QStringList columns = db.tableColumns(QStringLiteral("expenses"));
    // These are the same five columns the index below names. A column added to the index must be
    // added here too, or the CREATE INDEX fails on a table that lacks it.
    for (const char *needed : {"category", "branch", "expense_date", "expense_status", "amount"}) {
        if (!columns.contains(QLatin1String(needed)))
            return;
    }
    // Category comes first, so the index suits reads that fix or group by category and then narrow
    // by branch and date. The amount is last because it is only carried along to be summed, which
    // spares a visit to the table row.
    db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_expenses_history "
                              "ON expenses(category, branch, expense_date, expense_status, amount)"));
}

} // namespace erp
