// Times the company-server customer and product lists and the server sales
// list with its invoice page on the window's thread: the first page of 100
// cards from the moment the load starts until the cards are painted, the
// "Load more" that takes a list from 900 to 1,000 cards, and opening an
// invoice of 20 lines until it is painted. Customers, products, bills with
// their lines and receipts come from the five-year data set (opened
// read-only), served by the fake company server of the tests in a child
// process, so the figures are the client's alone. The 20-line invoice is the
// first bill with the lines of the first five bills. Times are the UI
// thread's CPU time; the wall time (network included) is shown apart.
//
// Usage: bench_server_masters [folder] [--runs N]   (run generate_dataset first)
#include "bench_child_server.h"
#include "bench_common.h"

#include "config/ostrel_server_config.h"
#include "database/sqlite/database.h"
#include "pages/server/server_master_page.h"
#include "pages/server/server_sale_details_page.h"
#include "pages/server/server_sales_page.h"
#include "support/fake_company_server.h"
#include "support/fake_server_masters.h"
#include "support/fake_server_sales.h"

#include <QApplication>
#include <QEventLoop>
#include <QListView>

#include <nlohmann/json.hpp>

#include <cstdio>

using namespace erp;
using json = nlohmann::ordered_json;

namespace {

constexpr int kServedRows = 1100;
constexpr int kListTarget = 1000;

json jsonOf(const QVariantMap &row)
{
    json object = json::object();
    for (auto it = row.begin(); it != row.end(); ++it) {
        const QVariant &value = it.value();
        const std::string key = it.key().toStdString();
        if (value.isNull())
            object[key] = nullptr;
        else if (value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int)
            object[key] = value.toLongLong();
        else if (value.typeId() == QMetaType::Double)
            object[key] = value.toDouble();
        else
            object[key] = value.toString().toStdString();
    }
    return object;
}

// Fills the fake server's lists from the data set; false without one.
bool loadDataSet(int argc, char **argv, test::FakeServerMasters &masters, test::FakeServerSales &sales)
{
    const std::unique_ptr<Database> db = openBenchDataSetReadOnly(argc, argv);
    if (!db)
        return false;
    const QString limit = QString::number(kServedRows);
    for (const auto &row : db->rawQuery(QStringLiteral("SELECT id, name, mobile, address, city, customer_type, "
                                                       "opening_balance FROM customers ORDER BY id LIMIT ") +
                                        limit))
        masters.add(test::FakeServerMasters::Kind::customers, jsonOf(row));
    for (const auto &row :
         db->rawQuery(QStringLiteral("SELECT id, name, category, sku, barcode, hsn_code, purchase_price, sale_price, "
                                     "gst_percentage, stock, minimum_stock FROM products ORDER BY id LIMIT ") +
                      limit))
        masters.add(test::FakeServerMasters::Kind::products, jsonOf(row));
    const auto bills = db->rawQuery(QStringLiteral("SELECT id, bill_number, bill_type, customer_name, customer_mobile, "
                                                   "bill_date, branch, grand_total, received_amount, balance_amount "
                                                   "FROM bills ORDER BY id LIMIT ") +
                                    limit);
    const QString lineColumns = QStringLiteral("SELECT product_name, quantity, rate, total FROM bill_items ");
    const QString paymentColumns =
        QStringLiteral("SELECT receipt_number, payment_date, payment_mode, amount FROM customer_payments ");
    for (qsizetype i = 0; i < bills.size(); ++i) {
        const qint64 id = bills.at(i).value(QStringLiteral("id")).toLongLong();
        const QString lines = i == 0 ? QStringLiteral("WHERE bill_id BETWEEN ? AND ? ORDER BY bill_id, id")
                                     : QStringLiteral("WHERE bill_id = ? AND ? > 0 ORDER BY id");
        json items = json::array();
        for (const auto &line : db->rawQuery(lineColumns + lines, {id, i == 0 ? id + 4 : id}))
            items.push_back(jsonOf(line));
        json payments = json::array();
        for (const auto &payment : db->rawQuery(paymentColumns + QStringLiteral("WHERE bill_id = ? ORDER BY id"), {id}))
            payments.push_back(jsonOf(payment));
        sales.add(jsonOf(bills.at(i)), std::move(items), std::move(payments));
    }
    return true;
}

// The fake company server over the data set's first rows.
BenchServing serveDataSet(int argc, char **argv)
{
    struct Served {
        test::FakeServerMasters masters;
        test::FakeServerSales sales;
        std::unique_ptr<test::FakeCompanyServer> server;
    };
    auto served = std::make_shared<Served>();
    if (!loadDataSet(argc, argv, served->masters, served->sales))
        return {served, 0};
    served->server = std::make_unique<test::FakeCompanyServer>();
    served->server->serveMasters(&served->masters);
    served->server->serveSales(&served->sales);
    std::fprintf(stderr, "serving %lld customers, %lld products and %lld bills of the data set\n",
                 qlonglong(served->masters.rows(test::FakeServerMasters::Kind::customers).size()),
                 qlonglong(served->masters.rows(test::FakeServerMasters::Kind::products).size()),
                 qlonglong(served->sales.size()));
    return {served, served->server->port()};
}

struct Figures {
    std::vector<double> firstUi, firstWall, appendUi, appendWall;
    int rows = 0;
    bool failed = false;
};

// One load of a list page: started by `start`, timed until its cards are painted.
template <typename Page, typename Start> void timeLoad(Page &page, Start &&start, double *ui, double *wall)
{
    QEventLoop loop;
    QObject::connect(&page, &Page::loadFinished, &loop, &QEventLoop::quit);
    QElapsedTimer timer;
    timer.start();
    const double begin = benchThreadMillis();
    start();
    if (page.isLoading())
        loop.exec();
    page.repaint();
    *ui = benchThreadMillis() - begin;
    *wall = double(timer.nsecsElapsed()) / 1e6;
}

template <typename Page, typename Make> Figures timeList(int runs, Make &&make)
{
    Figures figures;
    for (int run = 0; run < runs; ++run) {
        std::unique_ptr<Page> page(make());
        page->resize(1280, 720);
        page->show();
        double ui = 0;
        double wall = 0;
        // The page's own first load starts on the event loop.
        timeLoad(
            *page, [] { QCoreApplication::processEvents(); }, &ui, &wall);
        figures.firstUi.push_back(ui);
        figures.firstWall.push_back(wall);
        while (page->rowCount() < kListTarget - 100 && page->hasMore())
            timeLoad(
                *page, [&] { page->loadMore(); }, &ui, &wall);
        timeLoad(
            *page, [&] { page->loadMore(); }, &ui, &wall);
        figures.appendUi.push_back(ui);
        figures.appendWall.push_back(wall);
        figures.rows = page->rowCount();
        figures.failed = figures.failed || !page->errorText().isEmpty() || figures.rows != kListTarget;
    }
    return figures;
}

void report(const char *name, const Figures &figures)
{
    std::printf("%s: %d cards after the appends%s\n", name, figures.rows, figures.failed ? " (a load failed)" : "");
    const std::string first = std::string(name) + ", first 100 (UI thread)";
    const std::string firstWall = std::string(name) + ", first 100 (wall)";
    const std::string append = std::string(name) + ", 900 -> 1000 (UI thread)";
    const std::string appendWall = std::string(name) + ", 900 -> 1000 (wall)";
    benchReport(first.c_str(), figures.firstUi);
    benchReport(firstWall.c_str(), figures.firstWall);
    benchReport(append.c_str(), figures.appendUi);
    benchReport(appendWall.c_str(), figures.appendWall);
}

} // namespace

