// Drives the invoice workspace and the sales return screens offscreen on a
// copy of the five-year data set and times what the user waits for and the
// longest single UI-thread step of each: opening the invoice list and its
// figures, searches typed into it, the Sales Return page opened, refreshed
// and scrolled, the choose-bill dialog and its search, and the return entry.
//
// Usage: bench_screen_steps [folder] [--runs N]   (run generate_dataset first;
// the data set in the folder is copied, never changed)
#include "bench_data_copy.h"
#include "bench_keystrokes.h"
#include "bench_preamble.h"
#include "bench_ui_steps.h"

#include "database/database_helper.h"
#include "database/returns/return_history_store.h"
#include "database/returns/return_store.h"
#include "pages/billing/bill_history_page.h"
#include "pages/returns/return_bill_chooser.h"
#include "pages/returns/return_entry_page.h"
#include "pages/returns/return_history_page.h"
#include "services/session/memory_secure_store.h"
#include "services/session/session_context.h"
#include "utils/all_branches.h"
#include "utils/row_value.h"
#include "widgets/paged_table_model.h"

#include <QLineEdit>
#include <QListView>
#include <QToolButton>

#include <cstdio>
#include <memory>
#include <vector>

using namespace erp;

namespace {

// The two lists stay in step: add puts one entry in both, so entry n of each belongs to the same
// sample.
struct Timings {
    std::vector<double> total;
    std::vector<double> longest;

