// The month's own steps: the moving clock, a purchase, the month's bills
// and expenses and the first bill of the new year.
#include "scenario/shop_month.h"
#include "support/previous_version_file.h"

#include "database/database_helper.h"
#include "pages/accounts/accounts_dashboard_page.h"
#include "pages/billing/bill_history_page.h"
#include "pages/billing/billing_page.h"
#include "pages/loan/loan_management_page.h"
#include "pages/purchase/purchase_bill_dashboard_page.h"
#include "pages/purchase/purchase_bill_page.h"
#include "pages/purchase/purchase_dashboard_page.h"
#include "pages/purchase/purchase_serial_dialog.h"

#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace erp::test {

namespace {

// Plays the steps of a month against a clock that the test can move. SetUp builds on the day
// fixture, stops when the fake clock is absent and otherwise starts on 2 March 2027; moveClockTo
// then rewrites the timestamp file named by the environment. The steps open a workspace, act
// through its widgets, wait for the page to change and compare database rows or figures on screen.
// The purchase and bill steps bind cameraId and customerId in their queries, so those must be set
// beforehand.
QString clockFile()
{
    return qEnvironmentVariable("FAKETIME_TIMESTAMP_FILE");
}

} // namespace

// Picks an item by its visible text. Qt does not emit activated when code changes the index, so
// the signal is sent by hand for pages that listen to it. A failed ASSERT leaves this function but
// not its caller.
void ShopMonth::chooseIn(QComboBox *combo, const QString &item)
{
    ASSERT_NE(combo, nullptr);
    const int index = combo->findText(item);
    // findText returns -1 for an unknown item; passing that on would clear the selection instead
    // of failing.
    ASSERT_GE(index, 0) << item.toStdString();
    combo->setCurrentIndex(index);
    Q_EMIT combo->activated(index);
}

void ShopMonth::SetUp()
{
    ShopDay::SetUp();
    // A Madurai shop: its sales to other states are IGST.
    shopGstin = QStringLiteral("33AAACZ4321M1ZB");
    // Without the fake clock the month would run on today's date.
    if (clockFile().isEmpty() || !qEnvironmentVariable("LD_PRELOAD").contains(QLatin1String("faketime"))) {
        // An unset variable reads as empty, so a plain run of the binary ends up here. In CI that
        // is a failure, because a skipped test could go unnoticed there; elsewhere the test is
        // skipped.
        if (qEnvironmentVariable("CI") == QLatin1String("true"))
            FAIL() << "the month needs the fake clock: run it through ctest";
        GTEST_SKIP() << "the month needs the fake clock: run it through ctest (it sets LD_PRELOAD)";
    }
    moveClockTo(QDateTime(QDate(2027, 3, 2), QTime(9, 30)));
}

void ShopMonth::theProgramUpdatedOvernight()
{
    // The connection is closed first because the next call is given just the path and works on the
    // file itself.
    DatabaseHelper::instance().closeDatabase();
    leaveAsThePreviousVersionClosedIt(DatabaseHelper::databaseFilePath());
}

