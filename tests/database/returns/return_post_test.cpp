/*
 * Posts returns against sale and purchase bills in a test database and reads the stored rows back.
 * Each test sets up bills, products or serials through the fixture, forms a request with request()
 * and hands it to post(), which gives the note's id or throws. The checks then follow that id into
 * the notes, their lines, the stock history and the serials. Refusals are compared by their
 * sentence, and in several tests by row counts and stock as well. Bills are set up in rupees while
 * notes hold whole paise, so 500.0 on a bill is 50000 on a note.
 */
#include "return_fixture.h"

#include "models/returns/return_rules.h"

namespace erp::test {
namespace {

class ReturnPostTest : public CameraSaleTest {
protected:
    Row note(qint64 id) const { return rowOf("document_returns", id); }
    // Reads a paise column as a 64-bit integer, so amounts compare exactly. An SQL null also
    // converts to 0, so an expected 0 does not tell a stored zero from an unset column.
    qint64 total(const Row &row, const char *column) const
    {
        return row.value(QString::fromLatin1(column)).toLongLong();
    }
};

// The bill is 1000.00 with 600.00 paid, so 400.00 is due, and returning its first line gives back
// 500.00. The due takes 40000 paise first; the settlement decides where the remaining 10000 go.
TEST_F(ReturnPostTest, WorkedSplitReducesDueThenCreditsOrRefunds)
{
    // Each pass needs its own bill: on a shared one, the second return would find both units of
    // the line gone and the due already cleared.
    for (const ReturnSettlement settlement : {ReturnSettlement::credit, ReturnSettlement::immediateRefund}) {
        const Bill source =
            addSaleBill(customer, 1000.0, 600.0, {{product, 2, 500.0, 500.0, 0, 0}, {product, 2, 500.0, 500.0, 0, 0}});
        const qint64 id = post(request(source.id, {{source.lineIds[0], 2, {}}}, settlement));
        const Row row = note(id);
        EXPECT_EQ(total(row, "total_paise"), 50000);
        EXPECT_EQ(total(row, "due_reduction_paise"), 40000);
        EXPECT_EQ(total(row, "credit_paise"), settlement == ReturnSettlement::credit ? 10000 : 0);
        EXPECT_EQ(total(row, "refund_paise"), settlement == ReturnSettlement::credit ? 0 : 10000);
        EXPECT_EQ(row.value(QStringLiteral("state")).toString(), QStringLiteral("posted"));
        EXPECT_EQ(row.value(QStringLiteral("reason")).toString(), QStringLiteral("Damaged on arrival"));
        EXPECT_EQ(row.value(QStringLiteral("financial_year")).toString(), QStringLiteral("2026-27"));
        // The 400.00 still owed is cancelled by the return itself, so the balance is zero
        // whichever way the other 100.00 went.
        const Row projected = ReturnStore(*db).projectBills(ReturnKind::sale, {rowOf("bills", source.id)}).first();
        EXPECT_DOUBLE_EQ(projected.value(QStringLiteral("balance_amount")).toDouble(), 0.0);
    }
}

// The same key with the same content must give back the first note's id and write no rows; the
// same key with changed content must be refused.
TEST_F(ReturnPostTest, ReplayAnswersTheStoredNoteAndWritesNothing)
{
    const qint64 serialA = addSerial(product, QStringLiteral("CAM-A"), QString(), QStringLiteral("SOLD"));
    const qint64 serialB = addSerial(product, QStringLiteral("CAM-B"), QString(), QStringLiteral("SOLD"));
    // Without a WHERE this ties every serial in the table to the bill, so it has to come after
    // both addSerial calls.
    rawUpdate(*db, QStringLiteral("UPDATE product_serials SET sale_bill_id = ?"), {bill.id});
    ReturnPostRequest first = request(bill.id, {{bill.lineIds[0], 2, {serialB, serialA}}});
    const qint64 id = post(first);
    // A fresh posting asks for authorization twice, the second time after its writes. A replay
    // writes nothing and asks once, so the count goes from 2 to 3 below.
    EXPECT_EQ(authorizeCalls, 2);
    const qint64 stock = stockOf(product);
    const qint64 history = count("stock_history");

    ReturnPostRequest reordered = first;
    // Serials given as A, B instead of B, A are still the same request, because the fingerprint
    // holds them sorted.
    reordered.lines = {{bill.lineIds[0], 2, {serialA, serialB}}};
    EXPECT_EQ(post(reordered), id);
    EXPECT_EQ(authorizeCalls, 3);
    EXPECT_EQ(stockOf(product), stock);
    EXPECT_EQ(count("stock_history"), history);
    EXPECT_EQ(count("document_returns"), 1);

    ReturnPostRequest otherQuantity = request(bill.id, {{bill.lineIds[1], 1, {}}});
    otherQuantity.requestKey = first.requestKey;
    ReturnPostRequest otherReason = first;
    otherReason.reason = QStringLiteral("Wrong model");
    ReturnPostRequest otherTime = first;
    // One millisecond is enough to make a different request, since the fingerprint keeps the time
    // to three decimals.
    otherTime.date = first.date.addMSecs(1);
    ReturnPostRequest sameReasonTrimmed = first;
    // The reason is compared in its trimmed form, so text without outer blanks matches whatever
    // blanks surrounded the first one.
    sameReasonTrimmed.reason = QStringLiteral("Damaged on arrival");
    EXPECT_EQ(post(sameReasonTrimmed), id);
    for (const ReturnPostRequest &other : {otherQuantity, otherReason, otherTime}) {
        EXPECT_EQ(failureOf([&] { post(other); }),
                  QStringLiteral("This request key already belongs to another return"));
    }
}

// Pins the exact text of request_body, which must come out the same however the lines and serials
// of a request are ordered. A changed field order, separator or date format would give the same
// return a different text.
TEST_F(ReturnPostTest, RequestBodyIsTheCompactFingerprint)
{
    const qint64 lens = addProduct(QStringLiteral("Lens"), 4);
    const Bill mixed =
        addSaleBill(customer, 1000.0, 0.0, {{product, 2, 500.0, 500.0, 0, 0}, {lens, 1, 500.0, 500.0, 0, 0}});
    const qint64 serialA = addSerial(product, QStringLiteral("CAM-A"), QString(), QStringLiteral("SOLD"));
    const qint64 serialB = addSerial(product, QStringLiteral("CAM-B"), QString(), QStringLiteral("SOLD"));
    rawUpdate(*db, QStringLiteral("UPDATE product_serials SET sale_bill_id = ?"), {mixed.id});
    // Lines and serials go in back to front, so the sorted text expected below cannot come from
    // plain copying.
    ReturnPostRequest req = request(mixed.id, {{mixed.lineIds[1], 1, {}}, {mixed.lineIds[0], 2, {serialB, serialA}}});
    // The outer blanks are dropped and the quotes escaped with a backslash, while the Tamil
    // letters stay as they are instead of becoming numeric escapes.
    req.reason = QStringLiteral(" சேதம் \"box\" ");
    req.date = at(QStringLiteral("2026-05-03T10:20:30.000"));
    req.reference = QStringLiteral("UTR 1");
    const qint64 id = post(req);
    // arg() fills the lowest marker first, so the calls must run in the order bill, first line,
    // second line, serial A, serial B. A line without serials still writes an empty list.
    const QString expected = QStringLiteral("[\"sale\",%1,\"2026-05-03T10:20:30.000\",\"சேதம் \\\"box\\\"\",1,"
                                            "\"credit\",\"Cash\",\"UTR 1\",[[%2,2,[%4,%5]],[%3,1,[]]]]")
                                 .arg(mixed.id)
                                 .arg(mixed.lineIds[0])
                                 .arg(mixed.lineIds[1])
                                 .arg(serialA)
                                 .arg(serialB);
    EXPECT_EQ(note(id).value(QStringLiteral("request_body")).toString(), expected);
    // The stored serial list keeps the order given.
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT serial_ids FROM document_return_lines WHERE source_item_id = ?"),
                         {mixed.lineIds[0]})
                  .toString(),
              QStringLiteral("[%1,%2]").arg(serialB).arg(serialA));
}

