/*
 * Drives the service invoice page as a user would, with clicks, keys and answered dialogs, and
 * checks the labels, snack messages and database rows that result. A test builds a job card, opens
 * the page on its row and then works through the fixture's shared `invoice`, `preview` and
 * `stack`. The answer to a dialog is registered before the click that raises it. Loading and
 * closing run on the event loop, so tests wait for the page to finish loading, or for `results` to
 * grow, before they read the outcome. Refusals are checked from both sides: the message shown, and
 * the tables left as they were.
 */
#include "service_invoice_fixture.h"
#include "support/event_wait.h"

#include "pages/services/service_invoice_opener.h"
#include "support/find_child.h"
#include "widgets/entry/gst_item_editor.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QToolButton>

namespace erp::test {
namespace {

// Adds lookups by object name on top of the fixture. Those that read or press something go through
// `invoice`, so a page must be open before they are called; workedCard and pdfText need none.
class ServiceInvoicePageTest : public ServiceInvoiceFixture {
protected:
    // The click goes to the button instead of calling saveInvoice(), so a disabled button ignores
    // it just as it would for a user.
    void clickSave() { QTest::mouseClick(test::child<QPushButton>(invoice, "save-invoice"), Qt::LeftButton); }
    void clickPreview() { QTest::mouseClick(test::child<QPushButton>(invoice, "preview-invoice"), Qt::LeftButton); }
    // A totals row's label (`part` "totalName:") or amount (""), none while
    // the row is hidden.
    QLabel *shownTotal(const QString &row, const QString &part = QString()) const
    {
        // isHidden() reads the row's own flag, so the answer does not depend on the window being
        // on screen, as isVisible() would. The row widget has to exist even while it is hidden,
        // because it is dereferenced here.
        auto *line = test::child<QWidget>(invoice, QStringLiteral("total-row:") + row);
        return line->isHidden() ? nullptr : test::child<QLabel>(line, part + row);
    }
    QString amount(const char *row)
    {
        QLabel *label = shownTotal(QString::fromUtf8(row));
        // The marker lets a table of cases expect a missing row with the same text comparison as
        // an amount; the 0.01 advance below relies on it.
        return label ? label->text() : QStringLiteral("<hidden>");
    }
    // A line card's button ("lineGst", "lineDelete"); none when the card
    // shows no such button.
    QToolButton *lineButton(int index, const char *name) const
    {
        // Cards are counted from zero, so line-0 is the first item, the hard disk of workedCard.
        // The card's frame must exist; the button inside it may be missing, and the result is then
        // null.
        return test::child<QFrame>(invoice, QStringLiteral("line-%1").arg(index))
            ->findChild<QToolButton *>(QString::fromUtf8(name));
    }
    // A completed card with a part (2 x 100, serial DVR-1), labour of 1000 at
    // 18 % and an advance of 400 by UPI.
    qint64 workedCard(double advance = 400.0)
    {
        // Prices include GST: 2 x 100 and 1 x 1000 make an invoice total of 1200, and the default
        // advance of 400 leaves 800 to pay. Tests that are not about the advance pass 0.0.
        const qint64 card = newCard(advance, QStringLiteral("UPI"));
        addPart(card, QStringLiteral("Hard disk"), 2, 100.0, QStringLiteral("HD-1, HD-2"));
        addLabour(card, QStringLiteral("Repair"), 1, 1000.0);
        complete(card);
        return card;
    }
    void giveHsn(int index, const QString &hsn, const QString &gst)
    {
        // The answer is registered before the click because the click is what opens the editor,
        // and callers read the updated line as soon as this returns. The strings are captured by
        // value, so the handler does not lean on the caller's arguments.
        onDialog<GstItemEditor>([hsn, gst](GstItemEditor *editor) {
            editor->hsnField()->setText(hsn);
            editor->gstField()->setText(gst);
            editor->apply();
        });
        QTest::mouseClick(lineButton(index, "line-gst"), Qt::LeftButton);
    }
    static QString pdfText(const QByteArray &pdf)
    {
        // Feeds the PDF to the pdftotext tool on standard input and reads the text from its
        // standard output, which is what the two dashes ask for. The tool must be on the PATH; if
        // it cannot start, the result is empty and the caller's contains() checks fail.
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {QStringLiteral("-"), QStringLiteral("-")});
        text.write(pdf);
        // Closing the channel marks the end of the input; without it the tool would go on waiting
        // for more and the wait below would run into its time limit.
        text.closeWriteChannel();
        text.waitForFinished();
        return QString::fromUtf8(text.readAllStandardOutput());
    }
};

// Neither a click beside the question nor Escape may dismiss it; a document type has to be chosen.
// The choice of a plain bill must then show in every part of the page checked here: selector,
// button texts, line cards and totals.
TEST_F(ServiceInvoicePageTest, TheDocumentTypeQuestionWaitsForAnAnswer)
{
    const qint64 card = workedCard(0.0);
    // Starts as false so that the test also fails if the question never appears and the handler
    // does not run.
    bool stayed = false;
    onDialog<QMessageBox>([this, &stayed](QMessageBox *question) {
        EXPECT_EQ(question->text(), QStringLiteral("Create Service Bill or GST Invoice?"));
        EXPECT_EQ(question->informativeText(), QStringLiteral("Choose the document type for this Job Card."));
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, QPoint(5, 5));
        QTest::keyClick(question, Qt::Key_Escape);
        stayed = question->isVisible();
        // The button is found by its text, so this test does not depend on the order in which the
        // buttons are listed.
        for (QAbstractButton *button : question->buttons()) {
            if (button->text() == QStringLiteral("Bill (No GST)"))
                QTest::mouseClick(button, Qt::LeftButton);
        }
    });
    openUnanswered(cardRow(card));
    ASSERT_TRUE(erp::test::eventually([this] { return !invoice->isLoading() && !QApplication::activeModalWidget(); }));
    EXPECT_TRUE(stayed);
    EXPECT_EQ(invoice->billType(), QStringLiteral("Non-GST"));
    EXPECT_EQ(test::child<QComboBox>(invoice, "billing-type")->currentText(), QStringLiteral("Bill (No GST)"));
    EXPECT_EQ(test::child<QPushButton>(invoice, "save-invoice")->text(), QStringLiteral("SAVE BILL"));
    EXPECT_EQ(test::child<QPushButton>(invoice, "preview-invoice")->text(), QStringLiteral("PREVIEW BILL"));
    EXPECT_FALSE(test::child<QComboBox>(invoice, "gst-type")->isVisible());
    EXPECT_EQ(lineButton(0, "line-gst"), nullptr);
    EXPECT_EQ(shownTotal(QStringLiteral("CGST"), QStringLiteral("total-name:")), nullptr);
    EXPECT_FALSE(invoice->itemTexts().join(QLatin1Char('|')).contains(QStringLiteral("HSN/SAC")));

