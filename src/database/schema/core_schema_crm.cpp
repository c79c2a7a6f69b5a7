/*
 * Builds the lead side of the SQLite schema: leads, their status, follow-up, site visit and
 * conversion records, and the indexes on them. The statements use IF NOT EXISTS, so a repeated run
 * leaves existing tables and indexes alone, and columns missing from older tables are added
 * separately. ensureCrmTables is the full pass and starts with crm_leads, since the child tables
 * refer to it. The site visit and conversion history tables can also be created on their own
 * through CoreSchema members, and ensureCrmLeadIndexes adds further indexes to a crm_leads table
 * that must already exist.
 */
#include "database/schema/core_schema.h"

namespace erp {

namespace {

// crm_lead_conversion_history is created in two places (the open-time pass
// and the upgrade of older files); the pieces are kept apart so that the
// open-time pass can add the late status column between table and index.
void createConversionHistoryTableOnly(SqlExecutor &db)
{
    // On a file that already has this table the statement does nothing, even if the columns
    // differ. That is why conversion_status is declared here and again in ensureCrmTables; keep
    // both definitions the same, or new and upgraded files will drift apart.
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS crm_lead_conversion_history ("
                              "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                              "lead_id INTEGER NOT NULL, "
                              "lead_number TEXT NOT NULL DEFAULT '', "
                              "conversion_type TEXT NOT NULL DEFAULT '', "
                              "reference_number TEXT NOT NULL DEFAULT '', "
                              "converted_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP, "
                              "converted_by TEXT NOT NULL DEFAULT '', "
                              "conversion_status TEXT NOT NULL DEFAULT 'ACTIVE', "
                              "notes TEXT NOT NULL DEFAULT '', "
                              "FOREIGN KEY(lead_id) REFERENCES crm_leads(id) ON DELETE CASCADE)"));
}

// Fails if the table does not exist yet, so both callers create the table first. With lead_id
// leading and converted_at second, one lead's conversions can be read in time order without a
// sort.
void createConversionHistoryIndex(SqlExecutor &db)
{
    db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_crm_lead_conversion_history_lead "
                              "ON crm_lead_conversion_history(lead_id, converted_at)"));
}

void createLeadsTable(SqlExecutor &db)
{
    // customer_id and quotation_id may be NULL and carry no foreign key, so SQLite neither checks
    // them nor clears them when the customer or quotation goes away. The updated_at default
    // applies on insert alone; an UPDATE has to set the column itself.
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS crm_leads ("
                              "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                              "lead_number TEXT NOT NULL UNIQUE, "
                              "name TEXT NOT NULL, "
                              "mobile TEXT NOT NULL DEFAULT '', "
                              "whatsapp TEXT NOT NULL DEFAULT '', "
                              "address TEXT NOT NULL DEFAULT '', "
                              "requirement TEXT NOT NULL DEFAULT '', "
                              "department TEXT NOT NULL DEFAULT 'CCTV', "
                              "lead_source TEXT NOT NULL DEFAULT 'Walk-in', "
                              "lead_source_detail TEXT NOT NULL DEFAULT '', "
                              "expected_value REAL NOT NULL DEFAULT 0, "
                              "assigned_to TEXT NOT NULL DEFAULT '', "
                              "priority TEXT NOT NULL DEFAULT 'Normal', "
                              "temperature TEXT NOT NULL DEFAULT 'WARM', "
                              "next_follow_up TEXT NOT NULL DEFAULT '', "
                              "next_action TEXT NOT NULL DEFAULT '', "
                              "status TEXT NOT NULL DEFAULT 'New', "
                              "lost_reason TEXT NOT NULL DEFAULT '', "
                              "notes TEXT NOT NULL DEFAULT '', "
                              "customer_id INTEGER, "
                              "quotation_id INTEGER, "
                              "created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP, "
                              "updated_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP)"));
}

void createStatusHistoryTable(SqlExecutor &db)
{
    // Rows disappear with their lead through ON DELETE CASCADE, which SQLite honours only on
    // connections where foreign key enforcement is switched on. lead_number is a plain copy beside
    // lead_id, and nothing in the schema keeps it in step with crm_leads.
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS crm_lead_status_history ("
                              "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                              "lead_id INTEGER NOT NULL, "
                              "lead_number TEXT NOT NULL DEFAULT '', "
                              "old_status TEXT NOT NULL DEFAULT '', "
                              "new_status TEXT NOT NULL DEFAULT '', "
                              "changed_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP, "
                              "changed_by TEXT NOT NULL DEFAULT '', "
                              "notes TEXT NOT NULL DEFAULT '', "
                              "FOREIGN KEY(lead_id) REFERENCES crm_leads(id) ON DELETE CASCADE)"));
}

void createFollowupsTable(SqlExecutor &db)
{
    // completed_at has neither NOT NULL nor a default, so it stays NULL until a completion time is
    // written, while completion_note starts as text. Queries on the two need different tests.
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS crm_lead_followups ("
                              "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                              "lead_id INTEGER NOT NULL, "
                              "lead_number TEXT NOT NULL DEFAULT '', "
                              "follow_up_date TEXT NOT NULL DEFAULT '', "
                              "note TEXT NOT NULL DEFAULT '', "
                              "next_follow_up_date TEXT NOT NULL DEFAULT '', "
                              "created_by TEXT NOT NULL DEFAULT '', "
                              "created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP, "
                              "status TEXT NOT NULL DEFAULT 'Pending', "
                              "completed_at TEXT, "
                              "completion_note TEXT NOT NULL DEFAULT '', "
                              "FOREIGN KEY(lead_id) REFERENCES crm_leads(id) ON DELETE CASCADE)"));
}

} // namespace

