/*
 * Applies whole serial inventory pages to a database file and checks what is left behind. A page
 * that does not fit the file's binding or the expected shape throws and changes nothing; a product
 * that fails keeps its rows and gets an issue while the page goes on; a product that passes gets
 * its serials, links, stock and a state row. Several tests apply a first page to make that state
 * and then a second that sells, adds or swaps serials. The last ones cover the applier around the
 * store and the upgrade of an older state table.
 */
#include "serial_inventory_fixture.h"

#include "database/schema/core_schema.h"
#include "database/sync/serial_inventory_proofs.h"
#include "services/sync/serial_inventory_page_applier.h"
#include "support/future_wait.h"

namespace erp::test {
namespace {

using SerialInventory = SerialInventoryFixture;

// One message serves every refusal of a whole page, for a wrong binding as well as a wrong shape.
// It is thrown to the caller and not recorded as a product's issue.
const QString kForeign = QStringLiteral("Serial inventory belongs to another company/device/user");

// Each case spoils one thing about a page that would otherwise apply, which the last step proves
// by applying that page. A refusal may leave no trace, neither in the dump nor as an issue.
TEST_F(SerialInventory, PagesOfAnotherBindingOrShapeFailWholeAndChangeNothing)
{
    const Json good = page(Json::array({snapshot(Json::array({serial(1, "SN1")}), 1)}));
    Json many = good;
    many["items"] = Json::array();
    // The 101 snapshots are well formed and name the same product; their number is what the page
    // check has to refuse.
    for (int i = 0; i < 101; ++i)
        many["items"].push_back(snapshot(Json::array(), 0));
    // change gets its own copy of the good page and returns it altered, sql alters the stored
    // binding beforehand, and address is the one handed to the apply.
    struct Case {
        const char *name;
        std::function<Json(Json)> change;
        QString sql;
        QString address;
    };
    // The lambdas use the comma operator: the field is set, then p is returned. The mismatch may
    // sit in the page, in the address passed in or in the stored users. A good page has upper_id
    // 10, so a next_id of 11 lies beyond it. Protocols 2 and 3 are accepted by other tests, 4 is
    // not.
    const QList<Case> cases{
        {"device", [](Json p) { return p["device_id"] = "other-device", p; }, {}, kAddress},
        {"page user", [](Json p) { return p["server_user_id"] = 78, p; }, {}, kAddress},
        {"address", [](Json p) { return p; }, {}, QStringLiteral("https://other.example")},
        {"stored user", [](Json p) { return p; }, QStringLiteral("UPDATE offline_sync_meta SET download_user = 9"),
         kAddress},
        {"stored local user", [](Json p) { return p; },
         QStringLiteral("UPDATE offline_sync_meta SET download_local_user = 9"), kAddress},
        {"protocol 4", [](Json p) { return p["protocol"] = 4, p; }, {}, kAddress},
        {"entity", [](Json p) { return p["entity"] = "product", p; }, {}, kAddress},
        {"101 items", [&](Json) { return many; }, {}, kAddress},
        {"next_id -1", [](Json p) { return p["next_id"] = -1, p; }, {}, kAddress},
        {"upper below next", [](Json p) { return p["next_id"] = 11, p; }, {}, kAddress},
        {"complete missing", [](Json p) { return p.erase("complete"), p; }, {}, kAddress},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.sql.isEmpty())
            exec(c.sql);
        // Taken after the case's own SQL, so that change is not mistaken for one made by the
        // apply.
        const std::string before = state();
        EXPECT_EQ(failureOf([&] { applyPage(c.change(good), {}, c.address); }), kForeign);
        EXPECT_EQ(state(), before);
        EXPECT_EQ(productIssue(), QString());
        // The cases share one file, so the stored users go back to the fixture's; otherwise a
        // later case would be refused for this one's reason.
        exec(QStringLiteral("UPDATE offline_sync_meta SET download_user = ?, download_local_user = ?"),
             {kServerUser, kLocalUser});
    }
    // The same page with the binding intact applies.
    applyPage(good);
    EXPECT_EQ(stockOf(product), 1);
}

// Issues are filed under the product's server id, so without a positive integer there is nothing
// to file the failure under and the apply throws instead. The text "7" does not pass for a number.
TEST_F(SerialInventory, SnapshotWithoutPositiveProductIdEndsTheApplyUnrecorded)
{
    for (const Json &id : {Json(0), Json("7"), Json(-3), Json(nullptr)}) {
        SCOPED_TRACE(id.dump());
        Json bad = snapshot(Json::array(), 0);
        bad["product_id"] = id;
        EXPECT_EQ(failureOf([&] { applyPage(page(Json::array({bad}))); }), QStringLiteral("Invalid serial snapshot"));
        EXPECT_EQ(count(QStringLiteral("offline_download_issues")), 0);
    }
}

// Every case puts a bad product first and a good one, 501, second on the same page. The first must
// be recorded and leave nothing else behind, and the second must be applied all the same.
TEST_F(SerialInventory, ProductFailuresAreRecordedAndThePageGoesOn)
{
    // Names its bill by id and number, yet protocol 2 refuses it for being SOLD. A later test gets
    // such a serial accepted in protocol 3.
    const Json sold = serial(1, "SN1", {{"status", "SOLD"}, {"sale_bill_id", 4}, {"sale_bill_number", "GST-4"}});
    struct Case {
        const char *name;
        Json snapshot;
        int protocol;
        QString issue;
    };
    // The right length but in capitals: a version has to be 64 lower-case hex digits. The next
    // snapshot has the right letters and is one digit short.
    const auto upper = [] {
        Json s = snapshot(Json::array(), 0);
        s["version"] = std::string(64, 'D');
        return s;
    }();
    const auto short63 = [] {
        Json s = snapshot(Json::array(), 0);
        s["version"] = std::string(63, 'd');
        return s;
    }();
    const auto review = [] {
        Json s = snapshot(Json::array(), 0);
        s["requires_review"] = "Server asks for a count";
        return s;
    }();
    // One message covers a bad serial, be it the status, a repeated number or id, a missing field
    // or sale details that do not go together. Protocol 2 wants the available serials to equal the
    // stock, so 3 against 4 fails. A null barcode passes those checks and is stopped by the
    // table's constraint, while a barcode that is absent altogether never gets that far.
    const QList<Case> cases{
        {"upper-case version", upper, 2, QStringLiteral("Bad state: Invalid serial snapshot")},
        {"63-digit version", short63, 2, QStringLiteral("Bad state: Invalid serial snapshot")},
        {"review asked", review, 2, QStringLiteral("Bad state: Server asks for a count")},
        {"sold in protocol 2", snapshot(Json::array({sold}), 0), 2,
         QStringLiteral("Bad state: Serial identity or sales/service history requires review")},
        {"three available, stock 4", snapshot(Json::array({serial(1, "A"), serial(2, "B"), serial(3, "C")}), 4), 2,
         QStringLiteral("Bad state: Available serial count differs from stock")},
        // Protocol 3 lets stock exceed the available serials; these new
        // serials then fail for want of a purchase origin instead.
        {"three available, stock 4, protocol 3",
         snapshot(Json::array({serial(1, "A"), serial(2, "B"), serial(3, "C")}), 4), 3,
         QStringLiteral("Bad state: New serial requires a proven purchase origin")},
        {"same number twice", snapshot(Json::array({serial(1, "A"), serial(2, "A")}), 2), 2,
         QStringLiteral("Bad state: Serial identity or sales/service history requires review")},
        {"repeated id", snapshot(Json::array({serial(1, "A"), serial(1, "B")}), 2), 2,
         QStringLiteral("Bad state: Serial identity or sales/service history requires review")},
        {"sold by bill and job card",
         snapshot(
             Json::array({serial(1, "SN1", {{"status", "SOLD"}, {"sale_bill_id", 4}, {"service_job_card_id", 5}})}), 0),
         3, QStringLiteral("Bad state: Serial identity or sales/service history requires review")},
        {"sold with a customer",
         snapshot(Json::array({serial(1, "SN1", {{"status", "SOLD"}, {"sale_bill_id", 4}, {"customer_id", 9}})}), 0), 3,
         QStringLiteral("Bad state: Serial identity or sales/service history requires review")},
        // A database refusal is recorded with SQLite's own words.
        {"barcode null", snapshot(Json::array({serial(1, "SN1", {{"barcode", nullptr}})}), 1), 2,
         QStringLiteral("NOT NULL constraint failed: product_serials.barcode")},
        {"field missing",
         [] {
             Json s = serial(1, "SN1");
             s.erase("barcode");
             return snapshot(Json::array({s}), 1);
         }(),
         2, QStringLiteral("Bad state: Serial identity or sales/service history requires review")},
    };
    const qint64 other = provenProduct(501, 0, QStringLiteral("Router"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("DELETE FROM offline_download_issues"));
        const std::string before = state();
        applyPage(page(Json::array({c.snapshot, snapshot(Json::array(), 0, 501)}), c.protocol));
        EXPECT_EQ(productIssue(), QStringLiteral("Serial inventory: ") + c.issue);
        // The next product of the page was applied.
        EXPECT_EQ(number(QStringLiteral("SELECT local_product_id FROM serial_inventory_state "
                                        "WHERE server_product_id = 501")),
                  other);
        // The good product has stock 0 and no serials, so its state row is all it leaves. With
        // that and the issue gone, the dump can be compared with the one from before.
        exec(QStringLiteral("DELETE FROM serial_inventory_state WHERE server_product_id = 501"));
        exec(QStringLiteral("DELETE FROM offline_download_issues"));
        EXPECT_EQ(state(), before);
    }
}

// Numbers are compared as exact text. If blanks were trimmed, this page would fail like the one
// that has the same number twice.
TEST_F(SerialInventory, SerialNumbersDifferingByALeadingBlankAreDistinct)
{
    applyPage(page(Json::array({snapshot(Json::array({serial(1, "SN1"), serial(2, " SN1")}), 2)})));
    EXPECT_EQ(productIssue(), QString());
    EXPECT_EQ(serialRow(QStringLiteral(" SN1")).value(QStringLiteral("product_id")).toLongLong(), product);
    EXPECT_EQ(serialRow(QStringLiteral("SN1")).value(QStringLiteral("product_id")).toLongLong(), product);
}

// Starts from a product downloaded earlier, with a stock snapshot of 0 in the map and a note among
// the issues. The note opens like a serial issue, so it does not block the product, and a
// successful apply removes it.
TEST_F(SerialInventory, FirstApplyInsertsLinksSetsStockAndClearsTheDownloadNote)
{
    insert(QStringLiteral("offline_download_map"), values({{"entity", QStringLiteral("product")},
                                                           {"server_id", kServerProduct},
                                                           {"local_id", product},
                                                           {"content_hash", qhex('c')},
                                                           {"stock_snapshot", 0}}));
    insert(QStringLiteral("offline_download_issues"),
           values({{"entity", QStringLiteral("product")},
                   {"server_id", kServerProduct},
                   {"message", QStringLiteral("Serial inventory requires reconciliation; product identity downloaded "
                                              "for historical documents, local stock retained")}}));
    const qint64 queued = queueCount();

    applyPage(page(Json::array({snapshot(Json::array({serial(11, "SN1"), serial(12, "SN2")}), 2)})));

    EXPECT_EQ(productIssue(), QString());
    EXPECT_EQ(stockOf(product), 2);
    for (const auto &[serverId, number] : {std::pair{11, "SN1"}, std::pair{12, "SN2"}}) {
        const Row row = serialRow(QString::fromLatin1(number));
        EXPECT_EQ(row.value(QStringLiteral("product_id")).toLongLong(), product);
        EXPECT_EQ(row.value(QStringLiteral("warranty_months")).toLongLong(), 12);
        // The loop's own number, a serial number, hides the method of that name, so the call has
        // to go through this.
        EXPECT_EQ(this->number(QStringLiteral("SELECT local_serial_id FROM serial_inventory_links "
                                              "WHERE server_serial_id = ? AND local_product_id = ?"),
                               {serverId, product}),
                  row.value(QStringLiteral("id")).toLongLong());
    }
    const Rows stateRows = db->rawQuery(QStringLiteral("SELECT * FROM serial_inventory_state"));
    ASSERT_EQ(stateRows.size(), 1);
    const Row &s = stateRows.first();
    EXPECT_EQ(s.value(QStringLiteral("server_product_id")).toLongLong(), kServerProduct);
    EXPECT_EQ(s.value(QStringLiteral("local_product_id")).toLongLong(), product);
    EXPECT_EQ(s.value(QStringLiteral("stock")).toLongLong(), 2);
    // The type is checked too because a null would also read as 0. Without movements the cursor is
    // a stored 0, unlike the null that an upgraded older table holds.
    EXPECT_EQ(s.value(QStringLiteral("movement_cursor")).typeId(), QMetaType::LongLong);
    EXPECT_EQ(s.value(QStringLiteral("movement_cursor")).toLongLong(), 0);
    EXPECT_EQ(s.value(QStringLiteral("source_version")).toString(), qhex('d'));
    // The hash covers the product's serial rows as they stand after the apply, so a later apply
    // can tell whether they were changed locally in between.
    EXPECT_EQ(s.value(QStringLiteral("local_hash")).toString(),
              ProductConsolidationStore::hash(SyncRecordReader::children(*db, QStringLiteral("product_serials"),
                                                                         QStringLiteral("product_id"), product)));
    EXPECT_EQ(number(QStringLiteral("SELECT stock_snapshot FROM offline_download_map WHERE entity = 'product' "
                                    "AND server_id = ?"),
                     {kServerProduct}),
              2);
    // Downloaded rows are not uploaded back, and the silencing flag is down.
    EXPECT_EQ(queueCount(), queued);
    EXPECT_EQ(applyingFlag(), 0);
    EXPECT_EQ(queueRow(QStringLiteral("product"), product).value(QStringLiteral("status")).toString(),
              QStringLiteral("synced"));

    // The same page again changes nothing.
    const std::string after = state();
    applyPage(page(Json::array({snapshot(Json::array({serial(11, "SN1"), serial(12, "SN2")}), 2)})));
    EXPECT_EQ(state(), after);
}

// Where local data disagrees with the server, the product keeps its rows and the issue says why.
// Each case has a file of its own because arrange leaves rows behind that would spoil the next
// one.
TEST_F(SerialInventory, LocalDifferencesFailTheProductAndKeepEveryRow)
{
    struct Case {
        const char *name;
        std::function<void()> arrange;
        Json snapshot;
        QString issue;
    };
    // Each snapshot is valid in itself, so the failure comes from the local side. The last two
    // cases concern the product's queue row: the page expects version 'a', so an acknowledgement
    // at 'f' does not fit, and a value in inflight, even an empty object, means the identity is
    // not settled.
    const QList<Case> cases{
        {"pending sale of the product",
         [this] {
             // This bill is not acknowledged, so it still waits for upload. Stock is 0 on both
             // sides, yet the open document alone stops the product.
             const qint64 bill = insertFilled(*db, QStringLiteral("bills"));
             insertFilled(*db, QStringLiteral("bill_items"), values({{"bill_id", bill}, {"product_id", product}}));
         },
         snapshot(Json::array(), 0), QStringLiteral("Local stock documents need reconciliation first")},
        {"warranty differs",
         [this] {
             // Number and product match, but 6 months against the server's 12 make it a different
             // history, and the message names the field.
             localSerial(product, QStringLiteral("SN1"), values({{"warranty_months", 6}}));
             exec(QStringLiteral("UPDATE products SET stock = 1"));
         },
         snapshot(Json::array({serial(1, "SN1")}), 1),
         QStringLiteral("Existing serial belongs to another identity or has different history: warranty_months")},
        {"local serial missing from the page",
         [this] {
             // Both sides have two serials, so a count would not notice the difference: SN2 is
             // missing from the page and SN3 is missing here.
             localSerial(product, QStringLiteral("SN1"));
             localSerial(product, QStringLiteral("SN2"));
             exec(QStringLiteral("UPDATE products SET stock = 2"));
         },
         snapshot(Json::array({serial(1, "SN1"), serial(3, "SN3")}), 2),
         QStringLiteral("Local serial set differs; nothing removed or replaced")},
        {"scalar stock without serials", [this] { exec(QStringLiteral("UPDATE products SET stock = 2")); },
         snapshot(Json::array({serial(1, "SN1"), serial(2, "SN2")}), 2),
         QStringLiteral("Scalar stock has no matching local serial inventory")},
        {"stock history without serials",
         [this] { movement(product, QStringLiteral("ADJUSTMENT"), 1, QStringLiteral("ADJ-1"), 1, 0); },
         snapshot(Json::array({serial(1, "SN1")}), 1),
         QStringLiteral("Local stock movement history requires reconciliation")},
        {"serial of another product",
         [this] {
             // SN1 already sits with the product of server id 600, and the apply must not move it
             // over to the one the page names.
             const qint64 other = provenProduct(600, 1, QStringLiteral("Other"));
             localSerial(other, QStringLiteral("SN1"));
         },
         snapshot(Json::array({serial(1, "SN1")}), 1),
         QStringLiteral("Existing serial belongs to another identity or has different history: product_id")},
        {"product at another server version",
         [this] { acknowledge(QStringLiteral("product"), product, kServerProduct, 'f'); }, snapshot(Json::array(), 0),
         QStringLiteral("Product needs a current proven server identity")},
        {"product in flight",
         [this] { exec(QStringLiteral("UPDATE offline_sync_queue SET inflight = '{}' WHERE entity = 'product'")); },
         snapshot(Json::array(), 0), QStringLiteral("Product needs a current proven server identity")},
    };
    int file = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        freshFile(QStringLiteral("serial-case-%1.db").arg(++file));
        c.arrange();
        const std::string before = state();
        applyPage(page(Json::array({c.snapshot})));
        EXPECT_EQ(productIssue(), QStringLiteral("Serial inventory: Bad state: ") + c.issue);
        exec(QStringLiteral("DELETE FROM offline_download_issues"));
        EXPECT_EQ(state(), before);
        // The flag has to come down on the failing path too. Left up, it would go on silencing the
        // upload of later local changes.
        EXPECT_EQ(applyingFlag(), 0);
    }
}

