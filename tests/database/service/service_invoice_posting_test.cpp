/*
 * Posts invoices for a completed job card against a test database and checks the tables the
 * posting touches: bills, bill lines, receipts, the card and its status history. SetUp builds the
 * card; figures() turns its stored part and labour rows into amounts, header() supplies name and
 * date, and save() hands both to the posting. A successful save is read back with plain SQL, while
 * a refused one is compared with a snapshot taken just before it. The recording announcer shows
 * whether, and at what point, the customer was reported as changed.
 */
#include "database/service/service_invoice_posting.h"
#include "database/service/service_invoice_store.h"
#include "database/service/service_job_card_labour_store.h"
#include "database/service/service_job_card_part_store.h"
#include "database/service/service_job_card_workflow_store.h"
#include "models/customers/customer_account_announcer.h"
#include "models/service/service_invoice_lines.h"
#include "support/job_card_fixture.h"

#include <functional>

namespace erp {
namespace {

using test::JobCardTest;
using test::map;

// Hears each announcement and what the database held at that moment.
class CommittedAnnouncer final : public CustomerAccountAnnouncer {
public:
    // Stores the id before running the hook, so a test can look at the database from inside the
    // announcement. The check matters: calling an empty std::function throws, and an exception
    // leaving a noexcept method ends the program.
    void customerAccountChanged(qint64 customerId) noexcept override
    {
        ids.append(customerId);
        if (onHeard)
            onHeard();
    }
    QList<qint64> ids;
    std::function<void()> onHeard;
};

// A completed CCTV card with an advance of 400 taken by UPI, one spare part
// (2 x 100, no HSN of its own) and one labour line of 1000 at 18 %.
class ServiceInvoicePostingTest : public JobCardTest {
protected:
    // Rows are added while the card is still open. The move to Completed comes last, as a card's
    // first invoice is refused until the card is completed.
    void SetUp() override
    {
        JobCardTest::SetUp();
        const auto created = saveCard(cardValues(QStringLiteral("CCTV"), 400.0));
        card = created.document.value(QStringLiteral("id")).toLongLong();
        number = created.document.value(QStringLiteral("job_card_number")).toString();
        const qint64 disk = addProduct(QStringLiteral("Hard disk"), 5);
        addPartRow(card, disk, 2, 2);
        addLabourRow(card, 1000.0);
        ServiceJobCardWorkflowStore(*db).updateServiceJobCardStatus(card, QStringLiteral("Completed"));
    }

    // Parts come before labour, and the first test relies on that order: item 0 of the saved bill
    // is the hard disk, item 1 the labour.
    QList<QVariantMap> cardLines() const
    {
        QList<QVariantMap> lines;
        for (const Row &part : ServiceJobCardPartStore(*db).getServiceJobCardParts(card))
            lines.append(ServiceInvoiceLines::fromPart(part));
        for (const Row &labour : ServiceJobCardLabourStore(*db).getServiceJobCardLabour(card))
            lines.append(ServiceInvoiceLines::fromLabour(labour));
        return lines;
    }
    // The received amount is text, as a user would type it. The default advance equals the 400
    // taken in SetUp; passing 0 keeps that advance out of the invoice although its receipt still
    // exists.
    ServiceInvoiceFigures figures(const QString &billType, const QString &received, double advance = 400.0) const
    {
        return ServiceInvoiceFigures(
            {cardLines(), billType, ServiceInvoiceFigures::kCgstSgst, 18, QString(), received, advance});
    }
    ServiceInvoiceHeader header() const
    {
        // The padded name must reach the bill trimmed. 31 March 2027 is the last day of an April
        // to March financial year, so the bill falls in 2026-27; one day later it would be
        // 2027-28.
        return invoiceHeader(card, number, QStringLiteral(" Ravi Kumar "), QStringLiteral("9876543210"),
                             QDateTime(QDate(2027, 3, 31), QTime(10, 30)), QStringLiteral("UPI"));
    }
    QString save(const ServiceInvoiceFigures &figures)
    {
        return ServiceInvoicePosting(*db, &announcer).save(figures, header(), customer);
    }
    Row billRow(const QString &billNumber) const
    {
        // Gives a default, empty row when no bill has this number, so the checks that follow fail
        // on their values instead of reading out of range.
        return db->rawQuery(QStringLiteral("SELECT * FROM bills WHERE bill_number = ?"), {billNumber}).value(0);
    }