    // Down moves the selector to its next entry, so GST must follow Bill (No GST) in the list. The
    // open page changes over in place: the save button is renamed and the line's GST button
    // appears.
    test::child<QComboBox>(invoice, "billing-type")->setFocus();
    QTest::keyClick(test::child<QComboBox>(invoice, "billing-type"), Qt::Key_Down);
    EXPECT_EQ(invoice->billType(), QStringLiteral("GST"));
    EXPECT_EQ(test::child<QPushButton>(invoice, "save-invoice")->text(), QStringLiteral("SAVE GST INVOICE"));
    EXPECT_NE(lineButton(0, "line-gst"), nullptr);
}

// The payment status is settled twice. On opening, only the card's advance is known, so any real
// advance reads as Partially Paid; once the lines are loaded it is compared with the total and may
// become Paid.
TEST_F(ServiceInvoicePageTest, TheCardsAdvanceSetsTheOpeningPaymentAndLoadedLinesSettleIt)
{
    // The opening values are read while the document type question is still unanswered, the loaded
    // ones after the lines have arrived. advanceRow is the amount in the totals, or the hidden
    // marker.
    struct Case {
        const char *name;
        double advance;
        const char *mode;
        const char *openingStatus;
        const char *openingMode;
        const char *loadedStatus;
        const char *advanceRow;
    };
    // The lines come to 400 in all. An advance of 500 therefore covers them and is shown as no
    // more than ₹400.00, while 300 leaves 100 open. An advance of 0.01 is treated as none: the
    // mode falls back to Cash although the card says UPI.
    const Case cases[] = {
        {"500 by UPI covers 400 of lines", 500, "UPI", "Partially Paid", "UPI", "Paid", "₹400.00"},
        {"300 by Bank leaves a balance", 300, "Bank", "Partially Paid", "Bank", "Partially Paid", "₹300.00"},
        {"0.01 counts as none", 0.01, "UPI", "Unpaid", "Cash", "Unpaid", "<hidden>"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 card = newCard(c.advance, QString::fromUtf8(c.mode));
        addLabour(card, QStringLiteral("Camera fitting"), 2, 400.0);
        complete(card);
        openUnanswered(cardRow(card));
        // Read before the question gets its answer below; after that the loaded lines may already
        // have changed the status.
        EXPECT_EQ(invoice->paymentStatus(), QString::fromUtf8(c.openingStatus));
        EXPECT_EQ(test::child<QComboBox>(invoice, "payment-mode")->currentText(), QString::fromUtf8(c.openingMode));
        onDialog<QMessageBox>([](QMessageBox *question) { question->buttons().constLast()->click(); });
        ASSERT_TRUE(
            erp::test::eventually([this] { return !invoice->isLoading() && !QApplication::activeModalWidget(); }));
        EXPECT_EQ(invoice->paymentStatus(), QString::fromUtf8(c.loadedStatus));
        // The page's own status and the selector's data are compared with the same value, so the
        // two cannot drift apart unnoticed.
        EXPECT_EQ(test::child<QComboBox>(invoice, "payment-status")->currentData().toString(),
                  QString::fromUtf8(c.loadedStatus));
        EXPECT_EQ(amount("Job Card Advance"), QString::fromUtf8(c.advanceRow));
        // isVisibleTo() asks whether the note would show once the page does. The comparison is
        // strict, so an advance of exactly 0.01 expects no note.
        EXPECT_EQ(test::child<QLabel>(invoice, "advance-note")->isVisibleTo(invoice), c.advance > 0.01);
        stack->pop();
    }
}

TEST_F(ServiceInvoicePageTest, ASparePartNeedsItsHsnAndGstBeforePreviewOrSave)
{
    const qint64 card = workedCard();
    open(cardRow(card));
    const QString items = invoice->itemTexts().join(QLatin1Char('|'));
    // A part without a rate has the word Required where the number would be, in front of the same
    // percent sign. Labour needs no such entry: its code and 18 % are there from the start.
    EXPECT_TRUE(items.contains(QStringLiteral("Material / Part  •  Qty: 2 × ₹100.00\nHSN/SAC:  • GST: Required%\n"
                                              "Serial No: HD-1, HD-2")))
        << items.toStdString();
    EXPECT_TRUE(items.contains(QStringLiteral("Labour  •  Qty: 1 × ₹1000.00\nHSN/SAC: 998719 • GST: 18.0%")));
    EXPECT_TRUE(items.contains(QStringLiteral("Items Total: ₹1200.00")));
    EXPECT_EQ(lineButton(0, "line-gst")->toolTip(), QStringLiteral("Enter HSN / GST"));

    // Both buttons must run the same line check. The lambdas are wrapped in std::function because
    // two lambdas have different types and could not share one initializer list. Clearing the
    // snack first keeps the second press from passing on the first one's message.
    for (const auto &press :
         {std::function<void()>([this] { clickPreview(); }), std::function<void()>([this] { clickSave(); })}) {
        clearSnack();
        press();
        EXPECT_EQ(snack(), QStringLiteral("Hard disk: Enter HSN/SAC for every GST invoice item."));
        EXPECT_TRUE(snackIsError());
    }
    EXPECT_EQ(stack->top(), invoice);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM bills")), 0);

    // 5 % is chosen to differ from the page's 18 %, so the figures below can tell a sum over the
    // lines from the page rate applied to the whole.
    giveHsn(0, QStringLiteral("8471"), QStringLiteral("5"));
    EXPECT_TRUE(invoice->itemTexts().join(QLatin1Char('|')).contains(QStringLiteral("HSN/SAC: 8471 • GST: 5.0%")));
    // The labels keep the page rate; the amounts sum the lines' own rates.
    EXPECT_EQ(shownTotal(QStringLiteral("CGST"), QStringLiteral("total-name:"))->text(), QStringLiteral("CGST 9.00%"));
    EXPECT_EQ(shownTotal(QStringLiteral("SGST"), QStringLiteral("total-name:"))->text(), QStringLiteral("SGST 9.00%"));
    // Tax is taken out of prices that include it: 200 at 5 % holds 9.52 and 1000 at 18 % holds
    // 152.54, together 162.07, so CGST shows ₹81.03. The page's 18 % on the whole 1200 would give
    // ₹91.53 instead.
    const double tax = (200.0 - 200.0 / 1.05) + (1000.0 - 1000.0 / 1.18);
    EXPECT_EQ(amount("CGST"), QStringLiteral("₹%1").arg(tax / 2, 0, 'f', 2));
    // Taken before the preview opens and compared after Escape, to show that going there and back
    // loses nothing that was entered.
    const QStringList shown = invoice->itemTexts();
    const QString cgst = amount("CGST");
    clickPreview();
    ASSERT_EQ(stack->top(), preview);
    EXPECT_EQ(preview->title(), QStringLiteral("Bill Preview - PREVIEW"));
    // The preview's bar has the way back, and Escape takes it.
    QCoreApplication::processEvents();
    auto *arrow = test::child<QToolButton>(preview, "app-bar-back");
    ASSERT_NE(arrow, nullptr);
    EXPECT_TRUE(arrow->isVisible());
    QWidget *focused = QApplication::focusWidget();
    // The key goes to the widget that has the focus, as a real key press would. The preview itself
    // receives it when nothing has the focus.
    QTest::keyClick(focused ? focused : static_cast<QWidget *>(preview), Qt::Key_Escape);
    ASSERT_EQ(stack->top(), invoice);
    // The page is as it was left: its lines, the HSN given and the figures.
    EXPECT_EQ(invoice->itemTexts(), shown);
    EXPECT_EQ(amount("CGST"), cgst);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM bills")), 0);
}

// Each case opens a fresh card with labour of 1000 and an advance of 400, spoils one thing and
// expects the matching refusal. After any of them the page stays open, is no longer saving, and no
// bill exists.
TEST_F(ServiceInvoicePageTest, PreviewAndSaveRefuseWhatTheBillCannotCarry)
{
    struct Case {
        const char *name;
        // Runs with the page already open and gets the card's id, so that a case can change the
        // card in the database and open the page again.
        std::function<void(qint64 card)> arrange;
        // Null means that the preview is not pressed for this case; it says nothing about what the
        // preview would do.
        const char *preview;
        const char *save;
    };
    // The amounts lie just past their limits: a discount of 1000.01 against items of 1000, and
    // 600.02 received on top of the 400 advance, which makes 1000.02 against a total of 1000.
    const Case cases[] = {
        {"the only line deleted", [this](qint64) { QTest::mouseClick(lineButton(0, "line-delete"), Qt::LeftButton); },
         "There are no bill items to preview.", "Job Card has no bill items."},
        {"a discount above the items total",
         [this](qint64) { typeInto(test::child<QLineEdit>(invoice, "discount-amount"), QStringLiteral("1000.01")); },
         "Discount cannot exceed the items total.", "Discount cannot exceed the items total."},
        {"more received than the total",
         [this](qint64) { typeInto(test::child<QLineEdit>(invoice, "additional-received"), QStringLiteral("600.02")); },
         nullptr, "Received payment cannot be greater than invoice total."},
        {"a mobile no customer has",
         [this](qint64 card) {
             // The open page was built from the row as it stood with the customer link, so the
             // card is changed first and the page opened anew. The number typed then belongs to no
             // customer.
             test::execute(*db, QStringLiteral("UPDATE service_job_cards SET customer_id = NULL WHERE id = ?"), {card});
             stack->pop();
             open(cardRow(card));
             typeInto(test::child<QLineEdit>(invoice, "mobile-number"), QStringLiteral("9000011111"));
         },
         nullptr, "Customer could not be found using the mobile number."},
        {"an advance the ledger no longer holds",
         [this](qint64) {
             // Changing the receipt's notes is enough to stop it from counting for the card: the
             // amount found falls to ₹0.00 while the card still shows ₹400.00. A null bill_id
             // picks the receipts that are not tied to a bill.
             test::execute(*db, QStringLiteral("UPDATE customer_payments SET notes = 'Moved' WHERE bill_id IS NULL"));
         },
         nullptr,
         "The Job Card shows an advance of ₹400.00, but the matching Customer Ledger advance receipt is only ₹0.00. "
         "Verify the Job Card advance before creating this invoice."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 card = newCard(400.0, QStringLiteral("UPI"));
        addLabour(card, QStringLiteral("Repair"), 1, 1000.0);
        complete(card);
        open(cardRow(card));
        c.arrange(card);
        if (c.preview) {
            clearSnack();
            clickPreview();
            EXPECT_EQ(snack(), QString::fromUtf8(c.preview));
            EXPECT_EQ(stack->top(), invoice);
        }
        clearSnack();
        clickSave();
        EXPECT_EQ(snack(), QString::fromUtf8(c.save));
        // A refusal must also end the saving state, or the page could not be tried again after the
        // user corrects the entry.
        EXPECT_FALSE(invoice->isSaving());
        EXPECT_EQ(stack->top(), invoice);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM bills")), 0);
        stack->pop();
    }
    // An empty list says so where the lines were; a sign never reaches the
    // discount ("-5" is typed as 5).
    const qint64 bare = newCard();
    // This card has no items and was never completed, yet the page still opens on it and shows a
    // total of zero.
    open(cardRow(bare));
    typeInto(test::child<QLineEdit>(invoice, "discount-amount"), QStringLiteral("-5"));
    EXPECT_EQ(test::child<QLineEdit>(invoice, "discount-amount")->text(), QStringLiteral("5"));
    EXPECT_EQ(invoice->itemTexts(), QStringList{QStringLiteral("No Job Card items found.")} +
                                        QStringList{QStringLiteral("Items Total: ₹0.00")});
    // A blank name is shown under its field; nothing else is said.
    stack->pop();
    const qint64 unnamed = workedCard(0.0);
    open(cardRow(unnamed));
    // The line check comes first; then the name.
    typeInto(test::child<QLineEdit>(invoice, "customer-name"), QStringLiteral("   "));
    clearSnack();
    clickSave();
    EXPECT_EQ(snack(), QStringLiteral("Hard disk: Enter HSN/SAC for every GST invoice item."));
    // The name is already blank here, but its error stays hidden as long as the line check is what
    // stops the save.
    EXPECT_FALSE(test::child<QLabel>(invoice, "customer-name-error")->isVisible());
    giveHsn(0, QStringLiteral("8471"), QStringLiteral("18"));
    // With the HSN given, the name is the next thing to stop both buttons. The snack must stay
    // empty, since the message belongs under the field.
    for (QPushButton *button :
         {test::child<QPushButton>(invoice, "preview-invoice"), test::child<QPushButton>(invoice, "save-invoice")}) {
        clearSnack();
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(stack->top(), invoice);
        EXPECT_TRUE(test::child<QLabel>(invoice, "customer-name-error")->isVisible());
        EXPECT_EQ(test::child<QLabel>(invoice, "customer-name-error")->text(), QStringLiteral("Enter customer name"));
        EXPECT_EQ(snack(), QString());
    }
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM bills")), 0);
}

TEST_F(ServiceInvoicePageTest, TheInvoiceDateIsPickedBetween2020And2100AndDatesTheBill)
{
    const qint64 card = workedCard(0.0);
    open(cardRow(card));
    EXPECT_EQ(test::child<QLineEdit>(invoice, "service-invoice-date")->text(),
              session->now().toString(QStringLiteral("dd-MM-yyyy")));
    // Filled inside the dialog handler and checked after it, because the calendar is gone once the
    // dialog closes.
    QDate first;
    QDate last;
    onDialog<QDialog>([&](QDialog *dialog) {
        auto *calendar = dialog->findChild<QCalendarWidget *>();
        first = calendar->minimumDate();
        last = calendar->maximumDate();
        // The calendar moves a date outside its range to the nearest limit, so 31 December 2019
        // becomes 1 January 2020.
        calendar->setSelectedDate(QDate(2019, 12, 31));
        EXPECT_EQ(calendar->selectedDate(), first);
        // The last day of March still belongs to the financial year that began the April before,
        // so the bill must say 2026-27; one day later would fall into the next.
        calendar->setSelectedDate(QDate(2027, 3, 31));
        dialog->accept();
    });
    QTest::mouseClick(test::child<QLineEdit>(invoice, "service-invoice-date"), Qt::LeftButton);
    EXPECT_EQ(first, QDate(2020, 1, 1));
    EXPECT_EQ(last, QDate(2100, 1, 1));
    EXPECT_EQ(test::child<QLineEdit>(invoice, "service-invoice-date")->text(), QStringLiteral("31-03-2027"));

    giveHsn(0, QStringLiteral("8471"), QStringLiteral("18"));
    onSavedDialog([](ServiceInvoiceSavedDialog *dialog) { dialog->reject(); });
    clickSave();
    ASSERT_TRUE(erp::test::eventually([this] { return results == 1; }));
    const Row bill = db->rawQuery(QStringLiteral("SELECT bill_date, financial_year FROM bills")).value(0);
    // The bill stores the picked day at midnight, without the time at which it was saved.
    EXPECT_EQ(bill.value(QStringLiteral("bill_date")).toString(), QStringLiteral("2027-03-31T00:00:00.000"));
    EXPECT_EQ(bill.value(QStringLiteral("financial_year")).toString(), QStringLiteral("2026-27"));
}

TEST_F(ServiceInvoicePageTest, AnInstallationCardSpeaksOfTheInstallation)
{
    struct Case {
        const char *jobType;
        const char *title;
        // Each text must equal a whole label: contains() on a list compares complete entries, not
        // parts of them.
        QStringList texts;
    };
    const Case cases[] = {
        {"New Installation",
         "Create Installation Invoice",
         {QStringLiteral("INSTALLATION INVOICE"), QStringLiteral("INSTALLATION DETAILS"),
          QStringLiteral("Project / Site"), QStringLiteral("Installation Notes"),
          QStringLiteral("INSTALLATION MATERIALS + LABOUR"), QStringLiteral("Job Type: New Installation")}},
        {"Service / Repair",
         "Create Service Invoice",
         {QStringLiteral("SERVICE INVOICE"), QStringLiteral("SERVICE DETAILS"), QStringLiteral("Product / Device"),
          QStringLiteral("Complaint"), QStringLiteral("SPARE PARTS + LABOUR"), QStringLiteral("DVR-7781")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.jobType);
        const qint64 card = newCard(0.0, QStringLiteral("Cash"), QString::fromUtf8(c.jobType));
        open(cardRow(card));
        EXPECT_EQ(invoice->title(), QString::fromUtf8(c.title));
        QStringList shown;
        // findChildren() also returns hidden labels, so this proves that the wording exists on the
        // page, not that it is in view.
        for (const QLabel *label : invoice->findChildren<QLabel *>())
            shown.append(label->text());
        for (const QString &text : c.texts)
            EXPECT_TRUE(shown.contains(text)) << text.toStdString();
        stack->pop();
    }
}

TEST_F(ServiceInvoicePageTest, AGstSaveWritesEverythingShowsTheDialogAndClosesWithTrue)
{
    const qint64 card = workedCard();
    open(cardRow(card));
    giveHsn(0, QStringLiteral("8471"), QStringLiteral("18"));
    typeInto(test::child<QLineEdit>(invoice, "additional-received"), QStringLiteral("300"));
    EXPECT_EQ(invoice->paymentStatus(), QStringLiteral("Partially Paid"));
    // The advance of 400 and the 300 typed now make 700 received, which leaves 500 of the 1200.
    EXPECT_EQ(amount("TOTAL RECEIVED"), QStringLiteral("₹700.00"));
    EXPECT_EQ(amount("BALANCE"), QStringLiteral("₹500.00"));

    QStringList shown;
    // Starts as true so that the final check fails unless the handler ran and found exactly one
    // bill.
    bool secondClickSaved = true;
    onSavedDialog([&](ServiceInvoiceSavedDialog *dialog) {
        shown = dialog->texts();
        EXPECT_TRUE(invoice->isSaving());
        EXPECT_FALSE(test::child<QPushButton>(invoice, "save-invoice")->isEnabled());
        // Called directly because the button is disabled and would swallow a click. The bill is
        // already stored while the dialog is open, so a second save running through would raise
        // the count to 2.
        invoice->saveInvoice();
        secondClickSaved = count(QStringLiteral("SELECT COUNT(*) FROM bills")) != 1;
        // Unlike the document type question, the saved dialog gives way to a click beside it, and
        // the page then closes with the result true.
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, QPoint(5, 5));
    });
    clickSave();
    ASSERT_TRUE(erp::test::eventually([this] { return results == 1; }));
    EXPECT_EQ(shown, (QStringList{QStringLiteral("GST Invoice Saved"), QStringLiteral("Invoice No: GST-00001"),
                                  QStringLiteral("Total: ₹1200.00"), QStringLiteral("Received: ₹700.00"),
                                  QStringLiteral("Balance: ₹500.00"),
                                  QStringLiteral("Invoice has been linked to the existing customer ledger.")}));
    EXPECT_FALSE(secondClickSaved);
    EXPECT_EQ(lastResult, std::optional<QVariant>(true));
    EXPECT_EQ(stack->top()->objectName(), QStringLiteral("home"));
    EXPECT_EQ(ledgerHeard, 1);
    const Row bill = db->rawQuery(QStringLiteral("SELECT * FROM bills")).value(0);
    EXPECT_EQ(bill.value(QStringLiteral("customer_id")).toLongLong(), customer);
    EXPECT_EQ(bill.value(QStringLiteral("service_job_card_id")).toLongLong(), card);
    EXPECT_NEAR(bill.value(QStringLiteral("received_amount")).toDouble(), 700.0, 1e-9);
    // One of the two items matches: the code typed for the hard disk is stored on that line and
    // not on the labour.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM bill_items WHERE bill_id = ? AND hsn_code = '8471'"),
                    {bill.value(QStringLiteral("id"))}),
              1);
    EXPECT_EQ(cardRow(card).value(QStringLiteral("job_status")).toString(), QStringLiteral("Invoiced"));
}

