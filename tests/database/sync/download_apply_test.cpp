/*
 * Exercises how one downloaded server snapshot at a time is merged into the local SQLite tables,
 * and which record it leaves behind. Most tests build a JSON item, pass it to the fixture's apply
 * and then read back the business row, the queue row, the download map, the issue table and the
 * applying flag. Server ids in the data are resolved to local ids through rows already synced or
 * mapped, so the order in which items are applied matters. A refused item normally ends as an
 * issue row holding a message, while a malformed envelope throws instead. The last test puts
 * several items into one transaction and compares stored customer balances with freshly counted
 * ones.
 */
#include "database/accounts/money_ledger.h"
#include "database/customers/customer_balance_count.h"
#include "database/customers/party_balance_check.h"
#include "database/sqlite/full_scan_counter.h"
#include "database/sync/download_value.h"
#include "database/sync/offline_download_store.h"
#include "download_fixture.h"

namespace erp::test {
namespace {

class DownloadApplyTest : public DownloadFixture {};

// Builds the data part of a customer item without an id, so a test can add one that agrees or
// disagrees with the envelope. The opening balance is 0, which lets the balance test expect sums
// that come from bills alone.
Json customer(const char *name, const char *mobile)
{
    return Json{{"name", name}, {"mobile", mobile}, {"city", "Madurai"}, {"opening_balance", 0}};
}

// Each case breaks one property of an otherwise usable customer item, and the exact message shows
// which check caught it. A refusal must be recorded once and leave neither a customer nor a queue
// row, and the applying flag must be down again afterwards.
TEST_F(DownloadApplyTest, RefusedSnapshotsLeaveOneIssueAndNoRow)
{
    struct Case {
        const char *label;
        QString entity;
        Json item;
        // The id the issue is filed under. It equals the envelope's server id even when that id is
        // itself the reason for the refusal, as in the first case with 0.
        qint64 issueServerId;
        QString message;
    };
    Json upperCase = item(12, customer("Anu", "9000000001"));
    // The length of 64 is right, so it is the upper-case letters that make this version invalid.
    upperCase["version"] = std::string(64, 'A');
    Json shortProof = item(12, customer("Anu", "9000000001"));
    // One character short of 64, with letters that would otherwise pass, to pin the exact length.
    shortProof["proof"] = std::string(63, 'b');
    Json missingHash = item(12, customer("Anu", "9000000001"));
    missingHash.erase("content_hash");
    Json listData = item(12, Json::array());
    // The cases cover the envelope first, then the entity name, then the data. In the "other id"
    // case the envelope says 12 while the data says 13, and the snapshot is refused rather than
    // filed under either id.
    const QList<Case> cases = {
        {"server id 0", QStringLiteral("customer"), item(0, customer("Anu", "9000000001")), 0,
         QStringLiteral("Bad state: Invalid server snapshot proof/version")},
        {"upper-case version", QStringLiteral("customer"), upperCase, 12,
         QStringLiteral("Bad state: Invalid server snapshot proof/version")},
        {"short proof", QStringLiteral("customer"), shortProof, 12,
         QStringLiteral("Bad state: Invalid server snapshot proof/version")},
        {"no content hash", QStringLiteral("customer"), missingHash, 12,
         QStringLiteral("Bad state: Invalid server snapshot proof/version")},
        {"unknown entity", QStringLiteral("widget"), item(12, customer("Anu", "9000000001")), 12,
         QStringLiteral("Bad state: Unknown download entity")},
        {"other id", QStringLiteral("customer"), item(12, Json{{"id", 13}, {"name", "Anu"}, {"mobile", "1"}}), 12,
         QStringLiteral("Bad state: Server snapshot identity differs")},
        {"data not an object", QStringLiteral("customer"), listData, 12,
         QStringLiteral("FormatException: data of customer #12 is not an object.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // Most cases share customer 12, so an issue left from the case before could satisfy the
        // message lookup, and it would also upset the count of exactly one below.
        exec(QStringLiteral("DELETE FROM offline_download_issues"));
        const DownloadItemResult result = apply(c.entity, c.item);
        EXPECT_EQ(result.kind, DownloadItemResult::Kind::Issue);
        EXPECT_EQ(issue(c.entity, c.issueServerId), c.message);
        EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM offline_download_issues")), 1);
        EXPECT_EQ(count(QStringLiteral("customers")), 0);
        EXPECT_EQ(queueCount(), 0);
        EXPECT_EQ(applyingFlag(), 0);
    }
}

// A server id of the wrong JSON kind is an error of the call, not of the item: apply throws
// FormatError and no issue row is written, in contrast to the refusals above.
TEST_F(DownloadApplyTest, NonIntegerServerIdFailsTheCallAndRecordsNothing)
{
    // The number 12.0 is listed on purpose. JSON keeps it as a floating-point value, and the
    // envelope id must be an integer even when the fraction is zero.
    for (const Json &serverId : {Json("12"), Json(12.0), Json(nullptr)}) {
        SCOPED_TRACE(serverId.dump());
        Json downloadItem = item(12, customer("Anu", "9000000001"));
        downloadItem["server_id"] = serverId;
        EXPECT_THROW(apply(QStringLiteral("customer"), downloadItem), FormatError);
        EXPECT_EQ(count(QStringLiteral("offline_download_issues")), 0);
        EXPECT_EQ(count(QStringLiteral("customers")), 0);
    }
}

TEST_F(DownloadApplyTest, NewCustomerIsInsertedMappedAndLaterLocalEditsAreQueued)
{
    Json data = customer("Anu", "9000000001");
    // Inside the data a whole-valued 12.0 is accepted as the same identity as the envelope's 12,
    // although the same value as envelope server_id is refused in the test above.
    data["id"] = 12.0;
    const DownloadItemResult result = apply(QStringLiteral("customer"), item(12, data, 'a', 'b', 'c', true));
    EXPECT_EQ(result.kind, DownloadItemResult::Kind::Applied);
    const qint64 localId = mappedLocal(QStringLiteral("customer"), 12);
    // Stops the test here if no mapping exists, because the row lookups and the update below all
    // use this local id.
    ASSERT_GT(localId, 0);
    const Row row = rowOf(QStringLiteral("customers"), localId);
    EXPECT_EQ(row.value(QStringLiteral("name")).toString(), QStringLiteral("Anu"));
    EXPECT_EQ(row.value(QStringLiteral("city")).toString(), QStringLiteral("Madurai"));
    // Applying must leave the new row as synced, otherwise the download would be sent back as a
    // local change. The letters given to item can be traced here: 'a' is the version, 'b' the
    // proof and 'c' the content hash, and the final true becomes download_historical 1.
    const Row queue = queueRow(QStringLiteral("customer"), localId);
    EXPECT_EQ(queue.value(QStringLiteral("status")).toString(), QStringLiteral("synced"));
    EXPECT_EQ(queue.value(QStringLiteral("server_version")).toString(), qhex('a'));
    EXPECT_EQ(queue.value(QStringLiteral("download_proof")).toString(), qhex('b'));
    EXPECT_EQ(queue.value(QStringLiteral("download_version")).toString(), qhex('a'));
    EXPECT_EQ(queue.value(QStringLiteral("download_historical")).toLongLong(), 1);
    EXPECT_EQ(text(QStringLiteral("SELECT content_hash FROM offline_download_map WHERE entity = 'customer' AND "
                                  "server_id = 12")),
              qhex('c'));
    EXPECT_EQ(applyingFlag(), 0);

    // An ordinary update after the download must turn the queue row from synced to pending. This
    // shows that change tracking, held back while the flag is raised, works again once apply has
    // returned.
    exec(QStringLiteral("UPDATE customers SET city = 'Salem' WHERE id = ?"), {localId});
    EXPECT_EQ(queueRow(QStringLiteral("customer"), localId).value(QStringLiteral("status")).toString(),
              QStringLiteral("pending"));
}

// Applying a page again must change nothing. The page mixes a row that already exists locally, new
// rows, documents with lines, and one item that is refused, so that each of these paths is
// repeated.
TEST_F(DownloadApplyTest, TheSamePageTwiceLeavesEveryTableAsAfterTheFirst)
{
    // Product 70 exists locally under another name before the download, so the page updates this
    // row instead of adding one. Its stock of 4 matches the server's, which keeps the stock rule
    // from raising an issue.
    const qint64 productLocal = syncedRow(QStringLiteral("product"), QStringLiteral("products"),
                                          values({{"name", QStringLiteral("Fan")}, {"stock", 4}}), 70);
    // Order matters: customers 12 and 13, product 70 and supplier 40 come before the documents
    // that refer to them, since an unmapped reference is refused. Customer 14 carries the mobile
    // number of customer 12 with spaces around it and is expected to be refused as a duplicate
    // identity.
    const QList<std::pair<QString, Json>> page = {
        {QStringLiteral("customer"), item(12, customer("Anu", "9000000001"))},
        {QStringLiteral("customer"), item(13, customer("Bala", "9000000002"), 'd', 'e', 'f')},
        {QStringLiteral("product"), item(70, Json{{"name", "Ceiling fan"}, {"stock", 4}, {"sale_price", 1500.5}})},
        {QStringLiteral("sale"),
         item(300, Json{{"bill_number", "S-300"},
                        {"bill_type", "GST"},
                        {"bill_date", "2026-04-02"},
                        {"customer_id", 12},
                        {"grand_total", 200},
                        {"bill_items",
                         Json::array({Json{{"id", 901}, {"product_id", 70}, {"product_name", "Fan"}, {"quantity", 2}},
                                      Json{{"id", 902}, {"product_name", "Fitting"}, {"quantity", 1}}})}})},
        {QStringLiteral("customer"), item(14, customer("Dup", " 9000000001 "))},
        {QStringLiteral("supplier"), item(40, Json{{"name", "Volt Traders"}})},
        {QStringLiteral("purchase"), item(41, Json{{"purchase_number", "P-41"},
                                                   {"purchase_date", "2026-04-03"},
                                                   {"supplier_id", 40},
                                                   {"paid_amount", 50},
                                                   {"purchase_items",
                                                    Json::array({Json{{"id", 77},
                                                                      {"product_id", 70},
                                                                      {"product_name", "Fan"},
                                                                      {"quantity", 3},
                                                                      {"purchase_rate", 900.25}}})}})},
        {QStringLiteral("payment"), item(42, Json{{"receipt_number", "REC-42"},
                                                  {"customer_id", 12},
                                                  {"payment_date", "2026-04-04"},
                                                  {"amount", 99.5}})},
        {QStringLiteral("job"),
         item(43, Json{{"job_card_number", "JC-43"},
                       {"service_category", "Inverter"},
                       {"customer_id", 13},
                       {"customer_name", "Bala"},
                       {"product_or_project", "UPS"},
                       {"estimate_date", "2026-04-05"},
                       {"delivery_date", "2026-04-06"},
                       {"delivery_time", "10:00"},
                       {"service_job_card_parts",
                        Json::array({Json{{"id", 5}, {"product_id", 70}, {"product_name", "Battery"}}})}})},
        {QStringLiteral("expense"), item(44, Json{{"expense_date", "2026-04-05"}, {"branch", "Head Office"}})},
    };
    const QStringList tables = {QStringLiteral("customers"),
                                QStringLiteral("products"),
                                QStringLiteral("bills"),
                                QStringLiteral("bill_items"),
                                QStringLiteral("suppliers"),
                                QStringLiteral("purchase_bills"),
                                QStringLiteral("purchase_items"),
                                QStringLiteral("customer_payments"),
                                QStringLiteral("service_job_cards"),
                                QStringLiteral("service_job_card_parts"),
                                QStringLiteral("expenses")};
    for (const auto &[entity, downloadItem] : page)
        apply(entity, downloadItem);
    const QString first = dump(tables);
    EXPECT_EQ(rowOf(QStringLiteral("products"), productLocal).value(QStringLiteral("name")).toString(),
              QStringLiteral("Ceiling fan"));
    // Both sale lines get a server identity, including the "Fitting" line, which names no product.
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM offline_document_items WHERE entity = 'sale'")), 2);
    EXPECT_TRUE(issue(QStringLiteral("customer"), 14).contains(QStringLiteral("has this identity")));
    EXPECT_EQ(count(QStringLiteral("offline_download_issues")), 1);
    // The page has ten items and customer 14 is refused, so nine map rows are expected. The
    // product that existed beforehand gets one as well.
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM offline_download_map")), page.size() - 1);
    for (const auto &[entity, downloadItem] : page)
        apply(entity, downloadItem);
    EXPECT_EQ(dump(tables), first);
}

// Shows that a matching content hash is handled differently by entity when a local edit is
// waiting. The customer is reported as unchanged without an issue, while the sale is reported as
// preserved with one. In both cases the edit stays and the newer proof is stored.
TEST_F(DownloadApplyTest, UnchangedSnapshotsWithPendingLocalEdits)
{
    apply(QStringLiteral("customer"), item(12, customer("Anu", "9000000001")));
    const qint64 customerId = mappedLocal(QStringLiteral("customer"), 12);
    const Json sale = Json{{"bill_number", "S-1"},
                           {"bill_type", "GST"},
                           {"bill_date", "2026-04-02"},
                           {"bill_items", Json::array({Json{{"id", 1}, {"product_name", "Fan"}, {"quantity", 1}}})}};
    apply(QStringLiteral("sale"), item(300, sale));
    const qint64 saleId = mappedLocal(QStringLiteral("sale"), 300);
    // Both edits are made after the first download, so the queue holds unsent changes when the
    // next snapshots arrive.
    exec(QStringLiteral("UPDATE customers SET city = 'Local edit' WHERE id = ?"), {customerId});
    exec(QStringLiteral("UPDATE bills SET bill_type = 'Local edit' WHERE id = ?"), {saleId});

    // Same content hash, new proof: only the proofs move.
    EXPECT_EQ(apply(QStringLiteral("customer"), item(12, customer("Anu", "9000000001"), 'a', 'd')).kind,
              DownloadItemResult::Kind::Unchanged);
    EXPECT_EQ(issue(QStringLiteral("customer"), 12), QString());
    EXPECT_EQ(queueRow(QStringLiteral("customer"), customerId).value(QStringLiteral("download_proof")).toString(),
              qhex('d'));
    EXPECT_EQ(rowOf(QStringLiteral("customers"), customerId).value(QStringLiteral("city")).toString(),
              QStringLiteral("Local edit"));

    apply(QStringLiteral("sale"), item(300, sale, 'a', 'd'));
    EXPECT_EQ(issue(QStringLiteral("sale"), 300),
              QStringLiteral("Bad state: Local edit/review is preserved; server snapshot was not applied"));
    // The proof moves to 'd' even though the snapshot itself was refused, so an issue here does
    // not mean that the queue row was left untouched.
    EXPECT_EQ(queueRow(QStringLiteral("sale"), saleId).value(QStringLiteral("download_proof")).toString(), qhex('d'));
    EXPECT_EQ(rowOf(QStringLiteral("bills"), saleId).value(QStringLiteral("bill_type")).toString(),
              QStringLiteral("Local edit"));

    // A changed customer snapshot is refused the same way while the edit is unsent.
    apply(QStringLiteral("customer"), item(12, customer("Anu K", "9000000001"), 'e', 'f', 'e'));
    EXPECT_EQ(issue(QStringLiteral("customer"), 12),
              QStringLiteral("Bad state: Local edit/review is preserved; server snapshot was not applied"));
    EXPECT_EQ(rowOf(QStringLiteral("customers"), customerId).value(QStringLiteral("name")).toString(),
              QStringLiteral("Anu"));
    EXPECT_EQ(applyingFlag(), 0);
}

// Once a job card has been acknowledged, a download records proof and mapping for it but leaves
// the local card, parts and labour alone. If the card no longer exists locally, the item becomes
// an issue instead of recreating it.
TEST_F(DownloadApplyTest, AcknowledgedJobCardKeepsCardPartsAndLabour)
{
    const qint64 jobId = syncedRow(
        QStringLiteral("job"), QStringLiteral("service_job_cards"),
        values({{"job_card_number", QStringLiteral("JC-1")}, {"technician", QStringLiteral("Local")}}), 40, 'a');
    insertFilled(*db, QStringLiteral("service_job_card_parts"), values({{"job_card_id", jobId}}));
    insertFilled(*db, QStringLiteral("service_job_card_labour"), values({{"job_card_id", jobId}}));
    // Runs after the part and the labour line are inserted, so the card counts as acknowledged
    // with its children in place when the snapshot arrives.
    acknowledge(QStringLiteral("job"), jobId, 40, 'a');
    const QString before = dump({QStringLiteral("service_job_cards"), QStringLiteral("service_job_card_parts"),
                                 QStringLiteral("service_job_card_labour")});
    // The snapshot names another technician and an empty parts list. Had it been applied like a
    // sale, the technician would change and the part would be removed, which the checks below rule
    // out.
    apply(QStringLiteral("job"),
          item(40,
               Json{{"job_card_number", "JC-1"}, {"technician", "Server"}, {"service_job_card_parts", Json::array()}}));
    EXPECT_EQ(rowOf(QStringLiteral("service_job_cards"), jobId).value(QStringLiteral("technician")).toString(),
              QStringLiteral("Local"));
    EXPECT_EQ(count(QStringLiteral("service_job_card_parts")), 1);
    EXPECT_EQ(count(QStringLiteral("service_job_card_labour")), 1);
    // The item gives no letters, so the proof expected here is item's default, 'b'. The map row
    // must point to the existing card.
    EXPECT_EQ(queueRow(QStringLiteral("job"), jobId).value(QStringLiteral("download_proof")).toString(), qhex('b'));
    EXPECT_EQ(number(QStringLiteral("SELECT local_id FROM offline_download_map WHERE entity = 'job'")), jobId);
    EXPECT_NE(dump({QStringLiteral("service_job_cards")}), before);

    exec(QStringLiteral("DELETE FROM service_job_card_parts"));
    exec(QStringLiteral("DELETE FROM service_job_card_labour"));
    exec(QStringLiteral("DELETE FROM service_job_cards"));
    // Repeated after the deletes, so that the queue still claims an acknowledged card 40 while its
    // row is gone. That contradiction is what the next item must report.
    acknowledge(QStringLiteral("job"), jobId, 40, 'a');
    apply(QStringLiteral("job"), item(40, Json{{"job_card_number", "JC-1"}}, 'a', 'b', 'd'));
    EXPECT_EQ(issue(QStringLiteral("job"), 40), QStringLiteral("Bad state: Acknowledged Job Card is missing locally"));
}

// The server's stock is taken when the local stock equals either the server's value or the
// snapshot stored at the last download. Otherwise the local count has moved on its own: it is
// kept, the snapshot is not advanced and an issue is recorded. The other fields, here the name,
// follow the server in each case.
TEST_F(DownloadApplyTest, ProductStockFollowsTheServerOnlyWhileLocalStockDidNotMove)
{
    struct Case {
        const char *label;
        qint64 localStock;
        QVariant previousSnapshot; // null: no map row yet
        qint64 serverStock;
        qint64 expectedStock;
        QVariant expectedSnapshot;
        bool retained;
    };
    // In the second case local 5 equals snapshot 5, so the server's 9 becomes both stock and
    // snapshot. In the third, local 6 differs from snapshot 5 and from server 9, so stock stays 6
    // and the snapshot stays 5. Without a snapshot there is nothing to show that 6 is unmoved, so
    // it is kept too and the snapshot remains null.
    const QList<Case> cases = {
        {"equal to server", 7, QVariant(), 7, 7, 7, false},
        {"equal to previous snapshot", 5, 5, 9, 9, 9, false},
        {"moved since snapshot", 6, 5, 9, 6, 5, true},
        {"moved, no snapshot", 6, QVariant(), 9, 6, QVariant(), true},
    };
    qint64 serverId = 100;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // Gives each case its own product and barcode. The local row and the item share that
        // barcode, so the cases cannot collide over identity.
        ++serverId;
        const qint64 productId = syncedRow(
            QStringLiteral("product"), QStringLiteral("products"),
            values({{"name", QStringLiteral("Old")}, {"stock", c.localStock}, {"barcode", QString::number(serverId)}}),
            serverId);
        // An invalid QVariant means that no map row is written beforehand, so apply meets a
        // product known from its synced queue row alone.
        if (c.previousSnapshot.isValid()) {
            exec(QStringLiteral("INSERT INTO offline_download_map (entity, server_id, local_id, content_hash, "
                                "stock_snapshot) VALUES ('product', ?, ?, ?, ?)"),
                 {serverId, productId, qhex('9'), c.previousSnapshot});
        }
        apply(QStringLiteral("product"),
              item(serverId, Json{{"name", "New"}, {"stock", c.serverStock}, {"barcode", std::to_string(serverId)}}));
        const Row product = rowOf(QStringLiteral("products"), productId);
        EXPECT_EQ(product.value(QStringLiteral("name")).toString(), QStringLiteral("New"));
        EXPECT_EQ(product.value(QStringLiteral("stock")).toLongLong(), c.expectedStock);
        const QVariant snapshot = db->scalar(
            QStringLiteral(
                "SELECT stock_snapshot FROM offline_download_map WHERE entity = 'product' AND server_id = ?"),
            {serverId});
        // Null is compared before the number, because a null QVariant converts to 0 and would look
        // the same as a stored snapshot of 0.
        EXPECT_EQ(snapshot.isNull(), c.expectedSnapshot.isNull());
        if (!c.expectedSnapshot.isNull()) {
            EXPECT_EQ(snapshot.toLongLong(), c.expectedSnapshot.toLongLong());
        }
        EXPECT_EQ(issue(QStringLiteral("product"), serverId),
                  c.retained ? QStringLiteral("Local stock changed independently; stock retained for inventory "
                                              "reconciliation")
                             : QString());
    }
}

// A serialized product is still inserted and mapped, so documents can refer to it, but the
// server's 12 pieces are not taken over and its stock starts at 0. The issue therefore accompanies
// an applied row here and does not signal a refusal.
TEST_F(DownloadApplyTest, NewSerializedProductStartsWithNoStockAndASerialIssue)
{
    apply(QStringLiteral("product"), item(80, Json{{"name", "Inverter"}, {"stock", 12}, {"_serialized", true}}));
    const qint64 productId = mappedLocal(QStringLiteral("product"), 80);
    ASSERT_GT(productId, 0);
    EXPECT_EQ(rowOf(QStringLiteral("products"), productId).value(QStringLiteral("stock")).toLongLong(), 0);
    EXPECT_EQ(issue(QStringLiteral("product"), 80),
              QStringLiteral("Serial inventory requires reconciliation; product identity downloaded for historical "
                             "documents, local stock retained"));
}

// Server ids inside the data must be replaced by local ids before a row is written. A reference
// that cannot be resolved or has the wrong kind refuses the whole document, so a sale with one bad
// line leaves no bill behind.
TEST_F(DownloadApplyTest, ReferencesAreTranslatedOrRefused)
{
    apply(QStringLiteral("customer"), item(12, customer("Anu", "9000000001")));
    const qint64 customerId = mappedLocal(QStringLiteral("customer"), 12);
    struct Case {
        const char *label;
        QString entity;
        Json data;
        QString message; // empty: applied
    };
    // Two cases treat a reference of 0 differently. For a sale it is stored as NULL. For a payment
    // the customer column is NOT NULL, so the value is left out and SQLite's own constraint
    // message becomes the issue.
    const QList<Case> cases = {
        {"mapped customer",
         QStringLiteral("sale"),
         Json{{"bill_number", "S-1"}, {"bill_type", "GST"}, {"bill_date", "2026-04-01"}, {"customer_id", 12}},
         {}},
        {"reference 0 becomes null",
         QStringLiteral("sale"),
         Json{{"bill_number", "S-2"}, {"bill_type", "GST"}, {"bill_date", "2026-04-01"}, {"customer_id", 0}},
         {}},
        {"unmapped customer", QStringLiteral("sale"),
         Json{{"bill_number", "S-3"}, {"bill_type", "GST"}, {"bill_date", "2026-04-01"}, {"customer_id", 99}},
         QStringLiteral("Bad state: Waiting for proven customer server #99 mapping")},
        {"reference of the wrong kind", QStringLiteral("sale"),
         Json{{"bill_number", "S-4"}, {"bill_type", "GST"}, {"bill_date", "2026-04-01"}, {"customer_id", "x"}},
         QStringLiteral("FormatException: customer_id of sale #504 is not an integer.")},
        {"unmapped product of a line", QStringLiteral("sale"),
         Json{{"bill_number", "S-5"},
              {"bill_type", "GST"},
              {"bill_date", "2026-04-01"},
              {"bill_items", Json::array({Json{{"id", 1}, {"product_id", 44}, {"product_name", "X"}}})}},
         QStringLiteral("Bad state: Waiting for proven product server #44 mapping")},
        {"lines not a list", QStringLiteral("sale"),
         Json{{"bill_number", "S-6"}, {"bill_type", "GST"}, {"bill_date", "2026-04-01"}, {"bill_items", 5}},
         QStringLiteral("FormatException: bill_items of sale #506 is not a list.")},
        {"NOT NULL reference 0 left out", QStringLiteral("payment"),
         Json{{"receipt_number", "R-1"}, {"customer_id", 0}, {"payment_date", "2026-04-01"}},
         QStringLiteral("NOT NULL constraint failed: customer_payments.customer_id")},
    };
    // Raised before use, so case n gets id 500 + n. The messages naming sale #504 and #506 rely on
    // this: a case added or moved ahead of them changes the ids they must contain.
    qint64 serverId = 500;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        ++serverId;
        apply(c.entity, item(serverId, c.data));
        EXPECT_EQ(issue(c.entity, serverId), c.message);
        const qint64 localId = mappedLocal(c.entity, serverId);
        // A local id exists exactly when no message is expected, so a refusal must not leave a
        // mapping that later documents could resolve against.
        EXPECT_EQ(localId > 0, c.message.isEmpty());
    }
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT customer_id FROM bills WHERE bill_number = 'S-1'")).toLongLong(),
              customerId);
    EXPECT_TRUE(db->scalar(QStringLiteral("SELECT customer_id FROM bills WHERE bill_number = 'S-2'")).isNull());
    // Two bills remain from six sales, S-1 and S-2. The four refused sales leave no bill row,
    // including S-5, whose problem lies in a line and not in the bill itself.
    EXPECT_EQ(count(QStringLiteral("bills")), 2);
}

// The lines in a snapshot replace the stored ones as a set, together with the server ids kept for
// them in offline_document_items. Three snapshots of one sale follow: two lines, no line list, and
// a list that fails halfway.
TEST_F(DownloadApplyTest, SaleLinesAreReplacedWithTheirServerIdentities)
{
    const Json lines = Json::array({Json{{"id", 901}, {"product_name", "Fan"}, {"quantity", 2}},
                                    Json{{"id", 902}, {"product_name", "Wire"}, {"quantity", 1}}});
    Json sale = Json{{"bill_number", "S-1"}, {"bill_type", "GST"}, {"bill_date", "2026-04-02"}, {"bill_items", lines}};
    apply(QStringLiteral("sale"), item(300, sale));
    const qint64 saleId = mappedLocal(QStringLiteral("sale"), 300);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM bill_items WHERE bill_id = ?"), {saleId}), 2);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM offline_document_items WHERE parent_local_id = ? AND "
                                    "item_server_id IN (901, 902)"),
                     {saleId}),
              2);

    // A sale without the bill_items key counts as a sale with no lines. It is applied without an
    // issue, and both the old lines and their identity rows must go.
    Json withoutLines = sale;
    withoutLines.erase("bill_items");
    apply(QStringLiteral("sale"), item(300, withoutLines, 'd', 'e', 'f'));
    EXPECT_EQ(issue(QStringLiteral("sale"), 300), QString());
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM bill_items WHERE bill_id = ?"), {saleId}), 0);
    EXPECT_EQ(count(QStringLiteral("offline_document_items")), 0);

    // Both lines claim server id 7, so storing the second identity breaks a unique constraint
    // after work on the item has begun.
    Json repeated = sale;
    repeated["bill_items"] = Json::array({Json{{"id", 7}, {"product_name", "A"}, {"quantity", 1}},
                                          Json{{"id", 7}, {"product_name", "B"}, {"quantity", 1}}});
    apply(QStringLiteral("sale"), item(300, repeated, 'e', 'e', 'e'));
    EXPECT_TRUE(issue(QStringLiteral("sale"), 300).startsWith(QStringLiteral("UNIQUE constraint failed")));
    // Zero lines shows that line "A", which came before the failure, was undone too. The queue
    // version below stays at 'd' from the last applied snapshot, so the failed one with 'e' leaves
    // no trace there.
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM bill_items WHERE bill_id = ?"), {saleId}), 0);
    EXPECT_EQ(queueRow(QStringLiteral("sale"), saleId).value(QStringLiteral("server_version")).toString(), qhex('d'));
}

