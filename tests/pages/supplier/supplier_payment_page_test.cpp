/*
 * Drives the supplier payment page through its real widgets and checks both what the screen shows
 * and what reaches the supplier_payments table. A test seeds suppliers, bills and payments first,
 * then opens the page, because the page is built from the rows present at that moment. From there
 * it types, picks from combos and clicks, while a handler registered beforehand answers the dialog
 * that the click raises. Results are read from the page's message, its labels, its history rows,
 * or by direct SQL. The tests share a fixed clock, a recording printer and the pointer to the page
 * opened last.
 */
#include "supplier_screen_fixture.h"
#include "support/event_wait.h"

#include "pages/supplier/supplier_payment_page.h"
#include "platform/user_folders.h"
#include "support/find_child.h"
#include "widgets/confirm_dialog.h"
#include "widgets/theme_palette.h"

#include <QCalendarWidget>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace erp::test {
namespace {

// Adds page-level helpers to the shared supplier fixture. They work on the page stored in payment,
// so openPayments has to run before typeAmount, choose, saveAndClose, pageSnack or historyTitles.
class SupplierPaymentPageTest : public SupplierScreenFixture {
protected:
    void SetUp() override
    {
        // The clock is fixed before the base set-up runs, so nothing built there can see another
        // time. 10 May 2026 falls in financial year 2026-27, and 14:03:09 is the time of day that
        // the saved payment_date values are compared with.
        now = QDateTime(QDate(2026, 5, 10), QTime(14, 3, 9));
        SupplierScreenFixture::SetUp();
    }
    void TearDown() override
    {
        clearSnack();
        // The folder override is static and outlives a test object. Resetting it here rather than
        // at the end of the test body also covers a test that stops early on a failed ASSERT.
        UserFolders::setDownloadsFolder({});
        SupplierScreenFixture::TearDown();
    }

    // Builds the page from the supplier's current row, puts it on the stack and remembers it. Rows
    // inserted afterwards need loadData before they can be expected on screen. A second call moves
    // the pointer to the new page, so widgets fetched from the earlier one should not be used
    // through it.
    SupplierPaymentPage *openPayments(qint64 supplierId)
    {
        payment = new SupplierPaymentPage(*session, *db, stack, supplierRow(supplierId));
        // Print requests go to the recording printer, so tests can count the jobs and read their
        // names without a system print dialog.
        payment->setPrintDialog(&printer);
        stack->push(payment);
        return payment;
    }
    void typeAmount(const QString &amount)
    {
        typeInto(on<QLineEdit>(payment, QStringLiteral("payment-amount")), amount);
    }
    // Presses save and answers the "Payment Saved" dialog by closing it.
    void saveAndClose()
    {
        // The handler has to be in place before the click, since the callers check results
        // straight after it. Rejecting the dialog does not undo the payment: it is shown once the
        // row is already stored.
        onDialog<QDialog>([](QDialog *dialog) { dialog->reject(); });
        QTest::mouseClick(on<QPushButton>(payment, QStringLiteral("save-payment")), Qt::LeftButton);
    }
    QString pageSnack() const { return snackOn(payment); }
    // Counts rows for every supplier, branch and year, so a zero proves that a refused save wrote
    // nothing at all.
    qint64 paymentCount() { return db->scalar(QStringLiteral("SELECT COUNT(*) FROM supplier_payments")).toLongLong(); }
    QStringList historyTitles() const
    {
        QStringList titles;
        for (QLabel *title : payment->findChildren<QLabel *>(QStringLiteral("history-title")))
            titles.append(title->text());
        return titles;
    }
    // Picks a combo entry by its visible text as a user would. If the text is absent, the ASSERT
    // ends just this helper and the calling test carries on with the old selection.
    void choose(const QString &comboName, const QString &item)
    {
        auto *combo = on<QComboBox>(payment, comboName);
        const int index = combo->findText(item);
        ASSERT_GE(index, 0) << item.toStdString();
        combo->setCurrentIndex(index);
        // setCurrentIndex does not emit activated, which Qt keeps for user interaction, so a page
        // that listens for it would not react unless the signal is sent by hand.
        Q_EMIT combo->activated(index);
    }

