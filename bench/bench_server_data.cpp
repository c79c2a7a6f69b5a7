// Times the company-server workspace menus and the record picker on the
// window's thread: building and painting the server data menu (API levels 8
// and 9) and the business hub, and one picker search that lists a page of
// 100 products, from the moment it starts until the rows are painted. The
// products come from the five-year data set (opened read-only), served as
// 100-row pages by a small company server in a child process, so the
// figures are the client's alone. Times are the UI thread's CPU time; the
// wall time of a search (network included) is shown apart.
//
// Usage: bench_server_data [folder] [--runs N]   (run generate_dataset first)
#include "bench_child_server.h"
#include "bench_common.h"

#include "config/ostrel_server_config.h"
#include "database/sqlite/database.h"
#include "pages/server/server_data_page.h"
#include "pages/server/server_hub_page.h"
#include "pages/server/server_record_picker_page.h"

#include <QApplication>
#include <QEventLoop>
#include <QListView>
#include <QUrlQuery>

#include <nlohmann/json.hpp>

#include <cstdio>

using namespace erp;
using json = nlohmann::ordered_json;

namespace {

// The product master route of the company server over the data set's
// products: "q" matches the name, "limit" and "offset" page the list.
BenchAnswer productPages(std::vector<json> products)
{
    return [products = std::move(products)](const QUrl &target) {
        const QUrlQuery query(target);
        const QString q = query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded);
        return json{{"items", benchPage(products, query, [&q](const json &row) {
                         return q.isEmpty() ||
                                QString::fromStdString(row["name"].get<std::string>()).contains(q, Qt::CaseInsensitive);
                     })}};
    };
}

std::vector<json> dataSetProducts(int argc, char **argv)
{
    std::vector<json> products;
    const std::unique_ptr<Database> db = openBenchDataSetReadOnly(argc, argv);
    if (!db)
        return products;
    const auto rows = db->rawQuery(QStringLiteral("SELECT id, name, category, sku, purchase_price, sale_price, stock, "
                                                  "minimum_stock FROM products ORDER BY id"));
    for (const auto &row : rows) {
        products.push_back(json{{"id", row.value(QStringLiteral("id")).toLongLong()},
                                {"name", row.value(QStringLiteral("name")).toString().toStdString()},
                                {"category", row.value(QStringLiteral("category")).toString().toStdString()},
                                {"sku", row.value(QStringLiteral("sku")).toString().toStdString()},
                                {"purchase_price", row.value(QStringLiteral("purchase_price")).toDouble()},
                                {"sale_price", row.value(QStringLiteral("sale_price")).toDouble()},
                                {"stock", row.value(QStringLiteral("stock")).toLongLong()},
                                {"minimum_stock", row.value(QStringLiteral("minimum_stock")).toLongLong()}});
    }
    return products;
}

template <typename Page> double buildAndPaint(const OstrelServerConfig &config, int level)
{
    return benchUiMillis([&] {
        Page page(config, benchServerSession(level));
        page.resize(1280, 720);
        page.show();
        page.repaint();
    });
}

} // namespace

int main(int argc, char **argv)
{
    const auto server = startBenchJsonServer(argc, argv, "the data set's products", [](int count, char **args) {
        return productPages(dataSetProducts(count, args));
    });
    if (!server->ok())
        return 1;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = benchRuns(argc, argv, 20);
    const OstrelServerConfig config = server->config();

    // The first build loads fonts and styles once; it is not what a user waits for again.
    buildAndPaint<ServerDataPage>(config, 9);
    std::vector<double> menu8, menu9, hub, pickerUi, pickerWall;
    for (int run = 0; run < runs; ++run) {
        menu8.push_back(buildAndPaint<ServerDataPage>(config, 8));
        menu9.push_back(buildAndPaint<ServerDataPage>(config, 9));
        hub.push_back(buildAndPaint<ServerHubPage>(config, 9));
    }

    ServerRecordPickerPage picker(config, benchServerSession(9), OstrelServerMaster::products, OstrelApiClient());
    picker.resize(1280, 720);
    picker.show();
    auto *list = picker.findChild<QListView *>(QStringLiteral("picker-list"));
    const auto searchOnce = [&] {
        QEventLoop loop;
        QObject::connect(&picker, &ServerRecordPickerPage::searchFinished, &loop, &QEventLoop::quit);
        QElapsedTimer wall;
        wall.start();
        const double start = benchThreadMillis();
        picker.search();
        loop.exec();
        list->viewport()->repaint();
        pickerUi.push_back(benchThreadMillis() - start);
        pickerWall.push_back(double(wall.nsecsElapsed()) / 1e6);
    };
    QCoreApplication::processEvents(); // the page's own first search
    QEventLoop first;
    QObject::connect(&picker, &ServerRecordPickerPage::searchFinished, &first, &QEventLoop::quit);
    if (picker.isLoading())
        first.exec();
    for (int run = 0; run < runs; ++run)
        searchOnce();
    const int rows = list->model()->rowCount();

    benchReport("server data menu, API 8 (UI thread)", menu8);
    benchReport("server data menu, API 9 (UI thread)", menu9);
    benchReport("business hub, API 9 (UI thread)", hub);
    std::printf("picker rows listed: %d%s\n", rows, picker.errorText().isEmpty() ? "" : " (the search failed)");
    benchReport("picker page of 100 products (UI thread)", pickerUi);
    benchReport("picker page of 100 products (wall)", pickerWall);

    return picker.errorText().isEmpty() && rows == 100 ? 0 : 1;
}