    CommittedAnnouncer announcer;
    // Starts at -1 so that an announcement never heard differs from one heard while the table was
    // empty.
    qint64 billsWhenHeard = -1;
    qint64 card = 0;
    QString number;
};

TEST_F(ServiceInvoicePostingTest, WritesTheBillLinesAdvanceReceiptAndInvoicedCard)
{
    // Counts the bills during the announcement itself; the 1 expected at the end means the bill
    // row was already written when the customer was reported.
    announcer.onHeard = [this] { billsWhenHeard = count("bills"); };
    const QString billNumber = save(figures(ServiceInvoiceFigures::kGst, QStringLiteral("300")));
    EXPECT_EQ(billNumber, QStringLiteral("GST-00001"));

    const Row bill = billRow(billNumber);
    EXPECT_EQ(bill.value(QStringLiteral("bill_type")).toString(), QStringLiteral("GST"));
    EXPECT_EQ(bill.value(QStringLiteral("customer_id")).toLongLong(), customer);
    EXPECT_EQ(bill.value(QStringLiteral("customer_name")).toString(), QStringLiteral("Ravi Kumar"));
    EXPECT_EQ(bill.value(QStringLiteral("service_job_card_id")).toLongLong(), card);
    EXPECT_EQ(bill.value(QStringLiteral("gst_type")).toString(), QStringLiteral("CGST + SGST"));
    EXPECT_DOUBLE_EQ(bill.value(QStringLiteral("gst_percentage")).toDouble(), 18.0);
    EXPECT_DOUBLE_EQ(bill.value(QStringLiteral("subtotal")).toDouble(), 1200.0);
    // Prices include the tax, so it is taken out of the total and not added: 1200 / 1.18 is about
    // 1016.95, and the other 183.05 splits into two halves of about 91.53.
    EXPECT_NEAR(bill.value(QStringLiteral("taxable_amount")).toDouble(), 1200.0 / 1.18, 1e-9);
    EXPECT_NEAR(bill.value(QStringLiteral("cgst")).toDouble(), (1200.0 - 1200.0 / 1.18) / 2, 1e-9);
    EXPECT_NEAR(bill.value(QStringLiteral("grand_total")).toDouble(), 1200.0, 1e-9);
    // The advance of 400 and the 300 paid now both count as received: 700 of 1200, leaving 500
    // open, hence PARTIAL.
    EXPECT_NEAR(bill.value(QStringLiteral("received_amount")).toDouble(), 700.0, 1e-9);
    EXPECT_NEAR(bill.value(QStringLiteral("balance_amount")).toDouble(), 500.0, 1e-9);
    EXPECT_EQ(bill.value(QStringLiteral("payment_status")).toString(), QStringLiteral("PARTIAL"));
    EXPECT_EQ(bill.value(QStringLiteral("financial_year")).toString(), QStringLiteral("2026-27"));
    EXPECT_EQ(bill.value(QStringLiteral("bill_date")).toString(), QStringLiteral("2027-03-31T10:30:00.000"));

    const Rows items = db->rawQuery(QStringLiteral("SELECT * FROM bill_items WHERE bill_id = ? ORDER BY id"),
                                    {bill.value(QStringLiteral("id"))});
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items.at(0).value(QStringLiteral("product_name")).toString(), QStringLiteral("Hard disk"));
    EXPECT_FALSE(items.at(0).value(QStringLiteral("product_id")).isNull());
    EXPECT_EQ(items.at(0).value(QStringLiteral("quantity")).toLongLong(), 2);
    EXPECT_DOUBLE_EQ(items.at(0).value(QStringLiteral("rate")).toDouble(), 100.0);
    // Labour is not a stock product, so its line has a null product id, while the part line keeps
    // one.
    EXPECT_TRUE(items.at(1).value(QStringLiteral("product_id")).isNull());
    EXPECT_NEAR(items.at(1).value(QStringLiteral("total")).toDouble(), 1000.0, 1e-9);

