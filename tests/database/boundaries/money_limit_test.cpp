// Every store that writes a party's money keeps it within the one bound of
// the money stores, and says so in their sentence.
#include "database/boundaries/refusal_check.h"
#include "database/customers/customer_advance_store.h"
#include "database/customers/customer_store.h"
#include "database/esavai/esavai_bill_store.h"
#include "database/purchases/purchase_bill_save.h"
#include "database/purchases/supplier_payment_store.h"
#include "database/purchases/supplier_store.h"
#include "database/schema/esavai_schema.h"
#include "support/job_card_fixture.h"

namespace erp::test {
namespace {

// Has one helper for each way of writing money. A helper fills in a good record and leaves just
// the amounts open, so a test can push one of them over the bound while the rest stay in order.
class MoneyLimitTest : public JobCardTest {
protected:
    void SetUp() override
    {
        JobCardTest::SetUp();
        // The counter bill helper needs these tables, so they are made sure of before any test
        // body runs.
        db->transaction([](Transaction &txn) { EsavaiSchema::ensureTables(txn); });
        supplier = SupplierStore(*db).insertSupplier(map({{"name", text("Metro Traders")}}));
        product = addProduct(QStringLiteral("Camera"), 5);
    }

    // The single line stays at 100.0 whatever the grand total is, so the total can be moved to the
    // bound alone. An advance or received amount left out is passed as an invalid QVariant, which
    // differs from passing 0.0.
    CustomerDocumentResult sale(double grandTotal, QVariant advance = QVariant(), QVariant received = QVariant())
    {
        return sell({labourLine(QStringLiteral("Cabling"), 1, 100.0)},
                    billValues(QStringLiteral("BILL"), grandTotal, advance, received));
    }
    // The customer comes from the base fixture, so a refusal cannot be put down to a missing one.
    QVariantMap voucher(double amount)
    {
        CustomerAdvanceStore::Voucher v;
        v.branch = QStringLiteral("Head Office");
        v.customerId = customer;
        v.amount = amount;
        v.paymentDate = QStringLiteral("2026-05-10");
        return CustomerAdvanceStore(*db).createCustomerAdvanceVoucher(v);
    }
    // The item stays at 100.0 as in a sale, so the grand total and the paid amount are the figures
    // that move. Supplier and product are the ones stored in SetUp.
    qint64 purchase(double grandTotal, double paid)
    {
        const QVariantMap bill = map({{"purchase_number", text("PUR-00001")},
                                      {"purchase_date", text("2027-02-10")},
                                      {"supplier_id", supplier},
                                      {"supplier_name", text("Metro Traders")},
                                      {"branch", text("Head Office")},
                                      {"payment_mode", text("Cash")},
                                      {"grand_total", grandTotal},
                                      {"paid_amount", paid}});
        const QVariantMap item =
            map({{"product_id", product}, {"quantity", 1}, {"purchase_rate", 100.0}, {"total", 100.0}});
        return PurchaseBillSave(*db).savePurchaseBill(bill, {item});
    }
    qint64 supplierPayment(double amount)
    {
        SupplierPaymentStore::Payment given;
        given.amount = amount;
        given.branch = QStringLiteral("Head Office");
        given.paymentDate = QStringLiteral("2027-02-10");
        given.paymentMode = QStringLiteral("Cash");
        given.supplierId = supplier;
        return SupplierPaymentStore(*db).insertSupplierPayment(given);
    }
    qint64 customerOpening(double amount)
    {
        Customer entered(QStringLiteral("Meena"), QStringLiteral("9123456780"), {}, {}, {});
        entered.openingBalance = amount;
        return CustomerStore(*db).insertCustomer(entered);
    }
    qint64 supplierOpening(double amount)
    {
        // Uses another name than the supplier stored in SetUp, so that a clash of names cannot be
        // the reason for a refusal.
        return SupplierStore(*db).insertSupplier(map({{"name", text("Star Cables")}, {"opening_balance", amount}}));
    }
    qint64 cardAdvance(double amount) { return newCard(cardValues(QStringLiteral("CCTV"), amount)); }
    // One item with a quantity of 1 makes the price the whole line amount. Cash in is given apart
    // from the price, and the Xerox cases leave it at zero.
    EsavaiBillStore::SavedBill counterBill(const QString &type, double price, double cashIn, double received)
    {
        EsavaiBillStore::NewBill bill;
        bill.billDate = QStringLiteral("2026-05-02T10:15:00.000");
        bill.billType = type;
        bill.billNumber = QStringLiteral("ESV-00001");
        bill.items = {map({{"item_name", text("Certificate")}, {"quantity", 1}, {"unit_price", price}})};
        bill.cashIn = cashIn;
        bill.receivedAmount = received;
        return EsavaiBillStore(*db).saveEsavaiBill(bill);
    }

