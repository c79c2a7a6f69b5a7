// After-service follow-up tables. The routine runs on every open and again
// before every after-service operation, so each step, the repairs of rows
// written by earlier versions included, must find nothing to do the second
// time.
#include "database/schema/core_schema.h"

#include "database/numbers/document_numbers.h"

namespace erp {

namespace {

// Works on a table that this routine does not create: service_job_cards must already exist, or the
// first ALTER fails and the error reaches the caller.
void addJobCardAfterServiceColumns(SqlExecutor &db)
{
    const QString table = QStringLiteral("service_job_cards");
    CoreSchema::addColumnIfMissing(db, table, QStringLiteral("actual_delivery_date"),
                                   QStringLiteral("TEXT NOT NULL DEFAULT ''"));
    // Nullable and without a default, unlike its neighbours, so existing job cards read NULL. That
    // keeps a card with no recorded answer apart from one that holds 0.
    CoreSchema::addColumnIfMissing(db, table, QStringLiteral("after_service_followup_required"),
                                   QStringLiteral("INTEGER"));
    CoreSchema::addColumnIfMissing(db, table, QStringLiteral("after_service_followup_decided_at"),
                                   QStringLiteral("TEXT NOT NULL DEFAULT ''"));
}

void ensureLeadsTable(SqlExecutor &db)
{
    // UNIQUE on job_card_id gives a job card at most one lead, so a second insert for the same
    // card fails. The reference has no delete action, which means that an enforced foreign key
    // stops a job card with a lead from being deleted.
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS after_service_leads ("
                              "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                              "job_card_id INTEGER NOT NULL UNIQUE, "
                              "job_card_number TEXT NOT NULL DEFAULT '', "
                              "invoice_number TEXT NOT NULL DEFAULT '', "
                              "customer_id INTEGER, "
                              "customer_name TEXT NOT NULL DEFAULT '', "
                              "mobile_number TEXT NOT NULL DEFAULT '', "
                              "delivery_date TEXT NOT NULL, "
                              "service_category TEXT NOT NULL DEFAULT '', "
                              "product_or_project TEXT NOT NULL DEFAULT '', "
                              "satisfaction_rating INTEGER NOT NULL DEFAULT 0, "
                              "overall_notes TEXT NOT NULL DEFAULT '', "
                              "status TEXT NOT NULL DEFAULT 'ACTIVE', "
                              "created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP, "
                              "updated_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP, "
                              "FOREIGN KEY (job_card_id) REFERENCES service_job_cards(id))"));
    const QString table = QStringLiteral("after_service_leads");
    // The CREATE above does not have the next three columns, so new files get them here as well.
    // They must be in place before repairLeadNumbers and repairConversionLinks, which read them.
    CoreSchema::addColumnIfMissing(db, table, QStringLiteral("after_service_number"),
                                   QStringLiteral("TEXT NOT NULL DEFAULT ''"));
    CoreSchema::addColumnIfMissing(db, table, QStringLiteral("converted_crm_lead_id"), QStringLiteral("INTEGER"));
    CoreSchema::addColumnIfMissing(db, table, QStringLiteral("completion_result"),
                                   QStringLiteral("TEXT NOT NULL DEFAULT ''"));
}

// Leads written before numbering, or under the old "ASL-" prefix, take the
// number that their own id gives. A present "ASC-" number is never touched.
void repairLeadNumbers(SqlExecutor &db)
{
    // The text from ofRowSql is put into the statement as SQL, not as a value, so SQLite works it
    // out for each matching row from that row's id. NULL, '' and '  ' all count as blank after
    // COALESCE and TRIM. A number starting 'ASL-' matches by its first four characters; one
    // starting 'ASC-' meets neither condition.
    db.execute(QStringLiteral("UPDATE after_service_leads SET after_service_number = %1 "
                              "WHERE TRIM(COALESCE(after_service_number, '')) = '' "
                              "OR substr(after_service_number, 1, 4) = 'ASL-'")
                   .arg(DocumentNumbers::ofRowSql(DocumentSeries::afterService, QStringLiteral("id"))));
}

void ensureRemindersTable(SqlExecutor &db)
{
    // UNIQUE over lead and sequence_no means that a lead has at most one reminder numbered 1,
    // which repairConversionLinks relies on. Where foreign keys are enforced, deleting a lead
    // deletes its reminders too.
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS after_service_reminders ("
                              "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                              "after_service_lead_id INTEGER NOT NULL, "
                              "sequence_no INTEGER NOT NULL, "
                              "label TEXT NOT NULL, "
                              "reminder_type TEXT NOT NULL, "
                              "due_date TEXT NOT NULL, "
                              "status TEXT NOT NULL DEFAULT 'Pending', "
                              "completed_at TEXT, "
                              "completion_note TEXT NOT NULL DEFAULT '', "
                              "created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP, "
                              "UNIQUE(after_service_lead_id, sequence_no), "
                              "FOREIGN KEY (after_service_lead_id) REFERENCES after_service_leads(id) "
                              "ON DELETE CASCADE)"));
    const QString table = QStringLiteral("after_service_reminders");
    // None of these six columns is in the CREATE above, so a new table gains them here too. The
    // three reminder repairs name several of them and would fail if they ran earlier.
    CoreSchema::addColumnIfMissing(db, table, QStringLiteral("result_type"),
                                   QStringLiteral("TEXT NOT NULL DEFAULT ''"));
    CoreSchema::addColumnIfMissing(db, table, QStringLiteral("satisfaction_rating"),
                                   QStringLiteral("INTEGER NOT NULL DEFAULT 0"));
    CoreSchema::addColumnIfMissing(db, table, QStringLiteral("correction_note"),
                                   QStringLiteral("TEXT NOT NULL DEFAULT ''"));
    CoreSchema::addColumnIfMissing(db, table, QStringLiteral("correction_done_at"),
                                   QStringLiteral("TEXT NOT NULL DEFAULT ''"));
    CoreSchema::addColumnIfMissing(db, table, QStringLiteral("correction_status"),
                                   QStringLiteral("TEXT NOT NULL DEFAULT ''"));
    CoreSchema::addColumnIfMissing(db, table, QStringLiteral("crm_lead_id"), QStringLiteral("INTEGER"));
}