// A serial that agrees is linked and not rewritten. The page has a time of day and a null end date
// where the local row has a plain date and an empty text; both count as equal, and the row keeps
// its own forms.
TEST_F(SerialInventory, DatesCompareOnTheirDayAndSameNumbersLinkWithoutChange)
{
    const qint64 local = localSerial(product, QStringLiteral("SN1"), values({{"warranty_end_date", QString()}}));
    exec(QStringLiteral("UPDATE products SET stock = 1"));
    const Row before = serialRow(QStringLiteral("SN1"));
    applyPage(page(Json::array({snapshot(
        Json::array({serial(1, "SN1", {{"purchase_date", "2026-04-01T09:30:00"}, {"warranty_end_date", nullptr}})}),
        1)})));
    EXPECT_EQ(productIssue(), QString());
    EXPECT_EQ(serialRow(QStringLiteral("SN1")), before);
    EXPECT_EQ(number(QStringLiteral("SELECT local_serial_id FROM serial_inventory_links WHERE server_serial_id = 1")),
              local);
}

// The bill and the sold mark arrive separately. The first page makes the links; the second names
// the bill by server id 9001, which has to lead to the local bill that was acknowledged under that
// id.
TEST_F(SerialInventory, Protocol3MarksALinkedSerialSoldThroughASyncedBill)
{
    applyPage(page(Json::array({snapshot(Json::array({serial(1, "SN1"), serial(2, "SN2")}), 2)})));
    ASSERT_EQ(productIssue(), QString());
    const qint64 customer = insertFilled(*db, QStringLiteral("customers"));
    const qint64 bill = insertFilled(*db, QStringLiteral("bills"),
                                     values({{"bill_number", QStringLiteral("GST-0042")},
                                             {"bill_status", QStringLiteral("ACTIVE")},
                                             {"customer_id", customer},
                                             {"customer_name", QStringLiteral("Asha Traders")}}));
    insertFilled(*db, QStringLiteral("bill_items"), values({{"bill_id", bill}, {"product_id", product}}));
    acknowledge(QStringLiteral("sale"), bill, 9001);

    // One serial sold leaves one available, which matches stock 1. The page gives the bill but no
    // customer, so the customer checked below must come from the local bill.
    applyPage(
        page(Json::array({snapshot(
                 Json::array(
                     {serial(1, "SN1", {{"status", "SOLD"}, {"sale_bill_id", 9001}, {"sale_bill_number", "GST-0042"}}),
                      serial(2, "SN2")}),
                 1)}),
             3));

    EXPECT_EQ(productIssue(), QString());
    const Row sold = serialRow(QStringLiteral("SN1"));
    EXPECT_EQ(sold.value(QStringLiteral("status")).toString(), QStringLiteral("SOLD"));
    EXPECT_EQ(sold.value(QStringLiteral("sale_bill_id")).toLongLong(), bill);
    EXPECT_EQ(sold.value(QStringLiteral("sale_bill_number")).toString(), QStringLiteral("GST-0042"));
    EXPECT_EQ(sold.value(QStringLiteral("customer_id")).toLongLong(), customer);
    EXPECT_EQ(sold.value(QStringLiteral("customer_name")).toString(), QStringLiteral("Asha Traders"));
    EXPECT_EQ(serialRow(QStringLiteral("SN2")).value(QStringLiteral("status")).toString(), QStringLiteral("AVAILABLE"));
    EXPECT_EQ(stockOf(product), 1);
    EXPECT_EQ(applyingFlag(), 0);
}