    qint64 supplier = 0;
    qint64 product = 0;
};

// Leads most of the sentences in these tests; the purchase bill's refusals are built with
// argumentText instead.
const QString kBadState = QStringLiteral("Bad state: ");

// The action captures the test's amount by reference, so it has to run while that loop variable is
// still alive.
struct WriterCase {
    const char *writer;
    std::function<void()> action;
    QString text;
};

// Runs the cases at once and keeps none of them, because the array behind an initializer_list
// lasts only as long as the call it is written in.
void expectEachRefusedUnchanged(const SqlReader &db, std::initializer_list<WriterCase> cases)
{
    for (const WriterCase &c : cases) {
        SCOPED_TRACE(c.writer);
        expectRefusedUnchanged(db, c.action, c.text);
    }
}

TEST_F(MoneyLimitTest, EveryMoneyWriterRefusesAnAmountAboveTheBoundAndWritesNothing)
{
    // The first amount is one hundredth above the bound, which a double still tells apart from
    // 1,000,000,000; the second is far beyond it.
    for (const double amount : {1000000000.01, 1e15}) {
        SCOPED_TRACE(amount);
        // Only the amount under test is too large in each row. With a grand total of 100.0, an
        // advance or paid amount over the bound is also more than the total, yet the sentence
        // about the bound is the one expected.
        expectEachRefusedUnchanged(
            *db, {
                     {"sale grand total", [&] { sale(amount); },
                      kBadState + QStringLiteral("Grand total cannot be more than 1,000,000,000.")},
                     {"sale advance", [&] { sale(100.0, amount); },
                      kBadState + QStringLiteral("Advance paid cannot be more than 1,000,000,000.")},
                     {"sale received", [&] { sale(100.0, QVariant(), amount); },
                      kBadState + QStringLiteral("Received amount cannot be more than 1,000,000,000.")},
                     {"advance voucher", [&] { voucher(amount); },
                      kBadState + QStringLiteral("Advance amount cannot be more than 1,000,000,000.")},
                     {"purchase grand total", [&] { purchase(amount, 0.0); },
                      argumentText(QStringLiteral("Purchase grand total cannot be more than 1,000,000,000."))},
                     {"purchase paid", [&] { purchase(100.0, amount); },
                      argumentText(QStringLiteral("Purchase paid amount cannot be more than 1,000,000,000."))},
                     {"supplier payment", [&] { supplierPayment(amount); },
                      kBadState + QStringLiteral("Supplier payment amount cannot be more than 1,000,000,000.")},
                     {"customer opening balance", [&] { customerOpening(amount); },
                      kBadState + QStringLiteral("Opening balance cannot be more than 1,000,000,000.")},
                     {"supplier opening balance", [&] { supplierOpening(amount); },
                      kBadState + QStringLiteral("Opening balance cannot be more than 1,000,000,000.")},
                     {"job card advance", [&] { cardAdvance(amount); },
                      kBadState + QStringLiteral("Job Card advance cannot be more than 1,000,000,000.")},
                 });
    }
}

// The counter bills up to 999,999,999.99 in exact paise; a hundred crore is
// refused in the stores' words with that figure, not as a matter of decimals.
TEST_F(MoneyLimitTest, TheCounterBillNamesTheAmountAtAHundredCrore)
{
    // 1,000,000,000 is exactly what the other writers still accept, so this is the value where the
    // counter bill parts from them.
    for (const double amount : {1000000000.0, 1e15}) {
        SCOPED_TRACE(amount);
        // In the first row both the price and the cash in are too large, and Cash In is the one to
        // be named. A store that checked the price first would give the other sentence.
        expectEachRefusedUnchanged(
            *db, {
                     {"E-Sevai cash in", [&] { counterBill(QStringLiteral("ESAVAI"), amount, amount, 0.0); },
                      kBadState + QStringLiteral("Cash In cannot be more than 999,999,999.99.")},
                     {"Xerox price", [&] { counterBill(QStringLiteral("XEROX"), amount, 0.0, 0.0); },
                      kBadState + QStringLiteral("Unit price cannot be more than 999,999,999.99.")},
                     {"received", [&] { counterBill(QStringLiteral("XEROX"), 10.0, 0.0, amount); },
                      kBadState + QStringLiteral("Received amount cannot be more than 999,999,999.99.")},
                 });
    }
}

TEST_F(MoneyLimitTest, AmountsAtTheBoundAreStored)
{
    // The bound is inclusive: 1,000,000,000 is stored here, while one hundredth more is refused
    // above.
    EXPECT_GT(sale(1000000000.0, QVariant(), 1000000000.0).document.value(QStringLiteral("id")).toLongLong(), 0);
    EXPECT_GT(voucher(1000000000.0).value(QStringLiteral("id")).toLongLong(), 0);
    EXPECT_GT(supplierPayment(1000000000.0), 0);
    EXPECT_GT(customerOpening(1000000000.0), 0);
    // An opening balance may also be negative, and one of the same size below zero is still taken.
    EXPECT_GT(supplierOpening(-1000000000.0), 0);
    EXPECT_GT(cardAdvance(1000000000.0), 0);
    EXPECT_GT(purchase(1000000000.0, 1000000000.0), 0);
    // The counter bill's own highest amount, one hundredth below the bound of the others, is used
    // for price, cash in and received alike.
    EXPECT_GT(counterBill(QStringLiteral("ESAVAI"), 999999999.99, 999999999.99, 999999999.99).id, 0);
}

} // namespace
} // namespace erp::test
