/*
 * These tests check the CRM lead list, its summary figures and the customer suggestions against a
 * real database. The first builds a grid of odd rows, works out each expected answer in C++ from
 * CrmFollowupRules and Lenient, and requires the store to return the same ids in the same order
 * and the same sums. Two smaller tests pin hand-worked numbers for lenient money and status
 * reading, and the limits on customer suggestions. A fixed day is passed in wherever reminders
 * matter, so results don't depend on the real date.
 */
#include "database/crm/crm_lead_list_store.h"
#include "models/crm/crm_followup_rules.h"
#include "support/crm_lead_rows.h"
#include "support/sales_fixture.h"
#include "utils/money.h"

#include <cmath>

namespace erp::test {
namespace {

// A Wednesday: its week runs from Monday 4 to Sunday 10 May.
const QDate kToday(2026, 5, 6);

// Columns in which the expected answer looks for the search text. Their order has no effect
// because one match in any of them is enough. A change to the columns the store searches must be
// repeated here, or the grid test will disagree with it.
const QStringList kSearched{
    QStringLiteral("lead_number"),        QStringLiteral("name"),        QStringLiteral("mobile"),
    QStringLiteral("department"),         QStringLiteral("status"),      QStringLiteral("lead_source"),
    QStringLiteral("lead_source_detail"), QStringLiteral("assigned_to"), QStringLiteral("requirement"),
    QStringLiteral("temperature"),        QStringLiteral("next_action")};

// Holds the reference filter that the store is measured against. It reads whole rows and decides
// in C++, so it shares no query with the store's own list.
class CrmLeadListStoreTest : public SalesDatabaseTest {
protected:
    void SetUp() override
    {
        SalesDatabaseTest::SetUp();
        // The loosening works on the fixture's database, so it comes after the base setup. The
        // tests below then store NULL statuses, empty reminders and money as text.
        loosenCrmLeadsTable(*db);
    }

    // What the rules say, row by row over every stored lead.
    QList<qint64> expectedIds(const Rows &leads, const CrmLeadFilter &filter)
    {
        // Ids are appended in the order of the given rows, so the caller's sort order becomes the
        // expected order.
        QList<qint64> ids;
        // The search is trimmed and lowered once here, and each column text is lowered below, so
        // case and outer spaces don't matter.
        const QString query = filter.search.trimmed().toLower();
        for (const Row &lead : leads) {
            const QString status = Lenient::toText(lead.value(QStringLiteral("status")));
            // "Pending" is not compared with the stored text but asks whether the lead is open.
            // Any other choice except "All" needs the exact status, so a filter of "Won" passes
            // over both "won" and " Won".
            if (filter.status == QLatin1String("Pending")
                    ? !CrmFollowupRules::isOpenLead(lead)
                    : filter.status != QLatin1String("All") && status != filter.status)
                continue;
            if (filter.priority != QLatin1String("All") &&
                Lenient::toText(lead.value(QStringLiteral("priority"))) != filter.priority)
                continue;
            if (!CrmFollowupRules::matchesReminder(lead, filter.followup, kToday))
                continue;
            // An empty search counts as found before any column is read, so it lets every
            // remaining row through.
            bool found = query.isEmpty();
            for (const QString &column : kSearched)
                found = found || Lenient::toText(lead.value(column)).toLower().contains(query);
            if (found)
                ids.append(lead.value(QStringLiteral("id")).toLongLong());
        }
        return ids;
    }

