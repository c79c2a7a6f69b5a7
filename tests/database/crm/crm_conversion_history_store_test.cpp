/*
 * Checks the records that tie a CRM lead to its quotations, bills and job cards, and how writing
 * them moves the lead's status and status history. Stores are built on the fixture's database with
 * a fixed clock, so stamps can be compared exactly with kStamp. Most tests seed leads, quotations
 * and conversions through fixture helpers, call the store, and then read the tables back to see
 * both what was written and what was left alone. Site visits are covered too, because a visit and
 * its lead change are saved together in the same way.
 */
#include "database/crm/crm_conversion_history_store.h"
#include "database/crm/crm_site_visit_store.h"
#include "support/sales_fixture.h"

namespace erp::test {
namespace {

const QDateTime kNow(QDate(2026, 3, 10), QTime(9, 30));
// The text form in which the stores write kNow, milliseconds included. The two must be changed
// together.
const QString kStamp = QStringLiteral("2026-03-10T09:30:00.000");

class CrmConversionHistoryStoreTest : public SalesDatabaseTest {
protected:
    // Builds a new store for each call, so nothing but the database carries over from one call to
    // the next within a test.
    CrmConversionHistoryStore store()
    {
        return CrmConversionHistoryStore(*db, [] { return kNow; });
    }
    // Inserts a Draft quotation without any conversion fields, so whatever a test later finds in
    // them was written by the store.
    qint64 addQuotation(const QString &number)
    {
        return insert(*db, QStringLiteral("quotations"),
                      map({{"quotation_number", number},
                           {"quotation_date", QStringLiteral("01-03-2026")},
                           {"status", QStringLiteral("Draft")}}));
    }
    Row quotation(qint64 id) { return rowOf("quotations", id); }
};

TEST_F(CrmConversionHistoryStoreTest, TheNewestActiveQuotationWithANumberLinks)
{
    const qint64 lead = addLead(QStringLiteral("LEAD-00001"), QStringLiteral("Negotiation"));
    const qint64 older = addQuotation(QStringLiteral("QUO-00001"));
    addQuotation(QStringLiteral("QUO-00002"));
    addConversion(lead, QStringLiteral("Quotation"), QStringLiteral("QUO-00001"));
    // Two newer conversions must be passed over: this one because it is cancelled, the next
    // because its reference is only spaces. That leaves the oldest as the link.
    addConversion(lead, QStringLiteral("Quotation"), QStringLiteral("QUO-00002"), QStringLiteral("Cancelled"));
    addConversion(lead, QStringLiteral("Quotation"), QStringLiteral("  "));
    const auto linked = store().getActiveCrmLinkedQuotation(lead);
    ASSERT_TRUE(linked.has_value());
    EXPECT_EQ(linked->value(QStringLiteral("id")).toLongLong(), older);

    const qint64 blank = addLead(QStringLiteral("LEAD-00002"), QStringLiteral("New"));
    addConversion(blank, QStringLiteral("Quotation"), QStringLiteral(""));
    EXPECT_FALSE(store().getActiveCrmLinkedQuotation(blank).has_value());
    // Without a linked quotation there is nothing to mark, and the call reports 0 changed rows
    // instead of failing.
    EXPECT_EQ(store().updateCrmLinkedQuotationStatus(blank, QStringLiteral("Sales"), QStringLiteral("GST-1")), 0);
}

TEST_F(CrmConversionHistoryStoreTest, MarkingTheQuotationWritesTheConversionOnlyWithANumber)
{
    struct Case {
        const char *status;
        const char *number;
        const char *storedStatus;
        QVariant type;
        QVariant reference;
    };
    // Status and number are trimmed before they are stored. The type follows from the status
    // regardless of case: "SERVICE" gives Service while the status keeps its capitals, and "Sales"
    // gives Invoice. With no number, type and reference stay blank although the status still
    // changes, so a quotation does not claim a document that has no number.
    const QList<Case> cases{
        {"Sales", "", "Sales", QStringLiteral(""), QStringLiteral("")},
        {"SERVICE", " JC-CCTV001 ", "SERVICE", QStringLiteral("Service"), QStringLiteral("JC-CCTV001")},
        {" Sales ", "GST-00012", "Sales", QStringLiteral("Invoice"), QStringLiteral("GST-00012")},
    };
    int n = 0;
    for (const Case &c : cases) {
        ++n;
        const qint64 lead = addLead(QStringLiteral("LEAD-%1").arg(n), QStringLiteral("New"));
        const qint64 id = addQuotation(QStringLiteral("QUO-%1").arg(n));
        addConversion(lead, QStringLiteral("Quotation"), QStringLiteral("QUO-%1").arg(n));
        EXPECT_EQ(
            store().updateCrmLinkedQuotationStatus(lead, QString::fromUtf8(c.status), QString::fromUtf8(c.number)), 1);
        const Row row = quotation(id);
        EXPECT_EQ(row.value(QStringLiteral("status")).toString(), QString::fromUtf8(c.storedStatus)) << n;
        // Comparing as strings makes a NULL column and an empty one count as the same, so the
        // first case accepts either.
        EXPECT_EQ(row.value(QStringLiteral("conversion_type")).toString(), c.type.toString()) << n;
        EXPECT_EQ(row.value(QStringLiteral("conversion_reference")).toString(), c.reference.toString()) << n;
    }
}

TEST_F(CrmConversionHistoryStoreTest, ALeadBecomesWonOnceWithItsHistory)
{
    const qint64 lead = addLead(QStringLiteral("LEAD-00003"), QStringLiteral("Lost"), QStringLiteral("Meena"));
    // Gives the lost lead a reason, so the test can see that winning the lead wipes it.
    update(*db, QStringLiteral("crm_leads"), map({{"lost_reason", QStringLiteral("Price")}}), QStringLiteral("id = ?"),
           {lead});
    // Only the first call changes anything. A blank reference does not stop it; the second call
    // finds the lead already Won, and the third finds no lead, and both return false without
    // writing.
    EXPECT_TRUE(store().markCrmLeadWonAfterConversion(lead, QStringLiteral("Sales Bill"), QStringLiteral("  ")));
    EXPECT_FALSE(store().markCrmLeadWonAfterConversion(lead, QStringLiteral("Sales Bill"), QStringLiteral("GST-1")));
    EXPECT_FALSE(store().markCrmLeadWonAfterConversion(9999, QStringLiteral("Sales Bill"), QStringLiteral("GST-1")));

    const Row row = rowOf("crm_leads", lead);
    EXPECT_EQ(row.value(QStringLiteral("status")), QStringLiteral("Won"));
    EXPECT_EQ(row.value(QStringLiteral("lost_reason")), QStringLiteral(""));
    EXPECT_EQ(row.value(QStringLiteral("updated_at")), kStamp);
    const Rows history =
        db->rawQuery(QStringLiteral("SELECT * FROM crm_lead_status_history WHERE lead_id = ?"), {lead});
    // A single row proves that the two refused calls left no history behind.
    ASSERT_EQ(history.size(), 1);
    EXPECT_EQ(history[0].value(QStringLiteral("old_status")), QStringLiteral("Lost"));
    EXPECT_EQ(history[0].value(QStringLiteral("changed_by")), QStringLiteral("Meena"));
    // With a blank reference the note closes up and shows no gap where the number would stand.
    EXPECT_EQ(history[0].value(QStringLiteral("notes")), QStringLiteral("Sales Bill created from CRM quotation."));
}

TEST_F(CrmConversionHistoryStoreTest, HistoryReadsAndCancellation)
{
    const qint64 a = addLead(QStringLiteral("LEAD-00001"), QStringLiteral("New"));
    const qint64 b = addLead(QStringLiteral("LEAD-00002"), QStringLiteral("New"));
    const qint64 c = addLead(QStringLiteral("LEAD-00003"), QStringLiteral("New"));
    QList<qint64> ids;
    const struct {
        // The dates are out of step with the insertion order, so sorting by id instead of
        // converted_at would be caught. Newest first, the rows are ids[3], ids[1], ids[2], ids[0].
        qint64 lead;
        const char *at;
    } rows[] = {{a, "2026-03-01"}, {b, "2026-03-03"}, {a, "2026-03-02"}, {c, "2026-03-04"}};
    for (const auto &r : rows) {
        ids << store().insertCrmLeadConversionHistory(map({{"lead_id", r.lead},
                                                           {"conversion_type", QStringLiteral("Quotation")},
                                                           {"reference_number", QStringLiteral("QUO-1")},
                                                           {"converted_at", QString::fromUtf8(r.at)}}));
    }
    auto idsOf = [](const Rows &list) {
        QList<qint64> out;
        for (const Row &row : list)
            out << row.value(QStringLiteral("id")).toLongLong();
        return out;
    };
    // The extra parentheses around the list are needed: the macro would otherwise split its
    // arguments at the comma inside the braces.
    EXPECT_EQ(idsOf(store().getCrmLeadConversionHistory(a)), (QList<qint64>{ids[2], ids[0]}));
    // Takes two rows after skipping one: ids[3] is skipped, ids[1] and ids[2] are returned.
    EXPECT_EQ(idsOf(store().getAllCrmLeadConversionHistory(2, 1)), (QList<qint64>{ids[1], ids[2]}));
    // Rows of several leads are merged into one newest-first list and not grouped by lead.
    EXPECT_EQ(idsOf(store().getCrmLeadConversionHistoryForLeads({a, b})), (QList<qint64>{ids[1], ids[2], ids[0]}));
    // An empty set of leads means no rows, not all rows.
    EXPECT_TRUE(store().getCrmLeadConversionHistoryForLeads({}).isEmpty());

    // The text passed is the note; the status becomes CANCELLED without being named in the call.
    EXPECT_EQ(store().updateCrmLeadConversionStatus(ids[0], QStringLiteral("Quotation cancelled.")), 1);
    const Row cancelled = rowOf("crm_lead_conversion_history", ids[0]);
    EXPECT_EQ(cancelled.value(QStringLiteral("conversion_status")), QStringLiteral("CANCELLED"));
    EXPECT_EQ(cancelled.value(QStringLiteral("notes")), QStringLiteral("Quotation cancelled."));
    // Field names are checked against a known set, so a misspelt key fails with its name instead
    // of being dropped silently.
    EXPECT_EQ(failureOf([&] {
                  store().insertCrmLeadConversionHistory(map({{"lead_id", a}, {"kind", 1}}));
              }),
              QStringLiteral("CRM conversion has no field named \"kind\"."));
}

TEST_F(CrmConversionHistoryStoreTest, AVisitAndItsLeadChangeAreOneWrite)
{
    CrmSiteVisitStore visits(*db, [] { return kNow; });
    const qint64 lead = addLead(QStringLiteral("LEAD-00001"), QStringLiteral("New"));
    // The second map holds changes for the lead. The caller's updated_at of "x" must lose to the
    // store's own clock, for the visit and for the lead alike.
    const qint64 later = visits.insertCrmLeadSiteVisit(
        map({{"lead_id", lead}, {"visit_date", QStringLiteral("2026-03-12")}, {"updated_at", QStringLiteral("x")}}),
        map({{"status", QStringLiteral("Site Visit")}}));
    // Saved second but dated a day earlier, so the list below must be sorted by visit date to put
    // it first. It also shows that the lead changes may be left out.
    const qint64 earlier =
        visits.insertCrmLeadSiteVisit(map({{"lead_id", lead}, {"visit_date", QStringLiteral("2026-03-11")}}));
    EXPECT_EQ(rowOf("crm_lead_site_visits", later).value(QStringLiteral("updated_at")), kStamp);
    EXPECT_EQ(rowOf("crm_leads", lead).value(QStringLiteral("status")), QStringLiteral("Site Visit"));
    EXPECT_EQ(rowOf("crm_leads", lead).value(QStringLiteral("updated_at")), kStamp);

    const Rows list = visits.getCrmLeadSiteVisits(lead);
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].value(QStringLiteral("id")).toLongLong(), earlier);