    const Rows advance = advanceReceipts(number);
    ASSERT_EQ(advance.size(), 1);
    // The receipt written when the advance was taken is reused: it gets the bill's id and a longer
    // note, and no second receipt for the 400 appears.
    EXPECT_EQ(advance.at(0).value(QStringLiteral("bill_id")), bill.value(QStringLiteral("id")));
    EXPECT_TRUE(advance.at(0)
                    .value(QStringLiteral("notes"))
                    .toString()
                    .endsWith(QStringLiteral(" | Applied to Invoice GST-00001.")));
    // The 300 gets a receipt of its own, without the advance in its amount; otherwise the 400
    // would be counted twice.
    const Row receipt = db->rawQuery(QStringLiteral("SELECT * FROM customer_payments WHERE reference_number = ?"),
                                     {QStringLiteral("Invoice GST-00001")})
                            .value(0);
    EXPECT_TRUE(receipt.value(QStringLiteral("receipt_number")).toString().startsWith(QStringLiteral("REC-")));
    EXPECT_DOUBLE_EQ(receipt.value(QStringLiteral("amount")).toDouble(), 300.0);
    EXPECT_EQ(receipt.value(QStringLiteral("payment_mode")).toString(), QStringLiteral("UPI"));
    EXPECT_EQ(receipt.value(QStringLiteral("notes")).toString(),
              QStringLiteral("Additional payment against Service Job Card ") + number);

    const Row cardRow = rowOf("service_job_cards", card);
    EXPECT_EQ(cardRow.value(QStringLiteral("job_status")).toString(), QStringLiteral("Invoiced"));
    EXPECT_EQ(cardRow.value(QStringLiteral("invoice_status")).toString(), QStringLiteral("Invoiced"));
    EXPECT_EQ(cardRow.value(QStringLiteral("invoice_number")).toString(), billNumber);
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT notes FROM service_job_card_status_history WHERE job_card_id = ? "
                                        "ORDER BY id DESC LIMIT 1"),
                         {card})
                  .toString(),
              QStringLiteral("Converted to Invoice: GST-00001"));
    // One save reports the customer once, although two receipts were touched.
    EXPECT_EQ(announcer.ids, QList<qint64>{customer});
    EXPECT_EQ(billsWhenHeard, 1);
}

TEST_F(ServiceInvoicePostingTest, APlainBillCarriesNoTaxAndTellsNobodyWithoutMoney)
{
    // With an advance of 0 and nothing received, no receipt is written or changed. That is why the
    // bill is DUE, has no payment date and causes no announcement.
    const QString billNumber = save(figures(ServiceInvoiceFigures::kNonGst, QString(), 0.0));
    EXPECT_EQ(billNumber, QStringLiteral("BILL-00001"));
    const Row bill = billRow(billNumber);
    EXPECT_EQ(bill.value(QStringLiteral("bill_type")).toString(), QStringLiteral("Non-GST"));
    EXPECT_DOUBLE_EQ(bill.value(QStringLiteral("gst_percentage")).toDouble(), 0.0);
    EXPECT_DOUBLE_EQ(bill.value(QStringLiteral("gst_total")).toDouble(), 0.0);
    EXPECT_DOUBLE_EQ(bill.value(QStringLiteral("taxable_amount")).toDouble(), 1200.0);
    EXPECT_EQ(bill.value(QStringLiteral("payment_status")).toString(), QStringLiteral("DUE"));
    EXPECT_TRUE(bill.value(QStringLiteral("payment_date")).isNull());
    // The labour was entered at 18 %, so a rate copied from the card onto a plain bill's line
    // would be caught here.
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM bill_items WHERE bill_id = ? AND (cgst != 0 OR "
                                        "igst != 0 OR gst_percentage != 0)"),
                         {bill.value(QStringLiteral("id"))})
                  .toLongLong(),
              0);
    EXPECT_TRUE(announcer.ids.isEmpty());
}