    // Null until openPayments runs. The page is handed to the stack, and this class never deletes
    // it.
    SupplierPaymentPage *payment = nullptr;
};

// Covers the limits of a payment made without a bill: unusable input, an amount just beyond the
// tolerance, and one just inside it. With a due of ₹1000.00, 1000.02 is refused and 1000.01 is
// saved, so one paisa over is let through and two are not.
TEST_F(SupplierPaymentPageTest, AmountsAreCheckedAgainstTheDueInWholePaise)
{
    const qint64 metro = addSupplier(QStringLiteral("Metro Traders"), 1000);
    openPayments(metro);
    EXPECT_EQ(payment->financialYear(), QStringLiteral("2026-27"));
    EXPECT_EQ(textOf(payment, QStringLiteral("pay-due")), QStringLiteral("₹1000.00"));
    // A sign never reaches the field.
    typeAmount(QStringLiteral("-5"));
    EXPECT_EQ(on<QLineEdit>(payment, QStringLiteral("payment-amount"))->text(), QStringLiteral("5"));
    // Empty text, zero, a lone decimal point and letters must all end in the same message, so an
    // amount has to be a number above zero. The typed text is added to the failure output to tell
    // the rounds apart.
    for (const char *typed : {"", "0", ".", "abc"}) {
        typeAmount(QString::fromUtf8(typed));
        QTest::mouseClick(on<QPushButton>(payment, QStringLiteral("save-payment")), Qt::LeftButton);
        EXPECT_EQ(pageSnack(), QStringLiteral("Please enter a valid payment amount.")) << typed;
    }
    typeAmount(QStringLiteral("1000.02"));
    QTest::mouseClick(on<QPushButton>(payment, QStringLiteral("save-payment")), Qt::LeftButton);
    EXPECT_EQ(pageSnack(), QStringLiteral("Payment cannot be greater than supplier due ₹1000.00."));
    EXPECT_EQ(paymentCount(), 0);

    // One paisa above the due, 100001 against 100000 paise, is still accepted. The row must then
    // hold 1000.01 as typed, not an amount cut back to the due.
    typeAmount(QStringLiteral("1000.01"));
    saveAndClose();
    ASSERT_EQ(paymentCount(), 1);
    const QVariantMap row = db->rawQuery(QStringLiteral("SELECT * FROM supplier_payments")).value(0);
    EXPECT_DOUBLE_EQ(row.value(QStringLiteral("amount")).toDouble(), 1000.01);
    EXPECT_EQ(row.value(QStringLiteral("receipt_number")).toString(), QStringLiteral("SPAY-00001"));
    // No bill was picked, so the payment is stored on account with a null bill id. The history
    // further down titles such a row "Supplier Advance".
    EXPECT_TRUE(row.value(QStringLiteral("purchase_bill_id")).isNull());
    EXPECT_EQ(row.value(QStringLiteral("payment_date")).toString(), QStringLiteral("2026-05-10T14:03:09"));
    EXPECT_EQ(row.value(QStringLiteral("financial_year")).toString(), QStringLiteral("2026-27"));
    EXPECT_EQ(row.value(QStringLiteral("branch")).toString(), QStringLiteral("Head Office"));
    // The form is ready for the next payment.
    EXPECT_EQ(on<QLineEdit>(payment, QStringLiteral("payment-amount"))->text(), QString());
    // 1000.00 less 1000.01 leaves minus one paisa, which has to appear as zero and not as a
    // negative due.
    EXPECT_EQ(textOf(payment, QStringLiteral("pay-due")), QStringLiteral("₹0.00"));
    EXPECT_EQ(historyTitles(), QStringList{QStringLiteral("Supplier Advance • SPAY-00001")});
}

// An amount of 10 passes the check for a valid number, so the refusal here comes from the due
// being zero. It shows that a payment without a bill cannot be used to build up credit for a
// supplier who is owed nothing.
TEST_F(SupplierPaymentPageTest, NothingDueRefusesEvenOnAccount)
{
    const qint64 metro = addSupplier(QStringLiteral("Metro Traders"));
    openPayments(metro);
    typeAmount(QStringLiteral("10"));
    QTest::mouseClick(on<QPushButton>(payment, QStringLiteral("save-payment")), Qt::LeftButton);
    EXPECT_EQ(pageSnack(), QStringLiteral("This supplier has no outstanding due."));
    EXPECT_EQ(paymentCount(), 0);
    EXPECT_EQ(on<QLabel>(payment, QStringLiteral("no-payments"))->text(),
              QStringLiteral("No supplier payments recorded for this branch and financial year."));
}

TEST_F(SupplierPaymentPageTest, ABillPaymentTakesItsDueAndAPickedDate)
{
    insert(*db, QStringLiteral("company_branches"), map({{"branch_name", QStringLiteral("Head Office")}}));
    insert(*db, QStringLiteral("company_branches"), map({{"branch_name", QStringLiteral("Anna Nagar")}}));
    // The session holds its own copy of the company configuration, so the two new branches have to
    // be reloaded into it before the page is opened.
    session->reloadCompanyConfiguration(helper());
    const qint64 metro = addSupplier(QStringLiteral("Metro Traders"));
    const qint64 bill = addBill(metro, QStringLiteral("2026-04-20"), 850.5);
    openPayments(metro);
    choose(QStringLiteral("payment-branch"), QStringLiteral("Head Office"));
    ASSERT_EQ(payment->outstandingPurchases().size(), 1);
    // The first entry is already a bill, with no placeholder ahead of it. That is why an unpicked
    // combo is recognised by index -1 in the checks below.
    EXPECT_EQ(on<QComboBox>(payment, QStringLiteral("payment-purchase"))->itemText(0),
              QStringLiteral("PUR-00001 | 20-04-2026 | Total ₹850.50 | Due ₹850.50"));
    choose(QStringLiteral("payment-purchase"), on<QComboBox>(payment, QStringLiteral("payment-purchase"))->itemText(0));
    EXPECT_EQ(on<QLineEdit>(payment, QStringLiteral("payment-amount"))->text(), QStringLiteral("850.50"));

    // A branch change clears the choice of bill but not the amount.
    choose(QStringLiteral("payment-branch"), QStringLiteral("Anna Nagar"));
    EXPECT_EQ(payment->branch(), QStringLiteral("Anna Nagar"));
    EXPECT_EQ(on<QComboBox>(payment, QStringLiteral("payment-purchase"))->currentIndex(), -1);
    EXPECT_EQ(on<QLineEdit>(payment, QStringLiteral("payment-amount"))->text(), QStringLiteral("850.50"));
    // Going back to the first branch does not bring the earlier choice back, so the bill is picked
    // again before the limit is tested.
    choose(QStringLiteral("payment-branch"), QStringLiteral("Head Office"));
    choose(QStringLiteral("payment-purchase"), on<QComboBox>(payment, QStringLiteral("payment-purchase"))->itemText(0));

    // Two paise above the bill's due of 850.50. The refusal must quote that due, and nothing may
    // be stored, because the query below reads the first row of the table as the accepted payment.
    typeAmount(QStringLiteral("850.52"));
    QTest::mouseClick(on<QPushButton>(payment, QStringLiteral("save-payment")), Qt::LeftButton);
    EXPECT_EQ(pageSnack(), QStringLiteral("Payment cannot be greater than supplier due ₹850.50."));

    onDialog<QDialog>([](QDialog *dialog) {
        // The picked day differs from the fixed clock's 10 May, so a save that ignored the choice
        // would show up. The stored value joins the picked date to the clock's time, giving
        // 2026-05-12T14:03:09.
        dialog->findChild<QCalendarWidget *>()->setSelectedDate(QDate(2026, 5, 12));
        dialog->accept();
    });
    QTest::mouseClick(on<QPushButton>(payment, QStringLiteral("payment-date")), Qt::LeftButton);
    EXPECT_EQ(on<QPushButton>(payment, QStringLiteral("payment-date"))->text(), QStringLiteral("12-05-2026"));
    typeAmount(QStringLiteral("850.50"));
    saveAndClose();
    const QVariantMap row = db->rawQuery(QStringLiteral("SELECT * FROM supplier_payments")).value(0);
    EXPECT_EQ(row.value(QStringLiteral("purchase_bill_id")).toLongLong(), bill);
    EXPECT_EQ(row.value(QStringLiteral("payment_date")).toString(), QStringLiteral("2026-05-12T14:03:09"));
    EXPECT_TRUE(payment->outstandingPurchases().isEmpty());
    EXPECT_EQ(on<QLabel>(payment, QStringLiteral("no-outstanding"))->text(),
              QStringLiteral("No outstanding purchases."));
    // A payment tied to a bill is titled with its receipt number alone, without the "Supplier
    // Advance" prefix that an on-account payment gets.
    EXPECT_EQ(historyTitles(), QStringList{QStringLiteral("SPAY-00001")});
}

// The bill's due fills the amount only as a default: clicked or tabbed into,
// the field takes what the user types, and that is what is paid.
TEST_F(SupplierPaymentPageTest, TypedAmountReplacesTheBillsDue)
{
    // One way of reaching the amount field and typing into it, with the sums expected afterwards.
    // The name also becomes the supplier's name, so each case has its own supplier and its dues do
    // not mix with those of the others.
    struct Case {
        const char *name;
        double bill;
        // A newer bill listed first and passed over by keys; 0 for none.
        double passedOver;
        // True enters the amount field by a click, false by pressing Tab in the bill combo. The
        // two routes give the field focus for different reasons, so both need a case.
        bool byMouse;
        // Clicked into, then into the reference and back before typing.
        bool leftAndBack;
        const char *typed;
        double paid;
        // What the saved dialog reports for the whole supplier, not for the paid bill alone. With
        // bills of 9600 and 450 and 5000 paid, it is 10050 - 5000 = 5050.
        const char *remaining;
    };
    const Case cases[] = {
        {"click, part of a large bill", 9600, 0, true, false, "5000", 5000, "₹4600.00"},
        {"click, part of a small bill", 12, 0, true, false, "5", 5, "₹7.00"},
        {"tab, part of a large bill", 9600, 0, false, false, "5000", 5000, "₹4600.00"},
        {"click, the second bill picked", 9600, 450, true, false, "5000", 5000, "₹5050.00"},
        {"click, away and back", 9600, 0, true, true, "5000", 5000, "₹4600.00"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 supplier = addSupplier(QString::fromUtf8(c.name));
        const qint64 bill = addBill(supplier, QStringLiteral("2026-04-20"), c.bill);
        // The extra bill has the same date but is inserted later, which places it first in the
        // list and moves the bill under test to row 1.
        if (c.passedOver > 0)
            addBill(supplier, QStringLiteral("2026-04-20"), c.passedOver);
        openPayments(supplier);
        // The window is the user's again once the last case's dialog closed.
        window->activateWindow();
        // A widget reports focus only while its window is active, so the hasFocus waits below
        // could not succeed without this.
        ASSERT_TRUE(eventually([&] { return window->isActiveWindow(); }));
        // Click positions are computed from the field's width and height, so the layout must have
        // its final sizes first.
        ASSERT_TRUE(layoutSettled(payment));
        auto *billBox = on<QComboBox>(payment, QStringLiteral("payment-purchase"));
        auto *amount = on<QLineEdit>(payment, QStringLiteral("payment-amount"));
        billBox->setFocus();
        const int row = c.passedOver > 0 ? 1 : 0;
        // The combo starts with nothing selected, at index -1, so reaching row 0 takes one press
        // and row 1 takes two. Passing over the newer bill fills in its due first, and the next
        // press must replace that with the right one.
        for (int down = 0; down <= row; ++down)
            QTest::keyClick(billBox, Qt::Key_Down);
        ASSERT_EQ(billBox->currentIndex(), row);
        ASSERT_EQ(amount->text(), QString::number(c.bill, 'f', 2));
        if (c.byMouse) {
            // Clicks near the right edge at mid height. A plain click in a line edit just places
            // the caret, so without special handling the typed digits would be mixed into 9600.00
            // instead of replacing it.
            QTest::mouseClick(amount, Qt::LeftButton, {}, QPoint(amount->width() - 4, amount->height() / 2));
        } else {
            QTest::keyClick(billBox, Qt::Key_Tab);
        }
        ASSERT_TRUE(eventually([&] { return amount->hasFocus(); }));
        // Lets work queued by the focus change finish before any key arrives, so typing meets the
        // field in its settled state.
        drainEvents();
        // Leaves for the reference field and comes back without typing. The filled-in due must
        // still give way on the second entry, not just on the first.
        if (c.leftAndBack) {
            auto *reference = on<QLineEdit>(payment, QStringLiteral("payment-reference"));
            QTest::mouseClick(reference, Qt::LeftButton);
            ASSERT_TRUE(eventually([&] { return reference->hasFocus(); }));
            QTest::mouseClick(amount, Qt::LeftButton, {}, QPoint(amount->width() - 4, amount->height() / 2));
            ASSERT_TRUE(eventually([&] { return amount->hasFocus(); }));
            drainEvents();
        }
        // Keys are sent without clearing the field, unlike a helper that sets the whole text,
        // because replacing the old content is the very thing under test.
        QTest::keyClicks(amount, QString::fromUtf8(c.typed));
        EXPECT_EQ(amount->text(), QString::fromUtf8(c.typed));

        QString remaining;
        onDialog<QDialog>([&](QDialog *dialog) {
            // The label is copied while the dialog is open, since the dialog may be gone by the
            // time the click returns.
            remaining = on<QLabel>(dialog, QStringLiteral("saved-remaining"))->text();
            dialog->reject();
        });
        QTest::mouseClick(on<QPushButton>(payment, QStringLiteral("save-payment")), Qt::LeftButton);
        EXPECT_EQ(remaining, QStringLiteral("Remaining Due: ") + QString::fromUtf8(c.remaining));
        // Rows from earlier cases stay in the table, so the query is narrowed to this supplier and
        // this bill. Exactly one row also proves that the payment was tied to the picked bill.
        const Rows paid = db->rawQuery(QStringLiteral("SELECT amount FROM supplier_payments WHERE "
                                                      "supplier_id = ? AND purchase_bill_id = ?"),
                                       {supplier, bill});
        ASSERT_EQ(paid.size(), 1);
        EXPECT_DOUBLE_EQ(paid.value(0).value(QStringLiteral("amount")).toDouble(), c.paid);
        // Takes the finished page off the view before the next case opens its own.
        stack->back();
    }
}

// Pins the year boundary: 31 March 2027 still belongs to 2026-27, while 1 April 2027 opens
// 2027-28. The fixed clock makes 2026-27 the year shown at first.
TEST_F(SupplierPaymentPageTest, BillsListUnderTheirFinancialYear)
{
    const qint64 metro = addSupplier(QStringLiteral("Metro Traders"));
    addBill(metro, QStringLiteral("2027-03-31"), 100);
    addBill(metro, QStringLiteral("2027-04-01"), 200);
    addBill(metro, QStringLiteral("not a date"), 300);
    addBill(metro, QStringLiteral("2026-06-01"), 400, QStringLiteral("ACTIVE"), QString());
    addBill(metro, QStringLiteral("2026-06-02"), 500, QStringLiteral("ACTIVE"), QStringLiteral("Other Branch"));
    // 0.004 rounds to zero paise, so this bill must not be offered for payment even though its
    // total is above zero.
    addBill(metro, QStringLiteral("2026-06-03"), 0.004);
    openPayments(metro);
    // Reads the page anew on each call, so the same lambda serves both years. Sorting keeps the
    // comparison independent of the order in which the page lists its bills.
    const auto totals = [this] {
        QList<double> result;
        for (const QVariantMap &bill : payment->outstandingPurchases())
            result.append(bill.value(QStringLiteral("grand_total")).toDouble());
        std::sort(result.begin(), result.end());
        return result;
    };
    // An undated bill counts in whichever year is chosen; one without a
    // branch in every branch; a total under a paisa owes nothing.
    EXPECT_EQ(totals(), QList<double>({100, 300, 400}));
    EXPECT_TRUE(payment->financialYears().contains(QStringLiteral("2027-28")));
    choose(QStringLiteral("payment-year"), QStringLiteral("2027-28"));
    // 200 is dated in this year and 300 has no usable date. 400 has no branch but does have a date
    // in 2026-27, so it drops out here.
    EXPECT_EQ(totals(), QList<double>({200, 300}));
}

// Follows an advance of 500 used against a bill of 300, then checks which history rows may be
// deleted.
TEST_F(SupplierPaymentPageTest, AdvanceUseAndProtectedRows)
{
    const qint64 metro = addSupplier(QStringLiteral("Metro Traders"));
    const qint64 bill = addBill(metro, QStringLiteral("2026-04-20"), 300);
    addPayment(metro, QStringLiteral("2026-04-10"), 500);
    openPayments(metro);
    EXPECT_TRUE(on<QWidget>(payment, QStringLiteral("advance-card"))->isVisible());
    EXPECT_EQ(textOf(payment, QStringLiteral("pay-advance")), QStringLiteral("₹500.00"));
    // An advance alone is not enough for the button to appear; it needs a bill to settle. Once one
    // is picked, the offer is the smaller of the two sums, min(500, 300) = 300.
    EXPECT_FALSE(on<QPushButton>(payment, QStringLiteral("use-advance"))->isVisible());
    choose(QStringLiteral("payment-purchase"), on<QComboBox>(payment, QStringLiteral("payment-purchase"))->itemText(0));
    auto *use = on<QPushButton>(payment, QStringLiteral("use-advance"));
    EXPECT_TRUE(use->isVisible());
    EXPECT_EQ(use->text(), QStringLiteral("USE SUPPLIER ADVANCE ₹300.00"));

    QString question;
    onDialog<ConfirmDialog>([&](ConfirmDialog *dialog) {
        // The text is kept for checking after the click, and confirming inside the handler lets
        // the settlement go ahead.
        question = dialog->informativeText();
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
    });
    QTest::mouseClick(use, Qt::LeftButton);
    EXPECT_EQ(question, QStringLiteral("Apply ₹300.00 Supplier Advance to PUR-00001?\n\nNo Cash/Bank movement will be "
                                       "created."));
    EXPECT_EQ(pageSnack(), QStringLiteral("₹300.00 Supplier Advance applied."));
    EXPECT_TRUE(payment->outstandingPurchases().isEmpty());
    // 500 less the 300 applied leaves 200, and the bill has left the outstanding list.
    EXPECT_EQ(textOf(payment, QStringLiteral("pay-advance")), QStringLiteral("₹200.00"));
    // Sums just the rows tied to this bill, so the original advance, which has no bill, is not
    // counted. COALESCE turns an empty result into 0, so a settlement that stored nothing fails as
    // 0 against 300.
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COALESCE(SUM(amount), 0) FROM supplier_payments WHERE "
                                        "purchase_bill_id = ?"),
                         {bill})
                  .toDouble(),
              300.0);

    // Settlement rows and return refunds carry no delete button.
    addReturn(metro, bill, QStringLiteral("2026-05-01T10:00:00.000"), 5000, 5000);
    // The return was written straight to the database, so the open page has to reload before it
    // can show the refund.
    payment->loadData();
    const QList<QWidget *> rows = payment->findChildren<QWidget *>(QStringLiteral("history-row"));
    ASSERT_FALSE(rows.isEmpty());
    for (QWidget *row : rows) {
        const QString title = test::child<QLabel>(row, "history-title")->text();
        const bool deletable = row->findChild<QToolButton *>(QStringLiteral("delete-payment")) != nullptr;
        // Works out from the stored data whether a row is protected: a refund by its title,
        // otherwise a note naming the supplier advance or a negative amount. The receipt number is
        // the last part of the title, so the lookup works with or without a prefix such as
        // "Supplier Advance • ".
        const bool settlement = title.startsWith(QStringLiteral("Supplier Refund Received")) ||
                                !db->rawQuery(QStringLiteral("SELECT id FROM supplier_payments WHERE receipt_number = "
                                                             "? AND (notes LIKE '%Supplier Advance%' OR amount < 0)"),
                                              {title.section(QStringLiteral(" • "), -1)})
                                     .isEmpty();
        // Compares in both directions: a protected row must lack the button, and an ordinary
        // payment must have it.
        EXPECT_EQ(deletable, !settlement) << title.toStdString();
    }
    // The loop would pass even if the refund row were absent, so its presence is checked
    // separately.
    EXPECT_TRUE(historyTitles().contains(QStringLiteral("Supplier Refund Received • SREF-RET-1")))
        << historyTitles().join(QLatin1Char('|')).toStdString();
}

