/*
 * Tests the customer advance voucher from the typed fields to the stored payment row. The usual
 * path is to open the voucher, fill and save it through fillAndSave, wait for the page's result
 * and compare the row, the message and the snack bar. Amounts refused by the field must leave the
 * payments table untouched and the page open. The amounts build up within a test, since all its
 * vouchers belong to the same customer.
 */
#include "customer_pages_fixture.h"
#include "support/event_wait.h"

#include <QPlainTextEdit>

namespace erp::test {
namespace {

class CustomerAdvanceVoucherPageTest : public CustomerPagesFixture {
protected:
    // The amount is typed even when empty, as that is a case under test; purpose and notes are
    // left alone when empty.
    void fillAndSave(const QString &amount, const QString &purpose = QString(), const QString &notes = QString())
    {
        typeInto(child<QLineEdit>(voucher, "advance-amount"), amount);
        if (!purpose.isEmpty())
            typeInto(child<QLineEdit>(voucher, "advance-purpose"), purpose);
        if (!notes.isEmpty())
            typeInto(child<QPlainTextEdit>(voucher, "advance-notes"), notes);
        // The answer is registered before the click because the message is modal and has to be
        // dismissed for the save to finish. Its text is kept in savedText.
        answerMessage(QStringLiteral("OK"), &savedText);
        QTest::mouseClick(child<QPushButton>(voucher, "save-advance-voucher"), Qt::LeftButton);
    }
    QString savedText;
};

TEST_F(CustomerAdvanceVoucherPageTest, OpenedForAllBranchesItStartsOnTheUsersDefaultBranch)
{
    addBranch(QStringLiteral("Head Office"));
    addBranch(QStringLiteral("Tiruppur"));
    openVoucher();
    const QString first = session->allowedBranches().value(0);
    ASSERT_FALSE(first.isEmpty());
    // The session allows more than one branch here, so the page must choose one itself; a payment
    // cannot be booked on "All Branches", and the drop-down does not offer it.
    EXPECT_EQ(voucher->branch(), session->defaultBranch());
    EXPECT_EQ(child<QComboBox>(voucher, "advance-branch")->currentText(), session->defaultBranch());
    EXPECT_EQ(child<QComboBox>(voucher, "advance-branch")->findText(QStringLiteral("All Branches")), -1);
    EXPECT_EQ(voucher->financialYear(), QStringLiteral("2026-27"));
    EXPECT_EQ(voucher->branch(), QStringLiteral("Head Office"));

    // A user limited to one branch always gets that branch.
    createUser(QStringLiteral("clerk"), QStringLiteral("Sales"), QStringLiteral("pass1"), QStringLiteral("Tiruppur"),
               {QStringLiteral("customers")});
    ASSERT_TRUE(session->login(helper(), QStringLiteral("clerk"), QStringLiteral("pass1")));
    // The administrator's voucher is left first, so the next one is built for the clerk who has
    // just signed in on the same session.
    stack->back();
    openVoucher();
    EXPECT_EQ(voucher->branch(), QStringLiteral("Tiruppur"));
    EXPECT_EQ(child<QComboBox>(voucher, "advance-branch")->count(), 1);
}

TEST_F(CustomerAdvanceVoucherPageTest, AThirdDecimalIsNotTakenSoHalfAPaisaIsCaughtByTheField)
{
    // The field keeps two decimals: the 5 of "0.005" is never typed, so the
    // amount is nothing and the field says so before the store is asked.
    openVoucher();
    fillAndSave(QStringLiteral("0.005"));
    EXPECT_EQ(child<QLineEdit>(voucher, "advance-amount")->text(), QStringLiteral("0.00"));
    EXPECT_TRUE(child<QLabel>(voucher, "advance-amount-error")->isVisible());
    EXPECT_EQ(child<QLabel>(voucher, "advance-amount-error")->text(), QStringLiteral("Enter a valid advance amount"));
    // Draining the queue gives a wrongly started save the time to show itself before the table is
    // checked.
    EXPECT_TRUE(drainEvents());
    EXPECT_EQ(snack(), QString());
    EXPECT_TRUE(payments().isEmpty());
    EXPECT_FALSE(voucher->isSaving());
    EXPECT_EQ(stack->top(), voucher);
    EXPECT_EQ(results, 0);
}

TEST_F(CustomerAdvanceVoucherPageTest, AnEmptyOrZeroAmountIsCaughtByTheField)
{
    openVoucher();
    // All three go through the same open voucher: nothing typed, a plain zero, and letters that
    // leave no usable amount.
    for (const char *typed : {"", "0", "abc"}) {
        fillAndSave(QString::fromUtf8(typed));
        EXPECT_TRUE(child<QLabel>(voucher, "advance-amount-error")->isVisible()) << typed;
        EXPECT_EQ(child<QLabel>(voucher, "advance-amount-error")->text(),
                  QStringLiteral("Enter a valid advance amount"));
    }
    EXPECT_TRUE(payments().isEmpty());
}

TEST_F(CustomerAdvanceVoucherPageTest, TheStoredNotesNameTheVoucherAndItsPurposeAndNotes)
{
    struct Case {
        const char *purpose;
        const char *notes;
        const char *stored;
    };
    const Case cases[] = {
        {"", "", "Customer Advance Voucher"},
        {"Laptop booking", "paid at counter", "Customer Advance Voucher | Purpose: Laptop booking | paid at counter"}};
    // Running total of the advances saved so far: 250.50 after the first case and 501.00 after the
    // second, which is what the message must show.
    double held = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        // Reset for each voucher, so the wait below cannot be met by the result of the previous
        // one.
        results = 0;
        openVoucher();
        fillAndSave(QStringLiteral("250.50"), QString::fromUtf8(c.purpose), QString::fromUtf8(c.notes));
        // The save finishes after the click has returned; reading the table at once could miss the
        // new row.
        ASSERT_EVENTUALLY_EQ(results, 1, erp::test::kGenerousWaitMs);
        // A missing result becomes an invalid QVariant, which reads as false and fails the check.
        EXPECT_EQ(lastResult.value_or(QVariant()).toBool(), true);
        held += 250.50;
        const Row stored = payments().last();
        EXPECT_EQ(stored.value(QStringLiteral("notes")).toString(), QString::fromUtf8(c.stored));
        // An advance belongs to no invoice, so the payment is stored without a bill.
        EXPECT_TRUE(stored.value(QStringLiteral("bill_id")).isNull());
        EXPECT_EQ(stored.value(QStringLiteral("branch")).toString(), session->defaultBranch());
        EXPECT_EQ(stored.value(QStringLiteral("financial_year")).toString(), QStringLiteral("2026-27"));
        const QString number = stored.value(QStringLiteral("receipt_number")).toString();
        EXPECT_TRUE(number.startsWith(QStringLiteral("ADV-")));
        // The dialog's available advance already counts this voucher.
        EXPECT_EQ(savedText, number + QStringLiteral("\n\nCustomer: ") + customer().name +
                                 QStringLiteral("\nAdvance received: ₹250.50\nAvailable advance: ₹") +
                                 QString::number(held, 'f', 2) +
                                 QStringLiteral("\n\nThis is a customer advance only. No Sales/Service invoice was "
                                                "created."));
        // Only the start is compared, so a fraction of a second after it does not matter.
        EXPECT_TRUE(
            stored.value(QStringLiteral("payment_date")).toString().startsWith(QStringLiteral("2026-09-30T14:25:36")));
    }
}

TEST_F(CustomerAdvanceVoucherPageTest, ACustomerWithoutIdCannotSave)
{
    // Built by hand because openVoucher uses a customer that has an id. The balance must still
    // read ₹0.00 and not fail on the missing id.
    voucher = new CustomerAdvanceVoucherPage(*session, *db, stack, Customer(QStringLiteral("New"), {}, {}, {}, {}));
    stack->push(voucher);
    QApplication::processEvents();
    EXPECT_EQ(textOf(voucher, "available-advance"), QStringLiteral("Available Advance: ₹0.00"));
    // The amount is valid on purpose: the field check passes and the missing id is the only reason
    // left to refuse.
    typeInto(child<QLineEdit>(voucher, "advance-amount"), QStringLiteral("100"));
    QTest::mouseClick(child<QPushButton>(voucher, "save-advance-voucher"), Qt::LeftButton);
    EXPECT_EQ(snack(), QStringLiteral("Customer ID is missing."));
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM customer_payments")).toLongLong(), 0);
}

} // namespace
} // namespace erp::test
