/*
 * Creates the tables for the company's own profile and for its branches, along with the index that
 * keeps branch names distinct. It only lays out the tables and inserts no rows, so a new file
 * starts with both empty.
 */
#include "database/schema/core_schema.h"

namespace erp {

// Code that reads the profile has to cope with no row at all as well as with a row whose
// setup_complete is still 0. The text columns default to '', so a partly filled profile can be
// saved without NULLs.
void CoreSchema::createCompanyProfileTables(SqlExecutor &db)
{
    // A single profile row: the CHECK keeps it at id 1.
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS company_profile ("
                              "id INTEGER PRIMARY KEY CHECK (id = 1), "
                              "business_name TEXT NOT NULL DEFAULT '', "
                              "address_line1 TEXT NOT NULL DEFAULT '', "
                              "address_line2 TEXT NOT NULL DEFAULT '', "
                              "city TEXT NOT NULL DEFAULT '', "
                              "district TEXT NOT NULL DEFAULT '', "
                              "state TEXT NOT NULL DEFAULT '', "
                              "pin_code TEXT NOT NULL DEFAULT '', "
                              "contact_person TEXT NOT NULL DEFAULT '', "
                              "phone TEXT NOT NULL DEFAULT '', "
                              "alternate_phone TEXT NOT NULL DEFAULT '', "
                              "email TEXT NOT NULL DEFAULT '', "
                              "gstin TEXT NOT NULL DEFAULT '', "
                              "pan TEXT NOT NULL DEFAULT '', "
                              "logo_path TEXT NOT NULL DEFAULT '', "
                              "setup_complete INTEGER NOT NULL DEFAULT 0, "
                              "created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP, "
                              "updated_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP)"));

    // The table itself accepts any branch_name but NULL; the index below does the comparing. '
    // North ' and 'NORTH' both become 'north' there, so the second is rejected. SQLite's own LOWER
    // folds only ASCII letters. If a file already holds two such names, creating the index fails.
    // Nothing here limits is_head_office to one branch, so code that sets it has to see to that. A
    // new branch is active unless the insert says otherwise.
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS company_branches ("
                              "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                              "branch_name TEXT NOT NULL, "
                              "address_line1 TEXT NOT NULL DEFAULT '', "
                              "address_line2 TEXT NOT NULL DEFAULT '', "
                              "city TEXT NOT NULL DEFAULT '', "
                              "district TEXT NOT NULL DEFAULT '', "
                              "state TEXT NOT NULL DEFAULT '', "
                              "pin_code TEXT NOT NULL DEFAULT '', "
                              "contact_number TEXT NOT NULL DEFAULT '', "
                              "gstin TEXT NOT NULL DEFAULT '', "
                              "is_head_office INTEGER NOT NULL DEFAULT 0, "
                              "is_active INTEGER NOT NULL DEFAULT 1, "
                              "created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP, "
                              "updated_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP)"));
    // Branch names are unique whatever their letter case and surrounding blanks.
    db.execute(QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS idx_company_branches_name_nocase "
                              "ON company_branches(LOWER(TRIM(branch_name)))"));
}

} // namespace erp
