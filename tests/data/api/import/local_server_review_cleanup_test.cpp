/*
 * Exercises the review step that lists local customers and products which cannot be matched to the
 * company server automatically, and the actions that settle them. Each test seeds local rows,
 * server masters or both through the import fixture, calls the service, then checks the returned
 * summary, the saved links or the database. Listing, linking and SKU assignment need the session
 * and config, while mobile corrections work on local data alone. Links live in a separate
 * overrides store, so a test that changes links or masters has to load the summary again to see
 * the effect.
 */
#include "data/api/import/local_server_review_cleanup.h"
#include "data/api/import/local_server_sync_overrides.h"

#include "import_fixture.h"

namespace erp::test {
namespace {

struct CandidateText {
    qint64 serverId;
    QString title;
    QString detail;
    bool operator==(const CandidateText &) const = default;
};

// Flat, comparable copy of a review item. Comparing lists of these checks every copied field and
// the order of items and candidates in one assertion.
struct ItemText {
    LocalServerReviewKind kind;
    qint64 localId;
    QString title;
    QString detail;
    QString reason;
    QList<CandidateText> candidates;
    bool canAssignSyncSku;
    bool operator==(const ItemText &) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// ItemText. The kind is not printed, so two items that differ only in kind look identical in a
// failure message.
void PrintTo(const ItemText &item, std::ostream *os)
{
    *os << item.localId << ' ' << item.title.toStdString() << " | " << item.detail.toStdString() << " | "
        << item.reason.toStdString() << " |";
    for (const auto &c : item.candidates) {
        *os << ' ' << c.serverId << ' ' << c.title.toStdString() << " (" << c.detail.toStdString() << ')';
    }
    *os << (item.canAssignSyncSku ? " sku" : "");
}

// Keeps the order of the summary, because the listing order is part of what is compared.
QList<ItemText> textOf(const LocalServerReviewSummary &summary)
{
    QList<ItemText> items;
    for (const LocalServerReviewItem &item : summary.reviewItems) {
        ItemText text{item.kind, item.localId, item.title, item.detail, item.reason, {}, item.canAssignSyncSku};
        for (const auto &c : item.candidates) {
            text.candidates.append({c.serverId, c.title, c.detail});
        }
        items.append(text);
    }
    return items;
}

// Expected for a blank mobile as well as a malformed one. A server customer with the same name
// adds a candidate but does not change this reason.
const QString kValidUnique =
    QStringLiteral("A valid unique mobile is required, or explicitly link the correct server Customer.");
const QString kManyCustomers = QStringLiteral("Multiple server Customers use this mobile. Select the correct one.");
const QString kManyProducts = QStringLiteral("Multiple server Products use this barcode/SKU. Select the correct one.");
// Applies when a product has neither barcode nor SKU and no server product shares its name. It is
// the one case below that expects canAssignSyncSku to be true.
const QString kNoMatch =
    QStringLiteral("No safe server match. Assign a unique Sync SKU, then Stage 1 can create it safely.");
// Applies when the key is missing but the name exists on the server. Creating the product could
// then duplicate it, so no Sync SKU is offered.
const QString kNameOnly =
    QStringLiteral("Barcode/SKU is missing. Link the correct exact-name server Product, or keep it for manual review.");

class ReviewCleanup : public ImportTest {
protected:
    // Asks the service afresh on each call, so a summary taken after a change reflects the current
    // links and server records.
    LocalServerReviewSummary load() { return resultOf(service().loadReviewItems(*config, session)); }
    // A NULL sku reads back as an empty string, so a comparison with QString() accepts both NULL
    // and empty.
    static QString skuOf(qint64 productId)
    {
        return db().scalar(QStringLiteral("SELECT sku FROM products WHERE id = ?"), {productId}).toString();
    }
};

// Covers each listing reason once, next to records that must stay off the list: a unique mobile
// match, a linked customer and a product with its own SKU.
TEST_F(ReviewCleanup, ListsWhatStageOneCannotSettleWithReasonsAndCandidates)
{
    const qint64 ravi = serverCustomer(QStringLiteral("Ravi"), QStringLiteral("9000000001"));
    const qint64 twinA = serverCustomer(QStringLiteral("Twin A"), QStringLiteral("9000000002"));
    // The leading 0 is dropped for matching, so 09000000002 and 9000000002 count as the same
    // mobile. The blank name checks the "Server Customer" fallback title.
    const qint64 twinB = serverCustomer(QStringLiteral(" "), QStringLiteral("09000000002"), QStringLiteral("Erode"));
    const qint64 meena =
        serverCustomer(QStringLiteral("Meena  K"), QStringLiteral("9111111119"), QStringLiteral("Salem"));
    const qint64 cam = masters.add(Kind::products, {{"name", "Cam"}, {"barcode", "AB12"}, {"sku", "C-1"}});
    // Barcodes match without regard to case or spaces: AB12, "ab 12" and the local "Ab 12" all
    // reduce to ab12, which gives the local product two candidates.
    const qint64 cam2 = serverProduct(QStringLiteral("Cam 2"), QStringLiteral("ab 12"), {}, QStringLiteral("Video"));
    const qint64 lens = serverProduct(QStringLiteral("LENS"), {}, {});

    addCustomer(QStringLiteral("Unique"), QStringLiteral("9000000001"));
    const qint64 twin = addCustomer(QStringLiteral("Twin"), QStringLiteral("9000000002"));
    // The mobile 123 is unusable, so only the name can suggest a candidate. " meena k " equals
    // "Meena  K" once case and extra spaces are ignored, yet the item still needs a manual
    // decision.
    const qint64 meenaLocal = addCustomer(QStringLiteral(" meena k "), QStringLiteral("123"));
    const qint64 blank = addCustomer(QStringLiteral(" "), QStringLiteral(" "));
    // This mobile would put the customer on the list; only the link saved below keeps it off.
    const qint64 linked = addCustomer(QStringLiteral("Linked"), QStringLiteral("bad"));
    const qint64 ab = addProduct(QStringLiteral("Ab"), QStringLiteral("Ab 12"), {});
    const qint64 lensLocal = addProduct(QStringLiteral(" lens "), {}, {});
    const qint64 widget = addProduct(QStringLiteral("Widget"), {}, {});
    addProduct(QStringLiteral("Ready"), {}, QStringLiteral("R1"));
    LocalServerSyncOverrides().withCustomerLink(linked, ravi).save();

    using K = LocalServerReviewKind;
    // Customers come before products, and within each group the rows appear in the reverse of the
    // order they were added: Widget, lens, Ab. Titles are trimmed, and a blank name becomes
    // "Customer #" plus the id.
    const QList<ItemText> expected = {
        {K::customer,
         blank,
         QStringLiteral("Customer #") + QString::number(blank),
         QStringLiteral("Mobile not entered"),
         kValidUnique,
         {},
         false},
        {K::customer,
         meenaLocal,
         QStringLiteral("meena k"),
         QStringLiteral("123"),
         kValidUnique,
         {{meena, QStringLiteral("Meena  K"),
           QStringLiteral("9111111119 • Salem • Server ID ") + QString::number(meena)}},
         false},
        {K::customer,
         twin,
         QStringLiteral("Twin"),
         QStringLiteral("9000000002"),
         kManyCustomers,
         {{twinA, QStringLiteral("Twin A"), QStringLiteral("9000000002 • Server ID ") + QString::number(twinA)},
          {twinB, QStringLiteral("Server Customer"),
           QStringLiteral("09000000002 • Erode • Server ID ") + QString::number(twinB)}},
         false},
        {K::product, widget, QStringLiteral("Widget"), QStringLiteral("Barcode / SKU not entered"), kNoMatch, {}, true},
        {K::product,
         lensLocal,
         QStringLiteral("lens"),
         QStringLiteral("Barcode / SKU not entered"),
         kNameOnly,
         {{lens, QStringLiteral("LENS"), QStringLiteral("Server ID ") + QString::number(lens)}},
         false},
        {K::product,
         ab,
         QStringLiteral("Ab"),
         QStringLiteral("B:ab12"),
         kManyProducts,
         {{cam, QStringLiteral("Cam"), QStringLiteral("SKU C-1 • Barcode AB12 • Server ID ") + QString::number(cam)},
          {cam2, QStringLiteral("Cam 2"), QStringLiteral("Barcode ab12 • Video • Server ID ") + QString::number(cam2)}},
         false},
    };
    LocalServerReviewSummary summary = load();
    EXPECT_EQ(textOf(summary), expected);
    EXPECT_EQ(summary.linkedCustomers, 1);
    EXPECT_EQ(summary.linkedProducts, 0);
    EXPECT_EQ(summary.customerReview(), 3);
    EXPECT_EQ(summary.productReview(), 3);

    // Once its server record is gone, the linked customer is listed again.
    masters.remove(Kind::customers, ravi);
    summary = load();
    EXPECT_EQ(summary.linkedCustomers, 0);
    // The three earlier customers plus the linked one make four. "Unique" also lost its server
    // match, but its valid, unshared mobile keeps it off the list.
    EXPECT_EQ(summary.customerReview(), 4);

    // Done last because the cleared token makes loading fail from here on.
    session.accessToken.clear();
    EXPECT_EQ(failureOf(service().loadReviewItems(*config, session)).message,
              QStringLiteral("Sign in to the company server first."));
}

// A link is stored only when both ids are valid and the server record exists; once stored, it
// settles an item that had several candidates.
TEST_F(ReviewCleanup, LinksNeedALiveServerRecord)
{
    const qint64 twinA = serverCustomer(QStringLiteral("Twin A"), QStringLiteral("9000000002"));
    serverCustomer(QStringLiteral("Twin B"), QStringLiteral("9000000002"));
    const qint64 twin = addCustomer(QStringLiteral("Twin"), QStringLiteral("9000000002"));

    // A zero id on either side is rejected as an invalid mapping. Id 999 is well formed, so it
    // gets as far as the check that the server record exists.
    const struct {
        qint64 local;
        qint64 server;
        QString message;
    } refusals[] = {
        {0, twinA, QStringLiteral("Invalid review mapping.")},
        {twin, 0, QStringLiteral("Invalid review mapping.")},
        {twin, 999, QStringLiteral("The selected server record no longer exists. Refresh Review Cleanup.")},
    };
    for (const auto &c : refusals) {
        const ApiFailure failure =
            failureOf(service().linkReviewItem(*config, session, LocalServerReviewKind::customer, c.local, c.server));
        EXPECT_EQ(failure.message, c.message);
        EXPECT_FALSE(failure.writing);
    }
    // Guards against a refused call leaving a link behind, which would hide the customer from
    // review.
    EXPECT_TRUE(LocalServerSyncOverrides::load().customers().isEmpty());

    EXPECT_FALSE(
        failureOf(service().linkReviewItem(*config, session, LocalServerReviewKind::customer, twin, twinA)).failed);
    // Links are keyed by local id and hold the server id.
    EXPECT_EQ(LocalServerSyncOverrides::load().customers(), (LocalServerSyncOverrides::Links{{twin, twinA}}));
    const LocalServerReviewSummary summary = load();
    EXPECT_EQ(summary.linkedCustomers, 1);
    EXPECT_TRUE(summary.reviewItems.isEmpty());

    // Clearing the links brings the customer back, which shows that the link alone had settled it.
    service().clearReviewLinks();
    EXPECT_EQ(load().customerReview(), 1);
}

TEST_F(ReviewCleanup, SyncSkusAreUniqueAndIdBased)
{
    // The id is padded to six digits, so 123 becomes 000123. The seven digits of 2345678 are kept
    // whole rather than cut.
    EXPECT_EQ(LocalServerReviewCleanup::_nextSafeSyncSku(123, {}), QStringLiteral("BRIVANE-SYNC-000123"));
    // Taken keys carry an "S:" prefix and are lower case, so the clash is found despite the
    // upper-case result. With the plain form and -1 both taken, the next free suffix is -2.
    EXPECT_EQ(LocalServerReviewCleanup::_nextSafeSyncSku(
                  123, {QStringLiteral("S:brivane-sync-000123"), QStringLiteral("S:brivane-sync-000123-1")}),
              QStringLiteral("BRIVANE-SYNC-000123-2"));
    EXPECT_EQ(LocalServerReviewCleanup::_nextSafeSyncSku(2345678, {}), QStringLiteral("BRIVANE-SYNC-2345678"));

    // Product 50 already holds the SKU that id 123 would get, in lower case, which forces the -1
    // suffix below. The ids are set explicitly so that the generated SKUs are known.
    addProduct(QStringLiteral("Taken"), {}, QStringLiteral("brivane-sync-000123"), {{QStringLiteral("id"), 50}});
    addProduct(QStringLiteral("Lamp"), {}, {}, {{QStringLiteral("id"), 123}});
    addProduct(QStringLiteral("Big id"), {}, {}, {{QStringLiteral("id"), 2345678}});
    addProduct(QStringLiteral("Tripod"), {}, {}, {{QStringLiteral("id"), 60}});
    serverProduct(QStringLiteral(" tripod "), {}, QStringLiteral("T-9"));

    EXPECT_EQ(resultOf(service().assignSafeSyncSku(*config, session, 123)), QStringLiteral("BRIVANE-SYNC-000123-1"));
    EXPECT_EQ(skuOf(123), QStringLiteral("BRIVANE-SYNC-000123-1"));
    EXPECT_EQ(resultOf(service().assignSafeSyncSku(*config, session, 2345678)), QStringLiteral("BRIVANE-SYNC-2345678"));

    // The second case depends on the assignment above: product 123 is refused because it now has a
    // SKU. Product 60 is refused because " tripod " on the server has the same name after trimming
    // and ignoring case.
    const struct {
        qint64 id;
        QString message;
    } refusals[] = {
        {999, QStringLiteral("Local Product was not found.")},
        {123, QStringLiteral("This Product already has a barcode/SKU. Refresh Review Cleanup.")},
        {60, QStringLiteral("An exact-name Product already exists on the server. Link it manually instead of "
                            "creating a duplicate.")},
    };
    for (const auto &c : refusals) {
        EXPECT_EQ(failureOf(service().assignSafeSyncSku(*config, session, c.id)).message, c.message) << c.id;
    }
    EXPECT_EQ(skuOf(60), QString());
}

// The bulk run gives SKUs to products that have neither a key nor a namesake on the server, and
// leaves the rest untouched.
TEST_F(ReviewCleanup, BulkSyncSkusSkipExactNameServerProducts)
{
    const qint64 first = addProduct(QStringLiteral("First"), {}, {});
    const qint64 tripod = addProduct(QStringLiteral("Tripod"), {}, {});
    const qint64 second = addProduct(QStringLiteral("Second"), {}, {});
    addProduct(QStringLiteral("Keyed"), QStringLiteral("K1"), {});
    serverProduct(QStringLiteral("TRIPOD"), {}, QStringLiteral("T-9"));

    QStringList lines;
    const int count = resultOf(service().assignSafeSyncSkusForUnmatchedProducts(
        *config, session, [&lines](const QString &line) { lines.append(line); }));
    EXPECT_EQ(count, 2);
    // Position and total cover all four local products, in reverse order of adding. Keyed takes
    // place 1 and Tripod place 3, but skipped products report no line, so only 2/4 and 4/4 appear.
    EXPECT_EQ(lines, (QStringList{QStringLiteral("Preparing Product 2/4: Second"),
                                  QStringLiteral("Preparing Product 4/4: First")}));
    // Builds the expected SKU from the id the database gave, padded to six digits; id 7 would give
    // 000007.
    EXPECT_EQ(skuOf(first), QStringLiteral("BRIVANE-SYNC-") + QStringLiteral("%1").arg(first, 6, 10, QLatin1Char('0')));
    EXPECT_EQ(skuOf(second),
              QStringLiteral("BRIVANE-SYNC-") + QStringLiteral("%1").arg(second, 6, 10, QLatin1Char('0')));
    EXPECT_EQ(skuOf(tripod), QString());
    // Stage 1 can now create both.
    EXPECT_EQ(load().productReview(), 1);
}

TEST_F(ReviewCleanup, MobileCorrectionsRefuseAnotherCustomersNumber)
{
    addCustomer(QStringLiteral("Owner"), QStringLiteral("9876543210"));
    const qint64 fix = addCustomer(QStringLiteral("Fix"), QStringLiteral("123"));
    // "+91 98765 43210" and "09876543210" both reduce to Owner's 9876543210, so a different
    // spelling does not get past the duplicate check. The last case uses an acceptable mobile so
    // that only the unknown id can cause the refusal.
    const struct {
        qint64 id;
        QString mobile;
        QString message;
    } refusals[] = {
        {fix, QStringLiteral("+91 98765 43210"),
         QStringLiteral("That mobile already belongs to another local Customer.")},
        {fix, QStringLiteral("09876543210"), QStringLiteral("That mobile already belongs to another local Customer.")},
        {fix, QStringLiteral("   "), QStringLiteral("Enter the customer mobile number.")},
        {fix, QStringLiteral("12345"), QStringLiteral("Enter a 10-digit Indian mobile number (optional +91).")},
        {777, QStringLiteral("9000000009"), QStringLiteral("Local Customer was not found.")},
    };
    for (const auto &c : refusals) {
        try {
            service().updateReviewCustomerMobile(c.id, c.mobile);
            // Without this line, a call that wrongly succeeds would pass unnoticed.
            ADD_FAILURE() << "accepted " << c.mobile.toStdString();
        } catch (const OstrelApiException &error) {
            EXPECT_EQ(error.message(), c.message);
            EXPECT_FALSE(error.writing());
        }
    }
    // The outer spaces are trimmed, but the +91 and the inner spaces are stored as typed;
    // normalising serves only the checks.
    service().updateReviewCustomerMobile(fix, QStringLiteral(" +91 90000 00009 "));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT mobile FROM customers WHERE id = ?"), {fix}).toString(),
              QStringLiteral("+91 90000 00009"));
    // A correction has to leave exactly one pending queue entry for the customer, otherwise the
    // change would not be waiting for sync or would be waiting twice.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM offline_sync_queue WHERE entity = 'customer' AND "
                                         "local_id = ? AND status = 'pending'"),
                          {fix})
                  .toLongLong(),
              1);
    // Its own number again is no conflict.
    service().updateReviewCustomerMobile(fix, QStringLiteral("9000000009"));
    // Corrections contact no server themselves; they only change local data and the queue.
    EXPECT_TRUE(server->requests().isEmpty());
}

} // namespace
} // namespace erp::test
