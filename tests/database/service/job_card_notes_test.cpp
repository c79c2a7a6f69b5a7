/*
 * Exercises the notes kept on a service job card, both technician notes logged in the status
 * history and customer notes in their own list, along with the plain card reads. Cards are
 * inserted directly with a chosen status and technician, then a store built for the call does the
 * work and the test reads back the history row or the card. The refusal test separates bad
 * arguments, which raise ArgumentError, from a missing card or a wrong status, which raise
 * StateError, and then confirms that no refused call left a trace.
 */
#include "database/service/service_job_card_store.h"
#include "support/masters_fixture.h"
#include "support/test_writes.h"

#include "utils/erp_error.h"

using namespace erp;
using erp::test::MastersTest;

namespace {

class JobCardNotesTest : public MastersTest {
protected:
    static qint64 addJobCard(const QString &number, const QString &status, const QString &technician = {})
    {
        return erp::test::insert(db(), QStringLiteral("service_job_cards"),
                                 {{QStringLiteral("job_card_number"), number},
                                  {QStringLiteral("service_category"), QStringLiteral("Computer")},
                                  {QStringLiteral("customer_name"), QStringLiteral("Ravi")},
                                  {QStringLiteral("product_or_project"), QStringLiteral("Laptop")},
                                  {QStringLiteral("estimate_date"), QStringLiteral("2026-04-01")},
                                  {QStringLiteral("delivery_date"), QStringLiteral("2026-04-03")},
                                  {QStringLiteral("delivery_time"), QStringLiteral("10:00")},
                                  {QStringLiteral("job_status"), status},
                                  {QStringLiteral("technician"), technician}});
    }
    // Takes the first row without testing for an empty result, so the id must be one that an
    // insert has just returned.
    static Row historyRow(qint64 id)
    {
        return db()
            .rawQuery(QStringLiteral("SELECT * FROM service_job_card_status_history WHERE id = ?"), {id})
            .first();
    }
    // Counts the history of all cards together, so zero means that nothing was logged for any of
    // them.
    static qint64 historyCount()
    {
        return count(QStringLiteral("SELECT COUNT(*) FROM service_job_card_status_history"));
    }
};

TEST_F(JobCardNotesTest, TechnicianNotesAreLoggedWhileWorkIsInProcess)
{
    // Status and technician are stored with surrounding spaces on purpose of the checks below: the
    // status must still be recognised, and both must reach the history trimmed.
    const qint64 card =
        addJobCard(QStringLiteral("JC-COM-001"), QStringLiteral(" Work in Process "), QStringLiteral(" Arun "));
    // The name passed in is blank, so changed_by falls back to the card's own technician, " Arun "
    // becoming "Arun". The note is trimmed before its prefix is put in front.
    const qint64 id =
        ServiceJobCardStore(helper().database())
            .addServiceJobCardTechnicianNote(card, QStringLiteral("  Replaced fan  "), QStringLiteral("  "));
    const Row row = historyRow(id);
    EXPECT_EQ(row.value(QStringLiteral("job_card_id")), card);
    EXPECT_EQ(row.value(QStringLiteral("job_card_number")), QStringLiteral("JC-COM-001"));
    // A note does not move the card, so the history row carries the same status on both sides.
    EXPECT_EQ(row.value(QStringLiteral("old_status")), QStringLiteral("Work in Process"));
    EXPECT_EQ(row.value(QStringLiteral("new_status")), QStringLiteral("Work in Process"));
    EXPECT_EQ(row.value(QStringLiteral("changed_by")), QStringLiteral("Arun"));
    EXPECT_EQ(row.value(QStringLiteral("notes")), QStringLiteral("TECHNICIAN NOTE: Replaced fan"));
    // The card's updated_at must equal the history stamp exactly, so both have to come from one
    // reading of the clock; two readings could differ by milliseconds.
    const QString stamp = row.value(QStringLiteral("changed_at")).toString();
    EXPECT_TRUE(stamp.contains(QLatin1Char('T'))) << stamp.toStdString();
    EXPECT_EQ(ServiceJobCardStore(helper().database()).getServiceJobCard(card)->value(QStringLiteral("updated_at")),
              stamp);

    // The given name wins; a status stored in another case still counts; with
    // no name anywhere changed_by stays empty.
    const qint64 lower = addJobCard(QStringLiteral("JC-COM-002"), QStringLiteral("work on process"));
    EXPECT_EQ(historyRow(ServiceJobCardStore(helper().database())
                             .addServiceJobCardTechnicianNote(lower, QStringLiteral("Checked"), QString()))
                  .value(QStringLiteral("changed_by")),
              QString());
    EXPECT_EQ(
        historyRow(ServiceJobCardStore(helper().database())
                       .addServiceJobCardTechnicianNote(card, QStringLiteral("Cleaned"), QStringLiteral(" Bala ")))
            .value(QStringLiteral("changed_by")),
        QStringLiteral("Bala"));

    // Two notes were added to this card and one to the other, so a size of 2 also shows the filter
    // by card. The first note's id at index 0 means the history runs oldest first.
    const Rows history = ServiceJobCardStore(helper().database()).getServiceJobCardStatusHistory(card);
    ASSERT_EQ(history.size(), 2);
    EXPECT_EQ(history.at(0).value(QStringLiteral("id")), id);
}

TEST_F(JobCardNotesTest, TechnicianNotesAreRefusedOutsideWork)
{
    const qint64 waiting = addJobCard(QStringLiteral("JC-001"), QStringLiteral("Waiting for Parts"));
    try {
        ServiceJobCardStore(helper().database())
            .addServiceJobCardTechnicianNote(waiting, QStringLiteral("Ordered"), QStringLiteral("Arun"));
        // FAIL leaves the test at once, so the later refusals would not be tried if this note were
        // accepted.
        FAIL() << "accepted a note on a waiting card";
    } catch (const StateError &e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("Technician Notes can be added only while the Job Card is Work in Process."));
    }
    try {
        // An id of 9999 is well formed and gets as far as the lookup, hence a StateError and not
        // the ArgumentError that id 0 gives below.
        ServiceJobCardStore(helper().database())
            .addServiceJobCardTechnicianNote(9999, QStringLiteral("Ordered"), QString());
        FAIL() << "accepted a note on a missing card";
    } catch (const StateError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Service Job Card not found."));
    }
    // The blank note is aimed at the waiting card, which would be refused for its status too.
    // Getting the ArgumentError shows that the arguments are checked before the card's state.
    for (const auto &[card, note] : {std::pair<qint64, QString>{waiting, QStringLiteral("   ")},
                                     std::pair<qint64, QString>{0, QStringLiteral("Note")}}) {
        try {
            ServiceJobCardStore(helper().database()).addServiceJobCardTechnicianNote(card, note, QString());
            // ADD_FAILURE records the problem and carries on, so the second pair is tried even if
            // the first one is accepted.
            ADD_FAILURE() << "accepted card " << card;
        } catch (const ArgumentError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("A valid Job Card and Technician Note are required."));
        }
    }
    // A refusal must come before any write: no history row exists, and updated_at is still as
    // empty as when the card was inserted.
    EXPECT_EQ(historyCount(), 0);
    EXPECT_EQ(ServiceJobCardStore(helper().database()).getServiceJobCard(waiting)->value(QStringLiteral("updated_at")),
              QString());
}

