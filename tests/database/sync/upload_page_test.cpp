/*
 * Checks uploading in pages: the store takes a run of pending rows, freezes an envelope for each,
 * and later records what became of them. The tests stand in for the network by building one
 * outcome per page row, in page order, between preparePage and settlePage. A default outcome means
 * the upload never reached that row, and settling then puts it back as it was before the page.
 * Assertions read the queue directly to see which rows were synced, kept frozen or released.
 */
#include "sync_fixture.h"

namespace erp {
namespace {

using Json = nlohmann::ordered_json;
using test::values;

class UploadPageTest : public test::SyncFixture {
protected:
    qint64 addCustomer(const QString &name)
    {
        return insert(QStringLiteral("customers"), values({{"name", name}, {"mobile", QStringLiteral("98")}}));
    }
    // The attempt number decides a row's place among the pending ones; settling raises it for rows
    // that were reached.
    qint64 attempt(qint64 id) const
    {
        return number(QStringLiteral("SELECT attempt_sequence FROM offline_sync_queue WHERE entity = 'customer' AND "
                                     "local_id = ?"),
                      {id});
    }
    QVariant inflight(qint64 id) const
    {
        return queueRow(QStringLiteral("customer"), id).value(QStringLiteral("inflight"));
    }
    // Keeps the page's order, so comparing the result checks both which rows were taken and their
    // sequence.
    static std::vector<qint64> ids(const std::vector<PreparedUpload> &page)
    {
        std::vector<qint64> out;
        for (const PreparedUpload &prepared : page)
            out.push_back(prepared.row.value(QStringLiteral("local_id")).toLongLong());
        return out;
    }
};

TEST_F(UploadPageTest, APageHoldsOneEntityAndStopsAtItsLimitOrBudget)
{
    const qint64 a = addCustomer(QStringLiteral("Asha"));
    const qint64 b = addCustomer(QStringLiteral("Bala"));
    const qint64 c = addCustomer(QStringLiteral("Chitra"));
    insert(QStringLiteral("products"), values({{"name", QStringLiteral("Cable")}}));
    OfflineSyncStore store(*db);
    const Rows rows = store.pending();
    // Three customers and the product. The product has to be pending as well, or a page of three
    // would not show that it stops where the entity changes.
    ASSERT_EQ(rows.size(), 4);

    // With a budget of 0 ms the page still takes one row, so a slow device gets on by one row at a
    // time. The limit of 2 cuts the run of three customers to the first two.
    const struct {
        const char *name;
        std::chrono::milliseconds budget;
        qsizetype limit;
        std::vector<qint64> expected;
    } cases[] = {
        {"whole entity run", std::chrono::milliseconds(1000), 100, {a, b, c}},
        {"row limit", std::chrono::milliseconds(1000), 2, {a, b}},
        {"spent budget still takes one row", std::chrono::milliseconds(0), 100, {a}},
    };
    for (const auto &item : cases) {
        // The same list of rows serves every case, which works only because each page is settled
        // as unreached before the next is prepared.
        const std::vector<PreparedUpload> page = store.preparePage(rows, {}, item.budget, item.limit);
        EXPECT_EQ(ids(page), item.expected) << item.name;
        for (const PreparedUpload &prepared : page) {
            ASSERT_TRUE(prepared.envelope) << item.name;
            // The text handed out for sending and the one frozen in the queue have to be the same
            // bytes.
            EXPECT_EQ(inflight(prepared.row.value(QStringLiteral("local_id")).toLongLong()).toString().toUtf8(),
                      prepared.envelope->text)
                << item.name;
        }
        // One default outcome per row: nothing was sent, so the envelopes frozen for this page are
        // released again.
        store.settlePage(page, std::vector<UploadOutcome>(page.size()));
    }
    // Nothing was sent: every row is as it was before the pages.
    for (const qint64 id : {a, b, c}) {
        EXPECT_TRUE(inflight(id).isNull());
        EXPECT_EQ(attempt(id), 0);
    }
}

TEST_F(UploadPageTest, SettlingRecordsEachRowTheUploadReachedAndLeavesTheRestAsBefore)
{
    const qint64 acked = addCustomer(QStringLiteral("Asha"));
    const qint64 gone = addCustomer(QStringLiteral("Bala"));
    const qint64 unanswered = addCustomer(QStringLiteral("Chitra"));
    const qint64 frozenEarlier = addCustomer(QStringLiteral("Devi"));
    const qint64 fresh = addCustomer(QStringLiteral("Ezhil"));
    OfflineSyncStore store(*db);
    // Frozen by an earlier attempt that may have reached the server; its
    // place in the attempt order put back so it stays in this page.
    const QByteArray earlierText = store.prepare(queueRow(QStringLiteral("customer"), frozenEarlier), {}).text;
    exec(QStringLiteral("UPDATE offline_sync_queue SET attempt_sequence = 0"));
    // Deleted without the triggers seeing it, as a download apply does.
    exec(QStringLiteral("UPDATE offline_sync_meta SET applying_download = 1"));
    // The queue row stays pending here, so the page has to find out by itself that the record is
    // gone.
    exec(QStringLiteral("DELETE FROM customers WHERE id = ?"), {gone});
    exec(QStringLiteral("UPDATE offline_sync_meta SET applying_download = 0"));

    const std::vector<PreparedUpload> page = store.preparePage(store.pending(), {}, std::chrono::milliseconds(1000));
    ASSERT_EQ(ids(page), (std::vector<qint64>{acked, gone, unanswered, frozenEarlier, fresh}));
    // A refused row keeps its place in the page without an envelope, so that outcomes still line
    // up with rows by index.
    EXPECT_FALSE(page[1].envelope);
    EXPECT_EQ(page[1].refusal, QStringLiteral("Deleted local record requires review"));
    EXPECT_TRUE(page[1].review);
    // The refusal is not written until the page is settled.
    EXPECT_EQ(queueRow(QStringLiteral("customer"), gone).value(QStringLiteral("status")).toString(),
              QStringLiteral("pending"));
    EXPECT_EQ(page[3].envelope->text, earlierText);
    // Tells an envelope taken over from an earlier attempt from one frozen for this page; for rows
    // not reached, the first is kept and the second dropped.
    EXPECT_FALSE(page[3].frozenHere);
    EXPECT_TRUE(page[4].frozenHere);

    Json answer = Json::object();
    answer["id"] = 41;
    answer["version"] = "v1";
    // Entries 3 and 4 keep the default outcome, as if the upload had stopped after the third row.
    std::vector<UploadOutcome> outcomes(page.size());
    outcomes[0] = UploadOutcome::acknowledged(answer);
    outcomes[1] = UploadOutcome::failed(page[1].refusal, false, true);
    outcomes[2].kind = UploadOutcome::Kind::Sent;
    store.settlePage(page, outcomes);

    const Row first = queueRow(QStringLiteral("customer"), acked);
    EXPECT_EQ(first.value(QStringLiteral("status")).toString(), QStringLiteral("synced"));
    // The server id comes from the answer's id, and the frozen text is cleared because the upload
    // is complete.
    EXPECT_EQ(first.value(QStringLiteral("server_id")).toLongLong(), 41);
    EXPECT_TRUE(first.value(QStringLiteral("inflight")).isNull());
    const Row second = queueRow(QStringLiteral("customer"), gone);
    EXPECT_EQ(second.value(QStringLiteral("status")).toString(), QStringLiteral("review"));
    EXPECT_EQ(second.value(QStringLiteral("message")).toString(),
              QStringLiteral("Deleted local record requires review"));
    // Reached rows move behind the rest in the order they were reached.
    EXPECT_EQ(attempt(acked), 1);
    EXPECT_EQ(attempt(gone), 2);
    EXPECT_EQ(attempt(unanswered), 3);
    // Sent without an answer: it stays frozen for a byte-identical resend.
    EXPECT_EQ(inflight(unanswered).toString(), QString::fromUtf8(page[2].envelope->text));
    // Not reached: the older frozen envelope stays, the page's own is dropped.
    EXPECT_EQ(inflight(frozenEarlier).toString().toUtf8(), earlierText);
    // An unreached row keeps attempt 0 and so stays ahead of the rows that were tried, which now
    // have 1 to 3.
    EXPECT_EQ(attempt(frozenEarlier), 0);
    EXPECT_TRUE(inflight(fresh).isNull());
    EXPECT_EQ(attempt(fresh), 0);

    // An edit before the next attempt reaches the server with the row.
    exec(QStringLiteral("UPDATE customers SET name = 'Ezhil K' WHERE id = ?"), {fresh});
    // Its envelope was dropped on settling, so this prepare reads the record again and picks up
    // the new name.
    const UploadEnvelope next = store.prepare(queueRow(QStringLiteral("customer"), fresh), {});
    EXPECT_EQ(next.json.at("data").at("name"), "Ezhil K");
    EXPECT_EQ(store.prepare(queueRow(QStringLiteral("customer"), unanswered), {}).text, page[2].envelope->text);
}

TEST_F(UploadPageTest, ARefusedServerAnswerReleasesTheFrozenEnvelope)
{
    const qint64 id = addCustomer(QStringLiteral("Asha"));
    OfflineSyncStore store(*db);
    const std::vector<PreparedUpload> page = store.preparePage(store.pending(), {}, std::chrono::milliseconds(1000));
    ASSERT_EQ(page.size(), 1u);
    std::vector<UploadOutcome> outcomes{UploadOutcome::failed(QStringLiteral("Dependency missing"))};
    // Without release, a failure need not give up the frozen text. Here the text and its revision
    // are both cleared while the row stays pending with the message, so the next attempt builds a
    // new envelope.
    outcomes[0].release = true;
    store.settlePage(page, outcomes);
    const Row row = queueRow(QStringLiteral("customer"), id);
    EXPECT_EQ(row.value(QStringLiteral("status")).toString(), QStringLiteral("pending"));
    EXPECT_EQ(row.value(QStringLiteral("message")).toString(), QStringLiteral("Dependency missing"));
    EXPECT_TRUE(row.value(QStringLiteral("inflight")).isNull());
    EXPECT_TRUE(row.value(QStringLiteral("inflight_revision")).isNull());
    // One row and no outcomes: the call is refused rather than treating the missing outcome as a
    // row that was not reached.
    EXPECT_EQ(failureOf([&] { store.settlePage(page, {}); }),
              QStringLiteral("Every row of an upload page needs its outcome"));
}

} // namespace
} // namespace erp
