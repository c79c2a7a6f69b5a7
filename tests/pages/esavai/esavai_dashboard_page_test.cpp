/*
 * Drives the E-Sevai counter page as a user would, with typed keys and mouse clicks on widgets
 * found by object name, then checks the messages, the shown text and the database rows. Fixture
 * tests start from an admin's page over a fresh set-up, and the bill form found inside it takes
 * most of the typing. A successful save ends in a dialog, so those tests first place a helper that
 * closes it, and wait for its text before reading the stored row. Rows written straight through
 * the stores or by SQL reach a panel already in the page only after a reload. The last tests
 * resize real widgets and compare positions, which needs events processed first.
 */
#include "database/esavai/esavai_bill_store.h"
#include "database/esavai/esavai_expense_store.h"
#include "database/schema/esavai_schema.h"
#include "pages/esavai/esavai_bill_form.h"
#include "pages/esavai/esavai_dashboard_page.h"
#include "pages/esavai/esavai_panels.h"
#include "support/event_wait.h"
#include "support/find_child.h"
#include "support/modal_dialog_driver.h"
#include "support/recording_print_dialog_service.h"
#include "support/session_fixture.h"
#include "support/test_writes.h"
#include "widgets/confirm_dialog.h"
#include "widgets/snack_bar.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtTest/QTest>

#include <memory>

namespace erp::test {
namespace {

// Searches the whole subtree and returns the first match, so a name shared by several bill lines
// yields the first of them. A miss is recorded as a failure but does not stop the test: the caller
// gets null, and using it would crash right after the message.
template <typename T> T *child(QWidget *parent, const char *name)
{
    T *found = parent->findChild<T *>(QString::fromLatin1(name));
    if (!found)
        ADD_FAILURE() << "no " << name << " under " << parent->metaObject()->className();
    return found;
}

// Closes the saved dialog as soon as it shows, remembering its text.
class SavedDialogCloser : public QObject {
public:
    // Polls from a timer, because a click on save may not return until the dialog is closed; timer
    // events still arrive in a nested event loop. The page must outlive this object, which holds
    // when it is a local of the test, as TearDown drops the page later.
    explicit SavedDialogCloser(QWidget *page)
    {
        auto *timer = new QTimer(this);
        timer->setInterval(10);
        connect(timer, &QTimer::timeout, this, [this, page] {
            auto *dialog = page->findChild<QDialog *>(QStringLiteral("esavai-saved-dialog"));
            // A dialog that exists but is not shown is passed over, so the poll neither reads one
            // too early nor clicks one already closed.
            if (!dialog || !dialog->isVisible())
                return;
            // The text is taken before the click, since the label need not survive the closing of
            // its dialog.
            text = test::child<QLabel>(dialog, "esavai-saved-text")->text();
            test::child<QPushButton>(dialog, "esavai-saved-close")->click();
        });
        timer->start();
    }
    // Stays empty until a dialog has been caught, so tests wait for it to fill as the sign that
    // the save went through.
    QString text;
};

// Holds one page per test and the shortcuts for typing into its bill form. The helpers go through
// form, so they work only while the page from SetUp is alive.
class EsavaiDashboardPageTest : public SessionFixture {
protected:
    // The order matters: the base supplies the session and database, the admin must be signed in
    // and the tables must exist before the page is built on them. The page is shown because focus,
    // clicks and visibility checks need a visible window.
    void SetUp() override
    {
        SessionFixture::SetUp();
        signInAdmin();
        db->transaction([](Transaction &txn) { EsavaiSchema::ensureTables(txn); });
        page = std::make_unique<EsavaiDashboardPage>(*session, *db);
        page->resize(1280, 720);
        page->show();
        form = child<EsavaiBillForm>(page.get(), "esavai-bill-form");
    }
    void TearDown() override
    {
        // The page was built on the session and the database, so it goes before the base fixture
        // takes those down.
        page.reset();
        SessionFixture::TearDown();
    }

    QLineEdit *edit(const char *name) { return child<QLineEdit>(form, name); }
    QLineEdit *lineField(int line, const char *name)
    {
        const QList<QLineEdit *> fields = form->findChildren<QLineEdit *>(QString::fromLatin1(name));
        return fields.value(line);
    }
    // Replaces what the field holds, as the first key overwrites the selection. Real key events
    // pass through the field's validator, which setText would bypass. An empty text sends no keys
    // and so leaves the old content in place.
    void type(QLineEdit *field, const QString &text)
    {
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, text);
    }
    // Returns the message shown after the click, or an empty string when there is none. Tests that
    // expect a refusal compare this text; tests that expect a stored bill ignore it and wait on a
    // SavedDialogCloser, created before the press.
    QString pressSave()
    {
        QTest::mouseClick(child<QPushButton>(form, "esavai-save-bill"), Qt::LeftButton);
        SnackBar *bar = SnackBar::current(page.get());
        return bar ? bar->text() : QString();
    }
    qint64 bills() { return count(QStringLiteral("SELECT COUNT(*) FROM esavai_bills")); }
    // The highest id is the newest bill. With no bills the result is an empty row, whose values
    // all read as null, rather than an error.
    Row lastBill()
    {
        return db->rawQuery(QStringLiteral("SELECT * FROM esavai_bills ORDER BY id DESC LIMIT 1")).value(0);
    }

