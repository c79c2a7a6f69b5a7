// Times the quotation screens on the five-year data set (with its 40,000
// quotations) as the UI thread sees them: opening the quotation dashboard,
// fetching each further page of its list, changing the period, one keystroke
// in its search, opening the entry page, and building a 100-line quotation
// PDF. Works on a copy of the data set (the quotations are added there when
// the set has none).
//
// Usage: bench_quotations [folder] [--runs N]   (run generate_dataset first)
#include "bench_common.h"
#include "bench_data_copy.h"
#include "bench_preamble.h"
#include "bench_quotation_data.h"

#include "database/database_helper.h"
#include "database/sales/quotation_dashboard_store.h"
#include "database/sales/sales_store.h"
#include "models/sales/quotation_dashboard_rules.h"
#include "pages/quotation/quotation_dashboard_model.h"
#include "pages/quotation/quotation_history_page.h"
#include "pages/quotation/quotation_page.h"
#include "services/printing/quotation_print_service.h"
#include "services/session/memory_secure_store.h"
#include "services/session/session_context.h"

#include <QApplication>

#include <cstdio>
#include <memory>
#include <vector>

using namespace erp;

int main(int argc, char **argv)
{
    BenchPreamble<QApplication> bench(argc, argv, 5, QStringLiteral("bench-quotations"));
    if (!bench.ready())
        return 1;
    const int runs = bench.runs;
    Database &db = DatabaseHelper::instance().database();
    bench::addQuotationData(db);
    // The data set's last day, so the periods hold its newest quotations.
    SessionContext session(std::make_shared<MemorySecureStore>(),
                           [] { return QDateTime(QDate(2026, 12, 16), QTime(12, 0)); });

    std::vector<double> open;
    std::vector<double> pages;
    std::vector<double> period;
    std::vector<double> search;
    std::vector<double> firstSearch;
    std::vector<double> entry;
    for (int run = 0; run < runs; ++run) {
        std::unique_ptr<QuotationHistoryPage> dashboard;
        open.push_back(benchMillis([&] {
            dashboard = std::make_unique<QuotationHistoryPage>(session, db, nullptr);
            dashboard->resize(1366, 768);
            dashboard->show();
            QApplication::processEvents();
        }));
        period.push_back(benchMillis([&] {
            dashboard->setPeriod(QStringLiteral("Financial Year"));
            QApplication::processEvents();
        }));
        QuotationDashboardModel *model = dashboard->model();
        while (model->canFetchMore({}))
            pages.push_back(benchMillis([&] { model->fetchMore({}); }));
        // The first keystroke drops the whole year fetched above.
        for (const char *typed : {"c", "cu", "cus", "9"}) {
            std::vector<double> &into = *typed == 'c' && typed[1] == '\0' ? firstSearch : search;
            into.push_back(benchMillis([&] {
                dashboard->setSearch(QString::fromLatin1(typed));
                QApplication::processEvents();
            }));
        }
        entry.push_back(benchMillis([&] {
            QuotationPage page(session, db, nullptr);
            page.resize(1366, 768);
            page.show();
            QApplication::processEvents();
        }));
    }
    // The database's share of those: one page and the figures of the year.
    QuotationDashboardStore store(db);
    QuotationDashboardStore::Filter year;
    const QDateTime now = session.now();
    year.start = QuotationDashboardRules::start(QStringLiteral("Financial Year"), now);
    year.endExclusive = QuotationDashboardRules::endExclusive(QStringLiteral("Financial Year"), now);
    year.branchScope = session.branchScope();
    year.defaultBranch = session.defaultBranch();
    std::vector<double> pageRead;
    std::vector<double> figuresRead;
    std::vector<double> searchRead;
    for (int run = 0; run < runs; ++run) {
        pageRead.push_back(benchMillis([&] { store.page(year, 0, 200); }));
        figuresRead.push_back(benchMillis([&] { store.figures(year); }));
        QuotationDashboardStore::Filter searched = year;
        searched.search = QStringLiteral("cus");
        searchRead.push_back(benchMillis([&] { store.page(searched, 0, 200); }));
    }
    benchReport("read: first page of the year", pageRead);
    benchReport("read: the year's figures", figuresRead);
    benchReport("read: first page of a search", searchRead);
    benchReport("open the quotation dashboard", open);
    benchReport("next page of the list (FY)", pages);
    benchReport("period change to the financial year", period);
    benchReport("search keystroke after the whole year", firstSearch);
    benchReport("search keystroke", search);
    benchReport("open the quotation entry page", entry);

    QVariantMap quotation = SalesStore(db).getQuotation(1).value_or(QVariantMap());
    quotation.insert(QStringLiteral("notes"), QStringLiteral("Valid for 15 days"));
    QList<QVariantMap> items;
    for (int i = 1; i <= 100; ++i)
        items.append({{QStringLiteral("product_name"), QStringLiteral("கேமரா Model %1").arg(i)},
                      {QStringLiteral("hsn_code"), QStringLiteral("8525")},
                      {QStringLiteral("quantity"), 2},
                      {QStringLiteral("unit"), QStringLiteral("NOS")},
                      {QStringLiteral("rate"), 1180.0},
                      {QStringLiteral("gst_percentage"), 18.0},
                      {QStringLiteral("total"), 2360.0}});
    std::vector<double> pdf;
    for (int run = 0; run < runs; ++run)
        pdf.push_back(benchMillis([&] { QuotationPrintService::buildPdf(quotation, items, db); }));
    benchReport("100-line quotation PDF", pdf);
    DatabaseHelper::instance().closeDatabase();
    return 0;
}