// Earlier versions recorded a conversion to a CRM lead only on the lead; the
// first reminder of such a lead is linked to that CRM lead.
void repairConversionLinks(SqlExecutor &db)
{
    // If lead 5 has converted_crm_lead_id 42, its reminder 1 takes crm_lead_id 42 and its reminder
    // 2 stays as it is. A reminder with a link or a recorded result_type is skipped. EXISTS limits
    // the update to leads with a real id, since NULL > 0 is not true, so no reminder is given NULL
    // or 0. Once filled, the link no longer meets IS NULL, and a second run finds nothing.
    db.execute(QStringLiteral("UPDATE after_service_reminders "
                              "SET crm_lead_id = (SELECT l.converted_crm_lead_id FROM after_service_leads l "
                              "WHERE l.id = after_service_reminders.after_service_lead_id) "
                              "WHERE sequence_no = 1 "
                              "AND crm_lead_id IS NULL "
                              "AND TRIM(COALESCE(result_type, '')) = '' "
                              "AND EXISTS (SELECT 1 FROM after_service_leads l "
                              "WHERE l.id = after_service_reminders.after_service_lead_id "
                              "AND l.converted_crm_lead_id > 0)"));
}

// A reminder that led to a CRM lead is finished; keep whatever time and note
// it already carries.
void repairConvertedReminders(SqlExecutor &db)
{
    // A pending reminder with crm_lead_id 42, no completion time and a blank note becomes
    // 'Completed' with result 'CRM', the time of this repair and the note 'Converted to CRM'. IS
    // NOT also matches a NULL status, which <> would miss. The new status takes the row out of the
    // WHERE, so the next run leaves it alone. A reminder that is already completed is skipped
    // whole, its result_type included.
    db.execute(QStringLiteral("UPDATE after_service_reminders "
                              "SET status = 'Completed', "
                              "result_type = 'CRM', "
                              "completed_at = COALESCE(completed_at, CURRENT_TIMESTAMP), "
                              "completion_note = CASE WHEN TRIM(COALESCE(completion_note, '')) = '' "
                              "THEN 'Converted to CRM' ELSE completion_note END "
                              "WHERE crm_lead_id > 0 AND status IS NOT 'Completed'"));
}