// A card keeps its customer, not the customer's address: the invoice bills
// to the address the customer master holds, and the saved bill keeps it.
TEST_F(ServiceInvoicePageTest, TheCardsCustomerAddressIsTheInvoicesBillToAddress)
{
    // The spaces around the address are deliberate: the page and the saved bill must hold it
    // trimmed. The city is set as well, and must not be joined on to the address.
    update(*db, QStringLiteral("customers"),
           map({{"address", QStringLiteral(" 4 Car Street ")}, {"city", QStringLiteral("Thanjavur")}}),
           QStringLiteral("id = ?"), {customer});
    const qint64 card = workedCard(0.0);
    open(cardRow(card));
    EXPECT_EQ(test::child<QLineEdit>(invoice, "address")->text(), QStringLiteral("4 Car Street"));
    giveHsn(0, QStringLiteral("8471"), QStringLiteral("18"));
    onSavedDialog(
        [this](ServiceInvoiceSavedDialog *) { QTest::mouseClick(window.get(), Qt::LeftButton, {}, QPoint(5, 5)); });
    clickSave();
    ASSERT_TRUE(erp::test::eventually([this] { return results == 1; }));
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT customer_address FROM bills")).toString(),
              QStringLiteral("4 Car Street"));
}

TEST_F(ServiceInvoicePageTest, ViewInvoicePutsTheSavedBillInThePagesPlace)
{
    const qint64 card = workedCard(0.0);
    open(cardRow(card), QStringLiteral("Bill (No GST)"));
    QStringList shown;
    onSavedDialog([&shown](ServiceInvoiceSavedDialog *dialog) {
        shown = dialog->texts();
        QTest::mouseClick(dialog->viewButton(), Qt::LeftButton);
    });
    clickSave();
    ASSERT_TRUE(erp::test::eventually([this] { return results == 1; }));
    EXPECT_EQ(shown.value(0), QStringLiteral("Bill Saved"));
    EXPECT_EQ(shown.value(1), QStringLiteral("Bill No: BILL-00001"));
    // Viewing the bill counts as a result but hands back no value, unlike the plain close, which
    // returns true.
    EXPECT_EQ(lastResult, std::nullopt);
    ASSERT_EQ(stack->top(), preview);
    // Home and the preview are all that is left. The preview took the invoice page's place instead
    // of lying on top of it, so the finished page cannot be reached by going back.
    EXPECT_EQ(stack->depth(), 2);
    EXPECT_EQ(preview->title(), QStringLiteral("Bill Preview - BILL-00001"));
    EXPECT_EQ(ledgerHeard, 0);
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT bill_type FROM bills")).toString(), QStringLiteral("Non-GST"));
}

