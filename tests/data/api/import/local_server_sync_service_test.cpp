/*
 * Checks how local customers and products are matched with records on a server, from building the
 * match key up to the counts of the preview. The plain tests call the static key, row reading and
 * link file helpers directly, while the fixture tests run the service against a fake server and a
 * local database. A record is matched by a normalised barcode, SKU or mobile number, but a link
 * saved in the overrides file takes precedence over that key. Links come from disk, so a test that
 * needs certain links writes the file before it loads them or calls the service.
 */
#include "data/api/import/local_server_sync_keys.h"
#include "data/api/import/local_server_sync_overrides.h"
#include "database/customers/customer_store.h"
#include "database/products/product_store.h"
#include "models/customers/customer.h"
#include "models/products/product.h"

#include "import_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <limits>

namespace erp::test {
namespace {

using json = nlohmann::ordered_json;
using Keys = LocalServerSyncKeys;

// Puts raw bytes where load() looks, so a test can feed it content that save() would not write.
// The folder is made first because opening a file does not create missing folders, and the file
// object closes on return, so the bytes are on disk before the caller loads them. A failed
// ASSERT_TRUE leaves only this helper: the test is marked failed, but its caller goes on.
void writeLinksFile(const QByteArray &bytes)
{
    const QString path = LocalServerSyncOverrides::_file();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

TEST(LocalServerSyncKeys, ProductAndCustomerKeys)
{
    // The barcode wins over the SKU and loses its inner white space as well, so " Ab\t12 " gives
    // B:ab12 even with a SKU present. A SKU is only trimmed and lowercased, so "Big Box" keeps its
    // space. The B: and S: prefixes keep a barcode from matching an equal SKU, and two blank codes
    // give an empty key.
    const struct {
        QString barcode;
        QString sku;
        QString key;
    } products[] = {
        {QStringLiteral("AB12"), {}, QStringLiteral("B:ab12")},
        {QStringLiteral("ab 12"), {}, QStringLiteral("B:ab12")},
        {QStringLiteral(" Ab\t12 "), QStringLiteral("S-1"), QStringLiteral("B:ab12")},
        {QStringLiteral("X1"), QStringLiteral("S-9"), QStringLiteral("B:x1")},
        {{}, QStringLiteral(" s-9 "), QStringLiteral("S:s-9")},
        {{}, QStringLiteral("Big Box"), QStringLiteral("S:big box")},
        {QStringLiteral("  "), QStringLiteral("  "), QString()},
    };
    for (const auto &c : products) {
        EXPECT_EQ(Keys::productKey(c.barcode, c.sku), c.key) << c.barcode.toStdString();
        // A server row has to yield the same key as the local values, or equal products would not
        // find each other.
        EXPECT_EQ(Keys::_productServerKey(json{{"barcode", c.barcode.toStdString()}, {"sku", c.sku.toStdString()}}),
                  c.key);
    }
    // A row without either field counts like one with blank fields.
    EXPECT_EQ(Keys::_productServerKey(json{{"id", 1}}), QString());

    // The prefixes +91, 0 and 0091 are dropped, so four spellings, one of them a JSON number, meet
    // in 9876543210. A key is still built when it is not valid: 12345 is too short, and 5876543210
    // is refused despite its ten digits.
    const struct {
        json mobile;
        QString key;
        bool valid;
    } customers[] = {
        {"+91 98765 43210", QStringLiteral("9876543210"), true},
        {"09876543210", QStringLiteral("9876543210"), true},
        {"0091-98765-43210", QStringLiteral("9876543210"), true},
        {9876543210LL, QStringLiteral("9876543210"), true},
        {"12345", QStringLiteral("12345"), false},
        {"5876543210", QStringLiteral("5876543210"), false},
        {nullptr, QString(), false},
    };
    for (const auto &c : customers) {
        const QString key = Keys::_customerServerKey(json{{"mobile", c.mobile}});
        EXPECT_EQ(key, c.key) << c.mobile.dump();
        EXPECT_EQ(Keys::validCustomerKey(key), c.valid) << c.mobile.dump();
    }
}

TEST(LocalServerSyncKeys, LenientRowReaders)
{
    // Fractions are cut toward zero, so -2.9 gives -2 and not -3. Numbers beyond the range of
    // qint64, such as 1e300 or 18446744073709551615, become 0 instead of overflowing, while their
    // text form keeps the full number. Infinity reads as the text "null" because the JSON library
    // writes non-finite numbers that way.
    const struct {
        json value;
        qint64 integer;
        QString text;
    } cases[] = {
        {nullptr, 0, QString()},
        {" 42 ", 42, QStringLiteral("42")},
        {"42", 42, QStringLiteral("42")},
        {2.9, 2, QStringLiteral("2.9")},
        {-2.9, -2, QStringLiteral("-2.9")},
        {1e300, 0, QStringLiteral("1e+300")},
        {std::numeric_limits<double>::infinity(), 0, QStringLiteral("null")},
        {18446744073709551615ULL, 0, QStringLiteral("18446744073709551615")},
        {"x", 0, QStringLiteral("x")},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(Keys::_rowInt(c.value), c.integer) << c.value.dump();
        EXPECT_EQ(Keys::_rowText(c.value), c.text) << c.value.dump();
    }
    EXPECT_EQ(Keys::_rowDouble(json("2.5")), 2.5);
    EXPECT_EQ(Keys::_rowDouble(json("x")), 0.0);
}

TEST(LocalServerSyncKeys, ReadyRules)
{
    Customer customer;
    customer.id = 3;
    customer.name = QStringLiteral(" Ravi ");
    customer.mobile = QStringLiteral("+91 98765 43210");
    EXPECT_TRUE(Keys::_customerReady(customer));
    // One rule is broken at a time: first the mobile is too short, then it is repaired and the
    // name is blank, so the second refusal can only come from the name.
    customer.mobile = QStringLiteral("98765");
    EXPECT_FALSE(Keys::_customerReady(customer));
    customer.mobile = QStringLiteral("9876543210");
    customer.name = QStringLiteral("  ");
    EXPECT_FALSE(Keys::_customerReady(customer));

    Product product;
    product.id = 4;
    product.name = QStringLiteral("Cam");
    product.sku = QStringLiteral(" S1 ");
    EXPECT_TRUE(Keys::_productReady(product));
    // This key is the trimmed SKU with its case kept and no prefix, so it is not interchangeable
    // with the result of productKey().
    EXPECT_EQ(Keys::_productKey(product), QStringLiteral("S1"));
    product.sku.clear();
    EXPECT_FALSE(Keys::_productReady(product));
    // The barcode alone would be enough to make the product ready, so the refusal here comes from
    // the zero id.
    product.id = 0;
    product.barcode = QStringLiteral("B 1");
    EXPECT_FALSE(Keys::_productReady(product));
}

TEST(LocalServerSyncOverridesFile, DecodesOnlyPositiveWholeIds)
{
    // Text and fractional values pass through lenient reading, so "15" gives 15 and 2.9 gives 2. A
    // pair is dropped when its key is not a positive number or its value is zero, negative, out of
    // range or a boolean, which leaves two of the eight.
    const json customers = json::parse(R"({"7":"15","x":3,"8":0,"9":2.9,"10":-4,"11":1e300,"12":true,"-1":5})");
    const LocalServerSyncOverrides::Links links = LocalServerSyncOverrides::_decodeIds(customers);
    EXPECT_EQ(links, (LocalServerSyncOverrides::Links{{7, 15}, {9, 2}}));
    EXPECT_TRUE(LocalServerSyncOverrides::_decodeIds(json::array({1, 2})).isEmpty());
}

TEST(LocalServerSyncOverridesFile, BrokenFilesGiveNoLinks)
{
    // A missing file counts as no links, not as an error. This line relies on no earlier test
    // having left links behind.
    EXPECT_TRUE(LocalServerSyncOverrides::load().customers().isEmpty());
    for (const QByteArray &bytes : {QByteArrayLiteral("not json"), QByteArrayLiteral("[1,2]"),
                                    QByteArrayLiteral("{\"customers\":[1]}"), QByteArrayLiteral("")}) {
        writeLinksFile(bytes);
        const LocalServerSyncOverrides links = LocalServerSyncOverrides::load();
        EXPECT_TRUE(links.customers().isEmpty()) << bytes.toStdString();
        EXPECT_TRUE(links.products().isEmpty()) << bytes.toStdString();
    }
    // Bad entries are dropped one by one: the two good customer links and the product link survive
    // beside them.
    writeLinksFile(R"({"version":1,"customers":{"7":"15","x":3,"8":0,"9":2.9},"products":{"4":6}})");
    const LocalServerSyncOverrides links = LocalServerSyncOverrides::load();
    EXPECT_EQ(links.customers(), (LocalServerSyncOverrides::Links{{7, 15}, {9, 2}}));
    EXPECT_EQ(links.products(), (LocalServerSyncOverrides::Links{{4, 6}}));
}

TEST(LocalServerSyncOverridesFile, SavesCompactlyInOrderAndReplacesWhole)
{
    const QString path = LocalServerSyncOverrides::_file();
    // The ending is compared as text, so its slash has to become a backslash on Windows.
    EXPECT_TRUE(path.endsWith(QDir::toNativeSeparators(QStringLiteral("/brivane_local_server_sync_overrides.json"))));
    writeLinksFile(R"({"customers":{"9":2,"3":4}})");
    LocalServerSyncOverrides::load().withCustomerLink(5, 6).withCustomerLink(9, 8).withProductLink(1, 2).save();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The exact bytes fix the order: customer 9 gets its new value 8 in its old place, 3 stays,
    // and 5 is added last, so the ids are not sorted.
    EXPECT_EQ(file.readAll(), QByteArrayLiteral(R"({"version":1,"customers":{"9":8,"3":4,"5":6},"products":{"1":2}})"));
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".tmp")));

