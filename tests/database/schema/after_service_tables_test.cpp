/*
 * Runs CoreSchema::ensureAfterServiceTables against new, older and partly filled databases, and
 * checks the tables, the columns and the repaired rows it leaves. Most tests follow one sequence:
 * create the job card table, run the routine so that the current tables exist, insert rows that
 * need repair, run it again and read the rows back. The job card table must come first, because
 * the routine extends it and the lead table refers to it. The calls go through db->transaction, so
 * that schema changes and repairs commit or roll back together.
 */
#include "database/schema/core_schema.h"
#include "schema_layout.h"
#include "support/test_writes.h"
#include "utils/erp_error.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <vector>

namespace erp {
namespace {

using test::strings;
using test::TableLayout;

class AfterServiceTablesTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test. The tests rely on a database without
    // these tables, since some of them create service_job_cards or after_service_leads with a
    // plain CREATE TABLE, which SQLite refuses when the table exists.
    void SetUp() override { db = test::openScratchDatabase(); }

    // A lead row; the columns that matter for the repairs are given.
    void insertLead(qint64 id, const QVariant &number, const QVariant &convertedCrmLeadId = {})
    {
        // The id also serves as job_card_id. That column is NOT NULL and UNIQUE, so distinct lead
        // ids are enough to avoid a clash between job cards. The delivery date has no default in
        // the table and is therefore given a fixed value. Leaving out the last argument passes an
        // invalid QVariant, which stands for a lead that was not converted.
        erp::test::execute(
            *db,
            QStringLiteral("INSERT INTO after_service_leads (id, job_card_id, delivery_date, "
                           "after_service_number, converted_crm_lead_id) VALUES (?, ?, '2026-04-01', ?, ?)"),
            {id, id, number, convertedCrmLeadId});
    }

    // The id is the primary key, so at most one row matches. All columns are selected because
    // callers check several fields of the same reminder, including columns that may hold null.
    Row reminder(qint64 id) const
    {
        return db->rawQuery(QStringLiteral("SELECT * FROM after_service_reminders WHERE id = ?"), {id}).value(0);
    }

    // An empty result is expected in one test only, RunsInsideACallersTransaction, where the later
    // check for ASC-005 shows that the lead itself is still there.
    QString leadNumber(qint64 id) const
    {
        return db->scalar(QStringLiteral("SELECT after_service_number FROM after_service_leads WHERE id = ?"), {id})
            .toString();
    }