// Local stock may grow between two pages if an acknowledged purchase explains all of it. Here one
// line of 2 takes it from 1 to 3 and P1 and P2 are its serials, so bill, movement, stock and
// serials tell the same story.
TEST_F(SerialInventory, Protocol3AcceptsSerialsOfAnAcknowledgedLocalPurchase)
{
    applyPage(page(Json::array({snapshot(Json::array({serial(1, "SN1")}), 1)})));
    ASSERT_EQ(productIssue(), QString());
    QList<qint64> lines;
    const qint64 bill = acknowledgedPurchase(product, 710, {2}, &lines);
    const qint64 moved = movement(product, QStringLiteral("PURCHASE"), bill, QStringLiteral("PUR-710"), 2, 1);
    exec(QStringLiteral("UPDATE products SET stock = 3"));
    for (const QString &number : {QStringLiteral("P1"), QStringLiteral("P2")}) {
        localSerial(product, number,
                    values({{"purchase_bill_id", bill},
                            {"purchase_item_id", lines.first()},
                            {"purchase_number", QStringLiteral("PUR-710")}}));
    }
    // The purchase in the server's terms: bill 710 and its first line, 7101. The local rows above
    // hold local ids, so the two can be compared only after translation.
    const Json bought{{"purchase_bill_id", 710}, {"purchase_item_id", 7101}, {"purchase_number", "PUR-710"}};
    const Json inventoryPage = page(
        Json::array({snapshot(Json::array({serial(1, "SN1"), serial(2, "P1", bought), serial(3, "P2", bought)}), 3)}),
        3);

    // Protocol 2 has no room for a local change since the last apply.
    applyPage(page(inventoryPage.at("items"), 2));
    EXPECT_EQ(productIssue(),
              QStringLiteral("Serial inventory: Bad state: Local serial inventory changed; retained for "
                             "review"));

    // The same items now pass in protocol 3. The issue left by the attempt before does not block
    // them and is cleared.
    applyPage(inventoryPage);
    EXPECT_EQ(productIssue(), QString());
    EXPECT_EQ(count(QStringLiteral("serial_inventory_links")), 3);
    EXPECT_EQ(number(QStringLiteral("SELECT local_serial_id FROM serial_inventory_links WHERE server_serial_id = 3")),
              serialRow(QStringLiteral("P2")).value(QStringLiteral("id")).toLongLong());
    // The cursor moves to the purchase's history row, so a later check starts behind it and does
    // not count the purchase again.
    EXPECT_EQ(number(QStringLiteral("SELECT movement_cursor FROM serial_inventory_state")), moved);
    EXPECT_EQ(number(QStringLiteral("SELECT stock FROM serial_inventory_state")), 3);
    EXPECT_EQ(stockOf(product), 3);
}