    std::unique_ptr<EsavaiDashboardPage> page;
    // Belongs to the page and dies with it. A test that replaces the page must not use this
    // pointer, or the helpers built on it, afterwards.
    EsavaiBillForm *form = nullptr;
};

// The fixture's page was built for the admin, so a second one is built after the clerk has signed
// in.
TEST_F(EsavaiDashboardPageTest, WithoutTheModuleOnlyTheRefusalShows)
{
    // The clerk's only module is invoice, which is what makes the E-Sevai page refuse.
    const qint64 clerk = createUser(QStringLiteral("clerk"), QStringLiteral("Sales"), QStringLiteral("pass1"),
                                    QStringLiteral("All Branches"), {QStringLiteral("invoice")});
    Q_UNUSED(clerk);
    session->logout(helper());
    // Stops the test here if the sign-in fails, as the checks below mean something only for the
    // clerk's session.
    ASSERT_TRUE(session->login(helper(), QStringLiteral("clerk"), QStringLiteral("pass1")));
    EsavaiDashboardPage refused(*session, *db);
    EXPECT_FALSE(refused.permitted());
    EXPECT_EQ(child<QLabel>(&refused, "esavai-refusal")->text(),
              QStringLiteral("No permission for this internal module."));
    // findChild also finds hidden widgets, so null proves the tabs were never built rather than
    // merely hidden.
    EXPECT_EQ(refused.findChild<QWidget *>(QStringLiteral("esavai-tabs")), nullptr);
}

// Each step repairs the entry refused before it, so the next check in line is the one that
// answers. Reordering the steps would let an earlier refusal hide a later one.
TEST_F(EsavaiDashboardPageTest, EntriesAreCheckedInOrderAndNothingIsStoredOnARefusal)
{
    type(edit("esavai-customer-name"), QStringLiteral("Ravi"));
    EXPECT_EQ(pressSave(), QStringLiteral("Enter both customer name and mobile number."));
    // A name without a mobile is refused, but neither of them is fine. Clearing the name makes
    // this a walk-in bill and lets the line checks be reached.
    edit("esavai-customer-name")->clear();

    // Zero, a negative and a non-number must all end in the same message. The three fields are
    // retyped each round, so no case leans on what the last one left behind.
    for (const QString &quantity : {QStringLiteral("0"), QStringLiteral("-1"), QStringLiteral("abc")}) {
        SCOPED_TRACE(quantity.toStdString());
        type(lineField(0, "esavai-line-product"), QStringLiteral("A4 copy"));
        type(lineField(0, "esavai-line-quantity"), quantity);
        type(lineField(0, "esavai-line-price"), QStringLiteral("2"));
        EXPECT_EQ(pressSave(), QStringLiteral("Enter Xerox product, quantity and price correctly."));
    }
    // A price of 0 passes the line check, so the refusal comes from the total: 3 × 0 = 0.
    type(lineField(0, "esavai-line-quantity"), QStringLiteral("3"));
    type(lineField(0, "esavai-line-price"), QStringLiteral("0"));
    EXPECT_EQ(pressSave(), QStringLiteral("Bill total must be greater than zero."));

    type(lineField(0, "esavai-line-quantity"), QStringLiteral("1"));
    type(lineField(0, "esavai-line-price"), QStringLiteral("20"));
    EXPECT_FALSE(child<QPushButton>(form, "esavai-line-remove")->isEnabled()); // one line cannot go
    QTest::mouseClick(child<QPushButton>(form, "esavai-add-product"), Qt::LeftButton);
    type(lineField(1, "esavai-line-product"), QStringLiteral("Lamination"));
    // The quantity of the second line is not typed and counts as 1, so the bill comes to 1 × 20 +
    // 1 × 5.50 = 25.50.
    type(lineField(1, "esavai-line-price"), QStringLiteral("5.50"));
    // Letters never reach the money field; more than the bill is refused.
    type(edit("esavai-received"), QStringLiteral("abc"));
    EXPECT_EQ(edit("esavai-received")->text(), QString());
    // Just 0.01 above the bill total of 25.50, the smallest amount that must be refused.
    type(edit("esavai-received"), QStringLiteral("25.51"));
    EXPECT_EQ(pressSave(), QStringLiteral("Received Now must be between 0 and 25.50."));

    QTest::mouseClick(child<QRadioButton>(form, "esavai-kind-work"), Qt::LeftButton);
    type(edit("esavai-work-type"), QStringLiteral("Patta transfer"));
    // 500 in against 650 used would be an income of -150. The form shows ₹0.00 instead of a
    // negative figure, and the save is refused.
    type(edit("esavai-cash-use"), QStringLiteral("650"));
    type(edit("esavai-cash-in"), QStringLiteral("500"));
    EXPECT_EQ(form->serviceIncomeText(), QStringLiteral("₹0.00"));
    EXPECT_EQ(pressSave(), QStringLiteral("Cash In cannot be less than Cash Use for this bill."));
    // Counted after all the refusals, so a row stored by any one of them would show here.
    EXPECT_EQ(bills(), 0);

    // Switching back keeps the typed lines.
    QTest::mouseClick(child<QRadioButton>(form, "esavai-kind-xerox"), Qt::LeftButton);
    EXPECT_EQ(form->lineCount(), 2);
    EXPECT_EQ(form->billTotalText(), QStringLiteral("₹25.50"));
}

// A blank city in the profile falls back to Kelvanur, and spaces around a city are trimmed before
// it is shown.
TEST_F(EsavaiDashboardPageTest, TheCounterIsHeadedWithTheProfilesTown)
{
    struct Case {
        const char *city;
        const char *town;
    };
    const Case cases[] = {{"", "Kelvanur"}, {" Thanjavur ", "Thanjavur"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.city);
        // The profile is saved before the page is built, so each case reads its own town from a
        // new page.
        saveCompanyIn(QString::fromUtf8(c.city));
        // Replacing the page destroys the one from SetUp, and form then points at nothing valid.
        // From here on only lookups through page are used.
        page = std::make_unique<EsavaiDashboardPage>(*session, *db);
        page->show();
        const QString town = QString::fromUtf8(c.town);
        EXPECT_EQ(child<QLabel>(page.get(), "esavai-subtitle")->text(),
                  town + QStringLiteral(" • Non-GST • Separate Billing"));
        EXPECT_EQ(child<QLabel>(page.get(), "esavai-branch-chip")->text(), town);
        EXPECT_EQ(child<QLabel>(page.get(), "esavai-gst-chip")->text(), QStringLiteral("NON-GST"));
    }
}

// Two lines are used because one could not tell rounding per line from rounding the sum: 0.225 +
// 0.225 = 0.45, while 0.23 + 0.23 = 0.46.
TEST_F(EsavaiDashboardPageTest, AWalkInBillIsStoredExactlyAndTheFormStartsAgain)
{
    SavedDialogCloser closer(page.get());
    type(lineField(0, "esavai-line-product"), QStringLiteral("Copy"));
    type(lineField(0, "esavai-line-quantity"), QStringLiteral("1.5"));
    type(lineField(0, "esavai-line-price"), QStringLiteral("0.15"));
    QTest::mouseClick(child<QPushButton>(form, "esavai-add-product"), Qt::LeftButton);
    type(lineField(1, "esavai-line-product"), QStringLiteral("Copy colour"));
    type(lineField(1, "esavai-line-quantity"), QStringLiteral("1.5"));
    type(lineField(1, "esavai-line-price"), QStringLiteral("0.15"));
    // Each line is 0.225 rounded to 0.23, as the store keeps it.
    EXPECT_EQ(form->billTotalText(), QStringLiteral("₹0.46"));
    // The count is compared with itself later, so the test does not depend on how many customers
    // the fixture holds.
    const qint64 customersBefore = count(QStringLiteral("SELECT COUNT(*) FROM customers"));
    pressSave();
    QTRY_VERIFY_WITH_TIMEOUT(!closer.text.isEmpty(), erp::test::kGenerousWaitMs);

    const Row bill = lastBill();
    EXPECT_DOUBLE_EQ(bill.value(QStringLiteral("grand_total")).toDouble(), 0.46);
    // Nothing was typed as received, and the bill is stored as paid in full: 0.46 of 0.46, hence
    // PAID.
    EXPECT_DOUBLE_EQ(bill.value(QStringLiteral("received_amount")).toDouble(), 0.46);
    EXPECT_EQ(bill.value(QStringLiteral("payment_status")).toString(), QStringLiteral("PAID"));
    // A walk-in bill links to no customer, and the unchanged count below shows that none was
    // created for it either.
    EXPECT_TRUE(bill.value(QStringLiteral("customer_id")).isNull());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM customers")), customersBefore);
    EXPECT_TRUE(closer.text.startsWith(bill.value(QStringLiteral("bill_number")).toString()));
    EXPECT_TRUE(closer.text.contains(QStringLiteral("Bill Total: ₹0.46")));

    // The form is back to one empty line with quantity 1, so the next bill cannot pick up entries
    // from this one.
    EXPECT_EQ(form->lineCount(), 1);
    EXPECT_TRUE(lineField(0, "esavai-line-product")->text().isEmpty());
    EXPECT_EQ(lineField(0, "esavai-line-quantity")->text(), QStringLiteral("1"));
    EXPECT_EQ(form->kind(), QStringLiteral("XEROX"));
    // Read without asking for a refresh, so the card must have followed the save by itself.
    EXPECT_EQ(page->cardText(QStringLiteral("Today Xerox")), QStringLiteral("₹0.46"));
}

TEST_F(EsavaiDashboardPageTest, ATypedMobileBillsTheStoredCustomerAndPickingThenEditingDropsTheSelection)
{
    SavedDialogCloser closer(page.get());
    // The mobile is stored with a space on purpose, while the bill below is typed without it. The
    // match must therefore look past the spacing.
    const qint64 ravi = insert(*db, QStringLiteral("customers"),
                               {{QStringLiteral("name"), QStringLiteral("Ravi Kumar")},
                                {QStringLiteral("mobile"), QStringLiteral("98765 43210")}});
    type(edit("esavai-customer-name"), QStringLiteral("R"));
    // One letter offers no names; the second letter, typed below, brings up the match.
    EXPECT_TRUE(form->suggestionNames().isEmpty());
    type(edit("esavai-customer-name"), QStringLiteral("Ra"));
    EXPECT_EQ(form->suggestionNames(), QStringList{QStringLiteral("Ravi Kumar")});
    auto *list = child<QListWidget>(form, "esavai-customer-suggestions");
    // An item view takes its mouse events on the viewport, so the click goes there, at the middle
    // of the first row.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    EXPECT_TRUE(form->customerSelected());
    // These keys are added without selecting the old text, so the mobile changes by one digit.
    // That alone must drop the picked customer, or the bill would go to someone whose number no
    // longer matches.
    QTest::keyClicks(edit("esavai-customer-mobile"), QStringLiteral("9"));
    EXPECT_FALSE(form->customerSelected());

    // The name differs from the stored one but the mobile matches. The number decides: the bill
    // gets Ravi's id and his stored name, not the typed one.
    type(edit("esavai-customer-name"), QStringLiteral("Someone Else"));
    type(edit("esavai-customer-mobile"), QStringLiteral("9876543210"));
    QTest::mouseClick(child<QRadioButton>(form, "esavai-kind-work"), Qt::LeftButton);
    type(edit("esavai-work-type"), QStringLiteral("PAN card"));
    type(edit("esavai-cash-use"), QStringLiteral("107"));
    type(edit("esavai-cash-in"), QStringLiteral("200"));
    // Service income is 200 - 107 = 93. With 150 received out of 200 the bill is open for 50,
    // which makes it PARTIAL.
    type(edit("esavai-received"), QStringLiteral("150"));
    pressSave();
    QTRY_VERIFY_WITH_TIMEOUT(!closer.text.isEmpty(), erp::test::kGenerousWaitMs);

    const Row bill = lastBill();
    EXPECT_EQ(bill.value(QStringLiteral("customer_id")).toLongLong(), ravi);
    EXPECT_EQ(bill.value(QStringLiteral("customer_name")).toString(), QStringLiteral("Ravi Kumar"));
    EXPECT_DOUBLE_EQ(bill.value(QStringLiteral("service_income")).toDouble(), 93.0);
    EXPECT_EQ(bill.value(QStringLiteral("payment_status")).toString(), QStringLiteral("PARTIAL"));
    // The part paid is also entered once under the customer, beside the bill itself.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM customer_payments WHERE customer_id = ?"), {ravi}), 1);
    EXPECT_EQ(form->kind(), QStringLiteral("ESAVAI")); // the kind stays for the next bill
    EXPECT_TRUE(edit("esavai-work-type")->text().isEmpty());
}

TEST_F(EsavaiDashboardPageTest, ExpensesAreSavedAfterTheDoubleEntryWarning)
{
    auto *panel = child<EsavaiExpensePanel>(page.get(), "esavai-expense-panel");
    auto *amount = child<QLineEdit>(panel, "esavai-expense-amount");
    auto *save = child<QPushButton>(panel, "esavai-save-expense");
    // setText bypasses any validator on the field, so even text that keys might not enter reaches
    // the panel's own check on save.
    for (const QString &typed : {QString(), QStringLiteral("0"), QStringLiteral("-5"), QStringLiteral("abc")}) {
        SCOPED_TRACE(typed.toStdString());
        amount->setText(typed);
        QTest::mouseClick(save, Qt::LeftButton);
        EXPECT_EQ(SnackBar::current(page.get())->text(), QStringLiteral("Enter a valid expense amount."));
    }

    child<QComboBox>(panel, "esavai-expense-category")->setCurrentText(QStringLiteral("Salary"));
    child<QComboBox>(panel, "esavai-expense-mode")->setCurrentText(QStringLiteral("UPI"));
    child<QLineEdit>(panel, "esavai-expense-description")->setText(QStringLiteral("Helper wages"));
    amount->setText(QStringLiteral("1500"));
    QString warning;
    // Arranged before the click, because the modal dialog holds up the click until it is answered.
    // Capturing warning by reference works as the handler runs while this test is still inside
    // that click.
    onNextModalDialog<ConfirmDialog>(page.get(), [&warning](ConfirmDialog *dialog) {
        warning = dialog->informativeText();
        dialog->cancelButton()->click();
    });
    QTest::mouseClick(save, Qt::LeftButton);
    EXPECT_TRUE(warning.startsWith(QStringLiteral("Save this Salary only if it is NOT already recorded")));
    EXPECT_EQ(amount->text(), QStringLiteral("1500")); // cancel keeps the fields
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM esavai_expenses")), 0);

    // Each arrangement serves one dialog only, so the second save needs its own, this time to
    // confirm.
    onNextModalDialog<ConfirmDialog>(page.get(), [](ConfirmDialog *dialog) { dialog->confirmButton()->click(); });
    QTest::mouseClick(save, Qt::LeftButton);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM esavai_expenses WHERE category = 'Salary' AND amount = 1500 "
                                   "AND payment_mode = 'UPI'")),
              1);
    // After a save the amount and description are emptied but the category stays, ready for
    // another entry of the same sort.
    EXPECT_TRUE(amount->text().isEmpty());
    EXPECT_TRUE(child<QLineEdit>(panel, "esavai-expense-description")->text().isEmpty());
    EXPECT_EQ(child<QComboBox>(panel, "esavai-expense-category")->currentText(), QStringLiteral("Salary"));
    EXPECT_EQ(panel->recentTitles().value(0), QStringLiteral("Salary • ₹1500.00"));
    EXPECT_EQ(page->cardText(QStringLiteral("Expenses")), QStringLiteral("₹1500.00"));

    // With the salary saved above this makes 32 rows, enough to run past the 30 the list holds.
    for (int i = 0; i < 31; ++i) {
        insert(*db, QStringLiteral("esavai_expenses"),
               {{QStringLiteral("expense_date"), QStringLiteral("2026-01-01")},
                {QStringLiteral("category"), QStringLiteral("Paper Purchase")},
                {QStringLiteral("amount"), 10.0}});
    }
    // The list is read when the panel is first shown, and holds the newest 30.
    EsavaiExpensePanel fresh(*db);
    EXPECT_TRUE(fresh.recentTitles().isEmpty());
    fresh.show();
    EXPECT_EQ(fresh.recentTitles().size(), 30);
}

