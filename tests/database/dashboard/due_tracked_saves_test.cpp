#include "database/customers/customer_payment_store.h"
#include "database/dashboard/dashboard_figures_store.h"
#include "database/sales/invoice_edit_store.h"
#include "database/service/service_invoice_posting.h"
#include "database/service/service_job_card_labour_store.h"
#include "models/customers/customer_due_total.h"
#include "models/service/service_invoice_lines.h"
#include "support/job_card_fixture.h"
#include "utils/all_branches.h"

namespace erp::test {
namespace {

// The saves of a shop's first day on the connection as the program holds it:
// the dashboard has read the due total, so every write to a customer's bills,
// receipts or master row is recorded for its next reload. Each save touches
// one customer more than once in its transaction; none may fail for it, and
// the dashboard's figure follows each one.
class DueTrackedSavesTest : public JobCardTest {
protected:
    CustomerDueTotal due()
    {
        const std::optional<CustomerDueTotal> total = DashboardFiguresStore(*db).getCustomerDueTotal();
        EXPECT_TRUE(total.has_value());
        return total.value_or(CustomerDueTotal());
    }

    static Customer newCustomer()
    {
        return Customer(QStringLiteral("Meena Stores"), QStringLiteral("91234 56780"),
                        QStringLiteral("4 Bazaar Street"), QString(), QString());
    }

    static Actor invoiceUser()
    {
        Actor actor;
        actor.userId = 1;
        actor.username = QStringLiteral("admin");
        actor.role = QStringLiteral("MD");
        actor.branchScope = AllBranches::kName;
        actor.permissions = {QStringLiteral("invoice")};
        return actor;
    }

    // Saves a sale for the customer and answers the bill id.
    qint64 saleFor(const Customer &buyer, double total, QVariant received = QVariant())
    {
        QVariantMap values = billValues(QStringLiteral("GST"), total, received, received);
        values.insert(QStringLiteral("balance_amount"), total - received.toDouble());
        const CustomerDocumentResult result = CustomerDocumentStore(*db).saveSale(
            std::nullopt, buyer, {labourLine(QStringLiteral("Fitting"), 1, total)}, std::nullopt, {}, values);
        return result.document.value(QStringLiteral("id")).toLongLong();
    }

    qint64 customerOfBill(qint64 billId) const
    {
        return rowOf("bills", billId).value(QStringLiteral("customer_id")).toLongLong();
    }
};

TEST_F(DueTrackedSavesTest, BillsPaymentsAndAdvanceEditsOfANewCustomerSaveAndCount)
{
    const CustomerDueTotal before = due();
    EXPECT_EQ(before.count, 0);

    // The first bill to a new customer, nothing received.
    qint64 first = 0;
    ASSERT_EQ(failureOf([&] { first = saleFor(newCustomer(), 1000.0); }), QStringLiteral("<no failure>"));
    const qint64 buyer = customerOfBill(first);
    ASSERT_GT(buyer, 0);
    EXPECT_EQ(due().total, 1000.0);

    // A second bill to the same customer, part paid, before the next reload.
    ASSERT_EQ(failureOf([&] { saleFor(stored(buyer), 600.0, 100.0); }), QStringLiteral("<no failure>"));
    ASSERT_EQ(failureOf([&] { saleFor(stored(buyer), 50.0); }), QStringLiteral("<no failure>"));
    CustomerDueTotal now = due();
    EXPECT_EQ(now.total, 1550.0);
    EXPECT_EQ(now.count, 1);

    // Add Payment on the first bill.
    ASSERT_EQ(failureOf([&] { CustomerPaymentStore(*db).recordInvoicePayment(first, QStringLiteral("Cash"), 300.0); }),
              QStringLiteral("<no failure>"));
    EXPECT_EQ(due().total, 1250.0);

    // The invoice editor's SAVE ADVANCE, twice without a reload between.
    InvoiceEditStore editor(*db, invoiceUser());
    ASSERT_EQ(failureOf([&] { editor.editAdvance(first, 200.0, QStringLiteral("UPI"), QStringLiteral("R1")); }),
              QStringLiteral("<no failure>"));
    ASSERT_EQ(failureOf([&] { editor.editAdvance(first, 400.0, QStringLiteral("UPI"), QStringLiteral("R2")); }),
              QStringLiteral("<no failure>"));
    now = due();
    const double owed =
        db->scalar(QStringLiteral("SELECT SUM(balance_amount) FROM bills WHERE customer_id = ?"), {buyer}).toDouble();
    // The edit replaced the bill's one receipt: 1000 - 400, 600 - 100, 50.
    EXPECT_EQ(owed, 1150.0);
    EXPECT_EQ(now.total, 1150.0);
    EXPECT_EQ(now.count, 1);
}

TEST_F(DueTrackedSavesTest, AJobCardWithAnAdvanceAndItsServiceInvoiceSaveAndCount)
{
    due();
    // A job card for a new customer with an advance.
    CustomerDocumentResult created;
    ASSERT_EQ(failureOf([&] {
                  created = CustomerDocumentStore(*db).saveJobCard(std::nullopt, newCustomer(), std::nullopt,
                                                                   QStringLiteral("Head Office"), std::nullopt, {},
                                                                   cardValues(QStringLiteral("CCTV"), 400.0));
              }),
              QStringLiteral("<no failure>"));
    const qint64 card = created.document.value(QStringLiteral("id")).toLongLong();
    const QString number = created.document.value(QStringLiteral("job_card_number")).toString();
    ASSERT_TRUE(created.customer.id.has_value());
    const qint64 buyer = *created.customer.id;
    ASSERT_EQ(advanceReceipts(number).size(), 1);
    // An advance alone is money held for the customer, not a due.
    EXPECT_EQ(due().count, 0);

    // Labour on the sheet, completion, then the service invoice.
    addLabourRow(card, 1000.0);
    ServiceJobCardWorkflowStore(*db).updateServiceJobCardStatus(card, QStringLiteral("Completed"));
    QList<QVariantMap> lines;
    for (const Row &labour : ServiceJobCardLabourStore(*db).getServiceJobCardLabour(card))
        lines.append(ServiceInvoiceLines::fromLabour(labour));
    const ServiceInvoiceFigures figures({lines, ServiceInvoiceFigures::kGst, ServiceInvoiceFigures::kCgstSgst, 18,
                                         QString(), QStringLiteral("100"), 400.0});
    const ServiceInvoiceHeader header =
        invoiceHeader(card, number, QStringLiteral("Meena Stores"), QStringLiteral("9123456780"),
                      QDateTime(QDate(2026, 5, 10), QTime(11, 0)), QStringLiteral("Cash"));
    QString billNumber;
    ASSERT_EQ(failureOf([&] { billNumber = ServiceInvoicePosting(*db).save(figures, header, buyer); }),
              QStringLiteral("<no failure>"));
    EXPECT_FALSE(billNumber.isEmpty());
    const CustomerDueTotal now = due();
    EXPECT_EQ(now.count, 1);
    EXPECT_EQ(now.total, 500.0);
}

} // namespace
} // namespace erp::test