// With desktop_authority set, the purchase lines of the serials decide where they belong. The
// lines must be proven here and lead to the product that the server id maps to. One unknown line
// holds up the whole product, even though its other serials are proven.
TEST_F(SerialInventory, DesktopAuthorityLocatesSerialsThroughProvenPurchaseLines)
{
    struct Case {
        const char *name;
        int otherProducts; // purchases of other local products
        bool mappedLine;   // a purchase line of the mapped product
        bool unknownLine;  // a serial naming a line never proven here
        QString issue;
    };
    const QList<Case> cases{
        {"lines of the mapped product", 0, true, false, {}},
        {"a line never proven", 0, true, true, QStringLiteral("Waiting for proven Desktop purchase/item mapping")},
        {"a line of another product", 1, false, false,
         QStringLiteral("Original Desktop serial product identity needs review")},
        {"lines of two other products", 2, false, false,
         QStringLiteral("Desktop serial origins span multiple local products")},
    };
    int file = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        freshFile(QStringLiteral("desktop-%1.db").arg(++file));
        Json serials = Json::array();
        qint64 id = 0;
        const auto bought = [&](qint64 productId, qint64 serverBill) {
            acknowledgedPurchase(productId, serverBill, {2});
            for (int i = 0; i < 2; ++i) {
                ++id;
                serials.push_back(
                    serial(id, "D" + std::to_string(id),
                           {{"purchase_bill_id", serverBill}, {"purchase_item_id", serverBill * 10 + 1}}));
            }
        };
        if (c.mappedLine)
            bought(product, 720);
        for (int i = 0; i < c.otherProducts; ++i)
            bought(insertFilled(*db, QStringLiteral("products"), values({{"name", QStringLiteral("Other")}})), 730 + i);
        // 9991 follows the usual numbering for bill 999, but no such purchase was remembered in
        // this file, so the line cannot be traced to a product.
        if (c.unknownLine)
            serials.push_back(serial(++id, "D-unknown", {{"purchase_bill_id", 999}, {"purchase_item_id", 9991}}));
        // The page goes out in protocol 2, where two serials against stock 7 would otherwise fail
        // the count.
        Json authority = snapshot(serials, 7);
        authority["desktop_authority"] = true;
        const std::string before = inventory();
        applyPage(page(Json::array({authority})));
        if (!c.issue.isEmpty()) {
            EXPECT_EQ(productIssue(), QStringLiteral("Serial inventory: Bad state: ") + c.issue);
            EXPECT_EQ(inventory(), before);
            continue;
        }
        EXPECT_EQ(productIssue(), QString());
        // Stock is the server's, however many serials it names.
        EXPECT_EQ(stockOf(product), 7);
        const Row first = serialRow(QStringLiteral("D1"));
        EXPECT_EQ(first.value(QStringLiteral("product_id")).toLongLong(), product);
        EXPECT_EQ(first.value(QStringLiteral("purchase_bill_id")).toLongLong(),
                  mappedLocal(QStringLiteral("purchase"), 720));
    }
}