// The cases share one database, and what one arranges stays for the next. After the second case
// the advance receipt is no longer recognised, so the third passes an advance of 0 to reach its
// own refusal.
TEST_F(ServiceInvoicePostingTest, ARefusalInsideLeavesNothingAndTellsNobody)
{
    struct Case {
        const char *name;
        std::function<void()> arrange;
        double advance;
        const char *received;
        QString expected;
    };
    const Case cases[] = {
        {"more received than the bill's due", [] {}, 400.0, "900",
         QStringLiteral("Customer payment cannot be greater than bill due ₹800.00.")},
        {"the card's advance receipt is gone",
         [this] {
             // Reference number and amount stay as they were; changing the notes alone is enough
             // for the posting to stop finding the card's advance.
             test::execute(*db,
                           QStringLiteral("UPDATE customer_payments SET notes = 'Moved' WHERE reference_number = ?"),
                           {QStringLiteral("Job Card ") + number});
         },
         400.0, "", ServiceInvoicePosting::kAdvanceMissing},
        {"the card is already invoiced", [this] { addServiceBill(QStringLiteral("GST-00099"), card, 50.0); }, 0.0, "",
         QStringLiteral("This Job Card already has an active Service Invoice.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        // Taken after arrange(), so rows the case adds itself, such as bill GST-00099, belong to
        // the baseline.
        const qint64 bills = count("bills");
        const qint64 lines = count("bill_items");
        const qint64 receipts = count("customer_payments");
        const Rows receiptRows = db->rawQuery(QStringLiteral("SELECT * FROM customer_payments ORDER BY id"));
        const Row cardBefore = rowOf("service_job_cards", card);
        const qint64 history = historyRows(card);
        EXPECT_EQ(test::failureOf(
                      [&] { save(figures(ServiceInvoiceFigures::kGst, QString::fromUtf8(c.received), c.advance)); }),
                  c.expected);
        EXPECT_EQ(count("bills"), bills);
        EXPECT_EQ(count("bill_items"), lines);
        EXPECT_EQ(count("customer_payments"), receipts);
        // Counts would miss a change in place. Applying the advance rewrites bill_id and notes of
        // an existing receipt, so whole rows are compared.
        EXPECT_EQ(db->rawQuery(QStringLiteral("SELECT * FROM customer_payments ORDER BY id")), receiptRows);
        EXPECT_EQ(rowOf("service_job_cards", card), cardBefore);
        EXPECT_EQ(historyRows(card), history);
        EXPECT_TRUE(announcer.ids.isEmpty());
    }
}

TEST_F(ServiceInvoicePostingTest, TheCustomerIsTheCardsOwnElseTheNewestWithTheTypedMobile)
{
    const qint64 older = addCustomer(QStringLiteral("Old Asha"), QStringLiteral(" 9000000001 "));
    const qint64 newer = addCustomer(QStringLiteral("Asha"), QStringLiteral("9000000001"));
    // Added last and starting with the searched digits: a prefix match that takes the newest
    // customer would wrongly pick this one.
    addCustomer(QStringLiteral("Other"), QStringLiteral("90000000012"));
    ASSERT_LT(older, newer);
    ServiceInvoicePosting posting(*db);
    EXPECT_EQ(posting.resolveCustomer(customer, QStringLiteral("9000000001")), std::optional<qint64>(customer));
    // An id of 0 or below means the card names no customer, so the trimmed mobile decides. A blank
    // mobile finds nobody.
    EXPECT_EQ(posting.resolveCustomer(0, QStringLiteral(" 9000000001")), std::optional<qint64>(newer));
    EXPECT_EQ(posting.resolveCustomer(-1, QStringLiteral("9111111111")), std::nullopt);
    EXPECT_EQ(posting.resolveCustomer(0, QStringLiteral("  ")), std::nullopt);
}

} // namespace
} // namespace erp