TEST_F(ServiceInvoicePageTest, SaveAndPrintPrintsTheSavedInvoiceOrSaysPrintingFailed)
{
    struct Case {
        const char *name;
        bool failing;
        const char *message;
    };
    const Case cases[] = {
        {"printed", false, ""},
        {"printer offline", true, "Invoice GST-00002 saved, but printing failed: Exception: Printer is offline."},
    };
    // Declared outside the loop so that it outlives the page that is handed its address.
    FailingPrintDialogService failing;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        printer.jobs.clear();
        clearSnack();
        const qint64 card = workedCard(0.0);
        open(cardRow(card));
        giveHsn(0, QStringLiteral("8471"), QStringLiteral("18"));
        if (c.failing)
            invoice->setPrintDialog(&failing);
        // The counter keeps growing from case to case, so the wait looks for one more than before
        // and not for a fixed number.
        const int before = results;
        QString snackDuringDialog;
        onSavedDialog([&](ServiceInvoiceSavedDialog *dialog) {
            // Read while the saved dialog is open, which fixes the order: printing has been tried,
            // and a failure reported, by the time the dialog appears.
            snackDuringDialog = snack();
            dialog->reject();
        });
        QTest::mouseClick(test::child<QPushButton>(invoice, "save-and-print"), Qt::LeftButton);
        ASSERT_TRUE(erp::test::eventually([&] { return results == before + 1; }));
        EXPECT_EQ(snackDuringDialog, QString::fromUtf8(c.message));
        if (!c.failing) {
            ASSERT_EQ(printer.jobs.size(), 1);
            const QString text = pdfText(printer.jobs.at(0).pdf);
            EXPECT_TRUE(text.contains(QStringLiteral("GST-00001"))) << text.toStdString();
            EXPECT_TRUE(text.contains(QStringLiteral("TAX INVOICE")));
        }
    }
    // Both invoices are stored. A failed print leaves its bill in place, which is also why the
    // second message speaks of GST-00002.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM bills")), 2);
}

