/*
 * Checks how follow-ups are added to a lead and completed, and when doing so moves the lead's next
 * reminder. The store expects the caller to hand back the reminder and updated_at it last saw, and
 * refuses to add a follow-up if the lead has changed since. The helpers add() and complete() read
 * both values just before the call, so they pass that check; the test for stale leads keeps an old
 * pair instead. The clock is fixed at 10 March 2026, which is what "today" means for reminder
 * dates.
 */
#include "database/crm/crm_followup_store.h"
#include "database/crm/crm_lead_store.h"
#include "support/sales_fixture.h"

namespace erp::test {
namespace {

const QDateTime kFollowupNow(QDate(2026, 3, 10), QTime(9, 30));
const QString kStale = QStringLiteral(
    "The lead changed or is Won/Lost. Close this window, refresh CRM and try again. No follow-up was saved.");

class CrmFollowupStoreTest : public SalesDatabaseTest {
protected:
    CrmFollowupStore store()
    {
        return CrmFollowupStore(*db, [] { return kFollowupNow; });
    }

    // The lead as a dialog reads it: its reminder and stamp.
    std::pair<QString, QString> read(qint64 lead)
    {
        // Both values are kept as the stored text, because the store compares them with what the
        // lead holds now.
        const Row row = rowOf("crm_leads", lead);
        return {row.value(QStringLiteral("next_follow_up")).toString(),
                row.value(QStringLiteral("updated_at")).toString()};
    }
    // Adds a follow-up as an up-to-date dialog would. An empty next date is passed on as it is and
    // means no reminder.
    qint64 add(qint64 lead, const QString &date, const QString &next, const QString &note = QStringLiteral("Called"))
    {
        const auto [reminder, stamp] = read(lead);
        return store().insertCrmLeadFollowup(map({{"lead_id", lead},
                                                  {"lead_number", QStringLiteral("LEAD-00001")},
                                                  {"follow_up_date", date},
                                                  {"next_follow_up_date", next},
                                                  {"note", note}}),
                                             reminder, stamp);
    }
    // Completes a follow-up with a fresh view of the lead. The result tells whether the lead's
    // reminder was changed, not whether the completion worked; a refusal shows up as a failure.
    bool complete(qint64 lead, qint64 followup, const QString &action, const QString &date = {})
    {
        const auto [reminder, stamp] = read(lead);
        return store().completeCrmLeadFollowup(followup, QStringLiteral("Done"), reminder, stamp, date, action);
    }
    QString reminderOf(qint64 lead) { return read(lead).first; }
};

TEST_F(CrmFollowupStoreTest, AddingChecksTheNoteDatesAndTheLead)
{
    const qint64 lead = addLead(QStringLiteral("LEAD-00001"), QStringLiteral("New"));
    // The note is checked before the lead is read: the lead 4242 is missing.
    EXPECT_EQ(failureOf([&] {
                  store().insertCrmLeadFollowup(map({{"lead_id", 4242}, {"note", QStringLiteral("   ")}}), {}, {});
              }),
              QStringLiteral("Please enter a follow-up note."));
    // 31 February and month 13 have the right shape but do not exist, so the dates must be checked
    // against the calendar. The next date is held to the same rule and gives the same message.
    EXPECT_EQ(failureOf([&] { add(lead, QStringLiteral("31-02-2026"), {}); }),
              QStringLiteral("Please select a valid follow-up date."));
    EXPECT_EQ(failureOf([&] { add(lead, QStringLiteral("05-03-2026"), QStringLiteral("2026-13-01")); }),
              QStringLiteral("Please select a valid follow-up date."));

    // ISO dates are accepted but stored day first: 2026-03-05 becomes 05-03-2026, in the follow-up
    // and in the lead's reminder.
    const qint64 id = add(lead, QStringLiteral("2026-03-05"), QStringLiteral("2026-03-12"));
    const Row followup = rowOf("crm_lead_followups", id);
    EXPECT_EQ(followup.value(QStringLiteral("follow_up_date")), QStringLiteral("05-03-2026"));
    EXPECT_EQ(followup.value(QStringLiteral("next_follow_up_date")), QStringLiteral("12-03-2026"));
    EXPECT_EQ(followup.value(QStringLiteral("status")), QStringLiteral("Pending"));
    EXPECT_EQ(followup.value(QStringLiteral("created_at")), QStringLiteral("2026-03-10T09:30:00.000"));
    EXPECT_EQ(reminderOf(lead), QStringLiteral("12-03-2026"));
    EXPECT_EQ(read(lead).second, QStringLiteral("2026-03-10T09:30:00.000"));

    // An empty next date clears the reminder.
    add(lead, QStringLiteral("06-03-2026"), {});
    EXPECT_EQ(reminderOf(lead), QString());
}

TEST_F(CrmFollowupStoreTest, AStaleOrClosedLeadRefusesAFollowup)
{
    // Lower case and outer spaces must not hide a Won lead.
    const qint64 won = addLead(QStringLiteral("LEAD-00001"), QStringLiteral(" won "));
    EXPECT_EQ(failureOf([&] { add(won, QStringLiteral("05-03-2026"), {}); }), kStale);
    EXPECT_EQ(count("crm_lead_followups"), 0);

    const qint64 lead = addLead(QStringLiteral("LEAD-00002"), QStringLiteral("New"));
    // Kept from before the edit below, as a dialog left open would do.
    const auto [reminder, stamp] = read(lead);
    // Changes only the priority, one minute later. The reminder stays the same, so it is the newer
    // updated_at alone that makes the pair stale.
    CrmLeadStore(*db, [] {
        return kFollowupNow.addSecs(60);
    }).updateCrmLead(lead, map({{"priority", QStringLiteral("High")}}));
    EXPECT_EQ(failureOf([&] {
                  store().insertCrmLeadFollowup(map({{"lead_id", lead},
                                                     {"follow_up_date", QStringLiteral("05-03-2026")},
                                                     {"note", QStringLiteral("Called")}}),
                                                reminder, stamp);
              }),
              kStale);
    EXPECT_EQ(count("crm_lead_followups"), 0);
}

TEST_F(CrmFollowupStoreTest, CompletionMovesTheReminderOnlyFromTheNewestFollowup)
{
    const qint64 lead = addLead(QStringLiteral("LEAD-00001"), QStringLiteral("New"));
    const qint64 first = add(lead, QStringLiteral("01-03-2026"), QStringLiteral("12-03-2026"));
    // Keeping the reminder changes nothing on the lead, hence false, although the follow-up itself
    // is now completed.
    EXPECT_FALSE(complete(lead, first, CrmFollowupStore::kKeep));
    EXPECT_EQ(rowOf("crm_lead_followups", first).value(QStringLiteral("next_follow_up_date")),
              QStringLiteral("12-03-2026"));
    EXPECT_EQ(rowOf("crm_lead_followups", first).value(QStringLiteral("status")), QStringLiteral("Completed"));
    EXPECT_EQ(failureOf([&] { complete(lead, first, CrmFollowupStore::kKeep); }),
              QStringLiteral("This follow-up is already completed. Please refresh CRM."));

    const qint64 second = add(lead, QStringLiteral("02-03-2026"), QStringLiteral("15-03-2026"));
    // 9 March is one day before the fixed today. The refused call must leave the follow-up
    // Pending, as checked below.
    EXPECT_EQ(failureOf([&] { complete(lead, second, CrmFollowupStore::kSet, QStringLiteral("09-03-2026")); }),
              QStringLiteral("The next reminder must be today or later."));
    // The plain word "Set" is not one of the accepted actions; callers have to pass the store's
    // constants.
    EXPECT_EQ(failureOf([&] { complete(lead, second, QStringLiteral("Set")); }),
              QStringLiteral("Choose a reminder action."));
    EXPECT_EQ(rowOf("crm_lead_followups", second).value(QStringLiteral("status")), QStringLiteral("Pending"));

    // Adding this follow-up moves the lead's reminder from 15 to 20 March and makes it the newest.
    const qint64 third = add(lead, QStringLiteral("03-03-2026"), QStringLiteral("20-03-2026"));
    // The older follow-up no longer owns the reminder.
    EXPECT_FALSE(complete(lead, second, CrmFollowupStore::kClear));
    EXPECT_EQ(reminderOf(lead), QStringLiteral("20-03-2026"));
    EXPECT_EQ(rowOf("crm_lead_followups", second).value(QStringLiteral("next_follow_up_date")),
              QStringLiteral("15-03-2026"));

    // Today itself is allowed. The new date goes to the lead and also replaces 20 March on the
    // follow-up, so the two agree.
    EXPECT_TRUE(complete(lead, third, CrmFollowupStore::kSet, QStringLiteral("10-03-2026")));
    EXPECT_EQ(reminderOf(lead), QStringLiteral("10-03-2026"));
    EXPECT_EQ(rowOf("crm_lead_followups", third).value(QStringLiteral("next_follow_up_date")),
              QStringLiteral("10-03-2026"));
    EXPECT_EQ(rowOf("crm_lead_followups", third).value(QStringLiteral("completed_at")),
              QStringLiteral("2026-03-10T09:30:00.000"));
}

TEST_F(CrmFollowupStoreTest, AClosedLeadStillCompletesWithoutMovingItsReminder)
{
    const qint64 lead = addLead(QStringLiteral("LEAD-00001"), QStringLiteral("New"));
    const qint64 followup = add(lead, QStringLiteral("01-03-2026"), QStringLiteral("12-03-2026"));
    // Closes the lead directly in the table after the follow-up was added, because a closed lead
    // would not accept a new one.
    update(*db, QStringLiteral("crm_leads"), map({{"status", QStringLiteral("Lost")}}), QStringLiteral("id = ?"),
           {lead});
    // complete() reads the lead afresh, so it is the Lost status that keeps the reminder in place,
    // not a stale view.
    EXPECT_FALSE(complete(lead, followup, CrmFollowupStore::kClear));
    EXPECT_EQ(reminderOf(lead), QStringLiteral("12-03-2026"));
    EXPECT_EQ(rowOf("crm_lead_followups", followup).value(QStringLiteral("status")), QStringLiteral("Completed"));
}

TEST_F(CrmFollowupStoreTest, ReadsInReminderOrderAndByCustomer)
{
    const qint64 customer = addCustomer(QStringLiteral("Ravi"), QStringLiteral("9876543210"));
    const qint64 lead = addLead(QStringLiteral("LEAD-00001"), QStringLiteral("New"));
    update(*db, QStringLiteral("crm_leads"),
           map({{"customer_id", customer}, {"requirement", QStringLiteral("4 cameras")}}), QStringLiteral("id = ?"),
           {lead});
    // Inserted straight into the table, which allows a blank date that the store would refuse. The
    // equal first and last dates test the tie-break.
    const char *dates[] = {"15-03-2026", "", "01-03-2026", "15-03-2026"};
    QList<qint64> ids;
    for (const char *date : dates) {
        ids << insert(*db, QStringLiteral("crm_lead_followups"),
                      map({{"lead_id", lead},
                           {"follow_up_date", QString::fromUtf8(date)},
                           {"created_at", QStringLiteral("2026-03-0%1").arg(ids.size() + 1)}}));
    }
    QList<qint64> order;
    for (const Row &row : store().getCrmLeadFollowups(lead))
        order << row.value(QStringLiteral("id")).toLongLong();
    // Earliest date first, the older of two equal dates before the newer, and the blank date last.
    EXPECT_EQ(order, (QList<qint64>{ids[2], ids[0], ids[3], ids[1]}));

    const Rows mine = store().getCustomerCrmFollowups(customer);
    ASSERT_EQ(mine.size(), 4);
    // The customer's list runs the other way, with the latest follow-up on top.
    EXPECT_EQ(mine[0].value(QStringLiteral("id")).toLongLong(), ids[3]);
    // The follow-ups carry no customer or lead details of their own here; the customer is matched
    // through the lead, and these three fields are taken from it.
    EXPECT_EQ(mine[0].value(QStringLiteral("linked_lead_number")), QStringLiteral("LEAD-00001"));
    EXPECT_EQ(mine[0].value(QStringLiteral("lead_requirement")), QStringLiteral("4 cameras"));
    EXPECT_EQ(mine[0].value(QStringLiteral("lead_status")), QStringLiteral("New"));
    EXPECT_TRUE(store().getCustomerCrmFollowups(customer + 1).isEmpty());
}

} // namespace
} // namespace erp::test