    // A ".tmp" left by a crash is never read.
    QFile leftover(path + QStringLiteral(".tmp"));
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    // The saved file has no customer 1, so this link would show up in the next comparison if
    // load() read the leftover.
    leftover.write(R"({"customers":{"1":1}})");
    leftover.close();
    EXPECT_EQ(LocalServerSyncOverrides::load().customers(), (LocalServerSyncOverrides::Links{{9, 8}, {3, 4}, {5, 6}}));

    LocalServerSyncOverrides::clearAll();
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(LocalServerSyncOverrides::load().customers().isEmpty());
    // Clearing again with no file present must return normally.
    LocalServerSyncOverrides::clearAll();
}

class ServerLists : public ImportTest {};

TEST_F(ServerLists, PagesOfFiveHundredUntilAShortPage)
{
    const struct {
        // Only a page with fewer than 500 rows ends the list. Exactly 500 rows therefore need a
        // second request that comes back empty, and 1234 rows arrive as 500, 500 and 234 from
        // offsets 0, 500 and 1000.
        int count;
        QList<int> offsets;
    } cases[] = {{0, {0}}, {499, {0}}, {500, {0, 500}}, {1234, {0, 500, 1000}}};
    for (const auto &c : cases) {
        masters = FakeServerMasters();
        for (int i = 0; i < c.count; ++i) {
            serverCustomer(QStringLiteral("C") + QString::number(i), QString::number(9000000000LL + i));
        }
        // The request log keeps growing over the cases although the records are reset, so the
        // earlier offsets are counted here and cut off with mid() below.
        const int before = static_cast<int>(pageOffsets(QStringLiteral("customers")).size());
        const auto rows = resultOf(LocalServerSyncService::_serverAll(*config, session, OstrelServerMaster::customers));
        EXPECT_EQ(rows.size(), c.count);
        EXPECT_EQ(pageOffsets(QStringLiteral("customers")).mid(before), c.offsets) << c.count;
    }
    for (const FakeRequest &request : server->requestsTo(QStringLiteral("api/v1/customers"))) {
        EXPECT_EQ(request.queryItems().queryItemValue(QStringLiteral("limit")), QStringLiteral("500"));
        // A missing q and an empty one look the same here, so this only rules out a search text.
        EXPECT_EQ(request.queryItems().queryItemValue(QStringLiteral("q")), QString());
    }
}

