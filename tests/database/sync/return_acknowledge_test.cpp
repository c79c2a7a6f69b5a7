/*
 * Binds server receipts to returns and credit allocations that were frozen for upload, and checks
 * what is stored or refused. A return or allocation is first prepared, which freezes its request;
 * a receipt is built from that request, sometimes altered, and then acknowledged. The tests read
 * the outbox, note and cost rows afterwards, and compare running change counts to show that a
 * repeated or conflicting receipt writes nothing. Preparation has to come first, because a receipt
 * is judged against the frozen request.
 */
#include "return_sync_fixture.h"

namespace erp {
namespace {

class ReturnAcknowledgeTest : public test::ReturnSyncTest {
protected:
    // A fresh note on a new bill and its frozen request.
    std::pair<qint64, Json> frozenNote()
    {
        // Kept in the fixture's member so that tests can look up line ids after the call. One unit
        // of each of two lines is returned, hence two cost rows after a full acknowledgement.
        bill = freshBill();
        const qint64 id = postReturn({line(bill.lineIds.at(0), 1), line(bill.lineIds.at(1), 1)});
        return {id, prepareReturn(id)};
    }

    // What an acknowledgement left behind: outbox, note, cost rows.
    QString state(qint64 id) const
    {
        return text(QStringLiteral("SELECT o.status || '/' || IFNULL(o.server_return_id, '-') || '/' || r.sync_status "
                                   "|| '/' || (SELECT COUNT(*) FROM return_server_costs c WHERE c.return_id = r.id) "
                                   "FROM return_sync_outbox o JOIN document_returns r ON r.id = o.local_return_id "
                                   "WHERE r.id = ?"),
                    {id});
    }
};

TEST_F(ReturnAcknowledgeTest, ReceiptBindsOnceAndRepeatsHarmlessly)
{
    const auto [id, request] = frozenNote();
    // A message left from an earlier wait, planted so that the acknowledgement has something to
    // clear.
    test::execute(*db,
                  QStringLiteral("INSERT INTO return_sync_messages (entity, local_id, message) "
                                 "VALUES ('document-return', ?, 'Waiting')"),
                  {id});
    const Json receipt = receiptFor(request, 7001);
    acknowledgeReturn(id, receipt);
    EXPECT_EQ(state(id), QStringLiteral("synced/7001/synced/2"));
    // The receipt is kept whole, as the same text that the writer gives for it.
    EXPECT_EQ(text(QStringLiteral("SELECT receipt_json FROM return_sync_outbox WHERE local_return_id = ?"), {id}),
              JsonWriter::text(receipt));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM return_sync_messages WHERE local_id = ?"), {id}), 0);
    // The count helper returns the first value of the query, here a cost of 16000 paise and not a
    // number of rows.
    EXPECT_EQ(count(QStringLiteral("SELECT cost_paise FROM return_server_costs WHERE return_id = ? AND "
                                   "source_item_id = ?"),
                    {id, bill.lineIds.at(0)}),
              16000);

    // Taken after the first acknowledgement. Both later comparisons use it, so neither the repeat
    // nor the refused receipt may write a single row.
    const qint64 before = changesSoFar();
    acknowledgeReturn(id, receipt);
    EXPECT_EQ(changesSoFar(), before);
    // Request and server id are unchanged; the differing 64-character value alone makes this
    // another receipt.
    EXPECT_EQ(failureOf([&] { acknowledgeReturn(id, receiptFor(request, 7001, QString(64, QLatin1Char('f')))); }),
              QStringLiteral("A different receipt is already bound to this return"));
    EXPECT_EQ(changesSoFar(), before);
}

TEST_F(ReturnAcknowledgeTest, ReceiptsThatDoNotAnswerTheRequestChangeNothing)
{
    struct Case {
        const char *name;
        std::function<void(Json &)> alter;
        // Empty text means that the receipt is accepted.
        const char *message;
        const char *stateAfterwards;
    };
    // The first two cases are accepted: an empty cost still gives a cost row, and a note without
    // an item list gives none. A list that is present must be complete, so one with an item
    // removed is refused. The rest show that a refusal leaves the outbox pending with no cost
    // rows, even when the first item was valid.
    const Case cases[] = {
        {"empty cost", [](Json &r) { r["note"]["items"][0]["cost_paise"] = ""; }, "", "synced/2"},
        {"no item list", [](Json &r) { r["note"] = Json::object(); }, "", "synced/0"},
        {"negative cost", [](Json &r) { r["note"]["items"][1]["cost_paise"] = -1; },
         "Server return item or cost receipt differs", "pending/0"},
        {"unknown cost basis", [](Json &r) { r["note"]["items"][1]["cost_basis"] = "guess"; },
         "Server return item or cost receipt differs", "pending/0"},
        {"one server line twice",
         [](Json &r) { r["note"]["items"][1]["source_item_id"] = r["note"]["items"][0]["source_item_id"]; },
         "Invalid server return item identity", "pending/0"},
        {"an item short", [](Json &r) { r["note"]["items"].erase(1); },
         "Server return cost receipt has different items", "pending/0"},
        {"upper-case version", [](Json &r) { r["receipt_version"] = std::string(64, 'D'); },
         "Server return receipt does not match the frozen request", "pending/0"},
        {"amount a paisa off",
         [](Json &r) { r["amounts"]["credit_paise"] = r["amounts"]["credit_paise"].get<qint64>() + 1; },
         "Server return receipt does not match the frozen request", "pending/0"},
        {"server id as a real", [](Json &r) { r["server_return_id"] = 7001.0; },
         "Server return receipt does not match the frozen request", "pending/0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto [id, request] = frozenNote();
        // The local id makes the server id differ in each round, so accepted receipts do not clash
        // over one server return.
        Json receipt = receiptFor(request, 7000 + id);
        c.alter(receipt);
        EXPECT_EQ(failureOf([&] { acknowledgeReturn(id, receipt); }).toStdString(),
                  *c.message ? c.message : "<no failure>");
        // Takes the first and last parts of the state: "synced/7001/synced/2" becomes "synced/2".
        // The server id is left out because it changes with the round.
        const QString after = state(id);
        EXPECT_EQ(after.section(QLatin1Char('/'), 0, 0) + QLatin1Char('/') + after.section(QLatin1Char('/'), 3, 3),
                  QString::fromUtf8(c.stateAfterwards));
    }
    // Of the two accepted cases just the first stored cost rows, so the lowest server id is its
    // note. The empty cost must be kept as NULL, since 0 would claim that the item cost nothing.
    const QVariant emptyCost = db->scalar(QStringLiteral("SELECT cost_paise FROM return_server_costs WHERE "
                                                         "server_return_id = (SELECT MIN(server_return_id) FROM "
                                                         "return_server_costs) ORDER BY source_item_id LIMIT 1"));
    EXPECT_TRUE(emptyCost.isNull());
}

TEST_F(ReturnAcknowledgeTest, ANoteStillPostingKeepsNothing)
{
    const auto [id, request] = frozenNote();
    // The same request, frozen for a note whose posting never finished.
    const qint64 posting = rawNote(QStringLiteral("posting"), bill.lineIds);
    // The outbox row is written by hand, so that a frozen request exists for a note that is still
    // posting.
    test::execute(*db,
                  QStringLiteral("INSERT INTO return_sync_outbox (local_return_id, endpoint, server_user_id, "
                                 "local_user_id, device_id, request_json) VALUES (?, ?, ?, ?, ?, ?)"),
                  {posting, kAddress, kServerUser, kLocalUser, kDevice, JsonWriter::text(request)});

    // The receipt does answer the request in the outbox, so the state of the note is what refuses
    // it. The check below shows that no cost rows or status changes remain.
    EXPECT_EQ(failureOf([&] { acknowledgeReturn(posting, receiptFor(request, 7999)); }),
              QStringLiteral("Original posted return was not found"));
    EXPECT_EQ(state(posting), QStringLiteral("pending/-/pending/0"));
}

TEST_F(ReturnAcknowledgeTest, UnboundUsersFailTheBinding)
{
    const auto [id, request] = frozenNote();
    const qint64 note = id;
    const Json receipt = receiptFor(request, 7001);
    // Binds the address to user ids of 0, which stand for no user on either side.
    bind(kAddress, 0, 0);
    // The arguments equal the binding exactly and are still refused, so matching zeros do not
    // count as a bound account.
    EXPECT_EQ(failureOf([&] { ReturnSyncStore(*db).acknowledge(note, receipt, kAddress, 0, 0); }),
              QStringLiteral("Return sync is bound to another device, server or account"));
    EXPECT_EQ(failureOf([&] { acknowledgeReturn(note, receipt); }),
              QStringLiteral("Return sync is bound to another device, server or account"));
    // This test made no allocation and the receipt is empty, yet the answer is about the binding.
    // It is therefore checked before the allocation or the receipt.
    EXPECT_EQ(failureOf([&] { acknowledgeCredit(1, Json::object()); }),
              QStringLiteral("Credit sync belongs to another server or account"));
    EXPECT_EQ(state(note), QStringLiteral("pending/-/pending/0"));
}

TEST_F(ReturnAcknowledgeTest, CreditReceiptMustAnswerTheFrozenRequest)
{
    const qint64 note = syncedNote(7001);
    const Bill target = freshBill(1700.0, 300.0);
    receive(target.id, 300.0);
    const qint64 allocation = allocate(note, target.id, 50000);
    const Json request = prepareCredit(allocation);
    // Due before the credit is 1700.00 less 300.00, or 140000 paise. After 50000 of credit, 90000
    // remain, and one paisa less must be refused.
    const Json receipt = creditReceiptFor(request, 8001);

    struct Case {
        const char *name;
        std::function<void(Json &)> alter;
    };
    const Case cases[] = {
        {"remaining due a paisa off",
         [](Json &r) { r["remaining_due_paise"] = r["remaining_due_paise"].get<qint64>() - 1; }},
        {"no version", [](Json &r) { r.erase("receipt_version"); }},
        {"amount as text", [](Json &r) { r["amount_paise"] = "50000"; }},
        {"another request key", [](Json &r) { r["request_key"] = "credit-key-9"; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Works on a copy, because the unaltered receipt has to be accepted after the loop.
        Json altered = receipt;
        c.alter(altered);
        EXPECT_EQ(failureOf([&] { acknowledgeCredit(allocation, altered); }),
                  QStringLiteral("Credit receipt differs from frozen request"));
    }
    EXPECT_EQ(text(QStringLiteral("SELECT sync_status FROM return_credit_allocations WHERE id = ?"), {allocation}),
              QStringLiteral("pending"));

    // Succeeds after four refusals, so a refused receipt leaves the frozen request ready for the
    // right one.
    acknowledgeCredit(allocation, receipt);
    const qint64 before = changesSoFar();
    acknowledgeCredit(allocation, receipt);
    EXPECT_EQ(changesSoFar(), before);
    // A second server id for the same allocation is refused, and the outbox keeps 8001.
    EXPECT_EQ(failureOf([&] { acknowledgeCredit(allocation, creditReceiptFor(request, 8002)); }),
              QStringLiteral("Another server credit receipt is already bound"));
    EXPECT_EQ(text(QStringLiteral("SELECT status || '/' || server_allocation_id FROM return_credit_outbox WHERE "
                                  "local_allocation_id = ?"),
                   {allocation}),
              QStringLiteral("synced/8001"));
    EXPECT_EQ(text(QStringLiteral("SELECT sync_status FROM return_credit_allocations WHERE id = ?"), {allocation}),
              QStringLiteral("synced"));
}

} // namespace
} // namespace erp
