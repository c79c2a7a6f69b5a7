// The lead operations of the CRM workspace on the five-year data set: the
// details sheet of a converted lead (its three lists read and the sheet
// shown), a status change with its reload, the customer look-up of a lead
// and the opening of each conversion page, each with the longest UI-thread
// step.
//
// It changes leads, so it works on a copy of the shared data set:
//   bench_crm_lead_actions /tmp/bench_data [--runs N]
#include "bench_data_copy.h"
#include "bench_preamble.h"
#include "bench_ui_steps.h"

#include "database/database_helper.h"
#include "pages/crm/crm_lead_actions.h"
#include "pages/crm/crm_lead_conversions.h"
#include "pages/crm/crm_lead_details_sheet.h"
#include "pages/crm/crm_lead_page.h"
#include "services/session/memory_secure_store.h"
#include "services/session/session_context.h"
#include "widgets/page_stack.h"

#include <functional>

using namespace erp;

namespace {

// The lead at this offset among those that meet the condition. Ordering by id keeps the offsets
// steady between calls, and an offset past the last match gives an empty row. The condition is
// pasted into the SQL as it is, so it must stay fixed text from this file; the offset is bound.
Row leadWhere(Database &db, const QString &condition, int offset)
{
    return db
        .rawQuery(QStringLiteral("SELECT * FROM crm_leads WHERE ") + condition +
                      QStringLiteral(" ORDER BY id LIMIT 1 OFFSET ?"),
                  {offset})
        .value(0);
}

} // namespace

