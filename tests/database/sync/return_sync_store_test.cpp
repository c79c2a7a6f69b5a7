/*
 * Checks how a posted return becomes a frozen upload request and what may happen to that request
 * afterwards. The tests post a return through the fixture, prepare it, and then look at
 * return_sync_outbox, which keeps the request text, its status and its message. They fix the exact
 * bytes, go through refusals that must leave no outbox row, move the binding after the freeze, and
 * run SQL straight against the outbox tables. The cases of a table run in order on one database,
 * so changes made by one are still there for the next.
 */
#include "return_sync_fixture.h"

namespace erp {
namespace {

using test::map;

class ReturnPrepareTest : public test::ReturnSyncTest {};

TEST_F(ReturnPrepareTest, FreezesOnceInLineOrderAndAnswersTheStoredTextAfterwards)
{
    // Three units at 250.00 make 75000 paise. The bill has 40000 due, which the return clears
    // first, and the remaining 35000 becomes credit, as the last block of the expected text shows.
    const qint64 id = postReturn({line(bill.lineIds.at(0), 1), line(bill.lineIds.at(1), 2)});
    const Json first = prepareReturn(id);
    const QString frozen = frozenText(id);
    EXPECT_EQ(JsonWriter::text(first), frozen);

    // The second call must be a pure read: an equal change count proves that it wrote no row, not
    // even one with the same content.
    const qint64 before = changesSoFar();
    const Json second = prepareReturn(id);
    EXPECT_EQ(changesSoFar(), before);
    EXPECT_EQ(JsonWriter::text(second), frozen);
    EXPECT_EQ(frozenText(id), frozen);

    // Byte for byte what the server is sent, keys in their fixed order and
    // every amount in integer paise.
    EXPECT_EQ(frozen.toStdString(),
              R"({"protocol":1,"device_id":"0123456789abcdef0123456789abcdef0123456789abcdef",)"
              R"("request_key":"return-key-1-0000000000","kind":"sale","source_server_id":501,)"
              R"("source_version":"cccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccc",)"
              R"("download_proof":"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",)"
              R"("download_historical":false,"return_date":"2026-05-03T10:20:30.123","reason":"Damaged on arrival",)"
              R"("settlement":"credit","payment_mode":"Cash","reference":"","items":[)"
              R"({"item_server_id":9001,"quantity":1,"expected_total_paise":25000,"expected_taxable_paise":21187,)"
              R"("expected_cgst_paise":1907,"expected_sgst_paise":1907,"expected_igst_paise":0},)"
              R"({"item_server_id":9002,"quantity":2,"expected_total_paise":50000,"expected_taxable_paise":42373,)"
              R"("expected_cgst_paise":3814,"expected_sgst_paise":3813,"expected_igst_paise":0}],)"
              R"("expected":{"total_paise":75000,"due_reduction_paise":40000,"credit_paise":35000,"refund_paise":0}})");
    // Preparing does not count as sending: the row is pending until a receipt or a review changes
    // it.
    EXPECT_EQ(text(QStringLiteral("SELECT status FROM return_sync_outbox WHERE local_return_id = ?"), {id}),
              QStringLiteral("pending"));
}

TEST_F(ReturnPrepareTest, RefusalsFreezeNothing)
{
    struct Case {
        const char *name;
        std::function<qint64()> make;
        const char *message;
    };
    const Case cases[] = {
        {"line identity moved",
         [this] {
             const qint64 id = postReturn({line(bill.lineIds.at(0), 1)});
             // The bill row itself stays as the server has it; only the line moved.
             const qint64 serverBill = count(
                 QStringLiteral("SELECT server_id FROM offline_sync_queue WHERE entity = 'sale' AND local_id = ?"),
                 {bill.id});
             test::execute(*db, QStringLiteral("UPDATE bill_items SET product_name = 'Camera X' WHERE id = ?"),
                           {bill.lineIds.at(0)});
             // Marks the bill synced again, passing kProof because the default would wipe the
             // proof. The bill then gives prepare no reason to refuse, and the changed line has to
             // be caught by itself.
             markSynced(QStringLiteral("sale"), bill.id, serverBill, kProof);
             return id;
         },
         "Original item changed since its server identity was proven"},
        {"serialised line",
         [this] { return rawNote(QStringLiteral("posted"), {bill.lineIds.at(0)}, QStringLiteral("[12]")); },
         "Serialized return sync needs proven server serial identities"},
        {"another user's note", [this] { return postReturn({line(bill.lineIds.at(0), 1)}, 2); },
         "Return creator account must be reviewed before upload"},
        {"note still posting", [this] { return rawNote(QStringLiteral("posting"), {bill.lineIds.at(0)}); },
         "Posted return was not found"},
        {"receipt of the bill not uploaded",
         [this] {
             const qint64 id = postReturn({line(bill.lineIds.at(0), 1)});
             const qint64 payment = test::insert(*db, QStringLiteral("customer_payments"),
                                                 map({{"bill_id", bill.id},
                                                      {"customer_id", customer},
                                                      {"amount", 100.0},
                                                      {"payment_date", QStringLiteral("2026-05-04")},
                                                      {"payment_mode", QStringLiteral("Cash")},
                                                      {"receipt_number", QStringLiteral("RCPT-9")}}));
             // OR REPLACE also covers a queue row that may already exist for this payment, so it
             // ends as pending either way.
             test::execute(*db,
                           QStringLiteral("INSERT OR REPLACE INTO offline_sync_queue (entity, local_id, status) "
                                          "VALUES ('payment', ?, 'pending')"),
                           {payment});
             return id;
         },
         "Original bill has an unresolved receipt upload"},
        {"bill bound to another server",
         [this] {
             // Posted under the usual binding, so the move that follows is what prepare has to
             // object to.
             const qint64 id = postReturn({line(bill.lineIds.at(0), 1)});
             bind(QStringLiteral("https://other.example.test/"), kServerUser, kLocalUser);
             return id;
         },
         "Return sync is bound to another device, server or account"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        bind(kAddress, kServerUser, kLocalUser);
        // Assigned before make runs, because the lambdas read bill. What an earlier case did, such
        // as adding a pending receipt, stays with that case's bill.
        bill = freshBill();
        const qint64 id = c.make();
        // This also undoes the move made by the last case, so the next lines repeat it for that
        // case. The name is wrapped in QByteArray so that == compares text and not pointers.
        bind(kAddress, kServerUser, kLocalUser);
        if (QByteArray(c.name) == "bill bound to another server")
            bind(QStringLiteral("https://other.example.test/"), kServerUser, kLocalUser);
        EXPECT_EQ(failureOf([&] { prepareReturn(id); }).toStdString(), c.message);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM return_sync_outbox WHERE local_return_id = ?"), {id}), 0);
    }
}

TEST_F(ReturnPrepareTest, AFrozenRequestStaysBoundToItsIdentity)
{
    const qint64 id = postReturn({line(bill.lineIds.at(0), 1)});
    prepareReturn(id);
    const QString frozen = frozenText(id);

    const QString moved = QStringLiteral("https://new.example.test/");
    // The installation and the address passed below move together, so the general binding check is
    // met and the refusal must come from the identity stored with the frozen row. prepareReturn
    // cannot serve here because it passes kAddress.
    bind(moved, kServerUser, kLocalUser);
    EXPECT_EQ(failureOf([&] { ReturnSyncStore(*db).prepare(id, moved, kLocalUser, kServerUser); }),
              QStringLiteral("Frozen return request belongs to another sync identity"));
    EXPECT_EQ(
        failureOf([&] { ReturnSyncStore(*db).requireReview(id, QStringLiteral("x"), moved, kLocalUser, kServerUser); }),
        QStringLiteral("Return review belongs to another sync identity"));
    EXPECT_EQ(frozenText(id), frozen);

    // Back under the first identity the review is accepted, so it was the identity that caused the
    // refusal above.
    bind(kAddress, kServerUser, kLocalUser);
    ReturnSyncStore(*db).requireReview(id, QStringLiteral("Refused by the server"), kAddress, kLocalUser, kServerUser);
    EXPECT_EQ(text(QStringLiteral("SELECT sync_status FROM document_returns WHERE id = ?"), {id}),
              QStringLiteral("review"));
    EXPECT_EQ(text(QStringLiteral("SELECT message FROM return_sync_outbox WHERE local_return_id = ?"), {id}),
              QStringLiteral("Refused by the server"));
    // Once in review, even the right identity gets no request back, and the frozen text stays as
    // it was.
    EXPECT_EQ(failureOf([&] { prepareReturn(id); }), QStringLiteral("Return needs review; retry cannot rebase it"));
    EXPECT_EQ(frozenText(id), frozen);
}

TEST_F(ReturnPrepareTest, OutboxRowsAreGuarded)
{
    struct Case {
        const char *sql;
        const char *failure;
    };
    // An empty failure means that the statement must succeed. The order matters: the note goes
    // from pending to review to synced, and only then is a return to review refused; the credit is
    // synced before its receipt version is tried. IS NOT 7001 also matches a null server id, which
    // <> would skip, so the statements reach the note under test before it has a receipt.
    const Case cases[] = {
        {"UPDATE return_sync_outbox SET request_json = '{}' WHERE server_return_id IS NOT 7001",
         "Frozen return requests and receipts cannot be rebound"},
        {"DELETE FROM return_sync_outbox", "Frozen return requests cannot be discarded"},
        {"UPDATE return_sync_outbox SET status = 'review' WHERE server_return_id IS NOT 7001", ""},
        {"UPDATE return_sync_outbox SET status = 'synced', server_return_id = 1 WHERE server_return_id IS NOT 7001",
         ""},
        {"UPDATE return_sync_outbox SET status = 'review' WHERE server_return_id IS NOT 7001",
         "Frozen return requests and receipts cannot be rebound"},
        {"UPDATE return_credit_outbox SET endpoint = 'x'", "Frozen credit request cannot be rebound"},
        {"DELETE FROM return_credit_outbox", "Frozen credit request cannot be discarded"},
        {"UPDATE return_credit_outbox SET status = 'synced', server_allocation_id = 1", ""},
        {"UPDATE return_credit_outbox SET receipt_version = 'x'", "Frozen credit request cannot be rebound"},
    };
    // The note under test, and the credit of another, acknowledged (7001).
    prepareReturn(postReturn({line(bill.lineIds.at(0), 1)}));
    // syncedNote moves bill to a new one, but the note under test is already prepared. The credit
    // puts 100 paise towards a bill of 1700.00 with nothing received, and is not acknowledged, so
    // a case can still mark it synced.
    prepareCredit(allocate(syncedNote(7001), freshBill(1700.0, 0.0).id, 100));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sql);
        const QString failure = failureOf([&] { test::execute(*db, QString::fromUtf8(c.sql)); });
        if (*c.failure)
            EXPECT_TRUE(failure.contains(QString::fromUtf8(c.failure))) << failure.toStdString();
        else
            EXPECT_EQ(failure, QStringLiteral("<no failure>"));
    }
}

} // namespace
} // namespace erp
