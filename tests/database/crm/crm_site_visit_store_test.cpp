/*
 * These tests check that saving a site visit also moves its lead to "Site Visit" and sets the
 * lead's next follow-up, with both writes kept or neither. Refused saves are followed by a count
 * of the visits and a look at the lead, so a half-finished save would show. Without a visit id the
 * save adds a row, and with one it changes that row.
 */
#include "database/crm/crm_site_visit_store.h"
#include "support/crm_lead_rows.h"
#include "support/sales_fixture.h"
#include "utils/erp_error.h"

namespace erp::test {
namespace {

const QDateTime kVisitNow(QDate(2026, 3, 10), QTime(9, 30));

class CrmSiteVisitStoreTest : public SalesDatabaseTest {
protected:
    CrmSiteVisitStore store()
    {
        return CrmSiteVisitStore(*db, [] { return kVisitNow; });
    }
    // The next follow-up defaults to a real date; pass an empty text to test a visit that has
    // none.
    static QVariantMap visit(qint64 lead, const QString &date, const QString &next = QStringLiteral("15-03-2026"))
    {
        return map({{"lead_id", lead},
                    {"lead_number", QStringLiteral("LEAD-00001")},
                    {"visit_date", date},
                    {"status", QStringLiteral("Scheduled")},
                    {"next_follow_up_date", next}});
    }
    // Counts the visits of all leads, so a test with two leads has to allow for both.
    qint64 visits() { return db->scalar(QStringLiteral("SELECT COUNT(*) FROM crm_lead_site_visits")).toLongLong(); }
};

TEST_F(CrmSiteVisitStoreTest, ASaveWritesTheVisitAndTheLeadTogetherOrNothing)
{
    const qint64 lead =
        addCrmLead(*db, QStringLiteral("LEAD-00001"), {{QStringLiteral("status"), QStringLiteral("Lost")}});
    const qint64 other = addCrmLead(*db, QStringLiteral("LEAD-00002"));
    // The whole row is kept, so that a refused save is caught if it changes any column of the
    // lead, not just the status.
    const Row before = rowOf("crm_leads", lead);

    struct Case {
        const char *what;
        std::function<void()> save;
    };
    // This visit must exist before the refused saves, as the second of them tries to edit it under
    // the wrong lead. It is also the 1 in the count below.
    const qint64 otherVisit = store().saveCrmLeadSiteVisit(visit(other, QStringLiteral("01-03-2026")), std::nullopt);
    // The saves are wrapped in lambdas so that they run inside the loop, where the exception is
    // expected. The first fails on its date; the second has a real date and fails only because the
    // visit belongs to another lead.
    const Case refused[] = {
        {"an impossible visit date",
         [&] { store().saveCrmLeadSiteVisit(visit(lead, QStringLiteral("31-02-2026")), {}); }},
        {"another lead's visit",
         [&] { store().saveCrmLeadSiteVisit(visit(lead, QStringLiteral("02-03-2026")), otherVisit); }},
    };
    for (const Case &c : refused) {
        EXPECT_THROW(c.save(), ErpError) << c.what;
        EXPECT_EQ(visits(), 1) << c.what;
        EXPECT_EQ(rowOf("crm_leads", lead), before) << c.what;
    }

    const qint64 id = store().saveCrmLeadSiteVisit(visit(lead, QStringLiteral("02-03-2026"), QString()), std::nullopt);
    // Saving again with the id returns the same id and adds no row, so the total is 2: this visit
    // and the other lead's.
    EXPECT_EQ(store().saveCrmLeadSiteVisit(visit(lead, QStringLiteral("03-03-2026"), QString()), id), id);
    EXPECT_EQ(visits(), 2);
    const Row after = rowOf("crm_leads", lead);
    EXPECT_EQ(after.value(QStringLiteral("status")).toString(), QStringLiteral("Site Visit"));
    // The empty follow-up of the visit reaches the lead. A NULL would pass too, as it also reads
    // as empty text.
    EXPECT_EQ(after.value(QStringLiteral("next_follow_up")).toString(), QString());
    EXPECT_EQ(rowOf("crm_lead_site_visits", id).value(QStringLiteral("visit_date")).toString(),
              QStringLiteral("03-03-2026"));
}

TEST_F(CrmSiteVisitStoreTest, AConvertedLeadIsRefusedInsideTheSave)
{
    const qint64 lead =
        addCrmLead(*db, QStringLiteral("LEAD-00001"), {{QStringLiteral("status"), QStringLiteral("Won")}});
    addCrmConversion(*db, lead, QStringLiteral("Service Job Card"), QStringLiteral("JC-00001"));
    // The catch makes the message available for checking. An exception of another type would leave
    // the test and fail it, and a save that goes through reaches the explicit failure.
    try {
        store().saveCrmLeadSiteVisit(visit(lead, QStringLiteral("02-03-2026")), std::nullopt);
        ADD_FAILURE() << "saved on a converted lead";
    } catch (const StateError &error) {
        EXPECT_EQ(error.message(),
                  QStringLiteral("Site visits and other activities are locked for this converted lead."));
    }
    EXPECT_EQ(visits(), 0);
    EXPECT_EQ(rowOf("crm_leads", lead).value(QStringLiteral("status")).toString(), QStringLiteral("Won"));
}

} // namespace
} // namespace erp::test
