/*
 * Checks which amounts and dates customer receipts and advance vouchers accept. Bad dates and bad
 * amounts are tried separately, each with the other value valid, and every refusal must give the
 * exact text and leave the tables unchanged. The second test stores tiny amounts on the first and
 * last accepted dates.
 */
#include "database/boundaries/refusal_check.h"
#include "database/customers/customer_advance_store.h"
#include "database/customers/customer_payment_store.h"
#include "support/customer_money_fixture.h"

namespace erp::test {
namespace {

class ReceiptBoundsTest : public CustomerMoneyTest {
protected:
    // An empty billId makes a receipt that names no bill. The financial year stays 2026-27
    // whatever date is passed, so a test varies only the bill, amount and date.
    CustomerPaymentStore::Payment receipt(std::optional<qint64> billId, double amount, const QString &date)
    {
        CustomerPaymentStore::Payment p;
        p.billId = billId;
        p.branch = QStringLiteral("Head Office");
        p.customerId = customer;
        p.financialYear = QStringLiteral("2026-27");
        p.paymentDate = date;
        p.amount = amount;
        p.paymentMode = QStringLiteral("UPI");
        return p;
    }
    CustomerAdvanceStore::Voucher voucher(double amount, const QString &date)
    {
        CustomerAdvanceStore::Voucher v;
        v.branch = QStringLiteral("Head Office");
        v.customerId = customer;
        v.amount = amount;
        v.paymentDate = date;
        return v;
    }
};

TEST_F(ReceiptBoundsTest, ReceiptsAndVouchersRefuseImpossibleAmountsAndDates)
{
    // Added before the first snapshot, so the bill itself never counts as a change.
    const qint64 bill = addBill(QStringLiteral("GST-00001"), customer, 1000.0);
    CustomerPaymentStore receipts(*db);
    CustomerAdvanceStore advances(*db);
    for (const BadDate &date : kBadDates) {
        SCOPED_TRACE(date.name);
        const QString text = QString::fromUtf8(date.text);
        expectRefusedUnchanged(
            *db, [&] { receipts.insertCustomerPayment(receipt(bill, 100, text)); },
            argumentText(QStringLiteral("Customer payment date is not a valid date.")));
        // The same date without a bill: the date check must not depend on one being given.
        expectRefusedUnchanged(
            *db, [&] { receipts.insertCustomerPayment(receipt(std::nullopt, 100, text)); },
            argumentText(QStringLiteral("Customer payment date is not a valid date.")));
        expectRefusedUnchanged(
            *db, [&] { advances.createCustomerAdvanceVoucher(voucher(100, text)); },
            argumentText(QStringLiteral("Advance Voucher date is not a valid date.")));
    }
    // The date 2026-05-10 is valid, so the amount is the only reason left to refuse.
    for (const double amount : {kNaN, kInfinity, -kInfinity, -10.0}) {
        SCOPED_TRACE(amount);
        expectRefusedUnchanged(
            *db, [&] { receipts.insertCustomerPayment(receipt(bill, amount, QStringLiteral("2026-05-10"))); },
            QStringLiteral("Bad state: Customer payment amount must be greater than zero."));
        expectRefusedUnchanged(
            *db, [&] { advances.createCustomerAdvanceVoucher(voucher(amount, QStringLiteral("2026-05-10"))); },
            QStringLiteral("Bad state: Advance amount must be greater than zero."));
    }
}

TEST_F(ReceiptBoundsTest, EdgeDatesAndSmallAmountsAreStored)
{
    // Two receipts of 0.01 and the later payment of 10.0 come to 10.02, well within the 1000.0
    // billed.
    const qint64 bill = addBill(QStringLiteral("GST-00001"), customer, 1000.0);
    CustomerPaymentStore receipts(*db);
    CustomerAdvanceStore advances(*db);
    for (const char *date : kEdgeDates) {
        SCOPED_TRACE(date);
        const qint64 id = receipts.insertCustomerPayment(receipt(bill, 0.01, QString::fromLatin1(date)));
        EXPECT_EQ(rowOf("customer_payments", id).value(QStringLiteral("payment_date")).toString(),
                  QString::fromLatin1(date));
        // The voucher comes back as a map; if it had no id, the conversion would give 0 and the
        // check below would fail.
        const QVariantMap made = advances.createCustomerAdvanceVoucher(voucher(0.02, QString::fromLatin1(date)));
        EXPECT_GT(made.value(QStringLiteral("id")).toLongLong(), 0);
    }
    // The invoice's own additional payment is dated now and passes.
    EXPECT_GT(receipts.recordInvoicePayment(bill, QStringLiteral("Cash"), 10.0), 0);
}

} // namespace
} // namespace erp::test
