/*
 * Applies payment downloads over payments already stored locally and checks which receipt number
 * and which columns survive. The tests store a local row bound to a server id, apply a server item
 * with that id, then read back the row, the recorded issue and the table of local and server
 * number pairs. A differing number is accepted with a pair when the compared details agree;
 * otherwise an issue is recorded and the local row stays. Further tests cover protected pairs,
 * receipts tied to internal bills, the collision lookup and supplier payments, which follow a
 * looser rule.
 */
#include "database/sync/receipt_number_store.h"
#include "download_fixture.h"

namespace erp::test {
namespace {

class ReceiptNumberTest : public DownloadFixture {
protected:
    void SetUp() override
    {
        // This override replaces the base set-up, so it has to be called by hand, and before the
        // rows below are stored.
        DownloadFixture::SetUp();
        customer = syncedRow(QStringLiteral("customer"), QStringLiteral("customers"), {}, 20);
        otherCustomer = syncedRow(QStringLiteral("customer"), QStringLiteral("customers"), {}, 21);
    }

    // Stores a payment bound to server id 57, the id used by the payment downloads below. Its
    // fields agree with serverPayment apart from the number and the customer, which is a local id
    // here and server id 20 there. Change one builder without the other and the cases that rely on
    // equal details stop matching.
    qint64 localPayment(const QString &number, const QVariant &bill = DownloadValueNull())
    {
        return syncedRow(QStringLiteral("payment"), QStringLiteral("customer_payments"),
                         values({{"receipt_number", number},
                                 {"customer_id", customer},
                                 {"bill_id", bill},
                                 {"payment_date", QStringLiteral("2026-04-01")},
                                 {"branch", QStringLiteral("Head Office")},
                                 {"financial_year", QStringLiteral("2026-27")},
                                 {"amount", 100},
                                 {"payment_mode", QStringLiteral("Cash")},
                                 {"reference_number", QStringLiteral("")},
                                 {"notes", QStringLiteral("")}}),
                         57);
    }
    // An explicit null for the bill column, so that a default payment belongs to no bill, just as
    // the server's item says.
    static QVariant DownloadValueNull() { return QVariant::fromValue(nullptr); }

    static Json serverPayment(const Json &number, double amount = 100.0)
    {
        return Json{{"receipt_number", number}, {"customer_id", 20},
                    {"bill_id", nullptr},       {"payment_date", "2026-04-01"},
                    {"branch", "Head Office"},  {"financial_year", "2026-27"},
                    {"amount", amount},         {"payment_mode", "Cash"},
                    {"reference_number", ""},   {"notes", ""}};
    }

    QString receiptOf(qint64 id) const
    {
        return text(QStringLiteral("SELECT receipt_number FROM customer_payments WHERE id = ?"), {id});
    }

