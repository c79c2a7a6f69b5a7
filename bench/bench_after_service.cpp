// The After Service Call screens and the lead activities on the five-year
// data set: the list's first page with its counts, a filter change, a search
// keystroke, a lead's detail page opened, a follow-up saved and a site visit
// saved, each with the longest UI-thread step.
//
// It writes follow-ups and visits, so it works on a copy of the data set:
//   bench_after_service /tmp/bench_data [--runs N]
#include "bench_data_copy.h"
#include "bench_preamble.h"
#include "bench_ui_steps.h"

#include "database/crm/crm_followup_store.h"
#include "database/crm/crm_site_visit_store.h"
#include "database/database_helper.h"
#include "models/crm/crm_site_visit_rules.h"
#include "pages/crm/after_service_crm_page.h"
#include "pages/crm/after_service_lead_detail_page.h"
#include "pages/crm/after_service_list_model.h"
#include "services/session/memory_secure_store.h"
#include "services/session/session_context.h"
#include "widgets/page_stack.h"

#include <functional>

using namespace erp;

// Signs in on the copied data set, shows a page stack and then, in every run, opens the
// after-service list, filters and searches it, opens a lead's detail page and takes both pages off
// again. The same run then reads one open CRM lead and saves a follow-up and a site visit for it
// straight through the stores. The lambda timed does each measurement, and the reports come after
// the last run. Session and stores share one fixed clock.
int main(int argc, char **argv)
{
    // The application has to be a StepTimedApplication, since timed asks its instance for the
    // UI-thread steps.
    BenchPreamble<StepTimedApplication> bench(argc, argv, 7, QStringLiteral("bench-after-service"));
    if (!bench.ready())
        return 1;
    const int runs = bench.runs;
    DatabaseHelper &helper = DatabaseHelper::instance();
    Database &db = helper.database();
    // A fixed time, not the real one, so day-based results don't shift with the date of the run;
    // the follow-up's own date below, 20-05-2026, is this same day.
    const QDateTime now(QDate(2026, 5, 20), QTime(12, 0));
    SessionContext session(std::make_shared<MemorySecureStore>(), [now] { return now; });
    if (!signInBenchAdmin(helper, session))
        return 1;
    std::printf("%lld after-service leads, %lld reminders, %lld CRM leads\n",
                db.scalar(QStringLiteral("SELECT COUNT(*) FROM after_service_leads")).toLongLong(),
                db.scalar(QStringLiteral("SELECT COUNT(*) FROM after_service_reminders")).toLongLong(),
                db.scalar(QStringLiteral("SELECT COUNT(*) FROM crm_leads")).toLongLong());

    PageStack stack;
    stack.resize(1280, 720);
    // A plain widget stays at the bottom, so the stack is not left empty when a run's pages are
    // popped.
    stack.push(new QWidget);
    stack.show();

    std::vector<double> first, firstStep, filter, filterStep, search, searchStep, detail, detailStep, followup, visit;
    const auto timed = [](std::vector<double> &into, std::vector<double> *longest,
                          const std::function<void()> &action) {
        // Steps recorded before the action are thrown away here, so the longest one taken
        // afterwards belongs to this action.
        StepTimedApplication::instance().takeSteps();
        into.push_back(benchMillis([&] {
            action();
            // Inside the timing, so that events the action has queued, such as repaints, count
            // towards it.
            QCoreApplication::processEvents();
        }));
        // The two saves pass null because they drive no page; only their total time is kept.
        if (longest)
            longest->push_back(benchLongest(StepTimedApplication::instance().takeSteps()));
    };
    const QStringList filters{QStringLiteral("Today"), QStringLiteral("Overdue"), QStringLiteral("Upcoming"),
                              QStringLiteral("Completed")};
    for (int run = 0; run < runs; ++run) {
        AfterServiceCrmPage *page = nullptr;
        timed(first, &firstStep, [&] {
            page = new AfterServiceCrmPage(session, db, &stack);
            stack.push(page);
        });
        // Filters go round by run: with 7 runs the first three are timed twice and Completed once.
        // The filter is still set during the search below.
        timed(filter, &filterStep, [&] { page->setFilter(filters.at(run % filters.size())); });
        timed(search, &searchStep, [&] { page->setSearchText(QStringLiteral("9%1").arg(run)); });
        // Search and filter are reset outside the timing, so the lead to open is picked from the
        // unfiltered list.
        page->setSearchText(QString());
        page->setFilter(QStringLiteral("All"));
        // The max keeps the remainder from dividing by zero on an empty list. With 3 rows, run 4
        // opens row 1.
        const QVariantMap lead = page->listModel()->rowAt(run % std::max(1, page->listModel()->rowCount()));
        timed(detail, &detailStep, [&] { page->openLead(lead); });
        // One pop for the detail page and one for the list, so the next run builds its list page
        // anew.
        stack.pop();
        stack.pop();

        // The growing offset moves on to another open lead as the runs go by. Past the last one,
        // value(0) gives an empty row instead of failing.
        const Row open = db.rawQuery(QStringLiteral("SELECT * FROM crm_leads WHERE LOWER(TRIM(COALESCE(status, ''))) "
                                                    "NOT IN ('won', 'lost') AND id NOT IN (SELECT lead_id FROM "
                                                    "crm_lead_conversion_history) ORDER BY id LIMIT 1 OFFSET ?"),
                                     {run})
                             .value(0);
        timed(followup, nullptr, [&] {
            CrmFollowupStore(db, [now] { return now; })
                .insertCrmLeadFollowup({{QStringLiteral("lead_id"), open.value(QStringLiteral("id"))},
                                        {QStringLiteral("follow_up_date"), QStringLiteral("20-05-2026")},
                                        {QStringLiteral("next_follow_up_date"), QStringLiteral("27-05-2026")},
                                        {QStringLiteral("note"), QStringLiteral("bench call")}},
                                       open.value(QStringLiteral("next_follow_up")).toString(),
                                       open.value(QStringLiteral("updated_at")).toString());
        });
        // The entries are filled in before the clock starts; the timing covers turning them into a
        // row and saving it.
        CrmSiteVisitRules::Entries entries = CrmSiteVisitRules::initialEntries(open, std::nullopt);
        entries.visitDate = QStringLiteral("21-05-2026");
        timed(visit, nullptr, [&] {
            CrmSiteVisitStore(db, [now] {
                return now;
            }).saveCrmLeadSiteVisit(CrmSiteVisitRules::visitRow(open, entries), std::nullopt);
        });
    }
    benchReport("list first page with counts", first);
    benchReport("  longest UI step", firstStep);
    benchReport("filter change", filter);
    benchReport("  longest UI step", filterStep);
    benchReport("search keystroke", search);
    benchReport("  longest UI step", searchStep);
    benchReport("detail page opened", detail);
    benchReport("  longest UI step", detailStep);
    benchReport("follow-up save", followup);
    benchReport("site visit save", visit);
    return 0;
}
