/*
 * Tests what a downloaded sale or purchase does to a local document the server has already
 * acknowledged, above all when its lines may be paired with server line ids. localDocument builds
 * the local side and serverLine the server side; after apply, the tests read the recorded issue,
 * the pairs and the queue row. Server id 300 joins the two documents, and server id 70 joins the
 * product. The table tests open a new database for each case, so pairs and proofs do not carry
 * over.
 */
#include "download_fixture.h"

namespace erp::test {
namespace {

// A local sale or purchase acknowledged by the server (version 'a', proof
// 'b', content hash 'c'), its lines entered locally.
class DocumentLineMemoryTest : public DownloadFixture {
protected:
    struct Line {
        const char *name;
        qint64 quantity;
        double rate;
    };

    // Leaves a document that looks fully synced. A test that edits it afterwards calls acknowledge
    // again, to bring the queue row back to that state before applying a download.
    qint64 localDocument(const QString &entity, const QList<Line> &lines, const QVariantMap &lineExtra = {})
    {
        const bool sale = entity == QStringLiteral("sale");
        const qint64 id = insertFilled(*db, sale ? QStringLiteral("bills") : QStringLiteral("purchase_bills"));
        for (const Line &line : lines) {
            // The extra columns go in first, so the fields set below win over extras of the same
            // name. product_id is the exception: it is filled in only when the extras lack it.
            QVariantMap row = lineExtra;
            row.insert(sale ? QStringLiteral("bill_id") : QStringLiteral("purchase_bill_id"), id);
            row.insert(QStringLiteral("product_name"), QString::fromUtf8(line.name));
            row.insert(QStringLiteral("quantity"), line.quantity);
            row.insert(sale ? QStringLiteral("rate") : QStringLiteral("purchase_rate"), line.rate);
            if (!sale && !row.contains(QStringLiteral("product_id")))
                row.insert(QStringLiteral("product_id"), product);
            insertFilled(*db, sale ? QStringLiteral("bill_items") : QStringLiteral("purchase_items"), row);
        }
        // Comes after the line inserts, so the acknowledgement covers the finished document.
        acknowledge(entity, id, 300, 'a');
        exec(QStringLiteral("UPDATE offline_sync_queue SET download_proof = ? WHERE entity = ? AND local_id = ?"),
             {qhex('b'), entity, id});
        // Links server id 300 to the local row. A download with version 'a', proof 'b' and hash
        // 'c' therefore matches what is stored and counts as unchanged.
        exec(QStringLiteral("INSERT INTO offline_download_map (entity, server_id, local_id, content_hash) "
                            "VALUES (?, 300, ?, ?)"),
             {entity, id, qhex('c')});
        return id;
    }

    // id and quantity are Json so that a case can pass null or 2.0. A null id drops the key
    // altogether, while a null quantity is sent as an explicit null.
    static Json serverLine(const Json &id, const char *name, const Json &quantity, double rate, bool sale = true)
    {
        Json line{{"product_name", name}, {"quantity", quantity}, {sale ? "rate" : "purchase_rate", rate}};
        if (!id.is_null())
            line["id"] = id;
        if (!sale)
            line["product_id"] = 70;
        return line;
    }

    QList<std::pair<qint64, qint64>> pairs(qint64 documentId) const
    {
        QList<std::pair<qint64, qint64>> out;
        // Sorted by server id, so a comparison does not depend on the order in which the pairs
        // were stored.
        for (const Row &row : db->rawQuery(QStringLiteral("SELECT item_server_id, item_local_id FROM "
                                                          "offline_document_items WHERE parent_local_id = ? "
                                                          "ORDER BY item_server_id"),
                                           {documentId})) {
            out.append({row.value(QStringLiteral("item_server_id")).toLongLong(),
                        row.value(QStringLiteral("item_local_id")).toLongLong()});
        }
        return out;
    }
    qint64 firstLine(const QString &table, qint64 documentId, const QString &parent) const
    {
        // The lowest id is the line inserted first. Table and column names are pasted into the
        // SQL, so pass literals only.
        return number(QStringLiteral("SELECT MIN(id) FROM %1 WHERE %2 = ?").arg(table, parent), {documentId});
    }

