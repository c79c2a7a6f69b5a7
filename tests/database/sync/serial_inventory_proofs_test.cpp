/*
 * Exercises the single proof steps of the serial inventory directly on small arrangements:
 * comparing a local with a server serial, turning a server issue document into a local one,
 * deciding whether purchases alone explain a local change, and telling serial issues from others.
 * The tests run tables of cases or short sequences, with a fresh file wherever rows of one case
 * would disturb the next. AcknowledgedAdvance extends the fixture with a call that reads product
 * and serials inside a transaction and with a state to start from.
 */
#include "serial_inventory_fixture.h"

#include "database/sync/serial_inventory_proofs.h"

namespace erp::test {
namespace {

using SerialProofs = SerialInventoryFixture;

// Numbers agree by value (5, 5.0 and the text 5) and dates by their day, so 18:20 on 2026-04-01
// equals the plain date. Null equals empty text for warranty_end_date but not for barcode, and a
// blank in front of a serial number counts. Both rows hold the one field alone, so no other may be
// reported.
TEST_F(SerialProofs, ComparableFormsAgreeOnNumberFormsAndDaysButNotOnNullAndEmpty)
{
    struct Case {
        const char *field;
        QVariant local;
        QVariant server;
        bool agree;
    };
    const QList<Case> cases{
        {"warranty_months", 5, 5.0, true},
        {"warranty_months", 5, QStringLiteral("5"), true},
        {"warranty_months", 5, 6, false},
        {"warranty_end_date", QVariant(), QString(), true},
        {"purchase_date", QStringLiteral("2026-04-01"), QStringLiteral("2026-04-01T18:20:00.000"), true},
        {"purchase_date", QStringLiteral("2026-04-01"), QStringLiteral("2026-04-02"), false},
        {"barcode", QVariant(), QString(), false},
        {"serial_number", QStringLiteral("SN1"), QStringLiteral(" SN1"), false},
        // created_at is not compared.
        {"created_at", QStringLiteral("2026-01-01"), QStringLiteral("2027-01-01"), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.local.toString().toStdString() + " / " +
                     c.server.toString().toStdString());
        const Row local{{QString::fromLatin1(c.field), c.local}};
        const Row server{{QString::fromLatin1(c.field), c.server}};
        const QStringList differing = SerialInventoryProofs::differingFields(local, server);
        EXPECT_EQ(differing.isEmpty(), c.agree) << differing.join(QLatin1Char(',')).toStdString();
        if (!c.agree) {
            EXPECT_EQ(differing, QStringList{QString::fromLatin1(c.field)});
        }
    }
    // Even an empty row yields 18 entries, so the number does not depend on which columns a row
    // holds. Adding or dropping a compared field means changing this count.
    EXPECT_EQ(SerialInventoryProofs::_comparable(Row{}).size(), 18);
}

// The server serial names its issue document by server id. The resolver has to find the local
// document, check it and put the local id into the built row; otherwise it throws, and the message
// tells waiting for a document from a document that differs.
TEST_F(SerialProofs, IssueDocumentsMapOnlyWhenSyncedLiveAndNamingTheSerial)
{
    const qint64 customer = insertFilled(*db, QStringLiteral("customers"));
    // The local document is always DOC-1, a bill with one item or a job card with one part whose
    // serial text is partSerials. An empty failure means the mapping must succeed.
    struct Case {
        const char *name;
        bool sale;
        QString status;
        QString partSerials;
        QString serverNumber;
        bool synced;
        QString failure;
    };
    // A bill passes when ACTIVE, a job card when Delivered or In Progress, and neither when
    // cancelled. The part text is a comma-separated list matched entry by entry with blanks
    // trimmed, so "A1, SN7 ,B2" holds SN7 while "SN70, SN8" does not.
    const QList<Case> cases{
        {"active bill", true, QStringLiteral("ACTIVE"), {}, QStringLiteral("DOC-1"), true, {}},
        {"cancelled bill",
         true,
         QStringLiteral("CANCELLED"),
         {},
         QStringLiteral("DOC-1"),
         true,
         QStringLiteral("Serial issue document or its product differs")},
        {"other bill number",
         true,
         QStringLiteral("ACTIVE"),
         {},
         QStringLiteral("DOC-9"),
         true,
         QStringLiteral("Serial issue document or its product differs")},
        {"bill pending upload",
         true,
         QStringLiteral("ACTIVE"),
         {},
         QStringLiteral("DOC-1"),
         false,
         QStringLiteral("Waiting for the serial issue invoice or Job Card")},
        {"delivered job card",
         false,
         QStringLiteral("Delivered"),
         QStringLiteral("A1, SN7 ,B2"),
         QStringLiteral("DOC-1"),
         true,
         {}},
        {"job card in progress",
         false,
         QStringLiteral("In Progress"),
         QStringLiteral("SN7"),
         QStringLiteral("DOC-1"),
         true,
         {}},
        {"cancelled job card", false, QStringLiteral("Cancelled"), QStringLiteral("SN7"), QStringLiteral("DOC-1"), true,
         QStringLiteral("Serial issue document or its product differs")},
        {"job card without the serial", false, QStringLiteral("Delivered"), QStringLiteral("SN70, SN8"),
         QStringLiteral("DOC-1"), true, QStringLiteral("Serial issue document or its product differs")},
    };
    int file = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        freshFile(QStringLiteral("issue-doc-%1.db").arg(++file));
        qint64 document = 0;
        if (c.sale) {
            document = insertFilled(*db, QStringLiteral("bills"),
                                    values({{"bill_number", QStringLiteral("DOC-1")},
                                            {"bill_status", c.status},
                                            {"customer_id", customer},
                                            {"customer_name", QVariant()}}));
            insertFilled(*db, QStringLiteral("bill_items"), values({{"bill_id", document}, {"product_id", product}}));
        } else {
            document = insertFilled(*db, QStringLiteral("service_job_cards"),
                                    values({{"job_card_number", QStringLiteral("DOC-1")}, {"job_status", c.status}}));
            insertFilled(
                *db, QStringLiteral("service_job_card_parts"),
                values({{"job_card_id", document}, {"product_id", product}, {"serial_number", c.partSerials}}));
        }
        // Without this, server id 4242 leads to no local document, and the resolver reports
        // waiting rather than a difference.
        if (c.synced)
            acknowledge(c.sale ? QStringLiteral("sale") : QStringLiteral("job"), document, 4242);
        Row serial = values({{"serial_number", QStringLiteral("SN7")}, {"status", QStringLiteral("SOLD")}});
        serial.insert(QStringLiteral("sale_bill_id"), c.sale ? QVariant(4242) : QVariant());
        serial.insert(QStringLiteral("service_job_card_id"), c.sale ? QVariant() : QVariant(4242));
        serial.insert(c.sale ? QStringLiteral("sale_bill_number") : QStringLiteral("service_job_card_number"),
                      c.serverNumber);
        // The resolver takes the server's values from serial and writes local ones into built. As
        // built starts as a copy, whatever the resolver leaves alone keeps the server's value.
        Row built = serial;
        const QString failure = failureOf([&] {
            db->transaction(
                [&](Transaction &txn) { SerialInventoryProofs::_resolveIssueDocument(txn, serial, built, product); });
        });
        if (!c.failure.isEmpty()) {
            EXPECT_EQ(failure, c.failure);
            continue;
        }
        EXPECT_EQ(failure, QStringLiteral("<no failure>"));
        if (c.sale) {
            EXPECT_EQ(built.value(QStringLiteral("sale_bill_id")).toLongLong(), document);
            EXPECT_EQ(built.value(QStringLiteral("customer_id")).toLongLong(), customer);
            // A bill without a customer name gives the empty text.
            EXPECT_EQ(built.value(QStringLiteral("customer_name")), QVariant(QString()));
        } else {
            EXPECT_EQ(built.value(QStringLiteral("service_job_card_id")).toLongLong(), document);
        }
        // The document numbers stay as the server sent them.
        EXPECT_EQ(built.value(c.sale ? QStringLiteral("sale_bill_number") : QStringLiteral("service_job_card_number")),
                  QVariant(c.serverNumber));
    }
}

// Asks whether acknowledged purchases alone explain what happened to the product since a given
// state. The answer is the set of their local bill ids, or no value when something else had a hand
// in it.
class AcknowledgedAdvance : public SerialInventoryFixture {
protected:
    std::optional<QSet<qint64>> advance(const std::optional<Row> &state)
    {
        return db->transaction([&](Transaction &txn) {
            const Row productRow =
                txn.rawQuery(QStringLiteral("SELECT * FROM products WHERE id = ?"), {product}).first();
            const auto serials = SyncRecordReader::children(txn, QStringLiteral("product_serials"),
                                                            QStringLiteral("product_id"), product);
            return SerialInventoryProofs::_acknowledgedPurchaseAdvance(txn, product, productRow, state, serials,
                                                                       kAddress, kServerUser, kLocalUser);
        });
    }
    // A state for a product without serials: the hash is that of an empty list, and cursor 0 lies
    // before every movement these tests insert, so each of them counts as new.
    Row emptyState(qint64 stock = 0) const
    {
        return values({{"local_product_id", product},
                       {"stock", stock},
                       {"movement_cursor", 0},
                       {"local_hash", ProductConsolidationStore::hash(nlohmann::ordered_json::array())}});
    }
    void setStock(qint64 stock) { exec(QStringLiteral("UPDATE products SET stock = ?"), {stock}); }
};

// Stock is set to the movement in both cases, so the sum of the lines decides: 2 + 1 covers a
// movement of 3, a single 2 does not. No state is passed, which must not prevent a positive
// answer.
TEST_F(AcknowledgedAdvance, PurchaseLinesMustSumToTheMovement)
{
    struct Case {
        const char *name;
        QList<double> lines;
        qint64 movement;
        bool acknowledged;
    };
    const QList<Case> cases{
        {"lines of 2 and 1 for 3", {2, 1}, 3, true},
        {"a line of 2 for 3", {2}, 3, false},
    };
    int file = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        freshFile(QStringLiteral("advance-%1.db").arg(++file));
        const qint64 bill = acknowledgedPurchase(product, 700, c.lines);
        movement(product, QStringLiteral("PURCHASE"), bill, QStringLiteral("PUR-700"), c.movement, 0);
        setStock(c.movement);
        const auto result = advance(std::nullopt);
        EXPECT_EQ(result.has_value(), c.acknowledged);
        if (c.acknowledged) {
            EXPECT_EQ(*result, QSet<qint64>{bill});
        }
    }
}

