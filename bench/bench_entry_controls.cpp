// Times one keystroke in each entry control that searches as the user types,
// over the five-year data set's 50,000 customers and 10,000 products held in
// memory: the customer name suggestions, the match list under the mobile, the
// item row's matches and the bulk picker's product list. A keystroke counts
// until the first page is shown; the next page, fetched on scroll, is timed on
// its own.
//
// Usage: bench_entry_controls [folder] [--runs N]   (run generate_dataset first)
#include "bench_common.h"
#include "bench_keystrokes.h"

#include "database/database_helper.h"
#include "database/sqlite/database.h"
#include "models/customers/customer_list_lookup.h"
#include "models/products/product_list_lookup.h"
#include "widgets/entry/bulk_product_picker.h"
#include "widgets/entry/customer_entry_controller.h"
#include "widgets/entry/customer_entry_fields.h"
#include "widgets/entry/fast_item_entry_row.h"
#include "widgets/entry/lookup_list_model.h"

#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>

#include <cstdio>
#include <vector>

using namespace erp;

namespace {

std::vector<double> nextPage(LookupListModel *model, int runs)
{
    std::vector<double> times;
    for (int run = 0; run < runs && model->canFetchMore(QModelIndex()); ++run)
        times.push_back(benchMillis([&] { model->fetchMore(QModelIndex()); }));
    return times;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = benchRuns(argc, argv, 3);
    const std::unique_ptr<Database> file = openBenchDataSetReadOnly(argc, argv);
    if (!file)
        return 1;
    Database &db = *file;
    QList<Customer> customers;
    for (const Row &row : db.rawQuery(QStringLiteral("SELECT * FROM customers ORDER BY id")))
        customers.append(Customer::fromMap(row));
    QList<Product> products;
    for (const Row &row : db.rawQuery(QStringLiteral("SELECT * FROM products ORDER BY name COLLATE NOCASE")))
        products.append(Product::fromMap(row));
    std::printf("%lld customers, %lld products in memory\n", static_cast<long long>(customers.size()),
                static_cast<long long>(products.size()));

    QWidget page;
    page.resize(1366, 768);
    CustomerListLookup customerLookup(customers);
    CustomerEntryController controller;
    auto *block = new CustomerEntryFields(&controller, &customerLookup, QStringLiteral("sale"), &page);
    ProductListLookup productLookup(products);
    auto *items = new FastItemEntryRow(
        &productLookup, [](const Product &) { return QtFuture::makeReadyFuture(); }, {}, &page);
    items->move(0, 420);
    page.show();

    std::vector<double> name =
        benchTypeAll(block->nameField(), {QStringLiteral("Rajesh Kumar"), QStringLiteral("kavi")}, runs);
    std::vector<double> namePage = nextPage(block->suggestionModel(), runs);
    controller.clear();
    std::vector<double> mobile =
        benchTypeAll(block->mobileField(), {QStringLiteral("6000000079"), QStringLiteral("+91 60000 01580")}, runs);
    std::vector<double> item =
        benchTypeAll(items->searchField(), {QStringLiteral("camera model"), QStringLiteral("SKU-0042")}, runs);

    BulkProductPicker picker(&productLookup, QStringLiteral("Add Invoice Items in Bulk"));
    picker.show();
    std::vector<double> bulk = benchTypeAll(picker.search(), {QStringLiteral("router"), QStringLiteral("cctv")}, runs);
    picker.search()->clear();
    std::vector<double> bulkPage = nextPage(picker.productModel(), runs);

    benchReport("customer name keystroke (suggestions shown)", name);
    benchReport("customer suggestions next page (scroll)", namePage);
    benchReport("customer mobile keystroke (match list shown)", mobile);
    benchReport("item row keystroke (first 15 matches shown)", item);
    benchReport("bulk picker keystroke (first page shown)", bulk);
    benchReport("bulk picker next page (scroll)", bulkPage);
    return 0;
}
