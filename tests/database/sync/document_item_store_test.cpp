/*
 * Tests how document lines are hashed, paired with server item ids and resolved again before a
 * return is synced, along with the consolidation list hash and internal ledger references. The
 * hash tests need no database. The fixture tests start from a synced bill whose line is already
 * paired, then change one fact at a time and expect a refusal that names it. Resolving needs the
 * sync meta row, the bill's queue row and the remembered pair to agree, so the values written in
 * SetUp recur in the later calls.
 */
#include "database/esavai/esavai_download_store.h"
#include "database/products/product_consolidation_store.h"
#include "database/sync/historical_product_link_store.h"
#include "database/sync/offline_document_item_store.h"
#include "sync_fixture.h"
#include "sync_rows.h"

#include <QCryptographicHash>

namespace erp {
namespace {

using Json = nlohmann::ordered_json;
using test::values;

// Both have 64 characters, the length of a SHA-256 digest in hex; a version such as "short" is
// refused. They use different letters so that a swap of proof and version would show.
const QString kVersion = QString(64, QLatin1Char('b'));
const QString kProof = QString(64, QLatin1Char('a'));

// ordered_json keeps keys in the order of the text, so the hash has to do its own sorting. A type
// that sorts keys would hide a mistake there.
Json parse(const char *text)
{
    return Json::parse(text);
}

TEST(CanonicalHashTest, KeyOrderNumberFormAndIdDoNotMatter)
{
    struct Case {
        const char *left;
        const char *right;
        bool same;
    };
    // Numbers directly under the top object are compared by value and as text: 1, 1.0 and "1" hash
    // alike, as do -3.0 and "-3". Inside a list the written form counts, so [1,2] differs from
    // [1.0,2]. The top-level id is ignored whether present or not, but a nested id matters, and
    // true is not 1.
    const Case cases[] = {
        {R"({"b":1,"a":"x\n"})", R"({"a":"x\n","b":1.0})", true},
        {R"({"b":1,"a":"x\n"})", R"({"a":"x\n","b":"1"})", true},
        {R"({"id":7,"q":2})", R"({"id":8,"q":2})", true},
        {R"({"id":7,"q":2})", R"({"q":2})", true},
        {R"({"n":{"id":1}})", R"({"n":{"id":2}})", false},
        {R"({"b":true})", R"({"b":1})", false},
        {R"({"r":2.5})", R"({"r":"2.5"})", true},
        {R"({"r":1.5e-7})", R"({"r":"1.5e-7"})", true},
        {R"({"r":0.1})", R"({"r":"0.1"})", true},
        {R"({"r":-3.0})", R"({"r":"-3"})", true},
        {R"({"l":[1,2]})", R"({"l":[1.0,2]})", false},
        // UTF-16 code unit order: U+FF5E sorts before U+1F600 (a surrogate pair).
        {"{\"\xef\xbd\x9e\":1,\"\xf0\x9f\x98\x80\":2}", "{\"\xf0\x9f\x98\x80\":2,\"\xef\xbd\x9e\":1}", true},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(OfflineDocumentItemStore::hash(parse(c.left)) == OfflineDocumentItemStore::hash(parse(c.right)),
                  c.same)
            << c.left << " vs " << c.right;
    }
    // Rows as read from the database hash like the same JSON.
    EXPECT_EQ(OfflineDocumentItemStore::hash(values({{"b", 1}, {"a", QStringLiteral("x\n")}})),
              OfflineDocumentItemStore::hash(parse(R"({"a":"x\n","b":1.0})")));
}

// Comparing two hashes would still pass if the text form changed on both sides. This fixes the
// bytes themselves: sorted keys, no spaces, the number 1 in quotes, no id, and a lower-case hex
// digest.
TEST(CanonicalHashTest, CanonicalTextIsHashedAsTheWriterWritesIt)
{
    // {"a":"x","b":"1"} canonical text, hashed by hand.
    const QByteArray canonical = QByteArrayLiteral("{\"a\":\"x\",\"b\":\"1\"}");
    EXPECT_EQ(OfflineDocumentItemStore::hash(parse(R"({"b":1,"a":"x","id":3})")),
              QString::fromLatin1(QCryptographicHash::hash(canonical, QCryptographicHash::Sha256).toHex()));
}

TEST(CanonicalHashTest, MatchesFieldsComparesOnlyTheExpectedKeys)
{
    // The expected side decides what is compared, so name and discount play no part below. Id 99
    // against 4 is ignored, 2 equals 2.0, and a null expectation is met by a null column or by a
    // column that does not exist.
    const Row stored = values({{"id", 4},
                               {"quantity", 2.0},
                               {"rate", 150},
                               {"name", QStringLiteral("Cable")},
                               {"hsn_code", QVariant()},
                               {"discount", 0.0}});
    EXPECT_TRUE(OfflineDocumentItemStore::matchesFields(
        stored,
        values({{"id", 99}, {"quantity", 2}, {"rate", 150.0}, {"hsn_code", QVariant()}, {"missing", QVariant()}})));
    EXPECT_FALSE(OfflineDocumentItemStore::matchesFields(stored, values({{"quantity", 3}})));
}

TEST(CanonicalHashTest, ConsolidationListHashKeepsTheGivenForm)
{
    // Here b stays before a and 2.0 stays 2.0, unlike in the document item hash. The two hash
    // functions are therefore not interchangeable.
    const Json list = parse(R"([{"b":1,"a":2.0}])");
    EXPECT_EQ(
        ProductConsolidationStore::hash(list),
        QString::fromLatin1(
            QCryptographicHash::hash(QByteArrayLiteral("[{\"b\":1,\"a\":2.0}]"), QCryptographicHash::Sha256).toHex()));
}

class DocumentItemStoreTest : public test::SyncFixture {
protected:
    void SetUp() override
    {
        SyncFixture::SetUp();
        // resolve checks the caller against this endpoint and account; changing download_user to 6
        // is enough for a refusal.
        exec(QStringLiteral("UPDATE offline_sync_meta SET endpoint = 'https://erp.example', download_user = 5, "
                            "download_local_user = 2"));
        bill = test::insertFilled(*db, QStringLiteral("bills"));
        line = test::insertFilled(*db, QStringLiteral("bill_items"), values({{"bill_id", bill}, {"quantity", 2}}));
        // An update, so it relies on the bill already having a queue row. It runs after both
        // inserts, so that the synced state is the last word on the bill.
        exec(QStringLiteral("UPDATE offline_sync_queue SET status = 'synced', server_id = 300, server_version = ?, "
                            "download_proof = ? WHERE entity = 'sale' AND local_id = ?"),
             {kVersion, kProof, bill});
        // The pair is tied to the line as it is now, with quantity 2 and this bill as parent.
        // Editing either one later makes resolve refuse.
        db->transaction([&](Transaction &txn) {
            OfflineDocumentItemStore::remember(txn, QStringLiteral("sale"), line, 3001, bill, 300, kProof, kVersion);
        });
    }
    // Gives the refusal text, or "<no failure>" when resolve succeeds. The default endpoint is the
    // one stored by SetUp.
    QString resolveFailure(const QString &endpoint = QStringLiteral("https://erp.example"))
    {
        return failureOf([&] {
            db->transaction([&](Transaction &txn) {
                OfflineDocumentItemStore::resolve(txn, endpoint, QStringLiteral("sale"), line, 2, bill, 5);
            });
        });
    }
    qint64 bill = 0;
    qint64 line = 0;
};

TEST_F(DocumentItemStoreTest, ResolvesWhileNothingMoved)
{
    const ResolvedItemIdentity identity = db->transaction([&](Transaction &txn) {
        return OfflineDocumentItemStore::resolve(txn, QStringLiteral("https://erp.example"), QStringLiteral("sale"),
                                                 line, 2, bill, 5);
    });
    EXPECT_EQ(identity.sourceServerId, 300);
    EXPECT_EQ(identity.itemServerId, 3001);
    EXPECT_EQ(identity.sourceVersion, kVersion);
    EXPECT_FALSE(identity.downloadHistorical);
}

TEST_F(DocumentItemStoreTest, ResolveNamesWhatMoved)
{
    // Each change carries its own undo, so one database serves the whole table.
    struct Case {
        const char *change;
        const char *undo;
        const char *failure;
    };
    // A bill counts as unchanged only while its queue row is synced, has nothing in flight and
    // still holds the remembered version. The undo for the version reads it back from
    // offline_document_items, which works because that table has a single row.
    const Case cases[] = {
        {"UPDATE offline_sync_meta SET download_user = 6", "UPDATE offline_sync_meta SET download_user = 5",
         "Return source belongs to another server or signed-in account"},
        {"INSERT INTO offline_download_issues VALUES ('sale', 300, 'x')", "DELETE FROM offline_download_issues",
         "Original bill requires download review before return sync"},
        {"UPDATE offline_sync_queue SET status = 'pending' WHERE entity = 'sale'",
         "UPDATE offline_sync_queue SET status = 'synced' WHERE entity = 'sale'",
         "Original bill changed or requires sync review"},
        {"UPDATE offline_sync_queue SET inflight = '{}' WHERE entity = 'sale'",
         "UPDATE offline_sync_queue SET inflight = NULL WHERE entity = 'sale'",
         "Original bill changed or requires sync review"},
        {"UPDATE offline_sync_queue SET server_version = 'moved' WHERE entity = 'sale'",
         "UPDATE offline_sync_queue SET server_version = (SELECT source_version FROM offline_document_items)",
         "Original bill changed or requires sync review"},
        // Changed as a download would, so the bill's queue row stays synced.
        {"UPDATE offline_sync_meta SET applying_download = 1; UPDATE bill_items SET quantity = 3; "
         "UPDATE offline_sync_meta SET applying_download = 0",
         "UPDATE offline_sync_meta SET applying_download = 1; UPDATE bill_items SET quantity = 2; "
         "UPDATE offline_sync_meta SET applying_download = 0",
         "Original item changed since its server identity was proven"},
        {"UPDATE offline_sync_meta SET applying_download = 1; UPDATE bill_items SET bill_id = bill_id + 1000; "
         "UPDATE offline_sync_meta SET applying_download = 0",
         "UPDATE offline_sync_meta SET applying_download = 1; UPDATE bill_items SET bill_id = bill_id - 1000; "
         "UPDATE offline_sync_meta SET applying_download = 0",
         "Original item changed since its server identity was proven"},
    };
    for (const Case &c : cases) {
        exec(QString::fromLatin1(c.change));
        EXPECT_EQ(resolveFailure(), QString::fromLatin1(c.failure)) << c.change;
        exec(QString::fromLatin1(c.undo));
        // Success after the undo shows that the refusal came from this change alone, and that the
        // next case starts from a good state.
        EXPECT_EQ(resolveFailure(), QStringLiteral("<no failure>")) << c.undo;
    }
    exec(QStringLiteral("UPDATE offline_sync_meta SET applying_download = 1"));
    // This has no undo, so it comes after the table.
    exec(QStringLiteral("DELETE FROM offline_document_items"));
    EXPECT_EQ(resolveFailure(), QStringLiteral("Original item needs a proven server identity before return sync"));
    // The pair is gone, yet a wrong endpoint gets the account message: the server and account are
    // checked before the pair is looked up.
    EXPECT_EQ(resolveFailure(QString()),
              QStringLiteral("Return source belongs to another server or signed-in account"));
}

TEST_F(DocumentItemStoreTest, RememberRefusesBadIdentitiesAndSecondPairs)
{
    // The id is a QVariant so that a null can be passed as well as a number.
    const auto remember = [&](QVariant itemServerId, const QString &version) {
        return failureOf([&] {
            db->transaction([&](Transaction &txn) {
                OfflineDocumentItemStore::remember(txn, QStringLiteral("sale"), line, itemServerId, bill, 300, kProof,
                                                   version);
            });
        });
    };
    EXPECT_EQ(remember(0, kVersion), QStringLiteral("Invalid server document item identity"));
    EXPECT_EQ(remember(3002, QStringLiteral("short")), QStringLiteral("Invalid server document item identity"));
    // A null server id is let through without an error. The line still belongs to 3001 from SetUp,
    // so giving it 3002 is refused next.
    EXPECT_EQ(remember(QVariant(), kVersion), QStringLiteral("<no failure>"));
    EXPECT_NE(remember(3002, kVersion), QStringLiteral("<no failure>"));
    // Clearing goes by the parent bill. With the table empty, the last refusal cannot come from an
    // existing pair.
    db->transaction([&](Transaction &txn) { OfflineDocumentItemStore::clear(txn, QStringLiteral("sale"), bill); });
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM offline_document_items")), 0);
    EXPECT_EQ(failureOf([&] {
                  db->transaction([&](Transaction &txn) {
                      OfflineDocumentItemStore::remember(txn, QStringLiteral("sale"), 9999, 1, bill, 300, kProof,
                                                         kVersion);
                  });
              }),
              QStringLiteral("Downloaded document item is missing"));
}

TEST_F(DocumentItemStoreTest, HistoricalProofAndInternalLedgerReferences)
{
    EXPECT_FALSE(HistoricalProductLinkStore::proof(*db, 1).has_value());

    // A reference is -1000000000 minus the bill id, so -1000000005 means server bill 5. The bare
    // base would mean bill 0 and is refused as unsupported.
    EXPECT_EQ(failureOf([&] { EsavaiDownloadStore::localLedger(*db, -1000000000, 1); }),
              QStringLiteral("Unsupported internal bill reference requires review"));
    EXPECT_EQ(failureOf([&] { EsavaiDownloadStore::localLedger(*db, -1000000005, 1); }),
              QStringLiteral("Waiting for proven E-Sevai bill/customer mapping"));
    // A missing map table gets its own message, distinct from a missing entry in an existing
    // table.
    exec(QStringLiteral("DROP TABLE esavai_download_map"));
    EXPECT_EQ(failureOf([&] { EsavaiDownloadStore::localLedger(*db, -1000000005, 1); }),
              QStringLiteral("Waiting for proven E-Sevai bill mapping"));
    exec(QStringLiteral("DROP TABLE esavai_bill_items"));
    exec(QStringLiteral("DROP TABLE esavai_bills"));
    // Rebuilt with just the two columns the lookup needs, so the inserts below have no other
    // fields to fill.
    exec(QStringLiteral("CREATE TABLE esavai_bills (id INTEGER PRIMARY KEY, customer_id INTEGER)"));
    exec(QStringLiteral("CREATE TABLE esavai_download_map (server_id INTEGER PRIMARY KEY, local_id INTEGER UNIQUE)"));
    exec(QStringLiteral("INSERT INTO esavai_bills VALUES (8, 42)"));
    exec(QStringLiteral("INSERT INTO esavai_download_map VALUES (5, 8)"));
    // Server bill 5 maps to local bill 8, and bill 8 belongs to customer 42, so the local
    // reference is -1000000000 - 8. With customer 43 the mapping exists but the owner differs, and
    // it is refused as unproven.
    EXPECT_EQ(EsavaiDownloadStore::localLedger(*db, -1000000005, 42), -1000000008);
    EXPECT_EQ(failureOf([&] { EsavaiDownloadStore::localLedger(*db, -1000000005, 43); }),
              QStringLiteral("Waiting for proven E-Sevai bill/customer mapping"));
}

} // namespace
} // namespace erp
