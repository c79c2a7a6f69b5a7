/*
 * Checks how one queued record becomes the JSON envelope that is uploaded. A test inserts business
 * rows, which brings their queue rows into being, adjusts queue state with SQL where needed, and
 * then has OfflineSyncStore prepare the envelope. The results are read from the parsed JSON, the
 * raw text, the queue row or the error message. The first successful prepare freezes its text in
 * the queue, so state that should shape an envelope has to be set before that call, or the frozen
 * text cleared first.
 */
#include "database/products/product_identity_store.h"
#include "support/legacy_alias.h"
#include "sync_fixture.h"
#include "sync_rows.h"

namespace erp {
namespace {

using Json = nlohmann::ordered_json;
using test::values;

class UploadEnvelopeTest : public test::SyncFixture {
protected:
    // The queue row is read again on each call and a new store is built for it, so the only thing
    // carried from one call to the next is the database. SQL run just before a call is therefore
    // seen by it.
    UploadEnvelope prepare(const QString &entity, qint64 id, const UploadFlags &flags = {})
    {
        return OfflineSyncStore(*db).prepare(queueRow(entity, id), flags);
    }
    // Gives the error text of a prepare that is expected to fail; an envelope that does come back
    // is dropped.
    QString prepareFailure(const QString &entity, qint64 id, const UploadFlags &flags = {})
    {
        return failureOf([&] { prepare(entity, id, flags); });
    }
    // Makes a queue row look as if its record had been downloaded from the server. It is an
    // UPDATE, so the record must already be queued; otherwise no row matches and the test goes on
    // without a proof.
    void setProof(const QString &entity, qint64 id, qint64 serverId)
    {
        // The proof is 64 times 'a' and the version 64 times 'b', so an envelope that swapped the
        // two would be noticed.
        exec(QStringLiteral("UPDATE offline_sync_queue SET server_id = ?, status = 'synced', download_proof = ?, "
                            "download_version = ?, download_historical = 1 WHERE entity = ? AND local_id = ?"),
             {serverId, QString(64, QLatin1Char('a')), QString(64, QLatin1Char('b')), entity, id});
    }
};

TEST_F(UploadEnvelopeTest, EnvelopeKeysComeInOrderAndKeepStorageClasses)
{
    // The name holds double quotes to exercise JSON escaping, and the limit is a whole number
    // stored as a real to exercise the number format.
    const qint64 id = test::insertFilled(*db, QStringLiteral("customers"),
                                         values({{"name", QStringLiteral("Arun \"A\"")}, {"credit_limit", 5.0}}));
    const UploadEnvelope envelope = prepare(QStringLiteral("customer"), id);
    QStringList keys;
    for (auto it = envelope.json.begin(); it != envelope.json.end(); ++it)
        keys << QString::fromStdString(it.key());
    // List equality fixes the order as well as the names, and shows that a new local record
    // carries nothing beyond these eight keys: no download fields and no dependency proofs.
    EXPECT_EQ(keys,
              QStringList({QStringLiteral("device_id"), QStringLiteral("entity"), QStringLiteral("local_id"),
                           QStringLiteral("revision"), QStringLiteral("baseline"), QStringLiteral("expected_version"),
                           QStringLiteral("reconcile"), QStringLiteral("data")}));
    QStringList columns;
    for (auto it = envelope.json.at("data").begin(); it != envelope.json.at("data").end(); ++it)
        columns << QString::fromStdString(it.key());
    // The data object has to follow the table's own column order and leave none out, so a column
    // added to customers is expected in the envelope too.
    EXPECT_EQ(columns, db->tableColumns(QStringLiteral("customers")));
    // Looked up in the text because the JSON library treats 5 and 5.0 as equal when it compares
    // numbers; only the bytes show that the real kept its decimal part.
    EXPECT_TRUE(envelope.text.contains(QByteArrayLiteral("\"credit_limit\":5.0")));
    // The comma after the id keeps a longer number with the same first digits from matching, such
    // as 12 when the id is 1.
    EXPECT_TRUE(envelope.text.contains(QByteArrayLiteral("\"local_id\":") + QByteArray::number(id) + ','));
    EXPECT_TRUE(envelope.text.contains(QByteArrayLiteral("\"name\":\"Arun \\\"A\\\"\"")));
}

TEST_F(UploadEnvelopeTest, PreparingTwiceGivesTheSameBytesEvenAfterAnEdit)
{
    const qint64 id = test::insertFilled(*db, QStringLiteral("customers"), values({{"name", QStringLiteral("Arun")}}));
    const UploadEnvelope first = prepare(QStringLiteral("customer"), id);
    // Both columns change after the envelope was frozen, so a second prepare that read the record
    // again would give different text.
    exec(QStringLiteral("UPDATE customers SET name = 'Changed', credit_limit = 0.1 WHERE id = ?"), {id});
    const UploadEnvelope second = prepare(QStringLiteral("customer"), id);
    EXPECT_EQ(second.text, first.text);
    // What the queue stores is the same byte sequence the caller got, which is what makes an
    // identical resend possible later.
    EXPECT_EQ(text(QStringLiteral("SELECT inflight FROM offline_sync_queue WHERE entity = 'customer'")).toUtf8(),
              first.text);
    // The revision kept beside the frozen text is still the first one, although the record has
    // been edited since.
    EXPECT_EQ(number(QStringLiteral("SELECT inflight_revision FROM offline_sync_queue WHERE entity = 'customer'")), 1);
}

TEST_F(UploadEnvelopeTest, DeletedRowOfAFrozenEnvelopeGoesToReview)
{
    const qint64 id = test::insertFilled(*db, QStringLiteral("customers"));
    prepare(QStringLiteral("customer"), id);
    // No store call stands between this delete and the status check below, so the delete itself
    // has to move the queue row to review.
    exec(QStringLiteral("DELETE FROM customers WHERE id = ?"), {id});
    EXPECT_EQ(queueRow(QStringLiteral("customer"), id).value(QStringLiteral("status")).toString(),
              QStringLiteral("review"));
    // Has to return without throwing for the deleted record. The frozen envelope is still no way
    // round the refusal: the prepare that follows must fail rather than hand out the old text.
    OfflineSyncStore(*db).checkReconciled(QStringLiteral("customer"), id);
    EXPECT_EQ(prepareFailure(QStringLiteral("customer"), id), QStringLiteral("Deleted local record requires review"));
}

TEST_F(UploadEnvelopeTest, CreditDaysAreSentOnlyWhereTheServerTakesThem)
{
    const qint64 supplier = test::insertFilled(*db, QStringLiteral("suppliers"));
    EXPECT_FALSE(prepare(QStringLiteral("supplier"), supplier).json.at("data").contains("credit_days"));
    // Two bills are needed because preparing the first freezes it without credit_days; asking
    // again for the same bill with the flag set would return that frozen text.
    const qint64 a = test::insertFilled(*db, QStringLiteral("purchase_bills"));
    const qint64 b = test::insertFilled(*db, QStringLiteral("purchase_bills"));
    EXPECT_FALSE(prepare(QStringLiteral("purchase"), a).json.at("data").contains("credit_days"));
    UploadFlags siteFund;
    siteFund.siteFundPurchaseSync = true;
    EXPECT_TRUE(prepare(QStringLiteral("purchase"), b, siteFund).json.at("data").contains("credit_days"));
}

TEST_F(UploadEnvelopeTest, SupplierPaymentsMustAddUpToThePaidAmount)
{
    // One payment total against a bill paid at 1000, with either the word for the envelope's form
    // or the full error message as the expected outcome.
    struct Case {
        double paymentTotal;
        const char *outcome;
    };
    // A difference of 0.005 (999.995) is accepted as rounding, no difference passes, and 0.02
    // (999.98) is refused, so the tolerance lies somewhere between 0.005 and 0.02.
    const Case cases[] = {{999.995, "separate"},
                          {1000.0, "separate"},
                          {999.98, "Purchase payment rows differ from paid amount; review before sync"}};
    UploadFlags flags;
    flags.supplierPaymentSync = true;
    for (const Case &c : cases) {
        const qint64 purchase =
            test::insertFilled(*db, QStringLiteral("purchase_bills"), values({{"paid_amount", 1000.0}}));
        // The total is split over two rows, for example 899.995 and 100, so the check only works
        // out if the payments of the bill are summed.
        test::insertFilled(*db, QStringLiteral("supplier_payments"),
                           values({{"purchase_bill_id", purchase}, {"amount", c.paymentTotal - 100.0}}));
        test::insertFilled(*db, QStringLiteral("supplier_payments"),
                           values({{"purchase_bill_id", purchase}, {"amount", 100.0}}));
        QString outcome;
        try {
            const UploadEnvelope envelope = prepare(QStringLiteral("purchase"), purchase, flags);
            // The default of false covers an envelope without the marker. No case expects "plain",
            // so a missing marker shows up as a failed comparison.
            outcome = envelope.json.at("data").value("_supplier_payments_separate", false) ? QStringLiteral("separate")
                                                                                           : QStringLiteral("plain");
        } catch (const ErpError &error) {
            outcome = error.message();
        }
        EXPECT_EQ(outcome, QString::fromLatin1(c.outcome)) << c.paymentTotal;
    }
}

TEST_F(UploadEnvelopeTest, UntrackedPurchaseItemsAreConfirmed)
{
    const qint64 purchase = test::insertFilled(*db, QStringLiteral("purchase_bills"));
    // This item counts as tracked because the product_serials row below points at it; its own
    // serial_number is empty.
    const qint64 tracked = test::insertFilled(*db, QStringLiteral("purchase_items"),
                                              values({{"purchase_bill_id", purchase}, {"serial_number", QString()}}));
    const qint64 untracked =
        test::insertFilled(*db, QStringLiteral("purchase_items"), values({{"purchase_bill_id", purchase}}));
    test::insertFilled(*db, QStringLiteral("product_serials"),
                       values({{"purchase_bill_id", purchase},
                               {"purchase_item_id", tracked},
                               {"serial_number", QStringLiteral("SN-1")}}));
    const Json data = prepare(QStringLiteral("purchase"), purchase).json.at("data");
    // Only the item that no serial row refers to is listed, by its local id.
    EXPECT_EQ(data.at("_confirmed_untracked_purchase_items"), Json::array({untracked}));
    EXPECT_EQ(data.at("_serials").at(0).at("serial_number"), "SN-1");
    // A serial entry has a fixed set of nine fields; adding or dropping one changes what the
    // server receives and fails here.
    EXPECT_EQ(data.at("_serials").at(0).size(), 9u);
    // Being listed as untracked does not take an item out of the normal lines, so both are sent.
    EXPECT_EQ(data.at("items").size(), 2u);
}

TEST_F(UploadEnvelopeTest, MergedProductLinesGoToTheirOwnerUnlessSerialised)
{
    const qint64 alias = test::insertFilled(*db, QStringLiteral("products"));
    const qint64 owner = test::insertFilled(*db, QStringLiteral("products"));
    // A serial of the alias appears below, as only a file from before the
    // alias guards can hold it.
    test::insertLegacyAlias(*db, alias, owner);
    // Checks the setup first: if the alias did not resolve to the owner, the product checks below
    // would say nothing about merging.
    ASSERT_EQ(db->transaction([&](Transaction &txn) { return ProductIdentityStore::stockOwner(txn, alias); }), owner);

    const qint64 plain = test::insertFilled(*db, QStringLiteral("bills"));
    test::insertFilled(*db, QStringLiteral("bill_items"), values({{"bill_id", plain}, {"product_id", alias}}));
    // The line is stored with the alias but sent with the owner. With alias 7 and owner 8, the
    // item goes out with product_id 8.
    EXPECT_EQ(prepare(QStringLiteral("sale"), plain).json.at("data").at("items").at(0).at("product_id"), owner);

    const qint64 serial = test::insertFilled(*db, QStringLiteral("bills"));
    test::insertFilled(*db, QStringLiteral("bill_items"), values({{"bill_id", serial}, {"product_id", alias}}));
    // The only thing that sets this bill apart from the first is a serial that names the alias.
    // That is enough to refuse the whole bill instead of moving the serial to the owner.
    test::insertFilled(
        *db, QStringLiteral("product_serials"),
        values({{"sale_bill_id", serial}, {"product_id", alias}, {"serial_number", QStringLiteral("SN-9")}}));
    EXPECT_EQ(prepareFailure(QStringLiteral("sale"), serial),
              QStringLiteral("Serialized product identity needs explicit reconciliation"));
}

TEST_F(UploadEnvelopeTest, ReceivedOrderWithAnUnsyncedBillIsStillOpen)
{
    const qint64 order = test::insertFilled(*db, QStringLiteral("purchase_orders"),
                                            values({{"order_status", QStringLiteral("RECEIVED")}}));
    const qint64 bill =
        test::insertFilled(*db, QStringLiteral("purchase_bills"), values({{"purchase_order_id", order}}));
    // The stored status is RECEIVED throughout this test; the envelope reports OPEN while the
    // linked bill has not been synced.
    EXPECT_EQ(prepare(QStringLiteral("purchase-order"), order).json.at("data").at("order_status"), "OPEN");
    markSynced(QStringLiteral("purchase"), bill);
    // Without clearing the frozen text, the next prepare would return the OPEN envelope again
    // whatever the bill's state.
    exec(QStringLiteral("UPDATE offline_sync_queue SET inflight = NULL WHERE entity = 'purchase-order'"));
    EXPECT_EQ(prepare(QStringLiteral("purchase-order"), order).json.at("data").at("order_status"), "RECEIVED");
}

TEST_F(UploadEnvelopeTest, ReceiptsOfOtherInternalBillsNeedReconciliation)
{
    // The E-Sevai test below refers to its bill as -1000000000 minus the bill id, so bill 1 gives
    // -1000000001. Here -1000000000 leaves an id of 0 and -2000000001 an id of 1000000001; both
    // are refused.
    for (const qint64 reference : {-2000000001LL, -1000000000LL}) {
        const qint64 payment =
            test::insertFilled(*db, QStringLiteral("customer_payments"), values({{"bill_id", reference}}));
        EXPECT_EQ(prepareFailure(QStringLiteral("payment"), payment),
                  QStringLiteral("Internal receipt requires historical reconciliation"));
    }
}

TEST_F(UploadEnvelopeTest, ProofsOnlyForDownloadedReferences)
{
    const qint64 customer = test::insertFilled(*db, QStringLiteral("customers"));
    const qint64 other = test::insertFilled(*db, QStringLiteral("customers"));
    // Synced but without a download proof: being known to the server is not enough to make a
    // reference carry one.
    markSynced(QStringLiteral("customer"), other);
    const qint64 payment =
        test::insertFilled(*db, QStringLiteral("customer_payments"), values({{"customer_id", other}}));
    const UploadEnvelope plain = prepare(QStringLiteral("payment"), payment);
    EXPECT_FALSE(plain.json.contains("dependency_proofs"));

    setProof(QStringLiteral("customer"), customer, 77);
    // A second payment is used because the first one is already frozen, and its customer is the
    // one that has the proof.
    const qint64 proven =
        test::insertFilled(*db, QStringLiteral("customer_payments"), values({{"customer_id", customer}}));
    const Json proofs = prepare(QStringLiteral("payment"), proven).json.at("dependency_proofs");
    // The first arg call fills the customer id, and the two-argument call then fills version and
    // proof in that order. Since ordered JSON objects compare in sequence, the order of the
    // members is checked along with their values.
    const Json expected = Json::parse(QStringLiteral("{\"customer:%1\":{\"server_id\":77,\"version\":\"%2\","
                                                     "\"historical\":true,\"proof\":\"%3\"}}")
                                          .arg(customer)
                                          .arg(QString(64, QLatin1Char('b')), QString(64, QLatin1Char('a')))
                                          .toStdString());
    EXPECT_EQ(proofs, expected);
}

TEST_F(UploadEnvelopeTest, BaselineLinesOfHistoricalProductsCarryTheLinkedProof)
{
    // The link row inserted below has to name this device, so the id is read from the database
    // instead of being made up.
    const QString device = text(QStringLiteral("SELECT device_id FROM offline_sync_meta"));
    exec(QStringLiteral("UPDATE offline_sync_meta SET endpoint = 'https://erp.example', download_user = 5, "
                        "download_local_user = 2"));
    const qint64 original = test::insertFilled(*db, QStringLiteral("products"));
    const qint64 downloaded = test::insertFilled(*db, QStringLiteral("products"));
    // The original product now has no queue row of its own; a proof for it can only come through
    // the link to the downloaded product.
    exec(QStringLiteral("DELETE FROM offline_sync_queue WHERE entity = 'product' AND local_id = ?"), {original});
    // The row has a server version and a proof but download_historical is not set, which is why
    // the proof is expected to say historical is false.
    exec(QStringLiteral("UPDATE offline_sync_queue SET status = 'synced', server_id = 81, server_version = ?, "
                        "download_proof = ? WHERE entity = 'product' AND local_id = ?"),
         {QString(64, QLatin1Char('b')), QString(64, QLatin1Char('a')), downloaded});
    exec(QStringLiteral("INSERT INTO offline_download_map (entity, server_id, local_id, content_hash) "
                        "VALUES ('product', 81, ?, 'h')"),
         {downloaded});
    // The test creates this table itself; a plain CREATE TABLE would fail if the fixture's
    // database already had it.
    exec(QStringLiteral("CREATE TABLE historical_product_links (original_id INTEGER, downloaded_id INTEGER, "
                        "server_id INTEGER, endpoint TEXT, device_id TEXT, server_user INTEGER, local_user INTEGER)"));
    // Server id 81, endpoint, device, server user 5 and local user 2 repeat the values set above,
    // so the link agrees with the queue row, the download map and the sync metadata.
    exec(QStringLiteral("INSERT INTO historical_product_links VALUES (?, ?, 81, 'https://erp.example', ?, 5, 2)"),
         {original, downloaded, device});

    const qint64 bill = test::insertFilled(*db, QStringLiteral("bills"));
    test::insertFilled(*db, QStringLiteral("bill_items"), values({{"bill_id", bill}, {"product_id", original}}));
    // There is one sale at this point. The statement has to run before the second bill exists, as
    // it would mark that one as baseline too.
    exec(QStringLiteral("UPDATE offline_sync_queue SET baseline = 1 WHERE entity = 'sale'"));
    const Json proofs = prepare(QStringLiteral("sale"), bill).json.at("dependency_proofs");
    // The proof is filed under the original's local id, the one on the bill line, while its
    // contents come from the downloaded product.
    const std::string key = QStringLiteral("product:%1").arg(original).toStdString();
    ASSERT_TRUE(proofs.contains(key));
    EXPECT_EQ(proofs.at(key).at("server_id"), 81);
    EXPECT_EQ(proofs.at(key).at("historical"), false);

    // A new local sale gets no historical proof.
    const qint64 fresh = test::insertFilled(*db, QStringLiteral("bills"));
    // Same product and same link as the first bill; the baseline mark is the only difference, and
    // without it no proofs are added at all.
    test::insertFilled(*db, QStringLiteral("bill_items"), values({{"bill_id", fresh}, {"product_id", original}}));
    EXPECT_FALSE(prepare(QStringLiteral("sale"), fresh).json.contains("dependency_proofs"));
}

TEST_F(UploadEnvelopeTest, DownloadedRowsCarryTheirOwnProof)
{
    const qint64 id = test::insertFilled(*db, QStringLiteral("customers"));
    setProof(QStringLiteral("customer"), id, 31);
    // Edited after the proof was set, so this is the case of a downloaded record going back up
    // with a local change.
    exec(QStringLiteral("UPDATE customers SET name = 'Edited' WHERE id = ?"), {id});
    const Json envelope = prepare(QStringLiteral("customer"), id).json;
    QStringList keys;
    for (auto it = envelope.begin(); it != envelope.end(); ++it)
        keys << QString::fromStdString(it.key());
    // Skips the eight keys that a plain envelope has, leaving the download fields and their order.
    EXPECT_EQ(keys.mid(8), QStringList({QStringLiteral("download_proof"), QStringLiteral("download_version"),
                                        QStringLiteral("download_server_id"), QStringLiteral("download_historical")}));
    EXPECT_EQ(envelope.at("download_server_id"), 31);
}

TEST_F(UploadEnvelopeTest, NonFiniteNumbersGoToReviewInsteadOfInvalidJson)
{
    const qint64 id = test::insertFilled(*db, QStringLiteral("customers"));
    // SQLite reads 1e999 as infinity because it is beyond the range of a double, and JSON has no
    // way to write that.
    exec(QStringLiteral("UPDATE customers SET credit_limit = 1e999 WHERE id = ?"), {id});
    EXPECT_TRUE(prepareFailure(QStringLiteral("customer"), id).startsWith(QStringLiteral("Record holds a number")));
    // A failed prepare must leave nothing frozen, so that the record can be prepared afresh once
    // its number is corrected.
    EXPECT_TRUE(queueRow(QStringLiteral("customer"), id).value(QStringLiteral("inflight")).isNull());
}

TEST_F(UploadEnvelopeTest, RowsOutsideTheEntityMapFail)
{
    // Written straight into the queue, since no business table stands behind this entity name.
    exec(QStringLiteral("INSERT INTO offline_sync_queue (entity, local_id) VALUES ('nonsense', 1)"));
    EXPECT_EQ(prepareFailure(QStringLiteral("nonsense"), 1), QStringLiteral("Unsupported outbox entity"));
}

} // namespace
} // namespace erp

