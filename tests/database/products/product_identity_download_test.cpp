/*
 * Feeds pages of product aliases to ProductIdentityDownloadStore::apply and checks what each page
 * leaves in the local database. The fixture ties the database to one endpoint, server user and
 * local user. Tests then create products, map them to server ids in offline_sync_queue, and build
 * pages that name products by server id. An alias refused by a rule or a trigger leaves a message
 * in offline_download_issues and the page goes on. A malformed alias or another database error
 * ends the call but keeps the aliases before it, while a page with the wrong header writes
 * nothing.
 */
#include "database/products/product_identity_download_store.h"
#include "database/sync/sync_fixture.h"
#include "database/sync/sync_rows.h"
#include "support/product_identity_rows.h"
#include "support/test_writes.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace erp::test {
namespace {

using Json = nlohmann::ordered_json;

const QString kEndpoint = QStringLiteral("https://erp.example.test");
constexpr qint64 kServerUser = 7;
constexpr qint64 kLocalUser = 3;

// Takes the base by value, so the caller's object stays as it was and each bad variant differs
// from the good one in just the field named here.
Json with(Json base, const char *key, const Json &value)
{
    base[key] = value;
    return base;
}

class ProductIdentityDownloadTest : public SyncFixture {
protected:
    void SetUp() override
    {
        SyncFixture::SetUp();
        // These three values are compared with the arguments of apply and with the page. The base
        // SetUp has to run first, because this is an UPDATE of a row that must already exist.
        exec(QStringLiteral("UPDATE offline_sync_meta SET endpoint = ?, download_user = ?, download_local_user = ?"),
             {kEndpoint, kServerUser, kLocalUser});
        // The device id is read back rather than set, since page() must carry exactly the id this
        // database holds.
        deviceId = text(QStringLiteral("SELECT device_id FROM offline_sync_meta"));
    }

    // A product the server knows under serverId (0: not mapped yet).
    qint64 product(qint64 serverId, qint64 stock = 0)
    {
        const qint64 id = insert(QStringLiteral("products"),
                                 values({{"name", QStringLiteral("Item %1").arg(serverId)}, {"stock", stock}}));
        if (serverId > 0)
            mapProduct(id, serverId);
        return id;
    }
    void mapProduct(qint64 localId, qint64 serverId)
    {
        // This updates the queue row that belongs to the product and does not create one. It
        // therefore relies on the insert into products having queued the product; without that row
        // the product would silently stay unmapped.
        exec(QStringLiteral("UPDATE offline_sync_queue SET status = 'synced', server_id = ? "
                            "WHERE entity = 'product' AND local_id = ?"),
             {serverId, localId});
    }

    static Json alias(qint64 source, qint64 canonical, const std::string &key = "rk-1")
    {
        // Proof and evidence hash are both 64 lower-case characters but use different letters, so
        // a test can tell which of the two ended up in the stored row.
        return Json{{"source_product_id", source},
                    {"canonical_product_id", canonical},
                    {"reconciliation_key", key},
                    {"proof", std::string(64, 'a')},
                    {"evidence_hash", std::string(64, 'b')}};
    }
    Json page(const Json &aliases) const
    {
        return Json{{"protocol", 1},
                    {"server_user_id", kServerUser},
                    {"device_id", deviceId.toStdString()},
                    {"aliases", aliases}};
    }
    void apply(const Json &body) { ProductIdentityDownloadStore::apply(*db, body, kEndpoint, kLocalUser, kServerUser); }

    // The canonical product of a local alias, or 0.
    qint64 canonicalOf(qint64 localSource) const
    {
        // MAX without a matching row still yields one row holding NULL, which COALESCE turns into
        // 0. That lets one comparison cover both the applied and the refused outcome.
        return number(QStringLiteral("SELECT COALESCE(MAX(canonical_product_id), 0) FROM product_identity_aliases "
                                     "WHERE source_product_id = ?"),
                      {localSource});
    }
    QString issueOf(qint64 serverSource) const
    {
        // Issues are looked up by server id, because an unmapped source has no local id to search
        // for. The tests read an empty text as no open issue.
        return text(QStringLiteral("SELECT message FROM offline_download_issues WHERE entity = 'product' AND "
                                   "server_id = ?"),
                    {serverSource});
    }
    qint64 aliasCount() const { return number(QStringLiteral("SELECT COUNT(*) FROM product_identity_aliases")); }

    // A sale of the product whose outbox row is still pending.
    qint64 pendingSaleOf(qint64 productId)
    {
        // The returned bill id is also the local_id of the sale in the queue, which callers use to
        // change that row afterwards.
        const qint64 bill = insertFilled(*db, QStringLiteral("bills"));
        insertFilled(*db, QStringLiteral("bill_items"), values({{"bill_id", bill}, {"product_id", productId}}));
        return bill;
    }