// Returns all ten units over four notes and checks that the parts add up to the bill. Rounding
// each unit alone would drift: 25.43 of CGST over 3 units is 8.48 each, or 25.44 together. A
// unit's share therefore has to take account of the earlier notes.
TEST_F(ReturnPostTest, EveryUnitReturnedOverSeveralNotesSumsToTheBill)
{
    // 1000.01 over lines of 3 and 7 units with awkward taxes; the last line absorbs the paisa.
    const Bill odd =
        addSaleBill(customer, 1000.01, 0.0,
                    {{product, 3, 333.33, 282.48, 25.43, 25.42}, {product, 7, 666.67, 564.97, 50.85, 50.85}});
    // The first line comes back as 1 + 2 = 3 units and the second as 2 + 3 + 1 + 1 = 7, so the
    // last note ends the second line with a single unit.
    const QList<QList<ReturnLineRequest>> notes = {
        {{odd.lineIds[0], 1, {}}, {odd.lineIds[1], 2, {}}},
        {{odd.lineIds[1], 3, {}}},
        {{odd.lineIds[0], 2, {}}, {odd.lineIds[1], 1, {}}},
        {{odd.lineIds[1], 1, {}}},
    };
    for (const auto &lines : notes)
        post(request(odd.id, lines));
    const Row sums =
        db->rawQuery(QStringLiteral("SELECT SUM(l.total_paise) t, SUM(l.taxable_paise) x, "
                                    "SUM(l.cgst_paise) c, SUM(l.sgst_paise) s FROM document_return_lines l "
                                    "JOIN document_returns r ON r.id = l.return_id WHERE r.source_id = ?"),
                     {odd.id})
            .first();
    // The items add up to 333.33 + 666.67 = 1000.00, a paisa short of the bill. The last line
    // therefore counts as 66668 paise, and 33333 + 66668 gives 100001.
    EXPECT_EQ(sums.value(QStringLiteral("t")).toLongLong(), 100001);
    // The extra paisa goes into the line total alone; taxable value and both taxes still sum to
    // the item amounts as billed.
    EXPECT_EQ(sums.value(QStringLiteral("x")).toLongLong(), 28248 + 56497);
    EXPECT_EQ(sums.value(QStringLiteral("c")).toLongLong(), 2543 + 5085);
    EXPECT_EQ(sums.value(QStringLiteral("s")).toLongLong(), 2542 + 5085);
    EXPECT_EQ(failureOf([&] {
                  post(request(odd.id, {{odd.lineIds[1], 1, {}}}));
              }),
              QStringLiteral("Invalid return quantity or amount"));
}

