// Times the CRM reads and writes a screen waits for on the five-year data set
// with its CRM work: the first page of 100 leads with their conversions, the
// next lead number, a follow-up added and completed, one customer's
// follow-ups and an after-service reminder converted to a CRM lead.
//
// It writes, so it works on a copy of the shared data set:
//   bench_crm /tmp/bench_data [--runs N]
#include "bench_common.h"
#include "bench_crm_data.h"
#include "bench_data_copy.h"
#include "bench_job_card_data.h"
#include "bench_preamble.h"

#include "database/crm/after_service_store.h"
#include "database/crm/crm_conversion_history_store.h"
#include "database/crm/crm_followup_store.h"
#include "database/crm/crm_lead_store.h"
#include "database/database_helper.h"

#include <cstdio>
#include <vector>

using namespace erp;

// Seeds the copy with job card and CRM work, opens four stores on the one database, then takes a
// sample of each step in every run. The stores are called directly with no page in between, so the
// figures hold store and SQLite time without drawing.
int main(int argc, char **argv)
{
    BenchPreamble<QCoreApplication> bench(argc, argv, 30, QStringLiteral("bench-crm"));
    if (!bench.ready())
        return 1;
    const int runs = bench.runs;
    Database &db = DatabaseHelper::instance().database();
    bench::addJobCardWorkData(db);
    bench::addCrmData(db);
    std::printf("%lld leads, %lld follow-ups, %lld site visits, %lld conversions\n",
                db.scalar(QStringLiteral("SELECT COUNT(*) FROM crm_leads")).toLongLong(),
                db.scalar(QStringLiteral("SELECT COUNT(*) FROM crm_lead_followups")).toLongLong(),
                db.scalar(QStringLiteral("SELECT COUNT(*) FROM crm_lead_site_visits")).toLongLong(),
                db.scalar(QStringLiteral("SELECT COUNT(*) FROM crm_lead_conversion_history")).toLongLong());

    // Every ladder of the data set is due by then.
    const auto clock = [] { return QDateTime(QDate(2031, 6, 1), QTime(10, 0)); };
    // The four stores share one fixed clock, 10:00 on 1 June 2031, so "today" does not depend on
    // the day the benchmark runs and agrees with the 01-06-2031 follow-up date written below.
    CrmLeadStore leads(db, clock);
    CrmFollowupStore followups(db, clock);
    CrmConversionHistoryStore conversions(db, clock);
    AfterServiceStore afterService(db, clock);

    std::vector<double> page, number, followup, customer, convert;
    // Picked before the timing starts, in id order, so repeated benchmarks on fresh copies take
    // the same leads. A customer is required because the customer step below reads the lead's
    // customer_id.
    const Rows openLeads = db.rawQuery(
        QStringLiteral("SELECT id, customer_id FROM crm_leads WHERE status = 'Follow-up' AND customer_id IS NOT NULL "
                       "ORDER BY id LIMIT ?"),
        {runs});
    const Rows firstReminders =
        db.rawQuery(QStringLiteral("SELECT id, after_service_lead_id FROM after_service_reminders "
                                   "WHERE sequence_no = 1 AND status = 'Pending' ORDER BY id LIMIT ?"),
                    {runs});
    for (int run = 0; run < runs; ++run) {
        // One sample covers both reads: the 100 leads, then the conversions of all their ids in a
        // single call rather than one call per lead.
        page.push_back(benchMillis([&] {
            const Rows rows = leads.getCrmLeads(100, 0);
            QList<qint64> ids;
            for (const Row &row : rows)
                ids << row.value(QStringLiteral("id")).toLongLong();
            conversions.getCrmLeadConversionHistoryForLeads(ids);
        }));
        // The number is thrown away; no lead is inserted with it here.
        number.push_back(benchMillis([&] { leads.generateCrmLeadNumber(); }));

        // With fewer leads than runs the index wraps: 20 leads and run 23 give index 3, so that
        // lead gets another follow-up.
        const Row &lead = openLeads.at(run % openLeads.size());
        const qint64 leadId = lead.value(QStringLiteral("id")).toLongLong();
        // The sample holds two lead reads and two writes. Both writes are handed next_follow_up
        // and updated_at as they stand in the lead at that moment, which is why the lead is read
        // again after the insert instead of reusing `fresh`.
        followup.push_back(benchMillis([&] {
            const Row fresh = leads.getCrmLead(leadId);
            const QString reminder = fresh.value(QStringLiteral("next_follow_up")).toString();
            const QString stamp = fresh.value(QStringLiteral("updated_at")).toString();
            const qint64 id =
                followups.insertCrmLeadFollowup({{QStringLiteral("lead_id"), leadId},
                                                 {QStringLiteral("follow_up_date"), QStringLiteral("01-06-2031")},
                                                 {QStringLiteral("next_follow_up_date"), QStringLiteral("05-06-2031")},
                                                 {QStringLiteral("note"), QStringLiteral("Bench call")}},
                                                reminder, stamp);
            const Row after = leads.getCrmLead(leadId);
            followups.completeCrmLeadFollowup(id, QStringLiteral("Done"),
                                              after.value(QStringLiteral("next_follow_up")).toString(),
                                              after.value(QStringLiteral("updated_at")).toString(),
                                              QStringLiteral("08-06-2031"), CrmFollowupStore::kSet);
        }));
        customer.push_back(benchMillis(
            [&] { followups.getCustomerCrmFollowups(lead.value(QStringLiteral("customer_id")).toLongLong()); }));
        // Reminders do not wrap as the leads do, since a converted one is not converted twice: 12
        // pending reminders in 30 runs give 12 samples.
        if (run < firstReminders.size()) {
            const Row &reminder = firstReminders.at(run);
            convert.push_back(benchMillis([&] {
                afterService.convertAfterServiceReminderToCrm(
                    reminder.value(QStringLiteral("after_service_lead_id")).toLongLong(),
                    reminder.value(QStringLiteral("id")).toLongLong());
            }));
        }
    }
    // The samples may come in any order, as benchReport sorts its own copy. With 30 of them the
    // median is index 15, the 16th smallest.
    benchReport("first 100 leads with their conversions", page);
    benchReport("next lead number", number);
    benchReport("follow-up add and completion", followup);
    benchReport("a customer's follow-ups", customer);
    // benchReport takes the first and last sample, so it must not be given an empty vector, which
    // this one is when no first reminder is pending.
    if (!convert.empty())
        benchReport("after-service reminder to CRM lead", convert);
    return 0;
}
