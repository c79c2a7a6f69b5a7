/*
 * These tests cover how leads are numbered, inserted, updated, deleted, paged and moved between
 * statuses. Each call goes through a new store on the fixture's one database, so what carries over
 * from call to call is in the tables, and a fixed clock makes the time stamps exact. Many tests
 * first force a refusal or a failure, then read the tables to prove that the lead, its child rows
 * and its history changed together or not at all.
 */
#include "database/crm/crm_lead_store.h"
#include "database/numbers/document_numbers.h"
#include "support/sales_fixture.h"

namespace erp::test {
namespace {

const QDateTime kLeadNow(QDate(2026, 3, 10), QTime(9, 30));

class CrmLeadStoreTest : public SalesDatabaseTest {
protected:
    // Builds a new store for each call, so no test can lean on state kept in a store object. The
    // clock returns one fixed moment, which is why stamps can be compared as full texts.
    CrmLeadStore store()
    {
        return CrmLeadStore(*db, [] { return kLeadNow; });
    }
    // Sets the id by hand, so that a test can let the id and the number of a lead drift apart. The
    // numbering depends on both.
    qint64 leadWithId(qint64 id, const QString &number)
    {
        return insert(*db, QStringLiteral("crm_leads"),
                      map({{"id", id}, {"lead_number", number}, {"name", QStringLiteral("Asha")}}));
    }
    QString next() { return store().generateCrmLeadNumber(); }
    // The table name is joined into the SQL because a name can't be bound as a parameter, so pass
    // only fixed names. The lead id is bound.
    qint64 childCount(const char *table, qint64 leadId)
    {
        return db
            ->scalar(QStringLiteral("SELECT COUNT(*) FROM ") + QString::fromUtf8(table) +
                         QStringLiteral(" WHERE lead_id = ?"),
                     {leadId})
            .toLongLong();
    }
};

// The next number is one above the larger of the highest id and the highest well-formed number.
TEST_F(CrmLeadStoreTest, NextNumberCountsIdsAndExactNumbers)
{
    struct Case {
        QList<std::pair<qint64, const char *>> leads;
        const char *expected;
    };
    // Id 7 with LEAD-00120 gives 121 from the number, while id 130 with the same number gives 131
    // from the id. In the sixth case lower case, a trailing space, a letter, missing digits and a
    // line break all disqualify the number, so id 8 leads to 9. The last case needs a comparison
    // by value: as text, "LEAD-99999" sorts after "LEAD-100001". It also shows that five digits
    // are a minimum width, not a limit.
    const QList<Case> cases{
        {{}, "LEAD-00001"},
        {{{1, "LEAD-00001"}, {2, "LEAD-00002"}, {3, "LEAD-00003"}}, "LEAD-00004"},
        {{{7, "LEAD-00120"}}, "LEAD-00121"},
        {{{130, "LEAD-00120"}}, "LEAD-00131"},
        {{{3, "LEAD-00007"}, {9, "LEAD-00002"}}, "LEAD-00010"},
        {{{2, "lead-00500"}, {4, "LEAD-00600 "}, {5, "LEAD-7A"}, {6, "LEAD-"}, {8, "LEAD-00700\n"}}, "LEAD-00009"},
        {{{1, "LEAD-99999"}, {2, "LEAD-100001"}}, "LEAD-100002"},
    };
    // With the number index of the open-time pass, then on a file without it.
    for (const bool indexed : {true, false}) {
        // The pass with the index has to run first, since the index is dropped here and not built
        // again. Both passes must give the same numbers.
        if (!indexed)
            execute(*db, QStringLiteral("DROP INDEX idx_crm_leads_number_sequence"));
        int n = 0;
        for (const Case &c : cases) {
            // A fresh table and AUTOINCREMENT mark for every case.
            execute(*db, QStringLiteral("DELETE FROM crm_leads"));
            // SQLite keeps this mark when rows are deleted, so after the case with id 130 it would
            // still stand at 130 or more.
            execute(*db, QStringLiteral("DELETE FROM sqlite_sequence WHERE name = 'crm_leads'"));
            for (const auto &[id, number] : c.leads)
                leadWithId(id, QString::fromUtf8(number));
            EXPECT_EQ(next(), QString::fromUtf8(c.expected)) << ++n << (indexed ? " indexed" : "");
        }
    }
}

TEST_F(CrmLeadStoreTest, DigitsBeyondSixtyFourBitsFail)
{
    // Twenty nines are well above 9223372036854775807, the largest signed 64-bit value. The number
    // has the right form, so it is not passed over like the malformed ones; asking for the next
    // number fails instead.
    leadWithId(1, QStringLiteral("LEAD-99999999999999999999"));
    EXPECT_TRUE(failureOf([&] { next(); }).startsWith(QStringLiteral("Invalid radix-10 number")));
}

TEST_F(CrmLeadStoreTest, InsertTakesTheNumberInItsTransactionAndWritesTheHistory)
{
    // An empty lead_number counts as not given, just like the missing key in the second insert.
    // The history map names no lead, because the id and number don't exist until the insert has
    // made them.
    const auto first = store().insertCrmLead(map({{"name", QStringLiteral("Asha")}, {"lead_number", QString()}}),
                                             map({{"old_status", QString()},
                                                  {"new_status", QStringLiteral("New")},
                                                  {"changed_at", QStringLiteral("2026-03-10T09:30:00.000")}}));
    const auto second = store().insertCrmLead(map({{"name", QStringLiteral("Bala")}}));
    EXPECT_EQ(first.leadNumber, QStringLiteral("LEAD-00001"));
    EXPECT_EQ(second.leadNumber, QStringLiteral("LEAD-00002"));
    EXPECT_EQ(rowOf("crm_leads", second.id).value(QStringLiteral("lead_number")), QStringLiteral("LEAD-00002"));

    // Finding the row by the new id, with the new number in it, shows that the store filled in
    // both.
    const Rows history = store().getCrmLeadStatusHistory(first.id);
    ASSERT_EQ(history.size(), 1);
    EXPECT_EQ(history[0].value(QStringLiteral("lead_number")), QStringLiteral("LEAD-00001"));
    EXPECT_EQ(history[0].value(QStringLiteral("new_status")), QStringLiteral("New"));

    // A given number (a download) is kept; a clash fails on the unique column.
    const auto given =
        store().insertCrmLead(map({{"name", QStringLiteral("C")}, {"lead_number", QStringLiteral("LEAD-00050")}}));
    EXPECT_EQ(given.leadNumber, QStringLiteral("LEAD-00050"));
    // Only the fact of a failure is checked, not its text: failureOf gives "<no failure>" when
    // nothing was thrown.
    EXPECT_NE(
        failureOf([&] {
            store().insertCrmLead(map({{"name", QStringLiteral("D")}, {"lead_number", QStringLiteral("LEAD-00050")}}));
        }),
        QStringLiteral("<no failure>"));
    // The kept number 50 is far above the ids in use, so it decides the next one.
    EXPECT_EQ(next(), QStringLiteral("LEAD-00051"));
}

TEST_F(CrmLeadStoreTest, UnknownColumnsAreRefusedBeforeAnyWrite)
{
    // Field names become part of the SQL text and can't be bound like values, so an unknown name
    // has to be refused by name.
    EXPECT_EQ(failureOf([&] {
                  store().insertCrmLead(map({{"name", QStringLiteral("A")}, {"name; DROP", QStringLiteral("x")}}));
              }),
              QStringLiteral("CRM lead has no field named \"name; DROP\"."));
    const qint64 lead = addLead(QStringLiteral("LEAD-00001"), QStringLiteral("New"));
    // The lead's own values are valid here and only the history field is unknown. The status must
    // still be "New" afterwards, so the history has to be checked before the lead is written.
    EXPECT_EQ(failureOf([&] {
                  store().updateCrmLead(lead, map({{"status", QStringLiteral("Won")}}), map({{"bogus", 1}}));
              }),
              QStringLiteral("CRM lead status history has no field named \"bogus\"."));
    EXPECT_EQ(rowOf("crm_leads", lead).value(QStringLiteral("status")), QStringLiteral("New"));
    EXPECT_EQ(childCount("crm_lead_status_history", lead), 0);
}

TEST_F(CrmLeadStoreTest, UpdateStampsTheClockAndWritesHistoryWithTheLead)
{
    const qint64 lead = addLead(QStringLiteral("LEAD-00004"), QStringLiteral("New"));
    // The caller's updated_at of 1999 must lose to the store's clock. The result is the number of
    // leads changed.
    EXPECT_EQ(store().updateCrmLead(
                  lead, map({{"status", QStringLiteral("Negotiation")}, {"updated_at", QStringLiteral("1999-01-01")}}),
                  map({{"old_status", QStringLiteral("New")}, {"new_status", QStringLiteral("Negotiation")}})),
              1);
    EXPECT_EQ(rowOf("crm_leads", lead).value(QStringLiteral("updated_at")), QStringLiteral("2026-03-10T09:30:00.000"));
    const Rows history = store().getCrmLeadStatusHistory(lead);
    ASSERT_EQ(history.size(), 1);
    EXPECT_EQ(history[0].value(QStringLiteral("lead_id")).toLongLong(), lead);
    EXPECT_EQ(history[0].value(QStringLiteral("lead_number")), QStringLiteral("LEAD-00004"));

    // A lead that doesn't exist gives 0 rather than an error, and its history row must not be
    // written either, so the count below stays at 1.
    EXPECT_EQ(store().updateCrmLead(9999, map({{"status", QStringLiteral("Lost")}}),
                                    map({{"new_status", QStringLiteral("Lost")}})),
              0);
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM crm_lead_status_history")).toLongLong(), 1);
    EXPECT_EQ(failureOf([&] { store().getCrmLead(9999); }), QStringLiteral("Lead not found. Please refresh CRM."));
}

TEST_F(CrmLeadStoreTest, DeleteTakesTheChildRowsAndNeverReissuesTheNumber)
{
    // The second lead has id 2 but number 90, so that the checks after the delete can tell which
    // of the two is remembered.
    const qint64 keep = leadWithId(1, QStringLiteral("LEAD-00001"));
    const qint64 lead = leadWithId(2, QStringLiteral("LEAD-00090"));
    for (const char *table : {"crm_lead_followups", "crm_lead_site_visits", "crm_lead_status_history"})
        insert(*db, QString::fromUtf8(table), map({{"lead_id", lead}}));
    // Neither a quotation nor a cancelled sales bill blocks the delete. The conversion of the
    // other lead is there to show that only rows of the deleted lead go.
    addConversion(lead, QStringLiteral("Quotation"), QStringLiteral("QUO-00001"));
    addConversion(lead, QStringLiteral("Sales Bill"), QStringLiteral("GST-00001"), QStringLiteral("CANCELLED"));
    addConversion(keep, QStringLiteral("Quotation"), QStringLiteral("QUO-00002"));

    EXPECT_EQ(store().deleteCrmLead(lead), 1);
    for (const char *table :
         {"crm_lead_followups", "crm_lead_site_visits", "crm_lead_status_history", "crm_lead_conversion_history"})
        EXPECT_EQ(childCount(table, lead), 0) << table;
    EXPECT_EQ(childCount("crm_lead_conversion_history", keep), 1);
    // The highest number left in the table is 1, yet the next is 91, so the deleted 90 is still
    // remembered. The insert below also gets id 91, not 3.
    EXPECT_EQ(next(), QStringLiteral("LEAD-00091"));
    EXPECT_EQ(store().insertCrmLead(map({{"name", QStringLiteral("E")}})).id, 91);
}

TEST_F(CrmLeadStoreTest, ALockedLeadKeepsAllItsRows)
{
    const char *types[] = {"Sales Bill", "Service Job Card"};
    for (const char *type : types) {
        // The type is put into the number only to keep the two leads apart in the unique column.
        const qint64 lead = addLead(QStringLiteral("LEAD-") + QString::fromUtf8(type), QStringLiteral("Won"));
        insert(*db, QStringLiteral("crm_lead_followups"), map({{"lead_id", lead}}));
        addConversion(lead, QString::fromUtf8(type), QStringLiteral("DOC-1"));
        // The refusal is an error, and the checks below require the lead and its child rows to be
        // still there. Deleting children first without undoing it would fail here.
        EXPECT_EQ(failureOf([&] { store().deleteCrmLead(lead); }),
                  QStringLiteral("This converted lead cannot be deleted. Cancel the linked document first."));
        EXPECT_EQ(rowOf("crm_leads", lead).value(QStringLiteral("id")).toLongLong(), lead);
        EXPECT_EQ(childCount("crm_lead_followups", lead), 1);
        EXPECT_EQ(childCount("crm_lead_conversion_history", lead), 1);
    }
}

TEST_F(CrmLeadStoreTest, ListsPageNewestFirstAndByCustomer)
{
    const qint64 customer = addCustomer(QStringLiteral("Ravi"), QStringLiteral("9876543210"));
    QList<qint64> ids;
    // The odd rounds, 1 and 3, belong to the customer, so ids[3] and ids[1] are that customer's
    // leads.
    for (int i = 0; i < 5; ++i)
        ids << store()
                   .insertCrmLead(
                       map({{"name", QStringLiteral("L")}, {"customer_id", i % 2 ? QVariant(customer) : QVariant()}}))
                   .id;
    // Here the page size comes first and the offset second: skip ids[4], then take ids[3] and
    // ids[2]. The list store's leads() takes them the other way round.
    const Rows page = store().getCrmLeads(2, 1);
    ASSERT_EQ(page.size(), 2);
    EXPECT_EQ(page[0].value(QStringLiteral("id")).toLongLong(), ids[3]);
    EXPECT_EQ(page[1].value(QStringLiteral("id")).toLongLong(), ids[2]);
    EXPECT_EQ(store().countCrmLeads(), 5);
    const Rows mine = store().getCustomerCrmLeads(customer);
    ASSERT_EQ(mine.size(), 2);
    EXPECT_EQ(mine[0].value(QStringLiteral("id")).toLongLong(), ids[3]);
}

TEST_F(CrmLeadStoreTest, StatusChangeIsRefusedWhenLockedAndWrittenWithItsHistory)
{
    const qint64 lead = leadWithId(1, QStringLiteral("LEAD-00001"));
    // The map has no changed_at on purpose; the store must add it from its clock.
    const QVariantMap history = map({{"lead_id", lead},
                                     {"lead_number", QStringLiteral("LEAD-00001")},
                                     {"old_status", QStringLiteral("New")},
                                     {"new_status", QStringLiteral("Lost")},
                                     {"changed_by", QString()},
                                     {"notes", QStringLiteral("Lost reason: Price")}});
    EXPECT_TRUE(store().changeCrmLeadStatus(lead, QStringLiteral("Lost"), QStringLiteral("Price"), history));
    const Row row = rowOf("crm_leads", lead);
    EXPECT_EQ(row.value(QStringLiteral("status")).toString(), QStringLiteral("Lost"));
    EXPECT_EQ(row.value(QStringLiteral("lost_reason")).toString(), QStringLiteral("Price"));
    EXPECT_EQ(row.value(QStringLiteral("updated_at")).toString(), QStringLiteral("2026-03-10T09:30:00.000"));
    const Rows written = store().getCrmLeadStatusHistory(lead);
    ASSERT_EQ(written.size(), 1);
    EXPECT_EQ(written[0].value(QStringLiteral("changed_at")).toString(), QStringLiteral("2026-03-10T09:30:00.000"));

    // A history row that cannot be written leaves the status as it was.
    execute(*db, QStringLiteral("CREATE TRIGGER fail_history BEFORE INSERT ON crm_lead_status_history "
                                "BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    // The trigger makes the history insert fail, so a status written before it has to be rolled
    // back. The lead was "Lost" and must not have become "New".
    EXPECT_TRUE(failureOf([&] {
                    store().changeCrmLeadStatus(lead, QStringLiteral("New"), QString(), history);
                }).contains(QStringLiteral("disk full")));
    EXPECT_EQ(rowOf("crm_leads", lead).value(QStringLiteral("status")).toString(), QStringLiteral("Lost"));
    // The trigger has to go before the next step, or a refusal there could come from it and not
    // from the lock.
    execute(*db, QStringLiteral("DROP TRIGGER fail_history"));

    insert(*db, QStringLiteral("crm_lead_conversion_history"),
           map({{"lead_id", lead},
                {"conversion_type", QStringLiteral("Service Job Card")},
                {"reference_number", QStringLiteral("JC-1")},
                {"conversion_status", QStringLiteral("ACTIVE")}}));
    // A locked lead is answered with false here, whereas deleting one is an error. The single
    // history row is still the one from the first change.
    EXPECT_FALSE(store().changeCrmLeadStatus(lead, QStringLiteral("New"), QString(), history));
    EXPECT_EQ(rowOf("crm_leads", lead).value(QStringLiteral("status")).toString(), QStringLiteral("Lost"));
    EXPECT_EQ(childCount("crm_lead_status_history", lead), 1);

    // An unknown lead is an error in this method, unlike updateCrmLead, which returns 0 for it.
    EXPECT_EQ(failureOf([&] { store().changeCrmLeadStatus(99, QStringLiteral("New"), QString(), history); }),
              QStringLiteral("Lead not found. Please refresh CRM."));
}

} // namespace
} // namespace erp::test
