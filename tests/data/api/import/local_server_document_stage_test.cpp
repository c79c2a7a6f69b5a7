/*
 * Runs the import of older local job cards and bills against a fake server, then checks the
 * counters, the review lines, the progress lines and the requests the server received. The fixture
 * writes rows straight into the local database, marks the outbox rows as historical and waits for
 * the stage's result. Job cards are sent before sales, because a sale can name its job card by the
 * card's source key. Later tests resend one edited invoice by its number, where the idempotency
 * key is made from the body instead of from the id alone. Tests that need a record owned by
 * Automatic Sync must reset its outbox flag after the marking and call the service directly.
 */
#include "data/api/import/local_server_sale_record.h"
#include "data/api/import/local_server_sync_service.h"

#include "import_fixture.h"

#include <gtest/gtest.h>

namespace erp::test {
namespace {

using json = nlohmann::ordered_json;

// Expected tail of a review line when a record was sent before and its unchanged key now carries a
// different body. The tests put the document number and a colon in front.
const QString kChanged = QStringLiteral("local source record changed after an earlier sync; the server keeps its "
                                        "earlier copy.");

// Older local documents: job cards, bills, their lines and receipts, written
// as history (the outbox treats them as the first-install baseline).
class DocumentStage : public ImportTest {
protected:
    // Marks the outbox first, so rows written since the last run count as history too, then waits
    // for the outcome. A test that has set baseline back to 0 for a record must not use this
    // helper, because the marking would undo it.
    LocalServerTransactionSyncResult runStage(QStringList *lines = nullptr)
    {
        markHistorical();
        // The pointer is captured by value and may be null; progress lines are then dropped, while
        // the stage still gets a working callback.
        return resultOf(service().syncSalesAndService(*config, session, [lines](const QString &line) {
            if (lines) {
                lines->append(line);
            }
        }));
    }

    // There is no WHERE clause, so the flag is set on all queue rows, including those of records a
    // test wants Automatic Sync to own. Such a test sets its record back to 0 afterwards.
    static void markHistorical() { execute(db(), QStringLiteral("UPDATE offline_sync_queue SET baseline = 1")); }

    // A local customer known to the server by its mobile.
    qint64 mappedCustomer(const QString &name, const QString &mobile)
    {
        // The shared mobile is the link between the two records. The server's own id is dropped
        // here, and the caller gets the local id to use in job cards, bills and receipts.
        serverCustomer(name, mobile);
        return addCustomer(name, mobile);
    }

    // Builds a card from defaults, with extra columns taken from the map. The number and customer
    // id are written after the merge, so the arguments win over the same keys in the map.
    static qint64 jobCard(const QString &number, qint64 customerId, const QVariantMap &more = {})
    {
        QVariantMap row{{QStringLiteral("service_category"), QStringLiteral("CCTV")},
                        {QStringLiteral("product_or_project"), QStringLiteral("DVR")},
                        {QStringLiteral("estimate_date"), QStringLiteral("2026-01-01")},
                        {QStringLiteral("delivery_date"), QStringLiteral("2026-01-03")},
                        {QStringLiteral("delivery_time"), QStringLiteral("17:00")}};
        for (auto it = more.begin(); it != more.end(); ++it) {
            row.insert(it.key(), it.value());
        }
        row.insert(QStringLiteral("job_card_number"), number);
        row.insert(QStringLiteral("customer_id"), customerId);
        // Fills in the name and mobile when the map did not supply them. Reading the row's own
        // value as the first choice keeps a name passed by the test.
        row.insert(QStringLiteral("customer_name"), row.value(QStringLiteral("customer_name"), QStringLiteral("C")));
        row.insert(QStringLiteral("mobile_number"), row.value(QStringLiteral("mobile_number"), QString()));
        return insert(db(), QStringLiteral("service_job_cards"), row);
    }