    // Local id of the customer that the server knows as 20. A download naming customer 20 agrees
    // with a payment only if that payment holds this id.
    qint64 customer = 0;
    qint64 otherCustomer = 0;
};

TEST_F(ReceiptNumberTest, MappedReceiptKeepsItsNumberOnlyWhenTheDetailsMatch)
{
    struct Case {
        const char *label;
        Json data;
        // Empty when the download is expected to be accepted without an issue.
        QString issue;
        QString keptNumber;
        qint64 pairs;
    };
    Json missingField = serverPayment("R-9");
    // The local notes are empty text, yet a missing key is not taken as equal to empty: this case
    // must end as changed details.
    missingField.erase("notes");
    const QList<Case> cases = {
        {"same number: the server's columns win", serverPayment("REC-1", 250.0), {}, QStringLiteral("REC-1"), 0},
        {"other number, same details: local kept, pair recorded", serverPayment("R-9"), {}, QStringLiteral("REC-1"), 1},
        {"other number, other amount", serverPayment("R-9", 120.0),
         QStringLiteral("Bad state: Receipt numbers differ and payment details changed; original receipt retained "
                        "for review"),
         QStringLiteral("REC-1"), 0},
        {"other number, a compared field missing", missingField,
         QStringLiteral("Bad state: Receipt numbers differ and payment details changed; original receipt retained "
                        "for review"),
         QStringLiteral("REC-1"), 0},
        {"empty server number", serverPayment(""),
         QStringLiteral("Bad state: Receipt number is missing; original payment retained"), QStringLiteral("REC-1"), 0},
    };
    qint64 round = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        db.reset();
        db = openFresh(QStringLiteral("receipt-%1.db").arg(++round));
        // A new applier goes with the new database, so nothing from the previous round can be
        // carried over.
        applier = DownloadItemApplier();
        // The fresh database has no customers, and localPayment reads this member, so the row must
        // be stored again before the payment is.
        customer = syncedRow(QStringLiteral("customer"), QStringLiteral("customers"), {}, 20);
        const qint64 local = localPayment(QStringLiteral("REC-1"));
        apply(QStringLiteral("payment"), item(57, c.data, 'd'));
        EXPECT_EQ(issue(QStringLiteral("payment"), 57), c.issue);
        EXPECT_EQ(receiptOf(local), c.keptNumber);
        EXPECT_EQ(count(QStringLiteral("offline_receipt_numbers")), c.pairs);
        const double amount =
            db->scalar(QStringLiteral("SELECT amount FROM customer_payments WHERE id = ?"), {local}).toDouble();
        // Without an issue or a pair the server's 250.0 has been taken over, which is the first
        // case. The pair case has 100.0 on both sides, and in the refused cases the local 100.0
        // stays, even where the server sent 120.0.
        EXPECT_DOUBLE_EQ(amount, c.issue.isEmpty() && c.pairs == 0 ? 250.0 : 100.0);
        if (c.pairs == 1) {
            // The same download again: still one pair, still the local number.
            apply(QStringLiteral("payment"), item(57, c.data, 'e', 'e', 'e'));
            EXPECT_EQ(issue(QStringLiteral("payment"), 57), QString());
            EXPECT_EQ(count(QStringLiteral("offline_receipt_numbers")), 1);
            EXPECT_EQ(text(QStringLiteral("SELECT server_number FROM offline_receipt_numbers")), QStringLiteral("R-9"));
        }
    }
}

TEST_F(ReceiptNumberTest, PairsAreNeverRewrittenOrTiedToAnotherPayment)
{
    const qint64 local = localPayment(QStringLiteral("REC-1"));
    struct Case {
        const char *label;
        qint64 pairedLocal;
        qint64 pairedServer;
    };
    // Both pairs share one side with the download of payment 57 onto the local receipt: the first
    // has the same local payment but server id 58, the second has server id 57 but a different
    // local payment.
    const QList<Case> cases = {
        {"local receipt paired with another server payment", local, 58},
        {"server payment paired with another local receipt", local + 100, 57},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // This trigger refuses deletes from the pair table, so the second round could not clear
        // the first round's pair while it exists.
        exec(QStringLiteral("DROP TRIGGER receipt_number_identity_retained"));
        exec(QStringLiteral("DELETE FROM offline_receipt_numbers"));
        // Both rounds expect the same message, so one left from the first round could make the
        // second pass by mistake.
        exec(QStringLiteral("DELETE FROM offline_download_issues"));
        // Puts the dropped trigger back. The delete check after the loop depends on it.
        SchemaOpenPass::ensureSchemaOnOpen(*db);
        exec(QStringLiteral("INSERT INTO offline_receipt_numbers VALUES (?, ?, 'REC-1', 'R-8')"),
             {c.pairedLocal, c.pairedServer});
        // The details match, so this number would be accepted and paired if no pair existed. The
        // refusal therefore comes from the pair inserted above.
        apply(QStringLiteral("payment"), item(57, serverPayment("R-9"), 'd'));
        EXPECT_EQ(issue(QStringLiteral("payment"), 57),
                  QStringLiteral("Bad state: Receipt number mapping changed; review required"));
        EXPECT_EQ(receiptOf(local), QStringLiteral("REC-1"));
        EXPECT_EQ(count(QStringLiteral("offline_receipt_numbers")), 1);
    }
    // The pair of the last round is still in the table. SQLite triggers fire per row, so on an
    // empty table both statements would succeed and prove nothing.
    EXPECT_EQ(failureOf([&] { exec(QStringLiteral("UPDATE offline_receipt_numbers SET server_number = 'x'")); }),
              QStringLiteral("Receipt number identity cannot be rewritten"));
    EXPECT_EQ(failureOf([&] { exec(QStringLiteral("DELETE FROM offline_receipt_numbers")); }),
              QStringLiteral("Receipt number identity cannot be discarded"));
}

TEST_F(ReceiptNumberTest, InternalBillReceiptStaysWhenItsBillBelongsToTheCustomer)
{
    struct Case {
        const char *label;
        // A selector, not an id: 0 takes the customer of the payment, anything else takes
        // otherCustomer.
        qint64 billCustomer;
        const char *serverNumber;
        QString issue;
    };
    const QList<Case> cases = {
        {"same customer, same number", 0, "REC-1", {}},
        {"same customer, other number", 0, "R-9", {}},
        {"bill of another customer", 1, "R-9",
         QStringLiteral("Bad state: Receipt numbers differ and payment details changed; original receipt retained "
                        "for review")},
    };
    // Only the bill's owner matters to the receipt: a minimal bill table in
    // place of the module's own.
    exec(QStringLiteral("DROP TABLE esavai_download_map"));
    exec(QStringLiteral("DROP TABLE esavai_bill_items"));
    exec(QStringLiteral("DROP TABLE esavai_bills"));
    exec(QStringLiteral("CREATE TABLE esavai_bills (id INTEGER PRIMARY KEY, customer_id INTEGER)"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        exec(QStringLiteral("DELETE FROM offline_download_issues"));
        const qint64 bill = insertFilled(*db, QStringLiteral("esavai_bills"),
                                         values({{"customer_id", c.billCustomer == 0 ? customer : otherCustomer}}));
        // An internal bill is stored as a negative number offset by 1000000000, so bill 1 becomes
        // -1000000001. The server item has a null bill, and the checks below require this local
        // link to survive it.
        const qint64 local = localPayment(QStringLiteral("REC-1"), -(bill + 1000000000));
        // Payments from earlier rounds were bound to server id 57 too. Unbinding them leaves the
        // current payment as the one that the download can find.
        exec(
            QStringLiteral("UPDATE offline_sync_queue SET server_id = NULL WHERE entity = 'payment' AND local_id <> ?"),
            {local});
        // Drops what the previous round mapped for 57, so this round's binding is found through
        // the queue row.
        exec(QStringLiteral("DELETE FROM offline_download_map"));
        apply(QStringLiteral("payment"), item(57, serverPayment(c.serverNumber), 'd'));
        EXPECT_EQ(issue(QStringLiteral("payment"), 57), c.issue);
        EXPECT_EQ(
            db->scalar(QStringLiteral("SELECT bill_id FROM customer_payments WHERE id = ?"), {local}).toLongLong(),
            -(bill + 1000000000));
        EXPECT_EQ(receiptOf(local), QStringLiteral("REC-1"));
        // Frees REC-1 for the next round's payment; a row with id 3 becomes old-3, which stays
        // unique.
        exec(QStringLiteral("UPDATE customer_payments SET receipt_number = 'old-' || id WHERE id = ?"), {local});
    }
}

TEST_F(ReceiptNumberTest, AcknowledgedCollisionAnswersOnlyForOneAcknowledgedPayment)
{
    const qint64 local = localPayment(QStringLiteral("REC-00012"));
    // The lookup needs a transaction, so each question runs in one of its own.
    const auto ask = [&](const QString &entity, qint64 serverId, const QString &number) {
        return db->transaction(
            [&](Transaction &txn) { return ReceiptNumberStore::acknowledgedCollision(txn, entity, serverId, number); });
    };
    // The number is compared without regard to case or surrounding spaces. Server id 60 differs
    // from the 57 that the local payment is bound to, which makes it a collision.
    EXPECT_EQ(ask(QStringLiteral("payment"), 60, QStringLiteral("  rec-00012 ")), std::optional<qint64>(local));
    // Server id 57 is that very payment, so its own number does not collide with itself.
    EXPECT_EQ(ask(QStringLiteral("payment"), 57, QStringLiteral("REC-00012")), std::nullopt);
    EXPECT_EQ(ask(QStringLiteral("supplier-payment"), 60, QStringLiteral("REC-00012")), std::nullopt);
    // A request in flight, even an empty object, means the payment no longer counts as
    // acknowledged, and the question answered above now gives nothing.
    exec(QStringLiteral("UPDATE offline_sync_queue SET inflight = '{}' WHERE entity = 'payment'"));
    EXPECT_EQ(ask(QStringLiteral("payment"), 60, QStringLiteral("REC-00012")), std::nullopt);
    // An entity other than the two payment kinds is a caller's mistake and throws instead of
    // returning an empty answer.
    EXPECT_THROW(ask(QStringLiteral("customer"), 60, QStringLiteral("REC-00012")), ArgumentError);
}

TEST_F(ReceiptNumberTest, MappedSupplierPaymentKeepsItsOwnReceiptNumber)
{
    const qint64 supplier = syncedRow(QStringLiteral("supplier"), QStringLiteral("suppliers"), {}, 30);
    const qint64 local = syncedRow(
        QStringLiteral("supplier-payment"), QStringLiteral("supplier_payments"),
        values({{"supplier_id", supplier}, {"receipt_number", QStringLiteral("SP-LOCAL")}, {"amount", 100}}), 31);
    // Number and amount both differ. For a customer payment this would be an issue; here the
    // amount is taken over, the local number stays and no issue is recorded.
    apply(QStringLiteral("supplier-payment"),
          item(31, Json{{"supplier_id", 30}, {"receipt_number", "SP-SERVER"}, {"amount", 150}}, 'd'));
    EXPECT_EQ(issue(QStringLiteral("supplier-payment"), 31), QString());
    const Row row = rowOf(QStringLiteral("supplier_payments"), local);
    EXPECT_EQ(row.value(QStringLiteral("receipt_number")).toString(), QStringLiteral("SP-LOCAL"));
    EXPECT_DOUBLE_EQ(row.value(QStringLiteral("amount")).toDouble(), 150.0);
}

} // namespace
} // namespace erp::test