// The second page brings N2, which has no local row. It may be added when its purchase line is
// proven, and server ids 740 and 7401 then become the local bill and line ids. Without an origin,
// N2 is just a difference between the two sets and the product fails.
TEST_F(SerialInventory, AServerPurchaseAddsSerialsOnlyWithAProvenOrigin)
{
    struct Case {
        const char *name;
        bool origin;
        QString issue;
    };
    const QList<Case> cases{
        {"with a proven purchase line", true, {}},
        {"without a purchase origin", false, QStringLiteral("Local serial set differs; nothing removed or replaced")},
    };
    int file = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        freshFile(QStringLiteral("addition-%1.db").arg(++file));
        applyPage(page(Json::array({snapshot(Json::array({serial(1, "SN1")}), 1)})));
        ASSERT_EQ(productIssue(), QString());
        QList<qint64> lines;
        const qint64 bill = acknowledgedPurchase(product, 740, {1}, &lines);
        const Json added =
            c.origin ? Json{{"purchase_bill_id", 740}, {"purchase_item_id", 7401}, {"purchase_number", "PUR-740"}}
                     : Json::object();
        const std::string before = inventory();
        applyPage(page(Json::array({snapshot(Json::array({serial(1, "SN1"), serial(2, "N2", added)}), 2)})));
        if (!c.issue.isEmpty()) {
            EXPECT_EQ(productIssue(), QStringLiteral("Serial inventory: Bad state: ") + c.issue);
            EXPECT_EQ(inventory(), before);
            continue;
        }
        EXPECT_EQ(productIssue(), QString());
        const Row row = serialRow(QStringLiteral("N2"));
        EXPECT_EQ(row.value(QStringLiteral("purchase_bill_id")).toLongLong(), bill);
        EXPECT_EQ(row.value(QStringLiteral("purchase_item_id")).toLongLong(), lines.first());
        EXPECT_EQ(stockOf(product), 2);
    }
}