namespace erp {
namespace {

// An E-Sevai bill travels whole, with its customer and the receipts the
// server already knows proven.
TEST_F(UploadEnvelopeTest, EsavaiBillTravelsWithItsLinesAndReceipts)
{
    const qint64 customer = test::insertFilled(*db, QStringLiteral("customers"));
    setProof(QStringLiteral("customer"), customer, 31);
    const qint64 bill =
        insert(QStringLiteral("esavai_bills"), {{QStringLiteral("bill_number"), QStringLiteral("ESV-1")},
                                                {QStringLiteral("bill_type"), QStringLiteral("ESAVAI")},
                                                {QStringLiteral("bill_date"), QStringLiteral("2026-05-02")},
                                                {QStringLiteral("customer_id"), customer},
                                                {QStringLiteral("received_amount"), 30.0}});
    insert(QStringLiteral("esavai_bill_items"), {{QStringLiteral("bill_id"), bill},
                                                 {QStringLiteral("item_name"), QStringLiteral("Print")},
                                                 {QStringLiteral("total"), 30.0}});
    // Receipts point at an E-Sevai bill through a negative reference: bill 1 becomes -1000000001.
    // The two receipts of 10 and 20 add up to the 30 received on the bill.
    const qint64 known = test::insertFilled(*db, QStringLiteral("customer_payments"),
                                            values({{"customer_id", customer},
                                                    {"bill_id", -1000000000 - bill},
                                                    {"amount", 10.0},
                                                    {"receipt_number", QStringLiteral("REC-1")}}));
    test::insertFilled(*db, QStringLiteral("customer_payments"),
                       values({{"customer_id", customer},
                               {"bill_id", -1000000000 - bill},
                               {"amount", 20.0},
                               {"receipt_number", QStringLiteral("REC-2")}}));
    // Only the first receipt gets a proof; the second stands for one the server has not seen.
    setProof(QStringLiteral("payment"), known, 77);

    const UploadEnvelope envelope = prepare(QStringLiteral("esavai"), bill);
    const Json &data = envelope.json.at("data");
    EXPECT_EQ(data.at("items").size(), 1u);
    // Both receipts travel inside the bill, whether or not the server already knows them.
    EXPECT_EQ(data.at("_payments").size(), 2u);
    EXPECT_TRUE(envelope.text.contains(QByteArrayLiteral("\"customer:") + QByteArray::number(customer)));
    EXPECT_TRUE(envelope.text.contains(QByteArrayLiteral("\"payment:") + QByteArray::number(known)));
}

} // namespace
} // namespace erp
