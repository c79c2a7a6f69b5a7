/*
 * Drives the CRM lead, follow-up and site visit stores with values outside their ranges and with
 * values right on the edge. Refused writes go to expectRefusedUnchanged with the exact sentence
 * expected, while edge values are written for real and mostly read back through rowOf. SetUp
 * stores one lead, which the tests update directly or use as the parent of visits and follow-ups.
 * The table of bad dates feeds three of the tests, so a new entry there widens all three at once.
 */
#include "database/boundaries/refusal_check.h"
#include "database/crm/crm_followup_store.h"
#include "database/crm/crm_lead_store.h"
#include "database/crm/crm_site_visit_store.h"
#include "support/sales_fixture.h"

namespace erp::test {
namespace {

// The stores get this one instant as their clock, so nothing they take from it depends on the day
// the tests run.
const QDateTime kNow(QDate(2026, 3, 10), QTime(9, 30));
// The follow-up store answers a bad date in either of its two date fields with this one sentence.
// It carries its own prefix, so it is compared as it stands and not wrapped in argumentText.
const QString kFollowupDate = QStringLiteral("FormatException: Please select a valid follow-up date.");

// Day-first as the pickers write them, and the ISO form the reader also takes.
struct CrmDate {
    const char *name;
    const char *text;
};
// Three kinds of bad date: days that no calendar has, real days in a year outside the range, and
// text that starts with a good date. The last catches a reader that stops after ten characters,
// since 01-01-2026 alone would pass.
constexpr CrmDate kBadCrmDates[] = {
    {"30 February", "30-02-2026"}, {"ISO 30 February", "2026-02-30"}, {"month 13", "2026-13-01"},
    {"year 9999", "31-12-9999"},   {"year 1899", "1899-12-31"},       {"SQL text", "01-01-2026' OR '1'='1"},
};
// The first and last days taken, the last in both forms. 1899-12-31 in the table above is the day
// just before the first.
constexpr const char *kEdgeCrmDates[] = {"01-01-1900", "31-12-2199", "2199-12-31"};

class CrmBoundsTest : public SalesDatabaseTest {
protected:
    void SetUp() override
    {
        // The base set-up has to run first, because addLead needs the database.
        SalesDatabaseTest::SetUp();
        lead = addLead(QStringLiteral("LEAD-00001"), QStringLiteral("New"));
    }
    // Builds a new store for each call, so nothing kept in a store object can carry over from one
    // write to the next.
    CrmLeadStore leads()
    {
        return CrmLeadStore(*db, [] { return kNow; });
    }
    CrmSiteVisitStore visits()
    {
        return CrmSiteVisitStore(*db, [] { return kNow; });
    }
    CrmFollowupStore followups()
    {
        return CrmFollowupStore(*db, [] { return kNow; });
    }
    // A good lead with one value put in. Its number differs from that of the lead stored in SetUp,
    // so a refusal cannot come from a repeated number.
    QVariantMap newLead(const char *key, const QVariant &value)
    {
        QVariantMap values = map({{"lead_number", QStringLiteral("LEAD-00077")}, {"name", QStringLiteral("Priya")}});
        values.insert(QString::fromLatin1(key), value);
        return values;
    }
    // A good visit with one value put in; insert replaces an existing key, so passing visit_date
    // swaps the default date for the given one.
    QVariantMap visit(const char *key, const QVariant &value)
    {
        QVariantMap values = map({{"lead_id", lead}, {"visit_date", QStringLiteral("12-03-2026")}});
        values.insert(QString::fromLatin1(key), value);
        return values;
    }
    // Reads the lead again on each call and passes its present reminder and stamp, so the call
    // matches the lead as it stands even after an earlier follow-up changed it.
    qint64 addFollowup(const QString &date, const QString &next)
    {
        const Row row = rowOf("crm_leads", lead);
        return followups().insertCrmLeadFollowup(
            map({{"lead_id", lead}, {"follow_up_date", date}, {"next_follow_up_date", next}, {"note", text("Called")}}),
            row.value(QStringLiteral("next_follow_up")).toString(), row.value(QStringLiteral("updated_at")).toString());
    }