// Takes one product through an issue of another kind, a conflict with its links and a recovery.
// The first issue makes the apply leave the product alone, while a serial issue does not stand in
// the way of the next attempt.
TEST_F(SerialInventory, OtherIssuesBlockTheProductAndMovedMappingsFail)
{
    // A download issue of another kind stands; no serial issue is written.
    const QString other = QStringLiteral("Bad state: Product name collides with a local product");
    insert(QStringLiteral("offline_download_issues"),
           values({{"entity", QStringLiteral("product")}, {"server_id", kServerProduct}, {"message", other}}));
    const std::string before = state();
    applyPage(page(Json::array({snapshot(Json::array({serial(1, "SN1")}), 1)})));
    EXPECT_EQ(productIssue(), other);
    EXPECT_EQ(state(), before);

    exec(QStringLiteral("DELETE FROM offline_download_issues"));
    applyPage(page(Json::array({snapshot(Json::array({serial(1, "SN1"), serial(2, "SN2")}), 2)})));
    ASSERT_EQ(productIssue(), QString());
    // The server now names its serial 1 with the number of serial 2: the
    // links bind for good, so the product fails instead of rebinding.
    const std::string linked = inventory();
    // Both numbers still exist here with equal values, so comparing by number would find nothing
    // wrong. Server serial 1 is linked to the row of SN1, though, and the page now asks for SN2.
    applyPage(page(Json::array({snapshot(Json::array({serial(1, "SN2"), serial(2, "SN1")}), 2)})));
    EXPECT_EQ(productIssue(), QStringLiteral("Serial inventory: Bad state: Serial source mapping changed"));
    EXPECT_EQ(inventory(), linked);
    // The next good page clears the serial issue.
    applyPage(page(Json::array({snapshot(Json::array({serial(1, "SN1"), serial(2, "SN2")}), 2)})));
    EXPECT_EQ(productIssue(), QString());
}