// Each table is created before its late columns are added, and an index comes after the columns it
// names. A new column for existing files needs both the CREATE text and an addColumnIfMissing
// call, because CREATE TABLE IF NOT EXISTS never alters a table.
void CoreSchema::ensureCrmTables(SqlExecutor &db)
{
    createLeadsTable(db);
    // Leads tables of older files predate these columns.
    addColumnIfMissing(db, QStringLiteral("crm_leads"), QStringLiteral("lead_source_detail"),
                       QStringLiteral("TEXT NOT NULL DEFAULT ''"));
    // SQLite accepts a NOT NULL column in ALTER TABLE only with a non-NULL default. Existing leads
    // therefore read as WARM, the same value a new lead gets.
    addColumnIfMissing(db, QStringLiteral("crm_leads"), QStringLiteral("temperature"),
                       QStringLiteral("TEXT NOT NULL DEFAULT 'WARM'"));
    addColumnIfMissing(db, QStringLiteral("crm_leads"), QStringLiteral("next_action"),
                       QStringLiteral("TEXT NOT NULL DEFAULT ''"));
    db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_crm_leads_status ON crm_leads(status)"));
    db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_crm_leads_mobile ON crm_leads(mobile)"));

    // Its index is created at the end of this method, so the table call has to stay above that.
    createStatusHistoryTable(db);

    createFollowupsTable(db);
    db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_crm_lead_followups_lead "
                              "ON crm_lead_followups(lead_id, follow_up_date)"));

    // Creates its own index as well, unlike the local helpers used around it.
    createCrmLeadSiteVisitsTable(db);

    createConversionHistoryTableOnly(db);
    // Does nothing on a new file, where the CREATE above already supplied the column. On an older
    // table the existing conversions become ACTIVE.
    addColumnIfMissing(db, QStringLiteral("crm_lead_conversion_history"), QStringLiteral("conversion_status"),
                       QStringLiteral("TEXT NOT NULL DEFAULT 'ACTIVE'"));
    createConversionHistoryIndex(db);

    db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_crm_lead_status_history_lead "
                              "ON crm_lead_status_history(lead_id, changed_at)"));
}

void CoreSchema::createCrmLeadSiteVisitsTable(SqlExecutor &db)
{
    // visit_date and visit_time are separate text columns, and the index below covers the date
    // alone, so visits on the same day have no guaranteed order by time. The estimate and address
    // belong to the visit and are not linked to the lead's own expected_value and address.
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS crm_lead_site_visits ("
                              "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                              "lead_id INTEGER NOT NULL, "
                              "lead_number TEXT NOT NULL DEFAULT '', "
                              "customer_name TEXT NOT NULL DEFAULT '', "
                              "visit_date TEXT NOT NULL DEFAULT '', "
                              "visit_time TEXT NOT NULL DEFAULT '', "
                              "assigned_to TEXT NOT NULL DEFAULT '', "
                              "site_address TEXT NOT NULL DEFAULT '', "
                              "requirement TEXT NOT NULL DEFAULT '', "
                              "estimated_value REAL NOT NULL DEFAULT 0, "
                              "status TEXT NOT NULL DEFAULT 'Scheduled', "
                              "notes TEXT NOT NULL DEFAULT '', "
                              "visit_result TEXT NOT NULL DEFAULT '', "
                              "next_follow_up_date TEXT NOT NULL DEFAULT '', "
                              "created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP, "
                              "updated_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP, "
                              "FOREIGN KEY(lead_id) REFERENCES crm_leads(id) ON DELETE CASCADE)"));
    db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_crm_lead_site_visits_lead "
                              "ON crm_lead_site_visits(lead_id, visit_date)"));
}

// Creates table and index without the column step of ensureCrmTables, so a table that already
// exists keeps the columns it has.
void CoreSchema::createCrmLeadConversionHistoryTable(SqlExecutor &db)
{
    createConversionHistoryTableOnly(db);
    createConversionHistoryIndex(db);
}

// Needs crm_leads with its columns in place, because CREATE INDEX fails on a missing table. Safe
// to repeat, as existing index names are skipped.
void CoreSchema::ensureCrmLeadIndexes(SqlExecutor &db)
{
    db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_crm_leads_customer ON crm_leads(customer_id)"));
    // Totals of expected_value by status and priority can be answered from this index without
    // reading the lead rows, as the summed column is part of it.
    db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_crm_leads_figures "
                              "ON crm_leads(status, priority, expected_value)"));
    // Status comes first so that an equality test on it can be combined with a date range on
    // next_follow_up. The range works on text, which needs dates stored in a sortable form such as
    // 2026-04-01.
    db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_crm_leads_reminders "
                              "ON crm_leads(status, next_follow_up)"));
}

} // namespace erp
