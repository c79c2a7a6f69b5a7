/*
 * Prepares credit allocations for upload and checks the amount due that is frozen in the request,
 * its exact text, the order of allocations on one bill and the reasons for refusal. A test sets up
 * a synced note and a target bill, allocates credit between them and prepares the allocation.
 * Acknowledging it then clears the way for the next allocation on that bill. A refused preparation
 * leaves no outbox row.
 */
#include "return_sync_fixture.h"

namespace erp {
namespace {

class ReturnCreditPrepareTest : public test::ReturnSyncTest {};

TEST_F(ReturnCreditPrepareTest, ExpectedDueIsTheBillsDueBeforeTheAllocation)
{
    struct Case {
        const char *name;
        QList<double> receipts;
        double received;
        qint64 expectedDue;
    };
    // 1700.00 less the 500.00 allocated leaves 1200.00 payable.
    const Case cases[] = {
        {"300.00 received", {100.0, 200.0}, 300.0, 140000},
        {"1500.00 received", {1000.0, 500.0}, 1500.0, 50000},
        {"receipts above the received column", {250.0, 250.25}, 300.0, 120000 - 50025 + 50000},
    };
    const qint64 note = syncedNote(7001);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Bill target = freshBill(1700.0, c.received);
        for (const double amount : c.receipts)
            receive(target.id, amount);
        const qint64 allocation = allocate(note, target.id, 50000);
        const Json request = prepareCredit(allocation);
        EXPECT_EQ(request.at("expected_due_paise"), Json(c.expectedDue));
        EXPECT_EQ(request.at("amount_paise"), Json(50000));
        // Settles this allocation, so that the next round does not start with one still waiting on
        // the shared note.
        acknowledgeCredit(allocation, creditReceiptFor(request, 8000 + allocation));
    }
}

TEST_F(ReturnCreditPrepareTest, FrozenCreditRequestEqualsItsText)
{
    const qint64 note = syncedNote(7001);
    const Bill target = freshBill(1700.0, 300.0);
    receive(target.id, 300.0);
    const qint64 allocation = allocate(note, target.id, 50000);
    const Json request = prepareCredit(allocation);
    const QString stored = text(
        QStringLiteral("SELECT request_json FROM return_credit_outbox WHERE local_allocation_id = ?"), {allocation});
    EXPECT_EQ(JsonWriter::text(request), stored);
    // The server id of the bill comes from the fixture, so it is read from the queue and put into
    // the expected text.
    const qint64 serverBill = count(
        QStringLiteral("SELECT server_id FROM offline_sync_queue WHERE entity = 'sale' AND local_id = ?"), {target.id});
    // Compared as text, so key order, spacing and number form all count: 50000 written as 50000.0
    // would fail.
    EXPECT_EQ(stored.toStdString(),
              QStringLiteral(R"({"protocol":1,"device_id":"0123456789abcdef0123456789abcdef0123456789abcdef",)"
                             R"("request_key":"credit-key-1","kind":"sale","return_server_id":7001,)"
                             R"("source_server_id":%1,)"
                             R"("source_version":"cccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccc",)"
                             R"("download_proof":"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",)"
                             R"("download_historical":false,"amount_paise":50000,"allocation_date":"2026-05-10",)"
                             R"("expected_due_paise":140000})")
                  .arg(serverBill)
                  .toStdString());
}

TEST_F(ReturnCreditPrepareTest, TwoWaitingAllocationsOfOneBillGoInIdOrder)
{
    const qint64 note = syncedNote(7001);
    const Bill target = freshBill(1700.0, 300.0);
    receive(target.id, 300.0);
    const qint64 first = allocate(note, target.id, 50000);
    const qint64 second = allocate(note, target.id, 20000);

    // Refused before the first allocation has been prepared at all, so the order follows the ids
    // and not the order of the calls.
    EXPECT_EQ(failureOf([&] { prepareCredit(second); }),
              QStringLiteral("Resolve earlier target credit allocation first"));
    // Both allocations already lower the local bill: 1700.00 - 700.00 - 300.00 leaves 700.00.
    // Adding back both 500.00 and 200.00 gives the 140000 expected below; adding back the first
    // alone would give 120000.
    const Json firstRequest = prepareCredit(first);
    // The server knows nothing of the second yet.
    EXPECT_EQ(firstRequest.at("expected_due_paise"), Json(140000));
    // Freezing the first request is not enough; the second has to wait until the first is
    // acknowledged.
    EXPECT_EQ(failureOf([&] { prepareCredit(second); }),
              QStringLiteral("Resolve earlier target credit allocation first"));

    const Json firstReceipt = creditReceiptFor(firstRequest, 8101);
    acknowledgeCredit(first, firstReceipt);
    // Now just the second is added back: 700.00 + 200.00 = 900.00, the same amount that the first
    // receipt left as due.
    const Json secondRequest = prepareCredit(second);
    EXPECT_EQ(secondRequest.at("expected_due_paise").get<qint64>(),
              firstReceipt.at("remaining_due_paise").get<qint64>());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM return_credit_outbox")), 2);
}

TEST_F(ReturnCreditPrepareTest, RefusalsFreezeNothing)
{
    struct Case {
        const char *name;
        // Builds the situation when its round begins and returns the allocation to prepare.
        std::function<qint64()> make;
        const char *message;
    };
    const Case cases[] = {
        {"note not known to the server",
         [this] {
             // Posted but not acknowledged, so the note has no server id that the credit could
             // name.
             const qint64 note = postReturn({line(bill.lineIds.at(1), 1)});
             return allocate(note, freshBill(1700.0, 0.0).id, 1000);
         },
         "Waiting for original credit note upload"},
        {"target bill not synced",
         [this] {
             const Bill target = freshBill(1700.0, 0.0);
             test::execute(*db,
                           QStringLiteral("UPDATE offline_sync_queue SET status = 'pending' WHERE entity = 'sale' "
                                          "AND local_id = ?"),
                           {target.id});
             return allocate(syncedNote(7100 + target.id), target.id, 1000);
         },
         "Waiting for target bill identity"},
        {"target receipt not uploaded",
         [this] {
             const Bill target = freshBill(1700.0, 0.0);
             const qint64 note = syncedNote(7200 + target.id);
             receive(target.id, 100.0);
             // The receipt was entered last, after the note was made, so the highest payment id is
             // the one to mark as waiting.
             test::execute(*db, QStringLiteral("UPDATE offline_sync_queue SET status = 'pending' WHERE entity = "
                                               "'payment' AND local_id = (SELECT MAX(id) FROM customer_payments)"));
             return allocate(note, target.id, 1000);
         },
         "Waiting for target bill receipt upload"},
        {"allocation of another user",
         [this] {
             const qint64 note = syncedNote(7300);
             // The last argument makes another user the owner. The answer is the same as for an
             // allocation that does not exist.
             return allocate(note, freshBill(1700.0, 0.0).id, 1000, 2);
         },
         "Local credit allocation was not found"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 allocation = c.make();
        EXPECT_EQ(failureOf([&] { prepareCredit(allocation); }).toStdString(), c.message);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM return_credit_outbox WHERE local_allocation_id = ?"),
                        {allocation}),
                  0);
    }
}

} // namespace
} // namespace erp