    // The product id is stored as given, with no matching product needed. Tests use ids such as
    // 9999 to force the stage to find the product by name.
    static qint64 part(qint64 jobCardId, qint64 productId, const QString &name)
    {
        return insert(db(), QStringLiteral("service_job_card_parts"),
                      {{QStringLiteral("job_card_id"), jobCardId},
                       {QStringLiteral("product_id"), productId},
                       {QStringLiteral("product_name"), name},
                       {QStringLiteral("quantity"), 1},
                       {QStringLiteral("rate"), 100.0},
                       {QStringLiteral("amount"), 100.0}});
    }

    // Unlike the job card helper, the map is merged last here, so it can replace even the number
    // and the customer id. The amounts describe an unpaid bill of 1180, which equals one default
    // item. No item is added, so a bill without a call to the item helper is an empty invoice.
    static qint64 bill(const QString &number, qint64 customerId, const QVariantMap &more = {})
    {
        QVariantMap row{{QStringLiteral("bill_number"), number},
                        {QStringLiteral("customer_id"), customerId},
                        {QStringLiteral("customer_name"), QStringLiteral("C")},
                        {QStringLiteral("customer_mobile"), QString()},
                        {QStringLiteral("bill_date"), QStringLiteral("2026-04-05")},
                        {QStringLiteral("bill_type"), QStringLiteral("GST")},
                        {QStringLiteral("subtotal"), 1180.0},
                        {QStringLiteral("grand_total"), 1180.0},
                        {QStringLiteral("balance_amount"), 1180.0},
                        {QStringLiteral("financial_year"), QStringLiteral("2026-27")}};
        for (auto it = more.begin(); it != more.end(); ++it) {
            row.insert(it.key(), it.value());
        }
        const qint64 id = insert(db(), QStringLiteral("bills"), row);
        return id;
    }

    // The quantity is 1, so the total is the rate itself; passing another rate keeps the line
    // consistent but no longer matches the default bill total of 1180.
    static void item(qint64 billId, double rate = 1180.0)
    {
        insert(db(), QStringLiteral("bill_items"),
               {{QStringLiteral("bill_id"), billId},
                {QStringLiteral("product_name"), QStringLiteral("Cam")},
                {QStringLiteral("quantity"), 1},
                {QStringLiteral("rate"), rate},
                {QStringLiteral("gst_percentage"), 18.0},
                {QStringLiteral("total"), rate}});
    }

    // A null bill id makes a receipt that belongs to the customer but to no invoice. The receipt
    // number comes from the amount, so 500.0 gives REC-500 and two receipts of equal amount would
    // share a number.
    static void receipt(qint64 customerId, const QVariant &billId, double amount, const QString &reference,
                        const QString &branch)
    {
        insert(db(), QStringLiteral("customer_payments"),
               {{QStringLiteral("customer_id"), customerId},
                {QStringLiteral("bill_id"), billId},
                {QStringLiteral("amount"), amount},
                {QStringLiteral("payment_date"), QStringLiteral("2026-04-05")},
                {QStringLiteral("receipt_number"), QStringLiteral("REC-%1").arg(amount)},
                {QStringLiteral("reference_number"), reference},
                {QStringLiteral("branch"), branch}});
    }

