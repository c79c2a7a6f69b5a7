// Each workspace from the sidebar to a saved document, by keys alone.
#include "keyboard/keyboard_shop.h"

#include "pages/customer/customer_ledger_page.h"
#include "pages/customer/customer_page.h"
#include "pages/customer/customer_payment_page.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>

namespace erp::test {
namespace {

using KeyboardWorkspaceTest = KeyboardShop;

TEST_F(KeyboardWorkspaceTest, FirstStartAndCompanySetUp)
{
    SHOP_STEP(firstStartByKeys());
}

TEST_F(KeyboardWorkspaceTest, ACustomerWithAnOpeningDuePaysPartOnAccount)
{
    SHOP_STEP(firstStartByKeys());
    SHOP_STEP(openByKeys(QStringLiteral("customers")));
    auto *customers = qobject_cast<CustomerPage *>(workspaceTop());
    ASSERT_NE(customers, nullptr);
    ASSERT_TRUE(waitUntil([customers] { return !customers->isLoading(); }));
    SHOP_STEP(pressButton(customers, QStringLiteral("Add Customer")));
    SHOP_STEP(waitFor(QStringLiteral("addCustomerPage")));

    // The form opens on the name; Tab walks it and Enter in a field saves.
    ASSERT_EQ(focusName(), QStringLiteral("customer-name"));
    typeHere(kCustomer);
    press(Qt::Key_Tab);
    ASSERT_EQ(focusName(), QStringLiteral("customer-mobile"));
    typeHere(kMobile);
    SHOP_STEP(tabTo(QStringLiteral("opening-balance")));
    typeHere(QStringLiteral("1500.005"));
    EXPECT_EQ(qobject_cast<QLineEdit *>(focused())->text(), QStringLiteral("1500.00"));
    press(Qt::Key_Return);
    SHOP_STEP(waitFor(QStringLiteral("customerPage")));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM customers WHERE name = ? AND mobile = ? AND "
                                   "opening_balance = 1500"),
                    {kCustomer, kMobile}),
              1);
    ASSERT_TRUE(waitUntil([customers] { return !customers->isLoading() && customers->shownCount() == 1; }));

    // Enter on her card opens her details; Tab to the ledger and Enter.
    bool detailsShown = false;
    onDialog(QStringLiteral("customerDetailsDialog"), [&detailsShown](QDialog *) {
        detailsShown = true;
        tabTo(QStringLiteral("detailsLedger"));
        press(Qt::Key_Return);
    });
    SHOP_STEP(tabTo(QStringLiteral("customerCards")));
    press(Qt::Key_Return);
    ASSERT_TRUE(detailsShown) << "Enter on the card opened nothing";
    SHOP_STEP(waitFor(QStringLiteral("customerLedgerPage")));
    auto *ledger = qobject_cast<CustomerLedgerPage *>(workspaceTop());
    ASSERT_NE(ledger, nullptr);
    ASSERT_TRUE(waitUntil([ledger] { return !ledger->isLoading(); }));

    SHOP_STEP(tabTo(QStringLiteral("addPayment")));
    press(Qt::Key_Return);
    CustomerPaymentPage *payment = nullptr;
    ASSERT_TRUE(waitUntil([this, &payment] {
        payment = qobject_cast<CustomerPaymentPage *>(workspaceTop());
        return payment && !payment->isLoading();
    })) << "Enter on Add Payment opened "
        << (workspaceTop() ? workspaceTop()->objectName().toStdString() : "nothing");
    EXPECT_EQ(child<QLabel>(payment, QStringLiteral("currentDue"))->text(), QStringLiteral("₹1500.00"));
    // The branch by arrows in its drop-down, then the amount.
    SHOP_STEP(tabTo(QStringLiteral("paymentBranch")));
    press(Qt::Key_Down);
    ASSERT_TRUE(waitUntil([payment] { return !payment->isLoading(); }));
    EXPECT_EQ(child<QComboBox>(payment, QStringLiteral("paymentBranch"))->currentText(), QStringLiteral("Head Office"));
    SHOP_STEP(tabTo(QStringLiteral("paymentAmount")));
    typeHere(QStringLiteral("400"));
    QStringList receipt;
    onDialog(QStringLiteral("paymentSavedDialog"), [&receipt](QDialog *saved) {
        for (const QLabel *line : saved->findChildren<QLabel *>(QStringLiteral("savedLine")))
            receipt << line->text();
        tabTo(QStringLiteral("paymentSavedOk"));
        press(Qt::Key_Return);
    });
    SHOP_STEP(tabTo(QStringLiteral("savePayment")));
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([this, payment] { return workspaceTop() != payment; }))
        << lastSnack().toStdString() << " receipt: " << receipt.join(QStringLiteral(" | ")).toStdString() << " focus "
        << focusName().toStdString();
    EXPECT_TRUE(receipt.contains(QStringLiteral("Received: ₹400.00")))
        << receipt.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM customer_payments WHERE amount = 400 AND bill_id IS NULL")),
              1);

    // Escape goes back page by page to the list.
    for (const QString &page : {QStringLiteral("customerPage")}) {
        while (workspaceTop() && workspaceTop()->objectName() != page && workspaceTop() != customers) {
            QWidget *before = workspaceTop();
            press(Qt::Key_Escape);
            ASSERT_TRUE(waitUntil([this, before] { return workspaceTop() != before; }))
                << "Escape did not leave " << before->objectName().toStdString() << "; the focus is on "
                << focusName().toStdString();
        }
    }
}

} // namespace
} // namespace erp::test
