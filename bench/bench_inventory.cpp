// Times the Product / Item screen on the five-year data set (10,000 products)
// as the UI thread sees it: opening the page, one search keystroke (its own
// step, then until its answer shows, with the longest step meanwhile), opening
// with each stock filter, the next page of the list, opening a serial list of
// 2,000 records and one keystroke in it, and one stock adjustment with the
// reload after it. Works on a copy of the data set; 500 serial-tracked
// products with about 20,000 serials are added there when the set has none.
//
// Usage: bench_inventory [folder] [--runs N]   (run generate_dataset first)
#include "bench_common.h"
#include "bench_data_copy.h"
#include "bench_preamble.h"
#include "bench_ui_steps.h"

#include "database/database_helper.h"
#include "database/products/product_list_store.h"
#include "database/products/product_store.h"
#include "models/products/product.h"
#include "pages/inventory/inventory_page.h"
#include "pages/inventory/serial_list_dialog.h"
#include "services/session/memory_secure_store.h"
#include "services/session/session_context.h"
#include "widgets/paged_table_model.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>

#include <cstdio>
#include <memory>
#include <vector>

using namespace erp;

namespace {

// The first product gets 2,000 serials and the other 499 get 36 each, which makes 2,000 + 17,964 =
// 19,964 in all.
constexpr int kSerialProducts = 500;
// Also the mark by which addSerialProducts() recognises a data set that needs no additions, so the
// check and the fill must use the same number.
constexpr int kLongList = 2000;
constexpr int kOtherSerials = 36;

// The serial-tracked products; the first holds the long list. Answers it.
qint64 addSerialProducts(Database &db)
{
    // Any product with at least 2,000 serials will do, whether it was added here or not. With no
    // such product the answer converts to 0 and the rows are added.
    const qint64 existing = db.scalar(QStringLiteral("SELECT product_id FROM product_serials GROUP BY product_id "
                                                     "HAVING COUNT(*) >= ? LIMIT 1"),
                                      {kLongList})
                                .toLongLong();
    if (existing > 0)
        return existing;
    // All products and serials go into one transaction, which costs one commit instead of one for
    // each of some 20,000 inserts.
    return db.transaction([&](Transaction &txn) {
        qint64 first = 0;
        for (int p = 0; p < kSerialProducts; ++p) {
            const int count = p == 0 ? kLongList : kOtherSerials;
            // The stock agrees with the statuses given below, where every fourth serial is sold:
            // of 2,000 serials 500 are sold and 1,500 in stock, of 36 it is 9 and 27. Change the
            // one and the other must follow.
            const qint64 product = txn.insert(QStringLiteral("products"),
                                              {{QStringLiteral("name"), QStringLiteral("Serial camera %1").arg(p)},
                                               {QStringLiteral("category"), QStringLiteral("Cameras")},
                                               {QStringLiteral("unit"), QStringLiteral("NOS")},
                                               {QStringLiteral("stock"), count * 3 / 4}});
            if (p == 0)
                first = product;
            for (int s = 0; s < count; ++s) {
                // Serial numbers are padded to five digits, from CAM0-00000 to CAM0-01999 for the
                // long list; the serial search in main() relies on this form.
                txn.insert(
                    QStringLiteral("product_serials"),
                    {{QStringLiteral("product_id"), product},
                     {QStringLiteral("serial_number"), QStringLiteral("CAM%1-%2").arg(p).arg(s, 5, 10, QChar(u'0'))},
                     {QStringLiteral("status"), s % 4 == 0 ? QStringLiteral("SOLD") : QStringLiteral("AVAILABLE")},
                     {QStringLiteral("purchase_number"), QStringLiteral("PUR-%1").arg(p)},
                     {QStringLiteral("purchase_date"), QStringLiteral("2026-04-01")},
                     {QStringLiteral("customer_name"), s % 4 == 0 ? QStringLiteral("Ravi") : QString()},
                     {QStringLiteral("warranty_months"), 12},
                     {QStringLiteral("warranty_end_date"), QStringLiteral("2027-04-01T00:00:00.000")}});
            }
        }
        return first;
    });
}

// The second pass handles events that were posted while the first one ran. Neither waits for work
// on another thread, so callers that need a search's answer use benchRunUntil() first.
void settle()
{
    QApplication::processEvents();
    QApplication::processEvents();
}

} // namespace