    // Takes the whole wait in milliseconds and the UI-thread steps that fell within it, of which
    // just the longest is kept.
    void add(double ms, const std::vector<double> &steps)
    {
        total.push_back(ms);
        longest.push_back(benchLongest(steps));
    }
    void report(const char *name) const
    {
        // A measure can end without samples, for instance when the return list has no further page
        // or the entries were refused. It is then left out of the report.
        if (total.empty())
            return;
        benchReport(name, total);
        benchReport("  longest UI-thread step", longest);
    }
};

// Types the text into the field, one key at a time; answers the steps of
// the keys themselves.
std::vector<double> typeText(QLineEdit *field, const QString &text)
{
    // Key presses are sent once the field has the focus. The caller takes the pending steps before
    // calling, otherwise the returned list would also hold steps from before the first key.
    field->setFocus();
    for (const QChar c : text)
        benchPress(field, c);
    return StepTimedApplication::instance().takeSteps();
}

void benchInvoiceWorkspace(SessionContext &session, Database &db, int runs)
{
    Timings open, figures, firstPage, searchCount;
    for (int run = 0; run < runs; ++run) {
        // The result is dropped to discard steps gathered before the clock starts, such as those
        // of closing the previous run's page.
        StepTimedApplication::instance().takeSteps();
        QElapsedTimer clock;
        clock.start();
        // A new page is built in each run and the clock is already running, so construction,
        // layout and the first read all count as opening.
        auto page = std::make_unique<BillHistoryPage>(session, db, nullptr);
        page->resize(1366, 768);
        page->show();
        benchRunUntil([&] { return !page->isLoading(); });
        open.add(double(clock.nsecsElapsed()) / 1e6, StepTimedApplication::instance().takeSteps());
        benchRunUntil([&] { return !page->isSummarizing(); });
        // The clock is not restarted, so this time runs from the start of opening: a list shown at
        // 120 ms and tiles at 300 ms are recorded as 120 and 300. The steps, however, are those
        // since the list appeared.
        figures.add(double(clock.nsecsElapsed()) / 1e6, StepTimedApplication::instance().takeSteps());

        // Each text typed afresh; the list answers after the typing pause.
        for (const char *text : {"ravi", "98765", "GST-0024", "customer 12", "GST-00000"}) {
            int answered = 0;
            int listed = 0;
            // Both connections write to counters local to this pass of the loop, while the page
            // lives on. They must be disconnected before the pass ends, or a later signal would
            // write to variables that are gone.
            const QMetaObject::Connection summary =
                QObject::connect(page.get(), &BillHistoryPage::summaryReady, [&] { ++answered; });
            const QMetaObject::Connection reset =
                QObject::connect(page->model(), &QAbstractItemModel::modelReset, [&] { ++listed; });
            page->searchField()->clear();
            benchRunUntil([&] { return answered > 0; });
            // The counters and steps are cleared after the empty search has been answered, so what
            // follows belongs to the typed text.
            answered = 0;
            listed = 0;
            StepTimedApplication::instance().takeSteps();
            std::vector<double> steps = typeText(page->searchField(), QString::fromLatin1(text));
            QElapsedTimer wait;
            wait.start();
            benchRunUntil([&] { return listed > 0; });
            // The wait starts after the last key, and the fixed typing delay is subtracted to
            // leave the time spent on the search itself.
            const double shown = double(wait.nsecsElapsed()) / 1e6 - BillHistoryPage::kSearchDelayMs;
            std::vector<double> more = StepTimedApplication::instance().takeSteps();
            // The steps of the keys and those up to the list are joined, so a slow key press also
            // shows as the longest step.
            steps.insert(steps.end(), more.begin(), more.end());
            firstPage.add(shown, steps);
            // The same wait goes on, so the time to the count includes the time to the list. If
            // the summary came first, the condition already holds.
            benchRunUntil([&] { return answered > 0; });
            searchCount.add(double(wait.nsecsElapsed()) / 1e6 - BillHistoryPage::kSearchDelayMs,
                            StepTimedApplication::instance().takeSteps());
            QObject::disconnect(summary);
            QObject::disconnect(reset);
        }
    }
    std::printf("-- invoice workspace\n");
    open.report("open to the first page shown");
    figures.report("open to the tiles and count filled");
    firstPage.report("search: typing pause to the list shown");
    searchCount.report("search: typing pause to the count shown");
}

void benchSalesReturns(SessionContext &session, Database &db, int runs)
{
    Timings open, refresh, more, chooser, chooserSearch, entry;
    for (int run = 0; run < runs; ++run) {
        StepTimedApplication::instance().takeSteps();
        QElapsedTimer clock;
        clock.start();
        auto page = std::make_unique<ReturnHistoryPage>(session, db, ReturnKind::sale, nullptr);
        page->resize(1366, 768);
        page->show();
        benchRunUntil([&] { return !page->isLoading(); });
        // Handles the events still queued once loading ends, so that they count as part of
        // opening.
        QApplication::processEvents();
        open.add(double(clock.nsecsElapsed()) / 1e6, StepTimedApplication::instance().takeSteps());
        // A failed load leaves the function before the reports, so samples from earlier runs are
        // not printed either.
        if (!page->loadError().isEmpty()) {
            std::fprintf(stderr, "The return list failed: %s\n", qPrintable(page->loadError()));
            return;
        }

        clock.restart();
        page->refreshAction()->click();
        QApplication::processEvents();
        refresh.add(double(clock.nsecsElapsed()) / 1e6, StepTimedApplication::instance().takeSteps());

        // Takes up to five further pages, fewer when the list ends sooner.
        for (int next = 0; next < 5 && page->hasMore(); ++next) {
            clock.restart();
            page->loadMore();
            QApplication::processEvents();
            more.add(double(clock.nsecsElapsed()) / 1e6, StepTimedApplication::instance().takeSteps());
        }

        ReturnHistoryStore::BillChoice choice;
        choice.branchScope = AllBranches::kName;
        clock.restart();
        auto dialog =
            std::make_unique<ReturnBillChooser>(db, ReturnKind::sale, choice, QStringLiteral("Choose original bill"));
        dialog->show();
        benchRunUntil([&] { return !dialog->isLoading(); });
        chooser.add(double(clock.nsecsElapsed()) / 1e6, StepTimedApplication::instance().takeSteps());
        for (const char *text : {"gst-0012", "customer 4", "bill-00000"}) {
            dialog->searchField()->clear();
            clock.restart();
            // Waits 300 ms, longer than the dialog's typing pause of 200 ms, so that the read for
            // the cleared field is over before the next text is typed.
            benchRunUntil([&] { return clock.elapsed() > 300 && !dialog->isLoading(); });
            StepTimedApplication::instance().takeSteps();
            std::vector<double> steps = typeText(dialog->searchField(), QString::fromLatin1(text));
            clock.restart();
            // The dialog reads after its typing pause, on the read pool.
            const int pauseMs = 200;
            // Loading has not begun during the typing pause, so isLoading alone would end the wait
            // at once. The elapsed time must pass the pause as well.
            benchRunUntil([&] { return clock.elapsed() > pauseMs && !dialog->isLoading(); });
            const std::vector<double> after = StepTimedApplication::instance().takeSteps();
            steps.insert(steps.end(), after.begin(), after.end());
            // With the pause taken off, rows shown 260 ms after the last key count as 60 ms.
            chooserSearch.add(double(clock.nsecsElapsed()) / 1e6 - pauseMs, steps);
        }
        // The dialog is destroyed here so that it does not add steps to the return entries timed
        // next.
        dialog.reset();

        // A return entered against bills of the generated returns.
        const Rows bills =
            db.rawQuery(QStringLiteral("SELECT source_id, source_number FROM document_returns WHERE kind = 'sale' "
                                       "ORDER BY id LIMIT 5 OFFSET ?"),
                        {run * 5});
        // The offset moves on by five per run: run 0 takes notes 1 to 5, run 1 notes 6 to 10.
        // Beyond the last note the query answers nothing and the run adds no samples.
        for (const Row &bill : bills) {
            StepTimedApplication::instance().takeSteps();
            clock.restart();
            // A source that cannot be returned throws. The message is printed, no sample is added
            // and the next bill is tried.
            try {
                const QVariantMap source =
                    ReturnStore::source(db, ReturnKind::sale, RowValue::integer(bill, QStringLiteral("source_id")));
                QList<QVariantMap> items;
                for (const QVariant &item : source.value(QStringLiteral("items")).toList())
                    items << item.toMap();
                // The submit callback is empty because the page is shown for timing and no return
                // is entered in it.
                ReturnEntryPage entryPage(ReturnKind::sale, RowValue::text(bill, QStringLiteral("source_number")),
                                          items, RowValue::integer(source, QStringLiteral("outstanding_paise")),
                                          RowValue::integer(source, QStringLiteral("refundable_paise")),
                                          [](const ReturnEntryInput &) {});
                entryPage.resize(1366, 768);
                entryPage.show();
                QApplication::processEvents();
                entry.add(double(clock.nsecsElapsed()) / 1e6, StepTimedApplication::instance().takeSteps());
            } catch (const std::exception &error) {
                std::fprintf(stderr, "return entry refused: %s\n", error.what());
            }
        }
    }
    std::printf("-- sales returns\n");
    open.report("Sales Return page: open");
    refresh.report("Sales Return page: Refresh");
    more.report("Sales Return page: next page on scrolling");
    chooser.report("choose-bill dialog: open");
    chooserSearch.report("choose-bill dialog: typing pause to the rows shown");
    entry.report("return entry: source read and page shown");
}

} // namespace