    qint64 lead = 0;
};

TEST_F(CrmBoundsTest, LeadsRefuseImpossibleValuesOnInsertAndUpdate)
{
    struct Case {
        const char *name;
        const char *key;
        QVariant value;
        QString sentence;
    };
    QList<Case> cases = {
        {"NaN value", "expected_value", kNaN, QStringLiteral("Expected Value must be a valid amount.")},
        {"infinite value", "expected_value", kInfinity, QStringLiteral("Expected Value must be a valid amount.")},
        {"minus infinite value", "expected_value", -kInfinity,
         QStringLiteral("Expected Value must be a valid amount.")},
    };
    // Six dates join the three amounts, which makes nine cases, each tried as an insert and as an
    // update.
    for (const CrmDate &date : kBadCrmDates)
        cases.append({date.name, "next_follow_up", QString::fromUtf8(date.text),
                      QStringLiteral("Next Follow-up is not a valid date.")});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        expectRefusedUnchanged(
            *db, [&] { leads().insertCrmLead(newLead(c.key, c.value)); }, argumentText(c.sentence));
        expectRefusedUnchanged(
            *db, [&] { leads().updateCrmLead(lead, newLead(c.key, c.value)); }, argumentText(c.sentence));
    }
}

TEST_F(CrmBoundsTest, LeadsTakeEdgeValues)
{
    // A negative expected value is taken as it is, so a new rule of zero or more would fail here.
    for (const double value : {0.0, 0.01, 1000000000.0, -250.0}) {
        leads().updateCrmLead(lead, map({{"expected_value", value}}));
        EXPECT_DOUBLE_EQ(rowOf("crm_leads", lead).value(QStringLiteral("expected_value")).toDouble(), value);
    }
    // The text comes back in the form it was given: 2199-12-31 stays ISO and is not turned
    // day-first.
    for (const char *date : kEdgeCrmDates) {
        leads().updateCrmLead(lead, map({{"next_follow_up", text(date)}}));
        EXPECT_EQ(rowOf("crm_leads", lead).value(QStringLiteral("next_follow_up")).toString(),
                  QString::fromLatin1(date));
    }
    // Empty text is not a bad date but clears the reminder, which still holds 2199-12-31 from the
    // loop.
    leads().updateCrmLead(lead, map({{"next_follow_up", text("")}}));
    EXPECT_EQ(rowOf("crm_leads", lead).value(QStringLiteral("next_follow_up")).toString(), QString());
}

TEST_F(CrmBoundsTest, FollowupsRefuseDatesOutsideTheRange)
{
    for (const CrmDate &date : kBadCrmDates) {
        SCOPED_TRACE(date.name);
        expectRefusedUnchanged(
            *db, [&] { addFollowup(QString::fromUtf8(date.text), {}); }, kFollowupDate);
        // The follow-up date is good here, so only the next date can cause the refusal.
        expectRefusedUnchanged(
            *db, [&] { addFollowup(QStringLiteral("10-03-2026"), QString::fromUtf8(date.text)); }, kFollowupDate);
    }
    const qint64 first = addFollowup(QStringLiteral("01-01-1900"), QStringLiteral("31-12-2199"));
    EXPECT_EQ(rowOf("crm_lead_followups", first).value(QStringLiteral("next_follow_up_date")).toString(),
              QStringLiteral("31-12-2199"));
    // Read after the follow-up is stored, because completing it needs the reminder and stamp the
    // lead has now.
    const Row row = rowOf("crm_leads", lead);
    const QString reminder = row.value(QStringLiteral("next_follow_up")).toString();
    const QString stamp = row.value(QStringLiteral("updated_at")).toString();
    expectRefusedUnchanged(
        *db,
        [&] {
            followups().completeCrmLeadFollowup(first, QStringLiteral("Done"), reminder, stamp,
                                                QStringLiteral("9999-12-31"), QStringLiteral("set"));
        },
        kFollowupDate);
    // Uses the same reminder and stamp again, which still fit only because the refused call left
    // the lead alone. The date goes in as ISO and is expected on the lead day-first.
    EXPECT_TRUE(followups().completeCrmLeadFollowup(first, QStringLiteral("Done"), reminder, stamp,
                                                    QStringLiteral("2199-12-31"), QStringLiteral("set")));
    EXPECT_EQ(rowOf("crm_leads", lead).value(QStringLiteral("next_follow_up")).toString(),
              QStringLiteral("31-12-2199"));
}

TEST_F(CrmBoundsTest, SiteVisitsRefuseImpossibleValuesAndTheirLeadUpdate)
{
    struct Case {
        const char *name;
        const char *key;
        QVariant value;
        QString sentence;
    };
    QList<Case> cases = {
        {"NaN estimate", "estimated_value", kNaN, QStringLiteral("Estimated Value must be a valid amount.")},
        {"infinite estimate", "estimated_value", kInfinity, QStringLiteral("Estimated Value must be a valid amount.")},
        {"25:99", "visit_time", text("25:99"), QStringLiteral("Visit Time is not a valid time.")},
        {"24:00", "visit_time", text("24:00"), QStringLiteral("Visit Time is not a valid time.")},
        {"13:00 PM", "visit_time", text("13:00 PM"), QStringLiteral("Visit Time is not a valid time.")},
        {"SQL as time", "visit_time", text("10:00'; DELETE FROM crm_leads; --"),
         QStringLiteral("Visit Time is not a valid time.")},
    };
    for (const CrmDate &date : kBadCrmDates) {
        cases.append(
            {date.name, "visit_date", QString::fromUtf8(date.text), QStringLiteral("Visit Date is not a valid date.")});
        cases.append({date.name, "next_follow_up_date", QString::fromUtf8(date.text),
                      QStringLiteral("Next Follow-up Date is not a valid date.")});
    }
    // Stored before the loop so that the updates have a visit to work on.
    const qint64 saved = visits().insertCrmLeadSiteVisit(visit("visit_time", text("10:30")));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        expectRefusedUnchanged(
            *db, [&] { visits().insertCrmLeadSiteVisit(visit(c.key, c.value)); }, argumentText(c.sentence));
        expectRefusedUnchanged(
            *db, [&] { visits().updateCrmLeadSiteVisit(saved, visit(c.key, c.value)); }, argumentText(c.sentence));
    }
    // The lead's reminder that goes with the visit is held to the lead's rule.
    expectRefusedUnchanged(
        *db,
        [&] {
            // The visit itself is good, so the refusal comes from the lead's part, and the visit
            // must not be stored without it.
            visits().insertCrmLeadSiteVisit(
                visit("visit_time", text("10:30")),
                map({{"status", text("Site Visit")}, {"next_follow_up", text("2026-02-30")}}));
        },
        argumentText(QStringLiteral("Next Follow-up is not a valid date.")));
}

TEST_F(CrmBoundsTest, SiteVisitsTakeEdgeValues)
{
    // Times are kept as typed: 5:30 PM does not become 17:30, 23:59:59 keeps its seconds, and
    // empty text stands for no time.
    for (const char *time : {"00:00", "23:59", "23:59:59", "5:30 PM", "12:00 AM", ""}) {
        SCOPED_TRACE(time);
        const qint64 id = visits().insertCrmLeadSiteVisit(visit("visit_time", text(time)));
        EXPECT_EQ(rowOf("crm_lead_site_visits", id).value(QStringLiteral("visit_time")).toString(),
                  QString::fromLatin1(time));
    }
    for (const char *date : kEdgeCrmDates) {
        QVariantMap values = visit("visit_date", text(date));
        values.insert(QStringLiteral("next_follow_up_date"), text(date));
        values.insert(QStringLiteral("estimated_value"), 1000000000.0);
        EXPECT_GT(visits().insertCrmLeadSiteVisit(values), 0);
    }
}

} // namespace
} // namespace erp::test
