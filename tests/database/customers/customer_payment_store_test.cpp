/*
 * Drives customer receipts through the payment store and checks what they leave in the tables. A
 * receipt may name a bill, an E-Sevai bill, a developer sale or nothing, and a stored one also
 * updates the document it pays. Refusals are checked by exact message, and by a snapshot of the
 * money tables that must not change. The fixture's `announcer` collects the customer ids the store
 * reports. It has to stay empty after a refusal and while a caller owns the transaction.
 */
#include "database/customers/customer_payment_store.h"
#include "models/sales/document_number_rules.h"
#include "support/customer_money_fixture.h"

using namespace erp;
using namespace erp::test;

namespace {

class CustomerReceiptTest : public CustomerMoneyTest {
protected:
    // Builds a new store for each call, so nothing carries over between two receipts except the
    // database and the shared announcer.
    CustomerPaymentStore store() { return CustomerPaymentStore(*db, &announcer); }

    // Leaves `receiptNumber` unset, so the store picks the number, and leaves walk-in bills
    // disallowed. An empty `billId` makes a receipt without a document. Date and mode are fixed
    // because a later test expects to find them copied onto the bill.
    static CustomerPaymentStore::Payment payment(std::optional<qint64> billId, qint64 customerId, double amount)
    {
        CustomerPaymentStore::Payment p;
        p.billId = billId;
        p.branch = QStringLiteral("Head Office");
        p.customerId = customerId;
        p.financialYear = QStringLiteral("2026-27");
        p.paymentDate = QStringLiteral("2026-05-10");
        p.amount = amount;
        p.paymentMode = QStringLiteral("UPI");
        return p;
    }
    // Writes the row without going through the store, so that an id and a receipt number which do
    // not belong together can be set up.
    void addNumberedReceipt(qint64 id, const QString &number)
    {
        insert(*db, QStringLiteral("customer_payments"),
               map({{"id", id},
                    {"receipt_number", number},
                    {"customer_id", 1},
                    {"payment_date", QStringLiteral("2026-05-01")},
                    {"amount", 10.0}}));
    }
};

// The next number is one above the larger of the highest id and the highest REC number, padded to
// five digits. Ids up to 57 with REC-00012 give 58, and id 3 with REC-00090 gives 91. Past 99999
// the number simply grows to six digits. Numbers of another form, such as X-57, count only through
// their row's id.
TEST_F(CustomerReceiptTest, ReceiptNumbersFollowTheHighestIdAndNumberInUse)
{
    struct Case {
        const char *name;
        QList<std::pair<qint64, QString>> existing;
        QString expected;
    };
    const QList<Case> cases = {
        {"empty table", {}, QStringLiteral("REC-00001")},
        {"id 99999", {{99999, QStringLiteral("X-1")}}, QStringLiteral("REC-100000")},
        {"ids to 57, REC-00012 in use",
         {{12, QStringLiteral("REC-00012")}, {57, QStringLiteral("X-57")}},
         QStringLiteral("REC-00058")},
        {"a number ahead of the ids", {{3, QStringLiteral("REC-00090")}}, QStringLiteral("REC-00091")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one table, so it is emptied first. The third case expects REC-00058
        // right after rows with ids near 100000 were deleted, so the number must come from the
        // rows present and not from ids once handed out.
        execute(*db, QStringLiteral("DELETE FROM customer_payments"));
        for (const auto &[id, number] : c.existing)
            addNumberedReceipt(id, number);
        // Asking for a number reserves nothing. The insert below works it out again and arrives at
        // the same one only because no other receipt was written in between.
        EXPECT_EQ(store().generatePaymentReceiptNumber(), c.expected);
        // The receipt itself takes the same number inside its own transaction.
        const qint64 id = store().insertCustomerPayment(payment(std::nullopt, 4, 25.0));
        EXPECT_EQ(value("customer_payments", id, "receipt_number").toString(), c.expected);
    }
}

// The amount is compared with the due before being rounded to paise: 500.001 would round to
// 500.00, yet it is refused. NaN needs care because every ordered comparison with it is false, so
// a plain test for "zero or less" would let it through.
TEST_F(CustomerReceiptTest, AReceiptIsCheckedAgainstTheBillDue)
{
    struct Case {
        double amount;
        QString failure;
    };
    const QList<Case> cases = {
        {500.0, QStringLiteral("<no failure>")},
        {500.001, QStringLiteral("Customer payment cannot be greater than bill due ₹500.00.")},
        {0.0, QStringLiteral("Customer payment amount must be greater than zero.")},
        {-20.0, QStringLiteral("Customer payment amount must be greater than zero.")},
        {std::nan(""), QStringLiteral("Customer payment amount must be greater than zero.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.amount);
        // Each case gets its own unpaid bill, so the accepted payment cannot change the due that
        // later cases are measured against. The number is taken from the count of bills to keep it
        // distinct.
        const qint64 bill = addBill(QStringLiteral("GST-%1").arg(count("bills") + 1), customer, 500.0);
        EXPECT_EQ(failureOf([&] { store().insertCustomerPayment(payment(bill, customer, c.amount)); }), c.failure);
    }
    // Only the accepted receipt was written, and it paid its bill in full.
    ASSERT_EQ(count("customer_payments"), 1);
    // The accepted case stands first in the list, so its bill has id 1. Moving that case down
    // would make these checks read an unpaid bill.
    const Row bill = rowOf("bills", 1);
    EXPECT_EQ(bill.value(QStringLiteral("received_amount")).toDouble(), 500.0);
    // `advance_paid` and `received_amount` carry the same running total after a receipt, and both
    // have to be kept in step.
    EXPECT_EQ(bill.value(QStringLiteral("advance_paid")).toDouble(), 500.0);
    EXPECT_EQ(bill.value(QStringLiteral("balance_amount")).toDouble(), 0.0);
    EXPECT_EQ(bill.value(QStringLiteral("payment_status")).toString(), QStringLiteral("PAID"));
    EXPECT_EQ(bill.value(QStringLiteral("payment_date")).toString(), QStringLiteral("2026-05-10"));
    EXPECT_EQ(bill.value(QStringLiteral("payment_mode")).toString(), QStringLiteral("UPI"));
    // A single id means the accepted receipt was announced once and the four refused ones not at
    // all.
    EXPECT_EQ(announcer.ids, QList<qint64>{customer});
}

TEST_F(CustomerReceiptTest, MoneyRecordedOnTheBillWithoutReceiptsStaysReceived)
{
    // The bill says 300 was received, but only 100 of that has a receipt, so 200 is money without
    // one. A payment of 50 then makes 200 + 100 + 50 = 350. Summing the receipts alone would give
    // 150 and lose the 200.
    const qint64 bill = addBill(QStringLiteral("GST-00001"), customer, 1000.0, 300.0);
    addReceipt(bill, customer, 100.0);
    store().insertCustomerPayment(payment(bill, customer, 50.0));
    EXPECT_EQ(real("bills", bill, "advance_paid"), 350.0);
    EXPECT_EQ(real("bills", bill, "received_amount"), 350.0);
    EXPECT_EQ(real("bills", bill, "balance_amount"), 650.0);
    EXPECT_EQ(value("bills", bill, "payment_status").toString(), QStringLiteral("PARTIAL"));
    // The due is what is left beyond the uncovered 200 and the receipts.
    EXPECT_EQ(failureOf([&] { store().insertCustomerPayment(payment(bill, customer, 650.01)); }),
              QStringLiteral("Customer payment cannot be greater than bill due ₹650.00."));
}

TEST_F(CustomerReceiptTest, PaiseNoiseNeverLeavesAPaidBillPartial)
{
    // In doubles 0.3 - 0.1 falls slightly below 0.2, and 0.1 + 0.2 lies slightly above 0.3. The
    // second payment must neither be refused as too large nor leave a trace of balance that keeps
    // the bill PARTIAL.
    const qint64 bill = addBill(QStringLiteral("GST-00001"), customer, 0.3);
    store().insertCustomerPayment(payment(bill, customer, 0.1));
    store().insertCustomerPayment(payment(bill, customer, 0.2));
    EXPECT_EQ(real("bills", bill, "received_amount"), 0.3);
    EXPECT_EQ(real("bills", bill, "balance_amount"), 0.0);
    EXPECT_EQ(value("bills", bill, "payment_status").toString(), QStringLiteral("PAID"));
    // With the due at exactly zero the refusal is "no outstanding balance", not "greater than bill
    // due". A leftover fraction would bring up the wrong message.
    EXPECT_EQ(failureOf([&] { store().insertCustomerPayment(payment(bill, customer, 0.01)); }),
              QStringLiteral("Selected bill has no outstanding balance."));
}

TEST_F(CustomerReceiptTest, BillRefusalsWriteNothing)
{
    const qint64 other = addCustomer(QStringLiteral("Meena"), QStringLiteral("9876543211"));
    const qint64 open = addBill(QStringLiteral("GST-00001"), customer, 500.0);
    const qint64 cancelled = addBill(QStringLiteral("GST-00002"), customer, 500.0, 0.0, QStringLiteral(" cancelled "));
    // The null customer makes this a walk-in bill, which is paid under customer id 0.
    const qint64 walkIn = addBill(QStringLiteral("GST-00003"), QVariant(), 500.0);
    const qint64 paid = addBill(QStringLiteral("GST-00004"), customer, 500.0, 500.0);

    struct Case {
        const char *name;
        CustomerPaymentStore::Payment payment;
        QString failure;
    };
    CustomerPaymentStore::Payment allBranches = payment(open, customer, 10.0);
    // The blanks around the text show that the branch is trimmed before it is compared. This entry
    // stands for no single branch, so it is refused just like an empty one.
    allBranches.branch = QStringLiteral(" All Branches ");
    CustomerPaymentStore::Payment blankBranch = payment(open, customer, 10.0);
    blankBranch.branch = QStringLiteral("  ");
    CustomerPaymentStore::Payment walkInWithoutLeave = payment(walkIn, 0, 10.0);
    CustomerPaymentStore::Payment walkInAsCustomer = payment(walkIn, 7, 10.0);
    // The permission covers customer 0 only. With it set, customer 7 still may not pay a bill that
    // has no customer.
    walkInAsCustomer.allowWalkInInvoice = true;
    const QList<Case> cases = {
        {"missing bill", payment(999, customer, 10.0), QStringLiteral("Bill not found.")},
        {"cancelled", payment(cancelled, customer, 10.0), QStringLiteral("Cancelled bills cannot receive payments.")},
        {"other customer", payment(open, other, 10.0), QStringLiteral("This bill belongs to a different customer.")},
        {"walk-in without leave", walkInWithoutLeave, QStringLiteral("This bill belongs to a different customer.")},
        {"walk-in bill, customer 7", walkInAsCustomer, QStringLiteral("This bill belongs to a different customer.")},
        {"nothing due", payment(paid, customer, 10.0), QStringLiteral("Selected bill has no outstanding balance.")},
        {"all branches", allBranches, QStringLiteral("Select the actual branch for this Customer Payment.")},
        {"blank branch", blankBranch, QStringLiteral("Select the actual branch for this Customer Payment.")},
    };
    // Taken after the bills are set up and before the first refusal, so a write by whichever case
    // shows as a difference at the end.
    const QString before = moneySnapshot();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(failureOf([&] { store().insertCustomerPayment(c.payment); }), c.failure);
    }
    EXPECT_EQ(moneySnapshot(), before);
    EXPECT_TRUE(announcer.ids.isEmpty());

    // A walk-in invoice takes a receipt for customer 0 when allowed.
    CustomerPaymentStore::Payment walkInPayment = payment(walkIn, 0, 200.0);
    walkInPayment.allowWalkInInvoice = true;
    const qint64 id = store().insertCustomerPayment(walkInPayment);
    EXPECT_EQ(value("customer_payments", id, "customer_id").toLongLong(), 0);
    EXPECT_EQ(real("bills", walkIn, "received_amount"), 200.0);
    // The walk-in receipt is stored and its bill updated, but customer 0 is nobody's account, so
    // there is no one to announce.
    EXPECT_TRUE(announcer.ids.isEmpty());
}

TEST_F(CustomerReceiptTest, ReferencesThatNameNoDocumentAreStoredAsGiven)
{
    const qint64 bill = addBill(QStringLiteral("GST-00001"), customer, 500.0);
    // Keeps only the snapshot text before the first "customer_payments". The part after it changes
    // with each receipt stored below, while this part must stay the same as long as no bill is
    // touched.
    const QString bills = moneySnapshot().section(QStringLiteral("customer_payments"), 0, 0);
    for (const std::optional<qint64> reference :
         {std::optional<qint64>(0), std::optional<qint64>(-5), std::optional<qint64>()}) {
        const qint64 id = store().insertCustomerPayment(payment(reference, customer, 75.0));
        const QVariant stored = value("customer_payments", id, "bill_id");
        if (reference)
            EXPECT_EQ(stored.toLongLong(), *reference);
        else
            EXPECT_TRUE(stored.isNull());
    }
    EXPECT_EQ(moneySnapshot().section(QStringLiteral("customer_payments"), 0, 0), bills);
    EXPECT_EQ(real("bills", bill, "received_amount"), 0.0);
}

TEST_F(CustomerReceiptTest, EsavaiReceiptsAreExactToThePaisa)
{
    // Without the module's tables the bill cannot be found.
    EXPECT_EQ(failureOf([&] { store().insertCustomerPayment(payment(esavaiReference(1), customer, 10.0)); }),
              QStringLiteral("E-Sevai bill not found."));
    EXPECT_EQ(failureOf([&] { store().insertCustomerPayment(payment(developerReference(1), customer, 10.0)); }),
              QStringLiteral("E-Sevai bill not found."));

    createCounterTables();
    const qint64 counter = addEsavaiBill(customer, 100.0, 0.0, QStringLiteral("XEROX"));
    // The receipt has one bill reference for all kinds of document, so the row id of a counter
    // bill is first turned into a reference that cannot be taken for an ordinary bill's id.
    const qint64 reference = esavaiReference(counter);
    // A negative amount gets another message here than on an ordinary bill, so the E-Sevai path
    // checks the amount by its own rule.
    EXPECT_EQ(failureOf([&] { store().insertCustomerPayment(payment(reference, customer, -1.0)); }),
              QStringLiteral("Enter a finite non-negative amount"));
    // 100.005 is 100.01 once in paise, a paisa above the due.
    EXPECT_EQ(failureOf([&] { store().insertCustomerPayment(payment(reference, customer, 100.005)); }),
              QStringLiteral("Customer payment cannot be greater than E-Sevai bill due ₹100.00."));

    // The amount is rounded to paise before it is stored, 12.345 becoming 12.35. Receipt, bill and
    // balance all use the rounded value, so 100.00 - 12.35 leaves exactly 87.65.
    const qint64 first = store().insertCustomerPayment(payment(reference, customer, 12.345));
    EXPECT_EQ(real("customer_payments", first, "amount"), 12.35);
    EXPECT_EQ(real("esavai_bills", counter, "received_amount"), 12.35);
    EXPECT_EQ(real("esavai_bills", counter, "balance_amount"), 87.65);
    // `cash_in` ends at 12.35 although the receipt's mode is UPI, so it follows the money received
    // and not the way it was paid.
    EXPECT_EQ(real("esavai_bills", counter, "cash_in"), 12.35);
    EXPECT_EQ(value("esavai_bills", counter, "payment_status").toString(), QStringLiteral("PARTIAL"));
    EXPECT_FALSE(value("esavai_bills", counter, "updated_at").toString().isEmpty());

    // Pays exactly the balance left by the first receipt. Had that receipt been booked unrounded,
    // the sum would miss 100.00 and the bill would not close as PAID.
    store().insertCustomerPayment(payment(reference, customer, 87.65));
    EXPECT_EQ(real("esavai_bills", counter, "balance_amount"), 0.0);
    EXPECT_EQ(value("esavai_bills", counter, "payment_status").toString(), QStringLiteral("PAID"));
    EXPECT_EQ(failureOf([&] { store().insertCustomerPayment(payment(reference, customer, 0.01)); }),
              QStringLiteral("Selected E-Sevai bill has no outstanding balance."));
}

TEST_F(CustomerReceiptTest, CounterBillRefusalsAndDeveloperSales)
{
    createCounterTables();
    const qint64 sale = addDeveloperSale(customer, 100.0);
    const qint64 esavai = addEsavaiBill(customer, 50.0);
    // The status is set in mixed case, so the check for cancelled counter bills must not depend on
    // capitals.
    execute(*db, QStringLiteral("UPDATE esavai_bills SET bill_status = 'Cancelled' WHERE id = ?"), {esavai});

    EXPECT_EQ(failureOf([&] { store().insertCustomerPayment(payment(esavaiReference(esavai), customer, 5.0)); }),
              QStringLiteral("Cancelled E-Sevai bills cannot receive payments."));
    EXPECT_EQ(failureOf([&] { store().insertCustomerPayment(payment(developerReference(sale), 99, 5.0)); }),
              QStringLiteral("This E-Sevai bill belongs to a different customer."));
    // 100.02 is two paise above the due and is refused, while 100.005, which becomes 100.01, is
    // accepted just below. An E-Sevai bill refuses that same 100.005, so the two kinds cannot
    // share one limit.
    EXPECT_EQ(failureOf([&] { store().insertCustomerPayment(payment(developerReference(sale), customer, 100.02)); }),
              QStringLiteral("Customer payment cannot be greater than E-Sevai bill due ₹100.00."));

    // Developer sales keep the paisa tolerance.
    store().insertCustomerPayment(payment(developerReference(sale), customer, 100.005));
    EXPECT_EQ(real("developer_sales", sale, "received_amount"), 100.01);
    // The received amount may end a paisa above the sale's 100.00, but the balance stops at zero
    // instead of going to -0.01.
    EXPECT_EQ(real("developer_sales", sale, "balance_amount"), 0.0);
    EXPECT_EQ(value("developer_sales", sale, "payment_status").toString(), QStringLiteral("PAID"));
    EXPECT_EQ(value("developer_sales", sale, "payment_mode").toString(), QStringLiteral("UPI"));
}

// The static overloads work in the transaction they are given and leave the commit to its owner.
// They have no announcer, as an announcement made before the commit could report a receipt that is
// later rolled back.
TEST_F(CustomerReceiptTest, InsideACallersTransactionNothingIsAnnounced)
{
    const qint64 bill = addBill(QStringLiteral("GST-00001"), customer, 500.0);
    db->transaction([&](Transaction &txn) {
        CustomerPaymentStore::insertCustomerPayment(txn, payment(bill, customer, 100.0));
        // Numbers asked inside the transaction see the receipt just written.
        EXPECT_EQ(CustomerPaymentStore::generatePaymentReceiptNumber(txn), QStringLiteral("REC-00002"));
    });
    EXPECT_TRUE(announcer.ids.isEmpty());
    EXPECT_EQ(real("bills", bill, "received_amount"), 100.0);

    // A caller's failure later in its transaction takes the receipt back.
    EXPECT_THROW(db->transaction([&](Transaction &txn) {
        // This second receipt would bring the bill to 200. The exception after it undoes both the
        // receipt row and the bill's totals, so one receipt and 100 remain.
        CustomerPaymentStore::insertCustomerPayment(txn, payment(bill, customer, 100.0));
        throw StateError(QStringLiteral("later step failed"));
    }),
                 StateError);
    EXPECT_EQ(count("customer_payments"), 1);
    EXPECT_EQ(real("bills", bill, "received_amount"), 100.0);
}

// The late-synced insert must follow the same rules as the ordinary one: same numbering, same
// update of the bill, same announcement and same refusals. Only the moment at which the data is
// forced to disk differs.
TEST_F(CustomerReceiptTest, AReceiptCommittedBeforeTheDiskSyncIsStoredAndRefusedAsAnyOther)
{
    // Read before the insert, because a commit that is synced later may need another level for a
    // while. The last line of the test compares against this value.
    const int level = db->scalar(QStringLiteral("PRAGMA synchronous")).toInt();
    const qint64 bill = addBill(QStringLiteral("GST-00001"), customer, 500.0);
    const qint64 id = store().insertCustomerPaymentSyncedLater(payment(bill, customer, 200.0));
    EXPECT_EQ(value("customer_payments", id, "receipt_number").toString(), QStringLiteral("REC-00001"));
    EXPECT_EQ(real("bills", bill, "received_amount"), 200.0);
    EXPECT_EQ(announcer.ids, QList<qint64>{customer});
    // `logSync()` returns a function and the second pair of brackets runs it. Until it has run,
    // the receipt is committed and readable but not yet forced to disk.
    EXPECT_NO_THROW(db->logSync()());
    const QString before = moneySnapshot();
    // After 200 of 500 the due is 300, so 300.01 is one paisa too much. The announcer still holds
    // a single id afterwards, which shows that the refusal was not announced.
    EXPECT_EQ(failureOf([&] { store().insertCustomerPaymentSyncedLater(payment(bill, customer, 300.01)); }),
              QStringLiteral("Customer payment cannot be greater than bill due ₹300.00."));
    EXPECT_EQ(moneySnapshot(), before);
    EXPECT_EQ(announcer.ids, QList<qint64>{customer});
    // The file's own sync level is back for every other writer.
    EXPECT_EQ(db->scalar(QStringLiteral("PRAGMA synchronous")).toInt(), level);
}

TEST_F(CustomerReceiptTest, AReceiptNumberInUseFailsTheWholeInsert)
{
    const qint64 bill = addBill(QStringLiteral("GST-00001"), customer, 500.0);
    CustomerPaymentStore::Payment first = payment(bill, customer, 100.0);
    // A number given by the caller is used as it stands. If the store quietly chose a free one
    // instead, the second insert below would succeed.
    first.receiptNumber = QStringLiteral("REC-00007");
    store().insertCustomerPayment(first);
    const QString before = moneySnapshot();
    // The bill still owes 400, so the amount would be accepted and only the repeated number stands
    // in the way. The bill's update must go back together with the receipt, or the bill would show
    // 200 received for one receipt of 100.
    EXPECT_THROW(store().insertCustomerPayment(first), DatabaseError);
    EXPECT_EQ(moneySnapshot(), before);
    EXPECT_EQ(announcer.ids, QList<qint64>{customer});
}

TEST_F(CustomerReceiptTest, AnInvoicePaymentTakesTheBillsDetails)
{
    const qint64 bill = addBill(QStringLiteral("GST-00009"), customer, 800.0, 300.0);
    // Only the bill, the mode and the amount are passed. Customer, branch and reference number are
    // read from the bill, so the receipt cannot disagree with the document it pays.
    const qint64 id = store().recordInvoicePayment(bill, QStringLiteral("Card"), 200.0);
    const Row receipt = rowOf("customer_payments", id);
    EXPECT_EQ(receipt.value(QStringLiteral("receipt_number")).toString(), QStringLiteral("REC-00001"));
    EXPECT_EQ(receipt.value(QStringLiteral("customer_id")).toLongLong(), customer);
    EXPECT_EQ(receipt.value(QStringLiteral("branch")).toString(), QStringLiteral("Head Office"));
    EXPECT_EQ(receipt.value(QStringLiteral("reference_number")).toString(), QStringLiteral("GST-00009"));
    EXPECT_EQ(receipt.value(QStringLiteral("notes")).toString(), QStringLiteral("Invoice additional payment"));
    EXPECT_EQ(receipt.value(QStringLiteral("payment_mode")).toString(), QStringLiteral("Card"));
    // The year comes from the day of recording, so the expected value is worked out from today's
    // date at run time and not written as a fixed text like the one in `payment`.
    EXPECT_EQ(receipt.value(QStringLiteral("financial_year")).toString(),
              DocumentNumberRules::financialYearFor(QDate::currentDate()));
    EXPECT_EQ(real("bills", bill, "received_amount"), 500.0);
    EXPECT_EQ(announcer.ids, QList<qint64>{customer});

    EXPECT_EQ(failureOf([&] { store().recordInvoicePayment(404, QStringLiteral("Cash"), 10.0); }),
              QStringLiteral("Bill not found."));
    // The bill still owes 300, so 10 would be accepted if it had a branch. The branch taken from
    // the bill goes through the same check as one given by a caller.
    execute(*db, QStringLiteral("UPDATE bills SET branch = '' WHERE id = ?"), {bill});
    EXPECT_EQ(failureOf([&] { store().recordInvoicePayment(bill, QStringLiteral("Cash"), 10.0); }),
              QStringLiteral("Select the actual branch for this Customer Payment."));
}

} // namespace