// A server balance does not yet include a payment or payroll that is still unsent. Taking it would
// lose the effect of that local document, so the parent's snapshot is refused while such a
// dependant is pending.
TEST_F(DownloadApplyTest, UnsentDependantsKeepTheirBalances)
{
    struct Case {
        const char *label;
        QString entity;
        QString table;
        QVariantMap parentValues;
        QString dependantEntity;
        QString dependantTable;
        QString linkColumn;
        QString message;
    };
    // Staff member with server id 1, so that the staff_id of 1 in the items below can be resolved
    // for the staff advance.
    const qint64 staffId = syncedRow(QStringLiteral("staff"), QStringLiteral("staff_members"), {}, 1);
    const QList<Case> cases = {
        {"sale with a pending receipt",
         QStringLiteral("sale"),
         QStringLiteral("bills"),
         {},
         QStringLiteral("payment"),
         QStringLiteral("customer_payments"),
         QStringLiteral("bill_id"),
         QStringLiteral("Bad state: Local payment is pending; invoice balances retained")},
        {"purchase with a pending supplier payment",
         QStringLiteral("purchase"),
         QStringLiteral("purchase_bills"),
         {},
         QStringLiteral("supplier-payment"),
         QStringLiteral("supplier_payments"),
         QStringLiteral("purchase_bill_id"),
         QStringLiteral("Bad state: Local supplier payment is pending; purchase balances retained")},
        {"advance with a pending payroll", QStringLiteral("staff-advance"), QStringLiteral("staff_advances"),
         values({{"staff_id", staffId}}), QStringLiteral("payroll"), QStringLiteral("staff_payroll_advance_links"),
         QStringLiteral("advance_id"), QStringLiteral("Bad state: Local payroll is pending; advance balance retained")},
    };
    qint64 serverId = 600;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        ++serverId;
        const qint64 parentId = syncedRow(c.entity, c.table, c.parentValues, serverId);
        // An advance is tied to a payroll through a link table, so a payroll row must exist first.
        // The other two dependants point straight at their parent through one column.
        if (c.dependantTable == QStringLiteral("staff_payroll_advance_links")) {
            const qint64 payroll = insertFilled(*db, QStringLiteral("staff_payrolls"), values({{"staff_id", staffId}}));
            insertFilled(*db, c.dependantTable, values({{"advance_id", parentId}, {"payroll_id", payroll}}));
        } else {
            // The byte array made by toUtf8 lives until the end of this full expression, so the
            // pointer from constData is valid while values reads it. Keeping the pointer in a
            // variable first would leave it dangling.
            insertFilled(*db, c.dependantTable, values({{c.linkColumn.toUtf8().constData(), parentId}}));
        }
        // Puts the parent alone back to acknowledged after the dependant was added. The dependant
        // stays unsent, so the refusal can be traced to it and not to an edit of the parent.
        acknowledge(c.entity, parentId, serverId);
        const Row withDependant = rowOf(c.table, parentId);
        // The balance of 0 is the value that must not reach the row. The whole row is compared
        // afterwards, so a change to some other column would be noticed as well.
        apply(c.entity, item(serverId, Json{{"balance_amount", 0}, {"staff_id", 1}}, 'd'));
        EXPECT_EQ(issue(c.entity, serverId), c.message);
        EXPECT_EQ(rowOf(c.table, parentId), withDependant);
        EXPECT_EQ(applyingFlag(), 0);
    }
}

} // namespace
} // namespace erp::test