    std::unique_ptr<Database> db;
};

// A database that holds only the core job card table must get the complete current layout from a
// single run. The same late columns that an older file receives stand at the end of the column
// lists here, after the timestamps.
TEST_F(AfterServiceTablesTest, NewFileLayout)
{
    db->transaction([&](Transaction &txn) { CoreSchema::createServiceJobCardCoreTable(txn); });
    db->transaction([&](Transaction &txn) { CoreSchema::ensureAfterServiceTables(txn); });

    const QStringList jobCardColumns = db->tableColumns(QStringLiteral("service_job_cards"));
    // The assertion stops the test on a wrong count, because the next check relies on it: with 31
    // columns, mid(28) leaves exactly the last three, at positions 28 to 30.
    ASSERT_EQ(jobCardColumns.size(), 31);
    EXPECT_EQ(test::columnsOf(*db, QStringLiteral("service_job_cards")).mid(28),
              strings({"updated_at TEXT NOT NULL DEFAULT ''", "after_service_followup_required INTEGER",
                       "after_service_followup_decided_at TEXT NOT NULL DEFAULT ''"}));

    // Each entry gives the table, its columns, its foreign keys and its indexes. Deleting a lead
    // takes its reminders, communications and conversions with it. Deleting a reminder keeps the
    // communication and only clears its reminder_id. The link to the job card uses NO ACTION, so
    // nothing cascades from there. Sequence numbers are unique within a lead, so the reminders of
    // each lead can start at 1.
    const std::vector<TableLayout> expected = {
        {"after_service_leads",
         {"id INTEGER PK", "job_card_id INTEGER NOT NULL", "job_card_number TEXT NOT NULL DEFAULT ''",
          "invoice_number TEXT NOT NULL DEFAULT ''", "customer_id INTEGER", "customer_name TEXT NOT NULL DEFAULT ''",
          "mobile_number TEXT NOT NULL DEFAULT ''", "delivery_date TEXT NOT NULL",
          "service_category TEXT NOT NULL DEFAULT ''", "product_or_project TEXT NOT NULL DEFAULT ''",
          "satisfaction_rating INTEGER NOT NULL DEFAULT 0", "overall_notes TEXT NOT NULL DEFAULT ''",
          "status TEXT NOT NULL DEFAULT 'ACTIVE'", "created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP",
          "updated_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP", "after_service_number TEXT NOT NULL DEFAULT ''",
          "converted_crm_lead_id INTEGER", "completion_result TEXT NOT NULL DEFAULT ''"},
         {"job_card_id -> service_job_cards(id) ON DELETE NO ACTION"},
         {"UNIQUE(job_card_id)"}},
        {"after_service_reminders",
         {"id INTEGER PK", "after_service_lead_id INTEGER NOT NULL", "sequence_no INTEGER NOT NULL",
          "label TEXT NOT NULL", "reminder_type TEXT NOT NULL", "due_date TEXT NOT NULL",
          "status TEXT NOT NULL DEFAULT 'Pending'", "completed_at TEXT", "completion_note TEXT NOT NULL DEFAULT ''",
          "created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP", "result_type TEXT NOT NULL DEFAULT ''",
          "satisfaction_rating INTEGER NOT NULL DEFAULT 0", "correction_note TEXT NOT NULL DEFAULT ''",
          "correction_done_at TEXT NOT NULL DEFAULT ''", "correction_status TEXT NOT NULL DEFAULT ''",
          "crm_lead_id INTEGER"},
         {"after_service_lead_id -> after_service_leads(id) ON DELETE CASCADE"},
         {"UNIQUE(after_service_lead_id, sequence_no)", "idx_after_service_reminders_due(status, due_date)"}},
        {"after_service_communications",
         {"id INTEGER PK", "after_service_lead_id INTEGER NOT NULL", "reminder_id INTEGER",
          "communication_date TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP",
          "communication_type TEXT NOT NULL DEFAULT 'Call'", "staff_name TEXT NOT NULL DEFAULT ''",
          "customer_response TEXT NOT NULL DEFAULT ''", "notes TEXT NOT NULL DEFAULT ''",
          "satisfaction_rating INTEGER NOT NULL DEFAULT 0", "next_action TEXT NOT NULL DEFAULT ''",
          "created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP"},
         {"after_service_lead_id -> after_service_leads(id) ON DELETE CASCADE",
          "reminder_id -> after_service_reminders(id) ON DELETE SET NULL"},
         {"idx_after_service_communications_lead(after_service_lead_id, communication_date)"}},
        {"after_service_conversions",
         {"id INTEGER PK", "after_service_lead_id INTEGER NOT NULL", "conversion_type TEXT NOT NULL",
          "reference_number TEXT NOT NULL DEFAULT ''", "converted_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP",
          "notes TEXT NOT NULL DEFAULT ''"},
         {"after_service_lead_id -> after_service_leads(id) ON DELETE CASCADE"},
         {"idx_after_service_conversions_lead(after_service_lead_id, converted_at)"}},
    };
    for (const TableLayout &layout : expected) {
        test::expectLayout(*db, layout);
        // The text "INTEGER PK" does not show whether the key is AUTOINCREMENT, hence the separate
        // check. With AUTOINCREMENT, SQLite does not hand out the id of a deleted row again. This
        // matters for leads, whose numbers are built from their ids: a reused id could give the
        // same ASC number twice.
        EXPECT_TRUE(test::hasAutoincrementKey(*db, QString::fromUtf8(layout.table))) << layout.table;
    }
}

// Covers files whose tables already exist, so that columns have to be appended. The old tables
// also lack columns such as label, reminder_type and customer_name, and the expected lists leave
// them out too. The routine thus adds a fixed set of late columns and does not bring an old table
// up to the full current layout.
TEST_F(AfterServiceTablesTest, OlderTablesReceiveTheirLateColumnsInOrder)
{
    // A job card table from before delivery dates and follow-up decisions,
    // and the first layouts of the lead and reminder tables.
    erp::test::execute(
        *db, QStringLiteral(
                 "CREATE TABLE service_job_cards (id INTEGER PRIMARY KEY AUTOINCREMENT, job_card_number TEXT NOT NULL);"
                 "INSERT INTO service_job_cards (job_card_number) VALUES ('JC-001');"
                 "CREATE TABLE after_service_leads (id INTEGER PRIMARY KEY AUTOINCREMENT, job_card_id INTEGER NOT NULL "
                 "UNIQUE, "
                 "delivery_date TEXT NOT NULL);"
                 "CREATE TABLE after_service_reminders (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                 "after_service_lead_id INTEGER NOT NULL, sequence_no INTEGER NOT NULL, due_date TEXT NOT NULL, "
                 "status TEXT NOT NULL DEFAULT 'Pending', "
                 "completed_at TEXT, completion_note TEXT NOT NULL DEFAULT '');"));

    db->transaction([&](Transaction &txn) { CoreSchema::ensureAfterServiceTables(txn); });

    // ALTER TABLE appends new columns at the end, so the list also fixes the order in which they
    // are added. SQLite accepts a NOT NULL column in this way only with a default that is not
    // null, which is why the text columns carry an empty one.
    EXPECT_EQ(db->tableColumns(QStringLiteral("service_job_cards")),
              strings({"id", "job_card_number", "actual_delivery_date", "after_service_followup_required",
                       "after_service_followup_decided_at"}));
    EXPECT_EQ(db->tableColumns(QStringLiteral("after_service_leads")),
              strings({"id", "job_card_id", "delivery_date", "after_service_number", "converted_crm_lead_id",
                       "completion_result"}));
    EXPECT_EQ(db->tableColumns(QStringLiteral("after_service_reminders")),
              strings({"id", "after_service_lead_id", "sequence_no", "due_date", "status", "completed_at",
                       "completion_note", "result_type", "satisfaction_rating", "correction_note", "correction_done_at",
                       "correction_status", "crm_lead_id"}));

    // JC-001 was stored before the three columns existed, so it shows what an old row receives.
    // toString() gives an empty string for null as well, so isValid() is the check that matters
    // for after_service_followup_required: the column has no default, and null keeps "not decided
    // yet" apart from a stored 0.
    const Row card = db->rawQuery(QStringLiteral("SELECT * FROM service_job_cards")).first();
    EXPECT_EQ(card.value(QStringLiteral("actual_delivery_date")).toString(), QString());
    EXPECT_FALSE(card.value(QStringLiteral("after_service_followup_required")).isValid());
    EXPECT_EQ(card.value(QStringLiteral("after_service_followup_decided_at")).toString(), QString());
}

// A new number is "ASC-" followed by the lead id, padded with zeros to at least three digits. It
// is given when the stored number is blank after trimming or begins with "ASL-"; other numbers
// stay as they are, so that a number already in use does not change.
TEST_F(AfterServiceTablesTest, LeadsWithoutANumberOrWithTheOldPrefixAreNumberedFromTheirId)
{
    db->transaction([&](Transaction &txn) { CoreSchema::createServiceJobCardCoreTable(txn); });
    db->transaction([&](Transaction &txn) { CoreSchema::ensureAfterServiceTables(txn); });

    struct Case {
        qint64 id;
        const char *stored;
        const char *expected;
    };
    // For the old prefix only the id counts and the stored digits are dropped: lead 10 holds
    // ASL-055 and becomes ASC-010, not ASC-055.
    const std::vector<Case> cases = {
        {7, "", "ASC-007"},           // empty
        {8, "   ", "ASC-008"},        // blank
        {9, "ASL-0009", "ASC-009"},   // old prefix, renumbered from its own id
        {10, "ASL-055", "ASC-010"},   // old prefix with another number
        {11, "ASC-042", "ASC-042"},   // already numbered, even though it differs from its id
        {12, "XASL-012", "XASL-012"}, // the old prefix only counts at the start
        {1234, "", "ASC-1234"},       // four digits and more are written in full
    };
    for (const Case &c : cases)
        insertLead(c.id, QString::fromUtf8(c.stored));

    // The first run met an empty lead table and served only to create the number column. The
    // renumbering happens here.
    db->transaction([&](Transaction &txn) { CoreSchema::ensureAfterServiceTables(txn); });

    for (const Case &c : cases)
        EXPECT_EQ(leadNumber(c.id), QString::fromUtf8(c.expected)) << "lead " << c.id;
}

// Adding the column and filling it must happen in the same run and in that order: the new column
// gives both leads an empty number, which the repair then treats like any other blank one.
// Elsewhere in these tests the lead id and the job card id are equal. Here they differ, 3 with 30
// and 45 with 31, so ASC-003 and ASC-045 show that the number comes from the lead id.
TEST_F(AfterServiceTablesTest, LeadsFromBeforeNumberingAreNumberedWhenTheColumnArrives)
{
    erp::test::execute(
        *db, QStringLiteral(
                 "CREATE TABLE service_job_cards (id INTEGER PRIMARY KEY AUTOINCREMENT, job_card_number TEXT NOT NULL);"
                 "CREATE TABLE after_service_leads (id INTEGER PRIMARY KEY AUTOINCREMENT, job_card_id INTEGER NOT NULL "
                 "UNIQUE, "
                 "delivery_date TEXT NOT NULL);"
                 "INSERT INTO after_service_leads (id, job_card_id, delivery_date) VALUES (3, 30, '2026-03-01');"
                 "INSERT INTO after_service_leads (id, job_card_id, delivery_date) VALUES (45, 31, '2026-03-02');"));

    db->transaction([&](Transaction &txn) { CoreSchema::ensureAfterServiceTables(txn); });

    EXPECT_EQ(leadNumber(3), QStringLiteral("ASC-003"));
    EXPECT_EQ(leadNumber(45), QStringLiteral("ASC-045"));
}

// Two repairs work in sequence. The first copies a lead's converted_crm_lead_id to its reminder
// with sequence 1, provided the id is a real one and the reminder has no result yet. The second
// completes reminders that have a CRM link but no result, and fills in only what is blank. Linking
// has to come first: reminder 11 starts without a link and must be completed at the end of the
// same run.
TEST_F(AfterServiceTablesTest, ConvertedLeadsLinkAndCompleteTheirFirstReminder)
{
    db->transaction([&](Transaction &txn) { CoreSchema::createServiceJobCardCoreTable(txn); });
    db->transaction([&](Transaction &txn) { CoreSchema::ensureAfterServiceTables(txn); });

    insertLead(1, QStringLiteral("ASC-001"), 42); // converted to CRM lead 42
    insertLead(2, QStringLiteral("ASC-002"));     // not converted
    insertLead(3, QStringLiteral("ASC-003"), 0);  // no real CRM lead
    // Lead 4 carries 77, while three of its reminders have links of their own, 9, 10 and 11. This
    // makes it visible if the lead's id is written over an existing link.
    insertLead(4, QStringLiteral("ASC-004"), 77);

    // id, lead, sequence, status, completed_at, completion_note, result_type, crm_lead_id
    const auto addReminder = [&](qint64 id, qint64 lead, qint64 sequence, const char *status,
                                 const QVariant &completedAt, const char *note, const char *resultType,
                                 const QVariant &crmLeadId) {
        // The bound values must keep the order of the column list, with the three literals for
        // label, type and due date standing between sequence and status. Those three columns are
        // NOT NULL and have no default, so the insert would fail without them.
        erp::test::execute(
            *db,
            QStringLiteral("INSERT INTO after_service_reminders (id, after_service_lead_id, sequence_no, "
                           "label, reminder_type, due_date, status, completed_at, completion_note, "
                           "result_type, crm_lead_id) VALUES (?, ?, ?, 'Call', 'CALL', '2026-04-05', ?, ?, "
                           "?, ?, ?)"),
            {id, lead, sequence, QString::fromUtf8(status), completedAt, QString::fromUtf8(note),
             QString::fromUtf8(resultType), crmLeadId});
    };
    // An invalid QVariant for the two nullable columns, completed_at and crm_lead_id.
    const QVariant none;
    addReminder(11, 1, 1, "Pending", none, "", "", none);          // linked, then completed
    addReminder(12, 1, 2, "Pending", none, "", "", none);          // not the first reminder
    addReminder(21, 2, 1, "Pending", none, "", "", none);          // lead not converted
    addReminder(31, 3, 1, "Pending", none, "", "", none);          // converted id 0 is no lead
    addReminder(41, 4, 1, "Pending", none, "", "SATISFIED", none); // already has a result
    // Linked by an earlier version, left pending with a time and a note.
    addReminder(51, 4, 2, "Pending", QStringLiteral("2026-04-02T09:30:00.000"), "Customer called back", "", 9);
    // A blank note is replaced.
    addReminder(52, 4, 3, "Pending", none, "   ", "", 10);
    // Already completed: status, result, time and note stay.
    addReminder(53, 4, 4, "Completed", QStringLiteral("2026-04-03T11:00:00.000"), "Done by phone", "SATISFIED", 11);

    db->transaction([&](Transaction &txn) { CoreSchema::ensureAfterServiceTables(txn); });

    // Reminder 11 shows both repairs together: it takes 42 from lead 1, and the link then turns
    // Pending into Completed and fills in the result, the note and the time, all of which were
    // empty.
    const Row linked = reminder(11);
    EXPECT_EQ(linked.value(QStringLiteral("crm_lead_id")).toLongLong(), 42);
    EXPECT_EQ(linked.value(QStringLiteral("status")).toString(), QStringLiteral("Completed"));
    EXPECT_EQ(linked.value(QStringLiteral("result_type")).toString(), QStringLiteral("CRM"));
    EXPECT_EQ(linked.value(QStringLiteral("completion_note")).toString(), QStringLiteral("Converted to CRM"));
    // CURRENT_TIMESTAMP: SQLite's UTC text with a blank between date and time.
    EXPECT_TRUE(QDateTime::fromString(linked.value(QStringLiteral("completed_at")).toString(),
                                      QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                    .isValid())
        << linked.value(QStringLiteral("completed_at")).toString().toStdString();

    // None of the four receives a link, and the status and time checks show that completion goes
    // by the link: without one, a reminder stays pending even when its lead was converted, as for
    // 12 and 41.
    for (qint64 untouched : {12, 21, 31, 41}) {
        const Row row = reminder(untouched);
        EXPECT_FALSE(row.value(QStringLiteral("crm_lead_id")).isValid()) << "reminder " << untouched;
        EXPECT_EQ(row.value(QStringLiteral("status")).toString(), QStringLiteral("Pending"))
            << "reminder " << untouched;
        EXPECT_FALSE(row.value(QStringLiteral("completed_at")).isValid()) << "reminder " << untouched;
    }
    EXPECT_EQ(reminder(41).value(QStringLiteral("result_type")).toString(), QStringLiteral("SATISFIED"));

    // The link stays 9 although lead 4 has 77. The stored time keeps its "T" and its milliseconds,
    // which CURRENT_TIMESTAMP would not produce, so it was kept and not written anew.
    const Row keptNote = reminder(51);
    EXPECT_EQ(keptNote.value(QStringLiteral("crm_lead_id")).toLongLong(), 9);
    EXPECT_EQ(keptNote.value(QStringLiteral("status")).toString(), QStringLiteral("Completed"));
    EXPECT_EQ(keptNote.value(QStringLiteral("result_type")).toString(), QStringLiteral("CRM"));
    EXPECT_EQ(keptNote.value(QStringLiteral("completed_at")).toString(), QStringLiteral("2026-04-02T09:30:00.000"));
    EXPECT_EQ(keptNote.value(QStringLiteral("completion_note")).toString(), QStringLiteral("Customer called back"));

    EXPECT_EQ(reminder(52).value(QStringLiteral("completion_note")).toString(), QStringLiteral("Converted to CRM"));

    // This reminder is linked as well, to 11, so only its existing result and status hold the
    // repair back. Without that condition SATISFIED would be overwritten with CRM.
    const Row completed = reminder(53);
    EXPECT_EQ(completed.value(QStringLiteral("status")).toString(), QStringLiteral("Completed"));
    EXPECT_EQ(completed.value(QStringLiteral("result_type")).toString(), QStringLiteral("SATISFIED"));
    EXPECT_EQ(completed.value(QStringLiteral("completed_at")).toString(), QStringLiteral("2026-04-03T11:00:00.000"));
    EXPECT_EQ(completed.value(QStringLiteral("completion_note")).toString(), QStringLiteral("Done by phone"));
}

// A correction that has a done time but no status gets DONE. Both columns are trimmed before they
// are judged, and a status that is already there wins over the time.
TEST_F(AfterServiceTablesTest, CorrectionsMarkedDoneGetTheirStatus)
{
    db->transaction([&](Transaction &txn) { CoreSchema::createServiceJobCardCoreTable(txn); });
    db->transaction([&](Transaction &txn) { CoreSchema::ensureAfterServiceTables(txn); });
    // The lead is not converted, so the CRM repair leaves its reminders alone and only the
    // correction repair acts on them.
    insertLead(1, QStringLiteral("ASC-001"));

    struct Case {
        qint64 id;
        const char *doneAt;
        const char *status;
        const char *expected;
    };
    // Case 2 has two blanks as status, which count as none and give DONE. Case 5 has three blanks
    // as time, which count as no time, so its status stays empty.
    const std::vector<Case> cases = {
        {1, "2026-04-04T10:00:00.000", "", "DONE"},
        {2, "2026-04-04T10:00:00.000", "  ", "DONE"},
        {3, "2026-04-04T10:00:00.000", "PENDING", "PENDING"},
        {4, "", "", ""},
        {5, "   ", "", ""},
    };
    for (const Case &c : cases) {
        // All reminders belong to lead 1, and lead and sequence must be unique together. The case
        // id therefore serves as the sequence number too.
        erp::test::execute(
            *db,
            QStringLiteral("INSERT INTO after_service_reminders (id, after_service_lead_id, sequence_no, "
                           "label, reminder_type, due_date, correction_done_at, correction_status) "
                           "VALUES (?, 1, ?, 'Call', 'CALL', '2026-04-05', ?, ?)"),
            {c.id, c.id, QString::fromUtf8(c.doneAt), QString::fromUtf8(c.status)});
    }

    db->transaction([&](Transaction &txn) { CoreSchema::ensureAfterServiceTables(txn); });

    for (const Case &c : cases) {
        EXPECT_EQ(reminder(c.id).value(QStringLiteral("correction_status")).toString(), QString::fromUtf8(c.expected))
            << "reminder " << c.id;
    }
}

// Each repair must select only rows that still need it. SQLite counts an UPDATE as a change even
// when it writes back the same value, so the change counter reveals a needless write that
// comparing the rows cannot show.
TEST_F(AfterServiceTablesTest, SecondRunWritesNothing)
{
    db->transaction([&](Transaction &txn) { CoreSchema::createServiceJobCardCoreTable(txn); });
    db->transaction([&](Transaction &txn) { CoreSchema::ensureAfterServiceTables(txn); });
    // Together these rows give each repair something to do: lead 1 needs a number and a link for
    // its reminder, lead 2 turns from ASL-2 into ASC-002, and the reminder of lead 2 needs the
    // status DONE. The empty QString has to arrive as empty text, since the number column refuses
    // NULL.
    insertLead(1, QString(), 42);
    insertLead(2, QStringLiteral("ASL-2"));
    erp::test::execute(
        *db,
        QStringLiteral(
            "INSERT INTO after_service_reminders (after_service_lead_id, sequence_no, label, reminder_type, due_date, "
            "correction_done_at) VALUES (1, 1, 'Call', 'CALL', '2026-04-05', ''), "
            "(2, 1, 'Call', 'CALL', '2026-04-05', '2026-04-04T10:00:00.000')"));

    db->transaction([&](Transaction &txn) { CoreSchema::ensureAfterServiceTables(txn); }); // repairs the fixture
    // The snapshots are taken after the repairing run; taken earlier, they would report its
    // legitimate repairs as differences.
    const QStringList schema = test::schemaOf(*db);
    const Rows leads = db->rawQuery(QStringLiteral("SELECT * FROM after_service_leads ORDER BY id"));
    const Rows reminders = db->rawQuery(QStringLiteral("SELECT * FROM after_service_reminders ORDER BY id"));
    // SQLite keeps this count per connection, so both readings have to go through the same db.
    const qint64 changes = test::totalChanges(*db);

    db->transaction([&](Transaction &txn) { CoreSchema::ensureAfterServiceTables(txn); });

    EXPECT_EQ(test::totalChanges(*db), changes);
    EXPECT_EQ(test::schemaOf(*db), schema);
    EXPECT_EQ(db->rawQuery(QStringLiteral("SELECT * FROM after_service_leads ORDER BY id")), leads);
    EXPECT_EQ(db->rawQuery(QStringLiteral("SELECT * FROM after_service_reminders ORDER BY id")), reminders);
}

// The routine has to work within the transaction it is given and must not commit by itself,
// otherwise a caller that fails later could not undo it.
TEST_F(AfterServiceTablesTest, RunsInsideACallersTransaction)
{
    db->transaction([&](Transaction &txn) { CoreSchema::createServiceJobCardCoreTable(txn); });
    db->transaction([&](Transaction &txn) { CoreSchema::ensureAfterServiceTables(txn); });
    insertLead(5, QString());

    // A caller's failure after the routine takes the repair back with it.
    EXPECT_THROW(db->transaction([](Transaction &txn) {
        CoreSchema::ensureAfterServiceTables(txn);
        // Reading through txn proves that the repair had taken place before the throw. Without
        // this check, the empty number found afterwards would also fit a routine that had done
        // nothing.
        EXPECT_EQ(
            txn.scalar(QStringLiteral("SELECT after_service_number FROM after_service_leads WHERE id = 5")).toString(),
            QStringLiteral("ASC-005"));
        throw StateError(QStringLiteral("caller failed"));
    }),
                 StateError);
    EXPECT_EQ(leadNumber(5), QString());

    // The rollback left the lead blank, so it still qualifies, and a run that commits gives it the
    // number.
    db->transaction([](Transaction &txn) { CoreSchema::ensureAfterServiceTables(txn); });
    EXPECT_EQ(leadNumber(5), QStringLiteral("ASC-005"));
}

// Without the job card table the routine must throw and leave nothing behind. The pattern matches
// the job card table and the after-service tables alike. SQLite undoes CREATE TABLE on rollback,
// so tables made before the failure would disappear as well.
TEST_F(AfterServiceTablesTest, MissingJobCardTableIsAnError)
{
    EXPECT_THROW(db->transaction([&](Transaction &txn) { CoreSchema::ensureAfterServiceTables(txn); }), DatabaseError);
    EXPECT_TRUE(test::tablesLike(*db, QStringLiteral("%service%")).isEmpty());
}

} // namespace
} // namespace erp