// Moves the time by replacing the timestamp file, then waits until the program's own clock reports
// the new date. Later steps can therefore rely on the date as soon as this returns.
void ShopMonth::moveClockTo(const QDateTime &when)
{
    QFile file(clockFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << clockFile().toStdString();
    // "@" starts the clock at this time and lets it run on.
    file.write("@" + when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toLatin1() + "\n");
    // Closing flushes the buffered line to disk. Without it the wait below could keep reading the
    // old time.
    file.close();
    ASSERT_TRUE(waitUntil([when] { return QDate::currentDate() == when.date(); }, 5000))
        << "the clock did not move to " << when.toString(Qt::ISODate).toStdString() << "; it reads "
        << QDateTime::currentDateTime().toString(Qt::ISODate).toStdString();
    // The wait above compares dates alone. This check also holds the time of day to within 60
    // seconds either way, which leaves room for the clock running on during the wait.
    ASSERT_LE(qAbs(QDateTime::currentDateTime().secsTo(when)), 60);
}

// Buys two cameras with serial numbers and follows them into the stock, the serial table and the
// dashboard. Stock and figures are read before the bill and compared as differences, so earlier
// purchases do not disturb the result.
void ShopMonth::aPurchaseWithASerialProduct()
{
    SHOP_STEP(openWorkspace(QStringLiteral("purchase")));
    PurchaseDashboardPage *purchase = nullptr;
    ASSERT_TRUE(waitUntil([this, &purchase] {
        purchase = qobject_cast<PurchaseDashboardPage *>(current());
        return purchase && purchase->history() && !purchase->history()->isLoading() &&
               !purchase->history()->isReading();
    }));
    // The year's figures as the dashboard shows them before the bill.
    const auto shown = [purchase](const char *figure) {
        return child<QLabel>(purchase->history(), QStringLiteral("figure-") + QLatin1String(figure))->text();
    };
    // The count is kept as text so that the wait after saving can notice when the label changes.
    const QString countBefore = shown("count");
    const double valueBefore = rupees(shown("purchase"));
    const qint64 cameras = count(QStringLiteral("SELECT stock FROM products WHERE id = ?"), {cameraId});
    QTest::mouseClick(child<QPushButton>(purchase, QStringLiteral("add-purchase-bill")), Qt::LeftButton);
    PurchaseBillPage *editor = nullptr;
    ASSERT_TRUE(waitUntil([this, &editor] {
        editor = qobject_cast<PurchaseBillPage *>(current());
        return editor != nullptr;
    })) << "the purchase editor did not open";
    settle();
    auto *supplier = child<QLineEdit>(editor, QStringLiteral("supplier-search"));
    typeInto(supplier, QStringLiteral("Metro"));
    QTest::keyClick(supplier, Qt::Key_Return);
    typeInto(child<QLineEdit>(editor, QStringLiteral("supplier-invoice-number")), QStringLiteral("MT-0315"));
    auto *row = editor->findChild<QWidget *>(QStringLiteral("purchase-row-1"));
    ASSERT_NE(row, nullptr);
    auto *name = child<QLineEdit>(row, QStringLiteral("product-name"));
    typeInto(name, QStringLiteral("Dome"));
    // Down moves into the suggestions and Return accepts one. The full name asserted below shows
    // that a product was chosen and the field no longer holds just the typed "Dome".
    QTest::keyClick(name, Qt::Key_Down);
    QTest::keyClick(name, Qt::Key_Return);
    ASSERT_EQ(name->text(), QStringLiteral("Dome Camera"));
    typeInto(child<QLineEdit>(row, QStringLiteral("quantity")), QStringLiteral("2"));
    typeInto(child<QLineEdit>(row, QStringLiteral("purchase-price")), QStringLiteral("944"));
    // The handler is registered before the click on serial-tracking, so it is in place when the
    // dialog opens.
    onDialog(QStringLiteral("erp::PurchaseSerialDialog"), [](QDialog *dialog) {
        const QStringList serials = {QStringLiteral("DC-2001"), QStringLiteral("DC-2002")};
        for (int i = 0; i < serials.size(); ++i) {
            // Boxes are numbered from 1 and the list from 0: i = 0 fills serial-box-1 with
            // DC-2001, and i = 1 fills serial-box-2 with DC-2002.
            auto *box = dialog->findChild<QLineEdit *>(QStringLiteral("serial-box-%1").arg(i + 1));
            ASSERT_NE(box, nullptr);
            box->setFocus();
            // Selecting the content first makes the typed serial replace whatever the box already
            // holds.
            box->selectAll();
            QTest::keyClicks(box, serials.at(i));
        }
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("save-tracking")), Qt::LeftButton);
    });
    QTest::mouseClick(child<QToolButton>(row, QStringLiteral("serial-tracking")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([row] {
        // The button's text shows serials entered against quantity, so 2/2 means that both were
        // accepted before the bill is saved.
        return row->findChild<QToolButton *>(QStringLiteral("serial-tracking"))->text() == QStringLiteral("2/2");
    }));
    typeInto(child<QLineEdit>(editor, QStringLiteral("given-payment")), QStringLiteral("1000"));
    QTest::mouseClick(child<QPushButton>(editor, QStringLiteral("save-purchase")), Qt::LeftButton);
    // Leaving the editor is the sign that the save went through. If it stays open, the last
    // message is printed.
    ASSERT_TRUE(waitUntil([this] { return qobject_cast<PurchaseBillPage *>(current()) == nullptr; }))
        << lastSnack().toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT stock FROM products WHERE id = ?"), {cameraId}), cameras + 2);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM product_serials WHERE product_id = ? AND serial_number IN "
                                   "('DC-2001', 'DC-2002') AND status = 'AVAILABLE'"),
                    {cameraId}),
              2);
    // Back on the dashboard, its figures (read on the pool) count the bill:
    // two more products and the bill's total on the purchase value, and the
    // bill heads the list.
    const double total = double(count(QStringLiteral("SELECT CAST(ROUND(grand_total * 100) AS INTEGER) FROM "
                                                     "purchase_bills WHERE supplier_invoice_number = 'MT-0315'"))) /
                         100.0;
    // The total was read in hundredths because count returns a whole number: 1888.00 would arrive
    // as 188800 and be divided back. A total of zero would let the value check below pass on an
    // unchanged figure.
    EXPECT_GT(total, 0.0);
    // The page can look idle before its reload has begun, so the wait also demands a count that
    // differs from the old one.
    ASSERT_TRUE(waitUntil([this, purchase, &shown, &countBefore] {
        return current() == purchase && !purchase->history()->isLoading() && !purchase->history()->isReading() &&
               shown("count") != countBefore;
    })) << "the dashboard's figures still show "
        << countBefore.toStdString();
    // toLongLong accepts plain digits and gives 0 for text with group separators, so this also
    // depends on how the label writes its number.
    EXPECT_EQ(shown("count").toLongLong(), countBefore.toLongLong() + 2);
    EXPECT_NEAR(rupees(shown("purchase")), valueBefore + total, 0.001) << shown("purchase").toStdString();
    ASSERT_GT(purchase->history()->billCount(), 0);
    EXPECT_NEAR(purchase->history()->billAt(0).value(QStringLiteral("grand_total")).toDouble(), total, 0.001);
}