// Each case keeps the chain of stock before and after unbroken and the final stock in line with
// it, so a gap in the figures is never the cause. With the sale the stock runs 0, 2, 1, 4; without
// it 0, 2, 5.
TEST_F(AcknowledgedAdvance, EveryMovementSinceTheStateMustBeAnAcknowledgedPurchase)
{
    struct Case {
        const char *name;
        bool saleBetween;
        bool sameBillTwice;
        bool pendingSecond;
    };
    const QList<Case> cases{
        {"two acknowledged purchases", false, false, false},
        {"a sale between them", true, false, false},
        {"the same bill twice", false, true, false},
        {"second purchase not acknowledged", false, false, true},
    };
    int file = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        freshFile(QStringLiteral("movements-%1.db").arg(++file));
        const qint64 first = acknowledgedPurchase(product, 701, {2});
        const qint64 second = acknowledgedPurchase(product, 702, {3});
        movement(product, QStringLiteral("PURCHASE"), first, QStringLiteral("PUR-701"), 2, 0);
        qint64 running = 2;
        if (c.saleBetween) {
            movement(product, QStringLiteral("SALE"), 1, QStringLiteral("GST-1"), -1, running);
            running = 1;
        }
        if (c.sameBillTwice)
            movement(product, QStringLiteral("PURCHASE"), first, QStringLiteral("PUR-701"), 3, running);
        else
            movement(product, QStringLiteral("PURCHASE"), second, QStringLiteral("PUR-702"), 3, running);
        // The bill, its lines and its movement stay as they were; a queue row back at pending is
        // enough to lose the acknowledgement.
        if (c.pendingSecond)
            exec(QStringLiteral("UPDATE offline_sync_queue SET status = 'pending' WHERE entity = 'purchase' "
                                "AND local_id = ?"),
                 {second});
        setStock(running + 3);
        const auto result = advance(emptyState());
        const bool expected = !c.saleBetween && !c.sameBillTwice && !c.pendingSecond;
        EXPECT_EQ(result.has_value(), expected);
        if (expected) {
            EXPECT_EQ(*result, (QSet<qint64>{first, second}));
        }
    }
}

