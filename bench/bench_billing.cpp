// Times the billing page on the five-year data set as the UI thread sees it:
// opening the page (its load of the customer, product and serial lists), the
// reload after a save, one keystroke in the customer name and item search,
// and preparing a bill's preview lines (the job card serial look-up).
//
// Usage: bench_billing [folder] [--runs N]   (run generate_dataset first)
#include "bench_common.h"
#include "bench_keystrokes.h"

#include "database/customers/customer_search_store.h"
#include "database/database_helper.h"
#include "database/sqlite/database.h"
#include "pages/billing/bill_preview_page.h"
#include "pages/billing/billing_page.h"
#include "platform/file_dialogs.h"
#include "services/printing/print_dialog_service.h"
#include "services/session/memory_secure_store.h"
#include "services/session/session_context.h"
#include "widgets/entry/customer_entry_fields.h"
#include "widgets/entry/fast_item_entry_row.h"

#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>

#include <cstdio>
#include <memory>
#include <vector>

using namespace erp;

namespace {

class NoPrint : public PrintDialogService {
public:
    using PrintDialogService::printDocument;
    // Reports success without calling the renderer, so no page is ever drawn or printed.
    bool printDocument(const QString &, const QByteArray &, const Renderer &, const QPageLayout &) override
    {
        return true;
    }
};

// Every dialog answers at once with no choice, as if the user had cancelled, so nothing waits for
// input.
class NoFiles : public FileDialogs {
public:
    std::optional<QString> openFile(const QString &, const QList<FileType> &) override { return std::nullopt; }
    std::optional<QString> saveFile(const QString &, const QString &, const QList<FileType> &) override
    {
        return std::nullopt;
    }
    std::optional<QString> chooseFolder(const QString &, const QString &) override { return std::nullopt; }
};

} // namespace

// Runs the measurements in order on one page: the one left by the last opening is used for the
// reloads and the keystrokes.
int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = benchRuns(argc, argv, 3);
    const std::unique_ptr<Database> file = openBenchDataSetReadOnly(argc, argv);
    if (!file)
        return 1;
    Database &db = *file;
    SessionContext session(std::make_shared<MemorySecureStore>());
    NoPrint printer;
    NoFiles files;

    std::vector<double> open;
    // Declared after the session and the database, so it is destroyed before them when main
    // returns.
    std::unique_ptr<BillingPage> page;
    for (int run = 0; run < runs; ++run) {
        // The previous page is destroyed before the clock starts, so its teardown is not counted
        // as part of opening the next.
        page.reset();
        open.push_back(benchMillis([&] {
            page = std::make_unique<BillingPage>(session, db, nullptr);
            page->resize(1366, 768);
            page->show();
            // Showing only queues part of the work; handling the events here brings layout and
            // first paint into the measured time.
            QApplication::processEvents();
        }));
    }
    benchReport("open the billing page", open);

    // Nothing is saved beforehand, as the data set is read-only; only the reload itself is timed.
    std::vector<double> reload;
    for (int run = 0; run < runs; ++run)
        reload.push_back(benchMillis([&] { page->loadBillingData(); }));
    benchReport("reload after a save", reload);

    // The fields are found by object name, so these strings must match the names set on the page's
    // widgets; findChild returns null for a name it can't find.
    auto *customer = page->findChild<CustomerEntryFields *>(QStringLiteral("customer-fields"));
    auto *itemTable = page->findChild<FastItemEntryRow *>(QStringLiteral("item-table"));
    benchReport("customer name keystroke",
                benchTypeAll(customer->nameField(),
                             {QStringLiteral("ravi"), QStringLiteral("kum"), QStringLiteral("98")}, runs));
    benchReport(
        "customer mobile keystroke",
        benchTypeAll(customer->mobileField(), {QStringLiteral("6000000079"), QStringLiteral("+91 98765 43210")}, runs));
    // The store's part of the mobile keystroke: the near customers and the
    // exact matches of each typed prefix.
    {
        CustomerSearchStore lookup(db);
        std::vector<double> near, exact;
        for (int run = 0; run < runs; ++run) {
            for (const QString &text : {QStringLiteral("6000000079"), QStringLiteral("+91 98765 43210")}) {
                // Every prefix is looked up, as if typed one character at a time: 10 for the first
                // number and 15 for the second with its plus sign and spaces, so 25 timings per
                // run in each list.
                for (qsizetype typed = 1; typed <= text.size(); ++typed) {
                    const QString prefix = text.left(typed);
                    near.push_back(benchMillis([&] { lookup.suggestions(prefix, 0, 6); }));
                    exact.push_back(benchMillis([&] { lookup.mobileMatches(prefix); }));
                }
            }
        }
        benchReport("  store: near customers of a prefix", near);
        benchReport("  store: exact mobile matches of a prefix", exact);
    }
    benchReport("item search keystroke",
                benchTypeAll(itemTable->searchField(),
                             {QStringLiteral("cam"), QStringLiteral("cable"), QStringLiteral("84")}, runs));

    // The bill with the highest id is used; with no bills in the data set this measurement is left
    // out of the report.
    const Rows bills = db.rawQuery(QStringLiteral("SELECT * FROM bills ORDER BY id DESC LIMIT 1"));
    if (!bills.isEmpty()) {
        const Rows items = db.rawQuery(QStringLiteral("SELECT * FROM bill_items WHERE bill_id = ?"),
                                       {bills.first().value(QStringLiteral("id"))});
        // Built once outside the timing, so the runs below measure only the preparation of the
        // lines.
        BillPreviewPage preview(session, db, bills.first(), items, QStringLiteral("Head Office"), printer, files);
        std::vector<double> prepare;
        for (int run = 0; run < runs; ++run)
            prepare.push_back(benchMillis([&] { static_cast<void>(preview.itemsForPdf()); }));
        benchReport("preview lines (job card serials)", prepare);
    }
    return 0;
}
