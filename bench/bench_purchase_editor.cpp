// Times the purchase bill / order editor on the five-year data set (10,000
// products, 50,000 purchases) as the UI thread sees it: opening the editor in
// each of its five modes, one product suggestion keystroke, one barcode scan
// and the save of a five-line bill with two serials. Works on a copy of the
// data set (the saves write to it).
//
// Usage: bench_purchase_editor [folder] [--runs N]   (run generate_dataset first)
#include "bench_common.h"
#include "bench_data_copy.h"
#include "bench_preamble.h"

#include "database/database_helper.h"
#include "database/products/product_search_store.h"
#include "database/purchases/purchase_order_store.h"
#include "pages/purchase/purchase_bill_page.h"
#include "pages/purchase/purchase_items_grid.h"
#include "services/session/memory_secure_store.h"
#include "services/session/session_context.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include <cstdio>
#include <memory>
#include <vector>

using namespace erp;

namespace {

// The table name is joined into the SQL because a placeholder can only stand for a value; the id
// is bound. When no row has that id, value(0) gives an empty map instead of failing, so the page
// would be opened with empty input.
QVariantMap rowOf(Database &db, const QString &table, qint64 id)
{
    return db.rawQuery(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE id = ?"), {id}).value(0);
}

// Looks a field up by object names: first the row widget, numbered from 1, then the line edit
// inside it. The result is null when either is absent, and the callers below use it directly, so
// the row must already be on the page.
QLineEdit *cellOf(PurchaseBillPage &page, int position, const QString &name)
{
    auto *row = page.findChild<QWidget *>(QStringLiteral("purchase-row-%1").arg(position));
    return row ? row->findChild<QLineEdit *>(name) : nullptr;
}

// As a user's edit: the text changes and the field reports the edit.
void type(QLineEdit *field, const QString &text)
{
    // setText alone emits textChanged but not textEdited, which Qt keeps for user edits. Without
    // the explicit signal, code connected to textEdited would not react to the text.
    field->setText(text);
    Q_EMIT field->textEdited(text);
}

// sendEvent delivers each event before it returns, so both events can live on the stack and a
// timing around this call includes the handlers themselves. The release follows the press as with
// a real key.
void press(QWidget *target, int key, const QString &text = {})
{
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &up);
}

// Handling the pending events before returning puts the work queued by show() into the measured
// time. The caller owns the page; where a timed lambda drops the result, the page is destroyed
// inside that lambda, so the "open" figures include closing it too.
std::unique_ptr<PurchaseBillPage> openPage(SessionContext &session, Database &db, PurchaseBillPageInputs inputs)
{
    auto page = std::make_unique<PurchaseBillPage>(session, db, nullptr, std::move(inputs));
    page->resize(1280, 720);
    page->show();
    QApplication::processEvents();
    return page;
}

} // namespace

