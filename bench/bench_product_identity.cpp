// Measures product identity work on a private copy of the five-year data set
// (the shared file is never changed): a merge request of two quiet duplicates
// and of a pair kept for review, a rename, and pages of 100 server product
// aliases (new, then the same page again). The outbox is first marked synced,
// as on a device that has uploaded its work, so the quiet checks pass and
// each operation runs to its end.
//
// Usage: bench_product_identity [folder] [--runs N]
#include "bench_data_copy.h"

#include "database/database_helper.h"
#include "database/products/product_consolidation_store.h"
#include "database/products/product_identity_download_store.h"
#include "database/products/product_merge_store.h"
#include "database/products/product_name_store.h"
#include "database/schema/product_identity_indexes.h"
#include "database/schema/product_record_schema.h"
#include "database/sqlite/database.h"
#include "models/users/actor.h"
#include "utils/erp_error.h"

#include <cstdio>
#include <nlohmann/json.hpp>
#include <vector>

using namespace erp;

namespace {

constexpr qint64 kServerOffset = 500000;
const QString kEndpoint = QStringLiteral("https://erp.example.test");

QList<qint64> idsOf(const Rows &rows)
{
    QList<qint64> ids;
    for (const Row &row : rows)
        ids << row.value(QStringLiteral("id")).toLongLong();
    return ids;
}

int run(int argc, char **argv)
{
    const int runs = benchRuns(argc, argv, 20);
    const std::unique_ptr<QTemporaryDir> copy = copyBenchDataSet(argc, argv, QStringLiteral("bench-product-identity"));
    if (!copy)
        return 1;
    // The schema and indexes this work adds, once per file, on their own;
    // then the program's open, which finds them in place.
    std::vector<double> firstSchema;
    {
        auto file = Database::open(DatabaseHelper::databaseFilePath());
        firstSchema.push_back(benchMillis([&] {
            file->transaction([](Transaction &txn) {
                ProductRecordSchema::ensureConsolidation(txn);
                ProductIdentityIndexes::ensure(txn);
            });
        }));
    }
    benchReport("consolidation schema and indexes (first)", firstSchema);
    std::vector<double> openPass;
    openPass.push_back(benchMillis([] { DatabaseHelper::instance().database(); }));
    benchReport("program open afterwards", openPass);
    Database &db = DatabaseHelper::instance().database();

    const int pages = std::max(1, runs / 4);
    const int aliasCount = 100 * pages;
    // Products without serials or returns, in id order: merge pairs, rename targets,
    // alias sources, alias targets.
    const QList<qint64> quiet =
        idsOf(db.rawQuery(QStringLiteral("SELECT id FROM products p WHERE NOT EXISTS (SELECT 1 FROM product_serials s "
                                         "WHERE s.product_id = p.id) AND NOT EXISTS (SELECT 1 FROM "
                                         "document_return_lines r WHERE r.product_id = p.id) ORDER BY id LIMIT ?"),
                          {4 * runs + runs + 2 * aliasCount}));
    if (quiet.size() < 4 * runs + runs + 2 * aliasCount) {
        std::fprintf(stderr, "Not enough products without serials or returns.\n");
        return 1;
    }
    const QList<qint64> mergePairs = quiet.mid(0, 2 * runs);
    const QList<qint64> reviewPairs = quiet.mid(2 * runs, 2 * runs);
    const QList<qint64> renamed = quiet.mid(4 * runs, runs);
    const QList<qint64> sources = quiet.mid(5 * runs, aliasCount);
    const QList<qint64> targets = quiet.mid(5 * runs + aliasCount, aliasCount);

    // Untimed: the device has uploaded everything; the chosen products hold
    // no stock; all but the merge pairs are known to the server.
    db.transaction([&](Transaction &txn) {
        for (const qint64 id : mergePairs + reviewPairs + sources)
            txn.rawUpdate(QStringLiteral("UPDATE products SET stock = 0 WHERE id = ?"), {id});
        txn.rawUpdate(QStringLiteral("UPDATE offline_sync_queue SET status = 'synced'"));
        txn.rawUpdate(QStringLiteral("UPDATE offline_sync_queue SET server_id = local_id + ? WHERE entity = 'product'"),
                      {kServerOffset});
        for (const qint64 id : mergePairs)
            txn.rawUpdate(QStringLiteral("UPDATE offline_sync_queue SET server_id = NULL WHERE entity = 'product' "
                                         "AND local_id = ?"),
                          {id});
        txn.rawUpdate(QStringLiteral("UPDATE offline_sync_meta SET endpoint = ?, download_user = 7, "
                                     "download_local_user = 1"),
                      {kEndpoint});
    });
    // The setup rewrote the whole outbox; fold that into the file first, as
    // a device that synced long ago has no such write-ahead log.
    db.writeOutsideTransaction(
        [](AutoCommitWrites &writes) { writes.scalar(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")); });
    const QString deviceId = db.scalar(QStringLiteral("SELECT device_id FROM offline_sync_meta")).toString();

    Actor actor;
    actor.userId = 1;
    actor.username = QStringLiteral("admin");

    std::vector<double> merged, review, rename;
    int unexpected = 0;
    for (int i = 0; i < runs; ++i) {
        QString status;
        merged.push_back(benchMillis([&] {
            try {
                status = ProductMergeStore::request(db, actor, mergePairs.at(2 * i + 1), mergePairs.at(2 * i));
            } catch (const ErpError &failure) {
                std::fprintf(stderr, "merge %lld into %lld: %s\n", static_cast<long long>(mergePairs.at(2 * i + 1)),
                             static_cast<long long>(mergePairs.at(2 * i)), failure.what());
            }
        }));
        unexpected += status != ProductMergeStore::merged();
        review.push_back(benchMillis(
            [&] { status = ProductMergeStore::request(db, actor, reviewPairs.at(2 * i + 1), reviewPairs.at(2 * i)); }));
        unexpected += status != ProductMergeStore::review();
        const qint64 id = renamed.at(i);
        const QString name = db.scalar(QStringLiteral("SELECT name FROM products WHERE id = ?"), {id}).toString();
        rename.push_back(
            benchMillis([&] { ProductNameStore::rename(db, actor, name, id, name + QStringLiteral(" (renamed)")); }));
    }
    benchReport("merge request, quiet duplicates (MERGED)", merged);
    benchReport("merge request, kept for review (REVIEW)", review);
    benchReport("rename", rename);

    std::vector<double> newPages, repeatedPages;
    for (int p = 0; p < pages; ++p) {
        nlohmann::ordered_json aliases = nlohmann::ordered_json::array();
        for (int i = 100 * p; i < 100 * (p + 1); ++i) {
            aliases.push_back({{"source_product_id", sources.at(i) + kServerOffset},
                               {"canonical_product_id", targets.at(i) + kServerOffset},
                               {"reconciliation_key", "server-rec-" + std::to_string(i)},
                               {"proof", std::string(64, 'a')},
                               {"evidence_hash", std::string(64, 'b')}});
        }
        const nlohmann::ordered_json page{
            {"protocol", 1}, {"server_user_id", 7}, {"device_id", deviceId.toStdString()}, {"aliases", aliases}};
        newPages.push_back(benchMillis([&] { ProductIdentityDownloadStore::apply(db, page, kEndpoint, 1, 7); }));
        repeatedPages.push_back(benchMillis([&] { ProductIdentityDownloadStore::apply(db, page, kEndpoint, 1, 7); }));
    }
    benchReport("page of 100 new server aliases", newPages);
    benchReport("the same page again", repeatedPages);

    const qint64 applied = db.scalar(QStringLiteral("SELECT COUNT(*) FROM product_identity_aliases")).toLongLong();
    const qint64 issues =
        db.scalar(
              QStringLiteral("SELECT COUNT(*) FROM offline_download_issues WHERE message LIKE 'Product identity:%'"))
            .toLongLong();
    std::printf("aliases %lld (expected %d), identity issues %lld, unexpected merge answers %d\n",
                static_cast<long long>(applied), aliasCount + runs, static_cast<long long>(issues), unexpected);
    DatabaseHelper::instance().closeDatabase();
    return applied == aliasCount + runs && issues == 0 && unexpected == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // A failure must still end the scope of the copy, which removes it.
    try {
        return run(argc, argv);
    } catch (const std::exception &failure) {
        std::fprintf(stderr, "%s\n", failure.what());
        return 1;
    }
}
