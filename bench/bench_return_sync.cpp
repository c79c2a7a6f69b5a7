// Measures return sync on the five-year data set with its 5,000 returns:
// freezing a return note's upload request and binding its receipt, the same
// for a credit allocation, and importing one return note and one credit
// allocation of another device. Works on its own copy of the data set.
//
// Usage: bench_return_sync [folder] [--runs N]
#include "bench_common.h"
#include "bench_data_copy.h"
#include "bench_preamble.h"
#include "bench_return_data.h"

#include "database/sync/offline_document_item_store.h"
#include "database/sync/return_credit_sync_store.h"
#include "database/sync/return_download_store.h"
#include "database/sync/return_sync_store.h"

#include <nlohmann/json.hpp>

#include <vector>

using namespace erp;
using json = nlohmann::ordered_json;

namespace {

// The address and the two users below go into offline_sync_meta and into each prepare, acknowledge
// and import call in main, so the calls match the account the database says it is bound to. Change
// them here, not at one of the places that use them.
const QString kAddress = QStringLiteral("https://bench.example.test/");
constexpr qint64 kServerUser = 7;
constexpr qint64 kLocalUser = 1;
// Turns a local id into its server id by addition: local bill 64 is 100064 on the server.
// markKnown records this sum and otherDeviceNote sends it, so both must keep using the same
// offset.
constexpr qint64 kServerOffset = 100000;
const QString kProof = QString(64, QLatin1Char('a'));
const QString kVersion = QString(64, QLatin1Char('c'));

// The row as the server knows it: synced under kServerOffset + its id, the
// bill's lines paired with server lines of their own ids.
void markKnown(Database &db, const QString &entity, qint64 localId)
{
    // The queue row and the line pairs belong to one transaction, so a bill is not left marked as
    // synced with half of its lines paired.
    db.transaction([&](Transaction &txn) {
        // main marks the source bill twice, so an existing row has to be rewritten rather than
        // rejected: the conflict branch replaces its server id, version and proof and empties
        // inflight.
        txn.rawUpdate(QStringLiteral("INSERT INTO offline_sync_queue (entity, local_id, status, server_id, "
                                     "server_version, download_proof) VALUES (?, ?, 'synced', ?, ?, ?) "
                                     "ON CONFLICT(entity, local_id) DO UPDATE SET status = 'synced', inflight = NULL, "
                                     "server_id = excluded.server_id, server_version = excluded.server_version, "
                                     "download_proof = excluded.download_proof"),
                      {entity, localId, kServerOffset + localId, kVersion, kProof});
        // A customer has no lines to pair, so its queue row is enough.
        if (entity != QStringLiteral("sale"))
            return;
        // The old pairs go first, so that marking a bill again starts from an empty set.
        OfflineDocumentItemStore::clear(txn, entity, localId);
        for (const Row &line :
             txn.rawQuery(QStringLiteral("SELECT id FROM bill_items WHERE bill_id = ? ORDER BY id"), {localId})) {
            const qint64 lineId = RowValue::integer(line, QStringLiteral("id"));
            OfflineDocumentItemStore::remember(txn, entity, lineId, kServerOffset + lineId, localId,
                                               kServerOffset + localId, kProof, kVersion);
        }
    });
}

// Sweeps the whole queue but gives out no server ids or versions. That is why main calls markKnown
// for its two bills after this and not before.
void settleOutbox(Database &db)
{
    db.transaction([](Transaction &txn) {
        txn.rawUpdate(QStringLiteral("UPDATE offline_sync_queue SET status = 'synced', inflight = NULL WHERE status "
                                     "<> 'synced'"));
    });
}

// Answers as the server would, from the request alone: the expected amounts come back as the
// booked ones and the device, key, kind and source are echoed, so the receipt agrees with the
// request by construction. The request must come from prepare, since at() throws when a key is
// absent.
json receiptOf(const json &request, qint64 serverId)
{
    json items = json::array();
    for (const json &line : request.at("items")) {
        items.push_back({{"source_item_id", line.at("item_server_id")},
                         {"quantity", line.at("quantity")},
                         {"total_paise", line.at("expected_total_paise")},
                         {"taxable_paise", line.at("expected_taxable_paise")},
                         {"cgst_paise", line.at("expected_cgst_paise")},
                         {"sgst_paise", line.at("expected_sgst_paise")},
                         {"igst_paise", line.at("expected_igst_paise")},
                         {"cost_basis", "unknown"}});
    }
    return {{"server_return_id", serverId},         {"receipt_version", std::string(64, 'd')},
            {"device_id", request.at("device_id")}, {"request_key", request.at("request_key")},
            {"kind", request.at("kind")},           {"source_server_id", request.at("source_server_id")},
            {"amounts", request.at("expected")},    {"note", {{"items", items}}}};
}

// Another device's note of one unit of the bill's first line, all credit.
json otherDeviceNote(Database &db, qint64 serverId, qint64 billId)
{
    // Both first() calls need a row, so the bill must exist and have at least one line.
    const Row line =
        db.rawQuery(QStringLiteral("SELECT * FROM bill_items WHERE bill_id = ? ORDER BY id LIMIT 1"), {billId}).first();
    const Row bill = db.rawQuery(QStringLiteral("SELECT * FROM bills WHERE id = ?"), {billId}).first();
    // The price of one unit in paise. A line of 2360.00 for 2 units gives 1180.00, so 118000. The
    // inner max keeps a quantity below 1 from dividing by zero or raising the price, and the outer
    // one makes a line with total 0 worth 1 paisa.
    const qint64 total =
        std::max<qint64>(1, Money::toPaise(RowValue::real(line, QStringLiteral("total")) /
                                           std::max(1.0, RowValue::real(line, QStringLiteral("quantity")))));
    // The total splits into due reduction, credit and refund, and here the credit takes it whole:
    // 118000 = 0 + 118000 + 0.
    const json amounts{
        {"total_paise", total}, {"due_reduction_paise", 0}, {"credit_paise", total}, {"refund_paise", 0}};
    // Bill, customer and line are named by their server ids, so markKnown must have run for the
    // bill and its customer before the note is imported. The item puts the full total in
    // taxable_paise with zero taxes, which keeps its parts equal to its total.
    json note{{"id", serverId},
              {"kind", "sale"},
              {"source_id", kServerOffset + billId},
              {"party_id", kServerOffset + RowValue::integer(bill, QStringLiteral("customer_id"))},
              {"branch", RowValue::text(bill, QStringLiteral("branch")).toStdString()},
              {"source_number", "B"},
              {"return_date", "2027-01-02"},
              {"financial_year", "2026-27"},
              {"reason", "Faulty"},
              {"settlement", "credit"},
              {"payment_mode", "Cash"},
              {"reference", ""},
              {"items", json::array({{{"source_item_id", kServerOffset + RowValue::integer(line, QStringLiteral("id"))},
                                      {"serial_ids", json::array()},
                                      {"quantity", 1},
                                      {"total_paise", total},
                                      {"taxable_paise", total},
                                      {"cgst_paise", 0},
                                      {"sgst_paise", 0},
                                      {"igst_paise", 0},
                                      {"cost_basis", "unknown"}}})}};
    // The note repeats the four amounts as fields of its own. Copying them from the same object
    // keeps the note and the "amounts" beside it from drifting apart.
    for (const auto &[key, value] : amounts.items())
        note[key] = value;
    return {{"server_return_id", serverId},
            {"kind", "sale"},
            {"receipt_version", std::string(64, '1')},
            {"device_id", std::string(48, 'b')},
            {"request_key", QStringLiteral("other-%1").arg(serverId).toStdString()},
            {"source_server_id", kServerOffset + billId},
            {"amounts", amounts},
            {"note", note}};
}

} // namespace