TEST_F(ServiceInvoicePageTest, ARefusalInsideTheSaveKeepsThePageAndWritesNothing)
{
    const qint64 card = workedCard();
    open(cardRow(card));
    giveHsn(0, QStringLiteral("8471"), QStringLiteral("18"));
    // The extra 100 gives the save a payment to record, so an unchanged number of receipts below
    // really shows that nothing was written.
    typeInto(test::child<QLineEdit>(invoice, "additional-received"), QStringLiteral("100"));
    // Another device invoiced the card meanwhile.
    addLinkedBill(QStringLiteral("GST-00077"), card);
    // Counted right before the click, so that the card's own advance receipt is not mistaken for
    // one written by the save.
    const qint64 receipts = count(QStringLiteral("SELECT COUNT(*) FROM customer_payments"));
    clickSave();
    EXPECT_EQ(snack(), QStringLiteral("Could not save invoice: Bad state: This Job Card already has an active "
                                      "Service Invoice."));
    EXPECT_EQ(stack->top(), invoice);
    EXPECT_FALSE(invoice->isSaving());
    EXPECT_TRUE(test::child<QPushButton>(invoice, "save-invoice")->isEnabled());
    // The one bill is the one planted above. It has no items, so any row in bill_items would come
    // from the refused save.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM bills")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM bill_items")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM customer_payments")), receipts);
    EXPECT_EQ(cardRow(card).value(QStringLiteral("job_status")).toString(), QStringLiteral("Completed"));
    EXPECT_EQ(ledgerHeard, 0);
}