// A correction marked done before correction_status existed.
void repairCorrectionStatus(SqlExecutor &db)
{
    // Only a blank status is filled in; any other value stays, even beside a done time. Writing
    // 'DONE' makes the second condition false, so the update does not repeat.
    db.execute(QStringLiteral("UPDATE after_service_reminders "
                              "SET correction_status = 'DONE' "
                              "WHERE TRIM(COALESCE(correction_done_at, '')) <> '' "
                              "AND TRIM(COALESCE(correction_status, '')) = ''"));
}

void ensureCommunicationAndConversionTables(SqlExecutor &db)
{
    // The two references behave differently on delete where foreign keys are enforced. Removing
    // the lead removes its communications, while removing only a reminder clears reminder_id and
    // keeps the record of the contact. Readers must therefore accept a NULL reminder_id.
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS after_service_communications ("
                              "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                              "after_service_lead_id INTEGER NOT NULL, "
                              "reminder_id INTEGER, "
                              "communication_date TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP, "
                              "communication_type TEXT NOT NULL DEFAULT 'Call', "
                              "staff_name TEXT NOT NULL DEFAULT '', "
                              "customer_response TEXT NOT NULL DEFAULT '', "
                              "notes TEXT NOT NULL DEFAULT '', "
                              "satisfaction_rating INTEGER NOT NULL DEFAULT 0, "
                              "next_action TEXT NOT NULL DEFAULT '', "
                              "created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP, "
                              "FOREIGN KEY (after_service_lead_id) REFERENCES after_service_leads(id) "
                              "ON DELETE CASCADE, "
                              "FOREIGN KEY (reminder_id) REFERENCES after_service_reminders(id) ON DELETE SET NULL)"));
    // There is no UNIQUE on the lead, so one lead can have several conversions, and inserting the
    // same one twice gives two rows.
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS after_service_conversions ("
                              "id INTEGER PRIMARY KEY AUTOINCREMENT, "
                              "after_service_lead_id INTEGER NOT NULL, "
                              "conversion_type TEXT NOT NULL, "
                              "reference_number TEXT NOT NULL DEFAULT '', "
                              "converted_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP, "
                              "notes TEXT NOT NULL DEFAULT '', "
                              "FOREIGN KEY (after_service_lead_id) REFERENCES after_service_leads(id) "
                              "ON DELETE CASCADE)"));
}

void createIndexes(SqlExecutor &db)
{
    // With the status fixed, the entries run in due_date order, which suits a search for reminders
    // due up to a given day.
    db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_after_service_reminders_due "
                              "ON after_service_reminders(status, due_date)"));
    // The lead comes first here and in the next index, so they serve a lead's history in date
    // order and also let a cascading delete find the child rows without scanning the table.
    db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_after_service_communications_lead "
                              "ON after_service_communications(after_service_lead_id, communication_date)"));
    db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_after_service_conversions_lead "
                              "ON after_service_conversions(after_service_lead_id, converted_at)"));
}

} // namespace

// The order of the steps matters. Each repair needs the columns added by the step before it, and
// the links filled in by repairConversionLinks are what repairConvertedReminders then looks for,
// so a converted lead's open first reminder is linked and completed in one pass. Swapped, it would
// stay open until the next call. A new step must also be repeatable, with a WHERE that its own
// update makes false.
void CoreSchema::ensureAfterServiceTables(SqlExecutor &db)
{
    addJobCardAfterServiceColumns(db);
    ensureLeadsTable(db);
    repairLeadNumbers(db);
    ensureRemindersTable(db);
    repairConversionLinks(db);
    repairConvertedReminders(db);
    repairCorrectionStatus(db);
    ensureCommunicationAndConversionTables(db);
    createIndexes(db);
}

// Creates no tables, so ensureAfterServiceTables must have run on the file first; an index on a
// missing table is an error.
void CoreSchema::ensureAfterServiceIndexes(SqlExecutor &db)
{
    // Within one status the entries are grouped by lead and then sorted by due_date and
    // sequence_no. The first entry of a lead's group is its earliest reminder, and two due on the
    // same day are told apart by their sequence number.
    db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_after_service_reminders_next "
                              "ON after_service_reminders(status, after_service_lead_id, due_date, sequence_no)"));
    db.execute(
        QStringLiteral("CREATE INDEX IF NOT EXISTS idx_after_service_leads_status ON after_service_leads(status)"));
    // The list's first run walks pending reminders in due order.
    db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_after_service_reminders_due_lead "
                              "ON after_service_reminders(status, due_date, after_service_lead_id DESC)"));
}

} // namespace erp