    QString deviceId;
};

// One page carries an alias per situation of the source product; each is
// decided on its own and the page goes on past every refusal.
TEST_F(ProductIdentityDownloadTest, EachAliasAppliesOnlyWhileItsSourceIsQuiet)
{
    struct Case {
        const char *name;
        // A function rather than a ready id, because the server id is only handed out in the loop
        // below.
        std::function<qint64(qint64 serverSource)> source; // makes the local source product
        QString issue;                                     // empty: applied
    };
    const std::vector<Case> cases{
        {"stock 0.0",
         [&](qint64 s) {
             const qint64 id = product(s);
             // Zero written as a decimal must count as no stock, just like the plain 0 that
             // product() inserts by default.
             exec(QStringLiteral("UPDATE products SET stock = 0.0 WHERE id = ?"), {id});
             return id;
         },
         {}},
        {"stock 1", [&](qint64 s) { return product(s, 1); },
         QStringLiteral("Product identity: Nonzero legacy stock needs confirmed reconciliation")},
        {"pending sale line",
         [&](qint64 s) {
             const qint64 id = product(s);
             pendingSaleOf(id);
             return id;
         },
         QStringLiteral("Product identity: Pending physical transaction needs synchronization first")},
        {"baseline sale line",
         [&](qint64 s) {
             const qint64 id = product(s);
             // Only the baseline flag changes here, not the status. Compared with the case above,
             // this shows that the flag alone is enough to stop the sale from blocking the alias.
             exec(QStringLiteral("UPDATE offline_sync_queue SET baseline = 1 WHERE entity = 'sale' AND local_id = ?"),
                  {pendingSaleOf(id)});
             return id;
         },
         {}},
        {"synced sale line",
         [&](qint64 s) {
             const qint64 id = product(s);
             // The offset keeps the server id of the sale apart from the product ids: this fifth
             // case gets product 105 and sale 5105.
             markSynced(QStringLiteral("sale"), pendingSaleOf(id), s + 5000);
             return id;
         },
         {}},
        {"unsynced return line",
         [&](qint64 s) {
             const qint64 id = product(s);
             addUnsyncedReturnLine(*db, id);
             return id;
         },
         QStringLiteral("Product identity: Pending return needs synchronization first")},
        {"unmapped source", [&](qint64) { return product(0); },
         QStringLiteral("Product identity: Waiting for proven server product mapping")},
    };

    Json aliases = Json::array();
    std::vector<std::pair<qint64, qint64>> made; // server source, local source
    qint64 serverId = 100;
    for (const Case &c : cases) {
        // Cases are numbered from 101 for the first to 107 for the last, all pointing at server
        // product 1. The unmapped case ignores its number, so 107 exists in the page but in no
        // queue row.
        const qint64 server = ++serverId;
        made.emplace_back(server, c.source(server));
        aliases.push_back(alias(server, 1));
    }
    // Created after the aliases were built, which is fine because they hold only server ids. It
    // must exist before apply, which looks up the local products.
    const qint64 canonical = product(1);
    apply(page(aliases));

    for (size_t i = 0; i < cases.size(); ++i) {
        const auto &[server, local] = made[i];
        EXPECT_EQ(issueOf(server), cases[i].issue) << cases[i].name;
        // A refused source must have no alias as well as an issue, and an applied one must have no
        // issue, so both outcomes are checked from both sides.
        EXPECT_EQ(canonicalOf(local), cases[i].issue.isEmpty() ? canonical : 0) << cases[i].name;
    }
    // The flag has to be back at 0 even though several aliases of this page were refused.
    EXPECT_EQ(number(QStringLiteral("SELECT applying_download FROM offline_sync_meta")), 0);
    // Any row will do, since all aliases here share the default key and hashes. The letter b shows
    // that the evidence hash was stored and not the proof.
    const Row stored = db->rawQuery(QStringLiteral("SELECT * FROM product_identity_aliases LIMIT 1")).first();
    EXPECT_EQ(stored.value(QStringLiteral("reconciliation_key")).toString(), QStringLiteral("rk-1"));
    EXPECT_EQ(stored.value(QStringLiteral("identity_evidence_hash")).toString(), QString(64, QLatin1Char('b')));

    // Afterwards the alias no longer moves stock of its own or gains serials.
    const qint64 applied = made[0].second;
    EXPECT_EQ(failureOf([&] { exec(QStringLiteral("UPDATE products SET stock = 1 WHERE id = ?"), {applied}); }),
              QStringLiteral("Use canonical product stock"));
    for (const qint64 id : {applied, canonical}) {
        EXPECT_EQ(failureOf([&] {
                      insertFilled(*db, QStringLiteral("product_serials"),
                                   values({{"product_id", id}, {"serial_number", QStringLiteral("SN-%1").arg(id)}}));
                  }),
                  QStringLiteral("Consolidated stock cannot add unreviewed serial identities"));
    }
}

TEST_F(ProductIdentityDownloadTest, SerialsOnEitherProductWaitForSeparateReconciliation)
{
    const qint64 source = product(21);
    const qint64 canonical = product(22);
    // The serial sits on the canonical product only, while the source has neither stock nor
    // serials. The refusal therefore comes from looking at the target too.
    insertFilled(*db, QStringLiteral("product_serials"),
                 values({{"product_id", canonical}, {"serial_number", QStringLiteral("SN-1")}}));
    apply(page(Json::array({alias(21, 22)})));
    EXPECT_EQ(canonicalOf(source), 0);
    EXPECT_EQ(issueOf(21), QStringLiteral("Product identity: Serialized product needs separate reconciliation"));
}

TEST_F(ProductIdentityDownloadTest, RepeatsAreIdempotentAndCompetingTargetsWaitForReview)
{
    const qint64 source = product(31);
    const qint64 canonical = product(32);
    product(33);
    // The second alias names the same pair under another key. It counts as done already: one row
    // remains and it keeps the first key, rk-1.
    apply(page(Json::array({alias(31, 32), alias(31, 32, "rk-again")})));
    EXPECT_EQ(aliasCount(), 1);
    EXPECT_EQ(canonicalOf(source), canonical);
    EXPECT_EQ(text(QStringLiteral("SELECT reconciliation_key FROM product_identity_aliases")), QStringLiteral("rk-1"));

    // Product 33 is mapped and free of stock, so the only thing against this alias is that 31
    // already belongs to 32. The stored alias wins and the new one becomes an issue.
    apply(page(Json::array({alias(31, 33)})));
    EXPECT_EQ(canonicalOf(source), canonical);
    EXPECT_EQ(issueOf(31), QStringLiteral("Product identity: Competing product identity requires review"));

    // The server's own decision again clears the issue.
    apply(page(Json::array({alias(31, 32)})));
    EXPECT_EQ(issueOf(31), QString());
}

TEST_F(ProductIdentityDownloadTest, AnUnmappedSourceWaitsAndAppliesOnceMapped)
{
    const qint64 source = product(0);
    const qint64 canonical = product(42);
    // An open download issue of the same product is replaced by the identity issue.
    insert(QStringLiteral("offline_download_issues"),
           values({{"entity", QStringLiteral("product")}, {"server_id", 41}, {"message", QStringLiteral("old")}}));
    apply(page(Json::array({alias(41, 42)})));
    EXPECT_EQ(issueOf(41), QStringLiteral("Product identity: Waiting for proven server product mapping"));
    EXPECT_EQ(aliasCount(), 0);

    // Nothing but the mapping changes between the two calls, so sending the same page again is
    // enough to apply the alias and remove its issue.
    mapProduct(source, 41);
    apply(page(Json::array({alias(41, 42)})));
    EXPECT_EQ(canonicalOf(source), canonical);
    EXPECT_EQ(issueOf(41), QString());
}

// A chain the server asks for is refused by the alias guard; it waits as an
// issue like the rules do, and the aliases after it still apply.
TEST_F(ProductIdentityDownloadTest, AChainedAliasLeavesItsIssueAndThePageGoesOn)
{
    const qint64 first = product(51);
    const qint64 middle = product(52);
    product(53);
    const qint64 later = product(54);
    apply(page(Json::array({alias(51, 52)})));
    ASSERT_EQ(canonicalOf(first), middle);

    // 51 is already an alias of 52, so 53 onto 51 would form a chain and is refused. 54 onto 52 is
    // flat and applies, giving two rows in total: 51 and 54.
    apply(page(Json::array({alias(53, 51), alias(54, 52)})));
    EXPECT_EQ(issueOf(53), QStringLiteral("Product identity: Canonical product cannot be an alias"));
    EXPECT_EQ(canonicalOf(later), middle);
    EXPECT_EQ(aliasCount(), 2);
}

TEST_F(ProductIdentityDownloadTest, AMalformedAliasStopsThePageAfterTheOnesBeforeIt)
{
    // Each entry breaks one requirement of an otherwise valid alias: for example a proof of 63
    // characters instead of 64, or a hash in capitals. The blank key consists of spaces, so
    // checking for an empty text would not catch it.
    const std::vector<std::pair<const char *, Json>> malformed{
        {"same product", alias(62, 62)},
        {"source 0", alias(0, 62)},
        {"source as text", with(alias(61, 62), "source_product_id", "61")},
        {"blank key", alias(61, 62, "   ")},
        {"short proof", with(alias(61, 62), "proof", std::string(63, 'a'))},
        {"upper-case evidence", with(alias(61, 62), "evidence_hash", std::string(64, 'B'))},
        {"not an object", Json::array({61, 62})},
    };
    const qint64 before = product(60);
    const qint64 canonical = product(62);
    const qint64 after = product(61);
    // The first round stores 60 onto 62 and later rounds merely repeat it, which is harmless.
    // Product 61 must stay without an alias in every round, because the call ends at the bad entry
    // in the middle.
    for (const auto &[name, bad] : malformed) {
        EXPECT_EQ(failureOf([&] {
                      apply(page(Json::array({alias(60, 62), bad, alias(61, 62)})));
                  }),
                  QStringLiteral("Invalid product identity metadata"))
            << name;
        EXPECT_EQ(canonicalOf(before), canonical) << name;
        EXPECT_EQ(canonicalOf(after), 0) << name;
    }
}

TEST_F(ProductIdentityDownloadTest, APageForAnotherSignInWritesNothing)
{
    const qint64 source = product(71);
    product(72);
    const Json good = page(Json::array({alias(71, 72)}));
    // The defaults match the fixture, so each case states only the one value that deviates, in the
    // page or in the arguments.
    struct Case {
        const char *name;
        Json body;
        QString endpoint = kEndpoint;
        qint64 localUser = kLocalUser;
        qint64 serverUser = kServerUser;
    };
    const std::vector<Case> cases{
        {"another device", with(good, "device_id", std::string(48, 'f'))},
        {"another page user", with(good, "server_user_id", 8)},
        {"protocol 2", with(good, "protocol", 2)},
        {"no alias list", with(good, "aliases", "none")},
        {"another server", good, QStringLiteral("https://other.example.test")},
        {"no server", good, QString()},
        {"another local user", good, kEndpoint, 4},
        {"another server user", good, kEndpoint, kLocalUser, 8},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(
            failureOf([&] { ProductIdentityDownloadStore::apply(*db, c.body, c.endpoint, c.localUser, c.serverUser); }),
            QStringLiteral("Product identity metadata belongs to another company/user"))
            << c.name;
    }
    EXPECT_EQ(canonicalOf(source), 0);
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM offline_download_issues")), 0);

    // The unchanged page now applies, which proves that the refusals above came from the deviating
    // values and not from the products or the alias.
    apply(good);
    EXPECT_EQ(canonicalOf(source), number(QStringLiteral("SELECT local_id FROM offline_sync_queue "
                                                         "WHERE entity = 'product' AND server_id = 72")));
}

// Anything but a rule or a guard ends the call; the aliases before it stay.
TEST_F(ProductIdentityDownloadTest, AnotherDatabaseErrorEndsThePageKeepingEarlierAliases)
{
    const qint64 first = product(81);
    const qint64 failing = product(82);
    const qint64 last = product(83);
    const qint64 canonical = product(84);
    // Stands in for a failure that is neither a rule nor an alias guard. The id is formatted into
    // the text because SQLite does not accept bound parameters inside a trigger.
    exec(QStringLiteral("CREATE TRIGGER test_alias_failure BEFORE INSERT ON product_identity_aliases "
                        "WHEN NEW.source_product_id = %1 BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END")
             .arg(failing));
    EXPECT_EQ(failureOf([&] {
                  apply(page(Json::array({alias(81, 84), alias(82, 84), alias(83, 84)})));
              }),
              QStringLiteral("disk I/O error"));
    EXPECT_EQ(canonicalOf(first), canonical);
    EXPECT_EQ(canonicalOf(failing), 0);
    EXPECT_EQ(canonicalOf(last), 0);
    // Unlike a refusal, this error leaves no issue behind, and the flag checked next must be reset
    // although the call ended with an exception.
    EXPECT_EQ(issueOf(82), QString());
    EXPECT_EQ(number(QStringLiteral("SELECT applying_download FROM offline_sync_meta")), 0);
}

TEST_F(ProductIdentityDownloadTest, ALongPageAppliesEveryAliasAndStopsWhereItIsMalformed)
{
    Json aliases = Json::array();
    QList<qint64> sources;
    const qint64 canonical = product(1000);
    for (qint64 server = 1001; server <= 1060; ++server) {
        sources << product(server);
        aliases.push_back(alias(server, 1000));
    }
    // Index 55 belongs to server id 1001 + 55 = 1056, here made an alias of itself. The 55 aliases
    // at indexes 0 to 54 must be stored, and nothing from index 55 on.
    aliases[55] = alias(1056, 1056); // past the first batch
    EXPECT_EQ(failureOf([&] { apply(page(aliases)); }), QStringLiteral("Invalid product identity metadata"));
    for (int i = 0; i < sources.size(); ++i)
        EXPECT_EQ(canonicalOf(sources[i]), i < 55 ? canonical : 0) << i;
}

} // namespace
} // namespace erp::test
