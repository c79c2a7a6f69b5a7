/*
 * Pins down the CRM tables that CoreSchema builds, both for a new file and for one with older
 * tables. CoreSchema::ensureCrmTables handles all five tables, while two further routines create
 * the site visit and conversion tables alone, as an upgrade does. Each test opens its own
 * temporary database, runs the routines in transactions and compares columns, indexes and foreign
 * keys as lists of text. Because those lists are compared by position, column order is part of
 * what is checked, and it differs between new and upgraded files.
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

// Holds one database per test; SetUp runs before each test body, so the tests do not depend on
// their order.
class CrmTablesTest : public ::testing::Test {
protected:
    void SetUp() override { db = test::openTempDatabase(); }
    std::unique_ptr<Database> db;
};

// crm_leads is the parent table of the other four, and the loop in the first test treats it apart
// for that reason.
const QStringList kCrmTables{QStringLiteral("crm_leads"), QStringLiteral("crm_lead_status_history"),
                             QStringLiteral("crm_lead_followups"), QStringLiteral("crm_lead_site_visits"),
                             QStringLiteral("crm_lead_conversion_history")};

TEST_F(CrmTablesTest, NewFileGetsEveryTableInItsCurrentLayout)
{
    db->transaction([&](Transaction &txn) { CoreSchema::ensureCrmTables(txn); });

    // Each entry gives a column's name, type and constraints in table order, so moving a column
    // fails as surely as changing it. The parentheses around the list are needed: without them the
    // preprocessor would take the commas between the braces as separating macro arguments.
    // customer_id and quotation_id have no NOT NULL, so a lead can be stored before either exists.
    EXPECT_EQ(columnLayout(*db, QStringLiteral("crm_leads")),
              (QStringList{
                  QStringLiteral("id INTEGER PK"),
                  QStringLiteral("lead_number TEXT NOT NULL"),
                  QStringLiteral("name TEXT NOT NULL"),
                  QStringLiteral("mobile TEXT NOT NULL DEFAULT ''"),
                  QStringLiteral("whatsapp TEXT NOT NULL DEFAULT ''"),
                  QStringLiteral("address TEXT NOT NULL DEFAULT ''"),
                  QStringLiteral("requirement TEXT NOT NULL DEFAULT ''"),
                  QStringLiteral("department TEXT NOT NULL DEFAULT 'CCTV'"),
                  QStringLiteral("lead_source TEXT NOT NULL DEFAULT 'Walk-in'"),
                  QStringLiteral("lead_source_detail TEXT NOT NULL DEFAULT ''"),
                  QStringLiteral("expected_value REAL NOT NULL DEFAULT 0"),
                  QStringLiteral("assigned_to TEXT NOT NULL DEFAULT ''"),
                  QStringLiteral("priority TEXT NOT NULL DEFAULT 'Normal'"),
                  QStringLiteral("temperature TEXT NOT NULL DEFAULT 'WARM'"),
                  QStringLiteral("next_follow_up TEXT NOT NULL DEFAULT ''"),
                  QStringLiteral("next_action TEXT NOT NULL DEFAULT ''"),
                  QStringLiteral("status TEXT NOT NULL DEFAULT 'New'"),
                  QStringLiteral("lost_reason TEXT NOT NULL DEFAULT ''"),
                  QStringLiteral("notes TEXT NOT NULL DEFAULT ''"),
                  QStringLiteral("customer_id INTEGER"),
                  QStringLiteral("quotation_id INTEGER"),
                  QStringLiteral("created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP"),
                  QStringLiteral("updated_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP"),
              }));
    // The UNIQUE entry stands for the index that SQLite makes by itself for the constraint on
    // lead_number; it has no name of the program's own. The two named ones are plain indexes and
    // allow equal values.
    EXPECT_EQ(indexLayout(*db, QStringLiteral("crm_leads")),
              (QStringList{QStringLiteral("UNIQUE(lead_number)"), QStringLiteral("idx_crm_leads_mobile(mobile)"),
                           QStringLiteral("idx_crm_leads_status(status)")}));

    EXPECT_EQ(columnLayout(*db, QStringLiteral("crm_lead_status_history")),
              (QStringList{
                  QStringLiteral("id INTEGER PK"),
                  QStringLiteral("lead_id INTEGER NOT NULL"),
                  QStringLiteral("lead_number TEXT NOT NULL DEFAULT ''"),
                  QStringLiteral("old_status TEXT NOT NULL DEFAULT ''"),
                  QStringLiteral("new_status TEXT NOT NULL DEFAULT ''"),
                  QStringLiteral("changed_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP"),
                  QStringLiteral("changed_by TEXT NOT NULL DEFAULT ''"),
                  QStringLiteral("notes TEXT NOT NULL DEFAULT ''"),
              }));
    // No extra parentheses are needed here, because the only comma lies inside a string literal.
    // The index leads with lead_id, so it can serve both a lookup by lead and reading one lead's
    // changes in time order.
    EXPECT_EQ(indexLayout(*db, QStringLiteral("crm_lead_status_history")),
              QStringList{QStringLiteral("idx_crm_lead_status_history_lead(lead_id, changed_at)")});

    // completed_at is the one column here that may be NULL: a follow-up starts as 'Pending' with
    // no completion time, while its completion note starts as empty text.
    EXPECT_EQ(columnLayout(*db, QStringLiteral("crm_lead_followups")),
              (QStringList{
                  QStringLiteral("id INTEGER PK"),
                  QStringLiteral("lead_id INTEGER NOT NULL"),
                  QStringLiteral("lead_number TEXT NOT NULL DEFAULT ''"),
                  QStringLiteral("follow_up_date TEXT NOT NULL DEFAULT ''"),
                  QStringLiteral("note TEXT NOT NULL DEFAULT ''"),
                  QStringLiteral("next_follow_up_date TEXT NOT NULL DEFAULT ''"),
                  QStringLiteral("created_by TEXT NOT NULL DEFAULT ''"),
                  QStringLiteral("created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP"),
                  QStringLiteral("status TEXT NOT NULL DEFAULT 'Pending'"),
                  QStringLiteral("completed_at TEXT"),
                  QStringLiteral("completion_note TEXT NOT NULL DEFAULT ''"),
              }));
    // The (lead_id, status) index belongs to files upgraded from before the
    // follow-up status existed; a new file has only the date index.
    EXPECT_EQ(indexLayout(*db, QStringLiteral("crm_lead_followups")),
              QStringList{QStringLiteral("idx_crm_lead_followups_lead(lead_id, follow_up_date)")});

    // The visit carries its own customer name, address and requirement beside lead_id, so these
    // texts are stored per visit and not only read through the lead.
    EXPECT_EQ(columnLayout(*db, QStringLiteral("crm_lead_site_visits")),
              (QStringList{
                  QStringLiteral("id INTEGER PK"),
                  QStringLiteral("lead_id INTEGER NOT NULL"),
                  QStringLiteral("lead_number TEXT NOT NULL DEFAULT ''"),
                  QStringLiteral("customer_name TEXT NOT NULL DEFAULT ''"),
                  QStringLiteral("visit_date TEXT NOT NULL DEFAULT ''"),
                  QStringLiteral("visit_time TEXT NOT NULL DEFAULT ''"),
                  QStringLiteral("assigned_to TEXT NOT NULL DEFAULT ''"),
                  QStringLiteral("site_address TEXT NOT NULL DEFAULT ''"),
                  QStringLiteral("requirement TEXT NOT NULL DEFAULT ''"),
                  QStringLiteral("estimated_value REAL NOT NULL DEFAULT 0"),
                  QStringLiteral("status TEXT NOT NULL DEFAULT 'Scheduled'"),
                  QStringLiteral("notes TEXT NOT NULL DEFAULT ''"),
                  QStringLiteral("visit_result TEXT NOT NULL DEFAULT ''"),
                  QStringLiteral("next_follow_up_date TEXT NOT NULL DEFAULT ''"),
                  QStringLiteral("created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP"),
                  QStringLiteral("updated_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP"),
              }));
    EXPECT_EQ(indexLayout(*db, QStringLiteral("crm_lead_site_visits")),
              QStringList{QStringLiteral("idx_crm_lead_site_visits_lead(lead_id, visit_date)")});

    // In a new file conversion_status sits before notes. An upgraded file has it after notes, as a
    // later test shows, so code that reads this table must go by column name and not by position.
    EXPECT_EQ(columnLayout(*db, QStringLiteral("crm_lead_conversion_history")),
              (QStringList{
                  QStringLiteral("id INTEGER PK"),
                  QStringLiteral("lead_id INTEGER NOT NULL"),
                  QStringLiteral("lead_number TEXT NOT NULL DEFAULT ''"),
                  QStringLiteral("conversion_type TEXT NOT NULL DEFAULT ''"),
                  QStringLiteral("reference_number TEXT NOT NULL DEFAULT ''"),
                  QStringLiteral("converted_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP"),
                  QStringLiteral("converted_by TEXT NOT NULL DEFAULT ''"),
                  QStringLiteral("conversion_status TEXT NOT NULL DEFAULT 'ACTIVE'"),
                  QStringLiteral("notes TEXT NOT NULL DEFAULT ''"),
              }));
    EXPECT_EQ(indexLayout(*db, QStringLiteral("crm_lead_conversion_history")),
              QStringList{QStringLiteral("idx_crm_lead_conversion_history_lead(lead_id, converted_at)")});

    for (const QString &table : kCrmTables) {
        // The same lines run for five tables; the trace puts the table's name into a failure
        // message.
        SCOPED_TRACE(table.toStdString());
        // With AUTOINCREMENT SQLite does not hand out the id of a deleted row again, so an old
        // reference cannot come to point at a newer row.
        EXPECT_TRUE(test::isAutoincrement(*db, table));
        // The routine must create the tables empty, with no starter rows. The table name goes in
        // through arg() because SQL parameters can stand for values but not for names.
        EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt(), 0);
        if (table != QStringLiteral("crm_leads")) {
            // Deleting a lead takes its history, follow-ups, visits and conversions with it
            // wherever SQLite's foreign keys are switched on. An exact list also rules out any
            // second foreign key on these tables.
            EXPECT_EQ(foreignKeys(*db, table),
                      QStringList{QStringLiteral("lead_id -> crm_leads(id) ON DELETE CASCADE")});
        }
    }
}

TEST_F(CrmTablesTest, RunningTwiceChangesNothingAndKeepsRows)
{
    db->transaction([&](Transaction &txn) { CoreSchema::ensureCrmTables(txn); });
    // The new id is kept so that the follow-up below refers to a lead that exists, as its foreign
    // key demands.
    const qint64 leadId = erp::test::rawInsert(
        *db, QStringLiteral("INSERT INTO crm_leads (lead_number, name) VALUES ('LEAD-0001', 'Ravi')"));
    // Only lead_id is given; the other required columns are filled by their defaults.
    erp::test::execute(*db, QStringLiteral("INSERT INTO crm_lead_followups (lead_id) VALUES (?)"), {leadId});
    const QStringList before = schemaSnapshot(*db);

    db->transaction([&](Transaction &txn) { CoreSchema::ensureCrmTables(txn); });
    // The two single-table routines must also accept tables that ensureCrmTables has already made,
    // since a file can pass through both.
    db->transaction([&](Transaction &txn) { CoreSchema::createCrmLeadSiteVisitsTable(txn); });
    db->transaction([&](Transaction &txn) { CoreSchema::createCrmLeadConversionHistoryTable(txn); });

    EXPECT_EQ(schemaSnapshot(*db), before);
    // An equal schema alone would not reveal a table that was dropped and created again empty, so
    // a lead and its follow-up are looked up too.
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT name FROM crm_leads WHERE id = ?"), {leadId}).toString(),
              QStringLiteral("Ravi"));
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM crm_lead_followups")).toInt(), 1);
}

TEST_F(CrmTablesTest, DefaultsFillAMinimalLeadAndLeadNumbersAreUnique)
{
    db->transaction([&](Transaction &txn) { CoreSchema::ensureCrmTables(txn); });
    // lead_number and name are the only columns that are NOT NULL without a default, which makes
    // this the smallest lead that can be stored.
    erp::test::execute(*db, QStringLiteral("INSERT INTO crm_leads (lead_number, name) VALUES ('LEAD-0001', 'Ravi')"));

    const Rows rows = db->rawQuery(QStringLiteral("SELECT * FROM crm_leads"));
    // ASSERT stops the test here if the row is missing, because first() below must not be called
    // on an empty list.
    ASSERT_EQ(rows.size(), 1);
    const Row &lead = rows.first();
    EXPECT_EQ(lead.value(QStringLiteral("department")).toString(), QStringLiteral("CCTV"));
    EXPECT_EQ(lead.value(QStringLiteral("lead_source")).toString(), QStringLiteral("Walk-in"));
    EXPECT_EQ(lead.value(QStringLiteral("priority")).toString(), QStringLiteral("Normal"));
    EXPECT_EQ(lead.value(QStringLiteral("temperature")).toString(), QStringLiteral("WARM"));
    EXPECT_EQ(lead.value(QStringLiteral("status")).toString(), QStringLiteral("New"));
    // The default is written as the integer 0, but a REAL column stores it as floating point, so
    // it comes back as a double.
    EXPECT_EQ(lead.value(QStringLiteral("expected_value")).typeId(), QMetaType::Double);
    // A NULL column is read as an invalid QVariant, which sets "no customer" apart from an id of
    // 0.
    EXPECT_FALSE(lead.value(QStringLiteral("customer_id")).isValid());
    // SQLite's UTC text: date, a blank, time.
    EXPECT_TRUE(lead.value(QStringLiteral("created_at")).toString().contains(QLatin1Char(' ')));

    // The name differs from the first lead's, so only the repeated lead_number can cause the
    // failure.
    EXPECT_THROW(erp::test::execute(
                     *db, QStringLiteral("INSERT INTO crm_leads (lead_number, name) VALUES ('LEAD-0001', 'Other')")),
                 DatabaseError);
    // The lead number is new this time; what is missing is the name, which is NOT NULL and has no
    // default to fall back on.
    EXPECT_THROW(erp::test::execute(*db, QStringLiteral("INSERT INTO crm_leads (lead_number) VALUES ('LEAD-0002')")),
                 DatabaseError);
    // A lead number is no substitute for the link itself: lead_id is NOT NULL without a default,
    // so a follow-up cannot be stored with the text alone.
    EXPECT_THROW(
        erp::test::execute(*db, QStringLiteral("INSERT INTO crm_lead_followups (lead_number) VALUES ('LEAD-0001')")),
        DatabaseError);
}

TEST_F(CrmTablesTest, OlderLeadAndConversionTablesReceiveTheirLateColumnsAtTheEnd)
{
    // A leads table from before the source detail, temperature and next
    // action, and a conversion table from before cancelled conversions.
    erp::test::execute(
        *db, QStringLiteral(
                 "CREATE TABLE crm_leads (id INTEGER PRIMARY KEY AUTOINCREMENT, lead_number TEXT NOT NULL UNIQUE, "
                 "name TEXT NOT NULL, mobile TEXT NOT NULL DEFAULT '', status TEXT NOT NULL DEFAULT 'New', "
                 "created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP)"));
    // A row must exist before the upgrade to show what old leads receive in the added columns.
    erp::test::execute(
        *db, QStringLiteral("INSERT INTO crm_leads (lead_number, name, mobile) VALUES ('LEAD-0007', 'Asha', '98')"));
    erp::test::execute(
        *db,
        QStringLiteral(
            "CREATE TABLE crm_lead_conversion_history (id INTEGER PRIMARY KEY AUTOINCREMENT, lead_id INTEGER NOT NULL, "
            "lead_number TEXT NOT NULL DEFAULT '', conversion_type TEXT NOT NULL DEFAULT '', "
            "reference_number TEXT NOT NULL DEFAULT '', converted_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP, "
            "converted_by TEXT NOT NULL DEFAULT '', notes TEXT NOT NULL DEFAULT '')"));
    // The first id in an AUTOINCREMENT table is 1, so lead_id 1 is the lead LEAD-0007 inserted
    // above.
    erp::test::execute(
        *db,
        QStringLiteral("INSERT INTO crm_lead_conversion_history (lead_id, conversion_type) VALUES (1, 'QUOTATION')"));

    db->transaction([&](Transaction &txn) { CoreSchema::ensureCrmTables(txn); });

    // The six old columns keep their places and three follow, nine in all. Other columns of the
    // current layout that this old table lacks, such as whatsapp, are not added by the routine, so
    // this list is shorter than a new file's.
    EXPECT_EQ(db->tableColumns(QStringLiteral("crm_leads")),
              (QStringList{QStringLiteral("id"), QStringLiteral("lead_number"), QStringLiteral("name"),
                           QStringLiteral("mobile"), QStringLiteral("status"), QStringLiteral("created_at"),
                           QStringLiteral("lead_source_detail"), QStringLiteral("temperature"),
                           QStringLiteral("next_action")}));
    // mid(6) skips the six old columns. The added ones carry the same type, NOT NULL and default
    // as in a new file, so an insert that leaves them out behaves alike in both.
    EXPECT_EQ(columnLayout(*db, QStringLiteral("crm_leads")).mid(6),
              (QStringList{QStringLiteral("lead_source_detail TEXT NOT NULL DEFAULT ''"),
                           QStringLiteral("temperature TEXT NOT NULL DEFAULT 'WARM'"),
                           QStringLiteral("next_action TEXT NOT NULL DEFAULT ''")}));
    const Row lead = db->rawQuery(QStringLiteral("SELECT * FROM crm_leads")).value(0);
    // The old lead was written without a temperature. SQLite gives existing rows the default of an
    // added column, so it reads 'WARM' with no update of the row.
    EXPECT_EQ(lead.value(QStringLiteral("temperature")).toString(), QStringLiteral("WARM"));
    EXPECT_EQ(lead.value(QStringLiteral("lead_source_detail")).toString(), QString());

    // SQLite can add a column only at the end, hence after notes here.
    EXPECT_EQ(db->tableColumns(QStringLiteral("crm_lead_conversion_history")).last(),
              QStringLiteral("conversion_status"));
    // The conversion recorded before the column existed counts as active, again through the
    // default.
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT conversion_status FROM crm_lead_conversion_history")).toString(),
              QStringLiteral("ACTIVE"));
    // The old table was created without this index, so the routine must add indexes to tables it
    // finds and not only to those it creates.
    EXPECT_EQ(indexLayout(*db, QStringLiteral("crm_lead_conversion_history")),
              QStringList{QStringLiteral("idx_crm_lead_conversion_history_lead(lead_id, converted_at)")});
    // The new tables appear beside the old ones, and a second run is quiet.
    EXPECT_TRUE(db->tableExists(QStringLiteral("crm_lead_site_visits")));
    // Taken after the upgrade, so the second run is measured against the upgraded layout with its
    // different column order.
    const QStringList before = schemaSnapshot(*db);
    db->transaction([&](Transaction &txn) { CoreSchema::ensureCrmTables(txn); });
    EXPECT_EQ(schemaSnapshot(*db), before);
}

TEST_F(CrmTablesTest, UpgradeRoutinesCreateSiteVisitAndConversionTablesWithTheirIndexes)
{
    // Older files get these two tables from their upgrade alone, before any
    // leads table is touched.
    db->transaction([&](Transaction &txn) { CoreSchema::createCrmLeadSiteVisitsTable(txn); });
    // Both tables refer to crm_leads, which does not exist yet. SQLite allows that when a table is
    // created and needs the parent table only once rows are written.
    db->transaction([&](Transaction &txn) { CoreSchema::createCrmLeadConversionHistoryTable(txn); });

    EXPECT_EQ(indexLayout(*db, QStringLiteral("crm_lead_site_visits")),
              QStringList{QStringLiteral("idx_crm_lead_site_visits_lead(lead_id, visit_date)")});
    EXPECT_EQ(indexLayout(*db, QStringLiteral("crm_lead_conversion_history")),
              QStringList{QStringLiteral("idx_crm_lead_conversion_history_lead(lead_id, converted_at)")});
    // Position 7, counted from 0, is the place between converted_by and notes: a table created by
    // this routine has the new-file order, not the order of a table that was extended.
    EXPECT_EQ(db->tableColumns(QStringLiteral("crm_lead_conversion_history")).at(7),
              QStringLiteral("conversion_status"));
    // Neither routine may create the leads table as a side effect; that is left to
    // ensureCrmTables.
    EXPECT_FALSE(db->tableExists(QStringLiteral("crm_leads")));
}

} // namespace
} // namespace erp