// Deletes one payment behind the page's back, so that the page still lists a row the database no
// longer has, and then deletes one that does exist.
TEST_F(SupplierPaymentPageTest, DeletingAPaymentAndOneAlreadyGone)
{
    const qint64 metro = addSupplier(QStringLiteral("Metro Traders"), 1000);
    const qint64 first = addPayment(metro, QStringLiteral("2026-04-10"), 100);
    addPayment(metro, QStringLiteral("2026-04-11"), 200);
    openPayments(metro);
    const auto clickDelete = [this](int position) {
        onDialog<ConfirmDialog>(
            [](ConfirmDialog *dialog) { QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton); });
        // Rows are looked up again on every call because a reload rebuilds them, and a button kept
        // from an earlier call could be gone.
        const QList<QWidget *> rows = payment->findChildren<QWidget *>(QStringLiteral("history-row"));
        auto *button = rows.at(position)->findChild<QToolButton *>(QStringLiteral("delete-payment"));
        // Rows built by a reload show and take their size once the event
        // loop runs.
        QTRY_VERIFY_WITH_TIMEOUT(button->isVisible() && !button->rect().isEmpty(), erp::test::kGenerousWaitMs);
        QTest::mouseClick(button, Qt::LeftButton);
    };
    // Newest first: position 1 is the first payment.
    remove(*db, QStringLiteral("supplier_payments"), QStringLiteral("id = ?"), {first});
    // Both rows are still on screen, as the page has not reloaded since the direct delete. The
    // click must report the missing payment and refresh the list, which leaves one entry, so the
    // next delete uses position 0.
    clickDelete(1);
    EXPECT_EQ(pageSnack(), QStringLiteral("Payment was already deleted."));
    EXPECT_EQ(payment->payments().size(), 1);
    clickDelete(0);
    EXPECT_EQ(pageSnack(), QStringLiteral("Payment deleted successfully."));
    EXPECT_EQ(paymentCount(), 0);
}