    void SetUp() override
    {
        DownloadFixture::SetUp();
        // Purchase lines point at this product. It is lost when a test opens another database, so
        // a purchase test that does so has to create it again.
        product = syncedRow(QStringLiteral("product"), QStringLiteral("products"), {}, 70);
    }
    qint64 product = 0;
};

TEST_F(DocumentLineMemoryTest, UnchangedSaleProvesItsLinesOrExplainsWhyNot)
{
    // issue and remembered are separate because a download may pair nothing and still raise no
    // issue, as the lines without ids do.
    struct Case {
        const char *label;
        QList<Line> local;
        Json serverLines;
        QString issue;
        bool remembered;
    };
    // The first case lists the server lines in reverse and sends 2.0 for 2, so matching has to go
    // by content, not by position or number form. In the identical case either server line fits
    // either local line, so no pairing can be proven. In the last case a rate of 99 against 100
    // leaves no candidate.
    const QList<Case> cases = {
        {"matching lines",
         {{"Fan", 2, 100}, {"Wire", 1, 20}},
         Json::array({serverLine(11, "Wire", 1, 20.0), serverLine(10, "Fan", 2.0, 100)}),
         {},
         true},
        {"three lines without ids",
         {{"Fan", 2, 100}, {"Wire", 1, 20}, {"Tape", 1, 5}},
         Json::array({serverLine(nullptr, "Fan", 2, 100), serverLine(nullptr, "Wire", 1, 20),
                      serverLine(nullptr, "Tape", 1, 5)}),
         {},
         false},
        {"count differs",
         {{"Fan", 2, 100}},
         Json::array(),
         QStringLiteral("Bad state: Original item count differs; identity review required"),
         false},
        {"repeated server id",
         {{"Fan", 2, 100}, {"Wire", 1, 20}},
         Json::array({serverLine(10, "Fan", 2, 100), serverLine(10, "Wire", 1, 20)}),
         QStringLiteral("Bad state: Invalid or repeated original server item identity"),
         false},
        {"quantity 0",
         {{"Fan", 2, 100}},
         Json::array({serverLine(10, "Fan", 0, 100)}),
         QStringLiteral("Bad state: Original item quantity is missing or invalid"),
         false},
        {"no quantity",
         {{"Fan", 2, 100}},
         Json::array({serverLine(10, "Fan", nullptr, 100)}),
         QStringLiteral("Bad state: Original item quantity is missing or invalid"),
         false},
        {"two identical lines",
         {{"Fan", 1, 100}, {"Fan", 1, 100}},
         Json::array({serverLine(10, "Fan", 1, 100), serverLine(11, "Fan", 1, 100)}),
         QStringLiteral("Bad state: Original items are changed or ambiguous; identity review required"),
         false},
        {"a line that matches nothing",
         {{"Fan", 1, 100}},
         Json::array({serverLine(10, "Fan", 1, 99)}),
         QStringLiteral("Bad state: Original items are changed or ambiguous; identity review required"),
         false},
    };
    int round = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // The old database is let go before the next is opened, and the round number gives each
        // case its own file.
        db.reset();
        db = openFresh(QStringLiteral("lines-%1.db").arg(++round));
        // Replaced together with the database, so a case cannot depend on anything the applier
        // kept from the one before.
        applier = DownloadItemApplier();
        const qint64 sale = localDocument(QStringLiteral("sale"), c.local);
        const QString before = dump({QStringLiteral("bills"), QStringLiteral("bill_items")});
        // Version, proof and hash equal the stored ones, so the lines are all that is left to
        // settle.
        apply(QStringLiteral("sale"), item(300, Json{{"bill_items", c.serverLines}}, 'a', 'b', 'c'));
        EXPECT_EQ(issue(QStringLiteral("sale"), 300), c.issue);
        // Pairing is all or nothing: two matching lines give two pairs, and a refusal gives none,
        // even if some of the lines would fit.
        EXPECT_EQ(pairs(sale).size(), c.remembered ? c.local.size() : 0);
        EXPECT_EQ(queueRow(QStringLiteral("sale"), sale).value(QStringLiteral("download_version")).toString(),
                  c.remembered ? qhex('a') : QString());
        // dump also lists recorded issues, so its text can be compared directly only where no
        // issue was raised. Here it shows that lines without ids leave the bill as it was.
        if (!c.remembered && c.issue.isEmpty()) {
            EXPECT_EQ(dump({QStringLiteral("bills"), QStringLiteral("bill_items")}), before);
        }
    }
}

TEST_F(DocumentLineMemoryTest, RememberedPairsSettleIdenticalLinesAndRestrictTheMatch)
{
    const qint64 sale = localDocument(QStringLiteral("sale"), {{"Fan", 1, 100}, {"Fan", 1, 100}});
    const qint64 first = firstLine(QStringLiteral("bill_items"), sale, QStringLiteral("bill_id"));
    // Remembered the other way round from the line order.
    db->transaction([&](Transaction &txn) {
        // On content alone these two lines are ambiguous, as the test above shows; the remembered
        // pairs decide. first + 1 relies on the two lines having consecutive ids.
        OfflineDocumentItemStore::remember(txn, QStringLiteral("sale"), first, 11, sale, 300, qhex('b'), qhex('a'));
        OfflineDocumentItemStore::remember(txn, QStringLiteral("sale"), first + 1, 10, sale, 300, qhex('b'), qhex('a'));
    });
    apply(QStringLiteral("sale"),
          item(300, Json{{"bill_items", Json::array({serverLine(10, "Fan", 1, 100), serverLine(11, "Fan", 1, 100)})}}));
    EXPECT_EQ(issue(QStringLiteral("sale"), 300), QString());
    // Pairing by position would give 10 to first. The crossed result shows that the memory was
    // followed.
    EXPECT_EQ(pairs(sale), (QList<std::pair<qint64, qint64>>{{10, first + 1}, {11, first}}));
}

TEST_F(DocumentLineMemoryTest, HistoricalPurchaseGetsProofsLinesAndBalancesOnly)
{
    struct Case {
        const char *label;
        Json serverLines;
        QString issue;
    };
    // The local serial is an empty string. The server may send null or leave the key out, and both
    // must count as the same serial, or an unchanged line would look changed.
    Json nullSerial = serverLine(10, "Panel", 2, 500, false);
    nullSerial["serial_number"] = nullptr;
    const QList<Case> cases = {
        {"empty local serial against a null one", Json::array({nullSerial}), {}},
        {"empty local serial against an absent one", Json::array({serverLine(10, "Panel", 2, 500, false)}), {}},
        {"line without a server id", Json::array({serverLine(nullptr, "Panel", 2, 500, false)}),
         QStringLiteral("Bad state: Historical purchase has no server item identity")},
    };
    int round = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        db.reset();
        db = openFresh(QStringLiteral("historical-%1.db").arg(++round));
        applier = DownloadItemApplier();
        product = syncedRow(QStringLiteral("product"), QStringLiteral("products"), {}, 70);
        const qint64 purchase = localDocument(QStringLiteral("purchase"), {{"Panel", 2, 500}},
                                              values({{"serial_number", QStringLiteral("")}}));
        // Local values that differ from the download, so it is visible which of them get replaced.
        exec(QStringLiteral("UPDATE purchase_bills SET supplier_name = 'Local', paid_amount = 0 WHERE id = ?"),
             {purchase});
        // Repeated because the bill was edited after localDocument acknowledged it. Proof 'b'
        // stays in place, which the refused case relies on.
        acknowledge(QStringLiteral("purchase"), purchase, 300, 'a');
        // The version is still 'a', but proof and hash are new. The final true marks the download
        // as historical, which ends up in download_historical.
        apply(QStringLiteral("purchase"), item(300,
                                               Json{{"supplier_name", "Server"},
                                                    {"paid_amount", 400},
                                                    {"balance_amount", 600},
                                                    {"payment_mode", nullptr},
                                                    {"purchase_items", c.serverLines}},
                                               'a', 'd', 'e', true));
        EXPECT_EQ(issue(QStringLiteral("purchase"), 300), c.issue);
        const Row bill = rowOf(QStringLiteral("purchase_bills"), purchase);
        // Checked before the branch, since the supplier name must stay local whether the download
        // is taken or refused.
        EXPECT_EQ(bill.value(QStringLiteral("supplier_name")).toString(), QStringLiteral("Local"));
        const Row queue = queueRow(QStringLiteral("purchase"), purchase);
        if (c.issue.isEmpty()) {
            EXPECT_DOUBLE_EQ(bill.value(QStringLiteral("paid_amount")).toDouble(), 400.0);
            // A null from the server is written as well; it does not mean "keep the local value".
            EXPECT_TRUE(bill.value(QStringLiteral("payment_mode")).isNull());
            EXPECT_EQ(queue.value(QStringLiteral("download_proof")).toString(), qhex('d'));
            EXPECT_EQ(queue.value(QStringLiteral("download_historical")).toLongLong(), 1);
            EXPECT_EQ(queue.value(QStringLiteral("status")).toString(), QStringLiteral("synced"));
            EXPECT_EQ(pairs(purchase).size(), 1);
        } else {
            // A line that cannot be paired holds back the balances too: paid stays 0 instead of
            // 400, and the old proof remains.
            EXPECT_DOUBLE_EQ(bill.value(QStringLiteral("paid_amount")).toDouble(), 0.0);
            EXPECT_EQ(queue.value(QStringLiteral("download_proof")).toString(), qhex('b'));
        }
    }
}

