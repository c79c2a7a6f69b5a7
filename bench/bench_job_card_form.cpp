// Times the job card entry form's UI-thread work on the five-year data set:
// opening it with a quotation's prefill (its customer read by id), a first
// save that turns a five-line quotation into parts and labour, and the
// serial picker's first page and a search.
//
// It writes, so it works on a temporary copy of the data set:
//   bench_job_card_form /tmp/bench_data [--runs N]
#include "bench_common.h"
#include "bench_data_copy.h"
#include "bench_preamble.h"

#include "database/database_helper.h"
#include "pages/services/service_job_card_page.h"
#include "pages/services/service_serial_list_model.h"
#include "pages/services/service_serial_picker_dialog.h"
#include "services/session/memory_secure_store.h"
#include "services/session/session_context.h"

#include <QApplication>
#include <QLineEdit>

#include <memory>
#include <vector>

using namespace erp;

namespace {

// A converted quotation: its customer, three products and two labour lines.
QVariantMap prefill(Database &db, int run)
{
    // Counts down from the highest customer id, so run 0 takes the maximum and run 1 the one below
    // it; no two runs ask for the same customer.
    const qint64 customerId = db.scalar(QStringLiteral("SELECT MAX(id) FROM customers")).toLongLong() - run;
    QVariantList items;
    // Three ids per run without overlap: run 0 uses products 200 to 202, run 1 uses 203 to 205. A
    // save therefore never meets a product that an earlier run's quotation already named.
    for (int line = 0; line < 3; ++line)
        items.append(QVariantMap{{QStringLiteral("product_id"), 200 + run * 3 + line},
                                 {QStringLiteral("product_name"), QStringLiteral("Product %1").arg(line)},
                                 {QStringLiteral("quantity"), 1},
                                 {QStringLiteral("rate"), 1200.0}});
    // Labour lines are marked by item_type and carry no product_id, unlike the three product lines
    // above.
    for (int line = 0; line < 2; ++line)
        items.append(QVariantMap{{QStringLiteral("item_type"), QStringLiteral("labour")},
                                 {QStringLiteral("product_name"), QStringLiteral("Fitting %1").arg(line)},
                                 {QStringLiteral("quantity"), 1},
                                 {QStringLiteral("rate"), 400.0}});
    // The estimate matches the lines: 3 x 1200 + 2 x 400 = 4400. The project name and quotation
    // number carry the run, so each run's quotation is distinct.
    return {{QStringLiteral("customer_id"), customerId},
            {QStringLiteral("service_category"), QStringLiteral("CCTV")},
            {QStringLiteral("job_type"), QStringLiteral("New Installation")},
            {QStringLiteral("product_or_project"), QStringLiteral("Bench site %1").arg(run)},
            {QStringLiteral("estimate_amount"), 4400},
            {QStringLiteral("quotation_number"), QStringLiteral("QUO-BENCH-%1").arg(run)},
            {QStringLiteral("quotation_items"), items}};
}

} // namespace

int main(int argc, char **argv)
{
    // Owns the QApplication, which must exist before the widgets below are created, so it is
    // constructed first and nothing else runs unless it is ready.
    BenchPreamble<QApplication> bench(argc, argv, 20, QStringLiteral("bench-job-card-form"));
    if (!bench.ready())
        return 1;
    const int runs = bench.runs;
    Database &db = DatabaseHelper::instance().database();
    SessionContext session(std::make_shared<MemorySecureStore>());

    std::vector<double> opens, saves, pickerPages, searches;
    for (int run = 0; run < runs; ++run) {
        // Declared outside the timed lambda because the save below works on the same page. It is
        // destroyed at the end of the run, so tearing it down is in no figure.
        std::unique_ptr<ServiceJobCardPage> page;
        // Built before the clock starts, which keeps the MAX(id) query out of the opening time.
        const QVariantMap values = prefill(db, run);
        opens.push_back(benchMillis([&] {
            page = std::make_unique<ServiceJobCardPage>(session, db, nullptr, values);
            page->resize(1366, 768);
            page->show();
            // show() leaves layout and painting to queued events; handling them here puts that
            // work inside the measured time.
            QCoreApplication::processEvents();
        }));
        // The fields are found by object name and filled untimed, so the names must stay the same
        // as those the page sets: findChild returns null for an unknown one.
        page->findChild<QLineEdit *>(QStringLiteral("checklist-entry"))->setText(QStringLiteral("Install cameras"));
        page->findChild<QLineEdit *>(QStringLiteral("advance-amount"))->setText(QStringLiteral("1000"));
        saves.push_back(benchMillis([&] { page->saveJobCard(); }));
        // A save that holds no job card is reported on stderr, but its time still counts in the
        // figures.
        if (!page->heldJobCard())
            std::fprintf(stderr, "run %d: the save did not hold a job card\n", run);

        std::unique_ptr<ServiceSerialPickerDialog> dialog;
        pickerPages.push_back(benchMillis([&] {
            dialog = std::make_unique<ServiceSerialPickerDialog>(db, std::nullopt);
            dialog->show();
            QCoreApplication::processEvents();
        }));
        // Odd runs search "sold" and even runs "cam", so with two or more runs the figures mix
        // both texts.
        searches.push_back(benchMillis([&] {
            dialog->searchField()->setText(run % 2 ? QStringLiteral("sold") : QStringLiteral("cam"));
            QCoreApplication::processEvents();
        }));
        if (dialog->model()->rowCount() == 0)
            std::fprintf(stderr, "run %d: the search listed nothing\n", run);
    }
    benchReport("open the job card form with a prefill", opens);
    benchReport("first save from a five-line quotation", saves);
    benchReport("serial picker: first page", pickerPages);
    benchReport("serial picker: a search", searches);
    // Each run's page and dialog are already destroyed here, so no widget is still using the
    // database when it closes.
    DatabaseHelper::instance().closeDatabase();
    return 0;
}