TEST_F(ServerLists, AFailingPageFailsTheList)
{
    serverCustomer(QStringLiteral("A"), QStringLiteral("9876543210"));
    // The status is 200 but the JSON is cut short. The call must fail instead of passing off an
    // empty list as the server's data.
    server->answerOnce("GET", QStringLiteral("api/v1/customers"), FakeAnswer::raw(200, "{"));
    const ApiFailure failure =
        failureOf(LocalServerSyncService::_serverAll(*config, session, OstrelServerMaster::customers));
    EXPECT_EQ(failure.message, QStringLiteral("Server data could not be loaded. Check the tunnel and retry."));
}

TEST_F(ServerLists, LocalIdsMapToUniqueKeysAndValidLinks)
{
    // Both barcodes normalise to B:ab12, so that key names two server records and may match
    // neither.
    serverProduct(QStringLiteral("One"), QStringLiteral("AB12"), {});
    serverProduct(QStringLiteral("Two"), QStringLiteral("ab 12"), {});
    const qint64 skuOnly = serverProduct(QStringLiteral("Sku"), {}, QStringLiteral("s-9"));
    const qint64 lens = serverProduct(QStringLiteral("Lens"), QStringLiteral("L1"), {});
    const qint64 zeroMobile = serverCustomer(QStringLiteral("Ravi"), QStringLiteral("09876543210"));
    const qint64 shortMobile = serverCustomer(QStringLiteral("Short"), QStringLiteral("12345"));
    const qint64 other = serverCustomer(QStringLiteral("Other"), QStringLiteral("9123456789"));

    const qint64 ambiguous = addProduct(QStringLiteral("Local Ab"), QStringLiteral("Ab 12"), {});
    // The barcode decides the key, B:x1, which the server does not have. The SKU would match the
    // server's s-9, but it is not tried as a second choice.
    const qint64 barcodeAndSku = addProduct(QStringLiteral("X"), QStringLiteral("X1"), QStringLiteral("S-9"));
    const qint64 lensLocal = addProduct(QStringLiteral("Lens"), QStringLiteral("l1"), {});
    const qint64 plus91 = addCustomer(QStringLiteral("Ravi"), QStringLiteral("+91 98765 43210"));
    // Both sides reduce to 12345 and match, although that number is too short to be a valid
    // customer key.
    const qint64 fiveDigits = addCustomer(QStringLiteral("Short"), QStringLiteral("12-345"));
    const qint64 relinked = addCustomer(QStringLiteral("Relinked"), QStringLiteral("9123456789"));
    const qint64 goneLink = addCustomer(QStringLiteral("Gone"), QStringLiteral("9000000001"));

    // The first link overrules a key match, since this customer's own mobile belongs to another
    // server record. The second points to id 999, which is not in the server list, so it is
    // ignored and that customer stays unmapped.
    LocalServerSyncOverrides().withCustomerLink(relinked, zeroMobile).withCustomerLink(goneLink, 999).save();
    const auto customerIds =
        resultOf(service()._customerServerIds(*config, session, CustomerStore(db()).getCustomers()));
    EXPECT_EQ(customerIds,
              (QHash<qint64, qint64>{{plus91, zeroMobile}, {fiveDigits, shortMobile}, {relinked, zeroMobile}}));
    // This record exists only as the key match that the link has to beat, so its id is absent from
    // the expected map.
    Q_UNUSED(other);

    auto productIds = resultOf(service()._productServerIds(*config, session, ProductStore(db()).getProducts()));
    EXPECT_EQ(productIds, (QHash<qint64, qint64>{{lensLocal, lens}}));
    // The ambiguous product had no match a moment ago; an explicit link settles it, even to a
    // record with a different code.
    LocalServerSyncOverrides::load().withProductLink(ambiguous, skuOnly).save();
    productIds = resultOf(service()._productServerIds(*config, session, ProductStore(db()).getProducts()));
    EXPECT_EQ(productIds, (QHash<qint64, qint64>{{lensLocal, lens}, {ambiguous, skuOnly}}));
    EXPECT_FALSE(productIds.contains(barcodeAndSku));
}