// Signs in, puts one CRM page on a page stack and works on that same page in every run. A run
// takes one converted lead for the details sheet and one open lead for the status change, the
// look-up and the three conversion pages.
int main(int argc, char **argv)
{
    BenchPreamble<StepTimedApplication> bench(argc, argv, 7, QStringLiteral("bench-crm-lead-actions"));
    if (!bench.ready())
        return 1;
    const int runs = bench.runs;
    DatabaseHelper &helper = DatabaseHelper::instance();
    Database &db = helper.database();
    const QDateTime now(QDate(2026, 5, 20), QTime(12, 0));
    // The session's clock stands still at noon on 20 May 2026, so its time does not move between
    // runs.
    SessionContext session(std::make_shared<MemorySecureStore>(), [now] { return now; });
    if (!signInBenchAdmin(helper, session))
        return 1;
    std::printf("%lld leads, %lld conversion rows, %lld customers\n",
                db.scalar(QStringLiteral("SELECT COUNT(*) FROM crm_leads")).toLongLong(),
                db.scalar(QStringLiteral("SELECT COUNT(*) FROM crm_lead_conversion_history")).toLongLong(),
                db.scalar(QStringLiteral("SELECT COUNT(*) FROM customers")).toLongLong());

    // The lead page sits above a plain home widget, and conversion pages land on top of it. The
    // stack's top therefore tells whether a conversion page is open.
    PageStack stack;
    stack.resize(1280, 720);
    auto *home = new QWidget;
    stack.push(home);
    auto *page = new CrmLeadPage(session, db);
    stack.push(page);
    stack.show();
    // The first load has to be over before the timing starts, or its work would fall into the
    // first sample.
    benchRunUntil([page] { return !page->isLoading(); });

    std::vector<double> sheet, sheetStep, status, statusStep, customer, quotation, bill, jobCard, openStep;
    const auto timed = [](std::vector<double> &into, std::vector<double> *longest,
                          const std::function<void()> &action) {
        // Steps recorded since the last sample are dropped here, so the longest step taken below
        // belongs to this action.
        StepTimedApplication::instance().takeSteps();
        // Pending events are handled inside the timing, so painting and queued calls that the
        // action leaves behind count too.
        into.push_back(benchMillis([&] {
            action();
            QCoreApplication::processEvents();
        }));
        if (longest)
            longest->push_back(benchLongest(StepTimedApplication::instance().takeSteps()));
    };
    // Each conversion page is opened, drawn, then left.
    const auto opened = [&](std::vector<double> &into, const std::function<void()> &open) {
        // The three kinds of page share openStep, so 7 runs give 21 values in its one report line,
        // against 7 for each page's own time.
        timed(into, &openStep, open);
        if (stack.top() == page)
            std::fprintf(stderr, "a conversion page did not open\n");
        // Going back to the lead page is not timed, and it lets the next conversion start from the
        // same place.
        while (stack.top() != page)
            stack.pop();
    };

    for (int run = 0; run < runs; ++run) {
        // Leads with nothing but quotations are left out. The run number is the offset, so each
        // run shows another lead.
        const Row converted = leadWhere(db,
                                        QStringLiteral("id IN (SELECT lead_id FROM crm_lead_conversion_history "
                                                       "WHERE conversion_type IN ('Sales Bill', 'Service Job Card'))"),
                                        run);
        // The sheet is destroyed when the lambda ends, so its teardown is part of the sample along
        // with the reads and the drawing.
        timed(sheet, &sheetStep, [&] {
            std::unique_ptr<CrmLeadDetailsSheet> shown = page->leadActions().buildLeadDetails(converted);
            shown->show();
            QCoreApplication::processEvents();
        });

        // A lead moved to 'Site Visit' or 'Follow-up' still meets this condition, so the status
        // change below does not shift the offsets of later runs.
        const Row open = leadWhere(db,
                                   QStringLiteral("status NOT IN ('Won', 'Lost') AND id NOT IN (SELECT lead_id FROM "
                                                  "crm_lead_conversion_history) AND customer_id IS NOT NULL"),
                                   run);
        // Toggles between two open statuses, so the status differs from the stored one even when
        // the copy was used before.
        timed(status, &statusStep, [&] {
            page->leadActions().updateLeadStatus(open, open.value(QStringLiteral("status")).toString() ==
                                                               QLatin1String("Site Visit")
                                                           ? QStringLiteral("Follow-up")
                                                           : QStringLiteral("Site Visit"));
        });

        // The customer by the lead's mobile, the id left out.
        QVariantMap byMobile = open;
        // Changes a copy; `open` keeps its customer and id for the steps below.
        byMobile.remove(QStringLiteral("customer_id"));
        // The step of 97 spreads the look-ups over the customers with a mobile: run 3 takes offset
        // 291, the 292nd of them.
        byMobile.insert(QStringLiteral("mobile"),
                        db.scalar(QStringLiteral("SELECT mobile FROM customers WHERE TRIM(COALESCE(mobile, '')) <> '' "
                                                 "ORDER BY id LIMIT 1 OFFSET ?"),
                                  {run * 97}));
        byMobile.remove(QStringLiteral("id"));
        timed(customer, nullptr, [&] { page->conversions().findOrCreateCustomerForLead(byMobile); });

        // `open` was read before the status change, so the conversions get the row as it is stored
        // now.
        const Row fresh =
            db.rawQuery(QStringLiteral("SELECT * FROM crm_leads WHERE id = ?"), {open.value(QStringLiteral("id"))})
                .value(0);
        opened(quotation, [&] { page->conversions().convertToQuotation(fresh); });
        opened(bill, [&] { page->conversions().convertToSalesBill(fresh); });
        opened(jobCard, [&] { page->conversions().convertToServiceJobCard(fresh); });
    }
    benchReport("details sheet of a converted lead", sheet);
    benchReport("  longest UI step", sheetStep);
    benchReport("status change with reload", status);
    benchReport("  longest UI step", statusStep);
    benchReport("customer look-up by mobile", customer);
    benchReport("quotation page opened", quotation);
    benchReport("billing page opened", bill);
    benchReport("job card page opened", jobCard);
    benchReport("  longest UI step of a page opening", openStep);
    return 0;
}
