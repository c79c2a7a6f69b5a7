/*
 * Posts sales through the fixture's sell() and checks what a sale writes to bills, lines, stock,
 * serials, receipts, quotations and leads, and what a refused sale leaves alone. Successful posts
 * are checked by reading the tables back beside the returned result. Refusals mostly go through
 * expectRefused(), which compares a Snapshot from before the post with one from after it. Several
 * tests post more than once, so their later steps rely on the stock, counter or lead state left by
 * the earlier ones.
 */
#include "support/sales_fixture.h"
#include "support/test_writes.h"

#include "database/customers/customer_selection_required.h"
#include "models/sales/sale_amount_rules.h"

#include <cmath>

namespace erp::test {
namespace {

// Everything a failed post must leave as it was.
struct Snapshot {
    // A flat list compared position by position, so two snapshots are comparable only if they were
    // filled in the same order.
    QList<QVariant> values;
    bool operator==(const Snapshot &other) const { return values == other.values; }
};

class SalePostingTest : public SalesDatabaseTest {
protected:
    // Tables that gain rows are recorded by their count. Products, serials, quotations and leads
    // are recorded row by row, because a sale changes them in place and a count would not move.
    // When a sale starts to touch another table or column, it has to be added here, or
    // expectRefused() will not notice a leftover in it.
    Snapshot snapshot() const
    {
        Snapshot s;
        for (const char *table : {"bills", "bill_items", "customer_payments", "stock_history", "customers",
                                  "crm_lead_conversion_history", "crm_lead_status_history"})
            s.values << count(table);
        // Both bill counters are joined into one text such as "4/2", so a change in either series
        // makes the snapshots differ.
        s.values << db->scalar(QStringLiteral("SELECT gst_number || '/' || non_gst_number FROM bill_counters"));
        for (const Row &row : db->rawQuery(QStringLiteral("SELECT id, stock FROM products ORDER BY id")))
            s.values << row.value(QStringLiteral("id")) << row.value(QStringLiteral("stock"));
        // Each row is stored as one map value, so a change in any of the selected columns shows up
        // in the comparison.
        for (const Row &row : db->rawQuery(
                 QStringLiteral("SELECT id, status, sale_bill_number, customer_name FROM product_serials ORDER BY id")))
            s.values << QVariant(row);
        for (const Row &row : db->rawQuery(QStringLiteral("SELECT id, status, conversion_reference FROM quotations")))
            s.values << QVariant(row);
        for (const Row &row : db->rawQuery(QStringLiteral("SELECT id, status FROM crm_leads")))
            s.values << QVariant(row);
        return s;
    }

    // Runs a post that must fail with `sentence` and checks that nothing of it stayed.
    void expectRefused(const std::function<void()> &post, const QString &sentence)
    {
        // The snapshot is taken just before the post runs, so products, leads and counters have to
        // be set up before the call. Rows written inside the post itself would count as leftovers.
        const Snapshot before = snapshot();
        EXPECT_EQ(failureOf(post), sentence);
        EXPECT_TRUE(snapshot() == before) << "a refused post left changes behind";
    }

