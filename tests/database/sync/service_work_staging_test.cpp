/*
 * Checks the order in which a job card and its invoice are uploaded when the work has to reach the
 * server before the invoice. The fixture stores one job card with a part, a labour line and an
 * active bill, and the tests then drive prepare and acknowledge on the queue rows of those
 * records. State passes between the calls through the database alone, so their order matters: a
 * prepared row stays in flight until its answer is acknowledged. The refusals are checked by their
 * exact message.
 */
#include "database/sync/service_work_staging_store.h"
#include "sync_fixture.h"
#include "sync_rows.h"

namespace erp {
namespace {

using Json = nlohmann::ordered_json;
using test::values;

class ServiceWorkStagingTest : public test::SyncFixture {
protected:
    // The base SetUp has to run first because it opens db. Nothing here writes to the queue: the
    // inserts alone give the job card and the bill their queue rows.
    void SetUp() override
    {
        SyncFixture::SetUp();
        staging.serviceWorkStaging = true;
        job = test::insertFilled(*db, QStringLiteral("service_job_cards"),
                                 values({{"job_status", QStringLiteral("Invoiced")}}));
        part = test::insertFilled(*db, QStringLiteral("service_job_card_parts"),
                                  values({{"job_card_id", job}, {"quantity", 3.0}}));
        labour = test::insertFilled(*db, QStringLiteral("service_job_card_labour"), values({{"job_card_id", job}}));
        invoice = test::insertFilled(*db, QStringLiteral("bills"),
                                     values({{"service_job_card_id", job}, {"bill_status", QStringLiteral("ACTIVE")}}));
    }
    // Reads the queue row again and builds a new store on each call, so the result depends on what
    // the database holds now and on the current flags.
    UploadEnvelope prepare(const QString &entity, qint64 id)
    {
        return OfflineSyncStore(*db).prepare(queueRow(entity, id), staging);
    }
    // Gives "<no failure>" when prepare succeeds, and in that case the row has really been
    // prepared.
    QString failure(const QString &entity, qint64 id)
    {
        return failureOf([&] { prepare(entity, id); });
    }
    // Plays the server's answer to an envelope from prepare. The version is derived from the id,
    // so 10 gives "v10". The needs_job_finalize key is left out entirely unless asked for, as in
    // the answer to the sale.
    void acknowledge(const UploadEnvelope &envelope, qint64 serverId, bool needsJobFinalize = false)
    {
        Json answer = Json::object();
        answer["id"] = serverId;
        answer["version"] = "v" + std::to_string(serverId);
        if (needsJobFinalize)
            answer["needs_job_finalize"] = true;
        OfflineSyncStore(*db).acknowledge(envelope.json, answer);
    }

