// Measures the serial inventory download on a private copy of the five-year
// data set. The copy first gains 500 serialized products with 20,000 serials
// (100 products of 50 serials, 400 of 37 or 38), each product bought on one
// purchase bill of this installation that the server acknowledged, with its
// line identity proven and the outbox synced. Then a page of the 100
// products with 50 serials each is applied as the sync cycle applies it
// (protocol 3, one transaction per product): first when the serials are
// linked to their server identities, then again unchanged. Reports ms per
// serial and the longest product transaction of each pass.
//
// Usage: bench_serial_inventory [folder]
#include "bench_data_copy.h"

#include "database/schema/schema_open_pass.h"
#include "database/sqlite/database.h"
#include "database/sync/applying_download_scope.h"
#include "database/sync/offline_document_item_store.h"
#include "database/sync/serial_inventory_store.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

using namespace erp;
using Json = nlohmann::ordered_json;

namespace {

constexpr int kProducts = 500;
// The first 100 products are the ones the page carries. They hold 100 times 50, or 5,000, of the
// 20,000 serials; the rest give the tables their size.
constexpr int kPageProducts = 100;
constexpr int kPageSerials = 50;
constexpr int kSerials = 20000;
// Server ids count up from here: product 0 is 80000000 and product 499 is 80000499. The issue
// queries in pass use the same base as their lower bound, to pick out the generated products.
constexpr qint64 kServerBase = 80000000;
// The server user, the local user and the address are written to the sync settings by generate and
// handed to the store again by pass. Change them here, so that both sides keep agreeing.
constexpr qint64 kServerUser = 9001;
constexpr qint64 kLocalUser = 1;
const QString kAddress = QStringLiteral("https://erp.bench.example");

// Makes a 64-character text of one repeated digit. The letter tells the values apart: the page
// repeats the 'a' that generate stores as the product's server version, while its own version and
// proof use 'c' and 'd'.
std::string hex(char digit)
{
    return std::string(64, digit);
}

// Both generate and page take their numbers from here, so a downloaded serial carries the same
// text as the local one. Product 3 with serial 7 gives BSN-003-007.
QString serialNumber(int product, int serial)
{
    return QStringLiteral("BSN-%1-%2").arg(product, 3, 10, QLatin1Char('0')).arg(serial, 3, 10, QLatin1Char('0'));
}

int serialsOf(int product)
{
    if (product < kPageProducts)
        return kPageSerials;
    // The rest is 20,000 less 5,000, or 15,000 serials over 400 products: 37 each with 200 left
    // over. Products 100 to 299 take one more and have 38, products 300 to 499 have 37, and 7,600
    // plus 7,400 is again 15,000.
    const int rest = kSerials - kPageProducts * kPageSerials;
    const int others = kProducts - kPageProducts;
    return rest / others + ((product - kPageProducts) < rest % others ? 1 : 0);
}

// The lists hold local ids in the order of generation, so the same index in all three means one
// product, its bill and its purchase line.
struct Generated {
    QList<qint64> products;
    QList<qint64> bills;
    QList<qint64> lines;
};

// The serialized products, their purchases and serials, acknowledged and
// proven, written without an outbox change as a synced history would be.
Generated generate(Database &db)
{
    Generated out;
    // The whole history is written in one transaction instead of paying for a commit per row.
    db.transaction([&](Transaction &txn) {
        txn.execute(QStringLiteral("UPDATE offline_sync_meta SET endpoint = ?, download_user = ?, "
                                   "download_local_user = ? WHERE id = 1"),
                    {kAddress, kServerUser, kLocalUser});
        // Stays in force until the lambda ends, so it must be created before the first product is
        // inserted.
        const ApplyingDownloadScope silence(txn);
        for (int p = 0; p < kProducts; ++p) {
            // One count feeds the product's stock, the quantity of the purchase line and the
            // number of serials. The three have to agree for the history to be consistent.
            const int count = serialsOf(p);
            // The same number serves as server id for the product, its purchase bill and the
            // purchase line. They do not clash, because the entity or the column says which one is
            // meant.
            const qint64 serverProduct = kServerBase + p;
            const qint64 product = txn.insert(QStringLiteral("products"),
                                              {{QStringLiteral("name"), QStringLiteral("Serialized camera %1").arg(p)},
                                               {QStringLiteral("stock"), count}});
            const QString number = QStringLiteral("PUR-SER-%1").arg(p);
            const qint64 bill = txn.insert(QStringLiteral("purchase_bills"),
                                           {{QStringLiteral("purchase_number"), number},
                                            {QStringLiteral("purchase_date"), QStringLiteral("2026-04-01")},
                                            {QStringLiteral("bill_status"), QStringLiteral("ACTIVE")}});
            const qint64 line =
                txn.insert(QStringLiteral("purchase_items"),
                           {{QStringLiteral("purchase_bill_id"), bill},
                            {QStringLiteral("product_id"), product},
                            {QStringLiteral("product_name"), QStringLiteral("Serialized camera %1").arg(p)},
                            {QStringLiteral("quantity"), count}});
            // Writes one synced queue row for the product and one for its purchase, which ties the
            // local ids to their server ids. The serials' page names its records by server id, so
            // these rows link the two sides.
            for (const auto &[entity, local, server] :
                 {std::tuple{"product", product, serverProduct}, std::tuple{"purchase", bill, serverProduct}}) {
                txn.execute(QStringLiteral("INSERT OR REPLACE INTO offline_sync_queue (entity, local_id, status, "
                                           "server_id, server_version, download_proof, baseline, message) "
                                           "VALUES (?, ?, 'synced', ?, ?, ?, 0, '')"),
                            {QString::fromLatin1(entity), local, server, QString::fromStdString(hex('a')),
                             QString::fromStdString(hex('b'))});
            }
            // The purchase line has no queue row of its own in this loop. Its identity is recorded
            // here, together with its parent bill, under the local and server ids of both.
            OfflineDocumentItemStore::remember(txn, QStringLiteral("purchase"), line, serverProduct, bill,
                                               serverProduct, QString::fromStdString(hex('b')),
                                               QString::fromStdString(hex('a')));
            for (int s = 0; s < count; ++s) {
                // Number, purchase, date and warranty match what page builds for the same serial,
                // so the first pass meets existing serials instead of new ones.
                txn.insert(QStringLiteral("product_serials"),
                           {{QStringLiteral("product_id"), product},
                            {QStringLiteral("serial_number"), serialNumber(p, s)},
                            {QStringLiteral("purchase_bill_id"), bill},
                            {QStringLiteral("purchase_item_id"), line},
                            {QStringLiteral("purchase_number"), number},
                            {QStringLiteral("purchase_date"), QStringLiteral("2026-04-01")},
                            {QStringLiteral("warranty_months"), 12},
                            {QStringLiteral("created_at"), QStringLiteral("2026-04-01 10:00:00")}});
            }
            out.products.append(product);
            out.bills.append(bill);
            out.lines.append(line);
        }
    });
    return out;
}

// Builds the answer of the server in memory, so that no network time enters the figures. Local ids
// do not appear in it: products, bills and lines are named by their server ids.
Json page(const QString &deviceId)
{
    Json items = Json::array();
    for (int p = 0; p < kPageProducts; ++p) {
        const qint64 serverProduct = kServerBase + p;
        Json serials = Json::array();
        for (int s = 0; s < kPageSerials; ++s) {
            // Multiplying by 100 leaves room for the 50 serials of a product. Product 1 has the
            // ids 8000000100 to 8000000149 and product 2 starts at 8000000200, so none repeat.
            // More than 100 serials per product would make them overlap.
            serials.push_back(Json{{"id", serverProduct * 100 + s},
                                   {"product_id", serverProduct},
                                   {"serial_number", serialNumber(p, s).toStdString()},
                                   {"barcode", ""},
                                   {"purchase_bill_id", serverProduct},
                                   {"purchase_item_id", serverProduct},
                                   {"purchase_number", QStringLiteral("PUR-SER-%1").arg(p).toStdString()},
                                   {"branch", "Head Office"},
                                   {"purchase_date", "2026-04-01T00:00:00"},
                                   {"status", "AVAILABLE"},
                                   {"sale_bill_id", nullptr},
                                   {"sale_bill_number", ""},
                                   {"customer_id", nullptr},
                                   {"customer_name", ""},
                                   {"service_job_card_id", nullptr},
                                   {"service_job_card_number", ""},
                                   {"warranty_months", 12},
                                   {"warranty_start_date", ""},
                                   {"warranty_end_date", ""},
                                   {"created_at", "2026-04-01 10:00:00"}});
        }
        // The stated stock equals the number of serials listed, and also the stock generate gave
        // the product.
        items.push_back(Json{{"product_id", serverProduct},
                             {"product_version", hex('a')},
                             {"version", hex('c')},
                             {"proof", hex('d')},
                             {"stock", kPageSerials},
                             {"serials", serials}});
    }
    // A single finished page: complete is true and the next id is 0, so nothing follows it. The
    // user and device are those of this copy's own sync settings.
    return Json{{"protocol", 3},
                {"entity", "serial-inventory"},
                {"items", items},
                {"next_id", 0},
                {"upper_id", 0},
                {"complete", true},
                {"server_user_id", kServerUser},
                {"device_id", deviceId.toStdString()}};
}

void pass(Database &db, const Json &inventoryPage, const char *name)
{
    // The page is checked once, outside the timing, and the protocol this returns is passed on
    // with every snapshot.
    const int protocol = SerialInventoryStore::checkPage(db, inventoryPage, kAddress, kLocalUser, kServerUser);
    qint64 totalNs = 0;
    qint64 longestNs = 0;
    std::vector<qint64> each;
    for (const Json &snapshot : inventoryPage.at("items")) {
        // A clock per product gives the length of each transaction, from which the total, the
        // longest and the median are drawn.
        QElapsedTimer clock;
        clock.start();
        SerialInventoryStore::applySnapshot(db, protocol, snapshot, {}, kAddress, kLocalUser, kServerUser);
        const qint64 ns = clock.nsecsElapsed();
        totalNs += ns;
        each.push_back(ns);
        longestNs = std::max(longestNs, ns);
    }
    // Counts what stands in the table after the pass, so an issue that the first pass left behind
    // is counted again in the second.
    const qint64 issues = db.scalar(QStringLiteral("SELECT COUNT(*) FROM offline_download_issues WHERE entity = "
                                                   "'product' AND server_id >= ?"),
                                    {kServerBase})
                              .toLongLong();
    // Sorted to read the middle and upper values by position. With 100 products, index 50 is taken
    // as the median and index 95 as the 95th percentile. An empty page would make at() throw.
    std::sort(each.begin(), each.end());
    // The total is divided by the 5,000 serials of the page, so a pass of 2,000 ms reads as 0.400
    // ms per serial.
    std::printf("%-28s %7.3f ms/serial   longest product transaction %6.1f ms (median %.1f, 95th %.1f)   "
                "issues %lld\n",
                name, static_cast<double>(totalNs) / 1e6 / (kPageProducts * kPageSerials),
                static_cast<double>(longestNs) / 1e6, static_cast<double>(each.at(each.size() / 2)) / 1e6,
                static_cast<double>(each.at(each.size() * 95 / 100)) / 1e6, static_cast<long long>(issues));
    // One message is shown as a sample, because a pass with issues did not do the same work as one
    // without and its times mean something else.
    if (issues > 0) {
        std::printf("  e.g. %s\n", qPrintable(db.scalar(QStringLiteral("SELECT message FROM offline_download_issues "
                                                                       "WHERE server_id >= ? LIMIT 1"),
                                                        {kServerBase})
                                                  .toString()));
    }
}

// The plans of the per-serial look-ups, so a scan shows up beside the figures.
void printPlans(Database &db)
{
    // These texts are written out here, so a changed look-up has to be changed here too. The
    // constants 1 and 'x' need not match a row, since explaining a query does not run it.
    const QStringList queries{
        QStringLiteral("SELECT local_id FROM offline_sync_queue WHERE entity = 'purchase' AND server_id = 1"),
        QStringLiteral("SELECT parent_local_id, item_local_id FROM offline_document_items WHERE entity = 'purchase' "
                       "AND parent_server_id = 1 AND item_server_id = 1"),
        QStringLiteral("SELECT * FROM product_serials WHERE serial_number = 'x'"),
        QStringLiteral("SELECT * FROM serial_inventory_links WHERE server_serial_id = 1"),
        QStringLiteral("SELECT 1 FROM serial_inventory_links WHERE local_serial_id = 1 AND (server_serial_id <> 1 OR "
                       "server_product_id <> 1) LIMIT 1"),
        QStringLiteral("SELECT 1 FROM bill_items l LEFT JOIN offline_sync_queue q ON q.entity = 'sale' AND q.local_id "
                       "= l.bill_id WHERE l.product_id = 1 AND (q.local_id IS NULL OR q.status <> 'synced' OR "
                       "COALESCE(q.inflight, '') <> '') LIMIT 1"),
        QStringLiteral("SELECT id FROM stock_history WHERE product_id = 1 AND id > 0 ORDER BY id"),
    };
    for (const QString &query : queries) {
        QStringList steps;
        // SQLite describes a step in the detail column: SEARCH means an index or key is used, SCAN
        // means the table or index is walked through.
        for (const Row &row : db.rawQuery(QStringLiteral("EXPLAIN QUERY PLAN ") + query))
            steps.append(row.value(QStringLiteral("detail")).toString());
        std::printf("plan: %s\n", qPrintable(steps.join(QStringLiteral(" | "))));
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The copy is held until main ends. The database is opened in an inner block, so it is
    // released before the copy goes.
    auto copy = copyBenchDataSet(argc, argv, QStringLiteral("bench_serial_inventory"));
    if (!copy)
        return 1;
    {
        auto db = Database::open(DatabaseHelper::databaseFilePath());
        // Brings the schema up to date before generate writes to its tables.
        SchemaOpenPass::ensureSchemaOnOpen(*db);
        QElapsedTimer clock;
        clock.start();
        generate(*db);
        printPlans(*db);
        std::printf("generated %d serialized products with %d serials in %.1f s\n", kProducts, kSerials,
                    static_cast<double>(clock.elapsed()) / 1000);
        // The device id is read from the copy itself, so that the page is addressed to this
        // installation.
        const QString deviceId =
            db->scalar(QStringLiteral("SELECT device_id FROM offline_sync_meta WHERE id = 1")).toString();
        const Json inventoryPage = page(deviceId);
        // The order matters: the first pass creates the links and the second finds them in place.
        // Both are given the same page, so the second shows the cost when nothing has changed.
        pass(*db, inventoryPage, "first apply (links)");
        pass(*db, inventoryPage, "unchanged re-apply");
    }
    return 0;
}
