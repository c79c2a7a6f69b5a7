// Measures the download apply on a private copy of the five-year data set
// with its outbox acknowledged (every row synced under server id = local id):
// pages of 1,000 new, changed and unchanged customers, products, four-line
// sales and customer payments, applied as the sync cycle applies them, in
// batches. Reports ms per item and the longest batch of each page.
//
// Usage: bench_download_apply [folder] [--only customer,product,sale,payment]
//        [--checkpoint-pages N]  (the log's size that starts a copy; 1000 as the program)
//        [--pages new,changed,unchanged]  (which pages of each stream, in this order)
//        [--perf-control FIFO]  (perf's control fifo: each page's first batch alone is recorded)
//        [--statements N]  (the N statements of each page that took longest, with their runs)
#include "bench_data_copy.h"

#include "database/schema/schema_open_pass.h"
#include "database/sqlite/database.h"
#include "database/sqlite/full_scan_counter.h"
#include "database/sync/offline_download_store.h"
#include "services/sync/offline_entity_downloads.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <optional>

using namespace erp;
using Json = nlohmann::ordered_json;

namespace {

constexpr int kPage = 1000;
constexpr qint64 kNewServerIds = 50000000;
// A perf control fifo (`perf record --control fifo:PATH --delay=-1`): the
// profile records each page's first batch only.
QByteArray g_perfControl;
// How many of a page's statements to show by their time; none when 0.
int g_statements = 0;

void perfControl(const char *command)
{
    if (g_perfControl.isEmpty())
        return;
    if (FILE *fifo = std::fopen(g_perfControl.constData(), "w")) {
        std::fprintf(fifo, "%s\n", command);
        std::fclose(fifo);
    }
}

double threadCpuMillis()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

Json value(const QVariant &v)
{
    switch (v.metaType().id()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
        return v.toLongLong();
    case QMetaType::Double:
        return v.toDouble();
    case QMetaType::QString:
        return v.toString().toStdString();
    default:
        return nullptr;
    }
}

Json rowJson(const Row &row)
{
    Json out = Json::object();
    for (auto it = row.cbegin(); it != row.cend(); ++it)
        out[it.key().toStdString()] = value(it.value());
    return out;
}

Json downloadItem(qint64 serverId, Json data, int revision)
{
    data["id"] = serverId;
    const auto hex = [&](char salt) {
        const std::string seed = std::to_string(serverId * 31 + revision) + salt;
        std::string out(64, '0');
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = "0123456789abcdef"[(std::hash<std::string>{}(seed + std::to_string(i))) % 16];
        return out;
    };
    return Json{{"server_id", serverId},    {"version", hex('v')}, {"proof", hex('p')},
                {"content_hash", hex('h')}, {"historical", false}, {"data", data}};
}

Json page(const char *entity, const Json &items)
{
    return Json{{"entity", entity},  {"protocol", 2}, {"items", items},
                {"complete", false}, {"next_id", 1},  {"upper_id", 2}};
}

struct Figures {
    double perItem = 0;
    // The window thread's own processor time an item: on a loaded machine
    // the time per item also holds the waits for a core.
    double cpuPerItem = 0;
    double longestBatch = 0;
    // The page's first batch: its turn of the window's thread from the page
    // handed over, its items, when its first item ended, how long it ran
    // after its last item (settling, the search index, the commit) and its
    // length on the runner's own clock.
    double firstBatch = 0;
    qsizetype firstItems = 0;
    double firstItem = 0;
    double firstAfter = 0;
    double firstOwn = 0;
};

Figures run(Database &db, const char *entity, const Json &downloadPage, qint64 *issueCount = nullptr)
{
    DownloadPageRunner::Options options;
    // The first batch timed from the runner's calls: an item ends at its
    // afterItem, the batch at its batchFinished.
    QElapsedTimer clock;
    double lastItemEnd = 0;
    qint64 longest = 0;
    qsizetype batchItems = 0, batches = 0;
    Figures figures;
    const auto now = [&clock] { return double(clock.nsecsElapsed()) / 1e6; };
    options.afterItem = [&](qsizetype) {
        lastItemEnd = now();
        if (batches == 0 && batchItems++ == 0)
            figures.firstItem = lastItemEnd;
    };
    options.batchFinished = [&](qint64 ms) {
        longest = std::max(longest, ms);
        if (batches++ == 0) {
            figures.firstBatch = now();
            figures.firstOwn = double(ms);
            perfControl("disable");
            figures.firstItems = batchItems;
            figures.firstAfter = figures.firstBatch - lastItemEnd;
        }
    };
    OfflineEntityDownloads store(options);
    // Handed over as the sync cycle hands the page it was answered.
    Json handed = downloadPage;
    std::optional<FullScanCounter> statements;
    if (g_statements > 0)
        statements.emplace(db, FullScanCounter::Texts::tallied);
    const double cpuStart = threadCpuMillis();
    const double total = benchMillis([&] {
        perfControl("enable");
        clock.start();
        auto future = store.applyPage(db, QString::fromLatin1(entity), std::move(handed), DownloadContext());
        while (!future.isFinished())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        future.waitForFinished();
    });
    if (statements) {
        QList<FullScanCounter::Tally> tallies = statements->tallies();
        statements.reset();
        std::sort(tallies.begin(), tallies.end(), [](const FullScanCounter::Tally &a, const FullScanCounter::Tally &b) {
            return a.nanoseconds > b.nanoseconds;
        });
        for (const FullScanCounter::Tally &tally : tallies.mid(0, g_statements))
            std::printf("  %8.2f ms %6lld runs  %.160s\n", double(tally.nanoseconds) / 1e6,
                        static_cast<long long>(tally.runs), tally.sql.simplified().constData());
    }
    const qint64 issues = db.scalar(QStringLiteral("SELECT COUNT(*) FROM offline_download_issues WHERE entity = ?"),
                                    {QString::fromLatin1(entity)})
                              .toLongLong();
    if (issueCount)
        *issueCount = issues;
    if (issues > 0 && !issueCount) {
        std::printf("  (%lld issues for %s, e.g. %s)\n", static_cast<long long>(issues), entity,
                    qPrintable(db.scalar(QStringLiteral("SELECT message FROM offline_download_issues WHERE entity = ?"),
                                         {QString::fromLatin1(entity)})
                                   .toString()));
    }
    figures.perItem = total / double(downloadPage.at("items").size());
    figures.cpuPerItem = (threadCpuMillis() - cpuStart) / double(downloadPage.at("items").size());
    // The first batch's turn of the window's thread also holds the page handed over.
    figures.longestBatch = std::max(double(longest), figures.firstBatch);
    return figures;
}

Rows lastRows(Database &db, const QString &table, int count, const QString &where = QStringLiteral("1"))
{
    return db.rawQuery(QStringLiteral("SELECT * FROM %1 WHERE %2 ORDER BY id DESC LIMIT %3")
                           .arg(SqlReader::quoteIdentifier(table), where)
                           .arg(count));
}

void report(const char *name, const Figures &figures)
{
    std::printf("%-34s %8.3f ms/item   longest batch %6.1f ms   first batch %6.1f ms (%lld items, first "
                "%5.1f ms, after items %5.1f ms, own %3.0f ms)   cpu %6.3f ms/item\n",
                name, figures.perItem, figures.longestBatch, figures.firstBatch,
                static_cast<long long>(figures.firstItems), figures.firstItem, figures.firstAfter, figures.firstOwn,
                figures.cpuPerItem);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // One stream alone, for a profile of it.
    QByteArray only;
    // Which pages of each stream, in their order: a session whose first
    // page of a stream is its changed rows starts from those.
    QByteArray pages = "new,changed,unchanged";
    int checkpointPages = 1000;
    for (int i = 1; i + 1 < argc; ++i) {
        if (QByteArray(argv[i]) == "--only")
            only = argv[i + 1];
        if (QByteArray(argv[i]) == "--perf-control")
            g_perfControl = argv[i + 1];
        if (QByteArray(argv[i]) == "--statements")
            g_statements = std::max(0, QByteArray(argv[i + 1]).toInt());
        if (QByteArray(argv[i]) == "--pages")
            pages = argv[i + 1];
        if (QByteArray(argv[i]) == "--checkpoint-pages")
            checkpointPages = std::max(1, QByteArray(argv[i + 1]).toInt());
    }
    const auto timed = [&only](const char *entity) { return only.isEmpty() || only.split(',').contains(entity); };
    const auto applied = [&pages](const char *kind) { return pages.split(',').contains(kind); };
    auto copy = copyBenchDataSet(argc, argv, QStringLiteral("bench_download_apply"));
    if (!copy)
        return 1;
    auto db = Database::open(DatabaseHelper::databaseFilePath());
    SchemaOpenPass::ensureSchemaOnOpen(*db);
    // Journal and flush as the program runs its live file.
    db->writeOutsideTransaction([](AutoCommitWrites &writes) {
        writes.scalar(QStringLiteral("PRAGMA journal_mode = WAL"));
        writes.execute(QStringLiteral("PRAGMA synchronous = FULL"));
    });
    // And, as the program's live connection, leaves copying the log into
    // the file to a thread of its own.
    db->checkpointInBackground(checkpointPages);
    // Every row of the four streams synced under its own id: the data set
    // keeps no outbox, and a changed row applies only over a proven mapping.
    db->transaction([](Transaction &txn) {
        for (const auto &[entity, table] : {std::pair{"customer", "customers"}, std::pair{"product", "products"},
                                            std::pair{"sale", "bills"}, std::pair{"payment", "customer_payments"}}) {
            txn.execute(
                QStringLiteral("INSERT OR REPLACE INTO offline_sync_queue (entity, local_id, status, server_id, "
                               "server_version, baseline) SELECT ?, id, 'synced', id, 'bench', 0 FROM %1")
                    .arg(QString::fromLatin1(table)),
                {QString::fromLatin1(entity)});
        }
        txn.execute(QStringLiteral("UPDATE offline_sync_queue SET status = 'synced', server_id = local_id, "
                                   "server_version = 'bench', baseline = 0, inflight = NULL"));
    });
    // The cycle binds the download to its users in a transaction of its own
    // before the first page, which settles the kept figures as every writer
    // does (the session's first settle checks their schema).
    std::printf("binding the download's users (the cycle's step before its pages) %.1f ms\n",
                benchMillis([&] { OfflineDownloadStore(*db).bindUser(1, 1); }));
    // Existing rows, read before any download adds its own.
    const Rows customers = lastRows(*db, QStringLiteral("customers"), kPage);
    const Rows productRows = lastRows(*db, QStringLiteral("products"), kPage);
    const Rows billRows = lastRows(*db, QStringLiteral("bills"), kPage);
    // Receipts of ordinary bills and on account: these apply. Receipts of
    // E-Sevai counter bills (pseudo bill ids) wait for the bill's proven
    // mapping, which this set has none of; they are timed apart.
    const QString counterReceipt = QStringLiteral("bill_id BETWEEN -1999999999 AND -1000000001");
    const Rows paymentRows = lastRows(*db, QStringLiteral("customer_payments"), kPage,
                                      QStringLiteral("NOT COALESCE(%1, 0)").arg(counterReceipt));
    const Rows refusedRows = lastRows(*db, QStringLiteral("customer_payments"), kPage, counterReceipt);
    const Rows products = productRows.mid(0, 4);
    const qint64 customer = customers.first().value(QStringLiteral("id")).toLongLong();

    Json fresh = Json::array(), changed = Json::array();
    // Customers.
    if (timed("customer")) {
        for (int i = 0; i < kPage; ++i) {
            fresh.push_back(downloadItem(
                kNewServerIds + i,
                Json{{"name", "Bench new " + std::to_string(i)}, {"mobile", "60" + std::to_string(10000000 + i)}}, 1));
        }
        for (const Row &row : customers) {
            Json data = rowJson(row);
            data["name"] = data["name"].get<std::string>() + " (server)";
            changed.push_back(downloadItem(row.value(QStringLiteral("id")).toLongLong(), data, 1));
        }
        if (applied("new"))
            report("customers new", run(*db, "customer", page("customer", fresh)));
        if (applied("changed"))
            report("customers changed", run(*db, "customer", page("customer", changed)));
        if (applied("unchanged"))
            report("customers unchanged", run(*db, "customer", page("customer", changed)));
    }

    // Products.
    if (timed("product")) {
        fresh = Json::array();
        changed = Json::array();
        for (int i = 0; i < kPage; ++i) {
            fresh.push_back(downloadItem(kNewServerIds + i,
                                         Json{{"name", "Bench product " + std::to_string(i)},
                                              {"sku", "BENCH-" + std::to_string(i)},
                                              {"barcode", "BENCH-BC-" + std::to_string(i)},
                                              {"stock", 5}},
                                         1));
        }
        for (const Row &row : productRows) {
            Json data = rowJson(row);
            data["sale_price"] = row.value(QStringLiteral("sale_price")).toDouble() + 1;
            changed.push_back(downloadItem(row.value(QStringLiteral("id")).toLongLong(), data, 1));
        }
        if (applied("new"))
            report("products new", run(*db, "product", page("product", fresh)));
        if (applied("changed"))
            report("products changed", run(*db, "product", page("product", changed)));
        if (applied("unchanged"))
            report("products unchanged", run(*db, "product", page("product", changed)));
    }

    // Four-line sales.
    const auto lines = [&](qint64 firstLineId) {
        Json out = Json::array();
        for (int l = 0; l < 4; ++l) {
            out.push_back(Json{{"id", firstLineId + l},
                               {"product_id", products.at(l).value(QStringLiteral("id")).toLongLong()},
                               {"product_name", "Line " + std::to_string(l)},
                               {"quantity", 1 + l},
                               {"rate", 100.0},
                               {"total", 100.0 * (1 + l)}});
        }
        return out;
    };
    if (timed("sale")) {
        fresh = Json::array();
        changed = Json::array();
        for (int i = 0; i < kPage; ++i) {
            fresh.push_back(downloadItem(kNewServerIds + i,
                                         Json{{"bill_number", "BENCH-S-" + std::to_string(i)},
                                              {"bill_type", "GST"},
                                              {"bill_date", "2026-05-01"},
                                              {"customer_id", customer},
                                              {"grand_total", 1000},
                                              {"bill_items", lines(kNewServerIds * 4 + i * 4)}},
                                         1));
        }
        for (const Row &row : billRows) {
            Json data = rowJson(row);
            data["bill_items"] = lines(kNewServerIds * 8 + row.value(QStringLiteral("id")).toLongLong() * 4);
            changed.push_back(downloadItem(row.value(QStringLiteral("id")).toLongLong(), data, 1));
        }
        if (applied("new"))
            report("sales (4 lines) new", run(*db, "sale", page("sale", fresh)));
        if (applied("changed"))
            report("sales (4 lines) changed", run(*db, "sale", page("sale", changed)));
        if (applied("unchanged"))
            report("sales (4 lines) unchanged", run(*db, "sale", page("sale", changed)));
    }

    // Customer payments.
    if (timed("payment")) {
        fresh = Json::array();
        changed = Json::array();
        for (int i = 0; i < kPage; ++i) {
            fresh.push_back(downloadItem(kNewServerIds + i,
                                         Json{{"receipt_number", "BENCH-R-" + std::to_string(i)},
                                              {"customer_id", customer},
                                              {"payment_date", "2026-05-01"},
                                              {"amount", 250.0}},
                                         1));
        }
        for (const Row &row : paymentRows) {
            Json data = rowJson(row);
            data["notes"] = "server note";
            changed.push_back(downloadItem(row.value(QStringLiteral("id")).toLongLong(), data, 1));
        }
        if (applied("new"))
            report("payments new", run(*db, "payment", page("payment", fresh)));
        if (applied("changed"))
            report("payments changed", run(*db, "payment", page("payment", changed)));
        if (applied("unchanged"))
            report("payments unchanged", run(*db, "payment", page("payment", changed)));
        if (!refusedRows.isEmpty()) {
            Json refused = Json::array();
            for (const Row &row : refusedRows) {
                Json data = rowJson(row);
                data["notes"] = "server note";
                refused.push_back(downloadItem(row.value(QStringLiteral("id")).toLongLong(), data, 1));
            }
            qint64 issues = 0;
            const Figures figures = run(*db, "payment", page("payment", refused), &issues);
            std::printf("(refusals apart: %lld E-Sevai counter receipts, %lld recorded as issues)\n",
                        static_cast<long long>(refusedRows.size()), static_cast<long long>(issues));
            report("payments refused (E-Sevai mapping)", figures);
        }
    }
    db.reset();
    return 0;
}