void ShopMonth::theMonthsExpenses()
{
    // One expense of each bucket the month's requirement tracks by hand.
    struct Spend {
        const char *category;
        const char *description;
        const char *amount;
    };
    const Spend spends[] = {
        {"Rent", "March rent", "15000"},
        {"EB / Electricity", "EB bill February-March", "4350"},
        {"Mobile Bill", "Shop mobile", "499"},
        {"Internet", "Broadband", "1180"},
    };
    SHOP_STEP(openWorkspace(QStringLiteral("accounts")));
    for (const Spend &spend : spends) {
        // Each pass starts from the accounts dashboard, where the previous save returned. Waiting
        // for the button as well keeps the click from coming too early.
        ASSERT_TRUE(waitUntil([this] {
            auto *accounts = qobject_cast<AccountsDashboardPage *>(current());
            return accounts && !accounts->isLoading() && button(accounts, QStringLiteral("NEW EXPENSE"));
        })) << "on "
            << (current() ? current()->objectName().toStdString() : "nothing");
        click(current(), QStringLiteral("NEW EXPENSE"));
        ASSERT_TRUE(waitUntil([this] { return showing(QStringLiteral("expense-entry-page")); }));
        // The form is fetched anew in each pass, after the wait has confirmed that the entry page
        // is the one showing.
        QWidget *form = current();
        chooseIn(child<QComboBox>(form, QStringLiteral("expense-category")), QString::fromUtf8(spend.category));
        EXPECT_TRUE(child<QLabel>(form, QStringLiteral("expense-hint"))
                        ->text()
                        .startsWith(QStringLiteral("This payment automatically updates Monthly Requirement")))
            << spend.category;
        typeInto(child<QLineEdit>(form, QStringLiteral("expense-description")), QString::fromUtf8(spend.description));
        typeInto(child<QLineEdit>(form, QStringLiteral("expense-amount")), QString::fromUtf8(spend.amount));
        click(form, QStringLiteral("SAVE EXPENSE"));
        ASSERT_TRUE(waitUntil([this] { return showing(QStringLiteral("accounts-dashboard-page")); }))
            << lastSnack().toStdString();
    }
    // The count covers the whole table, so it holds only if no expense of these categories was
    // entered before this step.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM expenses WHERE category IN ('Rent', 'EB / Electricity', "
                                   "'Mobile Bill', 'Internet')")),
              4);
}