namespace erp::test {
namespace {

// A flag left at 1, as after a download that was cut off, would keep local changes out of the
// queue. The schema pass on opening must reset it, and the insert below proves that a new customer
// is queued as pending again.
TEST_F(DownloadApplyTest, OpeningTheFilePutsARaisedDownloadFlagBack)
{
    exec(QStringLiteral("UPDATE offline_sync_meta SET applying_download = 1"));
    SchemaOpenPass::ensureSchemaOnOpen(*db);
    EXPECT_EQ(applyingFlag(), 0);
    const qint64 id = insertFilled(*db, QStringLiteral("customers"));
    EXPECT_EQ(queueRow(QStringLiteral("customer"), id).value(QStringLiteral("status")).toString(),
              QStringLiteral("pending"));
}

// Guards the cost of one item against the size of the tables. With 3000 rows in each filled table,
// a lookup that lost its index would show up in the scan counter.
TEST_F(DownloadApplyTest, ItemsOfEveryKindAvoidScanningLargeTables)
{
    constexpr int kRows = 3000;
    db->transaction([&](Transaction &txn) {
        for (int i = 1; i <= kRows; ++i) {
            const QString n = QString::number(i);
            // The argument is padded to nine digits behind the 8, so row 5 gets 8000000005. The
            // changed customer in the list below carries that same number.
            txn.execute(QStringLiteral("INSERT INTO customers (name, mobile) VALUES (?, ?)"),
                        {QStringLiteral("C") + n, QStringLiteral("8%1").arg(i, 9, 10, QLatin1Char('0'))});
            txn.execute(QStringLiteral("INSERT INTO products (name, sku, barcode) VALUES (?, ?, ?)"),
                        {QStringLiteral("P") + n, QStringLiteral("SKU") + n, QStringLiteral("B") + n});
            // The day is i % 28 + 1 and runs from 01 to 28, so many expenses share a date and a
            // branch and neither value picks out a single row.
            txn.execute(QStringLiteral("INSERT INTO expenses (expense_date, branch) VALUES (?, 'Head Office')"),
                        {QStringLiteral("2020-01-%1").arg(i % 28 + 1, 2, 10, QLatin1Char('0'))});
            txn.execute(QStringLiteral("INSERT INTO customer_payments (receipt_number, customer_id, payment_date) "
                                       "VALUES (?, ?, '2020-01-01')"),
                        {QStringLiteral("REC-") + n, i});
        }
        // Gives queued rows a server id that can be worked out from the local one, so 100005 means
        // local row 5. No map rows are written, so references such as product 100003 are found
        // through the queue.
        txn.execute(QStringLiteral("UPDATE offline_sync_queue SET status = 'synced', server_id = 100000 + local_id"));
    });
    // Each kind twice: the first of a kind may read the schema once per
    // connection, the second shows what every later item costs.
    const auto sale = [](int serverId, int customer) {
        return item(serverId,
                    Json{{"bill_number", "S-" + std::to_string(serverId)},
                         {"bill_type", "GST"},
                         {"bill_date", "2026-05-01"},
                         {"customer_id", customer},
                         {"bill_items",
                          Json::array({Json{
                              {"id", serverId}, {"product_id", 100003}, {"product_name", "P3"}, {"quantity", 1}}})}});
    };
    // Entries must stay in adjacent pairs of one kind, because the loop below measures the second
    // of each pair by its odd index. A single entry added in between would shift which items are
    // measured.
    const QList<std::pair<QString, Json>> items = {
        {QStringLiteral("customer"), item(1, Json{{"name", "New"}, {"mobile", "7000000001"}})},
        {QStringLiteral("customer"), item(100005, Json{{"name", "Changed"}, {"mobile", "8000000005"}})},
        {QStringLiteral("product"), item(2, Json{{"name", "New"}, {"sku", "x1"}, {"barcode", "y1"}})},
        {QStringLiteral("product"), item(100006, Json{{"name", "Changed"}, {"sku", "x2"}, {"barcode", "y2"}})},
        {QStringLiteral("expense"), item(3, Json{{"expense_date", "2026-05-01"}, {"branch", "Head Office"}})},
        {QStringLiteral("expense"), item(13, Json{{"expense_date", "2026-05-02"}, {"branch", "Head Office"}})},
        {QStringLiteral("payment"),
         item(4, Json{{"receipt_number", "REC-7"}, {"customer_id", 100007}, {"payment_date", "2026-05-01"}})},
        {QStringLiteral("payment"),
         item(14, Json{{"receipt_number", "R-14"}, {"customer_id", 100008}, {"payment_date", "2026-05-01"}})},
        {QStringLiteral("sale"), sale(5, 100009)},
        {QStringLiteral("sale"), sale(15, 100010)},
    };
    for (qsizetype i = 0; i < items.size(); ++i) {
        const auto &[entity, downloadItem] = items.at(i);
        SCOPED_TRACE(entity.toStdString());
        // Created afresh for each item, just before apply, so the steps read afterwards belong to
        // this item.
        FullScanCounter scans(*db);
        const DownloadItemResult result = apply(entity, downloadItem);
        EXPECT_NE(result.kind, DownloadItemResult::Kind::Issue) << result.issue.toStdString();
        // A limit of 20 leaves room for small tables to be read in full, while one pass over a
        // filled table would take about 3000 steps.
        if (i % 2 == 1) {
            EXPECT_LT(scans.steps(), 20);
        }
    }
}

// Covers two helpers of the store directly: the filter that turns downloaded values into writable
// columns, and the lookup from a server id to a local id.
TEST_F(DownloadApplyTest, WritableColumnsAndProvenLocalIds)
{
    OfflineDownloadStore store(*db);
    const Row columns = db->transaction([&](Transaction &txn) {
        // The row mixes values that can be stored with ones that cannot. Booleans are expected
        // back as 1 and 0, and an explicit null survives for sku but not for name, because the
        // table's own column rules decide.
        return store.columns(txn, QStringLiteral("products"),
                             Row{{QStringLiteral("id"), 5},
                                 {QStringLiteral("name"), DownloadValue::null()},
                                 {QStringLiteral("sku"), DownloadValue::null()},
                                 {QStringLiteral("stock"), true},
                                 {QStringLiteral("minimum_stock"), false},
                                 {QStringLiteral("category"), QVariantMap{{QStringLiteral("a"), 1}}},
                                 {QStringLiteral("supplier"), QVariantList{1}},
                                 {QStringLiteral("sale_price"), 12.5},
                                 {QStringLiteral("not_a_column"), 1}});
    });
    // id, a null for NOT NULL name, nested values and unknown keys are left out.
    EXPECT_EQ(columns, (Row{{QStringLiteral("sku"), DownloadValue::null()},
                            {QStringLiteral("stock"), 1},
                            {QStringLiteral("minimum_stock"), 0},
                            {QStringLiteral("sale_price"), 12.5}}));

    // Sets up three situations for the lookup: 30 belongs to a synced customer, 31 to one that is
    // still pending, and the twin then claims 30 as well, which makes that id ambiguous.
    syncedRow(QStringLiteral("customer"), QStringLiteral("customers"), {}, 30);
    const qint64 pending = insertFilled(*db, QStringLiteral("customers"));
    exec(QStringLiteral("UPDATE offline_sync_queue SET server_id = 31 WHERE entity = 'customer' AND local_id = ?"),
         {pending});
    const qint64 twin = insertFilled(*db, QStringLiteral("customers"));
    exec(QStringLiteral("UPDATE offline_sync_queue SET server_id = 30 WHERE entity = 'customer' AND local_id = ?"),
         {twin});
    struct Case {
        std::optional<qint64> serverId;
        std::optional<qint64> local;
        QString failure;
    };
    // A missing id and 0 both mean no reference and give no local id without failing. For 30 two
    // rows claim the id, so the lookup refuses to choose and reports it just like the unknown 32.
    const QList<Case> cases = {
        {std::nullopt, std::nullopt, {}},
        {0, std::nullopt, {}},
        {31, pending, {}}, // a pending row maps as well
        {30, std::nullopt, QStringLiteral("Waiting for proven customer server #30 mapping")},
        {32, std::nullopt, QStringLiteral("Waiting for proven customer server #32 mapping")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.serverId.value_or(-1));
        // Declared anew for each case, so it stays empty when the lookup throws before assigning
        // and cannot carry over the id found in the case before.
        std::optional<qint64> local;
        const QString failure = failureOf([&] {
            local = db->transaction([&](Transaction &txn) {
                return OfflineDownloadStore::local(txn, QStringLiteral("customer"), c.serverId);
            });
        });
        EXPECT_EQ(failure, c.failure.isEmpty() ? QStringLiteral("<no failure>") : c.failure);
        EXPECT_EQ(local, c.local);
    }
}

// However apply ends, by success, by an issue or by an exception, the applying flag must be down
// and the next local edit must be queued. The edited customer is a different one from those in the
// items, so its queue status depends on the flag and not on the item's result.
TEST_F(DownloadApplyTest, AfterEveryOutcomeTheNextLocalEditIsQueued)
{
    const qint64 mapped = syncedRow(QStringLiteral("customer"), QStringLiteral("customers"), {}, 90);
    Json callFailure = item(91, customer("X", "9000000091"));
    callFailure["server_id"] = "91";
    struct Case {
        const char *label;
        Json item;
        bool callFails;
    };
    const QList<Case> cases = {
        {"applied", item(92, customer("Applied", "9000000092")), false},
        {"refused as an issue", item(93, Json{{"id", 94}}), false},
        {"failing the call", callFailure, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // Returns the customer to synced before each round. Without this it would still be pending
        // from the previous edit, and the final check would pass even if the new edit had gone
        // unnoticed.
        acknowledge(QStringLiteral("customer"), mapped, 90);
        if (c.callFails) {
            EXPECT_THROW(apply(QStringLiteral("customer"), c.item), FormatError);
        } else {
            apply(QStringLiteral("customer"), c.item);
        }
        EXPECT_EQ(applyingFlag(), 0);
        exec(QStringLiteral("UPDATE customers SET city = ? WHERE id = ?"), {QString::fromUtf8(c.label), mapped});
        EXPECT_EQ(queueRow(QStringLiteral("customer"), mapped).value(QStringLiteral("status")).toString(),
                  QStringLiteral("pending"));
    }
}

// The added column is not one of the known references, so its target can come only from the
// table's foreign keys. A server id there could point at an unrelated local product, so a real
// value is refused, while 0 and null carry no reference and are applied.
TEST_F(DownloadApplyTest, ForeignKeysOutsideTheTranslatedColumnsNeedReview)
{
    // A column an older or newer layout may carry, pointing at products.
    exec(QStringLiteral("ALTER TABLE expenses ADD COLUMN product_ref INTEGER REFERENCES products(id)"));
    struct Case {
        const char *label;
        Json value;
        QString issue;
    };
    const QList<Case> cases = {
        {"a server id", 5, QStringLiteral("Bad state: Unmapped products reference requires review")},
        {"0", 0, {}},
        {"null", nullptr, {}},
    };
    qint64 serverId = 700;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        ++serverId;
        apply(QStringLiteral("expense"),
              item(serverId, Json{{"expense_date", "2026-04-01"}, {"branch", ""}, {"product_ref", c.value}}));
        EXPECT_EQ(issue(QStringLiteral("expense"), serverId), c.issue);
        EXPECT_EQ(mappedLocal(QStringLiteral("expense"), serverId) > 0, c.issue.isEmpty());
    }
}

// One batch of the download (one transaction, settled once before its commit)
// that changes two bills of one customer and moves a third bill to another
// customer: each of the three customers' kept balance is its bills' again.
TEST_F(DownloadApplyTest, OneBatchOfChangedSalesKeepsEveryCustomersBalance)
{
    // The total is in whole currency units while the stored balances are in paise, so 1000 here is
    // expected as 100000 there. No paid amount is given, so the full total counts as owed.
    const auto sale = [](const char *number, qint64 customerServerId, double total, qint64 lineId) {
        return Json{{"bill_number", number},
                    {"bill_type", "GST"},
                    {"bill_date", "2026-04-02"},
                    {"customer_id", customerServerId},
                    {"grand_total", total},
                    {"bill_items", Json::array({Json{{"id", lineId}, {"product_name", "Fan"}, {"quantity", 1}}})}};
    };
    // Calls the applier directly with one transaction for the whole list, so that settledAfter
    // settles the balances once for the batch and not after each item.
    const auto batch = [&](const QList<std::pair<QString, Json>> &items) {
        db->transaction(MoneyLedger::settledAfter([&](Transaction &txn) {
            for (const auto &[entity, downloadItem] : items)
                applier.apply(txn, entity, downloadItem);
        }));
    };
    // The sum with its fallback gives 0 for a customer without a balance row, so having no row and
    // owing nothing compare as equal.
    const auto kept = [&](qint64 serverId) {
        return number(QStringLiteral("SELECT COALESCE(SUM(balance_paise), 0) FROM customer_balances WHERE "
                                     "customer_id = ?"),
                      {mappedLocal(QStringLiteral("customer"), serverId)});
    };
    // Counts the balance without reading the stored value, which gives the final comparison a
    // second source.
    const auto counted = [&](qint64 serverId) {
        const qint64 local = mappedLocal(QStringLiteral("customer"), serverId);
        return CustomerBalanceCount::of(*db, {local}).value(local).balancePaise;
    };

    batch({{QStringLiteral("customer"), item(12, customer("Anu", "9000000001"))},
           {QStringLiteral("customer"), item(13, customer("Bala", "9000000002"))},
           {QStringLiteral("customer"), item(14, customer("Chitra", "9000000003"))},
           {QStringLiteral("sale"), item(300, sale("S-300", 12, 1000, 901))},
           {QStringLiteral("sale"), item(301, sale("S-301", 12, 500, 902))},
           {QStringLiteral("sale"), item(302, sale("S-302", 13, 300, 903))}});
    // Customer 12 has 1000 + 500, hence 150000 paise, and customer 13 has 300, hence 30000. These
    // are assertions because the second batch proves nothing unless it starts from these amounts.
    ASSERT_EQ(kept(12), 150000);
    ASSERT_EQ(kept(13), 30000);
    ASSERT_EQ(kept(14), 0);

    // The new version, proof and hash letters mark the sales as changed. Customer 12 should move
    // to 1200 + 400, hence 160000 paise, and S-302 passes from customer 13 to 14, so both the old
    // and the new owner have to be recalculated.
    batch({{QStringLiteral("sale"), item(300, sale("S-300", 12, 1200, 904), 'd', 'e', 'f')},
           {QStringLiteral("sale"), item(301, sale("S-301", 12, 400, 905), 'd', 'e', 'f')},
           {QStringLiteral("sale"), item(302, sale("S-302", 14, 300, 906), 'd', 'e', 'f')}});
    // Checked before the balances, because a refused sale would leave the old amounts in place and
    // the failure would then look like a balance problem.
    for (qint64 serverId : {300, 301, 302})
        EXPECT_EQ(issue(QStringLiteral("sale"), serverId), QString()) << serverId;
    EXPECT_EQ(kept(12), 160000);
    EXPECT_EQ(kept(13), 0);
    EXPECT_EQ(kept(14), 30000);
    for (qint64 serverId : {12, 13, 14})
        EXPECT_EQ(kept(serverId), counted(serverId)) << serverId;
    EXPECT_EQ(PartyBalanceCheck::differences(*db), QStringList());
    // The table of noted balance changes must be empty after the commit, which shows that settling
    // dealt with what the batch had recorded and left nothing over for a later transaction.
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM party_balance_changes")), 0);
}

} // namespace
} // namespace erp::test