int main(int argc, char **argv)
{
    BenchPreamble<QApplication> bench(argc, argv, 5, QStringLiteral("bench-purchase-editor"));
    if (!bench.ready())
        return 1;
    const int runs = bench.runs;
    Database &db = DatabaseHelper::instance().database();
    // The session gets a fixed time, noon on 16 December 2026, so the results do not depend on the
    // day the bench runs. It is the same day as the purchase_date of the orders below.
    SessionContext session(std::make_shared<MemorySecureStore>(),
                           [] { return QDateTime(QDate(2026, 12, 16), QTime(12, 0)); });

    const QVariantMap supplier =
        db.rawQuery(QStringLiteral("SELECT * FROM suppliers WHERE is_active = 1 LIMIT 1")).value(0);
    // Ordering by id gives the same five products on every run over the same data.
    const Rows products = db.rawQuery(QStringLiteral("SELECT * FROM products ORDER BY id LIMIT 5"));
    const qint64 newestBill = db.scalar(QStringLiteral("SELECT MAX(id) FROM purchase_bills")).toLongLong();
    // Takes the barcode, or the sku when the barcode is null or empty; products with neither are
    // left out. A product with barcode '' and sku 'A1' would be scanned as "A1".
    const QString scanCode = db.scalar(QStringLiteral("SELECT COALESCE(NULLIF(barcode, ''), sku) FROM products "
                                                      "WHERE COALESCE(NULLIF(barcode, ''), sku, '') <> '' LIMIT 1"))
                                 .toString();
    // Five-line orders to open and to make bills from.
    Rows orderLines;
    for (const QVariantMap &product : products)
        orderLines.append({{QStringLiteral("product_id"), product.value(QStringLiteral("id"))},
                           {QStringLiteral("product_name"), product.value(QStringLiteral("name"))},
                           {QStringLiteral("quantity"), 2},
                           {QStringLiteral("purchase_rate"), 118.0},
                           {QStringLiteral("gst_percentage"), 18.0}});
    QVariantMap orderHeader{{QStringLiteral("supplier_id"), supplier.value(QStringLiteral("id"))},
                            {QStringLiteral("supplier_name"), supplier.value(QStringLiteral("name"))},
                            {QStringLiteral("purchase_date"), QStringLiteral("2026-12-16")},
                            {QStringLiteral("branch"), session.defaultBranch()}};
    std::vector<qint64> orders;
    // One order is saved per run, before any timing starts, so each run opens an order of its own
    // and the cost of saving orders stays out of the figures.
    for (int run = 0; run < runs; ++run)
        orders.push_back(PurchaseOrderStore::save(db, orderHeader, orderLines));

    std::vector<double> newBill, fromOrder, editBill, newOrder, editOrder, keystroke, scan, save, suggestionRead;
    // Counted before the loop because the check at the end subtracts it from the new count.
    const qint64 billsBefore = db.scalar(QStringLiteral("SELECT COUNT(*) FROM purchase_bills")).toLongLong();
    for (int run = 0; run < runs; ++run) {
        newBill.push_back(benchMillis([&] { openPage(session, db, {}); }));
        // The three inputs are a flag that is true for an order and false for a bill, the order to
        // make a bill from, and the existing row to edit. rowOf runs inside the lambda, so reading
        // that row is part of the measured opening.
        fromOrder.push_back(benchMillis([&] {
            openPage(session, db, {false, rowOf(db, QStringLiteral("purchase_orders"), orders[run]), {}});
        }));
        editBill.push_back(benchMillis([&] {
            openPage(session, db, {false, {}, rowOf(db, QStringLiteral("purchase_bills"), newestBill)});
        }));
        newOrder.push_back(benchMillis([&] { openPage(session, db, {true, {}, {}}); }));
        // The same saved order as in the bill-from-order case, but passed as the row to edit and
        // with the order flag set.
        editOrder.push_back(benchMillis([&] {
            openPage(session, db, {true, {}, rowOf(db, QStringLiteral("purchase_orders"), orders[run])});
        }));

        // This page is opened outside the timing. The first letter is also typed untimed, so the
        // figure covers only the step from "c" to "ca" on a page that is already up.
        std::unique_ptr<PurchaseBillPage> page = openPage(session, db, {});
        QLineEdit *name = cellOf(*page, 1, QStringLiteral("product-name"));
        type(name, QStringLiteral("c"));
        // processEvents stays inside the lambda so that work the edit has queued for the event
        // loop is counted along with the direct signal handlers.
        keystroke.push_back(benchMillis([&] {
            name->setText(QStringLiteral("ca"));
            Q_EMIT name->textEdited(QStringLiteral("ca"));
            QApplication::processEvents();
        }));
        // The scan goes into the second row, which must exist by now, because the first still
        // holds the half-typed "ca". The code is filled in untimed and only the Enter that ends a
        // scan is measured.
        QLineEdit *second = cellOf(*page, 2, QStringLiteral("product-name"));
        type(second, scanCode);
        scan.push_back(benchMillis([&] {
            press(second, Qt::Key_Return);
            QApplication::processEvents();
        }));
        // Destroys the old page before the next is built. Assigning directly would construct the
        // new page while the old one was still alive.
        page.reset();

        // Five lines, the first with two serial units, then the save.
        page = openPage(session, db, {});
        page->chooseSupplier(supplier);
        for (int line = 0; line < 5; ++line) {
            const int position = line + 1;
            type(cellOf(*page, position, QStringLiteral("product-name")),
                 QStringLiteral("Bench item %1-%2").arg(run).arg(line));
            type(cellOf(*page, position, QStringLiteral("quantity")), QStringLiteral("2"));
            type(cellOf(*page, position, QStringLiteral("purchase-price")), QStringLiteral("118"));
            type(cellOf(*page, position, QStringLiteral("gst")), QStringLiteral("18"));
        }
        // Serial entries are addressed from 0, unlike the row names, so 0 is the row called
        // purchase-row-1. Two serials match its quantity of 2, and the run number keeps them
        // distinct between saves: run 0 uses BENCH-0-A and BENCH-0-B.
        page->findChild<PurchaseItemsGrid *>(QStringLiteral("purchase-items"))
            ->setSerialEntries(0, {{QStringLiteral("BENCH-%1-A").arg(run), QStringLiteral("BENCH-%1-A").arg(run)},
                                   {QStringLiteral("BENCH-%1-B").arg(run), QStringLiteral("BENCH-%1-B").arg(run)}});
        save.push_back(benchMillis([&] {
            page->save();
            QApplication::processEvents();
        }));
    }
    // The same "ca" lookup without a page. Set against the keystroke figure, it shows how much of
    // a keystroke is the database read and how much is the interface.
    ProductSearchStore store(db);
    for (int run = 0; run < runs; ++run)
        suggestionRead.push_back(benchMillis([&] { store.purchaseSuggestions(QStringLiteral("ca"), 0, 30); }));

    benchReport("read: product suggestions for \"ca\"", suggestionRead);
    benchReport("open: new purchase bill", newBill);
    benchReport("open: bill from a five-line order", fromOrder);
    benchReport("open: edit the newest bill", editBill);
    benchReport("open: new purchase order", newOrder);
    benchReport("open: edit a five-line order", editOrder);
    benchReport("product suggestion keystroke", keystroke);
    benchReport("barcode scan (Enter)", scan);
    benchReport("save a five-line bill", save);
    // A refused save would time the refusal, not the save.
    const qint64 saved = db.scalar(QStringLiteral("SELECT COUNT(*) FROM purchase_bills")).toLongLong() - billsBefore;
    // Five runs with one refused save would print "bills saved: 4 of 5". The exit code is 0 either
    // way, so this line has to be read before the save figure is relied on.
    std::printf("bills saved: %lld of %d\n", saved, runs);
    DatabaseHelper::instance().closeDatabase();
    return 0;
}
