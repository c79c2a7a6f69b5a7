// The CRM workspace on the five-year data set (30,000 leads): the first page
// with its chips and dashboard, a search typed key by key, filter changes,
// the next page and a lead save (new and edited), each with the longest
// UI-thread step; then the workbook and the PDF of a year of leads.
//
// It saves leads, so it works on a copy of the shared data set:
//   bench_crm_workspace /tmp/bench_data [--runs N]
#include "bench_data_copy.h"
#include "bench_preamble.h"
#include "bench_ui_steps.h"

#include "database/crm/crm_lead_list_store.h"
#include "database/crm/crm_lead_store.h"
#include "database/database_helper.h"
#include "models/crm/crm_lead_form_rules.h"
#include "pages/crm/crm_lead_list_model.h"
#include "pages/crm/crm_lead_page.h"
#include "services/printing/crm_lead_report.h"
#include "services/session/memory_secure_store.h"
#include "services/session/session_context.h"
#include "utils/timestamp.h"

#include <functional>

using namespace erp;

// Two parts: the run loop drives a new page each time and saves through the store, and the second
// loop times the list store and the exports with no page. The second part runs with or without
// "--reports".
int main(int argc, char **argv)
{
    BenchPreamble<StepTimedApplication> bench(argc, argv, 7, QStringLiteral("bench-crm-workspace"));
    if (!bench.ready())
        return 1;
    const int runs = bench.runs;
    Database &db = DatabaseHelper::instance().database();
    std::printf("%lld leads, %lld customers\n",
                db.scalar(QStringLiteral("SELECT COUNT(*) FROM crm_leads")).toLongLong(),
                db.scalar(QStringLiteral("SELECT COUNT(*) FROM customers")).toLongLong());
    // The data set's last days, so reminders fall in this week and month.
    const QDateTime now(QDate(2026, 5, 20), QTime(12, 0));
    SessionContext session(std::make_shared<MemorySecureStore>(), [now] { return now; });

    std::vector<double> first, firstStep, keys, keyStep, filters, filterStep, next, saveNew, saveEdit, reload;
    // "--reports 1": the export part alone (for profiling).
    const bool reportsOnly = QCoreApplication::arguments().contains(QStringLiteral("--reports"));
    // With "--reports" the loop is skipped whatever value follows the option, and its vectors stay
    // empty.
    for (int run = 0; run < runs && !reportsOnly; ++run) {
        StepTimedApplication::instance().takeSteps();
        // Declared outside the timed lambda so that the page lives on for the rest of the run. Its
        // destruction at the end of the run is in no sample.
        std::unique_ptr<CrmLeadPage> page;
        first.push_back(benchMillis([&] {
            page = std::make_unique<CrmLeadPage>(session, db);
            page->resize(1280, 720);
            page->show();
            QCoreApplication::processEvents();
        }));
        firstStep.push_back(benchLongest(StepTimedApplication::instance().takeSteps()));

        const auto timed = [&](std::vector<double> &into, std::vector<double> &longest,
                               const std::function<void()> &action) {
            // Clears the steps of earlier work, so the longest one found afterwards is this
            // action's own.
            StepTimedApplication::instance().takeSteps();
            into.push_back(benchMillis([&] {
                action();
                QCoreApplication::processEvents();
            }));
            longest.push_back(benchLongest(StepTimedApplication::instance().takeSteps()));
        };
        // "Prospect 1234" typed key by key, then cleared.
        const QString typed = QStringLiteral("prospect 1234");
        // Types growing prefixes, "p", "pr" and so on. The text has 13 characters, so with the
        // clearing below a run adds 14 keystroke samples.
        for (qsizetype i = 1; i <= typed.size(); ++i)
            timed(keys, keyStep, [&] { page->setSearchText(typed.left(i)); });
        // The search is emptied before the filters are tried, so they are not timed on a list
        // already narrowed by the text.
        timed(keys, keyStep, [&] { page->setSearchText(QString()); });
        for (const char *status : {"All", "Won", "Pending"})
            timed(filters, filterStep, [&] { page->setStatusFilter(QLatin1String(status)); });
        // Nothing is reset in between: "Pending" is still set when the month is chosen, and both
        // are when the priority is. With the final clearing a run adds six filter samples.
        timed(filters, filterStep, [&] { page->setFollowupFilter(QStringLiteral("This Month")); });
        timed(filters, filterStep, [&] { page->setPriorityFilter(QStringLiteral("Normal")); });
        timed(filters, filterStep, [&] { page->clearDashboardFilters(); });
        // Comes after the clearing, so it extends the unfiltered list. The call alone is timed,
        // without the events that follow it.
        next.push_back(benchMillis([&] { page->listModel()->fetchMore({}); }));

        // A save as the form makes it, then the reload of the page.
        CrmLeadStore store(db, [now] { return now; });
        // The form's starting values for a new lead, as no stored lead is given; name and mobile
        // are then filled in.
        CrmLeadFormValues values = CrmLeadFormRules::valuesFor(std::nullopt);
        values.name = QStringLiteral("Bench lead %1").arg(run);
        values.mobile = QStringLiteral("9000000000");
        // Building the row and its history counts in the sample. One stamp serves created_at,
        // updated_at and the history, so the three agree.
        saveNew.push_back(benchMillis([&] {
            const QString stamp = Timestamp::of(now);
            QVariantMap row = CrmLeadFormRules::leadRow(values);
            row.insert(QStringLiteral("created_at"), stamp);
            row.insert(QStringLiteral("updated_at"), stamp);
            store.insertCrmLead(row, CrmLeadFormRules::createdHistory(values, stamp));
        }));
        // Follows the insert and comes before the edit, so the list is read again with the new
        // lead in the table.
        reload.push_back(benchMillis([&] { page->loadLeads(); }));
        // Each saved edit takes its lead out of 'Follow-up', so the offset runs over a shrinking
        // set. Of leads A, B, C, D, E, run 0 takes A, run 1 takes C from B, C, D, E, and run 2
        // takes E from B, D, E; no lead is edited twice.
        const Row lead = db.rawQuery(QStringLiteral("SELECT * FROM crm_leads WHERE status = 'Follow-up' "
                                                    "ORDER BY id LIMIT 1 OFFSET ?"),
                                     {run})
                             .value(0);
        CrmLeadFormValues edited = CrmLeadFormRules::valuesFor(lead);
        edited.status = QStringLiteral("Site Visit");
        // The updated_at read with the lead goes along with the save, and the history is worked
        // out from the lead as read and the edited values.
        saveEdit.push_back(benchMillis([&] {
            const QString stamp = Timestamp::of(now);
            store.updateCrmLeadFromForm(lead.value(QStringLiteral("id")).toLongLong(),
                                        CrmLeadFormRules::leadRow(edited), lead.value(QStringLiteral("updated_at")),
                                        CrmLeadFormRules::editHistory(lead, edited, stamp));
        }));
    }
    // Without the loop there are no samples, and benchReport needs at least one.
    if (!reportsOnly) {
        benchReport("first page with chips and dashboard", first);
        benchReport("  longest UI step", firstStep);
        benchReport("search keystroke", keys);
        benchReport("  longest UI step", keyStep);
        benchReport("filter change", filters);
        benchReport("  longest UI step", filterStep);
        benchReport("next page", next);
        benchReport("new lead saved", saveNew);
        benchReport("lead edit saved", saveEdit);
        benchReport("list reloaded after a save", reload);
    }

    // A year of leads, as the export reads them through the workspace's query.
    const Rows year = db.rawQuery(QStringLiteral("SELECT * FROM crm_leads WHERE created_at >= '2025-01-01' "
                                                 "AND created_at < '2026-01-01' ORDER BY id DESC"));
    // ISO timestamps compare as text in date order, so 2025-12-31T10:00:00.000 is within the year,
    // while the leads saved above, stamped May 2026, stay out.
    std::printf("a year: %lld leads\n", static_cast<long long>(year.size()));
    std::vector<double> figures, firstPage, read, workbook, pdf;
    CrmLeadListStore listStore(db);
    for (int run = 0; run < runs; ++run) {
        figures.push_back(benchMillis([&] { listStore.summary(now.date()); }));
        // The bounded read of a page, against the read below, which gives no bounds.
        firstPage.push_back(benchMillis([&] {
            CrmLeadFilter pending;
            pending.status = QStringLiteral("Pending");
            listStore.leads(pending, now.date(), 0, 200);
        }));
        // An empty filter reads the whole table, not the year, so this figure covers more leads
        // than the workbook and PDF ones.
        read.push_back(benchMillis([&] { listStore.leads(CrmLeadFilter(), now.date()); }));
        // The rows are already in memory, so no query is timed here.
        workbook.push_back(benchMillis([&] { CrmLeadReport::workbook(year); }));
        // Covers both making the table from the rows and rendering it as a PDF.
        pdf.push_back(benchMillis([&] {
            A4LandscapeReport::pdf(
                CrmLeadReport::pdfTable(year, QStringLiteral("Brivane"), QStringLiteral("All"), QStringLiteral("All")));
        }));
    }
    benchReport("store: chip and dashboard figures", figures);
    benchReport("store: first page of pending leads", firstPage);
    benchReport("every lead read for an export", read);
    benchReport("workbook of a year of leads", workbook);
    benchReport("PDF of a year of leads", pdf);
    return 0;
}
