/*
 * Drives the bill details page through mouse clicks, key presses and typed text, then checks the
 * snack messages, the page's texts and buttons, and what reached the database, the disk or the
 * link launcher. A test usually adds a bill, opens it, acts and then reads the outcome. Steps for
 * a dialog are registered before the click or call that opens it, and they hand results back
 * through captured locals. Prepared answers for the file picker and the launcher must also be in
 * place before the action that uses them.
 */
#include "bill_pages_fixture.h"
#include "support/event_wait.h"

#include "pages/billing/add_payment_dialog.h"
#include "pages/billing/payment_history_dialog.h"
#include "support/find_child.h"
#include "support/widget_pixels.h"
#include "widgets/theme_palette.h"

#include <QComboBox>
#include <QFile>
#include <QTemporaryDir>
#include <QToolButton>
#include <QUrlQuery>

namespace erp::test {
namespace {

class BillDetailsPageTest : public BillPagesFixture {
protected:
    // Runs `steps` inside the payment dialog once it is shown.
    void inPaymentDialog(std::function<void(AddPaymentDialog *)> steps)
    {
        onDialog<AddPaymentDialog>(std::move(steps));
    }
    // Leaves the dialog's fate to the Save click: a refused amount keeps it open, so one set of
    // steps can call this several times. Typing has to replace the earlier text, or "abc" followed
    // by "100.02" would still be an invalid amount instead of one above the maximum.
    void enterPayment(AddPaymentDialog *dialog, const QString &amount)
    {
        typeInto(dialog->amountField(), amount);
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    }
};

TEST_F(BillDetailsPageTest, PaymentsAreCheckedAgainstTheBalanceThenRecorded)
{
    // The page opens with 300 - 200 = 100 due, and the dialog takes its limit from that figure.
    // The later update lowers the stored total to 250, so the store sees only 50 due.
    const qint64 id = addBill({.number = "GST-00012", .total = 300.0, .advance = 200.0, .customer = 0});
    openDetails(id);
    ASSERT_NE(details->button(QStringLiteral("ADD PAYMENT")), nullptr);
    // The store allows at most the due; tell it the due is lower than shown.
    update(*db, QStringLiteral("bills"), map({{"grand_total", 250.0}}), QStringLiteral("id = ?"), {id});

    // Filled inside the dialog steps and checked after the click. If the dialog never opened, the
    // expectations inside the steps would be skipped silently, but the size of `seen` and the flag
    // would still fail the test.
    QStringList seen;
    bool openAfterRefusals = false;
    inPaymentDialog([&](AddPaymentDialog *dialog) {
        const QList<std::pair<const char *, const char *>> cases = {
            {"", "Enter a valid payment amount."},
            {"abc", "Enter a valid payment amount."},
            {"100.02", "Maximum payment is ₹100.00."},
        };
        for (const auto &[typed, message] : cases) {
            enterPayment(dialog, QString::fromUtf8(typed));
            seen << snackOn(dialog);
            EXPECT_EQ(snackOn(dialog), QString::fromUtf8(message));
        }
        // One paisa above the shown due passes the dialog's own check, while 100.02 above does
        // not. This amount therefore gets as far as the store, whose refusal comes back with the
        // "Payment error: " prefix.
        enterPayment(dialog, QStringLiteral("100.01"));
        SnackBar *bar = SnackBar::current(dialog);
        // A failing ASSERT here returns from the lambda only, not from the test.
        ASSERT_NE(bar, nullptr);
        EXPECT_TRUE(bar->isError());
        EXPECT_TRUE(bar->text().startsWith(QStringLiteral("Payment error: ")));
        // After a refusal by the store the dialog must stop saving and stay open, otherwise the
        // next amount could not be entered.
        EXPECT_FALSE(dialog->isSaving());
        openAfterRefusals = dialog->isVisible();
        // 40 fits within the 50 that the store still allows.
        enterPayment(dialog, QStringLiteral("40"));
    });
    QTest::mouseClick(details->button(QStringLiteral("ADD PAYMENT")), Qt::LeftButton);
    ASSERT_EVENTUALLY_EQ(snack(), QStringLiteral("Payment saved successfully."), erp::test::kGenerousWaitMs);
    EXPECT_TRUE(openAfterRefusals);
    EXPECT_EQ(seen.size(), 3);
    // A sum of exactly 40 shows that none of the refused amounts left a row, and that the advance
    // of 200 is not counted in this table.
    EXPECT_DOUBLE_EQ(
        db->scalar(QStringLiteral("SELECT SUM(amount) FROM customer_payments WHERE bill_id = ?"), {id}).toDouble(),
        40.0);
    // The expected text is built from the stored balance, so the page must have refreshed itself
    // after the payment.
    EXPECT_TRUE(
        details->texts().contains(BillFigures::shown(billRow(id).value(QStringLiteral("balance_amount")).toDouble())));
}

TEST_F(BillDetailsPageTest, AddPaymentIsGreenAndSavePaymentReadableAndTheWayBackIsOnTheBar)
{
    const qint64 id = addBill({.number = "GST-00014", .total = 300.0, .advance = 100.0, .customer = 0});
    openDetails(id);
    // Lets pending layout and paint events run before pixels are read from the button.
    QCoreApplication::processEvents();
    auto *add = test::child<QPushButton>(details, "add-payment");
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->text(), QStringLiteral("ADD PAYMENT"));
    EXPECT_EQ(WidgetPixels::dominant(add), ThemePalette::color(ThemeColor::Success));
    // Counting pixels near the text colour shows that the label is really drawn in it, which the
    // widget's text alone cannot prove.
    EXPECT_GT(WidgetPixels::countNear(add, ThemePalette::color(ThemeColor::OnPrimary)), 40);