// Runs a table of broken requests and compares the full text of each failure, including the prefix
// that tells a bad argument from a bad state. Afterwards row counts and stock must be as before,
// since a refusal at whatever step may leave nothing behind.
TEST_F(ReturnPostTest, RefusalsCarryTheirSentenceAndKind)
{
    const qint64 otherCustomer = addCustomer(QStringLiteral("Anu"), QStringLiteral("9000000001"));
    const Bill cancelled = addSaleBill(otherCustomer, 100.0, 0, {{product, 1, 100.0, 100.0, 0, 0}});
    rawUpdate(*db, QStringLiteral("UPDATE bills SET bill_status = 'cancelled' WHERE id = ?"), {cancelled.id});
    const Bill service = addSaleBill(otherCustomer, 100.0, 0, {{product, 1, 100.0, 100.0, 0, 0}});
    rawUpdate(*db, QStringLiteral("UPDATE bills SET service_job_card_id = 4 WHERE id = ?"), {service.id});
    const Bill noParty = addSaleBill(0, 100.0, 0, {{product, 1, 100.0, 100.0, 0, 0}});
    const Bill town = addSaleBill(otherCustomer, 100.0, 0, {{product, 1, 100.0, 100.0, 0, 0}},
                                  QStringLiteral("2026-04-10"), QStringLiteral("Town"));
    // Differs from its item by two paise, which is too much. A difference of one paisa is
    // accepted, as the 1000.01 bill above shows.
    const Bill mismatch = addSaleBill(otherCustomer, 100.02, 0, {{product, 1, 100.0, 100.0, 0, 0}});
    // One unit worth 0.00 and without a product, so stock and serials play no part and the missing
    // value is what gets refused.
    const Bill free = addSaleBill(otherCustomer, 0.0, 0, {{QVariant(), 1, 0.0, 0, 0, 0}});
    const qint64 supplier = addSupplier(QStringLiteral("Kovai Traders"));
    // Three in stock against five bought. Adding a purchase bill through the fixture does not
    // raise the stock, so sending five back must run short.
    const qint64 scarce = addProduct(QStringLiteral("Lens"), 3);
    const Bill purchase = addPurchaseBill(supplier, 500.0, 0, {{scarce, 5, 500.0, 500.0, 0, 0}});

    // One row of the table: what names the case in a failure message, change breaks an otherwise
    // valid request, and expected is the complete toString() text.
    struct Case {
        const char *what;
        std::function<void(ReturnPostRequest &)> change;
        QString expected;
    };
    // Lambdas with [&] refer to the bills above, so the table must not outlive this test body. The
    // underscore key has 17 characters against 15 for the short one, so it tries the character
    // rather than the shortness.
    const QList<Case> cases = {
        {"short key", [](ReturnPostRequest &r) { r.requestKey = QStringLiteral("abcdefghij12345"); },
         QStringLiteral("Invalid argument(s): Return needs a reason, unique items and request key")},
        {"underscore in key", [](ReturnPostRequest &r) { r.requestKey = QStringLiteral("abcdefghij_123456"); },
         QStringLiteral("Invalid argument(s): Return needs a reason, unique items and request key")},
        {"blank reason", [](ReturnPostRequest &r) { r.reason = QStringLiteral("   "); },
         QStringLiteral("Invalid argument(s): Return needs a reason, unique items and request key")},
        {"no lines", [](ReturnPostRequest &r) { r.lines.clear(); },
         QStringLiteral("Invalid argument(s): Return needs a reason, unique items and request key")},
        {"two lines for one",
         [this](ReturnPostRequest &r) {
             // Refused although 1 + 1 would fit the two units sold: a caller has to merge units of
             // the same item into one line.
             r.lines = {{bill.lineIds[0], 1, {}}, {bill.lineIds[0], 1, {}}};
         },
         QStringLiteral("Invalid argument(s): Return needs a reason, unique items and request key")},
        {"lower-case cash",
         [](ReturnPostRequest &r) {
             // The settlement has to become a refund too, because the payment mode is checked here
             // as the way a refund is paid. The mode is case-sensitive.
             r.settlement = ReturnSettlement::immediateRefund;
             r.paymentMode = QStringLiteral("cash");
         },
         QStringLiteral("Invalid argument(s): Choose Cash, UPI or Bank for the refund")},
        {"missing bill", [](ReturnPostRequest &r) { r.sourceId = 999999; },
         QStringLiteral("Bad state: Original bill was not found")},
        {"other branch",
         [&](ReturnPostRequest &r) {
             // Bill and line both move to the Town bill, so the line does belong to it and the
             // actor's scope is what fails.
             r.sourceId = town.id;
             r.lines = {{town.lineIds[0], 1, {}}};
             r.actor.branchScope = QStringLiteral("Head Office");
         },
         QStringLiteral("Bad state: This bill belongs to another branch")},
        // A blank scope is not every branch.
        {"blank scope", [](ReturnPostRequest &r) { r.actor.branchScope = QString(); },
         QStringLiteral("Bad state: This bill belongs to another branch")},
        {"cancelled",
         [&](ReturnPostRequest &r) {
             r.sourceId = cancelled.id;
             r.lines = {{cancelled.lineIds[0], 1, {}}};
         },
         QStringLiteral("Bad state: Cancelled bills cannot be returned")},
        {"service invoice",
         [&](ReturnPostRequest &r) {
             r.sourceId = service.id;
             r.lines = {{service.lineIds[0], 1, {}}};
         },
         QStringLiteral("Bad state: Service invoices require a service credit workflow")},
        {"before the bill", [](ReturnPostRequest &r) { r.date = at(QStringLiteral("2026-04-09T23:59:59.999")); },
         QStringLiteral("Bad state: Return date cannot precede the original bill")},
        {"no party",
         [&](ReturnPostRequest &r) {
             r.sourceId = noParty.id;
             r.lines = {{noParty.lineIds[0], 1, {}}};
         },
         QStringLiteral("Bad state: Link a customer or supplier before returning")},
        {"totals differ",
         [&](ReturnPostRequest &r) {
             r.sourceId = mismatch.id;
             r.lines = {{mismatch.lineIds[0], 1, {}}};
         },
         QStringLiteral("Bad state: Original item totals do not match the bill total. Review its discount/tax "
                        "calculation before returning items.")},
        {"foreign item",
         [&](ReturnPostRequest &r) {
             // The bill stays the default one while the line comes from another bill; an item id
             // that exists elsewhere must not pass.
             r.lines = {{town.lineIds[0], 1, {}}};
         },
         QStringLiteral("Bad state: Return item is not in this bill")},
        {"too many units",
         [this](ReturnPostRequest &r) {
             r.lines = {{bill.lineIds[0], 3, {}}};
         },
         QStringLiteral("Invalid argument(s): Invalid return quantity or amount")},
        {"serial twice",
         [this](ReturnPostRequest &r) {
             // Two serials for two units, so the count fits and the repeat itself has to be
             // caught.
             r.lines = {{bill.lineIds[0], 2, {5, 5}}};
         },
         QStringLiteral("Bad state: A serial can be returned only once")},
        {"serial on untracked line",
         [this](ReturnPostRequest &r) {
             r.lines = {{bill.lineIds[0], 1, {5}}};
         },
         QStringLiteral("Bad state: Selected serial does not belong to this item")},
        {"worth nothing",
         [&](ReturnPostRequest &r) {
             r.sourceId = free.id;
             r.lines = {{free.lineIds[0], 1, {}}};
         },
         QStringLiteral("Bad state: Return exceeds the original bill value")},
        {"short stock",
         [&](ReturnPostRequest &r) {
             // The kind must change together with the bill, since sales and purchase bills are
             // kept in separate tables.
             r.kind = ReturnKind::purchase;
             r.sourceId = purchase.id;
             r.lines = {{purchase.lineIds[0], 5, {}}};
         },
         QStringLiteral("Bad state: Insufficient stock for purchase return")},
        {"access gone",
         [](ReturnPostRequest &r) {
             r.authorize = [] {
                 throw StateError(QStringLiteral("Your access changed. Reopen Returns after signing in."));
             };
         },
         QStringLiteral("Bad state: Your access changed. Reopen Returns after signing in.")},
    };
    // These are taken after the setup, so the comparison at the end sees the effect of the posts
    // alone.
    const qint64 stock = stockOf(product);
    const qint64 scarceStock = stockOf(scarce);
    const qint64 history = count("stock_history");
    for (const Case &c : cases) {
        // A fresh request for each case keeps one change from reaching the next. It asks for one
        // of the line's two units, so its quantity is in order until a case alters it.
        ReturnPostRequest r = request(bill.id, {{bill.lineIds[0], 1, {}}});
        c.change(r);
        // Stays in place if post() does not throw, so an accepted request shows up as a text
        // mismatch with the case's name. The text comes from toString() because failureOf gives
        // the sentence without its prefix.
        QString text = QStringLiteral("<no failure>");
        try {
            post(r);
        } catch (const ErpError &error) {
            text = error.toString();
        }
        EXPECT_EQ(text, c.expected) << c.what;
    }
    EXPECT_EQ(count("document_returns"), 0);
    EXPECT_EQ(count("document_return_lines"), 0);
    EXPECT_EQ(count("stock_history"), history);
    EXPECT_EQ(stockOf(product), stock);
    EXPECT_EQ(stockOf(scarce), scarceStock);
    // The day of the bill itself passes at midnight.
    ReturnPostRequest midnight = request(bill.id, {{bill.lineIds[0], 1, {}}});
    // One millisecond after the refused 23:59:59.999. That this posts also shows that the starting
    // request is acceptable, so the refusals above came from the changes.
    midnight.date = at(QStringLiteral("2026-04-10T00:00:00.000"));
    EXPECT_GT(post(midnight), 0);
}