TEST_F(EsavaiDashboardPageTest, StoredTimestampsReadAsDatesInTheExpenseAndBillLists)
{
    // The date column gets a full timestamp, written directly, so the list has to cut it down to
    // the day by itself.
    insert(*db, QStringLiteral("esavai_expenses"),
           {{QStringLiteral("expense_date"), QStringLiteral("2026-12-19T12:52:11.938")},
            {QStringLiteral("category"), QStringLiteral("Paper Purchase")},
            {QStringLiteral("description"), QStringLiteral("A4 ream")},
            {QStringLiteral("payment_mode"), QStringLiteral("Cash")},
            {QStringLiteral("amount"), 250.0}});
    EsavaiExpensePanel expenses(*db);
    // Showing the panel is what loads its list; before that it would be empty.
    expenses.show();
    auto *recent = child<QListWidget>(&expenses, "esavai-recent-expenses");
    ASSERT_EQ(recent->count(), 1);
    EXPECT_EQ(recent->item(0)->text(), QStringLiteral("Paper Purchase • ₹250.00\nA4 ream\n19-12-2026 • Cash"));

    EsavaiBillStore counter(*db);
    EsavaiBillStore::NewBill bill;
    bill.billDate = QStringLiteral("2026-12-19T12:52:11.938");
    bill.billType = QStringLiteral("XEROX");
    // The number is drawn from the store for the bill's type and handed back with the bill, so the
    // type must be set first.
    bill.billNumber = counter.nextEsavaiBillNumber(bill.billType);
    bill.items = {{{QStringLiteral("item_name"), QStringLiteral("Copy")},
                   {QStringLiteral("quantity"), 1},
                   {QStringLiteral("unit_price"), 40.0}}};
    bill.cashIn = 40.0;
    bill.receivedAmount = 40.0;
    const QString number = counter.saveEsavaiBill(bill).billNumber;
    auto *history = child<EsavaiHistoryPanel>(page.get(), "esavai-history-panel");
    // The bill was saved through the store and not by the page, so the panel has to be told to
    // read again.
    history->reload();
    QStringList cards;
    // Finds the card by its text, as the bill number opens it. Exactly one label may match, or the
    // date below could come from another one.
    for (QLabel *label : history->findChildren<QLabel *>())
        if (label->text().startsWith(number))
            cards << label->text();
    ASSERT_EQ(cards.size(), 1);
    // Takes the second line of the card and, in it, the part before the first bullet. A line such
    // as "19-12-2026 • Cash" gives "19-12-2026".
    EXPECT_EQ(cards.first().section(QLatin1Char('\n'), 1, 1).section(QStringLiteral(" • "), 0, 0),
              QStringLiteral("19-12-2026"));
}

