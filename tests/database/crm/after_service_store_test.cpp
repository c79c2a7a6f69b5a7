/*
 * Checks how AfterServiceStore turns a delivered job card into a lead with four dated reminders,
 * and how it counts, sorts and pages those leads. The tests create leads through deliver(), which
 * runs ensureLeadForDeliveredJob inside a transaction, then bend statuses or due dates with plain
 * SQL updates and read the result through a store on the same database. Due dates follow from the
 * delivery day, so moving a delivery date in a test moves its reminders as well.
 */
#include "database/crm/after_service_store.h"
#include "support/job_card_fixture.h"

namespace erp {
namespace {

using test::JobCardTest;
using test::map;

class AfterServiceStoreTest : public JobCardTest {
protected:
    // Adds a card in status Delivered, has the store create its lead as of 11:00 on the given day,
    // and finds the lead's id through the card. The fixed text is the write stamp; it stays the
    // same whatever the day, so only the QDateTime drives the reminder dates.
    qint64 deliver(const QString &number, const QDate &day)
    {
        const qint64 card = addCard(number, QStringLiteral("Delivered"));
        db->transaction([&](Transaction &txn) {
            AfterServiceStore::ensureLeadForDeliveredJob(txn, card, QDateTime(day, QTime(11, 0)),
                                                         QStringLiteral("2026-01-01T11:00:00.000"));
        });
        return db->scalar(QStringLiteral("SELECT id FROM after_service_leads WHERE job_card_id = ?"), {card})
            .toLongLong();
    }
};

TEST_F(AfterServiceStoreTest, LadderDatesClampToTheMonth)
{
    struct Case {
        QDate delivery;
        const char *expected;
    };
    // The steps are 3 days, 3 months, 6 months and 12 months, each counted from the delivery date
    // and not from the step before. From 31 January, three months lands on 30 April because April
    // has no 31st, yet six months is still 31 July; chaining from 30 April would give 30 July. The
    // second case clamps to 28 February the same way.
    const Case cases[] = {
        {QDate(2026, 1, 31), "2026-02-03 2026-04-30 2026-07-31 2027-01-31"},
        {QDate(2025, 11, 30), "2025-12-03 2026-02-28 2026-05-30 2026-11-30"},
    };
    for (const Case &c : cases) {
        QStringList dates;
        for (const QDate &date : AfterServiceStore::ladderDates(c.delivery))
            dates << date.toString(Qt::ISODate);
        EXPECT_EQ(dates.join(QLatin1Char(' ')), QString::fromUtf8(c.expected));
    }
}

TEST_F(AfterServiceStoreTest, SummaryCountsEachLeadOnce)
{
    AfterServiceStore store(*db);
    // With no leads at all the four counts must come back as zero. The sum is enough here because
    // a count is not negative.
    const auto zero = store.getAfterServiceSummary(QDate(2026, 5, 1));
    EXPECT_EQ(zero.today + zero.overdue + zero.upcoming + zero.completed, 0);

    deliver(QStringLiteral("JC001"), QDate(2026, 4, 28)); // third day 2026-05-01: today
    deliver(QStringLiteral("JC002"), QDate(2026, 4, 1));  // 2026-04-04: overdue
    deliver(QStringLiteral("JC003"), QDate(2026, 4, 30)); // 2026-05-03: upcoming
    // Delivered on the same day as JC002, these two would also be overdue if their status were
    // ignored.
    const qint64 done = deliver(QStringLiteral("JC004"), QDate(2026, 4, 1));
    const qint64 cancelled = deliver(QStringLiteral("JC005"), QDate(2026, 4, 1));
    // Completed with reminders still pending: counted as completed only.
    test::rawUpdate(*db, QStringLiteral("UPDATE after_service_leads SET status = 'COMPLETED' WHERE id = ?"), {done});
    // A cancelled lead belongs in none of the four counts, so five leads add up to four below.
    test::rawUpdate(*db, QStringLiteral("UPDATE after_service_leads SET status = 'CANCELLED' WHERE id = ?"),
                    {cancelled});

    const auto summary = store.getAfterServiceSummary(QDate(2026, 5, 1));
    EXPECT_EQ(summary.today, 1);
    // JC002 also has later reminders that are still to come, but it is placed by its earliest
    // pending one, 2026-04-04, and must not show up under upcoming too.
    EXPECT_EQ(summary.overdue, 1);
    EXPECT_EQ(summary.upcoming, 1);
    EXPECT_EQ(summary.completed, 1);
}

TEST_F(AfterServiceStoreTest, LeadListPagesByNextDueDate)
{
    const qint64 later = deliver(QStringLiteral("JC001"), QDate(2026, 4, 10));
    const qint64 sooner = deliver(QStringLiteral("JC002"), QDate(2026, 4, 1));
    const qint64 finished = deliver(QStringLiteral("JC003"), QDate(2026, 3, 1));
    // With all four reminders completed the lead has no next due date, and it must sort last
    // although it was delivered first.
    test::rawUpdate(
        *db, QStringLiteral("UPDATE after_service_reminders SET status = 'Completed' WHERE after_service_lead_id = ?"),
        {finished});
    // Completing only the third-day reminder moves this lead on to its three-month one: delivered
    // 2026-04-10, next due 2026-07-10 instead of 2026-04-13.
    test::rawUpdate(*db,
                    QStringLiteral("UPDATE after_service_reminders SET status = 'Completed' "
                                   "WHERE after_service_lead_id = ? AND sequence_no = 1"),
                    {later});
    AfterServiceStore store(*db);
    const Rows all = store.getAfterServiceLeads();
    ASSERT_EQ(all.size(), 3);
    EXPECT_EQ(all[0].value(QStringLiteral("id")).toLongLong(), sooner);
    EXPECT_EQ(all[0].value(QStringLiteral("next_reminder_label")).toString(), QStringLiteral("3rd Day - Call"));
    EXPECT_EQ(all[0].value(QStringLiteral("pending_count")).toLongLong(), 4);
    EXPECT_EQ(all[1].value(QStringLiteral("id")).toLongLong(), later);
    EXPECT_EQ(all[1].value(QStringLiteral("next_due_date")).toString(), QStringLiteral("2026-07-10"));
    EXPECT_EQ(all[2].value(QStringLiteral("id")).toLongLong(), finished);
    EXPECT_TRUE(all[2].value(QStringLiteral("next_due_date")).isNull());

    // The arguments are page size and offset, so this skips one lead and reads one: the middle
    // lead of the full list.
    const Rows second = store.getAfterServiceLeads(1, 1);
    ASSERT_EQ(second.size(), 1);
    EXPECT_EQ(second[0].value(QStringLiteral("id")).toLongLong(), later);
}

// Pages read in runs against one sort of every lead, over odd rows: leads
// without pending reminders, due dates blank, tied, on or after 9999-12-31
// or stored as numbers, and a reminder whose lead is gone.
TEST_F(AfterServiceStoreTest, PagesFollowOneSortOfEveryLead)
{
    QList<qint64> leads;
    // Delivery days cycle through 1, 2 and 3 April, so three leads share each third-day date (4, 5
    // or 6 April) and the order among them depends on the id tie-break.
    for (int i = 0; i < 9; ++i)
        leads << deliver(QStringLiteral("JC%1").arg(i + 10), QDate(2026, 4, 1 + (i % 3)));
    // The date is taken as a QVariant so that a test can bind a number as well as text.
    const auto setDue = [&](qint64 lead, int sequence, const QVariant &due) {
        test::rawUpdate(
            *db,
            QStringLiteral("UPDATE after_service_reminders SET due_date = ? WHERE after_service_lead_id = ? "
                           "AND sequence_no = ?"),
            {due, lead, sequence});
    };
    const auto complete = [&](qint64 lead) {
        test::rawUpdate(*db,
                        QStringLiteral("UPDATE after_service_reminders SET status = 'Completed' "
                                       "WHERE after_service_lead_id = ?"),
                        {lead});
    };
    complete(leads[0]);
    complete(leads[1]);
    // A blank date is not NULL, so COALESCE leaves it alone and the lead sorts ahead of real
    // dates, not among the leads without reminders.
    for (int sequence = 1; sequence <= 4; ++sequence)
        setDue(leads[2], sequence, QStringLiteral(""));
    // Only the first reminder moves to the sentinel date, so the lead is now due by its second
    // one, 2026-07-01.
    setDue(leads[3], 1, QStringLiteral("9999-12-31"));
    // Compared as text, '99999-01-01' comes after '9999-12-31', since '9' is greater than '-' in
    // the fifth place. This lead has pending reminders and still sorts behind the leads that have
    // none.
    for (int sequence = 1; sequence <= 4; ++sequence)
        setDue(leads[4], sequence, QStringLiteral("99999-01-01"));
    setDue(leads[5], 1, 20260401);
    // Two reminders of one lead fall on the same day, so the date alone cannot say which is next;
    // sequence_no has to decide.
    setDue(leads[6], 2, QStringLiteral("2026-04-04"));
    setDue(leads[6], 1, QStringLiteral("2026-04-04"));
    setDue(leads[7], 1, QStringLiteral(""));
    // A reminder left behind by a lead that is gone.
    test::rawUpdate(*db,
                    QStringLiteral("UPDATE after_service_reminders SET after_service_lead_id = 999 "
                                   "WHERE after_service_lead_id = ? AND sequence_no = 4"),
                    {leads[8]});

    // The reference order, computed in one pass without paging. Leads with no pending reminder get
    // 9999-12-31, ties go to the higher id, and starting from the leads table keeps the orphaned
    // reminder of lead 999 out.
    const QString sorted = QStringLiteral(
        "WITH n AS (SELECT after_service_lead_id AS lid, MIN(due_date) AS due FROM after_service_reminders "
        "WHERE status = 'Pending' GROUP BY after_service_lead_id) SELECT l.id FROM after_service_leads l "
        "LEFT JOIN n ON n.lid = l.id ORDER BY COALESCE(n.due, '9999-12-31') ASC, l.id DESC");
    QList<qint64> expected;
    for (const Row &row : db->rawQuery(sorted))
        expected << row.value(QStringLiteral("id")).toLongLong();
    ASSERT_EQ(expected.size(), leads.size());

    AfterServiceStore store(*db);
    const auto idsOf = [](const Rows &rows) {
        QList<qint64> ids;
        for (const Row &row : rows)
            ids << row.value(QStringLiteral("id")).toLongLong();
        return ids;
    };
    EXPECT_EQ(idsOf(store.getAfterServiceLeads()), expected);
    for (int size = 1; size <= 4; ++size) {
        SCOPED_TRACE(size);
        QList<qint64> paged;
        // The bound runs one page beyond the end, so the last read is empty. With nine leads and
        // size 4 the offsets are 0, 4, 8 and 12: two full pages, one row, then nothing.
        for (int offset = 0; offset < expected.size() + size; offset += size)
            paged << idsOf(store.getAfterServiceLeads(size, offset));
        EXPECT_EQ(paged, expected);
    }
    // The earliest pending reminder is the one each row shows.
    for (const Row &row : store.getAfterServiceLeads(3, 0)) {
        // Blank dates sort early, so the lead with four blank dates is among these three rows, and
        // sequence_no alone picks its reminder.
        const QVariant next =
            db->scalar(QStringLiteral("SELECT id FROM after_service_reminders WHERE status = 'Pending' AND "
                                      "after_service_lead_id = ? ORDER BY due_date, sequence_no LIMIT 1"),
                       {row.value(QStringLiteral("id"))});
        EXPECT_EQ(row.value(QStringLiteral("next_reminder_id")).toLongLong(), next.toLongLong());
    }
}

TEST_F(AfterServiceStoreTest, ALiveLeadIsNeverReset)
{
    const qint64 lead = deliver(QStringLiteral("JC001"), QDate(2026, 4, 10));
    const qint64 card =
        db->scalar(QStringLiteral("SELECT job_card_id FROM after_service_leads WHERE id = ?"), {lead}).toLongLong();
    // Delivering the same card again in June must leave the existing lead as it is, or reminders
    // already worked through would be lost to a new ladder.
    db->transaction([&](Transaction &txn) {
        AfterServiceStore::ensureLeadForDeliveredJob(txn, card, QDateTime(QDate(2026, 6, 1), QTime(9, 0)),
                                                     QStringLiteral("2026-06-01T09:00:00.000"));
    });
    EXPECT_EQ(
        db->scalar(QStringLiteral("SELECT delivery_date FROM after_service_leads WHERE id = ?"), {lead}).toString(),
        QStringLiteral("2026-04-10"));
    // An unknown card has to fail loudly inside the transaction instead of leaving a lead without
    // a card.
    EXPECT_EQ(test::failureOf([&] {
                  db->transaction([&](Transaction &txn) {
                      AfterServiceStore::ensureLeadForDeliveredJob(txn, 9999, QDateTime::currentDateTime(), QString());
                  });
              }),
              QStringLiteral("Delivered Job Card not found for After Service CRM."));
}

} // namespace
} // namespace erp