    Row receiptOf(qint64 billId) const
    {
        // value(0) returns an empty row when the bill has no receipt, so a missing receipt appears
        // as failed field checks and not as an index out of range.
        return db->rawQuery(QStringLiteral("SELECT * FROM customer_payments WHERE bill_id = ?"), {billId}).value(0);
    }
};

TEST_F(SalePostingTest, PostsBillLinesStockHistorySerialsAndReceiptTogether)
{
    // Five units with three serials leave two units without one. Selling three with two chosen
    // serials therefore uses one untracked unit, and the stock ends at 5 - 3 = 2.
    const qint64 camera = addProduct(QStringLiteral("Dome Camera"), 5, 1200.0);
    const qint64 s1 = addSerial(camera, QStringLiteral("CAM-001"));
    const qint64 s2 = addSerial(camera, QStringLiteral("CAM-002"));
    addSerial(camera, QStringLiteral("CAM-003"));

    // The total is 3 x 1500 plus 250 for the fitting, 4750, and the advance of 2000 leaves the
    // balance of 2750 checked below. The serials are passed as s2, s1, against the order of their
    // creation, so that the returned order can be told apart from the order by id.
    const CustomerDocumentResult result =
        sell({productLine(camera, QStringLiteral("Dome Camera"), 3, 1500.0), labourLine(QStringLiteral("Fitting"), 1)},
             billValues(QStringLiteral("GST"), 4750.0, 2000.0), {{camera, {s2, s1}}});

    // Customer: created from the entry, snapshot copied onto the bill.
    ASSERT_TRUE(result.customer.id.has_value());
    EXPECT_EQ(result.customer.mobile, QStringLiteral("9876543210"));
    const qint64 billId = result.document.value(QStringLiteral("id")).toLongLong();
    const Row bill = rowOf("bills", billId);
    EXPECT_EQ(bill.value(QStringLiteral("bill_number")), QStringLiteral("GST-00001"));
    EXPECT_EQ(bill.value(QStringLiteral("customer_id")).toLongLong(), *result.customer.id);
    EXPECT_EQ(bill.value(QStringLiteral("customer_gst")), QStringLiteral("33ABCDE1234F1Z5"));
    // The bill date is 2026-04-10 and the financial year starts in April, so the bill belongs to
    // 2026-27.
    EXPECT_EQ(bill.value(QStringLiteral("financial_year")), QStringLiteral("2026-27"));
    EXPECT_EQ(bill.value(QStringLiteral("payment_status")), QStringLiteral("PARTIAL"));
    EXPECT_DOUBLE_EQ(bill.value(QStringLiteral("balance_amount")).toDouble(), 2750.0);
    EXPECT_EQ(bill.value(QStringLiteral("bill_status")), QStringLiteral("ACTIVE"));
    EXPECT_EQ(result.document.value(QStringLiteral("balance_amount")), bill.value(QStringLiteral("balance_amount")));

    // Stock: issued from the product with one history row.
    EXPECT_EQ(stockOf(camera), 2);
    const Rows history = db->rawQuery(QStringLiteral("SELECT * FROM stock_history"));
    // Two lines were sold but one history row is expected, because the fitting is labour and moves
    // no stock.
    ASSERT_EQ(history.size(), 1);
    EXPECT_EQ(history[0].value(QStringLiteral("product_id")).toLongLong(), camera);
    EXPECT_EQ(history[0].value(QStringLiteral("quantity_change")).toLongLong(), -3);
    EXPECT_EQ(history[0].value(QStringLiteral("stock_before")).toLongLong(), 5);
    EXPECT_EQ(history[0].value(QStringLiteral("stock_after")).toLongLong(), 2);
    // The history keeps the product's own cost, the 1200 given to addProduct, and not the selling
    // rate of 1500.
    EXPECT_DOUBLE_EQ(history[0].value(QStringLiteral("unit_cost")).toDouble(), 1200.0);
    EXPECT_EQ(history[0].value(QStringLiteral("reference_type")), QStringLiteral("SALES_BILL"));
    EXPECT_EQ(history[0].value(QStringLiteral("reference_id")).toLongLong(), billId);
    EXPECT_EQ(history[0].value(QStringLiteral("reference_number")), QStringLiteral("GST-00001"));
    EXPECT_EQ(history[0].value(QStringLiteral("entry_date")), QStringLiteral("2026-04-10"));

    // Serials: the chosen two sold to this bill and customer, in the chosen order.
    const Row sold = rowOf("product_serials", s2);
    EXPECT_EQ(sold.value(QStringLiteral("status")), QStringLiteral("SOLD"));
    EXPECT_EQ(sold.value(QStringLiteral("sale_bill_id")).toLongLong(), billId);
    EXPECT_EQ(sold.value(QStringLiteral("sale_bill_number")), QStringLiteral("GST-00001"));
    EXPECT_EQ(sold.value(QStringLiteral("customer_name")), QStringLiteral("Ravi Kumar"));
    EXPECT_EQ(serialStatus(s1), QStringLiteral("SOLD"));
    ASSERT_EQ(result.lines.size(), 2);
    EXPECT_EQ(result.lines[0].value(QStringLiteral("serial_numbers")).toStringList(),
              (QStringList{QStringLiteral("CAM-002"), QStringLiteral("CAM-001")}));
    // The labour line must lack the key altogether; a list without entries would fail here.
    EXPECT_FALSE(result.lines[1].contains(QStringLiteral("serial_numbers")));
    EXPECT_EQ(result.lines[1].value(QStringLiteral("bill_id")).toLongLong(), billId);
    EXPECT_EQ(count("bill_items"), 2);

    // Receipt of the advance.
    const Row receipt = receiptOf(billId);
    EXPECT_EQ(receipt.value(QStringLiteral("receipt_number")), QStringLiteral("REC-00001"));
    EXPECT_DOUBLE_EQ(receipt.value(QStringLiteral("amount")).toDouble(), 2000.0);
    EXPECT_EQ(receipt.value(QStringLiteral("payment_mode")), QStringLiteral("UPI"));
    EXPECT_EQ(receipt.value(QStringLiteral("payment_date")), QStringLiteral("2026-04-10"));
    // The receipt points back to the bill by its number, so the bill's number has to be known
    // before the receipt is written.
    EXPECT_EQ(receipt.value(QStringLiteral("reference_number")), QStringLiteral("Invoice GST-00001"));
    EXPECT_EQ(receipt.value(QStringLiteral("notes")), QStringLiteral("Initial payment received with Sales Bill"));
}

TEST_F(SalePostingTest, InitialPaymentDecidesReceiptStatusAndBalance)
{
    // One pair of payment inputs and what must come of it. The receipt amount also steers the
    // checks: at 0 the test expects no new receipt and does not look at the balance.
    struct Case {
        QVariant advance;
        QVariant received;
        double receipt; // 0: no receipt
        const char *status;
        double receivedAfter;
        double balance;
    };
    // The total is 1000 throughout. An advance above zero wins over the received amount: 300 with
    // 500 gives a receipt of 300 and a balance of 700. With an advance of 0 the received 500 is
    // used. Paying 1200 keeps the receipt at 1200 while the balance stops at 0. The balance in the
    // last case is a filler.
    const QList<Case> cases{
        {0.0, 500.0, 500.0, "PARTIAL", 500.0, 500.0},
        {300.0, 500.0, 300.0, "PARTIAL", 300.0, 700.0},
        {1000.0, QVariant(), 1000.0, "PAID", 1000.0, 0.0},
        {999.99, QVariant(), 999.99, "PARTIAL", 999.99, 0.01},
        {1200.0, QVariant(), 1200.0, "PAID", 1200.0, 0.0},
        {QStringLiteral("250"), QVariant(), 250.0, "PARTIAL", 250.0, 750.0},
        {QVariant(), QVariant(), 0.0, "DUE", 0.0, 0.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.advance.toString().toStdString() + " / " + c.received.toString().toStdString());
        // Receipts add up over the cases, so the count is taken again in each pass and compared
        // with itself.
        const qint64 before = count("customer_payments");
        const auto result = sell({labourLine(QStringLiteral("Service"), 1, 1000.0)},
                                 billValues(QStringLiteral("BILL"), 1000.0, c.advance, c.received));
        const Row bill = rowOf("bills", result.document.value(QStringLiteral("id")).toLongLong());
        EXPECT_EQ(bill.value(QStringLiteral("payment_status")), QString::fromUtf8(c.status));
        EXPECT_NEAR(bill.value(QStringLiteral("received_amount")).toDouble(), c.receivedAfter, 1e-9);
        if (c.receipt > 0) {
            EXPECT_EQ(count("customer_payments"), before + 1);
            EXPECT_NEAR(
                receiptOf(bill.value(QStringLiteral("id")).toLongLong()).value(QStringLiteral("amount")).toDouble(),
                c.receipt, 1e-9);
            EXPECT_NEAR(bill.value(QStringLiteral("balance_amount")).toDouble(), c.balance, 1e-9);
            EXPECT_EQ(bill.value(QStringLiteral("payment_date")), QStringLiteral("2026-04-10"));
        } else {
            EXPECT_EQ(count("customer_payments"), before);
            // Without a payment the bill has no payment date, although its bill date is set.
            EXPECT_TRUE(bill.value(QStringLiteral("payment_date")).isNull());
        }
    }
}

// Totals and payments that are sums of rupee fractions carry binary noise;
// status and balance are both decided in whole paise, so a bill is never
// "PARTIAL" with a balance of 0.00 nor "PAID" with one left.
TEST_F(SalePostingTest, PaymentStatusAlwaysAgreesWithTheBalance)
{
    struct Case {
        double grandTotal;
        double paid;
        const char *status;
        double balance;
    };
    // As doubles, 0.1 + 0.2 is slightly more than 0.3, so a plain comparison would call a payment
    // of 0.3 short. In paise both are 30, which gives "PAID" and 0. For 2.68 and 2.67 the
    // difference is 268 - 267 = 1 paisa, so the status is "PARTIAL" and the balance 0.01.
    const QList<Case> cases{
        {0.1 + 0.2, 0.3, "PAID", 0.0}, {0.3, 0.1 + 0.2, "PAID", 0.0},     {1.1 + 2.2, 3.3, "PAID", 0.0},
        {100.0, 100.5, "PAID", 0.0},   {1000.0, 999.99, "PARTIAL", 0.01}, {0.7 + 0.1, 0.8, "PAID", 0.0},
        {2.68, 2.67, "PARTIAL", 0.01},
    };
    for (const Case &c : cases) {
        // Seventeen digits are enough to tell any two doubles apart. With fewer, 0.1 + 0.2 and 0.3
        // would read the same in a failure message.
        SCOPED_TRACE(QString::number(c.grandTotal, 'g', 17).toStdString() + " paid " +
                     QString::number(c.paid, 'g', 17).toStdString());
        const auto result = sell({labourLine(QStringLiteral("Service"), 1, c.grandTotal)},
                                 billValues(QStringLiteral("BILL"), c.grandTotal, c.paid));
        const Row bill = rowOf("bills", result.document.value(QStringLiteral("id")).toLongLong());
        EXPECT_EQ(bill.value(QStringLiteral("payment_status")), QString::fromUtf8(c.status));
        // The comparison is exact on purpose. The stored balance has to be the clean value, so a
        // raw difference such as 2.68 - 2.67, which is not quite 0.01, would fail.
        EXPECT_EQ(bill.value(QStringLiteral("balance_amount")).toDouble(), c.balance);
        EXPECT_EQ(result.document.value(QStringLiteral("payment_status")),
                  bill.value(QStringLiteral("payment_status")));
        // The rule itself: "PAID" exactly when the balance is 0.
        EXPECT_EQ(SaleAmountRules::paymentStatus(c.paid, c.grandTotal) == QLatin1String("PAID"),
                  SaleAmountRules::balance(c.paid, c.grandTotal) == 0.0);
    }
    EXPECT_EQ(SaleAmountRules::paymentStatus(0.0, 10.0), QStringLiteral("DUE"));
    // The payment is under half a paisa, but with a total of 0 nothing is left to pay, so the
    // status is "PAID" and not "DUE".
    EXPECT_EQ(SaleAmountRules::paymentStatus(0.004, 0.0), QStringLiteral("PAID"));
}

TEST_F(SalePostingTest, FinancialYearComesFromTheBillDateForBillAndReceipt)
{
    // 31 March is the last day of a financial year, so 2025-03-31 still falls in 2024-25, and a
    // bill dated one day later would be in 2025-26. The advance covers the whole bill so that
    // there is a receipt to check as well.
    const auto result =
        sell({labourLine(QStringLiteral("Visit"), 1)},
             billValues(QStringLiteral("BILL"), 250.0, 250.0, QVariant(), QStringLiteral("2025-03-31")));
    const qint64 billId = result.document.value(QStringLiteral("id")).toLongLong();
    EXPECT_EQ(rowOf("bills", billId).value(QStringLiteral("financial_year")), QStringLiteral("2024-25"));
    EXPECT_EQ(receiptOf(billId).value(QStringLiteral("financial_year")), QStringLiteral("2024-25"));
}

TEST_F(SalePostingTest, BillDateThatIsNotADateIsRefusedBeforeAnyWrite)
{
    // The first date has its parts in the wrong order. 2025-02-30 has the right shape but names a
    // day that does not exist, so a check of the pattern alone would let it through.
    for (const QString &date : {QStringLiteral("31-03-2025"), QStringLiteral(""), QStringLiteral("2025-02-30")}) {
        const QVariantMap values = billValues(QStringLiteral("BILL"), 250.0, 250.0, QVariant(), date);
        const Snapshot before = snapshot();
        // Like every refusal of a post, a bill date that does not read is a state failure.
        EXPECT_THROW(sell({labourLine(QStringLiteral("Visit"), 1)}, values), StateError) << date.toStdString();
        EXPECT_TRUE(snapshot() == before);
    }
    // Here the key is missing from the map altogether, and the exact sentence is checked where the
    // loop above checks the exception type.
    QVariantMap noDate = billValues(QStringLiteral("BILL"), 250.0);
    noDate.remove(QStringLiteral("bill_date"));
    EXPECT_EQ(failureOf([&] { sell({labourLine(QStringLiteral("Visit"), 1)}, noDate); }),
              QStringLiteral("Enter the bill date."));
}

TEST_F(SalePostingTest, LabourLinesMoveNoStockAndMayBeFractional)
{
    // The cable is in stock but not on the first bill, so its unchanged count of 10 shows that the
    // labour line did not touch a product.
    const qint64 cable = addProduct(QStringLiteral("Cable"), 10);
    const auto result =
        sell({labourLine(QStringLiteral("Cabling per hour"), 1.5)}, billValues(QStringLiteral("GST"), 375.0));
    EXPECT_EQ(result.lines.size(), 1);
    EXPECT_EQ(count("stock_history"), 0);
    EXPECT_EQ(stockOf(cable), 10);
    // The first line stored in this test's database has id 1.
    EXPECT_EQ(rowOf("bill_items", 1).value(QStringLiteral("item_type")), QStringLiteral("Service"));

    // The rule depends on the kind of line: 1.5 was accepted for labour above, but a product is
    // counted in whole units of stock.
    expectRefused(
        [&] { sell({productLine(cable, QStringLiteral("Cable"), 1.5)}, billValues(QStringLiteral("GST"), 150.0)); },
        QStringLiteral("Product stock quantity must be a whole number for Cable."));
}

// The DVR comes last and asks for 2 with 1 in stock. Before it stand a camera line with a serial
// and a labour line that have nothing wrong with them, and the post also carries a payment, a lead
// and a quotation. A failure at this point therefore tests the undoing of as much of a sale as
// possible.
TEST_F(SalePostingTest, FailureOnTheLastLineLeavesEverythingUntouched)
{
    const qint64 camera = addProduct(QStringLiteral("Dome Camera"), 4);
    const qint64 serial = addSerial(camera, QStringLiteral("CAM-9"));
    const qint64 dvr = addProduct(QStringLiteral("DVR"), 1);
    const qint64 lead = addLead(QStringLiteral("LEAD-00001"), QStringLiteral("New"));
    // The id is not kept. The sale below passes 1 as the quotation, which relies on this being the
    // first row of the table.
    erp::test::insert(
        *db, QStringLiteral("quotations"),
        map({{"quotation_number", QStringLiteral("QUO-00001")}, {"quotation_date", QStringLiteral("2026-04-01")}}));
    // Starting at 4 makes a lost number visible: the next good bill must be GST-00005, while a
    // counter that kept the failed step would give GST-00006.
    erp::test::rawUpdate(*db, QStringLiteral("UPDATE bill_counters SET gst_number = 4"));

    expectRefused(
        [&] {
            sell({productLine(camera, QStringLiteral("Dome Camera"), 2), labourLine(QStringLiteral("Fitting"), 1),
                  productLine(dvr, QStringLiteral("DVR"), 2)},
                 billValues(QStringLiteral("GST"), 5000.0, 5000.0), {{camera, {serial}}}, lead, 1);
        },
        QStringLiteral("Not enough available stock for DVR. Review the quantity and save again."));

    // The number the failed post had taken is issued to the next bill.
    const auto next = sell({labourLine(QStringLiteral("Fitting"), 1)}, billValues(QStringLiteral("GST"), 250.0));
    EXPECT_EQ(next.document.value(QStringLiteral("bill_number")), QStringLiteral("GST-00005"));
}

TEST_F(SalePostingTest, RefusalsCarryTheirSentence)
{
    const qint64 camera = addProduct(QStringLiteral("Dome Camera"), 2);
    const QVariantMap gst = billValues(QStringLiteral("GST"), 100.0);
    // The HSN code is set to two spaces, so text that consists only of blanks has to count as
    // missing.
    QVariantMap noHsn = productLine(camera, QStringLiteral("Dome Camera"), 1);
    noHsn.insert(QStringLiteral("hsn_code"), QStringLiteral("  "));

    // NaN is listed beside 0 because a test for "zero or less" is false for it. Product 999 is a
    // well-formed id without a row, while 0 is not a usable id, so they get different sentences.
    // The lambdas capture by reference, so camera, gst and noHsn have to stay alive until the loop
    // below has run them.
    const QList<std::pair<std::function<void()>, const char *>> cases{
        {[&] { sell({}, gst); }, "Add at least one product or labour."},
        {[&] { sell({noHsn}, gst); }, "Enter HSN/SAC for every GST invoice item."},
        {[&] { sell({labourLine(QStringLiteral("Visit"), 0)}, gst); }, "Item quantity must be greater than zero."},
        {[&] { sell({labourLine(QStringLiteral("Visit"), std::nan(""))}, gst); },
         "Item quantity must be greater than zero."},
        {[&] { sell({productLine(999, QStringLiteral("Gone"), 1)}, gst); },
         "The selected product no longer exists. Refresh Product / Item."},
        {[&] { sell({productLine(0, QStringLiteral("Nothing"), 1)}, gst); }, "Invalid product reference"},
        {[&] {
             sell({productLine(camera, QStringLiteral("Dome Camera"), 1)}, gst, {}, std::nullopt, std::nullopt,
                  stored(4242));
         },
         "The selected customer no longer exists. Choose a customer again."},
    };
    for (const auto &[post, sentence] : cases)
        expectRefused(post, QString::fromUtf8(sentence));
    // The camera starts with 2 units, so its cases cannot fail for lack of stock, and none of the
    // refusals may have used one up.
    EXPECT_EQ(stockOf(camera), 2);
}

TEST_F(SalePostingTest, AmbiguousMobileAsksForACustomerAndWritesNothing)
{
    // This customer has the walk-in's mobile number under another name, so the number alone no
    // longer settles who is buying.
    addCustomer(QStringLiteral("Someone Else"), QStringLiteral("9876543210"));
    const Snapshot before = snapshot();
    // The exception type is checked and not its text, so a caller can tell this refusal from the
    // others and ask for a customer.
    EXPECT_THROW(sell({labourLine(QStringLiteral("Visit"), 1)}, billValues(QStringLiteral("BILL"), 250.0)),
                 CustomerSelectionRequired);
    EXPECT_TRUE(snapshot() == before);
}

TEST_F(SalePostingTest, SerialChoiceMustCoverTheUnitsThatNoFreeSerialStandsFor)
{
    // Stock 3 with three serials: every unit is serial-tracked.
    const qint64 camera = addProduct(QStringLiteral("Camera"), 3);
    const qint64 a = addSerial(camera, QStringLiteral("A"));
    const qint64 b = addSerial(camera, QStringLiteral("B"));
    addSerial(camera, QStringLiteral("C"));
    const QString changed = QStringLiteral("Stock or serial availability changed. Review the serial selection.");
    const QVariantMap values = billValues(QStringLiteral("GST"), 200.0);
    expectRefused([&] { sell({productLine(camera, QStringLiteral("Camera"), 2)}, values, {{camera, {a}}}); }, changed);
    expectRefused(
        [&] {
            sell({productLine(camera, QStringLiteral("Camera"), 2)}, values, {{camera, {a, a}}});
        },
        changed);
    sell({productLine(camera, QStringLiteral("Camera"), 2)}, values, {{camera, {a, b}}});
    // The accepted sale takes the stock from 3 to 1, and the unit that is left is the one with
    // serial C.
    EXPECT_EQ(stockOf(camera), 1);

    // Stock 5 with three serials: quantity 4 needs at least two of them.
    const qint64 dvr = addProduct(QStringLiteral("DVR"), 5);
    const qint64 d1 = addSerial(dvr, QStringLiteral("D1"));
    const qint64 d2 = addSerial(dvr, QStringLiteral("D2"));
    addSerial(dvr, QStringLiteral("D3"));
    expectRefused([&] { sell({productLine(dvr, QStringLiteral("DVR"), 4)}, values, {{dvr, {d1}}}); }, changed);
    sell({productLine(dvr, QStringLiteral("DVR"), 4)}, values, {{dvr, {d1, d2}}});
    EXPECT_EQ(stockOf(dvr), 1);
}

TEST_F(SalePostingTest, TwoLinesOfOneProductShareOneSerialChoice)
{
    // Four units and one serial leave three untracked units. The serial choice is keyed by product
    // and not by line, so both lines meet serial A, which can stand for one unit only.
    const qint64 camera = addProduct(QStringLiteral("Camera"), 4);
    const qint64 a = addSerial(camera, QStringLiteral("A"));
    expectRefused(
        [&] {
            sell({productLine(camera, QStringLiteral("Camera"), 1), productLine(camera, QStringLiteral("Camera"), 1)},
                 billValues(QStringLiteral("GST"), 200.0), {{camera, {a}}});
        },
        QStringLiteral("Stock or serial availability changed. Review the serial selection."));
    // Without serials the two lines draw on the untracked units one after the other.
    sell({productLine(camera, QStringLiteral("Camera"), 2), productLine(camera, QStringLiteral("Camera"), 1)},
         billValues(QStringLiteral("GST"), 300.0));
    // The two lines take 2 + 1 = 3 untracked units, so the unit that remains is the one with
    // serial A. Each line writes its own history row, even though the product is the same.
    EXPECT_EQ(stockOf(camera), 1);
    EXPECT_EQ(count("stock_history"), 2);
}

TEST_F(SalePostingTest, MergedProductSellsFromItsOwnerWithTheSerialsThePickerOffers)
{
    // The two products differ in stock and cost, 3 units at 900 against none at 500, so the checks
    // below can tell which one the sale drew on. Each has a serial of its own before they are
    // linked.
    const qint64 canonical = addProduct(QStringLiteral("Camera 2MP"), 3, 900.0);
    const qint64 alias = addProduct(QStringLiteral("2MP Camera (old)"), 0, 500.0);
    const qint64 ownSerial = addSerial(canonical, QStringLiteral("C-1"));
    const qint64 aliasSerial = addSerial(alias, QStringLiteral("OLD-1"));
    makeLegacyAlias(alias, canonical);

    // The line and the serial choice both use the alias id, yet the choice mixes serials of both
    // products. Both must be accepted, and the units come off the canonical product: 3 - 2 = 1.
    const auto result = sell({productLine(alias, QStringLiteral("2MP Camera (old)"), 2)},
                             billValues(QStringLiteral("GST"), 200.0), {{alias, {ownSerial, aliasSerial}}});
    EXPECT_EQ(stockOf(canonical), 1);
    EXPECT_EQ(stockOf(alias), 0);
    EXPECT_EQ(serialStatus(ownSerial), QStringLiteral("SOLD"));
    EXPECT_EQ(serialStatus(aliasSerial), QStringLiteral("SOLD"));
    const Row history = db->rawQuery(QStringLiteral("SELECT * FROM stock_history")).value(0);
    EXPECT_EQ(history.value(QStringLiteral("product_id")).toLongLong(), canonical);
    EXPECT_DOUBLE_EQ(history.value(QStringLiteral("unit_cost")).toDouble(), 900.0);
    // The bill line keeps the product as it was picked, while the history row names the product
    // that owns the stock. Code that joins the two by product id has to allow for that.
    EXPECT_EQ(result.lines[0].value(QStringLiteral("product_id")).toLongLong(), alias);
}

TEST_F(SalePostingTest, SerialOfAnotherProductIsRefused)
{
    // The camera has two units and no serials, so the sale would pass without a serial choice. The
    // refusal therefore comes from the DVR's serial and not from a shortage.
    const qint64 camera = addProduct(QStringLiteral("Camera"), 2);
    const qint64 dvr = addProduct(QStringLiteral("DVR"), 2);
    const qint64 dvrSerial = addSerial(dvr, QStringLiteral("DVR-1"));
    expectRefused(
        [&] {
            sell({productLine(camera, QStringLiteral("Camera"), 1)}, billValues(QStringLiteral("GST"), 100.0),
                 {{camera, {dvrSerial}}});
        },
        QStringLiteral("Stock or serial availability changed. Review the serial selection."));
}

TEST_F(SalePostingTest, BillKeysOutsideTheTableAreDroppedLineKeysFail)
{
    // Both extra keys must be ignored: one has no column in bills, and the other would set the
    // row's id from outside.
    QVariantMap values = billValues(QStringLiteral("BILL"), 250.0);
    values.insert(QStringLiteral("screen_only_note"), QStringLiteral("ignored"));
    values.insert(QStringLiteral("id"), 777);
    // On a line, serial_numbers and id are dropped without an error, and neither returns in the
    // result. Other keys without a column fail the whole post, as the next case shows.
    QVariantMap line = labourLine(QStringLiteral("Visit"), 1);
    line.insert(QStringLiteral("serial_numbers"), QStringList{QStringLiteral("X")});
    line.insert(QStringLiteral("id"), 555);
    const auto result = sell({line}, values);
    EXPECT_FALSE(result.document.contains(QStringLiteral("screen_only_note")));
    EXPECT_NE(result.document.value(QStringLiteral("id")).toLongLong(), 777);
    EXPECT_FALSE(result.lines[0].contains(QStringLiteral("serial_numbers")));
    EXPECT_FALSE(result.lines[0].contains(QStringLiteral("id")));

    // The key contains a double quote followed by SQL text. It has to reach SQLite as one column
    // name, which is why the error repeats it in full and the bills table still exists afterwards.
    QVariantMap hostile = labourLine(QStringLiteral("Visit"), 1);
    hostile.insert(QStringLiteral("total\") VALUES (1); DROP TABLE bills; --"), 1);
    expectRefused([&] { sell({hostile}, billValues(QStringLiteral("BILL"), 250.0)); },
                  QStringLiteral("table bill_items has no column named total\") VALUES (1); DROP TABLE bills; --"));
    EXPECT_TRUE(db->tableExists(QStringLiteral("bills")));
}

TEST_F(SalePostingTest, QuotationConversionMarksTheQuotationAndItsLeads)
{
    const qint64 quotation = erp::test::insert(
        *db, QStringLiteral("quotations"),
        map({{"quotation_number", QStringLiteral("QUO-00003")}, {"quotation_date", QStringLiteral("2026-04-01")}}));
    // The lead is tied to the quotation through the conversion row, which holds the quotation's
    // number. The sale then receives both the quotation and the lead, so the same lead is reached
    // in two ways and must still be completed only once.
    const qint64 lead = addLead(QStringLiteral("LEAD-00009"), QStringLiteral("Follow-up"), QStringLiteral("Meena"));
    addConversion(lead, QStringLiteral("Quotation"), QStringLiteral("QUO-00003"));

    const auto result =
        sell({labourLine(QStringLiteral("Visit"), 1)}, billValues(QStringLiteral("BILL"), 250.0), {}, lead, quotation);
    const QString number = result.document.value(QStringLiteral("bill_number")).toString();
    const Row q = rowOf("quotations", quotation);
    EXPECT_EQ(q.value(QStringLiteral("status")), QStringLiteral("Sales"));
    EXPECT_EQ(q.value(QStringLiteral("conversion_type")), QStringLiteral("Invoice"));
    EXPECT_EQ(q.value(QStringLiteral("conversion_reference")), number);

    // The quotation's wording wins; the lead's own completion then finds it done.
    const Rows conversions =
        db->rawQuery(QStringLiteral("SELECT * FROM crm_lead_conversion_history WHERE conversion_type = 'Sales Bill'"));
    // A single row proves that the second of the two ways did not add another conversion, and its
    // note shows which one wrote it.
    ASSERT_EQ(conversions.size(), 1);
    EXPECT_EQ(conversions[0].value(QStringLiteral("notes")), QStringLiteral("Sales Bill created from CRM quotation."));
    const Rows history = db->rawQuery(QStringLiteral("SELECT * FROM crm_lead_status_history"));
    // The move to "Won" is likewise recorded once. addLead and addConversion leave no row in this
    // table, so index 0 is the sale's own.
    ASSERT_EQ(history.size(), 1);
    EXPECT_EQ(history[0].value(QStringLiteral("notes")),
              QStringLiteral("Sales Bill ") + number + QStringLiteral(" created from CRM quotation."));
    EXPECT_EQ(rowOf("crm_leads", lead).value(QStringLiteral("status")), QStringLiteral("Won"));

    // The lead is now locked: a second bill for it is refused and writes nothing.
    expectRefused(
        [&] { sell({labourLine(QStringLiteral("Visit"), 1)}, billValues(QStringLiteral("BILL"), 250.0), {}, lead); },
        QStringLiteral("This lead is Won/Lost or no longer exists. Open its linked Invoice or Service Job Card."));
}

TEST_F(SalePostingTest, ClosedLeadRefusesTheWholeBill)
{
    const qint64 camera = addProduct(QStringLiteral("Camera"), 2);
    // The status is stored in lower case, so the test for a closed lead must not depend on the
    // spelling "Won".
    const qint64 lead = addLead(QStringLiteral("LEAD-00002"), QStringLiteral("won"));
    // The line has enough stock and the bill is paid in full, so the lead is the only reason to
    // refuse. The snapshot then shows that neither stock nor receipt was kept.
    expectRefused(
        [&] {
            sell({productLine(camera, QStringLiteral("Camera"), 1)}, billValues(QStringLiteral("GST"), 100.0, 100.0),
                 {}, lead);
        },
        QStringLiteral("This lead is Won/Lost or no longer exists. Open its linked Invoice or Service Job Card."));
}

TEST_F(SalePostingTest, OlderBillItemsTableGetsItsItemTypeColumn)
{
    erp::test::execute(*db, QStringLiteral("ALTER TABLE bill_items DROP COLUMN item_type"));
    // Stops the test if the column is still there. Otherwise the checks below would pass without
    // anything having been restored.
    ASSERT_FALSE(db->columnSet(QStringLiteral("bill_items")).contains(QStringLiteral("item_type")));
    // The file's open gives it the column back; a sale never reshapes a table.
    DatabaseHelper::instance().closeDatabase();
    // The close ends the connection that db pointed to, so db is set again before the helpers use
    // it.
    db = &programDatabase();
    const auto result = sell({labourLine(QStringLiteral("Visit"), 1)}, billValues(QStringLiteral("BILL"), 250.0));
    EXPECT_EQ(rowOf("bill_items", 1).value(QStringLiteral("item_type")), QStringLiteral("Service"));
    EXPECT_EQ(result.lines.size(), 1);
}

} // namespace
} // namespace erp::test