// The text pdftotext reads from a PDF's bytes.
QString pdfText(const QByteArray &pdf)
{
    // Needs the pdftotext tool on the path. The two dashes make it read the PDF from standard
    // input and write the text to standard output. If it cannot start, the result is an empty
    // string, and a check for expected text then fails.
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-"), QStringLiteral("-")});
    process.write(pdf);
    // Signals the end of the input. Without it the tool would go on waiting for more bytes until
    // the wait below ran out.
    process.closeWriteChannel();
    process.waitForFinished(kGenerousWaitMs);
    return QString::fromUtf8(process.readAllStandardOutput());
}

TEST_F(EsavaiDashboardPageTest, HistorySearchesOnEnterAndFiltersByKind)
{
    EsavaiBillStore counter(*db);
    // Saves a fully paid bill of 1 × 40 and returns its number. Both bills get the same date, so
    // the test looks rows up by title instead of relying on their order.
    const auto bill = [&](const QString &type, const QString &name, const QString &mobile) {
        EsavaiBillStore::NewBill newBill;
        newBill.billDate = QStringLiteral("2026-05-02T10:00:00.000");
        newBill.billType = type;
        newBill.billNumber = counter.nextEsavaiBillNumber(type);
        newBill.customerName = name;
        newBill.customerMobile = mobile;
        newBill.items = {{{QStringLiteral("item_name"), QStringLiteral("Work")},
                          {QStringLiteral("quantity"), 1},
                          {QStringLiteral("unit_price"), 40.0}}};
        newBill.cashIn = 40.0;
        newBill.receivedAmount = 40.0;
        return counter.saveEsavaiBill(newBill).billNumber;
    };
    const QString xerox = bill(QStringLiteral("XEROX"), QString(), QString());
    const QString work = bill(QStringLiteral("ESAVAI"), QStringLiteral("Meena"), QStringLiteral("9812345678"));
    auto *panel = child<EsavaiHistoryPanel>(page.get(), "esavai-history-panel");
    panel->reload();
    EXPECT_EQ(panel->shownTitles().size(), 2);
    EXPECT_TRUE(panel->shownTitles().contains(xerox + QStringLiteral(" • Walk-in")));
    // Stands in for the real print dialog and keeps each job, so the name, the bytes and the sheet
    // can be examined.
    RecordingPrintDialogService printer;
    panel->setPrintDialog(&printer);
    panel->printRow(static_cast<int>(panel->shownTitles().indexOf(xerox + QStringLiteral(" • Walk-in"))));
    ASSERT_EQ(printer.jobs.size(), 1);
    EXPECT_EQ(printer.jobs.first().name, xerox + QStringLiteral(".pdf"));
    EXPECT_TRUE(printer.jobs.first().pdf.startsWith("%PDF"));
    // The dialog asks the printer for the receipt's own A5 sheet.
    EXPECT_EQ(printer.jobs.first().sheet.pageSize().id(), QPageSize::A5);
    EXPECT_EQ(printer.jobs.first().sheet.orientation(), QPageLayout::Portrait);
    // The profile names no town: nor does the receipt's heading.
    const QString receipt = pdfText(printer.jobs.first().pdf);
    EXPECT_TRUE(receipt.contains(QStringLiteral("\nNON-GST RECEIPT\n"))) << receipt.toStdString();
    EXPECT_FALSE(receipt.contains(QStringLiteral("Kelvanur"))) << receipt.toStdString();

    auto *search = child<QLineEdit>(panel, "esavai-history-search");
    search->setFocus();
    // Fits the start of Meena's mobile, 9812345678; the walk-in bill has no mobile to match.
    QTest::keyClicks(search, QStringLiteral("98"));
    EXPECT_EQ(panel->shownTitles().size(), 2); // typing alone does not search
    QTest::keyClick(search, Qt::Key_Return);
    ASSERT_EQ(panel->shownTitles().size(), 1);
    EXPECT_TRUE(panel->shownTitles().first().startsWith(work));

    // Cleared before the kind changes, because that change reloads at once and would otherwise
    // still search for 98.
    search->clear();
    child<QComboBox>(panel, "esavai-history-kind")->setCurrentIndex(1); // Xerox
    ASSERT_EQ(panel->shownTitles().size(), 1);
    EXPECT_TRUE(panel->shownTitles().first().startsWith(xerox));
    search->setText(QStringLiteral("nobody"));
    QTest::keyClick(search, Qt::Key_Return);
    EXPECT_EQ(panel->emptyText(), QStringLiteral("No E-Sevai bills found."));
}