    static QList<qint64> idsOf(const Rows &rows)
    {
        QList<qint64> ids;
        for (const Row &row : rows)
            ids.append(row.value(QStringLiteral("id")).toLongLong());
        return ids;
    }
};

TEST_F(CrmLeadListStoreTest, ListAndFiguresFollowTheRulesOverOddRows)
{
    // "won" and " Won" stand beside "Won" to catch a comparison that folds case or trims, and the
    // NULL status covers leads without one.
    const QList<QVariant> statuses{QStringLiteral("won"),
                                   QStringLiteral(" Won"),
                                   QStringLiteral("Won"),
                                   QStringLiteral("Negotiation"),
                                   QVariant(),
                                   QStringLiteral("Lost"),
                                   QStringLiteral("New"),
                                   QStringLiteral("Quotation Sent")};
    // The dates sit on the edges around Wednesday 6 May: today, tomorrow, the Monday and Sunday of
    // the week, the Monday after it, the last day of April and the last day of May. They mix
    // day-first and ISO text, one with a time, and add an empty text, a NULL and 31 April, which
    // doesn't exist.
    const QList<QVariant> reminders{QStringLiteral(""),
                                    QStringLiteral("31-04-2026"),
                                    QStringLiteral("2026-05-06T10:00"),
                                    QStringLiteral("06-05-2026"),
                                    QStringLiteral("07-05-2026"),
                                    QStringLiteral("04-05-2026"),
                                    QStringLiteral("10-05-2026"),
                                    QStringLiteral("11-05-2026"),
                                    QStringLiteral("30-04-2026"),
                                    QStringLiteral("2026-05-31"),
                                    QVariant()};
    // The same amount comes as a number and as text, next to digits with grouping commas, padded
    // text, a NULL and a fraction that binary floating point can't hold exactly.
    const QList<QVariant> values{15000,      QStringLiteral("15000"),    QStringLiteral("1,50,000"),
                                 QVariant(), QStringLiteral(" 2500.5 "), 0.1};
    // Seven priorities are dealt out by n % 7 while the amounts repeat every six rows. As 6 and 7
    // share no factor, every amount meets every priority over the grid.
    const QList<QVariant> priorities{
        QStringLiteral("High"), QStringLiteral("Urgent"), QStringLiteral(""), QStringLiteral("high"),
        QStringLiteral("Low"),  QStringLiteral("Normal"), QVariant()};
    int n = 0;
    for (const QVariant &status : statuses) {
        for (const QVariant &reminder : reminders) {
            for (const QVariant &value : values) {
                ++n;
                // The grid makes 8 x 11 x 6 = 528 leads, numbered LEAD-00001 to LEAD-00528. The
                // remainders of n vary the other fields: row 20 gets the "ÄRUN Kumar" name (20 % 5
                // == 0), a NULL temperature (20 % 4 == 0) and no mobile (20 % 3 == 2).
                addCrmLead(
                    *db, QStringLiteral("LEAD-%1").arg(n, 5, 10, QLatin1Char('0')),
                    {{QStringLiteral("status"), status},
                     {QStringLiteral("next_follow_up"), reminder},
                     {QStringLiteral("expected_value"), value},
                     {QStringLiteral("priority"), priorities.at(n % priorities.size())},
                     {QStringLiteral("name"), n % 5 == 0 ? QStringLiteral("ÄRUN Kumar") : QStringLiteral("Devi")},
                     {QStringLiteral("temperature"), n % 4 == 0 ? QVariant() : QVariant(QStringLiteral("HOT"))},
                     {QStringLiteral("mobile"), n % 3 == 0 ? QVariant(9876500000LL + n) : QVariant()}});
            }
        }
    }

    CrmLeadListStore store(*db);
    // Newest id first is the order the list must have, and expectedIds keeps it. Sorting this
    // query differently would make every comparison of lists fail.
    const Rows stored = db->rawQuery(QStringLiteral("SELECT * FROM crm_leads ORDER BY id DESC"));
    const QStringList statusFilters{QStringLiteral("All"), QStringLiteral("Pending"), QStringLiteral("Won"),
                                    QStringLiteral("Negotiation"), QStringLiteral("New")};
    const QStringList priorityFilters{QStringLiteral("All"), QStringLiteral("High"), QStringLiteral("Low")};
    // "Someday" is not one of the reminder names used for the figures below. It checks that the
    // store and the rules agree on an unknown choice too.
    const QStringList followups{QStringLiteral("All"),     QStringLiteral("Today"),     QStringLiteral("Tomorrow"),
                                QStringLiteral("Overdue"), QStringLiteral("This Week"), QStringLiteral("This Month"),
                                QStringLiteral("Someday")};
    // The three-space text must act like no search. "lead-0001" matches LEAD-00010 to LEAD-00019
    // across case, and " äRun " has to find "ÄRUN Kumar", which SQLite's built-in LOWER can't do
    // because it folds only ASCII letters. "98765" looks inside mobiles that were bound as
    // numbers.
    const QStringList searches{QString(),
                               QStringLiteral("   "),
                               QStringLiteral("lead-0001"),
                               QStringLiteral(" äRun "),
                               QStringLiteral("98765"),
                               QStringLiteral("hot"),
                               QStringLiteral("won")};
    // Counts the filters with at least one expected row, out of 5 x 3 x 7 x 7 = 735 combinations.
    // Without it, a grid in which both sides were empty would pass.
    int checked = 0;
    for (const QString &status : statusFilters) {
        for (const QString &priority : priorityFilters) {
            for (const QString &followup : followups) {
                for (const QString &search : searches) {
                    const CrmLeadFilter filter{search, status, priority, followup};
                    const QList<qint64> expected = expectedIds(stored, filter);
                    // Comparing the lists checks order as well as membership. The assert stops at
                    // the first mismatch, and the text streamed after it tells which of the many
                    // filters failed.
                    ASSERT_EQ(idsOf(store.leads(filter, kToday)), expected)
                        << status.toStdString() << " / " << priority.toStdString() << " / " << followup.toStdString()
                        << " / '" << search.toStdString() << "'";
                    // Pages are slices of the same order.
                    const Rows second = store.leads(filter, kToday, 3, 4);
                    // Here the first number is the offset and the second the page size: skip
                    // three, take up to four. An answer of five rows gives a page of two, and one
                    // of three rows or fewer gives an empty page.
                    ASSERT_EQ(idsOf(second), expected.mid(3, 4));
                    checked += expected.isEmpty() ? 0 : 1;
                }
            }
        }
    }
    // The table of filters must reach rows, not only empty answers.
    EXPECT_GT(checked, 200);

    // The figures, from the rules over every row.
    CrmLeadSummary want;
    for (const Row &lead : db->rawQuery(QStringLiteral("SELECT * FROM crm_leads"))) {
        const QString status = Lenient::toText(lead.value(QStringLiteral("status")));
        const QString priority = Lenient::toText(lead.value(QStringLiteral("priority")));
        const double value = Lenient::toDouble(lead.value(QStringLiteral("expected_value")));
        ++want.total;
        want.pending += CrmFollowupRules::isOpenLead(lead) ? 1 : 0;
        want.won += status == QLatin1String("Won") ? 1 : 0;
        want.lost += status == QLatin1String("Lost") ? 1 : 0;
        want.newLeads += status == QLatin1String("New") ? 1 : 0;
        want.quotationSent += status == QLatin1String("Quotation Sent") ? 1 : 0;
        // The match is exact, so rows with the priority "high" add to neither figure.
        want.high += priority == QLatin1String("High") ? 1 : 0;
        want.urgent += priority == QLatin1String("Urgent") ? 1 : 0;
        // Each reminder is asked on its own, not in an else chain, so one lead may add to several
        // of these figures.
        want.overdue += CrmFollowupRules::matchesReminder(lead, QStringLiteral("Overdue"), kToday) ? 1 : 0;
        want.dueToday += CrmFollowupRules::matchesReminder(lead, QStringLiteral("Today"), kToday) ? 1 : 0;
        want.tomorrow += CrmFollowupRules::matchesReminder(lead, QStringLiteral("Tomorrow"), kToday) ? 1 : 0;
        want.thisWeek += CrmFollowupRules::matchesReminder(lead, QStringLiteral("This Week"), kToday) ? 1 : 0;
        want.thisMonth += CrmFollowupRules::matchesReminder(lead, QStringLiteral("This Month"), kToday) ? 1 : 0;
        // The sums overlap on purpose of the rules: a "Won" lead adds to pipeline, quotationValue
        // and wonValue but not to expectedSales. A "won" lead is neither "Won" nor "Lost" here, so
        // it still adds to expectedSales.
        if (status != QLatin1String("Won") && status != QLatin1String("Lost"))
            want.expectedSales += value;
        if (status != QLatin1String("Lost"))
            want.pipeline += value;
        if (status == QLatin1String("Quotation Sent") || status == QLatin1String("Negotiation") ||
            status == QLatin1String("Won"))
            want.quotationValue += value;
        if (status == QLatin1String("Won"))
            want.wonValue += value;
        if (status == QLatin1String("Lost"))
            want.lostValue += value;
    }
    const CrmLeadSummary got = store.summary(kToday);
    EXPECT_EQ(got.total, want.total);
    EXPECT_EQ(got.pending, want.pending);
    EXPECT_EQ(got.won, want.won);
    EXPECT_EQ(got.lost, want.lost);
    EXPECT_EQ(got.newLeads, want.newLeads);
    EXPECT_EQ(got.quotationSent, want.quotationSent);
    EXPECT_EQ(got.high, want.high);
    EXPECT_EQ(got.urgent, want.urgent);
    EXPECT_EQ(got.overdue, want.overdue);
    EXPECT_EQ(got.dueToday, want.dueToday);
    EXPECT_EQ(got.tomorrow, want.tomorrow);
    EXPECT_EQ(got.thisWeek, want.thisWeek);
    EXPECT_EQ(got.thisMonth, want.thisMonth);
    // The sums contain 0.1 many times over, and adding in another order can change the last bits,
    // so they are compared with a tolerance.
    EXPECT_NEAR(got.expectedSales, want.expectedSales, 0.001);
    EXPECT_NEAR(got.pipeline, want.pipeline, 0.001);
    EXPECT_NEAR(got.quotationValue, want.quotationValue, 0.001);
    EXPECT_NEAR(got.wonValue, want.wonValue, 0.001);
    EXPECT_NEAR(got.lostValue, want.lostValue, 0.001);
}

TEST_F(CrmLeadListStoreTest, StatusesAndMoneyReadAsTheWorkspaceReadsThem)
{
    // Exact status texts, the lenient money parse, reminders only on open leads.
    addCrmLead(*db, QStringLiteral("LEAD-00001"),
               {{QStringLiteral("status"), QStringLiteral("won")},
                {QStringLiteral("expected_value"), 15000},
                {QStringLiteral("next_follow_up"), QStringLiteral("06-05-2026")}});
    addCrmLead(*db, QStringLiteral("LEAD-00002"),
               {{QStringLiteral("status"), QStringLiteral("Won")},
                {QStringLiteral("expected_value"), QStringLiteral("15000")},
                {QStringLiteral("next_follow_up"), QStringLiteral("06-05-2026")}});
    addCrmLead(*db, QStringLiteral("LEAD-00003"),
               {{QStringLiteral("status"), QStringLiteral("Negotiation")},
                {QStringLiteral("expected_value"), QStringLiteral("1,50,000")},
                {QStringLiteral("next_follow_up"), QStringLiteral("2026-05-06T10:00")}});
    addCrmLead(*db, QStringLiteral("LEAD-00004"),
               {{QStringLiteral("status"), QVariant()},
                {QStringLiteral("expected_value"), 150000},
                {QStringLiteral("next_follow_up"), QStringLiteral("31-04-2026")}});
    const CrmLeadSummary s = CrmLeadListStore(*db).summary(kToday);
    EXPECT_EQ(s.total, 4);
    // Only NULL and "Negotiation" are open ("won" is closed though not "Won");
    // the open sum reads "1,50,000" as 0.
    EXPECT_EQ(s.pending, 2);
    EXPECT_EQ(s.won, 1);
    EXPECT_DOUBLE_EQ(s.wonValue, 15000);
    // The "won" lead is not exactly "Won" or "Lost", so its amount stays in: 15000 + 0 + 150000 =
    // 165000.
    EXPECT_DOUBLE_EQ(s.expectedSales, 165000);
    // "Negotiation" adds 0 for its unreadable amount and "Won" adds 15000.
    EXPECT_DOUBLE_EQ(s.quotationValue, 15000);
    // Only the open "Negotiation" lead is due today; 31-04 is no date.
    EXPECT_EQ(s.dueToday, 1);
    EXPECT_EQ(s.overdue, 0);
}

TEST_F(CrmLeadListStoreTest, CustomerSuggestionsNeedTwoCharactersAndStopAtTwenty)
{
    for (int i = 1; i <= 25; ++i)
        insert(*db, QStringLiteral("customers"),
               {{QStringLiteral("name"), QStringLiteral("Kavin %1").arg(i)},
                {QStringLiteral("mobile"), QStringLiteral("90000%1").arg(i, 5, 10, QLatin1Char('0'))}});
    insert(*db, QStringLiteral("customers"),
           {{QStringLiteral("name"), QStringLiteral("Ölga")}, {QStringLiteral("mobile"), QStringLiteral("81234")}});
    CrmLeadListStore store(*db);
    // Trimming comes before the length check: " k " has three characters, but only one is left.
    EXPECT_TRUE(store.customerSuggestions(QStringLiteral(" k ")).isEmpty());
    const Rows many = store.customerSuggestions(QStringLiteral("KAV"));
    ASSERT_EQ(many.size(), 20);
    // Newest first.
    EXPECT_EQ(many.first().value(QStringLiteral("name")).toString(), QStringLiteral("Kavin 25"));
    // "12" is found inside Ölga's mobile 81234 and in the mobile 9000000012 of Kavin 12. Ölga was
    // inserted last, so she comes first.
    const Rows byMobile = store.customerSuggestions(QStringLiteral("12"));
    ASSERT_EQ(byMobile.size(), 2);
    EXPECT_EQ(byMobile.at(0).value(QStringLiteral("name")).toString(), QStringLiteral("Ölga"));
    EXPECT_EQ(byMobile.at(1).value(QStringLiteral("name")).toString(), QStringLiteral("Kavin 12"));
    // Two characters are enough, and the match must fold the non-ASCII "Ö" as well.
    EXPECT_EQ(store.customerSuggestions(QStringLiteral("öl")).size(), 1);
}

} // namespace
} // namespace erp::test
