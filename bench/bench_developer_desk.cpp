// Measures the software-development desk on a private copy of the five-year
// data set with 2,000 developer sales, 500 leads and 2,000 follow-ups, 30
// products and 300 licences: each tab's panel built with its rows, one
// keystroke of the sales history search, and one sale saved from the form.
//
// Usage: bench_developer_desk [folder] [--runs N]
#include "bench_common.h"
#include "bench_data_copy.h"
#include "bench_developer_data.h"
#include "bench_preamble.h"

#include "database/database_helper.h"
#include "database/schema/esavai_schema.h"
#include "pages/developer/developer_crm_panel.h"
#include "pages/developer/developer_licenses_panel.h"
#include "pages/developer/developer_products_panel.h"
#include "pages/developer/developer_sale_panel.h"
#include "pages/developer/developer_sales_history_panel.h"
#include "services/session/memory_secure_store.h"
#include "services/session/session_context.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

#include <cstdio>
#include <memory>
#include <vector>

using namespace erp;

// The order matters: tables and rows come first, then the sign-in, then the panels that take the
// session. The saves run last because they add sales, which would otherwise enlarge the history
// that the earlier figures measure.
int main(int argc, char **argv)
{
    // Set ahead of the preamble and the sign-in, so that code reading the variable at either point
    // finds 1000.
    qputenv("BRIVANE_PASSWORD_PBKDF2_ITERATIONS", "1000");
    BenchPreamble<QApplication> bench(argc, argv, 10, QStringLiteral("bench-developer-desk"));
    if (!bench.ready())
        return 1;
    const int runs = bench.runs;
    DatabaseHelper &helper = DatabaseHelper::instance();
    Database &db = helper.database();
    EsavaiSchema::ensureTables(db);
    // A data set that already holds leads is left as it is; adding again would repeat the lead and
    // sale numbers.
    if (!bench::hasDeveloperData(db))
        bench::addDeveloperData(db);
    SessionContext session(std::make_shared<MemorySecureStore>());
    if (!signInBenchAdmin(helper, session))
        return 1;

    std::vector<double> crm, sale, history, products, licenses;
    // Each panel is a local of its timed lambda, so a figure covers its destruction as well as its
    // construction. The history panel also has load() called on it, inside the timing.
    for (int run = 0; run < runs; ++run) {
        crm.push_back(benchMillis([&] { DeveloperCrmPanel panel(session, db); }));
        sale.push_back(benchMillis([&] { DeveloperSalePanel panel(session, db); }));
        history.push_back(benchMillis([&] {
            DeveloperSalesHistoryPanel panel(session, db);
            panel.load();
        }));
        products.push_back(benchMillis([&] { DeveloperProductsPanel panel(db); }));
        licenses.push_back(benchMillis([&] { DeveloperLicensesPanel panel(db); }));
    }
    benchReport("CRM panel, 500 leads (target 50)", crm);
    benchReport("sale panel, active products (target 50)", sale);
    benchReport("sales history, 2,000 sales (target 50)", history);
    benchReport("products panel (target 50)", products);
    benchReport("licences panel, 300 records (target 50)", licenses);

    DeveloperSalesHistoryPanel panel(session, db);
    panel.load();
    auto *search = panel.findChild<QLineEdit *>(QStringLiteral("dev-sale-search"));
    std::vector<double> keystroke;
    for (int run = 0; run < runs; ++run) {
        // Put back outside the timing so that each measured change adds one character. Without it
        // the second run would set the text already there, and QLineEdit emits no textChanged for
        // that.
        search->setText(QStringLiteral("Customer 1"));
        keystroke.push_back(benchMillis([&] { search->setText(QStringLiteral("Customer 12")); }));
    }
    benchReport("history search keystroke (target 50)", keystroke);

    // One form serves all the saves. Name and mobile are filled in once, while the amounts are
    // entered again before each click, untimed; 5000 received of 15000 makes every sale a part
    // payment.
    DeveloperSalePanel form(session, db);
    auto *name = form.findChild<QLineEdit *>(QStringLiteral("dev-customer-name"));
    auto *mobile = form.findChild<QLineEdit *>(QStringLiteral("dev-customer-mobile"));
    auto *amount = form.findChild<QLineEdit *>(QStringLiteral("dev-sale-amount"));
    auto *received = form.findChild<QLineEdit *>(QStringLiteral("dev-sale-received"));
    auto *save = form.findChild<QPushButton *>(QStringLiteral("dev-sale-save"));
    name->setText(QStringLiteral("Bench Customer"));
    mobile->setText(QStringLiteral("9000012345"));
    const qint64 before = db.scalar(QStringLiteral("SELECT COUNT(*) FROM developer_sales")).toLongLong();
    std::vector<double> saves;
    for (int run = 0; run < runs; ++run) {
        amount->setText(QStringLiteral("15000"));
        received->setText(QStringLiteral("5000"));
        saves.push_back(benchMillis([&] { save->click(); }));
    }
    const qint64 after = db.scalar(QStringLiteral("SELECT COUNT(*) FROM developer_sales")).toLongLong();
    // click() returns no result, so a refused save would pass as a very fast one. Comparing the
    // row counts catches that before the figure is printed: 10 runs must add exactly 10 sales.
    if (after - before != runs) {
        std::fprintf(stderr, "Only %lld of %d sales were saved.\n", static_cast<long long>(after - before), runs);
        return 1;
    }
    benchReport("sale saved with its receipt (target 50)", saves);
    helper.closeDatabase();
    return 0;
}