TEST_F(EsavaiDashboardPageTest, AHugePasteInTheHistorySearchLooksForItsFirstTwoHundredCharacters)
{
    // A customer name longer than the search keeps: the cut search still
    // finds this bill, and only this one.
    QString longName;
    // One round adds 14 UTF-16 units, so the loop stops after 19 rounds at 266, well past the 200
    // that the search uses. The name ends in a space, which is why the check at the end trims it.
    while (longName.size() < 260)
        longName += QStringLiteral("சென்னை Stores ");
    EsavaiBillStore counter(*db);
    // The second bill is there to be left out: a search that was dropped instead of cut would list
    // both.
    for (const QString &name : {longName, QStringLiteral("Meena")}) {
        EsavaiBillStore::NewBill newBill;
        newBill.billDate = QStringLiteral("2026-05-02T10:00:00.000");
        newBill.billType = QStringLiteral("XEROX");
        newBill.billNumber = counter.nextEsavaiBillNumber(newBill.billType);
        newBill.customerName = name;
        newBill.items = {{{QStringLiteral("item_name"), QStringLiteral("Work")},
                          {QStringLiteral("quantity"), 1},
                          {QStringLiteral("unit_price"), 40.0}}};
        newBill.receivedAmount = 40.0;
        counter.saveEsavaiBill(newBill);
    }
    auto *panel = child<EsavaiHistoryPanel>(page.get(), "esavai-history-panel");
    panel->reload();
    ASSERT_EQ(panel->shownTitles().size(), 2);

    // Two megabytes of text, pasted: far beyond what SQLite takes as a
    // LIKE pattern, even after the field's own limit.
    QString paste = longName;
    while (paste.size() < 2 * 1024 * 1024)
        paste += QStringLiteral("சென்னை 100% ");
    QGuiApplication::clipboard()->setText(paste);
    auto *search = child<QLineEdit>(panel, "esavai-history-search");
    search->setFocus();
    QTest::keyClick(search, Qt::Key_V, Qt::ControlModifier);
    // Proves that the paste arrived and that the field kept a very long text, so the cut to 200
    // must happen in the search and not in the field.
    ASSERT_GT(search->text().size(), 30000);
    QTest::keyClick(search, Qt::Key_Return);
    // isHidden asks whether the label itself was hidden, so the answer holds even when the panel
    // is on a tab that is not in front.
    EXPECT_TRUE(child<QLabel>(panel, "esavai-history-load-failure")->isHidden())
        << child<QLabel>(panel, "esavai-history-load-failure")->text().left(200).toStdString();
    ASSERT_EQ(panel->shownTitles().size(), 1);
    EXPECT_TRUE(panel->shownTitles().first().endsWith(longName.trimmed()));
}