TEST_F(DocumentLineMemoryTest, RevisedSerializedPurchaseIsRefused)
{
    const qint64 purchase = localDocument(QStringLiteral("purchase"), {{"Panel", 1, 500}});
    // A serial number recorded against this purchase is what makes it a serialized one.
    insertFilled(
        *db, QStringLiteral("product_serials"),
        values({{"product_id", product}, {"purchase_bill_id", purchase}, {"serial_number", QStringLiteral("S1")}}));
    acknowledge(QStringLiteral("purchase"), purchase, 300, 'a');
    const QString before = dump({QStringLiteral("purchase_bills"), QStringLiteral("purchase_items")});
    // Version 'f' replaces 'a' and the quantity goes from 1 to 3, so this is a real revision, not
    // a repeat of the stored document.
    apply(QStringLiteral("purchase"),
          item(300, Json{{"purchase_items", Json::array({serverLine(10, "Panel", 3, 500, false)})}}, 'f', 'd', 'e'));
    EXPECT_EQ(issue(QStringLiteral("purchase"), 300),
              QStringLiteral("Bad state: Serialized purchase revision changed; original item identities retained"));
    QStringList after =
        dump({QStringLiteral("purchase_bills"), QStringLiteral("purchase_items")}).split(QLatin1Char('\n'));
    // The refusal adds an issue line to the dump that was not there before. Without it the two
    // texts must be equal, which shows that bill and lines were not touched.
    after.removeIf([](const QString &line) { return line.startsWith(QStringLiteral("offline_download_issues")); });
    EXPECT_EQ(after.join(QLatin1Char('\n')), before);
}