int main(int argc, char **argv)
{
    // Set before the preamble and the sign-in, so that the low count is in place when the password
    // is hashed. Sign-in is not among the measured steps.
    qputenv("BRIVANE_PASSWORD_PBKDF2_ITERATIONS", "1000");
    // The application type matters: the measuring functions read their steps from
    // StepTimedApplication::instance().
    BenchPreamble<StepTimedApplication> bench(argc, argv, 5, QStringLiteral("bench-screen-steps"));
    if (!bench.ready())
        return 1;
    const int runs = bench.runs;
    DatabaseHelper &helper = DatabaseHelper::instance();
    Database &db = helper.database();
    SessionContext session(std::make_shared<MemorySecureStore>());
    if (!signInBenchAdmin(helper, session))
        return 1;
    std::printf("bills: %lld   sales return notes: %lld\n",
                db.scalar(QStringLiteral("SELECT COUNT(*) FROM bills")).toLongLong(),
                db.scalar(QStringLiteral("SELECT COUNT(*) FROM document_returns WHERE kind = 'sale'")).toLongLong());
    benchInvoiceWorkspace(session, db, runs);
    benchSalesReturns(session, db, runs);
    // Closed last, when the pages and the dialog that were given this database are already
    // destroyed with their loops.
    helper.closeDatabase();
    return 0;
}