// Posting needs a transaction of its own, because inside a caller's it could not decide on its own
// commit or rollback. The refusal travels out through db->transaction() to failureOf, which
// therefore wraps the whole call.
TEST_F(ReturnPostTest, InsideATransactionPostingIsRefused)
{
    const QString text = failureOf([&] {
        db->transaction([&](Transaction &) { post(request(bill.id, {{bill.lineIds[0], 1, {}}})); });
    });
    EXPECT_EQ(text, QStringLiteral("Posting a return requires a database transaction boundary"));
}

// Sells two cameras through the sale path instead of inserting a bill, so that the sale leaves the
// stock history on which the return's cost basis rests. One camera then comes back, and may do so
// once.
TEST_F(ReturnPostTest, SoldSerialsComeBackOnceWithStockAndHistory)
{
    const qint64 camera = addProduct(QStringLiteral("Dome camera"), 0);
    const qint64 s1 = addSerial(camera, QStringLiteral("D-1"));
    const qint64 s2 = addSerial(camera, QStringLiteral("D-2"));
    // Brings the stock in line with the two serials: 2 less 2 sold leaves 0, and one returned
    // gives the 1 checked below.
    rawUpdate(*db, QStringLiteral("UPDATE products SET stock = 2 WHERE id = ?"), {camera});
    const CustomerDocumentResult sale =
        sell({productLine(camera, QStringLiteral("Dome camera"), 2, 1180.0)},
             billValues(QStringLiteral("GST"), 2360.0, QVariant(), 2360.0), {{camera, {s1, s2}}});
    const qint64 billId = sale.document.value(QStringLiteral("id")).toLongLong();
    const qint64 lineId =
        db->scalar(QStringLiteral("SELECT id FROM bill_items WHERE bill_id = ?"), {billId}).toLongLong();
    EXPECT_EQ(failureOf([&] {
                  post(request(billId, {{lineId, 2, {s1}}}));
              }),
              QStringLiteral("Select one original serial for each returned unit"));

    const qint64 id = post(request(billId, {{lineId, 1, {s1}}}));
    EXPECT_EQ(serialStatus(s1), QStringLiteral("AVAILABLE"));
    // Passes if the bill link is either absent or null, and fails if a bill id is still there.
    EXPECT_FALSE(rowOf("product_serials", s1).value(QStringLiteral("sale_bill_id")).isValid() &&
                 !rowOf("product_serials", s1).value(QStringLiteral("sale_bill_id")).isNull());
    EXPECT_EQ(stockOf(camera), 1);
    const Row line =
        db->rawQuery(QStringLiteral("SELECT * FROM document_return_lines WHERE return_id = ?"), {id}).first();
    EXPECT_EQ(line.value(QStringLiteral("serial_ids")).toString(), QStringLiteral("[%1]").arg(s1));
    EXPECT_EQ(line.value(QStringLiteral("cost_basis")).toString(), QStringLiteral("original_stock_history"));
    // One return has been posted so far, so the RETURN filter makes first() the row of that
    // return.
    const Row history =
        db->rawQuery(QStringLiteral("SELECT * FROM stock_history WHERE reference_type = 'RETURN'")).first();
    EXPECT_EQ(history.value(QStringLiteral("reference_number")).toString(), QStringLiteral("CN-00001"));
    EXPECT_EQ(history.value(QStringLiteral("entry_type")).toString(), QStringLiteral("SALES_RETURN"));
    EXPECT_EQ(history.value(QStringLiteral("stock_after")).toLongLong(), 1);

    // The line's second unit is still out, so the quantity would allow this request; the serial's
    // earlier return is what stops it.
    EXPECT_EQ(failureOf([&] {
                  post(request(billId, {{lineId, 1, {s1}}}));
              }),
              QStringLiteral("This serial was already returned from this bill"));
}

} // namespace
} // namespace erp::test

