/*
 * Works the customer payment page through its widgets and compares what it shows with what the
 * tables then hold. A typical test stores bills and receipts, opens the page, picks a bill or
 * types an amount, and saves. A successful save raises a receipt dialog, and answering it closes
 * the page with a result. That runs on after the click has returned, so tests wait for `results`
 * to rise before they read the stored rows. Refused amounts and applied advances leave the page
 * open and are read from the snack message instead.
 */
#include "customer_pages_fixture.h"
#include "support/event_wait.h"

#include "database/customers/customer_advance_store.h"
#include "pages/customer/customer_payment_saved_dialog.h"
#include "support/find_child.h"
#include "widgets/theme_palette.h"

#include <QCalendarWidget>
#include <QToolButton>

namespace erp::test {
namespace {

// The helpers act on the page that `payment` points to, so openPayment() has to come first, and
// after a second openPayment() they work on the new page.
class CustomerPaymentPageTest : public CustomerPagesFixture {
protected:
    void typeAmount(const QString &text) { typeInto(child<QLineEdit>(payment, "payment-amount"), text); }
    // Saves as the user does; answers the receipt dialog with OK and keeps its lines.
    void save()
    {
        // Cleared first, so the lines of an earlier receipt cannot pass for those of this save.
        savedLines.clear();
        onDialog<CustomerPaymentSavedDialog>([this](CustomerPaymentSavedDialog *dialog) {
            savedLines = dialog->lines();
            QTest::mouseClick(test::child<QPushButton>(dialog, "payment-saved-ok"), Qt::LeftButton);
        });
        QTest::mouseClick(child<QPushButton>(payment, "save-payment"), Qt::LeftButton);
    }
    // The refusal shown for this typed amount; nothing may be written.
    QString refusalFor(const QString &amount)
    {
        // The old message is removed first, so the text returned at the end belongs to this
        // attempt.
        clearSnack();
        const qint64 before = payments().size();
        typeAmount(amount);
        save();
        EXPECT_EQ(payments().size(), before) << amount.toStdString();
        EXPECT_TRUE(snackIsError());
        return snack();
    }
    void chooseBill(const QString &number)
    {
        auto *box = child<QComboBox>(payment, "bill-selector");
        for (int i = 0; i < box->count(); ++i) {
            // The separator is part of the prefix, so GST-1 does not also match an entry for
            // GST-10.
            if (box->itemText(i).startsWith(number + QStringLiteral(" |"))) {
                box->setCurrentIndex(i);
                // Setting the index from code does not emit activated(), which Qt sends only for a
                // user's choice, so it is emitted by hand.
                Q_EMIT box->activated(i);
                return;
            }
        }
        ADD_FAILURE() << "bill not offered: " << number.toStdString();
    }
    // Collects the titles in the order the rows are found. The delete button is looked up with
    // findChild() and not child(), because a row without one is a valid answer here and must not
    // count as a failure.
    QStringList historyTitles(QStringList *deletable = nullptr)
    {
        QStringList titles;
        for (QWidget *row : payment->findChildren<QWidget *>(QStringLiteral("payment-history-row"))) {
            const QString title = test::child<QLabel>(row, "payment-title")->text();
            titles.append(title);
            if (deletable && row->findChild<QToolButton *>(QStringLiteral("delete-payment")))
                deletable->append(title);
        }
        return titles;
    }
    QStringList savedLines;
};

TEST_F(CustomerPaymentPageTest, AmountsAreTakenUpToAPaisaOverTheCurrentDue)
{
    addBill(QStringLiteral("GST-1"), 1000);
    openPayment();
    EXPECT_EQ(textOf(payment, "current-due"), QStringLiteral("₹1000.00"));
    // Five paise over the due is refused, while 1000.01 further down is accepted: without a
    // selected bill the page tolerates one paisa.
    EXPECT_EQ(refusalFor(QStringLiteral("1000.05")),
              QStringLiteral("Payment cannot be greater than current due ₹1000.00."));
    for (const char *typed : {"", "0", ".", "abc"})
        EXPECT_EQ(refusalFor(QString::fromUtf8(typed)), QStringLiteral("Please enter a valid payment amount."))
            << typed;
    // A sign and a third decimal never reach the field.
    for (const auto &[typed, shown] : {std::pair{"-5", "5"}, std::pair{"2360.002360", "2360.00"}}) {
        typeAmount(QString::fromUtf8(typed));
        EXPECT_EQ(child<QLineEdit>(payment, "payment-amount")->text(), QString::fromUtf8(shown)) << typed;
    }
    typeAmount(QStringLiteral("1000.01"));
    save();
    // The result comes only after the receipt dialog has been answered, so the row is stored by
    // then.
    ASSERT_EVENTUALLY_EQ(results, 1, erp::test::kGenerousWaitMs);
    EXPECT_EQ(lastResult.value_or(QVariant()).toBool(), true);
    const Rows stored = payments();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_DOUBLE_EQ(stored.first().value(QStringLiteral("amount")).toDouble(), 1000.01);
    // No bill was chosen, so the receipt stays on account even though just one bill is owing.
    EXPECT_TRUE(stored.first().value(QStringLiteral("bill_id")).isNull());
    // The only owing bill's branch, though the page shows all branches.
    EXPECT_EQ(stored.first().value(QStringLiteral("branch")).toString(), QStringLiteral("Head Office"));
    EXPECT_EQ(savedLines.value(0),
              QStringLiteral("Receipt No: ") + stored.first().value(QStringLiteral("receipt_number")).toString());
    EXPECT_TRUE(savedLines.value(0).startsWith(QStringLiteral("Receipt No: REC-")));
    // The sum is 1000.00 less 1000.01, and the paisa paid over is shown as a due of zero, not as a
    // negative amount.
    EXPECT_EQ(savedLines.mid(1),
              QStringList({QStringLiteral("Received: ₹1000.01"), QStringLiteral("Payment Mode: Cash"),
                           QStringLiteral("Remaining Due: ₹0.00")}));
}

TEST_F(CustomerPaymentPageTest, PaymentSavedShowsItsTitleWholeAndClosesWithEnter)
{
    addBill(QStringLiteral("GST-1"), 1000);
    openPayment();
    typeAmount(QStringLiteral("250"));
    int width = 0;
    bool answered = false;
    bool closed = false;
    onDialog<CustomerPaymentSavedDialog>([&](CustomerPaymentSavedDialog *dialog) {
        width = dialog->width();
        QTest::keyClick(dialog, Qt::Key_Return);
        closed = !dialog->isVisible();
        // If Enter did not close the dialog it is closed here, so that the test fails on `closed`
        // and leaves no dialog open.
        if (!closed)
            dialog->reject();
        answered = true;
    });
    QTest::mouseClick(child<QPushButton>(payment, "save-payment"), Qt::LeftButton);
    // Waits for the handler itself, since it writes to locals of this test through references.
    ASSERT_EVENTUALLY(answered, erp::test::kGenerousWaitMs);
    EXPECT_TRUE(closed);
    EXPECT_GE(width, ThemePalette::kNarrowDialogWidth);
}

TEST_F(CustomerPaymentPageTest, TheReceiptShowsOnceStoredAndThePageStaysLockedUntilItIsAnswered)
{
    addBill(QStringLiteral("GST-1"), 1000);
    openPayment();
    typeAmount(QStringLiteral("250"));
    // These start with values the checks below reject, so a dialog that never appears cannot pass
    // for a correct one.
    qsizetype storedWhenShown = -1;
    qsizetype storedAfterSecondPress = -1;
    bool backWhenShown = true;
    bool saveEnabledWhenShown = true;
    QString saveTextWhenShown;
    onDialog<CustomerPaymentSavedDialog>([&](CustomerPaymentSavedDialog *dialog) {
        // Counted while the dialog is up, which shows that the receipt was stored before the user
        // was told of it.
        storedWhenShown = payments().size();
        backWhenShown = payment->canGoBack();
        auto *save = child<QPushButton>(payment, "save-payment");
        saveEnabledWhenShown = save->isEnabled();
        saveTextWhenShown = save->text();
        // A second save while the receipt is up stores nothing more.
        payment->savePayment();
        storedAfterSecondPress = payments().size();
        QTest::mouseClick(test::child<QPushButton>(dialog, "payment-saved-ok"), Qt::LeftButton);
    });
    QTest::mouseClick(child<QPushButton>(payment, "save-payment"), Qt::LeftButton);
    ASSERT_EVENTUALLY_EQ(results, 1, erp::test::kGenerousWaitMs);
    EXPECT_EQ(storedWhenShown, 1);
    EXPECT_EQ(storedAfterSecondPress, 1);
    EXPECT_FALSE(backWhenShown);
    EXPECT_FALSE(saveEnabledWhenShown);
    EXPECT_EQ(saveTextWhenShown, QStringLiteral("SAVING..."));
    EXPECT_EQ(payments().size(), 1);
}

TEST_F(CustomerPaymentPageTest, TheDueOfAYearIncludesWhatEarlierYearsLeftUnpaid)
{
    // 10 June 2025 belongs to 2025-26, while the page opens on 2026-27 from the session's clock.
    // The whole 10000 is therefore due from before the year shown.
    addBill(QStringLiteral("GST-OLD"), 10000, 0, QStringLiteral("2025-06-10"));
    openPayment(QStringLiteral("Head Office"));
    EXPECT_EQ(payment->financialYear(), QStringLiteral("2026-27"));
    EXPECT_EQ(textOf(payment, "current-due"), QStringLiteral("₹10000.00"));
    typeAmount(QStringLiteral("4000"));
    save();
    ASSERT_EVENTUALLY_EQ(results, 1, erp::test::kGenerousWaitMs);
    // The first page has closed with its result, so a new one is opened and works out the due
    // again: 10000 less 4000 is 6000.
    openPayment(QStringLiteral("Head Office"));
    EXPECT_EQ(textOf(payment, "current-due"), QStringLiteral("₹6000.00"));
}

TEST_F(CustomerPaymentPageTest, ACustomerWithoutDueIsRefusedEveryAmount)
{
    // Paid in full, so the balance is 0, yet addBill() still marks the bill PARTIAL. The refusal
    // below has to follow from the amounts and not from that status.
    addBill(QStringLiteral("GST-1"), 500, 500);
    openPayment();
    EXPECT_EQ(refusalFor(QStringLiteral("10")), QStringLiteral("This customer has no outstanding due."));
    EXPECT_EQ(child<QComboBox>(payment, "bill-selector")->count(), 1);
}

TEST_F(CustomerPaymentPageTest, AReceiptWithoutBillTakesTheBranchOfTheOwingBillsWhenThereIsOne)
{
    addBranch(QStringLiteral("Tiruppur"));
    addBill(QStringLiteral("HO-1"), 400);
    const qint64 second =
        addBill(QStringLiteral("TP-1"), 300, 0, QStringLiteral("2026-05-02"), QStringLiteral("Tiruppur"));
    openPayment();
    // HO-1 and TP-1 are both owing, in different branches, and the page shows all branches, so
    // nothing settles which branch the money belongs to.
    EXPECT_EQ(refusalFor(QStringLiteral("100")), QStringLiteral("Select a branch before saving this payment."));
    // Once the Tiruppur bill is paid, the branch of the one owing bill is used.
    addReceipt(second, 300, QString(), QStringLiteral("2026-05-03T10:00:00"), QStringLiteral("Tiruppur"));
    // The page loaded before this receipt was added and has to be refreshed to see that TP-1 is
    // paid.
    QTest::mouseClick(child<QToolButton>(payment, "refresh-payment"), Qt::LeftButton);
    ASSERT_EVENTUALLY(!payment->isLoading(), erp::test::kGenerousWaitMs);
    typeAmount(QStringLiteral("100"));
    save();
    ASSERT_EVENTUALLY_EQ(results, 1, erp::test::kGenerousWaitMs);
    // The receipt added for TP-1 is in the table too, so the saved one is taken as the last.
    EXPECT_EQ(payments().last().value(QStringLiteral("branch")).toString(), QStringLiteral("Head Office"));
}

TEST_F(CustomerPaymentPageTest, ASelectedBillFillsItsDueAndCapsTheAmountExactly)
{
    // 2000 less the 750 already received leaves 1250, the figure that choosing the bill fills in.
    const qint64 bill = addBill(QStringLiteral("GST-9"), 2000, 750);
    openPayment();
    chooseBill(QStringLiteral("GST-9"));
    EXPECT_EQ(child<QLineEdit>(payment, "payment-amount")->text(), QStringLiteral("1250.00"));
    EXPECT_EQ(textOf(payment, "selected-bill-due"), QStringLiteral("Bill Due: ₹1250.00"));
    EXPECT_EQ(textOf(payment, "selected-bill-total"), QStringLiteral("Bill Total: ₹2000.00"));
    // A chosen bill allows no extra paisa, unlike a payment without a bill.
    EXPECT_EQ(refusalFor(QStringLiteral("1250.01")),
              QStringLiteral("Payment cannot be greater than selected bill due ₹1250.00."));

    typeInto(child<QLineEdit>(payment, "payment-reference"), QStringLiteral("  UTR-55 "));
    typeInto(child<QPlainTextEdit>(payment, "payment-notes"), QStringLiteral("part payment"));
    auto *mode = child<QComboBox>(payment, "payment-mode");
    mode->setCurrentText(QStringLiteral("UPI"));
    // As with the bill selector, setting the text from code does not send the signal of a user's
    // choice.
    Q_EMIT mode->textActivated(QStringLiteral("UPI"));
    typeAmount(QStringLiteral("1000"));
    save();
    ASSERT_EVENTUALLY_EQ(results, 1, erp::test::kGenerousWaitMs);
    const Row stored = payments().last();
    EXPECT_EQ(stored.value(QStringLiteral("bill_id")).toLongLong(), bill);
    EXPECT_EQ(stored.value(QStringLiteral("financial_year")).toString(), QStringLiteral("2026-27"));
    EXPECT_EQ(stored.value(QStringLiteral("payment_mode")).toString(), QStringLiteral("UPI"));
    // The blanks typed around the reference are cut off before it is stored.
    EXPECT_EQ(stored.value(QStringLiteral("reference_number")).toString(), QStringLiteral("UTR-55"));
    EXPECT_EQ(stored.value(QStringLiteral("notes")).toString(), QStringLiteral("part payment"));
    // No day was picked, so the date and time are those of the fixture's clock.
    EXPECT_EQ(stored.value(QStringLiteral("payment_date")).toString(), QStringLiteral("2026-09-30T14:25:36"));
    const Row billAfter = billRow(bill);
    // The payment is added to what the bill had: 750 and 1000 make 1750, which leaves 250 of 2000,
    // so the bill stays PARTIAL.
    EXPECT_DOUBLE_EQ(billAfter.value(QStringLiteral("received_amount")).toDouble(), 1750);
    EXPECT_DOUBLE_EQ(billAfter.value(QStringLiteral("balance_amount")).toDouble(), 250);
    EXPECT_EQ(billAfter.value(QStringLiteral("payment_status")).toString(), QStringLiteral("PARTIAL"));
    EXPECT_EQ(savedLines.value(3), QStringLiteral("Remaining Due: ₹250.00"));
}

TEST_F(CustomerPaymentPageTest, ABillWithAReturnIsOfferedItsNetDue)
{
    const qint64 bill = addBill(QStringLiteral("GST-R"), 1000);
    // Return notes hold paise: 40000 is ₹400.00, so 600 of the 1000 is still due.
    insertReturnNote(*db, QStringLiteral("ret-key-1"), 0,
                     {{QStringLiteral("source_id"), bill},
                      {QStringLiteral("source_number"), QStringLiteral("GST-R")},
                      {QStringLiteral("party_id"), customerId},
                      {QStringLiteral("return_date"), QStringLiteral("2026-05-05T10:00:00.000")},
                      {QStringLiteral("total_paise"), 40000},
                      {QStringLiteral("due_reduction_paise"), 40000}});
    openPayment();
    chooseBill(QStringLiteral("GST-R"));
    EXPECT_EQ(child<QLineEdit>(payment, "payment-amount")->text(), QStringLiteral("600.00"));
    EXPECT_EQ(textOf(payment, "current-due"), QStringLiteral("₹600.00"));
    // The full net due is taken by the store too.
    save();
    // No amount was typed. What is saved is the 600.00 that choosing the bill put into the field.
    ASSERT_EVENTUALLY_EQ(results, 1, erp::test::kGenerousWaitMs);
    EXPECT_DOUBLE_EQ(payments().last().value(QStringLiteral("amount")).toDouble(), 600);
}

TEST_F(CustomerPaymentPageTest, APickedDayKeepsTheTimeAndTheSelectorsYearIsStored)
{
    addBill(QStringLiteral("GST-1"), 1000);
    openPayment(QStringLiteral("All Branches"), QStringLiteral("2026-27"));
    // The handler has to be in place before the click on the date button, which opens the calendar
    // dialog.
    onDialog<QDialog>([](QDialog *dialog) {
        dialog->findChild<QCalendarWidget *>()->setSelectedDate(QDate(2027, 4, 12));
        dialog->accept();
    });
    QTest::mouseClick(child<QPushButton>(payment, "payment-date"), Qt::LeftButton);
    EXPECT_EQ(child<QPushButton>(payment, "payment-date")->text(), QStringLiteral("12-04-2027"));
    typeAmount(QStringLiteral("10"));
    save();
    ASSERT_EVENTUALLY_EQ(results, 1, erp::test::kGenerousWaitMs);
    // Only the day is replaced; 14:25:36 still comes from the clock.
    EXPECT_EQ(payments().last().value(QStringLiteral("payment_date")).toString(),
              QStringLiteral("2027-04-12T14:25:36"));
    // 12 April 2027 would fall in 2027-28, so this shows that the year comes from the selector and
    // not from the picked day.
    EXPECT_EQ(payments().last().value(QStringLiteral("financial_year")).toString(), QStringLiteral("2026-27"));
}

TEST_F(CustomerPaymentPageTest, AnOpenersOlderYearIsOfferedFirst)
{
    // Dated in 2025-26, one year before the one the clock stands in, so it counts in the sales of
    // the opener's year only.
    addBill(QStringLiteral("GST-OLD"), 700, 0, QStringLiteral("2025-06-01"));
    openPayment(QStringLiteral("All Branches"), QStringLiteral("2025-26"));
    auto *years = child<QComboBox>(payment, "payment-year");
    EXPECT_EQ(years->itemText(0), QStringLiteral("2025-26"));
    EXPECT_EQ(years->currentText(), QStringLiteral("2025-26"));
    EXPECT_EQ(textOf(payment, "sales-summary-amount"), QStringLiteral("₹700.00"));
    // Changing the year drops the bill but keeps the typed amount.
    chooseBill(QStringLiteral("GST-OLD"));
    years->setCurrentText(QStringLiteral("2026-27"));
    // Sent by hand, because the page acts on a user's choice and setCurrentText() does not count
    // as one.
    Q_EMIT years->textActivated(QStringLiteral("2026-27"));
    ASSERT_EVENTUALLY(!payment->isLoading(), erp::test::kGenerousWaitMs);
    EXPECT_FALSE(payment->selectedBill().has_value());
    // The 700.00 came from choosing the bill, and it stays in the field after the bill is dropped.
    EXPECT_EQ(child<QLineEdit>(payment, "payment-amount")->text(), QStringLiteral("700.00"));
    EXPECT_EQ(textOf(payment, "sales-summary-amount"), QStringLiteral("₹0.00"));
}

TEST_F(CustomerPaymentPageTest, TheAdvanceIsNeverAppliedToAnESevaiBill)
{
    const qint64 counter = insert(*db, QStringLiteral("esavai_bills"),
                                  map({{"bill_number", QStringLiteral("ESV-00001")},
                                       {"bill_type", QStringLiteral("E-SEVAI")},
                                       {"branch", QStringLiteral("Head Office")},
                                       {"customer_id", customerId},
                                       {"bill_date", QStringLiteral("2026-05-02")},
                                       {"grand_total", 500.0},
                                       {"balance_amount", 500.0}}));
    // Money on account gives the customer an advance of 300, so a missing advance cannot be the
    // reason for the refusal below.
    addReceipt(QVariant(), 300);
    openPayment();
    chooseBill(QStringLiteral("ESV-00001"));
    ASSERT_TRUE(payment->selectedBill().has_value());
    // The page carries these bills under negative ids: id 1 becomes -1000000001. That keeps them
    // apart from rows of the bills table, whose ids are positive.
    EXPECT_EQ(payment->selectedBill()->value(QStringLiteral("id")).toLongLong(), -(counter + 1000000000));
    EXPECT_FALSE(child<QPushButton>(payment, "use-customer-advance")->isVisible());
    // The button is hidden, so the method is called directly to show that it refuses by itself as
    // well.
    payment->applyCustomerAdvance();
    EXPECT_EQ(snack(),
              QStringLiteral("Customer Advance cannot be applied to an E-Sevai bill. Use ADD PAYMENT instead."));
    // The receipt keeps its amount and stays without a bill, so the refusal changed nothing.
    EXPECT_DOUBLE_EQ(payments().first().value(QStringLiteral("amount")).toDouble(), 300);
    EXPECT_TRUE(payments().first().value(QStringLiteral("bill_id")).isNull());
}

TEST_F(CustomerPaymentPageTest, TheAdvanceButtonOffersTheSmallerOfAdvanceAndDueAndAppliesIt)
{
    const qint64 bill = addBill(QStringLiteral("GST-5"), 1000);
    // The advance of 300 is smaller than the due of 1000, so 300 is what the button offers.
    const qint64 advance = addReceipt(QVariant(), 300);
    openPayment();
    EXPECT_EQ(textOf(payment, "advance-amount"), QStringLiteral("₹300.00"));
    chooseBill(QStringLiteral("GST-5"));
    auto *use = child<QPushButton>(payment, "use-customer-advance");
    ASSERT_TRUE(use->isVisible());
    EXPECT_EQ(use->text(), QStringLiteral("USE CUSTOMER ADVANCE ₹300.00"));
    QString question;
    // Set up before the click, because the question is asked and answered while the click is being
    // handled. That is also why the snack can be read straight after it.
    answerMessage(QStringLiteral("USE ADVANCE"), &question);
    QTest::mouseClick(use, Qt::LeftButton);
    EXPECT_EQ(question, QStringLiteral("Apply ₹300.00 Customer Advance to GST-5?\n\nNo Cash/Bank movement will be "
                                       "created."));
    EXPECT_EQ(snack(), QStringLiteral("₹300.00 Customer Advance applied."));
    // The whole advance row moved onto the bill: no cash receipt was written.
    EXPECT_EQ(paymentRow(advance).value(QStringLiteral("bill_id")).toLongLong(), bill);
    EXPECT_EQ(payments().size(), 1);
    EXPECT_DOUBLE_EQ(billRow(bill).value(QStringLiteral("received_amount")).toDouble(), 300);
    // After applying, the page drops the chosen bill and hides the advance card, as nothing of the
    // 300 is left.
    EXPECT_FALSE(payment->selectedBill().has_value());
    EXPECT_FALSE(child<QWidget>(payment, "advance-card")->isVisible());
    // Unlike a saved payment, applying an advance does not close the page.
    EXPECT_EQ(results, 0);
}

// Money paid on account while the customer owes an opening balance pays that
// balance: it lowers the due once and is no credit for a bill. Only what is
// paid beyond the opening due is advance, and applying it leaves the due.
TEST_F(CustomerPaymentPageTest, MoneyOnAccountAgainstAnOpeningDueIsNoAdvanceAndApplyingTheRestKeepsTheDue)
{
    // The opening balance of 100000 and the bill of 20000 below make up the due of 120000.
    execute(*db, QStringLiteral("UPDATE customers SET opening_balance = 100000 WHERE id = ?"), {customerId});
    const qint64 bill = addBill(QStringLiteral("GST-7"), 20000);
    openPayment();
    EXPECT_EQ(textOf(payment, "current-due"), QStringLiteral("₹120000.00"));
    typeAmount(QStringLiteral("25000"));
    save();
    ASSERT_EVENTUALLY_EQ(results, 1, erp::test::kGenerousWaitMs);

    openPayment();
    // 120000 less 25000. The payment is smaller than the opening balance, so none of it is left
    // over as advance.
    EXPECT_EQ(textOf(payment, "current-due"), QStringLiteral("₹95000.00"));
    EXPECT_FALSE(child<QWidget>(payment, "advance-card")->isVisible());
    chooseBill(QStringLiteral("GST-7"));
    EXPECT_FALSE(child<QPushButton>(payment, "use-customer-advance")->isVisible());
    // The store is asked directly, since the hidden button alone would not prove that it refuses
    // too.
    EXPECT_EQ(failureOf([&] { CustomerAdvanceStore(*db).applyCustomerAdvanceToBill(bill, customerId, 20000); }),
              QStringLiteral("No Customer Advance is available."));
    // The payment page is taken off the stack before the voucher page goes on, and the voucher
    // page before the next payment page.
    stack->pop();
    openVoucher();
    EXPECT_EQ(textOf(voucher, "available-advance"), QStringLiteral("Available Advance: ₹0.00"));
    stack->pop();

    // 90,000 more in advance: 15,000 of all that was paid is beyond the opening due.
    CustomerAdvanceStore::Voucher more;
    more.branch = QStringLiteral("Head Office");
    more.customerId = customerId;
    more.amount = 90000;
    more.paymentDate = QStringLiteral("2026-09-30T10:00:00.000");
    CustomerAdvanceStore(*db).createCustomerAdvanceVoucher(more);
    openPayment();
    // 25000 and 90000 make 115000 paid. Taken from 120000 that leaves 5000 due, and 15000 of it
    // lies beyond the opening balance of 100000.
    EXPECT_EQ(textOf(payment, "current-due"), QStringLiteral("₹5000.00"));
    EXPECT_EQ(textOf(payment, "advance-amount"), QStringLiteral("₹15000.00"));
    chooseBill(QStringLiteral("GST-7"));
    auto *use = child<QPushButton>(payment, "use-customer-advance");
    ASSERT_TRUE(use->isVisible());
    EXPECT_EQ(use->text(), QStringLiteral("USE CUSTOMER ADVANCE ₹15000.00"));
    answerMessage(QStringLiteral("USE ADVANCE"));
    QTest::mouseClick(use, Qt::LeftButton);
    EXPECT_EQ(snack(), QStringLiteral("₹15000.00 Customer Advance applied."));
    // The 15000 already counted against the due when it was paid, so moving it onto the bill must
    // not lower the due again.
    EXPECT_EQ(textOf(payment, "current-due"), QStringLiteral("₹5000.00"));
    EXPECT_FALSE(child<QWidget>(payment, "advance-card")->isVisible());
    // The bill itself does change: 20000 less the 15000 applied leaves 5000.
    EXPECT_DOUBLE_EQ(billRow(bill).value(QStringLiteral("balance_amount")).toDouble(), 5000);
}

TEST_F(CustomerPaymentPageTest, TheHistoryNamesABillByItsNumber)
{
    // Stored first, so that GST-00001 gets a later id. Its number then differs from its row id,
    // and a history naming bills by id would be noticed.
    addBill(QStringLiteral("GST-00007"), 900);
    const qint64 bill = addBill(QStringLiteral("GST-00001"), 1000);
    addReceipt(bill, 200);
    addReceipt(QVariant(), 50, QStringLiteral("walk-in"));
    openPayment();
    QStringList subtitles;
    for (QWidget *row : payment->findChildren<QWidget *>(QStringLiteral("payment-history-row")))
        subtitles.append(test::child<QLabel>(row, "payment-subtitle")->text());
    ASSERT_EQ(subtitles.size(), 2);
    // The walk-in receipt has no bill, so just one of the two rows carries the number.
    EXPECT_EQ(subtitles.filter(QStringLiteral("  •  GST-00001")).size(), 1) << subtitles.join(u'|').toStdString();
    EXPECT_TRUE(subtitles.filter(QStringLiteral("Bill #")).isEmpty()) << subtitles.join(u'|').toStdString();
}

TEST_F(CustomerPaymentPageTest, SettlementAndRefundReceiptsCannotBeDeletedButOrdinaryOnesCan)
{
    const qint64 bill = addBill(QStringLiteral("GST-1"), 5000);
    // The receipts are numbered in the order they are added, from REC-00001 here to REC-00006 for
    // `ordinary`. They share one payment date, so the titles below, newest first, follow the order
    // of storing.
    addReceipt(QVariant(), -200);
    addReceipt(QVariant(), 100, QStringLiteral("Customer Advance Voucher"));
    addReceipt(bill, 150, QStringLiteral("Moved from CANCELLED INVOICE GST-0"));
    addReceipt(QVariant(), 120, QStringLiteral("refund adjusted"));
    const qint64 onAccount = addReceipt(QVariant(), 80, QStringLiteral("walk-in"));
    const qint64 ordinary = addReceipt(bill, 90);
    openPayment();
    QStringList deletable;
    const QStringList titles = historyTitles(&deletable);
    // A negative amount and a note about a refund both give the refund title, and other money
    // without a bill is titled as advance. Receipts on a bill show the bare number.
    EXPECT_EQ(titles, QStringList({QStringLiteral("REC-00006"), QStringLiteral("Customer Advance • REC-00005"),
                                   QStringLiteral("Customer Refund • REC-00004"), QStringLiteral("REC-00003"),
                                   QStringLiteral("Customer Advance • REC-00002"),
                                   QStringLiteral("Customer Refund • REC-00001")}));
    // REC-00003 has an ordinary title but no delete button, since its note marks money moved from
    // a cancelled invoice. REC-00002 is held back by its voucher note, although REC-00005 bears
    // the same title and can be deleted.
    EXPECT_EQ(deletable, QStringList({QStringLiteral("REC-00006"), QStringLiteral("Customer Advance • REC-00005")}));

    QString question;
    answerMessage(QStringLiteral("DELETE"), &question);
    for (QWidget *row : payment->findChildren<QWidget *>(QStringLiteral("payment-history-row"))) {
        if (row->property("paymentId").toLongLong() == onAccount) {
            QTest::mouseClick(test::child<QToolButton>(row, "delete-payment"), Qt::LeftButton);
            // Deleting reloads the history, which may replace the rows this loop walks over, so it
            // stops after the click.
            break;
        }
    }
    EXPECT_EQ(question, QStringLiteral("Delete payment REC-00005 for ₹80.00?"));
    EXPECT_EQ(snack(), QStringLiteral("Payment deleted successfully."));
    EXPECT_TRUE(paymentRow(onAccount).isEmpty());
    EXPECT_FALSE(paymentRow(ordinary).isEmpty());
    // The history is loaded again after the deletion, so the row count is polled and not read
    // once.
    ASSERT_EVENTUALLY_EQ(historyTitles().size(), 5, erp::test::kGenerousWaitMs);
    EXPECT_EQ(results, 0);
}

} // namespace
} // namespace erp::test
