// Measures the E-Sevai bill download and upload data on a private copy of
// the five-year data set (with 20,000 counter bills added when the set has
// none): pages of 100 new server bills (ms per bill), the same pages again
// (unchanged), and the upload data of one bill.
//
// Usage: bench_esavai [folder] [--runs N]
#include "bench_common.h"
#include "bench_data_copy.h"
#include "bench_esavai_data.h"
#include "bench_preamble.h"

#include "database/database_helper.h"
#include "database/esavai/esavai_download_store.h"
#include "database/esavai/esavai_upload_store.h"
#include "database/sqlite/transaction.h"

#include <QCoreApplication>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <vector>

using namespace erp;
using Json = nlohmann::ordered_json;

namespace {

const QString kAddress = QStringLiteral("https://erp.example.in/");

// Builds one page of 100 bills whose server ids run on from firstServerId, so the caller must step
// that by at least 100 to get bills the copy does not hold yet.
Json pageOf(const std::string &device, qint64 firstServerId, const QString &day)
{
    Json items = Json::array();
    for (qint64 id = firstServerId; id < firstServerId + 100; ++id) {
        // Even ids get a customer, odd ids a null one. For id 1000002, 1000002 % 500 + 1 gives
        // customer 3, so the numbers stay within the 1-500 that main marks as synced.
        const bool known = id % 2 == 0;
        Json data{
            {"id", id},
            {"bill_number", QStringLiteral("SRV-%1").arg(id).toStdString()},
            {"bill_type", "ESAVAI"},
            {"branch", "Kelvanur"},
            {"customer_id", known ? Json(id % 500 + 1) : Json(nullptr)},
            {"customer_name", ""},
            {"customer_mobile", ""},
            {"bill_date", day.toStdString()},
            {"subtotal", 60.0},
            {"cash_use", 0.0},
            {"cash_in", 60.0},
            {"service_income", 60.0},
            {"grand_total", 60.0 + double(id % 7)},
            {"received_amount", 60.0},
            {"balance_amount", 0.0},
            {"payment_mode", "Cash"},
            {"payment_status", "PAID"},
            {"remarks", ""},
            {"bill_status", "ACTIVE"},
            {"items",
             Json::array(
                 {Json{{"bill_id", id}, {"item_name", "Patta"}, {"quantity", 1}, {"unit_price", 30.0}, {"total", 30.0}},
                  Json{{"bill_id", id},
                       {"item_name", "Scan"},
                       {"quantity", 1},
                       {"unit_price", 30.0},
                       {"total", 30.0}}})}};
        items.push_back(Json{{"server_id", id},
                             {"version", std::string(64, 'b')},
                             {"content_hash", std::string(64, 'c')},
                             {"proof", std::string(64, 'a')},
                             {"data", data}});
    }
    // The user 70 is main's download_user and the last argument of apply, and device is read from
    // the copy itself, so the page is addressed to this very installation.
    return Json{{"protocol", 1},  {"entity", "esavai"}, {"server_user_id", 70}, {"device_id", device},
                {"items", items}, {"next_id", 0},       {"upper_id", 0},        {"complete", false}};
}

} // namespace

int main(int argc, char **argv)
{
    BenchPreamble<QCoreApplication> bench(argc, argv, 5, QStringLiteral("bench-esavai"));
    if (!bench.ready())
        return 1;
    const int runs = bench.runs;
    Database &db = DatabaseHelper::instance().database();
    if (!bench::hasEsavaiData(db))
        bench::addEsavaiData(db);
    // The sync state must be in place before the first apply: the endpoint, server user 70 and
    // local user 1 are the same values that are passed to apply below.
    db.transaction([](Transaction &txn) {
        txn.execute(QStringLiteral("UPDATE offline_sync_meta SET endpoint = ?, download_user = 70, "
                                   "download_local_user = 1 WHERE id = 1"),
                    {kAddress});
        // The first 500 customers are known to the server under ids 1-500.
        txn.execute(QStringLiteral("UPDATE offline_sync_queue SET status = 'synced', server_id = local_id "
                                   "WHERE entity = 'customer' AND local_id <= 500"));
    });
    const std::string device =
        db.scalar(QStringLiteral("SELECT device_id FROM offline_sync_meta WHERE id = 1")).toString().toStdString();

    std::vector<double> fresh;
    std::vector<double> again;
    for (int run = 0; run < runs; ++run) {
        // Run 0 takes ids 1000000 to 1000099 and run 1 starts at 1000100, so no two runs share a
        // bill. The day is run % 28 + 1 padded to two digits, which stays a real December date
        // however many runs are asked for.
        const Json page = pageOf(device, 1000000 + run * 100,
                                 QStringLiteral("2026-12-%1").arg(run % 28 + 1, 2, 10, QLatin1Char('0')));
        fresh.push_back(benchMillis([&] { EsavaiDownloadStore::apply(db, page, {}, kAddress, 1, 70); }) / 100.0);
        // Takes the page just applied a second time, which makes it the unchanged case; dividing
        // by 100 turns the time of a page into that of a bill.
        again.push_back(benchMillis([&] { EsavaiDownloadStore::apply(db, page, {}, kAddress, 1, 70); }) / 100.0);
    }
    const qint64 issues =
        db.scalar(QStringLiteral("SELECT COUNT(*) FROM offline_download_issues WHERE entity = 'esavai'")).toLongLong();
    benchReport("page of 100 new server bills, ms per bill", fresh);
    benchReport("the same page again, ms per bill", again);
    std::printf("  download issues recorded: %lld\n", qlonglong(issues));

    std::vector<double> contents;
    for (int run = 0; run < runs * 20; ++run) {
        // Moves through the bills in strides of 997 and wraps, giving 2 to 19999. The lambda
        // lowers an odd number by one, so run 1 gives 999 and reads bill 998. Even numbers are the
        // bills addEsavaiData gives a customer and a receipt, where row ids follow its counter.
        const qint64 bill = 2 + (qint64(run) * 997) % (bench::kEsavaiBills - 2);
        contents.push_back(benchMillis(
            [&] { db.transaction([bill](Transaction &txn) { EsavaiUploadStore::contents(txn, bill - bill % 2); }); }));
    }
    benchReport("upload data of one bill (contents)", contents);
    DatabaseHelper::instance().closeDatabase();
    return 0;
}