TEST_F(EsavaiDashboardPageTest, HistoryListsFiftyBillsAtATimeAndLoadsTheRestOnRequest)
{
    EsavaiBillStore counter(*db);
    // 55 bills are one full page of 50 and a rest of 5. Each is a minute later than the last, from
    // 10:00 to 10:54, so the newest-first order is clear.
    for (int i = 0; i < 55; ++i) {
        EsavaiBillStore::NewBill newBill;
        newBill.billDate = QStringLiteral("2026-05-02T10:%1:00.000").arg(i, 2, 10, QLatin1Char('0'));
        newBill.billType = QStringLiteral("XEROX");
        newBill.billNumber = counter.nextEsavaiBillNumber(newBill.billType);
        newBill.items = {{{QStringLiteral("item_name"), QStringLiteral("A4 copy")},
                          {QStringLiteral("quantity"), 1},
                          {QStringLiteral("unit_price"), 2.0}}};
        newBill.receivedAmount = 2.0;
        counter.saveEsavaiBill(newBill);
    }
    auto *panel = child<EsavaiHistoryPanel>(page.get(), "esavai-history-panel");
    panel->reload();
    auto *more = child<QPushButton>(panel, "esavai-history-more");
    ASSERT_EQ(panel->shownTitles().size(), 50);
    // Newest first: the last bill saved heads the list.
    EXPECT_TRUE(panel->shownTitles().first().startsWith(QStringLiteral("XRX-00055")));
    EXPECT_FALSE(more->isHidden());
    QTest::mouseClick(more, Qt::LeftButton);
    // The second page is added below the first, 50 + 5 = 55, and does not replace it. With nothing
    // left to load the button goes away.
    ASSERT_EQ(panel->shownTitles().size(), 55);
    EXPECT_TRUE(panel->shownTitles().last().startsWith(QStringLiteral("XRX-00001")));
    EXPECT_TRUE(more->isHidden());
    // A bill of the second page still prints its own receipt.
    RecordingPrintDialogService printer;
    panel->setPrintDialog(&printer);
    // Rows count from 0 over the whole list, so 54 is the last one, the oldest bill.
    panel->printRow(54);
    ASSERT_EQ(printer.jobs.size(), 1);
    EXPECT_EQ(printer.jobs.first().name, QStringLiteral("XRX-00001.pdf"));
    // A new search starts again from the first page.
    panel->reload();
    EXPECT_EQ(panel->shownTitles().size(), 50);
}

