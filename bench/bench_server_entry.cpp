// Times the server sale form with 200 lines on the window's thread: one edit
// of a line field (the keystroke, the line's update, the totals recomputed,
// the totals lines repainted and the window's pending redraw) and building the sale body the save sends
// (checks, line records and the JSON text). The 200 products are the first
// of the five-year data set (opened read-only), served through the product
// master route by a small company server in a child process and loaded by
// the real client, as the form's picker loads them. Times are the UI
// thread's CPU time.
//
// Usage: bench_server_entry [folder] [--runs N]   (run generate_dataset first)
#include "bench_child_server.h"
#include "bench_common.h"

#include "config/ostrel_server_config.h"
#include "data/api/ostrel_master_calls.h"
#include "database/sqlite/database.h"
#include "models/server/server_sale_quotation_rules.h"
#include "pages/server/document_line_card.h"
#include "pages/server/server_sale_quotation_create_page.h"
#include "utils/json_writer.h"

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QUrlQuery>

#include <nlohmann/json.hpp>

#include <cstdio>

using namespace erp;
using json = nlohmann::ordered_json;

namespace {

constexpr int kLines = 200;

// The product master route over the data set's products, paged by "limit"
// and "offset".
BenchAnswer productPages(std::vector<json> products)
{
    return [products = std::move(products)](const QUrl &target) {
        return json{{"items", benchPage(products, QUrlQuery(target))}};
    };
}

std::vector<json> dataSetProducts(int argc, char **argv)
{
    std::vector<json> products;
    const std::unique_ptr<Database> db = openBenchDataSetReadOnly(argc, argv);
    if (!db)
        return products;
    const auto rows = db->rawQuery(QStringLiteral("SELECT * FROM products ORDER BY id LIMIT %1").arg(kLines));
    for (const auto &row : rows) {
        // A product without its own tax details gets the commonest ones.
        const QString hsn = row.value(QStringLiteral("hsn_code")).toString();
        const QVariant gst = row.value(QStringLiteral("gst_percentage"));
        products.push_back(json{{"id", row.value(QStringLiteral("id")).toLongLong()},
                                {"name", row.value(QStringLiteral("name")).toString().toStdString()},
                                {"hsn_code", hsn.isEmpty() ? std::string("8471") : hsn.toStdString()},
                                {"sale_price", row.value(QStringLiteral("sale_price")).toDouble()},
                                {"gst_percentage", gst.isValid() && !gst.isNull() ? gst.toDouble() : 18.0},
                                {"stock", row.value(QStringLiteral("stock")).toLongLong()}});
    }
    return products;
}

OstrelServerSession benchSession()
{
    OstrelServerSession session = benchServerSession(9);
    session.user.branchScope = QStringLiteral("Main");
    return session;
}

QList<json> loadProducts(const OstrelServerConfig &config)
{
    QList<json> products;
    QEventLoop loop;
    OstrelMasterCalls::loadMasterPage(config, OstrelServerMaster::products, benchSession(), kLines, 0)
        .then(&loop, [&](QFuture<OstrelServerMasterPage> done) {
            try {
                for (const json &item : done.result().items)
                    products.append(item);
            } catch (const std::exception &error) {
                std::fprintf(stderr, "loading products failed: %s\n", error.what());
            }
            loop.quit();
        });
    loop.exec();
    return products;
}

void type(QLineEdit *field, Qt::Key key, const QString &text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(field, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(field, &release);
}

} // namespace

int main(int argc, char **argv)
{
    const std::unique_ptr<BenchChildServer> server =
        startBenchJsonServer(argc, argv, "the data set's products", [](int childArgc, char **childArgv) {
            return productPages(dataSetProducts(childArgc, childArgv));
        });
    if (!server->ok())
        return 1;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = benchRuns(argc, argv, 30);
    const OstrelServerConfig config = server->config();
    const QList<json> products = loadProducts(config);
    if (products.size() != kLines) {
        std::fprintf(stderr, "expected %d products, got %lld\n", kLines, qlonglong(products.size()));
        return 1;
    }

    ServerSaleQuotationCreatePage page(config, benchSession(), false);
    page.resize(1280, 720);
    page.show();
    for (const json &product : products)
        page.appendProduct(product);
    QCoreApplication::processEvents();
    QList<DocumentLineCard *> cards = page.findChildren<DocumentLineCard *>();
    auto *edited = cards.at(kLines / 2)
                       ->findChild<QWidget *>(QStringLiteral("line-quantity"))
                       ->findChild<QLineEdit *>(QStringLiteral("inline-number-edit"));
    const QList<QLabel *> totals = {page.findChild<QLabel *>(QStringLiteral("sale-subtotal")),
                                    page.findChild<QLabel *>(QStringLiteral("sale-gst-total")),
                                    page.findChild<QLabel *>(QStringLiteral("sale-grand-total"))};
    edited->setFocus();
    edited->end(false);

    // One keystroke at a time: a digit typed, then taken back, so every run edits the same line.
    std::vector<double> edits;
    const QString before = totals.last()->text();
    bool changed = true;
    for (int run = 0; run < runs; ++run) {
        const bool add = run % 2 == 0;
        edits.push_back(benchUiMillis([&] {
            if (add)
                type(edited, Qt::Key_5, QStringLiteral("5"));
            else
                type(edited, Qt::Key_Backspace, QString());
            for (QLabel *label : totals)
                label->repaint();
            // The edited field's own redraw waits on the event loop.
            QCoreApplication::processEvents();
        }));
        if (add)
            changed = changed && totals.last()->text() != before;
    }

    SaleQuotationForm form;
    form.customer = json{{"id", 1}, {"name", "Bench Customer"}};
    form.branch = QStringLiteral("Main");
    form.dateText = QStringLiteral("18-12-2026");
    form.receivedText = QStringLiteral("100");
    for (const json &product : products)
        form.lines.append(LineDraft::fromProduct(product));
    std::vector<double> bodies;
    qsizetype bytes = 0;
    for (int run = 0; run < runs; ++run) {
        bodies.push_back(benchUiMillis([&] {
            const ServerSaleQuotationRules::Prepared prepared = ServerSaleQuotationRules::prepare(form);
            bytes = prepared.refusal ? 0 : JsonWriter::write(prepared.body).size();
        }));
    }

    std::printf("lines: %lld, body bytes: %lld%s\n", qlonglong(page.lineCount()), qlonglong(bytes),
                changed ? "" : " (an edit did not change the totals)");
    benchReport("edit one line of 200, totals redrawn (UI thread)", edits);
    benchReport("sale body of 200 lines (UI thread)", bodies);
    return changed && bytes > 0 ? 0 : 1;
}