    // A bad lead column refuses the whole save, visit included.
    EXPECT_EQ(failureOf([&] {
                  visits.updateCrmLeadSiteVisit(later, map({{"status", QStringLiteral("Done")}}), map({{"nope", 1}}));
              }),
              QStringLiteral("CRM lead has no field named \"nope\"."));
    // The visit half of the refused save was valid, so seeing the untouched status here shows that
    // neither half was written.
    EXPECT_EQ(rowOf("crm_lead_site_visits", later).value(QStringLiteral("status")), QStringLiteral("Scheduled"));
    EXPECT_EQ(visits.updateCrmLeadSiteVisit(later, map({{"status", QStringLiteral("Done")}}),
                                            map({{"status", QStringLiteral("Quotation")}})),
              1);
    EXPECT_EQ(rowOf("crm_leads", lead).value(QStringLiteral("status")), QStringLiteral("Quotation"));
}

TEST_F(CrmConversionHistoryStoreTest, QuotationFromCrmLinksItAndMovesTheLeadOnce)
{
    const qint64 lead = addLead(QStringLiteral("LEAD-00001"), QStringLiteral("Won"), QStringLiteral("Meena"));
    addQuotation(QStringLiteral("QUO-00001"));
    // Returns true because the lead's status moved. Even a Won lead goes back to Quotation Sent,
    // and the padded number is stored trimmed.
    EXPECT_TRUE(store().recordQuotationConversion(lead, QStringLiteral(" QUO-00001 ")));
    const Rows rows = store().getCrmLeadConversionHistory(lead);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].value(QStringLiteral("reference_number")).toString(), QStringLiteral("QUO-00001"));
    EXPECT_EQ(rows[0].value(QStringLiteral("notes")).toString(), QStringLiteral("Quotation created from CRM lead."));
    EXPECT_EQ(rows[0].value(QStringLiteral("converted_by")).toString(), QStringLiteral("Meena"));
    EXPECT_EQ(rows[0].value(QStringLiteral("converted_at")).toString(), kStamp);
    EXPECT_EQ(rowOf("crm_leads", lead).value(QStringLiteral("status")).toString(), QStringLiteral("Quotation Sent"));
    const Rows history = db->rawQuery(
        QStringLiteral("SELECT old_status, new_status, notes FROM crm_lead_status_history WHERE lead_id = ?"), {lead});
    ASSERT_EQ(history.size(), 1);
    EXPECT_EQ(history[0].value(QStringLiteral("old_status")).toString(), QStringLiteral("Won"));
    EXPECT_EQ(history[0].value(QStringLiteral("notes")).toString(),
              QStringLiteral("Quotation QUO-00001 saved from CRM."));

    // Already "Quotation Sent" and linked: nothing more.
    addQuotation(QStringLiteral("QUO-00002"));
    EXPECT_FALSE(store().recordQuotationConversion(lead, QStringLiteral("QUO-00002")));
    EXPECT_EQ(store().getCrmLeadConversionHistory(lead).size(), 1);
    // Counts the whole table, which is enough as this test has just one lead.
    EXPECT_EQ(count("crm_lead_status_history"), 1);

    // The linked quotation deleted: the next one is linked.
    execute(*db, QStringLiteral("DELETE FROM quotations WHERE quotation_number = 'QUO-00001'"));
    // False here does not mean that nothing was written: the result tells whether the lead moved,
    // and it was already at Quotation Sent. The new link is still recorded, as the read below
    // shows.
    EXPECT_FALSE(store().recordQuotationConversion(lead, QStringLiteral("QUO-00002")));
    const auto linked = store().getActiveCrmLinkedQuotation(lead);
    ASSERT_TRUE(linked.has_value());
    EXPECT_EQ(linked->value(QStringLiteral("quotation_number")).toString(), QStringLiteral("QUO-00002"));
}