TEST_F(DocumentLineMemoryTest, SaleWithAPostedReturnChangesOnlyWhenItMatches)
{
    // version is the letter passed on to item(); 'a' is the version the local sale already has.
    struct Case {
        const char *label;
        char version;
        double serverRate;
        double serverTotal;
        QString issue;
    };
    const QString posted = QStringLiteral(
        "Bad state: This bill has a posted return. Its original items and amounts must remain unchanged.");
    // Under the same version the download passes only if both the bill and its lines agree: a
    // total of 120 against 100 or a rate of 90 against 100 is refused, each with its own message.
    // A new version is refused even when the amounts are equal.
    const QList<Case> cases = {
        {"same version, same bill and lines", 'a', 100, 100, {}},
        {"same version, other bill total", 'a', 100, 120, posted},
        {"same version, a line that moved", 'a', 90, 100,
         QStringLiteral("Bad state: Original items are changed or ambiguous; identity review required")},
        {"new version", 'f', 100, 100, posted},
    };
    int round = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        db.reset();
        db = openFresh(QStringLiteral("returned-%1.db").arg(++round));
        applier = DownloadItemApplier();
        const qint64 sale = localDocument(QStringLiteral("sale"), {{"Fan", 1, 100}});
        // Fixes the type and total, so that the first case can send exactly the same values.
        exec(QStringLiteral("UPDATE bills SET bill_type = 'GST', grand_total = 100 WHERE id = ?"), {sale});
        acknowledge(QStringLiteral("sale"), sale, 300, 'a');
        // Only the bill header and its lines were acknowledged above; the posted return is added
        // on top and is what locks them.
        insertFilled(*db, QStringLiteral("document_returns"),
                     values({{"kind", QStringLiteral("sale")},
                             {"source_id", sale},
                             {"state", QStringLiteral("posted")},
                             {"settlement", QStringLiteral("credit")},
                             {"total_paise", 100},
                             {"due_reduction_paise", 100},
                             {"credit_paise", 0},
                             {"refund_paise", 0}}));
        const Row bill = rowOf(QStringLiteral("bills"), sale);
        // The bill number was filled in by the fixture, so it is read back and sent unchanged.
        // Otherwise it could count as a difference and hide the one under test.
        Json data{{"bill_number", bill.value(QStringLiteral("bill_number")).toString().toStdString()},
                  {"bill_type", "GST"},
                  {"grand_total", c.serverTotal},
                  {"received_amount", 40},
                  {"bill_items", Json::array({serverLine(10, "Fan", 1, c.serverRate)})}};
        apply(QStringLiteral("sale"), item(300, data, c.version, 'd', 'e'));
        EXPECT_EQ(issue(QStringLiteral("sale"), 300), c.issue);
        const Row queue = queueRow(QStringLiteral("sale"), sale);
        // Proof 'd' is stored only when the download is accepted; after a refusal 'b' is still
        // there and no pair exists.
        EXPECT_EQ(queue.value(QStringLiteral("download_proof")).toString(), c.issue.isEmpty() ? qhex('d') : qhex('b'));
        EXPECT_EQ(pairs(sale).size(), c.issue.isEmpty() ? 1 : 0);
        // The local rate stays 100 in each case, also where the server sent 90.
        EXPECT_DOUBLE_EQ(rowOf(QStringLiteral("bill_items"),
                               firstLine(QStringLiteral("bill_items"), sale, QStringLiteral("bill_id")))
                             .value(QStringLiteral("rate"))
                             .toDouble(),
                         100.0);
    }
}

} // namespace
} // namespace erp::test