int main(int argc, char **argv)
{
    // This application class records how long the event loop's steps take; with a plain
    // QApplication the takeSteps() calls below would have nothing to read.
    BenchPreamble<StepTimedApplication> bench(argc, argv, 5, QStringLiteral("bench-inventory"));
    if (!bench.ready())
        return 1;
    const int runs = bench.runs;
    Database &db = DatabaseHelper::instance().database();
    const qint64 serialProduct = addSerialProducts(db);
    // A fixed clock, so that the figures do not depend on the day the bench is run.
    SessionContext session(std::make_shared<MemorySecureStore>(),
                           [] { return QDateTime(QDate(2026, 12, 16), QTime(12, 0)); });
    std::printf("products: %lld, serials: %lld\n",
                db.scalar(QStringLiteral("SELECT COUNT(*) FROM products")).toLongLong(),
                db.scalar(QStringLiteral("SELECT COUNT(*) FROM product_serials")).toLongLong());

    std::vector<double> open;
    std::vector<double> keystroke;
    std::vector<double> answered;
    std::vector<double> keystrokeSteps;
    std::vector<double> filters;
    std::vector<double> nextPage;
    std::vector<double> serialList;
    std::vector<double> serialKeystroke;
    std::vector<double> adjustment;
    for (int run = 0; run < runs; ++run) {
        // Declared outside the timed lambda so that the page lives on for the steps below and its
        // destruction is not part of the opening time.
        std::unique_ptr<InventoryPage> page;
        open.push_back(benchMillis([&] {
            page = std::make_unique<InventoryPage>(session, db, nullptr, nullptr, QStringLiteral("Total Products"));
            page->resize(1280, 720);
            page->show();
            settle();
        }));
        PagedTableModel *model = page->model();
        // At most three further pages, fewer when the list ends sooner, so a run can add anything
        // from none to three samples.
        for (int i = 0; i < 3 && model->canFetchMore({}); ++i)
            nextPage.push_back(benchMillis([&] { model->fetchMore({}); }));
        // The list lays the fetched cards out on its next pass of the event
        // loop: that belongs to the next pages, not to the first keystroke.
        benchRunUntil([] { return false; }, 200);
        // Found by object name; if the page renames the field this is null and the setText() below
        // fails.
        auto *search = page->findChild<QLineEdit *>(QStringLiteral("product-search"));
        QString typed;
        // The text grows by one letter, c, ca, cam, came, so each run gives four keystroke samples
        // and each search is narrower than the one before.
        for (const char *key : {"c", "a", "m", "e"}) {
            typed += QLatin1String(key);
            // An earlier search still under way would otherwise end inside this keystroke's times.
            benchRunUntil([&] { return !page->isSearching(); });
            // The result is dropped on purpose: steps from before the keystroke must not count
            // towards the longest one taken below.
            StepTimedApplication::instance().takeSteps();
            QElapsedTimer typedAt;
            // Started before the keystroke, so the time until the answer shows includes the
            // keystroke's own step.
            typedAt.start();
            keystroke.push_back(benchMillis([&] {
                search->setText(typed);
                settle();
            }));
            benchRunUntil([&] { return !page->isSearching(); });
            // The search being over does not yet mean its rows are laid out; these passes bring
            // that into the measured time.
            settle();
            answered.push_back(double(typedAt.nsecsElapsed()) / 1e6);
            keystrokeSteps.push_back(benchLongest(StepTimedApplication::instance().takeSteps()));
        }
        for (const char *filter : {"In Stock Products", "Low Stock", "Out of Stock", "Category"}) {
            filters.push_back(benchMillis([&] {
                // The page is local to the lambda, so closing it is part of this time, unlike the
                // page opened above.
                InventoryPage filtered(session, db, nullptr, nullptr, QString::fromLatin1(filter),
                                       QString::fromLatin1(filter) == QLatin1String("Category")
                                           ? std::optional<QString>(QStringLiteral("Cameras"))
                                           : std::nullopt);
                filtered.resize(1280, 720);
                filtered.show();
                settle();
            }));
        }
        // Read again in each run, because the adjustment at the end of the run raises this
        // product's stock by one.
        const Product product = Product::fromMap(
            db.rawQuery(QStringLiteral("SELECT * FROM products WHERE id = ?"), {serialProduct}).value(0));
        std::unique_ptr<SerialListDialog> dialog;
        serialList.push_back(benchMillis([&] {
            dialog = std::make_unique<SerialListDialog>(db, product, session.now().date(), page.get());
            dialog->show();
            settle();
        }));
        auto *serialSearch = dialog->findChild<QLineEdit *>(QStringLiteral("serial-search"));
        serialKeystroke.push_back(benchMillis([&] {
            // Of the serials made above, the hundred from CAM0-00100 to CAM0-00199 begin with this
            // text, apart from its case.
            serialSearch->setText(QStringLiteral("cam0-001"));
            settle();
        }));
        // The dialog is a child of the page and is closed here, so that neither its closing nor
        // its presence adds to the adjustment's time.
        dialog.reset();
        // The search field still holds "came" at this point, so the reload happens with that
        // search in place.
        adjustment.push_back(benchMillis([&] {
            ProductStore(db).adjustProductStock(serialProduct, 1, QStringLiteral("Found Stock"), QString());
            page->loadProducts();
            settle();
        }));
    }
    // The same kind of search read straight from the store, with no page involved, which shows how
    // much of a keystroke is the database's share. The page of rows and the count are timed apart.
    ProductListStore store(db);
    std::vector<double> pageRead;
    std::vector<double> countRead;
    for (int run = 0; run < runs; ++run) {
        ProductListQuery query;
        query.search = QStringLiteral("cam");
        pageRead.push_back(benchMillis([&] { store.getProductPage(query, std::nullopt, 200); }));
        countRead.push_back(benchMillis([&] { store.countProducts(query); }));
    }
    benchReport("read: first page of a search", pageRead);
    benchReport("read: count of a search", countRead);
    benchReport("open the Product / Item page", open);
    benchReport("search keystroke", keystroke);
    benchReport("search keystroke until its answer shows", answered);
    benchReport("    longest UI-thread step meanwhile", keystrokeSteps);
    benchReport("open with a stock or category filter", filters);
    benchReport("next page of the list", nextPage);
    benchReport("open a serial list of 2,000 records", serialList);
    benchReport("serial list keystroke", serialKeystroke);
    benchReport("stock adjustment and reload", adjustment);
    // Comes last, when the pages and dialogs that used the database have been destroyed with their
    // loops.
    DatabaseHelper::instance().closeDatabase();
    return 0;
}