    // Selects by path under the import prefix; the HTTP method is not compared.
    QList<FakeRequest> posts(const QString &route) const
    {
        return server->requestsTo(QStringLiteral("api/v1/sync-import/") + route);
    }
};

// With no records the stage still reports its loading and closing lines, and there is no
// per-record line between them.
TEST_F(DocumentStage, NothingLocalGivesZeros)
{
    QStringList lines;
    const LocalServerTransactionSyncResult result = runStage(&lines);
    EXPECT_EQ(lines, (QStringList{QStringLiteral("Loading server Customer/Product mappings…"),
                                  QStringLiteral("Stage 2 complete")}));
    EXPECT_EQ(result.jobCardsCreated + result.jobCardsExisting + result.jobCardsReview, 0);
    EXPECT_EQ(result.salesCreated + result.salesExisting + result.salesReview, 0);
    EXPECT_TRUE(result.reviewDetails.isEmpty());
}

TEST_F(DocumentStage, RefusesWithoutSignInOrVersion)
{
    session.capabilities.baseApiVersion = 8;
    EXPECT_EQ(failureOf(service().syncSalesAndService(*config, session, {})).message,
              QStringLiteral("Stage 2 needs a newer company server."));
    // The version is still 8 from the check above, yet the sign-in message is the one expected.
    // This fixes the order: sign-in is tested before the server version, and both come before any
    // request.
    session.accessToken.clear();
    EXPECT_EQ(failureOf(service().syncSalesAndService(*config, session, {})).message,
              QStringLiteral("Sign in to the company server first."));
    EXPECT_TRUE(server->requests().isEmpty());
}

TEST_F(DocumentStage, JobCardsGoFirstThenSalesEachOnce)
{
    const qint64 ravi = mappedCustomer(QStringLiteral("Ravi"), QStringLiteral("9876543210"));
    const qint64 mappedProduct = addProduct(QStringLiteral("Adapter"), QStringLiteral("AD1"), {});
    serverProduct(QStringLiteral("Adapter"), QStringLiteral("AD1"), {});
    // The double space is deliberate. The part below is called "hdmi cable", so it matches only if
    // case and repeated spaces are ignored. The server calls the same product "Cable", so that
    // step has to go by the barcode H1.
    addProduct(QStringLiteral("HDMI  cable"), QStringLiteral("H1"), {});
    const qint64 cableServer = serverProduct(QStringLiteral("Cable"), QStringLiteral("H1"), {});

    // An empty created_at makes the stage fall back to another date; the estimate date differs
    // from the helper's default so that the body check below can tell where 2026-01-02 came from.
    const qint64 first = jobCard(
        QStringLiteral("JC-1"), ravi,
        {{QStringLiteral("estimate_date"), QStringLiteral("2026-01-02")}, {QStringLiteral("created_at"), QString()}});
    part(first, 9999, QStringLiteral("hdmi cable")); // unmapped id, one mapped product of that name
    insert(db(), QStringLiteral("service_job_card_labour"),
           {{QStringLiteral("job_card_id"), first},
            {QStringLiteral("description"), QStringLiteral("Fitting")},
            {QStringLiteral("quantity"), 1},
            {QStringLiteral("amount"), 200.0},
            {QStringLiteral("total"), 200.0}});
    const qint64 second = jobCard(QStringLiteral("JC-2"), ravi);
    // One part maps and the other does not. The whole card then goes to review and is not sent
    // with the part that could be mapped.
    part(second, mappedProduct, QStringLiteral("Adapter"));
    part(second, 9998, QStringLiteral("Nothing like it"));
    const qint64 sale = bill(QStringLiteral("GST-1"), ravi, {{QStringLiteral("service_job_card_id"), first}});
    item(sale);
    // This bill has neither a known customer nor any items. Its review line names the customer, so
    // the customer check comes before the item check.
    bill(QStringLiteral("BILL-2"), 0, {{QStringLiteral("customer_name"), QStringLiteral("Stranger")}});
    const qint64 empty = bill(QStringLiteral("GST-3"), ravi);

    QStringList lines;
    const LocalServerTransactionSyncResult result = runStage(&lines);
    // The counters must add up to the records: two cards are one created and one in review, three
    // bills are one created and two in review.
    EXPECT_EQ(result.jobCardsCreated, 1);
    EXPECT_EQ(result.jobCardsReview, 1);
    EXPECT_EQ(result.salesCreated, 1);
    EXPECT_EQ(result.salesReview, 2);
    // Review lines follow the order of work: cards first, then sales, and within each group the
    // later inserted record first. GST-3 therefore precedes BILL-2.
    EXPECT_EQ(result.reviewDetails,
              (QStringList{QStringLiteral("JC-2: one or more Parts need a barcode/SKU Product mapping."),
                           QStringLiteral("GST-3: invoice has no items."),
                           QStringLiteral("BILL-2: Customer is not uniquely mapped on the server.")}));
    // The first line is the loading message and is skipped. The numbering counts records that end
    // in review as well, so JC-2 takes 1/2 although it is never posted.
    EXPECT_EQ(lines.mid(1),
              (QStringList{QStringLiteral("Service Job Cards 1/2: JC-2"), QStringLiteral("Service Job Cards 2/2: JC-1"),
                           QStringLiteral("Sales 1/3: GST-3"), QStringLiteral("Sales 2/3: BILL-2"),
                           QStringLiteral("Sales 3/3: GST-1"), QStringLiteral("Stage 2 complete")}));
    Q_UNUSED(empty);

    const QList<FakeRequest> jobs = posts(QStringLiteral("job-cards"));
    ASSERT_EQ(jobs.size(), 1);
    // The key holds the local id and a fixed suffix but nothing of the content. A repeated run
    // sends the same key, which is how the server can answer that it already holds the record.
    EXPECT_EQ(jobs.first().header("Idempotency-Key"), QByteArray("sync-job-") + QByteArray::number(first) + "-v1");
    const json card = jobs.first().json();
    EXPECT_EQ(card["source_key"], "local-job-" + std::to_string(first));
    EXPECT_EQ(card["parts"][0]["server_product_id"], cableServer);
    EXPECT_EQ(card["created_at"], "2026-01-02");
    // The helper sets no job status, so the text checked here is a default and not test data.
    EXPECT_EQ(card["job_status"], "New / Received");
    // The labour row was inserted without a GST percentage. It must travel as null, since 0 would
    // claim that a rate of zero had been entered.
    EXPECT_TRUE(card["labour"][0]["gst_percentage"].is_null());
    const QList<FakeRequest> sales = posts(QStringLiteral("sales"));
    ASSERT_EQ(sales.size(), 1);
    // The sale points to the card by the same text the card sent as its source key, not by a
    // server id.
    EXPECT_EQ(sales.first().json()["service_source_key"], "local-job-" + std::to_string(first));
    EXPECT_EQ(sales.first().header("Idempotency-Key"), QByteArray("sync-sale-") + QByteArray::number(sale) + "-v1");
    // Every job card request came before every sale request.
    qsizetype lastJob = -1;
    // Stays at -1 until a sale request is seen. If none were found, the comparison below would
    // fail, because the last job index can never be less than -1.
    qsizetype firstSale = -1;
    for (qsizetype i = 0; i < server->requests().size(); ++i) {
        const QString path = server->requests().at(i).path;
        if (path.endsWith(QLatin1String("sync-import/job-cards"))) {
            // Overwritten on each match and so ends at the last card request, while the sale index
            // is set once and keeps the first.
            lastJob = i;
        } else if (path.endsWith(QLatin1String("sync-import/sales")) && firstSale < 0) {
            firstSale = i;
        }
    }
    EXPECT_LT(lastJob, firstSale);

    // A second run: the server already holds both; nothing new is created.
    const LocalServerTransactionSyncResult again = runStage();
    // The card and the sale sent before now count as existing. The server's total of 2 shows that
    // the repeat added no second copy.
    EXPECT_EQ(again.jobCardsExisting, 1);
    EXPECT_EQ(again.salesExisting, 1);
    EXPECT_EQ(again.jobCardsCreated + again.salesCreated, 0);
    EXPECT_EQ(server->importedRecords(), 2);
}

// Covers three outcomes for a bill the server does not plainly create: it answers that the record
// existed, it refuses, or it sees a known key with a changed body.
TEST_F(DocumentStage, ChangedRecordsAndRefusalsGoToReview)
{
    const qint64 ravi = mappedCustomer(QStringLiteral("Ravi"), QStringLiteral("9876543210"));
    const qint64 changed = bill(QStringLiteral("GST-1"), ravi);
    item(changed);
    const qint64 refused = bill(QStringLiteral("GST-2"), ravi);
    item(refused);
    const qint64 replayed = bill(QStringLiteral("GST-3"), ravi);
    item(replayed);
    // One-time answers are used up in the order the requests arrive. Bills go out latest first, so
    // GST-3 gets this answer, GST-2 gets the 409 below, and GST-1 is handled by the fake server's
    // normal route.
    server->answerOnce("POST", QStringLiteral("api/v1/sync-import/sales"),
                       FakeAnswer::json(201, {{"id", 77}, {"created", false}}));
    server->answerOnce("POST", QStringLiteral("api/v1/sync-import/sales"),
                       FakeAnswer::detail(409, "Server bill number already exists with different data"));
    const LocalServerTransactionSyncResult first = runStage();
    EXPECT_EQ(first.salesExisting, 1); // GST-3: created false
    EXPECT_EQ(first.salesCreated, 1);
    EXPECT_EQ(first.reviewDetails,
              QStringList{QStringLiteral("GST-2: Server bill number already exists with different data")});
    // GST-1 edited since: its key now carries another body.
    execute(db(), QStringLiteral("UPDATE bill_items SET rate = 1200.0 WHERE bill_id = ?"), {changed});

    const LocalServerTransactionSyncResult result = runStage();
    // The import key of GST-1 is the same as in the first run, but the rate went from 1180 to
    // 1200. The difference becomes a review line, and the server's copy is left as it was.
    EXPECT_EQ(result.reviewDetails, QStringList{QStringLiteral("GST-1: ") + kChanged});
    EXPECT_EQ(result.salesReview, 1);
    // With GST-1 in review and GST-2 created, the one existing sale left over is GST-3.
    EXPECT_EQ(result.salesExisting, 1);
    EXPECT_EQ(result.salesCreated, 1); // GST-2, refused before, now accepted
}

TEST_F(DocumentStage, AutomaticSyncOwnsItsRecordsAndExpiredSignInReachesEveryRecord)
{
    const qint64 ravi = mappedCustomer(QStringLiteral("Ravi"), QStringLiteral("9876543210"));
    const qint64 owned = jobCard(QStringLiteral("JC-1"), ravi);
    jobCard(QStringLiteral("JC-2"), ravi);
    for (const QString &number : {QStringLiteral("GST-1"), QStringLiteral("GST-2")}) {
        item(bill(number, ravi));
    }
    // The order matters: first everything becomes history, then one card is taken back. The stage
    // is called directly further down because runStage would mark that card as history again.
    markHistorical();
    execute(db(), QStringLiteral("UPDATE offline_sync_queue SET baseline = 0 WHERE entity = 'job' AND local_id = ?"),
            {owned});
    // These answers stay in place for the whole run, unlike the one-time answers used elsewhere,
    // so the cards and the bills that are sent all meet the 401.
    server->answer("POST", QStringLiteral("api/v1/sync-import/job-cards"), FakeAnswer::detail(401, "Token expired"));
    server->answer("POST", QStringLiteral("api/v1/sync-import/sales"), FakeAnswer::detail(401, "Token expired"));

    QStringList lines;
    const LocalServerTransactionSyncResult result = resultOf(
        service().syncSalesAndService(*config, session, [&lines](const QString &line) { lines.append(line); }));
    const QString expired = QStringLiteral("The server session expired or was rejected. Sign in again.");
    // A 401 does not end the stage. JC-2, GST-2 and GST-1 each get their own line with the sign-in
    // text, and JC-1 is skipped between them for a different reason.
    EXPECT_EQ(
        result.reviewDetails,
        (QStringList{QStringLiteral("JC-2: ") + expired,
                     QStringLiteral("JC-1: managed by Automatic Sync; see its status. Historical import skipped."),
                     QStringLiteral("GST-2: ") + expired, QStringLiteral("GST-1: ") + expired}));
    EXPECT_EQ(result.jobCardsReview, 2);
    EXPECT_EQ(result.salesReview, 2);
    // The owned card is skipped without a progress line, yet it is part of the total, which is why
    // JC-2 is reported as 1/2.
    EXPECT_FALSE(lines.contains(QStringLiteral("Service Job Cards 2/2: JC-1")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Service Job Cards 1/2: JC-2")));
}

// Calls the branch lookup directly and adds data step by step. The order of preference is a
// receipt naming the job card, then the branch map by card id, then the fallback text.
TEST_F(DocumentStage, PaymentBranchPrefersTheAdvanceReceipt)
{
    const qint64 ravi = mappedCustomer(QStringLiteral("Ravi"), QStringLiteral("9876543210"));
    const qint64 card = jobCard(QStringLiteral("JC-7"), ravi);
    const qint64 invoice = bill(
        QStringLiteral("GST-9"), ravi,
        {{QStringLiteral("service_job_card_id"), card}, {QStringLiteral("branch"), QStringLiteral("Town Branch")}});
    const QHash<qint64, QString> branches = {{card, QStringLiteral("Town Branch")}};
    const Row row{{QStringLiteral("id"), card},
                  {QStringLiteral("customer_id"), ravi},
                  {QStringLiteral("job_card_number"), QStringLiteral("JC-7")}};
    // No receipt exists yet, so the branch comes from the map entry for this card.
    EXPECT_EQ(LocalServerSyncService::_jobPaymentBranch(db(), QStringLiteral("Import"), row, branches),
              QStringLiteral("Town Branch"));
    // The null bill id marks an advance taken before any invoice. The reference text ties it to
    // the card by number.
    receipt(ravi, QVariant(), 500.0, QStringLiteral("Job Card JC-7"), QStringLiteral("Main"));
    // Has the same customer and reference but belongs to the invoice. It is inserted later and
    // must still lose to the advance receipt, so the answer stays Main.
    receipt(ravi, invoice, 100.0, QStringLiteral("Job Card JC-7"), QStringLiteral("Other"));
    EXPECT_EQ(LocalServerSyncService::_jobPaymentBranch(db(), QStringLiteral("Import"), row, branches),
              QStringLiteral("Main"));
    EXPECT_EQ(LocalServerSyncService::_jobPaymentBranch(db(), QStringLiteral("Import"), row, {}),
              QStringLiteral("Main"));
    // This row matches no receipt and has no entry in the map, which leaves the fallback.
    const Row none{{QStringLiteral("id"), 99}, {QStringLiteral("customer_id"), 0}};
    EXPECT_EQ(LocalServerSyncService::_jobPaymentBranch(db(), QStringLiteral("Import"), none, branches),
              QStringLiteral("Import"));
}

// Each record is stopped before its request is made, and the review line names the column at
// fault. The bad card does not keep the stage from going on to the bill.
TEST_F(DocumentStage, NonFiniteStoredFiguresAreNeverSent)
{
    const qint64 ravi = mappedCustomer(QStringLiteral("Ravi"), QStringLiteral("9876543210"));
    const qint64 id = bill(QStringLiteral("GST-1"), ravi);
    item(id);
    jobCard(QStringLiteral("JC-1"), ravi);
    // SQLite keeps an overflowing literal as infinity.
    execute(db(), QStringLiteral("UPDATE bills SET grand_total = 9e999"));
    // Negative infinity is covered as well, on a different column and record type than the
    // positive one.
    execute(db(), QStringLiteral("UPDATE service_job_cards SET advance_amount = -9e999"));
    const LocalServerTransactionSyncResult result = runStage();
    EXPECT_EQ(result.reviewDetails, (QStringList{QStringLiteral("JC-1: advance_amount is not a finite number."),
                                                 QStringLiteral("GST-1: grand_total is not a finite number.")}));
    EXPECT_TRUE(posts(QStringLiteral("sales")).isEmpty());
    EXPECT_TRUE(posts(QStringLiteral("job-cards")).isEmpty());
}

// Adds the path that resends one invoice chosen by its number, on top of the same rows and fake
// server.
class SaleUpdate : public DocumentStage {
protected:
    // Returns a failure object in either case; its failed flag is false when the update went
    // through. The marking is repeated on each call so that rows added between two updates are
    // history too.
    ApiFailure update(const QString &number)
    {
        markHistorical();
        return failureOf(service().updateServerSaleFromLocal(number, *config, session));
    }
};

TEST_F(SaleUpdate, ResendsUnderAKeyOfTheExactRecord)
{
    const qint64 ravi = mappedCustomer(QStringLiteral("Ravi"), QStringLiteral("9876543210"));
    const qint64 id = bill(QStringLiteral("GST-00012"), ravi);
    item(id);
    // The lookup ignores outer spaces and case, so this finds GST-00012. The body carries the
    // number as typed, only trimmed, which is why lower case is expected below.
    ASSERT_FALSE(update(QStringLiteral(" gst-00012 ")).failed);
    ASSERT_FALSE(update(QStringLiteral("GST-00012")).failed);
    const QList<FakeRequest> sent = posts(QStringLiteral("sales-update"));
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent.first().json()["bill_number"], "gst-00012");
    const QByteArray key = sent.first().header("Idempotency-Key");
    EXPECT_TRUE(key.startsWith("sync-sale-" + QByteArray::number(id) + "-u"));
    // The part after the u is exactly eight characters long. It depends on the body, unlike the
    // fixed v1 suffix of the first import, so an edited invoice gets a new key.
    EXPECT_EQ(key.size(), QByteArray("sync-sale-" + QByteArray::number(id) + "-u").size() + 8);
    // The token must be computed from the very body that was sent. The parsed JSON keeps its key
    // order, so computing it again here gives the same text.
    EXPECT_EQ(QString::fromLatin1(key.mid(key.size() - 8)),
              LocalServerSaleRecord::_stableSyncPayloadToken(sent.first().json()));
    // The same number in another case sends other bytes; the same text twice
    // sends the same key.
    ASSERT_FALSE(update(QStringLiteral(" gst-00012 ")).failed);
    EXPECT_EQ(posts(QStringLiteral("sales-update")).last().header("Idempotency-Key"), key);
    // The bill row itself is untouched. The new receipt still changes the key, so payments are
    // part of what is sent.
    receipt(ravi, id, 100.0, {}, {});
    ASSERT_FALSE(update(QStringLiteral(" gst-00012 ")).failed);
    EXPECT_NE(posts(QStringLiteral("sales-update")).last().header("Idempotency-Key"), key);
}

TEST_F(SaleUpdate, RefusalsComeBeforeAnythingIsSent)
{
    const qint64 ravi = mappedCustomer(QStringLiteral("Ravi"), QStringLiteral("9876543210"));
    const qint64 owned = bill(QStringLiteral("GST-1"), ravi);
    item(owned);
    // The item added below rules out an empty invoice as the reason, so the refusal can come from
    // the unknown customer alone.
    const qint64 stranger =
        bill(QStringLiteral("GST-2"), 0, {{QStringLiteral("customer_name"), QStringLiteral("Nobody")}});
    item(stranger);
    bill(QStringLiteral("GST-3"), ravi);
    markHistorical();
    execute(db(), QStringLiteral("UPDATE offline_sync_queue SET baseline = 0 WHERE entity = 'sale' AND local_id = ?"),
            {owned});
    // Calls the service directly, because the fixture's update would mark GST-1 as history again
    // and lose the refusal for owned records.
    const auto refusal = [this](const QString &number) {
        return failureOf(service().updateServerSaleFromLocal(number, *config, session)).message;
    };
    EXPECT_EQ(refusal(QStringLiteral("   ")), QStringLiteral("Invalid invoice number."));
    EXPECT_EQ(refusal(QStringLiteral("GST-404")), QStringLiteral("Local invoice GST-404 was not found."));
    EXPECT_EQ(
        refusal(QStringLiteral("gst-1")),
        QStringLiteral("This invoice is managed by Automatic Sync. Resolve its review there; historical update is "
                       "blocked to preserve stock and conflict protection."));
    // A blank number, an unknown number and an owned invoice are refused from local data alone.
    // The customer check below needs the server's list, so from there on only the update route is
    // asserted to be unused.
    EXPECT_TRUE(server->requests().isEmpty());
    EXPECT_EQ(refusal(QStringLiteral("GST-2")),
              QStringLiteral("Customer is not uniquely mapped on the server. Resolve Customer Review first."));
    EXPECT_EQ(refusal(QStringLiteral("GST-3")), QStringLiteral("Invoice has no items."));
    EXPECT_TRUE(posts(QStringLiteral("sales-update")).isEmpty());
    session.capabilities.baseApiVersion = 8;
    // GST-2 was refused for its customer a moment ago. Now the version message comes instead, so
    // the version is checked before the customer is mapped.
    EXPECT_EQ(refusal(QStringLiteral("GST-2")), QStringLiteral("Edited invoice sync needs a newer company server."));
}

} // namespace
} // namespace erp::test