TEST_F(JobCardNotesTest, CardReadsAndCustomerNotes)
{
    const qint64 first = addJobCard(QStringLiteral("JC-001"), QStringLiteral("New / Received"));
    const qint64 second = addJobCard(QStringLiteral("JC-002"), QStringLiteral("Delivered"));
    const Rows cards = ServiceJobCardStore(helper().database()).getServiceJobCards();
    ASSERT_EQ(cards.size(), 2);
    // The card inserted last comes first in the list.
    EXPECT_EQ(cards.at(0).value(QStringLiteral("id")), second);
    EXPECT_EQ(ServiceJobCardStore(helper().database())
                  .getServiceJobCardByNumber(QStringLiteral("JC-001"))
                  ->value(QStringLiteral("id")),
              first);
    // Card numbers are matched with regard to letter case.
    EXPECT_FALSE(
        ServiceJobCardStore(helper().database()).getServiceJobCardByNumber(QStringLiteral("jc-001")).has_value());
    EXPECT_FALSE(ServiceJobCardStore(helper().database()).getServiceJobCard(777).has_value());
    // Hands the open transaction to the read, the form a caller needs when the lookup belongs to a
    // larger unit of work.
    const auto inside = db().transaction(
        [&](Transaction &txn) { return ServiceJobCardStore(helper().database()).getServiceJobCard(first, &txn); });
    ASSERT_TRUE(inside.has_value());

    // The map also carries a screen_state entry, and the insert has to succeed with it present.
    auto note = [&](const QString &text, const QString &createdAt) {
        return ServiceJobCardStore(helper().database())
            .insertServiceJobCardCustomerNote({{QStringLiteral("job_card_id"), first},
                                               {QStringLiteral("note_type"), QStringLiteral("Phone")},
                                               {QStringLiteral("note"), text},
                                               {QStringLiteral("created_at"), createdAt},
                                               {QStringLiteral("screen_state"), QStringLiteral("dropped")}});
    };
    const qint64 older = note(QStringLiteral("Called"), QStringLiteral("2026-04-01T10:00:00.000"));
    const qint64 newer = note(QStringLiteral("Visited"), QStringLiteral("2026-04-02T10:00:00.000"));
    // Shares its created_at with the note before it, so the time alone cannot order the two. The
    // higher id has to break the tie, which gives Promised, Visited, Called.
    const qint64 sameTime = note(QStringLiteral("Promised"), QStringLiteral("2026-04-02T10:00:00.000"));
    const Rows notes = ServiceJobCardStore(helper().database()).getServiceJobCardCustomerNotes(first);
    ASSERT_EQ(notes.size(), 3);
    EXPECT_EQ(notes.at(0).value(QStringLiteral("id")), sameTime);
    EXPECT_EQ(notes.at(1).value(QStringLiteral("id")), newer);
    EXPECT_EQ(notes.at(2).value(QStringLiteral("id")), older);
    EXPECT_TRUE(ServiceJobCardStore(helper().database()).getServiceJobCardCustomerNotes(second).isEmpty());
}

} // namespace