TEST_F(CrmConversionHistoryStoreTest, QuotationRecordingIsOneTransaction)
{
    const qint64 lead = addLead(QStringLiteral("LEAD-00001"), QStringLiteral("New"));
    // Makes the status history insert fail, after the conversion and the lead have had their
    // chance to be written. If these steps were not in one transaction, part of them would remain.
    execute(*db, QStringLiteral("CREATE TRIGGER fail_history BEFORE INSERT ON crm_lead_status_history "
                                "BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    // Uses contains, so that text the database layer puts around the trigger's message does not
    // matter.
    EXPECT_TRUE(failureOf([&] {
                    store().recordQuotationConversion(lead, QStringLiteral("QUO-00001"));
                }).contains(QStringLiteral("disk full")));
    EXPECT_EQ(count("crm_lead_conversion_history"), 0);
    EXPECT_EQ(rowOf("crm_leads", lead).value(QStringLiteral("status")).toString(), QStringLiteral("New"));
    // The trigger is still in place, so getting this message shows that a missing lead is refused
    // before the history insert is reached.
    EXPECT_EQ(failureOf([&] { store().recordQuotationConversion(lead + 50, QStringLiteral("QUO-00001")); }),
              QStringLiteral("Lead not found. Please refresh CRM."));
}

TEST_F(CrmConversionHistoryStoreTest, TheWorkspacesRecordAddsOnlyWhatTheSaveLeftOut)
{
    // The lead is already Won, which does not stop recordConversion; only an active row of the
    // same type with a number does.
    const qint64 lead = addLead(QStringLiteral("LEAD-00001"), QStringLiteral("Won"), QStringLiteral("Meena"));
    const QString notes = QStringLiteral("Sales Bill created from CRM lead.");
    struct Case {
        const char *reference;
        bool written;
    };
    // The first writes; a second bill number finds the active row; a blank
    // reference always writes.
    const Case cases[] = {{" GST-00001 ", true}, {"GST-00002", false}, {"", true}};
    for (const Case &c : cases)
        EXPECT_EQ(store().recordConversion(lead, QStringLiteral("Sales Bill"), notes, QString::fromUtf8(c.reference)),
                  c.written)
            << c.reference;
    const Rows rows = store().getCrmLeadConversionHistory(lead);
    // Three calls, two rows: GST-00001 and the blank one.
    ASSERT_EQ(rows.size(), 2);
    // The clock is fixed, so the two rows cannot be told apart by time. The number is looked for
    // anywhere in the list and not at a set position.
    QStringList references;
    for (const Row &row : rows)
        references << row.value(QStringLiteral("reference_number")).toString();
    EXPECT_TRUE(references.contains(QStringLiteral("GST-00001")));
    EXPECT_EQ(rows[0].value(QStringLiteral("converted_by")).toString(), QStringLiteral("Meena"));
    // Cancelled, the row no longer stands in the way.
    execute(*db, QStringLiteral("UPDATE crm_lead_conversion_history SET conversion_status = 'CANCELLED'"));
    EXPECT_TRUE(store().recordConversion(lead, QStringLiteral("Sales Bill"), notes, QStringLiteral("GST-00003")));
}

} // namespace
} // namespace erp::test