class Preview : public ImportTest {};

TEST_F(Preview, CountsReadyRecordsLinksAndDocuments)
{
    addCustomer(QStringLiteral("Ready"), QStringLiteral("+91 98765 43210"));
    const qint64 linked = addCustomer(QStringLiteral("Linked"), QStringLiteral("123"));
    addCustomer(QStringLiteral("  "), QStringLiteral("9876543211"));
    addCustomer(QStringLiteral("Short"), QStringLiteral("12345"));
    addProduct(QStringLiteral("Barcode"), QStringLiteral("B 1"), {});
    addProduct(QStringLiteral("Sku"), {}, QStringLiteral("S1"));
    const qint64 linkedProduct = addProduct(QStringLiteral("None"), {}, {});
    addProduct(QStringLiteral("Nothing"), QStringLiteral(" "), QStringLiteral(" "));
    // A link to a server record that no longer exists still counts here:
    // the preview does not ask the server.
    LocalServerSyncOverrides().withCustomerLink(linked, 999).withProductLink(linkedProduct, 998).save();
    execute(db(),
            QStringLiteral("INSERT INTO loans (loan_name, lender_name, loan_date) VALUES ('L', 'Bank', '2024-01-01')"));

    const LocalServerSyncPreview preview = service().preview();
    // The ready ones are "Ready" and "Linked", whose mobile 123 is invalid but whose saved link is
    // enough. The blank name and the five-digit mobile go to review.
    EXPECT_EQ(preview.customersReady, 2);
    EXPECT_EQ(preview.customersNeedReview, 2);
    // Barcode, SKU or link each make a product ready, which gives three. Only the one with blank
    // codes and no link needs review.
    EXPECT_EQ(preview.productsReady, 3);
    EXPECT_EQ(preview.productsNeedReview, 1);
    EXPECT_EQ(preview.billCount, 0);
    EXPECT_EQ(preview.serviceJobCardCount, 0);
    EXPECT_EQ(preview.loanCount, 1);
    EXPECT_EQ(preview.monthlyPlanCount, 0);
    EXPECT_TRUE(server->requests().isEmpty());

    // This is valid JSON but not an object, so it holds no links. "Linked" falls back to its
    // invalid mobile and one ready customer remains.
    writeLinksFile("[]");
    EXPECT_EQ(service().preview().customersReady, 1);
}

