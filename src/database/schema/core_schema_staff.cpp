/*
 * Creates the tables for staff, attendance, advances, payrolls and site funds from constant lists
 * of SQL text. createStaffTables runs them in three passes: tables with most of their indexes,
 * then the columns added later to site-fund entries, then the indexes on those entries. The passes
 * cannot be swapped, because a column needs its table and the last unique index reads late
 * columns. Each pass tolerates what is already there, so new and existing files take the same
 * path.
 */
#include "database/schema/core_schema.h"

namespace erp {

namespace {

// One column to append to an existing table. Both pointers refer to string literals, which live as
// long as the program, so nothing here is owned or freed.
struct LateColumn {
    const char *name;
    // Type and constraints as they follow the name in SQL. SQLite refuses to add a NOT NULL column
    // without a non-NULL default, so the entries marked NOT NULL carry one and the others stay
    // nullable.
    const char *declaration;
};

// Site-fund entries grew from plain expenses into expense, purchase and
// return entries that can be reversed; appended in this order.
constexpr LateColumn kSiteFundExpenseColumns[] = {
    {"entry_type", "TEXT NOT NULL DEFAULT 'EXPENSE'"},
    {"purchase_bill_id", "INTEGER"},
    {"supplier_payment_id", "INTEGER"},
    {"entry_status", "TEXT NOT NULL DEFAULT 'ACTIVE'"},
    {"reversed_at", "TEXT"},
    {"reversal_reason", "TEXT NOT NULL DEFAULT ''"},
};

// The staff tables and their indexes, in the order they are made; the
// site-fund entries' late columns follow, then the indexes that read them.
constexpr const char *kStaffTables[] = {
    "CREATE TABLE IF NOT EXISTS staff_members ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, "
    "staff_name TEXT NOT NULL, "
    "mobile TEXT NOT NULL DEFAULT '', "
    "role TEXT NOT NULL DEFAULT 'Service Technician', "
    "branch TEXT NOT NULL DEFAULT 'Head Office', "
    "join_date TEXT NOT NULL, "
    "monthly_salary REAL NOT NULL DEFAULT 0, "
    "employment_status TEXT NOT NULL DEFAULT 'ACTIVE', "
    "leave_date TEXT, "
    "notes TEXT NOT NULL DEFAULT '', "
    "created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP, "
    "updated_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP)",
    "CREATE INDEX IF NOT EXISTS idx_staff_members_status ON staff_members(employment_status)",
    "CREATE TABLE IF NOT EXISTS staff_attendance ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, "
    "staff_id INTEGER NOT NULL, "
    "attendance_date TEXT NOT NULL, "
    "status TEXT NOT NULL DEFAULT 'PRESENT', "
    "notes TEXT NOT NULL DEFAULT '', "
    "created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP, "
    "updated_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP, "
    "UNIQUE(staff_id, attendance_date), "
    "FOREIGN KEY(staff_id) REFERENCES staff_members(id))",
    "CREATE INDEX IF NOT EXISTS idx_staff_attendance_date ON staff_attendance(attendance_date)",
    "CREATE TABLE IF NOT EXISTS staff_advances ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, "
    "staff_id INTEGER NOT NULL, "
    "staff_name TEXT NOT NULL DEFAULT '', "
    "branch TEXT NOT NULL DEFAULT 'Head Office', "
    "advance_date TEXT NOT NULL, "
    "amount REAL NOT NULL DEFAULT 0, "
    "balance_amount REAL NOT NULL DEFAULT 0, "
    "payment_mode TEXT NOT NULL DEFAULT 'Cash', "
    "reference_number TEXT NOT NULL DEFAULT '', "
    "notes TEXT NOT NULL DEFAULT '', "
    "advance_status TEXT NOT NULL DEFAULT 'ACTIVE', "
    "created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP, "
    "updated_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP, "
    "FOREIGN KEY(staff_id) REFERENCES staff_members(id))",
    "CREATE INDEX IF NOT EXISTS idx_staff_advances_staff ON staff_advances(staff_id, advance_status)",
    "CREATE TABLE IF NOT EXISTS staff_payrolls ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, "
    "staff_id INTEGER NOT NULL, "
    "staff_name TEXT NOT NULL DEFAULT '', "
    "branch TEXT NOT NULL DEFAULT 'Head Office', "
    "salary_month TEXT NOT NULL, "
    "monthly_salary REAL NOT NULL DEFAULT 0, "
    "calendar_days INTEGER NOT NULL DEFAULT 0, "
    "eligible_days INTEGER NOT NULL DEFAULT 0, "
    "absent_units REAL NOT NULL DEFAULT 0, "
    "base_salary REAL NOT NULL DEFAULT 0, "
    "absence_deduction REAL NOT NULL DEFAULT 0, "
    "salary_after_absence REAL NOT NULL DEFAULT 0, "
    "advance_deduction REAL NOT NULL DEFAULT 0, "
    "net_salary REAL NOT NULL DEFAULT 0, "
    "payment_mode TEXT NOT NULL DEFAULT 'Cash', "
    "paid_date TEXT NOT NULL, "
    "payroll_status TEXT NOT NULL DEFAULT 'PAID', "
    "notes TEXT NOT NULL DEFAULT '', "
    "created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP, "
    "updated_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP, "
    "UNIQUE(staff_id, salary_month), "
    "FOREIGN KEY(staff_id) REFERENCES staff_members(id))",
    "CREATE INDEX IF NOT EXISTS idx_staff_payrolls_month ON staff_payrolls(salary_month, payroll_status)",
    "CREATE TABLE IF NOT EXISTS staff_payroll_advance_links ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, "
    "payroll_id INTEGER NOT NULL, "
    "advance_id INTEGER NOT NULL, "
    "amount REAL NOT NULL DEFAULT 0, "
    "created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP, "
    "FOREIGN KEY(payroll_id) REFERENCES staff_payrolls(id), "
    "FOREIGN KEY(advance_id) REFERENCES staff_advances(id))",
    "CREATE TABLE IF NOT EXISTS staff_site_funds ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, "
    "staff_id INTEGER NOT NULL, "
    "staff_name TEXT NOT NULL DEFAULT '', "
    "branch TEXT NOT NULL DEFAULT 'Head Office', "
    "issue_date TEXT NOT NULL, "
    "site_name TEXT NOT NULL DEFAULT '', "
    "purpose TEXT NOT NULL DEFAULT '', "
    "amount REAL NOT NULL DEFAULT 0, "
    "payment_mode TEXT NOT NULL DEFAULT 'Cash', "
    "reference_number TEXT NOT NULL DEFAULT '', "
    "returned_amount REAL NOT NULL DEFAULT 0, "
    "return_date TEXT, "
    "return_payment_mode TEXT NOT NULL DEFAULT 'Cash', "
    "fund_status TEXT NOT NULL DEFAULT 'OPEN', "
    "notes TEXT NOT NULL DEFAULT '', "
    "created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP, "
    "updated_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP, "
    "FOREIGN KEY(staff_id) REFERENCES staff_members(id))",
    "CREATE INDEX IF NOT EXISTS idx_staff_site_funds_status ON staff_site_funds(staff_id, fund_status)",
    "CREATE TABLE IF NOT EXISTS staff_site_fund_expenses ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, "
    "site_fund_id INTEGER NOT NULL, "
    "expense_date TEXT NOT NULL, "
    "category TEXT NOT NULL DEFAULT 'Other', "
    "description TEXT NOT NULL DEFAULT '', "
    "amount REAL NOT NULL DEFAULT 0, "
    "notes TEXT NOT NULL DEFAULT '', "
    "created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP, "
    "FOREIGN KEY(site_fund_id) REFERENCES staff_site_funds(id))",
};

// Kept apart from kStaffTables because the unique index below uses purchase_bill_id, entry_type
// and entry_status, which the CREATE TABLE text for these entries does not contain. In the first
// pass it would fail on a new file.
constexpr const char *kSiteFundExpenseIndexes[] = {
    "CREATE INDEX IF NOT EXISTS idx_staff_site_fund_expenses_fund ON staff_site_fund_expenses(site_fund_id)",

    // A purchase bill is paid from a site fund at most once while that
    // payment stands; reversed entries no longer count.
    "CREATE UNIQUE INDEX IF NOT EXISTS idx_site_fund_purchase_active ON staff_site_fund_expenses(purchase_bill_id) "
    "WHERE entry_type = 'PURCHASE' AND entry_status = 'ACTIVE' AND purchase_bill_id IS NOT NULL",
};

} // namespace

// A change to a CREATE TABLE text reaches new files only, since IF NOT EXISTS skips tables already
// present. A new column for existing files has to go through addColumnIfMissing, as the site-fund
// entries do.
void CoreSchema::createStaffTables(SqlExecutor &db)
{
    // The list puts parents before children: members first, payrolls and advances before the links
    // between them, funds before their entries. Its UNIQUE keys allow one attendance row per
    // person and day and one payroll per person and month, so a second payroll for the same month
    // is rejected whatever the payroll_status of the first.
    for (const char *statement : kStaffTables)
        db.execute(QString::fromUtf8(statement));
    // Runs for new files too, so these columns have one definition and the same order everywhere.
    // Rows written before the columns existed read as entry_type 'EXPENSE' and entry_status
    // 'ACTIVE', which keeps them outside the purchase index.
    for (const LateColumn &column : kSiteFundExpenseColumns) {
        addColumnIfMissing(db, QStringLiteral("staff_site_fund_expenses"), QLatin1String(column.name),
                           QLatin1String(column.declaration));
    }
    // With bill 7 on an ACTIVE PURCHASE entry, inserting another such entry for bill 7 fails. Once
    // the first entry's status is no longer 'ACTIVE' it leaves the index and a new payment is
    // accepted. Expense entries and rows without a bill are never compared. Creating the index
    // fails if the file already holds two matching entries for one bill.
    for (const char *statement : kSiteFundExpenseIndexes)
        db.execute(QString::fromUtf8(statement));
}

} // namespace erp