// Each pair of bills makes one round trip: a local note and its credit go out, then a foreign note
// and credit come in on the second bill. Posting, marking and building receipts stay outside
// benchMillis, so the times cover the sync stores alone.
int main(int argc, char **argv)
{
    BenchPreamble<QCoreApplication> bench(argc, argv, 20, QStringLiteral("bench-return-sync"));
    if (!bench.ready())
        return 1;
    const int runs = bench.runs;
    Database &db = DatabaseHelper::instance().database();
    // Called here as well because addReturnData returns at once, before its own call, when the
    // copy already holds returns.
    bench::ensureBillLookupIndexes(db);
    bench::addReturnData(db);
    // The statement binds the server user before the local user, while the store calls below take
    // the local user first. Both are plain integers, so a swap would still compile.
    db.transaction([](Transaction &txn) {
        txn.rawUpdate(QStringLiteral("UPDATE offline_sync_meta SET endpoint = ?, download_user = ?, "
                                     "download_local_user = ? WHERE id = 1"),
                      {kAddress, kServerUser, kLocalUser});
    });
    std::printf(
        "returns in the data set: %lld\n",
        static_cast<long long>(db.scalar(QStringLiteral("SELECT COUNT(*) FROM document_returns")).toLongLong()));

    // Pairs of bills of one customer without returns or sold serials: the
    // first gets a local note, the second the note's credit and then
    // another device's note and credit.
    const Rows pairs = db.rawQuery(
        QStringLiteral("SELECT b.id AS source, b.customer_id AS customer, (SELECT MIN(t.id) FROM bills t WHERE "
                       "t.customer_id = b.customer_id AND t.id > b.id AND t.branch = b.branch AND t.bill_status = "
                       "'ACTIVE' AND t.id NOT IN (SELECT source_id FROM document_returns WHERE kind = 'sale') AND "
                       "t.id NOT IN (SELECT target_id FROM return_credit_allocations)) AS target FROM bills b WHERE "
                       "b.bill_status = 'ACTIVE' AND COALESCE(b.service_job_card_id, 0) = 0 AND b.id % 53 = 11 AND "
                       "b.customer_id IS NOT NULL AND b.id NOT IN "
                       "(SELECT source_id FROM document_returns WHERE kind = 'sale') AND NOT EXISTS (SELECT 1 FROM "
                       "product_serials s WHERE s.sale_bill_id = b.id) ORDER BY b.id LIMIT ?"),
        {runs * 3});
    std::vector<double> prepare, acknowledge, creditPrepare, creditAcknowledge, noteImport, creditImport;
    // Raised before each use, so the first receipt gets 900001. These ids stay clear of the offset
    // ids while local ids are below 800001.
    qint64 serverIds = 900000;
    int used = 0;
    for (const Row &pair : pairs) {
        // The query fetches three times as many candidates as runs, 60 for 20 runs, because some
        // have no later bill to take the credit and others are refused a return. Both kinds are
        // passed over without using up a run.
        if (used >= runs || pair.value(QStringLiteral("target")).isNull())
            continue;
        const qint64 source = RowValue::integer(pair, QStringLiteral("source"));
        const qint64 target = RowValue::integer(pair, QStringLiteral("target"));
        // The customer and the bill need server ids before a note that refers to them can be
        // uploaded.
        markKnown(db, QStringLiteral("customer"), RowValue::integer(pair, QStringLiteral("customer")));
        markKnown(db, QStringLiteral("sale"), source);
        qint64 note = 0;
        // A refusal moves on to the next candidate before used is raised. Other exceptions are not
        // caught here and end the bench.
        try {
            note = bench::postSaleReturn(db, source, QStringLiteral("bench-sync-return"));
        } catch (const ErpError &error) {
            std::printf("bill %lld takes no return: %s\n", static_cast<long long>(source), error.what());
            continue;
        }
        ++used;
        // The sweep clears what the post left waiting, then both bills get their server ids,
        // versions and line pairs afresh, whatever the post did to the source's row.
        settleOutbox(db);
        markKnown(db, QStringLiteral("sale"), source);
        markKnown(db, QStringLiteral("sale"), target);

        // Declared outside the timed call because the receipt is built from it, and acknowledge
        // must answer the very request that prepare froze.
        json request;
        ReturnSyncStore returns(db);
        prepare.push_back(benchMillis([&] { request = returns.prepare(note, kAddress, kLocalUser, kServerUser); }));
        const json receipt = receiptOf(request, ++serverIds);
        acknowledge.push_back(
            benchMillis([&] { returns.acknowledge(note, receipt, kAddress, kLocalUser, kServerUser); }));

        // Asked after the note's acknowledge, so the credit draws on a note that already has its
        // receipt. A note with nothing left to give adds no credit times.
        const qint64 available = ReturnCreditStore(db).availablePaise(note);
        if (available > 0) {
            // Written straight into the table instead of through ReturnCreditStore::apply, with
            // the party and branch copied from the note so that they match it. The amount is 100
            // paise or what is left, if less.
            const qint64 allocation = db.transaction([&](Transaction &txn) {
                return txn.rawInsert(
                    QStringLiteral("INSERT INTO return_credit_allocations (request_key, request_body, return_id, kind, "
                                   "target_id, party_id, branch, amount_paise, allocation_date, actor_id) SELECT ?, "
                                   "'{}', id, 'sale', ?, party_id, branch, ?, '2027-01-03', ? FROM document_returns "
                                   "WHERE id = ?"),
                    {QStringLiteral("bench-sync-credit-%1").arg(note), target, std::min<qint64>(available, 100),
                     kLocalUser, note});
            });
            ReturnCreditSyncStore credits(db);
            json creditRequest;
            creditPrepare.push_back(
                benchMillis([&] { creditRequest = credits.prepare(allocation, kAddress, kLocalUser, kServerUser); }));
            // The receipt is the request without its protocol field, plus the server's id, version
            // and the due that remains: an expected due of 50000 less 100 leaves 49900.
            json creditReceipt = creditRequest;
            creditReceipt.erase("protocol");
            creditReceipt["server_allocation_id"] = ++serverIds;
            creditReceipt["receipt_version"] = std::string(64, 'e');
            creditReceipt["remaining_due_paise"] =
                creditRequest.at("expected_due_paise").get<qint64>() - creditRequest.at("amount_paise").get<qint64>();
            creditAcknowledge.push_back(benchMillis(
                [&] { credits.acknowledge(allocation, creditReceipt, kAddress, kLocalUser, kServerUser); }));
        }

        ReturnDownloadStore downloads(db);
        const qint64 serverNote = ++serverIds;
        const json item = otherDeviceNote(db, serverNote, target);
        try {
            // When the import throws, push_back is not reached: a refused note adds no time and
            // its credit is not tried.
            noteImport.push_back(benchMillis([&] { downloads.apply(item, kAddress, kLocalUser, kServerUser); }));
            // One paisa fits even the smallest note otherDeviceNote builds. Braces evaluate from
            // left to right, so request_key already sees the raised id: after note 900003 it reads
            // "other-credit-900004".
            const json credit{{"server_allocation_id", ++serverIds},
                              {"kind", "sale"},
                              {"receipt_version", std::string(64, '2')},
                              {"device_id", std::string(48, 'b')},
                              {"request_key", QStringLiteral("other-credit-%1").arg(serverIds).toStdString()},
                              {"return_server_id", serverNote},
                              {"source_server_id", kServerOffset + target},
                              {"party_id", item.at("note").at("party_id")},
                              {"branch", item.at("note").at("branch")},
                              {"allocation_date", "2027-01-04"},
                              {"amount_paise", 1}};
            creditImport.push_back(
                benchMillis([&] { downloads.applyCredit(credit, kAddress, kLocalUser, kServerUser); }));
        } catch (const ErpError &error) {
            std::printf("import refused: %s\n", error.what());
        }
    }
    benchReport("ReturnSyncStore::prepare", prepare);
    benchReport("ReturnSyncStore::acknowledge", acknowledge);
    // Both credit series grow in the same block, so one check serves for the two.
    if (!creditPrepare.empty()) {
        benchReport("ReturnCreditSyncStore::prepare", creditPrepare);
        benchReport("ReturnCreditSyncStore::acknowledge", creditAcknowledge);
    }
    if (!noteImport.empty())
        benchReport("ReturnDownloadStore::apply (another device's note)", noteImport);
    // Checked apart from the notes, since a note can be imported and its credit then refused.
    if (!creditImport.empty())
        benchReport("ReturnDownloadStore::applyCredit (another device's credit)", creditImport);
    DatabaseHelper::instance().closeDatabase();
    return 0;
}