namespace erp::test {
namespace {

// Sends one of two purchased units back, after one refusal for a serial already sold and another
// for access lost midway. The bill is fully paid, so no due is left to reduce and the unit's whole
// value is refunded.
TEST_F(ReturnPostTest, PurchaseReturnsSendStockAndSerialsBack)
{
    const qint64 supplier = addSupplier(QStringLiteral("Kovai Traders"));
    const qint64 dvr = addProduct(QStringLiteral("DVR"), 4);
    const Bill purchase = addPurchaseBill(supplier, 2360.0, 2360.0, {{dvr, 2, 2360.0, 2000.0, 180.0, 180.0}});
    const qint64 kept = addSerial(dvr, QStringLiteral("DVR-1"));
    const qint64 sold = addSerial(dvr, QStringLiteral("DVR-2"));
    rawUpdate(*db, QStringLiteral("UPDATE product_serials SET purchase_bill_id = ?, purchase_item_id = ?"),
              {purchase.id, purchase.lineIds[0]});
    // The sold unit keeps its link to the purchase, so its status and not a wrong bill is what
    // must stop the return.
    rawUpdate(*db, QStringLiteral("UPDATE product_serials SET status = 'SOLD', sale_bill_id = ? WHERE id = ?"),
              {bill.id, sold});

    ReturnPostRequest soldBack = request(purchase.id, {{purchase.lineIds[0], 1, {sold}}},
                                         ReturnSettlement::immediateRefund, ReturnKind::purchase);
    soldBack.paymentMode = QStringLiteral("Bank");
    EXPECT_EQ(failureOf([&] { post(soldBack); }), QStringLiteral("Serial is unavailable for this return"));

    // Access lost after the last write: the note, stock, history and serial all roll back.
    ReturnPostRequest lateRefusal =
        request(purchase.id, {{purchase.lineIds[0], 1, {kept}}}, ReturnSettlement::credit, ReturnKind::purchase);
    // Captured by reference, so the test can read afterwards that the check was reached twice: the
    // first call passes and the second throws.
    int calls = 0;
    lateRefusal.authorize = [&calls] {
        if (++calls == 2)
            throw StateError(QStringLiteral("Your access changed. Reopen Returns after signing in."));
    };
    const qint64 historyBefore = count("stock_history");
    EXPECT_EQ(failureOf([&] { post(lateRefusal); }),
              QStringLiteral("Your access changed. Reopen Returns after signing in."));
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(stockOf(dvr), 4);
    EXPECT_EQ(serialStatus(kept), QStringLiteral("AVAILABLE"));
    EXPECT_EQ(count("stock_history"), historyBefore);
    EXPECT_EQ(count("document_returns"), 0);
    EXPECT_EQ(count("document_return_lines"), 0);

    // Asks for the same item and serial as the rolled-back request, so it would fail if that
    // attempt had left either of them marked as returned.
    ReturnPostRequest back = request(purchase.id, {{purchase.lineIds[0], 1, {kept}}}, ReturnSettlement::immediateRefund,
                                     ReturnKind::purchase);
    back.paymentMode = QStringLiteral("Bank");
    back.reference = QStringLiteral("NEFT-7");
    const qint64 id = post(back);
    EXPECT_EQ(stockOf(dvr), 3);
    EXPECT_EQ(serialStatus(kept), QStringLiteral("RETURNED"));
    const Row note = rowOf("document_returns", id);
    EXPECT_EQ(note.value(QStringLiteral("party_id")).toLongLong(), supplier);
    // One of two units is half the bill: 1180.00 or 118000 paise. Its cost leaves out tax, half of
    // 2000.00 or 100000 paise, and its CGST is half of 180.00 or 9000 paise.
    EXPECT_EQ(note.value(QStringLiteral("refund_paise")).toLongLong(), 118000);
    const Row line =
        db->rawQuery(QStringLiteral("SELECT * FROM document_return_lines WHERE return_id = ?"), {id}).first();
    EXPECT_EQ(line.value(QStringLiteral("cost_paise")).toLongLong(), 100000);
    EXPECT_EQ(line.value(QStringLiteral("cost_basis")).toString(), QStringLiteral("original_purchase_item"));
    EXPECT_EQ(line.value(QStringLiteral("cgst_paise")).toLongLong(), 9000);
    const Row history =
        db->rawQuery(QStringLiteral("SELECT * FROM stock_history WHERE reference_id = ? AND reference_type = 'RETURN'"),
                     {id})
            .first();
    EXPECT_EQ(history.value(QStringLiteral("entry_type")).toString(), QStringLiteral("PURCHASE_RETURN"));
    EXPECT_EQ(history.value(QStringLiteral("quantity_change")).toLongLong(), -1);
    // Stock history holds the unit cost in rupees, so the line's 100000 paise appear here as
    // 1000.0.
    EXPECT_DOUBLE_EQ(history.value(QStringLiteral("unit_cost")).toDouble(), 1000.0);

    const Rows refunds = ReturnStore(*db).refundPayments(ReturnKind::purchase);
    ASSERT_EQ(refunds.size(), 1);
    EXPECT_EQ(refunds.first().value(QStringLiteral("receipt_number")).toString(),
              QStringLiteral("SREF-RET-%1").arg(id));
    EXPECT_EQ(refunds.first().value(QStringLiteral("supplier_id")).toLongLong(), supplier);
    EXPECT_EQ(refunds.first().value(QStringLiteral("reference_number")).toString(), QStringLiteral("NEFT-7"));
}

TEST_F(ReturnPostTest, LabourLinesAndBranchScopedReplays)
{
    const Bill labour = addSaleBill(customer, 500.0, 0.0, {{QVariant(), 1, 500.0, 500.0, 0, 0}});
    ReturnPostRequest visit = request(labour.id, {{labour.lineIds[0], 1, {}}});
    const qint64 history = count("stock_history");
    const qint64 id = post(visit);
    // Without a product there is no stock to move, so the history must not grow. The cost is 0
    // with a known basis, not an unknown cost.
    EXPECT_EQ(count("stock_history"), history);
    const Row line =
        db->rawQuery(QStringLiteral("SELECT * FROM document_return_lines WHERE return_id = ?"), {id}).first();
    EXPECT_EQ(line.value(QStringLiteral("cost_paise")).toLongLong(), 0);
    EXPECT_EQ(line.value(QStringLiteral("cost_basis")).toString(), QStringLiteral("original_stock_history"));
    EXPECT_TRUE(line.value(QStringLiteral("product_id")).isNull());

    // Key and content are the same and only the actor's branch differs. A replay has to check the
    // branch too, or it would hand a note's id to someone from another branch.
    ReturnPostRequest elsewhere = visit;
    elsewhere.actor.branchScope = QStringLiteral("Town");
    EXPECT_EQ(failureOf([&] { post(elsewhere); }), QStringLiteral("This return belongs to another branch"));
    ReturnPostRequest here = visit;
    // The actor is not part of the fingerprint, so a changed scope still counts as the same
    // request when it covers the bill's branch.
    here.actor.branchScope = QStringLiteral("Head Office");
    EXPECT_EQ(post(here), id);

    // The product row behind a line is gone.
    const qint64 gone = addProduct(QStringLiteral("Old stock"), 1);
    const Bill orphan = addSaleBill(customer, 100.0, 0.0, {{gone, 1, 100.0, 100.0, 0, 0}});
    // The bill item still names its product, unlike the labour line, so the missing row is an
    // error and not a line without stock.
    execute(*db, QStringLiteral("DELETE FROM products WHERE id = ?"), {gone});
    EXPECT_EQ(failureOf([&] {
                  post(request(orphan.id, {{orphan.lineIds[0], 1, {}}}));
              }),
              QStringLiteral("Original product was not found"));
}

} // namespace
} // namespace erp::test
