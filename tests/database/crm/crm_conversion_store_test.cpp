/*
 * Checks the rules for turning a CRM lead into a bill or a service job card. requireAvailable
 * decides whether a lead may still be converted, completeLead records the new document and makes
 * the lead Won, and completeQuotation does the same for the leads linked to a quotation. The
 * store's functions are static and work inside the caller's transaction, so the tests open one
 * around each call and read the tables once it has committed.
 */
#include "support/sales_fixture.h"
#include "support/test_writes.h"

#include "database/crm/crm_conversion_store.h"

namespace erp::test {
namespace {

// Covers closed leads and unknown ids with one text, so the caller cannot tell from the message
// which it was.
const QString kClosed =
    QStringLiteral("This lead is Won/Lost or no longer exists. Open its linked Invoice or Service Job Card.");
const QString kLinked =
    QStringLiteral("This lead already has a linked document. Open the existing Invoice or Service Job Card.");

class CrmConversionStoreTest : public SalesDatabaseTest {
protected:
    // Turns the check into a text that can be compared: the failure message, or failureOf's "<no
    // failure>" marker when the lead is available.
    QString availability(qint64 leadId)
    {
        return failureOf(
            [&] { db->transaction([&](Transaction &txn) { CrmConversionStore::requireAvailable(txn, leadId); }); });
    }
    // Reads one lead's rows in insertion order. The table name is joined into the SQL because a
    // placeholder can stand for a value only, so pass just fixed names here.
    Rows rows(const char *table, qint64 leadId) const
    {
        return db->rawQuery(QStringLiteral("SELECT * FROM ") + QString::fromUtf8(table) +
                                QStringLiteral(" WHERE lead_id = ? ORDER BY id"),
                            {leadId});
    }
};

TEST_F(CrmConversionStoreTest, AvailabilityOfALead)
{
    const QString ok = QStringLiteral("<no failure>");
    struct Case {
        const char *status;
        QList<std::pair<QString, QString>> conversions; // type, reference (active)
        QString cancelledType;
        QString expected;
    };
    // Won and Lost are matched without regard to case or outer spaces. A quotation link does not
    // block a lead, nor does a bill without a number or a cancelled one; an active bill or job
    // card with a number does.
    const QList<Case> cases{
        {"New", {}, {}, ok},
        {"won", {}, {}, kClosed},
        {" Lost ", {}, {}, kClosed},
        {"Follow-up", {}, QStringLiteral("Sales Bill"), ok},
        {"Follow-up", {{QStringLiteral("Quotation"), QStringLiteral("QUO-00001")}}, {}, ok},
        {"Follow-up", {{QStringLiteral("Sales Bill"), QStringLiteral("  ")}}, {}, ok},
        {"Follow-up", {{QStringLiteral("Sales Bill"), QStringLiteral("GST-00001")}}, {}, kLinked},
        {"Site Visit", {{QStringLiteral("Service Job Card"), QStringLiteral("JC-CCTV001")}}, {}, kLinked},
    };
    int n = 0;
    for (const Case &c : cases) {
        const qint64 lead = addLead(QStringLiteral("LEAD-%1").arg(++n), QString::fromUtf8(c.status));
        for (const auto &[type, reference] : c.conversions)
            addConversion(lead, type, reference);
        // Written in lower case on purpose to the test: the store must treat "cancelled" like
        // "CANCELLED", or this lead would count as linked.
        if (!c.cancelledType.isEmpty())
            addConversion(lead, c.cancelledType, QStringLiteral("GST-00077"), QStringLiteral("cancelled"));
        EXPECT_EQ(availability(lead), c.expected) << n;
    }
    // No lead has this id, and a missing lead is answered like a closed one.
    EXPECT_EQ(availability(4040), kClosed);
}

TEST_F(CrmConversionStoreTest, CompletingALeadRecordsOnceAndMakesItWon)
{
    const qint64 lead = addLead(QStringLiteral("LEAD-00007"), QStringLiteral("Negotiation"), QStringLiteral("Meena"));
    // Runs the same completion twice in separate transactions. The second finds the lead Won and
    // the bill recorded, and must pass without failing or adding rows.
    for (int i = 0; i < 2; ++i) {
        db->transaction([&](Transaction &txn) {
            CrmConversionStore::completeLead(txn, lead, QStringLiteral("GST-00012"), CrmConversionStore::kSalesBill);
        });
    }
    const Rows conversions = rows("crm_lead_conversion_history", lead);
    ASSERT_EQ(conversions.size(), 1);
    EXPECT_EQ(conversions[0].value(QStringLiteral("lead_number")), QStringLiteral("LEAD-00007"));
    EXPECT_EQ(conversions[0].value(QStringLiteral("reference_number")), QStringLiteral("GST-00012"));
    EXPECT_EQ(conversions[0].value(QStringLiteral("conversion_status")), QStringLiteral("ACTIVE"));
    EXPECT_EQ(conversions[0].value(QStringLiteral("converted_by")), QStringLiteral("Meena"));
    EXPECT_EQ(conversions[0].value(QStringLiteral("notes")), QStringLiteral("Sales Bill created from CRM lead."));

    const Rows history = rows("crm_lead_status_history", lead);
    ASSERT_EQ(history.size(), 1);
    EXPECT_EQ(history[0].value(QStringLiteral("old_status")), QStringLiteral("Negotiation"));
    EXPECT_EQ(history[0].value(QStringLiteral("new_status")), QStringLiteral("Won"));
    EXPECT_EQ(history[0].value(QStringLiteral("notes")), QStringLiteral("Sales Bill GST-00012 created from CRM lead."));
    const Row stored = rowOf("crm_leads", lead);
    EXPECT_EQ(stored.value(QStringLiteral("status")), QStringLiteral("Won"));
    // The store takes no clock from the test here, so the stamps are compared with each other
    // instead of a fixed time. Lead, conversion and history must all carry the same one.
    EXPECT_EQ(stored.value(QStringLiteral("updated_at")), conversions[0].value(QStringLiteral("converted_at")));
    EXPECT_EQ(history[0].value(QStringLiteral("changed_at")), conversions[0].value(QStringLiteral("converted_at")));

    EXPECT_EQ(failureOf([&] {
                  db->transaction([&](Transaction &txn) {
                      CrmConversionStore::completeLead(txn, 999, QStringLiteral("GST-1"),
                                                       CrmConversionStore::kSalesBill);
                  });
              }),
              kClosed);
}

TEST_F(CrmConversionStoreTest, CompletingAQuotationCompletesEveryLeadThatQuotedIt)
{
    const qint64 quotation = erp::test::insert(
        *db, QStringLiteral("quotations"),
        map({{"quotation_number", QStringLiteral("QUO-00005")}, {"quotation_date", QStringLiteral("2026-04-01")}}));
    const qint64 first = addLead(QStringLiteral("LEAD-A"), QStringLiteral("Quoted"));
    // Already Won, so this lead should gain a conversion row but no status change.
    const qint64 second = addLead(QStringLiteral("LEAD-B"), QStringLiteral("Won"));
    const qint64 cancelled = addLead(QStringLiteral("LEAD-C"), QStringLiteral("Quoted"));
    const qint64 unrelated = addLead(QStringLiteral("LEAD-D"), QStringLiteral("Quoted"));
    addConversion(first, QStringLiteral("Quotation"), QStringLiteral("QUO-00005"));
    addConversion(second, QStringLiteral("Quotation"), QStringLiteral("QUO-00005"));
    // These two must stay untouched: one link to the quotation is cancelled, the other names a
    // different quotation.
    addConversion(cancelled, QStringLiteral("Quotation"), QStringLiteral("QUO-00005"), QStringLiteral("CANCELLED"));
    addConversion(unrelated, QStringLiteral("Quotation"), QStringLiteral("QUO-00006"));

    db->transaction([&](Transaction &txn) {
        // Takes the quotation's id, while the leads are linked by its number, so the quotation row
        // must exist for the leads to be found.
        CrmConversionStore::completeQuotation(txn, quotation, QStringLiteral("JC-CCTV004"),
                                              CrmConversionStore::kServiceJobCard);
    });

    for (const qint64 lead : {first, second}) {
        // Filters by type because these leads also keep their Quotation row, which would make the
        // count two.
        const Rows conversions =
            db->rawQuery(QStringLiteral("SELECT * FROM crm_lead_conversion_history "
                                        "WHERE lead_id = ? AND conversion_type = 'Service Job Card'"),
                         {lead});
        ASSERT_EQ(conversions.size(), 1) << lead;
        EXPECT_EQ(conversions[0].value(QStringLiteral("notes")),
                  QStringLiteral("Service Job Card created from CRM quotation."));
        EXPECT_EQ(rowOf("crm_leads", lead).value(QStringLiteral("status")), QStringLiteral("Won"));
    }
    EXPECT_EQ(rows("crm_lead_status_history", first).size(), 1);
    EXPECT_EQ(rows("crm_lead_status_history", second).size(), 0) << "already Won: no status history";
    for (const qint64 lead : {cancelled, unrelated}) {
        // The one row is the Quotation link set up above; a second would mean the lead was
        // completed by mistake.
        EXPECT_EQ(rows("crm_lead_conversion_history", lead).size(), 1);
        EXPECT_EQ(rowOf("crm_leads", lead).value(QStringLiteral("status")), QStringLiteral("Quoted"));
    }
}

} // namespace
} // namespace erp::test