// Saves two payments of 100 from a due of 5000, closing the first dialog by its button and the
// second by the keyboard.
TEST_F(SupplierPaymentPageTest, PaymentSavedClosesWithItsOkOrEnterAndShowsItsTitleWhole)
{
    const qint64 metro = addSupplier(QStringLiteral("Metro Traders"), 5000);
    openPayments(metro);
    for (const bool byKey : {false, true}) {
        SCOPED_TRACE(byKey ? "Enter" : "OK");
        typeAmount(QStringLiteral("100"));
        bool closed = false;
        int width = 0;
        onDialog<QDialog>([&](QDialog *dialog) {
            width = dialog->width();
            auto *ok = on<QPushButton>(dialog, QStringLiteral("saved-ok"));
            EXPECT_EQ(ok->text(), QStringLiteral("OK"));
            // The key goes to the dialog itself and not to the OK button, so this passes only if
            // Enter is handled for the dialog as a whole.
            if (byKey)
                QTest::keyClick(dialog, Qt::Key_Return);
            else
                QTest::mouseClick(ok, Qt::LeftButton);
            // Visibility is read before the fallback reject, so that closed records the effect of
            // the button or key alone. The reject then keeps a dialog that ignored the input from
            // blocking the rest of the test.
            closed = !dialog->isVisible();
            if (!closed)
                dialog->reject();
        });
        QTest::mouseClick(on<QPushButton>(payment, QStringLiteral("save-payment")), Qt::LeftButton);
        EXPECT_TRUE(closed);
        EXPECT_GE(width, ThemePalette::kNarrowDialogWidth);
        // Closing the dialog must not print the receipt as a side effect.
        EXPECT_TRUE(printer.jobs.isEmpty());
    }
}