void ShopMonth::theLoanEmiPaid()
{
    SHOP_STEP(openWorkspace(QStringLiteral("loan")));
    LoanManagementPage *loans = nullptr;
    ASSERT_TRUE(waitUntil([this, &loans] {
        loans = qobject_cast<LoanManagementPage *>(current());
        // The list must have an entry before first() is called on it below.
        return loans && !loans->isLoading() && !loans->loans().isEmpty();
    }));
    const qint64 loan = loans->loans().first().value(QStringLiteral("id")).toLongLong();
    QAbstractButton *pay = nullptr;
    ASSERT_TRUE(waitUntil([loans, loan, &pay] {
        // The card is looked up again at each poll. A card or button that is not there yet gives
        // null, and the wait simply goes on.
        auto *card = loans->findChild<QFrame *>(QStringLiteral("loan-card-%1").arg(loan));
        pay = card ? card->findChild<QAbstractButton *>(QStringLiteral("loan-pay")) : nullptr;
        return pay && pay->isVisible();
    })) << "the loan's card shows no pay action";
    bool paid = false;
    onDialog(QStringLiteral("erp::LoanPaymentDialog"), [&paid](QDialog *dialog) {
        // The planned EMI is offered as it is; the shop pays it from the bank.
        auto *mode = dialog->findChild<QComboBox *>(QStringLiteral("loan-payment-mode"));
        chooseIn(mode, QStringLiteral("Bank"));
        auto *save = dialog->findChild<QAbstractButton *>(QStringLiteral("loan-payment-save"));
        ASSERT_NE(save, nullptr);
        // Set once the save button is known to exist, so the wait below ends only if the handler
        // got this far. That wait also keeps the captured local alive until the handler has used
        // it.
        paid = true;
        QTest::mouseClick(save, Qt::LeftButton);
    });
    QTest::mouseClick(pay, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&paid] { return paid; }));
    // Exactly one row is expected, so the loan must have had no payment before this step.
    ASSERT_TRUE(waitUntil([this, loan] {
        return count(QStringLiteral("SELECT COUNT(*) FROM loan_payments WHERE loan_id = ?"), {loan}) == 1;
    })) << lastSnack().toStdString();
    // No amount is typed in the dialog, so this is the sum it offered. The tolerance of half a
    // paisa absorbs floating-point noise.
    EXPECT_NEAR(scalar(QStringLiteral("SELECT total_amount FROM loan_payments WHERE loan_id = ?"), {loan}).toDouble(),
                5565.12, 0.005);
}

// Checks the labels of a page at any depth, hidden ones included. With named false just the
// unwanted town is ruled out; with named true at least one label must also contain the shop's own.
void ShopMonth::expectTheShopsTown(QWidget *page, bool named)
{
    // No label names a town the user never typed; where the page names the
    // shop's place it is the one of company set-up.
    bool townShown = false;
    for (const QLabel *label : page->findChildren<QLabel *>()) {
        EXPECT_FALSE(label->text().contains(QLatin1String("Kelvanur")))
            << label->objectName().toStdString() << ": " << label->text().toStdString();
        townShown = townShown || label->text().contains(QLatin1String("Madurai"));
    }
    if (named) {
        EXPECT_TRUE(townShown) << page->objectName().toStdString() << " does not name the shop's town";
    }
}