    // Read at each prepare, so a test can switch staging off between two calls.
    UploadFlags staging;
    qint64 job = 0;
    qint64 part = 0;
    qint64 labour = 0;
    qint64 invoice = 0;
};

TEST_F(ServiceWorkStagingTest, StagedWorkGoesBeforeItsInvoiceAndTheRealJobAfter)
{
    // Step 1: the job card goes staged; the invoice waits for it.
    const UploadEnvelope staged = prepare(QStringLiteral("job"), job);
    // Kept as a copy because the hash in it is compared with that of the second staged upload
    // further down.
    const Json data = staged.json.at("data");
    // The stored status is Invoiced, but the staged payload must describe the job as finished and
    // not yet invoiced, with no invoice number.
    EXPECT_EQ(data.at("invoice_status"), "Not Invoiced");
    EXPECT_EQ(data.at("job_status"), "Completed");
    EXPECT_EQ(data.at("invoice_number"), "");
    // The reservation equals the part's quantity of 3.0 from SetUp. Labour lines must not carry
    // the key at all.
    EXPECT_EQ(data.at("parts").at(0).at("reserved_quantity"), 3.0);
    EXPECT_FALSE(data.at("labour").at(0).contains("reserved_quantity"));
    EXPECT_EQ(data.at("_work_before_invoice"), true);
    // This is the local id of the bill, which has no server id at this point.
    EXPECT_EQ(data.at("_work_invoice_local_id"), invoice);
    EXPECT_EQ(data.at("_work_source_hash"), ServiceWorkStagingStore::hash(*db, job).toStdString());
    EXPECT_EQ(failure(QStringLiteral("sale"), invoice),
              QStringLiteral("Waiting for complete JC parts/labour before posting its invoice"));

    // Step 2: acknowledged as staged work; the job card is pending again.
    acknowledge(staged, 10, true);
    EXPECT_EQ(queueRow(QStringLiteral("job"), job).value(QStringLiteral("status")).toString(),
              QStringLiteral("pending"));
    // The stage row ties the acknowledged work to this one invoice.
    EXPECT_EQ(
        number(QStringLiteral("SELECT invoice_local_id FROM offline_job_work_stage WHERE job_local_id = ?"), {job}),
        invoice);

    // A labour edit now changes the work: the invoice waits and the job card
    // is staged again with the new hash.
    exec(QStringLiteral("UPDATE service_job_card_labour SET amount = 450 WHERE id = ?"), {labour});
    EXPECT_EQ(failure(QStringLiteral("sale"), invoice),
              QStringLiteral("Waiting for complete JC parts/labour before posting its invoice"));
    // The edit changed the stored work, so the acknowledged hash no longer matches and a second
    // staged upload is allowed.
    const UploadEnvelope restaged = prepare(QStringLiteral("job"), job);
    EXPECT_EQ(restaged.json.at("data").at("_work_source_hash"), ServiceWorkStagingStore::hash(*db, job).toStdString());
    EXPECT_NE(restaged.json.at("data").at("_work_source_hash"), data.at("_work_source_hash"));
    acknowledge(restaged, 10, true);

    // Step 3: the job card waits; the invoice goes and is synced.
    EXPECT_EQ(failure(QStringLiteral("job"), job),
              QStringLiteral("Waiting for the service invoice to consume acknowledged JC work"));
    // Preparing the sale puts it in flight, which changes the reason the job card has to wait:
    // before, the invoice had yet to use the staged work, now its acknowledgement is outstanding.
    const UploadEnvelope sale = prepare(QStringLiteral("sale"), invoice);
    EXPECT_EQ(failure(QStringLiteral("job"), job),
              QStringLiteral("Waiting for the frozen service invoice acknowledgement"));
    acknowledge(sale, 20);

    // Step 4: the job card goes as it is stored.
    const UploadEnvelope real = prepare(QStringLiteral("job"), job);
    EXPECT_EQ(real.json.at("data").at("job_status"), "Invoiced");
    EXPECT_FALSE(real.json.at("data").contains("_work_before_invoice"));
}

// Two cases send the job card without the staging marker: its only invoice is cancelled, or the
// flag is off.
TEST_F(ServiceWorkStagingTest, CancelledInvoicesAndStagingOffLeaveRecordsAsStored)
{
    exec(QStringLiteral("UPDATE bills SET bill_status = 'CANCELLED' WHERE id = ?"), {invoice});
    EXPECT_FALSE(prepare(QStringLiteral("job"), job).json.at("data").contains("_work_before_invoice"));

    exec(QStringLiteral("UPDATE bills SET bill_status = 'ACTIVE' WHERE id = ?"), {invoice});
    // The prepare above left the job row in flight. Clearing the column lets the next prepare
    // start from a row that is not.
    exec(QStringLiteral("UPDATE offline_sync_queue SET inflight = NULL"));
    staging.serviceWorkStaging = false;
    EXPECT_FALSE(prepare(QStringLiteral("job"), job).json.at("data").contains("_work_before_invoice"));
    // The job card has been prepared but not acknowledged, yet with staging off the invoice does
    // not wait for it.
    EXPECT_EQ(prepare(QStringLiteral("sale"), invoice).json.at("entity"), "sale");
}

TEST_F(ServiceWorkStagingTest, TwoActiveInvoicesSendTheJobCardToReview)
{
    // Together with the bill from SetUp this makes two active invoices, and prepare refuses
    // instead of picking one of them.
    test::insertFilled(*db, QStringLiteral("bills"),
                       values({{"service_job_card_id", job}, {"bill_status", QStringLiteral("ACTIVE")}}));
    EXPECT_EQ(failure(QStringLiteral("job"), job), QStringLiteral("Multiple active service invoices require review"));
}

// The envelope is prepared with staging off, so an answer that asks for a finalize does not fit it
// and must be refused.
TEST_F(ServiceWorkStagingTest, UnexpectedStagedAcknowledgementStoresNothing)
{
    staging.serviceWorkStaging = false;
    const UploadEnvelope plain = prepare(QStringLiteral("job"), job);
    EXPECT_EQ(failureOf([&] { acknowledge(plain, 10, true); }), QStringLiteral("Unexpected staged JC acknowledgement"));
    EXPECT_EQ(number(QStringLiteral("SELECT COUNT(*) FROM offline_job_work_stage")), 0);
    // The row is still in flight, so the refused answer has not completed the upload.
    EXPECT_FALSE(queueRow(QStringLiteral("job"), job).value(QStringLiteral("inflight")).isNull());
}

} // namespace
} // namespace erp