// The bounds come from a static function of a name and a day, so no page or database is needed.
// Both ends belong to the period.
TEST(EsavaiReportPeriodTest, PeriodsRunOverWholeCalendarUnits)
{
    using Bounds = std::pair<QDate, QDate>;
    const QDate wednesday(2026, 12, 16);
    EXPECT_EQ(EsavaiReportPanel::periodBounds(QStringLiteral("Week"), wednesday),
              (Bounds{QDate(2026, 12, 14), QDate(2026, 12, 20)}));
    // A Sunday closes its week: the 20th still belongs to the week from Monday the 14th and does
    // not begin a new one.
    EXPECT_EQ(EsavaiReportPanel::periodBounds(QStringLiteral("Week"), QDate(2026, 12, 20)),
              (Bounds{QDate(2026, 12, 14), QDate(2026, 12, 20)}));
    // 2028 is a leap year, so February must end on the 29th.
    EXPECT_EQ(EsavaiReportPanel::periodBounds(QStringLiteral("Month"), QDate(2028, 2, 10)),
              (Bounds{QDate(2028, 2, 1), QDate(2028, 2, 29)}));
    EXPECT_EQ(EsavaiReportPanel::periodBounds(QStringLiteral("Year"), wednesday),
              (Bounds{QDate(2026, 1, 1), QDate(2026, 12, 31)}));
    EXPECT_EQ(EsavaiReportPanel::periodBounds(QStringLiteral("Today"), wednesday), (Bounds{wednesday, wednesday}));
    // An invalid first date means that the period has no lower bound.
    EXPECT_FALSE(EsavaiReportPanel::periodBounds(QStringLiteral("All"), wednesday).first.isValid());
}