// The fourth question comes before product 501 and is the first to get false. The apply then
// returns without throwing, and the first product stays applied. If the store asks more or less
// often, the 3 has to change with it.
TEST_F(SerialInventory, StopsBetweenProductsOnceTheCycleIsNoLongerCurrent)
{
    const qint64 second = provenProduct(501, 0, QStringLiteral("Router"));
    int asked = 0;
    // Current for the page check and the first product (before it and in
    // its transaction), then no longer.
    applyPage(page(Json::array({snapshot(Json::array({serial(1, "SN1")}), 1),
                                snapshot(Json::array({serial(2, "SN2", {}, 501)}), 1, 501)})),
              [&] { return ++asked <= 3; });
    EXPECT_EQ(stockOf(product), 1);
    EXPECT_EQ(stockOf(second), 0);
    EXPECT_EQ(serialRow(QStringLiteral("SN2")), Row());
}

// Runs the store behind a future. A refused page still finishes its future, so waitFor succeeds in
// both halves, and the exception comes out in waitForFinished.
TEST_F(SerialInventory, PageApplierAppliesEveryProductAndFailsForeignPages)
{
    const qint64 second = provenProduct(501, 0, QStringLiteral("Router"));
    SerialInventoryPageApplier serialApplier;
    DownloadContext context{kAddress, kLocalUser, kServerUser, [] { return true; }};
    QFuture<void> done =
        serialApplier.apply(*db,
                            page(Json::array({snapshot(Json::array({serial(1, "SN1")}), 1),
                                              snapshot(Json::array({serial(2, "SN2", {}, 501)}), 1, 501)})),
                            context);
    ASSERT_TRUE(waitFor(done));
    EXPECT_NO_THROW(done.waitForFinished());
    EXPECT_EQ(stockOf(product), 1);
    EXPECT_EQ(stockOf(second), 1);

    // With no products on the page, the refusal can only come from the check of the page itself.
    Json foreign = page(Json::array());
    foreign["device_id"] = "another";
    QFuture<void> refused = serialApplier.apply(*db, foreign, context);
    ASSERT_TRUE(waitFor(refused));
    EXPECT_EQ(failureOf([&] { refused.waitForFinished(); }), kForeign);
}