int main(int argc, char **argv)
{
    const auto server = startBenchChildServer(argc, argv, [&] { return serveDataSet(argc, argv); });
    if (!server->ok())
        return 1;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = benchRuns(argc, argv, 10);
    const OstrelServerConfig config = server->config();
    const OstrelServerSession session = benchServerSession(9);

    // Fonts and styles load once, on the first page built.
    timeList<ServerMasterPage>(1, [&] { return new ServerMasterPage(config, session, OstrelServerMaster::customers); });
    const Figures customers = timeList<ServerMasterPage>(
        runs, [&] { return new ServerMasterPage(config, session, OstrelServerMaster::customers); });
    const Figures products = timeList<ServerMasterPage>(
        runs, [&] { return new ServerMasterPage(config, session, OstrelServerMaster::products); });
    const Figures bills = timeList<ServerSalesPage>(runs, [&] { return new ServerSalesPage(config, session); });

    std::vector<double> invoiceUi, invoiceWall;
    int lines = 0;
    bool invoiceFailed = false;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        const double begin = benchThreadMillis();
        ServerSaleDetailsPage page(config, session, 1, OstrelApiClient());
        page.resize(1280, 720);
        page.show();
        QEventLoop loop;
        QObject::connect(&page, &ServerSaleDetailsPage::loadFinished, &loop, &QEventLoop::quit);
        loop.exec();
        page.repaint();
        invoiceUi.push_back(benchThreadMillis() - begin);
        invoiceWall.push_back(double(timer.nsecsElapsed()) / 1e6);
        lines = int(page.findChildren<QWidget *>(QStringLiteral("sale-item")).size());
        invoiceFailed = invoiceFailed || !page.isLoaded();
    }

    report("server customers", customers);
    report("server products", products);
    report("server sales", bills);
    std::printf("invoice lines shown: %d%s\n", lines, invoiceFailed ? " (the load failed)" : "");
    benchReport("invoice of 20 lines, open (UI thread)", invoiceUi);
    benchReport("invoice of 20 lines, open (wall)", invoiceWall);

    const bool failed = customers.failed || products.failed || bills.failed || invoiceFailed || lines != 20;
    return failed ? 1 : 0;
}