void ShopMonth::theShopsTownOnTheCounter()
{
    SHOP_STEP(openWorkspace(QStringLiteral("e_sevai")));
    QLabel *subtitle = nullptr;
    // EXPECT is used here instead of ASSERT, so a missing subtitle is reported and the check of
    // the whole page still runs. That is why the pointer is tested before use.
    EXPECT_TRUE(waitUntil([this, &subtitle] {
        subtitle = current() ? current()->findChild<QLabel *>(QStringLiteral("esavai-subtitle")) : nullptr;
        return subtitle && subtitle->isVisible();
    })) << "no subtitle under the E-Sevai title";
    if (subtitle) {
        EXPECT_EQ(subtitle->text(), QStringLiteral("Madurai • Non-GST • Separate Billing"));
    }
    expectTheShopsTown(current(), true);
}

// Bills the given number of cables to the known customer and returns from the preview. The
// received amount is passed as text because it is typed into the field as it stands.
void ShopMonth::aCableBillForTheRegular(int cables, const QString &received)
{
    SHOP_STEP(openWorkspace(QStringLiteral("invoice")));
    auto *history = qobject_cast<BillHistoryPage *>(workspaceTop());
    ASSERT_NE(history, nullptr);
    click(history, QStringLiteral("ADD INVOICE"));
    ASSERT_TRUE(waitUntil([this] { return qobject_cast<BillingPage *>(workspaceTop()) != nullptr; }));
    auto *page = qobject_cast<BillingPage *>(workspaceTop());
    settle();
    // Cables are added one at a time, and each must arrive before the next is chosen. With cables
    // = 2 the first pass waits for one line of quantity 1, the second for the same single line at
    // quantity 2.
    for (int cable = 1; cable <= cables; ++cable) {
        SHOP_STEP(chooseProductIn(page, QStringLiteral("HD"), QStringLiteral("HDMI Cable")));
        // A second choice of the same product grows its line.
        ASSERT_TRUE(waitUntil([page, cable] {
            return page->items().size() == 1 && page->items().at(0).quantity == cable;
        })) << lastSnack().toStdString();
    }
    SHOP_STEP(
        pickSuggestion(child<QLineEdit>(page, QStringLiteral("customer-name")), QStringLiteral("Asha"), kCustomer));
    typeInto(child<QLineEdit>(page, QStringLiteral("received-payment")), received);
    // Counted just before saving, so the check afterwards shows that this click added exactly one
    // bill, whatever was there already.
    const qint64 bills = count(QStringLiteral("SELECT COUNT(*) FROM bills"));
    click(page, QStringLiteral("SAVE BILL"));
    ASSERT_TRUE(waitUntil([this] { return showing(QStringLiteral("bill-preview-page")); }))
        << lastSnack().toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM bills")), bills + 1);
    SHOP_STEP(backFromThePreview());
}

void ShopMonth::aBillOnCreditForTheRegular()
{
    // Two cables, nothing paid at the counter.
    SHOP_STEP(aCableBillForTheRegular(2, QStringLiteral("0")));
    // The clock must already stand on 25 March 2027 when this step runs. The LIKE pattern matches
    // the date and ignores any time stored after it.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM bills WHERE customer_id = ? AND bill_date LIKE '2027-03-25%' "
                                   "AND advance_paid = 0"),
                    {customerId}),
              1);
}

void ShopMonth::aBillInTheNewYear()
{
    // The regular customer buys a cable on the first day of the new year and
    // pays half.
    SHOP_STEP(aCableBillForTheRegular(1, QStringLiteral("100")));
    // As with the credit bill, the date comes from the moved clock, which the caller must have set
    // to 1 April 2027.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM bills WHERE customer_id = ? AND bill_date LIKE '2027-04-01%'"),
                    {customerId}),
              1);
}

} // namespace erp::test