// Replaces the current state table with one that lacks movement_cursor and runs the schema step
// over it, which has to add the column and keep the row.
TEST_F(SerialInventory, EnsureSchemaAddsTheMovementCursorToAnOlderStateTable)
{
    exec(QStringLiteral("DROP TABLE serial_inventory_state"));
    exec(QStringLiteral("CREATE TABLE serial_inventory_state (server_product_id INTEGER PRIMARY KEY, "
                        "local_product_id INTEGER NOT NULL UNIQUE, product_version TEXT NOT NULL, source_version "
                        "TEXT NOT NULL, download_proof TEXT NOT NULL, local_hash TEXT NOT NULL, stock INTEGER NOT "
                        "NULL)"));
    // The values go in by position, seven for seven columns, so this has to run before the column
    // is added.
    exec(QStringLiteral("INSERT INTO serial_inventory_state VALUES (9, 9, 'p', 's', 'd', 'h', 4)"));
    db->transaction([](Transaction &txn) { CoreSchema::createSerialInventoryTables(txn); });
    EXPECT_TRUE(db->tableColumns(QStringLiteral("serial_inventory_state")).contains(QStringLiteral("movement_cursor")));
    // An older row gets null and not 0, so it stays apart from a state whose cursor was really
    // stored as 0.
    EXPECT_TRUE(db->scalar(QStringLiteral("SELECT movement_cursor FROM serial_inventory_state")).isNull());
    EXPECT_EQ(number(QStringLiteral("SELECT stock FROM serial_inventory_state WHERE server_product_id = 9")), 4);
    EXPECT_TRUE(db->indexExists(QStringLiteral("idx_stock_history_product_id")));
}

} // namespace
} // namespace erp::test