    // These defaults make a missing button fail below: an invalid colour does not equal Primary,
    // and zero pixels is not above 40.
    QColor saveFill;
    int whitePixels = 0;
    inPaymentDialog([&](AddPaymentDialog *dialog) {
        auto *save = dialog->findChild<QPushButton *>(QStringLiteral("save-payment"));
        if (save) {
            saveFill = WidgetPixels::dominant(save);
            whitePixels = WidgetPixels::countNear(save, ThemePalette::color(ThemeColor::OnPrimary));
        }
        // Cancelling closes the dialog without recording a payment.
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    });
    QTest::mouseClick(add, Qt::LeftButton);
    EXPECT_EQ(saveFill, ThemePalette::color(ThemeColor::Primary)) << saveFill.name().toStdString();
    EXPECT_GE(WidgetPixels::contrast(saveFill, ThemePalette::color(ThemeColor::OnPrimary)), 3.0);
    EXPECT_GT(whitePixels, 40);

    // Pushed over the list: the bar's arrow and Alt+Left lead back.
    auto *arrow = test::child<QToolButton>(details, "app-bar-back");
    ASSERT_NE(arrow, nullptr);
    EXPECT_TRUE(arrow->isVisible());
    // The key goes to the payment button, not to the page itself, so the shortcut has to work from
    // a child widget. The arrow is checked for visibility only.
    QTest::keyClick(add, Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(stack->top()->objectName(), QStringLiteral("home"));
}

TEST_F(BillDetailsPageTest, ABalanceOfOnePaisaIsPaidAndOffersNoPayment)
{
    // 100.00 - 99.99 leaves 0.01 due, which the page must treat as settled.
    const qint64 id = addBill({.number = "GST-1", .total = 100.0, .advance = 99.99});
    openDetails(id);
    EXPECT_EQ(details->paymentStatus(), QStringLiteral("PAID"));
    EXPECT_EQ(details->button(QStringLiteral("ADD PAYMENT")), nullptr);
    // With no button to click, the method is called directly to show that it refuses by itself.
    details->addPayment();
    EXPECT_EQ(snack(), QStringLiteral("This bill is already fully paid."));
}

TEST_F(BillDetailsPageTest, ACancelledBillShowsZeroesAndOffersNoChange)
{
    const qint64 id = addBill({.number = "GST-00005", .total = 500.0});
    openDetails(id);
    ASSERT_NE(details->button(QStringLiteral("EDIT INVOICE")), nullptr);
    // Has to come before the click, because the cancellation needs its authorization while it
    // runs.
    authorizeCancellation();
    QTest::mouseClick(details->button(QStringLiteral("CANCEL SALE")), Qt::LeftButton);
    ASSERT_EVENTUALLY_EQ(snack(), QStringLiteral("Sales Bill cancelled."), erp::test::kGenerousWaitMs);
    EXPECT_TRUE(details->isCancelled());
    const QStringList texts = details->texts();
    EXPECT_TRUE(texts.contains(QStringLiteral("CANCELLED")));
    EXPECT_TRUE(texts.contains(
        QStringLiteral("CANCELLED — this document is retained for history and cannot be edited or paid.")));
    // Relies on `texts()` listing a value straight after its label. If the label is missing,
    // indexOf gives -1 and the first text on the page is compared instead.
    for (const char *row : {"Received Payment", "Balance Amount"})
        EXPECT_EQ(texts.value(texts.indexOf(QString::fromUtf8(row)) + 1), QStringLiteral("₹0.00")) << row;
    for (const char *gone : {"ADD PAYMENT", "CANCEL SALE", "CANCEL SERVICE", "EDIT INVOICE"})
        EXPECT_EQ(details->button(QString::fromUtf8(gone)), nullptr) << gone;
    EXPECT_EQ(details->barAction(QStringLiteral("Cancel Sale")), nullptr);
    for (const char *kept : {"PAYMENT HISTORY", "SAVE BILL AS PDF", "PRINT BILL"})
        EXPECT_NE(details->button(QString::fromUtf8(kept)), nullptr) << kept;
    // The button is gone, so the direct call checks the method's own guard against a second
    // cancellation.
    details->cancelBill();
    EXPECT_EQ(snack(), QStringLiteral("This bill is already cancelled."));
}

TEST_F(BillDetailsPageTest, ThePdfIsOfferedUnderTheBillNumberAndWritten)
{
    const qint64 id = addBill({.number = "GST-00012", .total = 118.0});
    QTemporaryDir folder;
    // The path the picker will return. Its name differs from the bill number, so the suggested
    // name checked below cannot come from this answer.
    files.answer = folder.filePath(QStringLiteral("out.pdf"));
    openDetails(id);
    QTest::mouseClick(details->button(QStringLiteral("SAVE BILL AS PDF")), Qt::LeftButton);
    EXPECT_EQ(files.lastSuggested, QStringLiteral("GST-00012.pdf"));
    ASSERT_EQ(files.lastTypes.size(), 1);
    EXPECT_EQ(files.lastTypes.first().label, QStringLiteral("PDF"));
    EXPECT_EQ(snack(), QStringLiteral("PDF saved successfully."));
    QFile written(*files.answer);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // Only the file's leading signature is checked, not what the pages contain.
    EXPECT_TRUE(written.read(5).startsWith("%PDF"));
    EXPECT_FALSE(details->isBusy());
}

TEST_F(BillDetailsPageTest, WhatsAppGoesToTheCustomersNumberWithTheSummary)
{
    // The customer gets a mobile number and a different WhatsApp number, so the links show which
    // one is preferred. "+91 98765 43210" must arrive as 919876543210, without the plus sign and
    // spaces.
    const qint64 customer = addCustomer(QStringLiteral("Ravi Kumar"), QStringLiteral("9123456789"));
    update(*db, QStringLiteral("customers"), map({{"whatsapp", QStringLiteral("+91 98765 43210")}}),
           QStringLiteral("id = ?"), {customer});
    const qint64 id = addBill({.number = "GST-00012", .total = 1180.0, .advance = 500.0, .customer = customer});
    openDetails(id);
    // Answers are used in order: the app link fails, so the web link is tried second and succeeds.
    launcher.answers = {false, true};
    QTest::mouseClick(details->barAction(QStringLiteral("WhatsApp Invoice")), Qt::LeftButton);
    ASSERT_EQ(launcher.opened.size(), 2);
    const QString business = session->company().businessName();
    // The pending amount is 1180 - 500 = 680.
    const QString message = business +
                            QStringLiteral("\n\nCustomer: Ravi Kumar\nInvoice No: GST-00012\nTotal: Rs.1180.00\n"
                                           "Received: Rs.500.00\nPending: Rs.680.00\n\nThank you for choosing ") +
                            business + QStringLiteral(".");
    EXPECT_EQ(launcher.opened.at(0).scheme(), QStringLiteral("whatsapp"));
    EXPECT_EQ(QUrlQuery(launcher.opened.at(0)).queryItemValue(QStringLiteral("phone")), QStringLiteral("919876543210"));
    // Full decoding turns the escaped line breaks and spaces back into plain characters, so the
    // text can be compared with the message as written.
    EXPECT_EQ(QUrlQuery(launcher.opened.at(0)).queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded), message);
    EXPECT_EQ(launcher.opened.at(1).host(), QStringLiteral("chat.example"));
    EXPECT_EQ(launcher.opened.at(1).path(), QStringLiteral("/919876543210"));