// Serials of the acknowledged bills are set aside, and the rest must match the state's local_hash,
// here that of an empty list. P1 belongs to the bill and drops out; X1 names no bill, stays in and
// breaks the match.
TEST_F(AcknowledgedAdvance, OtherSerialsMustBeThoseOfTheLastApplyAndStockMustAgree)
{
    const qint64 bill = acknowledgedPurchase(product, 703, {1});
    movement(product, QStringLiteral("PURCHASE"), bill, QStringLiteral("PUR-703"), 1, 0);
    setStock(1);
    // A serial of that purchase does not count against the last apply.
    localSerial(product, QStringLiteral("P1"), values({{"purchase_bill_id", bill}}));
    EXPECT_EQ(advance(emptyState()), std::optional<QSet<qint64>>(QSet<qint64>{bill}));
    // One that came from elsewhere does.
    localSerial(product, QStringLiteral("X1"));
    EXPECT_EQ(advance(emptyState()), std::nullopt);
    // Stock that the movements do not explain.
    exec(QStringLiteral("DELETE FROM product_serials WHERE serial_number = 'X1'"));
    // State stock 0 plus the movement of 1 gives 1, so 4 is unexplained. X1 is gone by now, which
    // leaves the stock as the sole cause.
    setStock(4);
    EXPECT_EQ(advance(emptyState()), std::nullopt);
}

// Needs no fixture, as the check looks at the text alone. The shared words are not enough: a colon
// or the reconciliation wording has to follow, so "Serial inventory changed" does not count.
TEST(SerialIssueText, SerialIssuesAreKnownByTheirOpening)
{
    const QList<std::pair<QString, bool>> cases{
        {QStringLiteral("Serial inventory requires reconciliation; product identity downloaded for historical "
                        "documents, local stock retained"),
         true},
        {QStringLiteral("Serial inventory: Bad state: Local serial set differs; nothing removed or replaced"), true},
        {QStringLiteral("Serial inventory changed"), false},
        {QStringLiteral("Bad state: Product name collides"), false},
    };
    for (const auto &[message, serial] : cases)
        EXPECT_EQ(SerialInventoryProofs::_serialIssue(message), serial) << message.toStdString();
}

} // namespace
} // namespace erp::test