// The expense comes off the service income, not off the cash taken: 100 - 60 = 40, then 40 - 15 =
// 25. Subtracting it from Cash In would give 85.
TEST_F(EsavaiDashboardPageTest, TheReportNetsExpensesAgainstIncomeOnly)
{
    SavedDialogCloser closer(page.get());
    QTest::mouseClick(child<QRadioButton>(form, "esavai-kind-work"), Qt::LeftButton);
    type(edit("esavai-work-type"), QStringLiteral("Certificate"));
    type(edit("esavai-cash-use"), QStringLiteral("60"));
    type(edit("esavai-cash-in"), QStringLiteral("100"));
    pressSave();
    QTRY_VERIFY_WITH_TIMEOUT(!closer.text.isEmpty(), erp::test::kGenerousWaitMs);
    // The values are matched to the record's fields by position, so they must keep the order in
    // which that record declares them.
    EsavaiExpenseStore(*db).addEsavaiExpense({QStringLiteral("Internet Bill"),
                                              {},
                                              QDateTime::currentDateTime().toString(Qt::ISODateWithMs),
                                              QStringLiteral("Cash"),
                                              {},
                                              {},
                                              15.0});
    auto *report = child<EsavaiReportPanel>(page.get(), "esavai-report-panel");
    // The tiles are read straight after this call, so setting the period must also load the
    // figures. All covers both the bill and the expense whatever their day.
    report->setPeriod(QStringLiteral("All"));
    EXPECT_EQ(report->tileText(QStringLiteral("E-Sevai Service Income")), QStringLiteral("₹40.00"));
    EXPECT_EQ(report->tileText(QStringLiteral("Cash In")), QStringLiteral("₹100.00"));
    EXPECT_EQ(report->tileText(QStringLiteral("Bank Cash Used")), QStringLiteral("₹60.00"));
    EXPECT_EQ(report->tileText(QStringLiteral("E-Sevai Net Profit")), QStringLiteral("₹25.00"));
}

} // namespace
} // namespace erp::test

namespace erp::test {
namespace {

// Where the user finds things as the window narrows: the header scrolls away
// above the tab page below 700 px, cards go two to a row below 600 px, and
// the form's pairs stand one above the other below their own widths.
TEST_F(EsavaiDashboardPageTest, NarrowWindowsStackTheLayoutAtEachWidth)
{
    struct Case {
        int width;
        bool narrow;
    };
    // 700 and 699 stand on either side of the limit, so a shift of one pixel fails the test.
    for (const Case &c : {Case{1280, false}, Case{700, false}, Case{699, true}, Case{420, true}}) {
        SCOPED_TRACE(c.width);
        page->resize(c.width, 720);
        // Resizing only queues part of the layout work; the events must run before any position or
        // width is read.
        QApplication::processEvents();
        // A page whose contents need more room would refuse to shrink and the case would test
        // another width. The message then tells which minimum was in the way.
        ASSERT_EQ(page->width(), c.width)
            << "minimum " << page->minimumSizeHint().width() << " form " << form->minimumSizeHint().width();
        EXPECT_EQ(page->isNarrow(), c.narrow);
        auto *scroll = child<QWidget>(page.get(), "esavai-narrow-scroll");
        EXPECT_EQ(scroll->isVisible(), c.narrow);
        auto *tabs = child<QWidget>(page.get(), "esavai-tabs");
        auto *refresh = child<QWidget>(page.get(), "esavai-refresh");
        ASSERT_TRUE(layoutSettled(refresh));
        // The two widgets may have different parents, so both positions are brought into page
        // coordinates before they are compared.
        const int tabsTop = tabs->mapTo(page.get(), QPoint()).y();
        const int headerTop = refresh->mapTo(page.get(), QPoint()).y();
        // Wide: the header above the tab bar; narrow: the tab bar on top.
        EXPECT_EQ(tabsTop < headerTop, c.narrow);
        auto *card = child<QWidget>(page.get(), "esavai-card-frame-cash_in");
        // At 600 and above a card is a fixed 190 wide. Of the widths here only 420 falls below,
        // where the page's own calculation gets 420 - 2 * 11 = 398.
        EXPECT_EQ(card->width(), c.width >= 600 ? 190 : EsavaiDashboardPage::cardWidth(c.width - 2 * 11))
            << "available " << c.width;
    }
}

TEST_F(EsavaiDashboardPageTest, FormPairsStandSideBySideOnlyFromTheirWidths)
{
    // A form on its own is resized directly, so the widths below are those of the form and not of
    // a page around it.
    EsavaiBillForm lone(*session, *db);
    struct Case {
        int width;
        bool nameBesideMobile;
        bool paymentSideBySide;
        bool lineInOneRow;
    };
    // Each width changes only some of the answers: between 700 and 680 the payment pair and the
    // product line fold, and between 680 and 640 the name and mobile follow.
    for (const Case &c : {Case{900, true, true, true}, Case{700, true, true, true}, Case{680, true, false, false},
                          Case{640, false, false, false}}) {
        SCOPED_TRACE(c.width);
        lone.resize(c.width, 900);
        lone.show();
        QApplication::processEvents();
        // Gives a widget's top edge in form coordinates. Two widgets with equal tops stand in one
        // row, and different tops mean they are stacked. The layout has to be settled first, or an
        // old position would be compared.
        const auto top = [&lone](const char *name) {
            QWidget *widget = child<QWidget>(&lone, name);
            EXPECT_TRUE(layoutSettled(widget)) << name;
            return widget->mapTo(&lone, QPoint()).y();
        };
        EXPECT_EQ(top("esavai-customer-name") == top("esavai-customer-mobile"), c.nameBesideMobile);
        EXPECT_EQ(top("esavai-payment-mode") == top("esavai-received"), c.paymentSideBySide);
        EXPECT_EQ(top("esavai-line-product") == top("esavai-line-quantity"), c.lineInOneRow);
    }
}

} // namespace
} // namespace erp::test