    // Neither link opens: the user is told.
    launcher.opened.clear();
    launcher.answers = {false, false};
    details->shareInvoicePdfAndText();
    EXPECT_EQ(snack(), QStringLiteral("Could not open WhatsApp for Ravi Kumar."));

    // A number of eight digits is refused before any link.
    const qint64 other = addBill({.number = "GST-00013", .mobile = "12345678"});
    openDetails(other);
    // The failed attempt above recorded links too, so the list is emptied before checking that
    // none is added.
    launcher.opened.clear();
    details->shareInvoicePdfAndText();
    EXPECT_TRUE(launcher.opened.isEmpty());
    EXPECT_EQ(snack(), QStringLiteral("Valid WhatsApp / Mobile number not available for Ravi Kumar."));
}

TEST_F(BillDetailsPageTest, PaymentHistoryListsReceiptsOrSaysThereAreNone)
{
    const qint64 empty = addBill({.number = "GST-1"});
    openDetails(empty);
    QStringList shown;
    onDialog<PaymentHistoryDialog>([&shown](PaymentHistoryDialog *dialog) {
        shown = dialog->texts();
        press(dialog, QStringLiteral("CLOSE"));
    });
    QTest::mouseClick(details->button(QStringLiteral("PAYMENT HISTORY")), Qt::LeftButton);
    EXPECT_TRUE(shown.contains(QStringLiteral("No additional payment records.")));
    EXPECT_TRUE(shown.contains(QStringLiteral("Initial Received: ₹0.00")));

    const qint64 paid = addBill({.number = "GST-2", .total = 300.0, .customer = 0});
    openDetails(paid);
    onDialog<AddPaymentDialog>([this](AddPaymentDialog *dialog) {
        typeInto(dialog->amountField(), QStringLiteral("120"));
        dialog->modeField()->setCurrentText(QStringLiteral("UPI"));
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
    });
    details->addPayment();
    onDialog<PaymentHistoryDialog>([&shown](PaymentHistoryDialog *dialog) {
        // Replaces the texts of the first dialog, so the checks below see only the second bill's
        // history.
        shown = dialog->texts();
        press(dialog, QStringLiteral("CLOSE"));
    });
    details->showPaymentHistory();
    EXPECT_TRUE(shown.contains(QStringLiteral("Total Received\n₹120.00")));
    // `contains` compares whole strings, so the total checked above cannot satisfy this one; the
    // receipt's amount must appear as a text of its own.
    EXPECT_TRUE(shown.contains(QStringLiteral("₹120.00")));
    // Only the ending is compared, which leaves open whatever the row shows before the payment
    // mode.
    EXPECT_TRUE(std::any_of(shown.begin(), shown.end(),
                            [](const QString &text) { return text.endsWith(QStringLiteral(" • UPI")); }));
}

TEST(PaymentHistoryDateTest, DatesShowDayMonthYearAndTime)
{
    EXPECT_EQ(PaymentHistoryDialog::formatDate(QStringLiteral("2026-04-12T09:05:00.000")),
              QStringLiteral("12-04-2026 09:05"));
    // A date without a time is shown as midnight.
    EXPECT_EQ(PaymentHistoryDialog::formatDate(QStringLiteral("2026-04-12")), QStringLiteral("12-04-2026 00:00"));
    // Text that is not a date comes back unchanged.
    EXPECT_EQ(PaymentHistoryDialog::formatDate(QStringLiteral("soon")), QStringLiteral("soon"));
}

} // namespace
} // namespace erp::test