TEST_F(Preview, AutomaticSourceNeedsANonBaselineOutboxRow)
{
    const bool hasOutbox = db().tableExists(QStringLiteral("offline_sync_queue"));
    ASSERT_TRUE(hasOutbox);
    // Starts from an empty queue, so that the answers below depend only on the three rows inserted
    // next.
    execute(db(), QStringLiteral("DELETE FROM offline_sync_queue"));
    execute(db(), QStringLiteral("INSERT INTO offline_sync_queue (entity, local_id, baseline) VALUES "
                                 "('sale', 5, 0), ('sale', 6, 1), ('job', 5, 1)"));
    // Entity, local id and a baseline of 0 must agree in one row. Sale 6 and job 5 have baseline
    // rows only, and loan 5 has no row at all.
    EXPECT_TRUE(service()._automaticSource(QStringLiteral("sale"), 5));
    EXPECT_FALSE(service()._automaticSource(QStringLiteral("sale"), 6));
    EXPECT_FALSE(service()._automaticSource(QStringLiteral("job"), 5));
    EXPECT_FALSE(service()._automaticSource(QStringLiteral("loan"), 5));

    db().transaction([](Transaction &txn) { txn.execute(QStringLiteral("DROP TABLE offline_sync_queue")); });
    // Without the table the answer is a plain no, not a database error.
    EXPECT_FALSE(service()._automaticSource(QStringLiteral("sale"), 5));
}

} // namespace
} // namespace erp::test