TEST_F(ServiceInvoicePageTest, TheSheetsButtonRefusesACardWithALiveBillAndOtherwiseOpensThePage)
{
    const qint64 billed = workedCard(0.0);
    addLinkedBill(QStringLiteral("GST-00005"), billed);
    int reloads = 0;
    auto *home = stack->top();
    // A card that already has a live bill yields no page: the call returns null, the message
    // appears, and home stays on top.
    EXPECT_EQ(ServiceInvoiceOpener::open(
                  *session, *db, stack, cardRow(billed), [&reloads] { ++reloads; }, home),
              nullptr);
    EXPECT_EQ(snack(), ServiceInvoiceOpener::kActiveBill);
    EXPECT_EQ(stack->top(), home);

    const qint64 free = workedCard(0.0);
    onDialog<QMessageBox>([](QMessageBox *question) { question->buttons().constLast()->click(); });
    ServiceInvoicePage *opened = ServiceInvoiceOpener::open(
        *session, *db, stack, cardRow(free), [&reloads] { ++reloads; }, home);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(stack->top(), opened);
    EXPECT_EQ(opened->title(), QStringLiteral("Create Service Invoice"));
    ASSERT_TRUE(erp::test::eventually([opened] { return !opened->isLoading() && !QApplication::activeModalWidget(); }));
    // Going back from the opened page runs the callback. The count of 1 also shows that the
    // refused call did not run it.
    stack->back();
    EXPECT_EQ(reloads, 1);
}

} // namespace
} // namespace erp::test