TEST_F(SupplierPaymentPageTest, SavedReceiptGoesToDownloadsUnderTheStoredNumber)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Only the temporary parent exists at this point, so saving the PDF also has to create the
    // Downloads folder.
    const QString downloads = folder.filePath(QStringLiteral("Downloads"));
    UserFolders::setDownloadsFolder(downloads);
    const qint64 metro = addSupplier(QStringLiteral("Metro Traders"), 5000);
    // Eleven payments are stored under 2025-26 while the page works in 2026-27. The next number
    // must still be 12, so numbering runs on across financial years and does not start again at
    // SPAY-00001.
    for (int i = 0; i < 11; ++i)
        addPayment(metro, QStringLiteral("2026-04-10"), 1, {}, {}, QStringLiteral("Head Office"),
                   QStringLiteral("2025-26"));
    openPayments(metro);
    typeAmount(QStringLiteral("400"));
    QString receiptLine;
    onDialog<QDialog>([&](QDialog *dialog) {
        // The number shown in the dialog, the PDF's file name and the later print job must all
        // agree, so it is captured here before the PDF is saved.
        receiptLine = on<QLabel>(dialog, QStringLiteral("saved-receipt"))->text();
        QTest::mouseClick(on<QPushButton>(dialog, QStringLiteral("saved-save-pdf")), Qt::LeftButton);
    });
    QTest::mouseClick(on<QPushButton>(payment, QStringLiteral("save-payment")), Qt::LeftButton);
    EXPECT_EQ(receiptLine, QStringLiteral("Receipt No: SPAY-00012"));
    EXPECT_EQ(pageSnack(), QStringLiteral("PDF saved to Downloads: SPAY-00012.pdf"));
    EXPECT_TRUE(QFile::exists(QDir(downloads).filePath(QStringLiteral("SPAY-00012.pdf"))));

    // The history's receipt prints the same document.
    onDialog<QDialog>([&](QDialog *dialog) {
        EXPECT_EQ(on<QLabel>(dialog, QStringLiteral("receipt-number"))->text(), QStringLiteral("SPAY-00012"));
        EXPECT_EQ(on<QLabel>(dialog, QStringLiteral("receipt-amount"))->text(), QStringLiteral("Amount: ₹400.00"));
        QTest::mouseClick(on<QPushButton>(dialog, QStringLiteral("receipt-print")), Qt::LeftButton);
        dialog->accept();
    });
    QTest::mouseClick(test::child<QToolButton>(payment, "view-receipt"), Qt::LeftButton);
    // Saving the PDF must not have sent anything to the printer, so the one job recorded comes
    // from the history receipt. Its name matches the saved file's.
    ASSERT_EQ(printer.jobs.size(), 1);
    EXPECT_EQ(printer.jobs.constFirst().name, QStringLiteral("SPAY-00012.pdf"));
}

} // namespace
} // namespace erp::test
