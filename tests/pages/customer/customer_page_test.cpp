/*
 * Drives the customer list and the form behind it with clicks, typed text, wheel turns and window
 * resizes, then checks the texts shown, the rows in the database and the links handed to a
 * recording launcher. The tests write many rows straight into the database, past the page, so the
 * list shows them only after a load. A load finishes later than the call that starts it, hence the
 * pairing of an open, a reload or a period change with a wait before the figures are read. The
 * helpers work on the page opened last, so a test has to open the list before using them. Answers
 * to dialogs are registered before the action that brings the dialog up.
 */
#include "customer_pages_fixture.h"

#include "pages/customer/add_customer_page.h"
#include "pages/customer/customer_card.h"
#include "pages/customer/customer_details_dialog.h"
#include "pages/customer/customer_page.h"
#include "support/event_wait.h"
#include "support/find_child.h"
#include "support/recording_url_launcher.h"
#include "widgets/card_list.h"
#include "widgets/confirm_dialog.h"
#include "widgets/paged_table_model.h"

#include <QAbstractButton>
#include <QAbstractItemModelTester>
#include <QListView>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpontaneKeyEvent>
#include <QUrlQuery>
#include <QWheelEvent>

namespace erp::test {
namespace {

// The customer list over the fixture's one customer ("  ravi Kumar"), the
// session's clock on 30 September 2026.
class CustomerPageTest : public CustomerPagesFixture {
protected:
    CustomerPage *openList()
    {
        // Each call builds a new page and points list at it, so widgets looked up on an earlier
        // page must not be used afterwards. The launcher is set before the page is pushed, so a
        // link opened from a card lands in the recording.
        list = new CustomerPage(*session, *db, stack);
        list->setUrlLauncher(&launcher);
        stack->push(list);
        QApplication::processEvents();
        waitLoaded();
        return list;
    }
    // The period's figures are read off the window's thread; the list fills
    // in when they arrive.
    void waitLoaded() const
    {
        // A timeout is recorded as a failure without ending the test, so the checks after it still
        // run and may fail as a consequence.
        EXPECT_TRUE(erp::test::eventually([this] { return !list->isLoading(); })) << "the customers never loaded";
    }
    QString count() { return textOf(list, "customer-count"); }
    QListView *cards() { return child<QListView>(list, "customer-cards"); }
    // Clicks a card's button (or the card itself) as the user does.
    void clickCard(int row, CustomerCard::Action action)
    {
        QListView *view = cards();
        // The rectangle is in the coordinates of the view's viewport, which is why the click goes
        // there and not to the view. It is empty when the card does not offer the action. The
        // assertion then returns from this helper only; the calling test goes on without the
        // click.
        const QRect target = child<CardList>(list, "load-state")->actionRect(row, static_cast<int>(action));
        ASSERT_FALSE(target.isEmpty());
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, target.center());
        // The card hands its click on once the click's event has returned.
        QApplication::processEvents();
    }
    QStringList reminderLines()
    {
        // Without this guard, last() would be called on an empty list, which Qt does not allow.
        if (launcher.opened.isEmpty())
            return {};
        const QUrl url = launcher.opened.last();
        // Blank lines are kept as empty entries, so positions stay fixed: 0 is the business name,
        // 2 the greeting and 3 the sentence with the amount.
        return QUrlQuery(url).queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded).split(QLatin1Char('\n'));
    }
    qint64 addPlainCustomer(const QString &name, const QString &mobile, const QVariantMap &more = {})
    {
        // The extra columns go in first, so the name and mobile arguments win if the map holds
        // those keys too.
        QVariantMap row = more;
        row.insert(QStringLiteral("name"), name);
        row.insert(QStringLiteral("mobile"), mobile);
        return insert(*db, QStringLiteral("customers"), row);
    }
    // The form on top of the stack, after a click on the floating button.
    AddCustomerPage *openForm()
    {
        QTest::mouseClick(child<QPushButton>(list, "add-customer-fab"), Qt::LeftButton);
        auto *form = qobject_cast<AddCustomerPage *>(stack->top());
        // The form is null when something else is on top of the stack. This check does not stop
        // the test, so callers assert the pointer before they use it.
        EXPECT_NE(form, nullptr);
        return form;
    }
    QString saveAndSnack(AddCustomerPage *form)
    {
        // Clearing first makes sure the text returned comes from this save; a message left from an
        // earlier one could otherwise pass for it.
        clearSnack();
        QTest::mouseClick(child<QPushButton>(form, "save-customer"), Qt::LeftButton);
        return snack();
    }

    // The window at this width, the list open in it.
    CustomerPage *openListAt(int width)
    {
        // The size is set before the page is built, so the list loads and is laid out at this
        // width from the start instead of switching over from another one.
        stack->resize(width, 720);
        stack->show();
        openList();
        QApplication::processEvents();
        return list;
    }
    QScrollArea *page() { return child<QScrollArea>(list, "customer-scroll"); }
    // Turns the wheel (up: positive notches) over the widget as the window
    // system delivers it: spontaneous, so a widget that does not take it hands
    // it on to its parents (sendEvent would clear that flag).
    static void turn(QWidget *over, int notches)
    {
        const QPoint at = over->rect().center();
        // One notch is 120 units of angle delta, so -1 gives -120 and scrolls down. The pixel
        // delta stays null, as with a plain mouse wheel, which leaves the angle as the only
        // measure of the turn.
        QWheelEvent wheel(at, over->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QSpontaneKeyEvent::setSpontaneous(&wheel);
        QApplication::instance()->notify(over, &wheel);
        QApplication::processEvents();
    }
    // How many summary cards stand in the first row.
    int metricColumns()
    {
        // Cards wrapped to a lower row have a larger y than the first one. With two side by side,
        // total and collection match and due does not, which gives 2. The total card matches
        // itself, so the result is at least 1. y() is relative to the parent, so the comparison
        // holds only while the three cards share one.
        const int top = child<QWidget>(list, "metric-total")->y();
        int columns = 0;
        for (const char *name : {"metric-total", "metric-collection", "metric-due"})
            columns += child<QWidget>(list, name)->y() == top ? 1 : 0;
        return columns;
    }
    // Where the search box stands on the page.
    int searchTop() { return child<QLineEdit>(list, "customer-search")->mapTo(list, QPoint(0, 0)).y(); }
    // An empty list gives an empty string, so a test can compare names without checking the
    // optional first.
    QString firstCardName() { return list->customerAt(0) ? list->customerAt(0)->name : QString(); }
    void addCustomers(int count)
    {
        // The number is padded to six digits after 9100, so customer 7 gets 9100000007 and no two
        // share a mobile. The fixture's own customer comes on top: 99 added here make 100 in the
        // table.
        for (int i = 0; i < count; ++i)
            addPlainCustomer(QStringLiteral("Customer %1").arg(i),
                             QStringLiteral("9100%1").arg(i, 6, 10, QLatin1Char('0')));
    }

    // Null until openList() has run, then the page opened last.
    CustomerPage *list = nullptr;
    RecordingUrlLauncher launcher;
};

// Three reasons for an empty list each have their own text: no customer exists, the search matches
// none, or nobody owes. The button for adding a customer is checked to show in the first case and
// to be hidden for the search.
TEST_F(CustomerPageTest, AnEmptyFileInvitesTheFirstCustomerAndAHiddenListDoesNot)
{
    execute(*db, QStringLiteral("DELETE FROM customers"));
    openList();
    EXPECT_EQ(textOf(list, "load-state-empty"), QStringLiteral("No Customers Yet"));
    EXPECT_TRUE(child<QPushButton>(list, "load-state-empty-action")->isVisible());
    EXPECT_EQ(count(), QStringLiteral("Customers: 0  •  Due: 0"));

    addPlainCustomer(QStringLiteral("Anbu"), QStringLiteral("9000000001"));
    list->loadCustomers();
    waitLoaded();
    typeInto(child<QLineEdit>(list, "customer-search"), QStringLiteral("zzz"));
    EXPECT_EQ(textOf(list, "load-state-empty"), QStringLiteral("No Customers Found"));
    EXPECT_FALSE(child<QPushButton>(list, "load-state-empty-action")->isVisible());
    // The search is cleared before the due filter goes on, so that filter alone empties the list
    // and decides the text.
    typeInto(child<QLineEdit>(list, "customer-search"), QString());
    QTest::mouseClick(child<QPushButton>(list, "metric-due"), Qt::LeftButton);
    EXPECT_EQ(textOf(list, "load-state-empty"), QStringLiteral("No Due Pending Customers"));
}

// Compares the floating button with the area the cards are drawn in, using a list long enough for
// its cards to reach the lower edge.
TEST_F(CustomerPageTest, TheAddButtonCoversNoCardWhenTheListIsFull)
{
    for (int i = 0; i < 30; ++i)
        addPlainCustomer(QStringLiteral("Customer %1").arg(i),
                         QStringLiteral("90000001%1").arg(i, 2, 10, QLatin1Char('0')));
    stack->resize(1280, 720);
    stack->show();
    openList();
    QListView *view = cards();
    ASSERT_TRUE(view->isVisible());
    auto *fab = child<QPushButton>(list, "add-customer-fab");
    // Positions read before the layout has come to rest could describe an earlier arrangement, and
    // the overlap check would then say nothing about the final one.
    ASSERT_TRUE(layoutSettled(fab));
    ASSERT_TRUE(layoutSettled(view));
    // Both rectangles are mapped to the page, because the button's position and the viewport's are
    // each relative to their own parent and cannot be compared directly.
    const QRect fabRect(fab->mapTo(list, QPoint(0, 0)), fab->size());
    const QRect viewport(view->viewport()->mapTo(list, QPoint(0, 0)), view->viewport()->size());
    ASSERT_GT(list->model()->rowCount(), 0);
    // The list is longer than the window, so cards reach its lower edge.
    EXPECT_GT(view->visualRect(list->model()->index(list->model()->rowCount() - 1, 0)).bottom(),
              view->viewport()->height());
    EXPECT_FALSE(fabRect.intersects(viewport)) << "the add button stands over the cards";
    EXPECT_TRUE(list->rect().contains(fabRect));
}

// With the clock on 30 September, the month holds the bill of 1000 from the 29th and no
// collection, while the year also takes in the advance of 250 from 1 March. Were the cancelled
// bill and its receipt counted, the month would show 1700 and 700 instead of 1000 and 0.
TEST_F(CustomerPageTest, DashboardCountsThePeriodAndTheListCountsWhoOwes)
{
    addBill(QStringLiteral("GST-1"), 1000, 0, QStringLiteral("2026-09-29"));
    // A cancelled bill and its receipt count nowhere.
    const qint64 cancelled = addBill(QStringLiteral("GST-2"), 700, 0, QStringLiteral("2026-09-10"));
    execute(*db, QStringLiteral("UPDATE bills SET bill_status = 'CANCELLED' WHERE id = ?"), {cancelled});
    addReceipt(cancelled, 700, QString(), QStringLiteral("2026-09-10"));
    // An advance of another customer, earlier this year.
    const qint64 other = addPlainCustomer(QStringLiteral("Meena"), QStringLiteral("9000000002"));
    insert(*db, QStringLiteral("customer_payments"),
           map({{"receipt_number", QStringLiteral("ADV-1")},
                {"customer_id", other},
                {"payment_date", QStringLiteral("2026-03-01")},
                {"amount", 250.0},
                {"payment_mode", QStringLiteral("Cash")}}));
    openList();
    // The tester stays attached until the test ends, so it also watches the model through the
    // period change, the filters and the reload below. In this mode it logs a broken model rule as
    // a warning and does not fail the test.
    QAbstractItemModelTester tester(list->model(), QAbstractItemModelTester::FailureReportingMode::Warning);

    EXPECT_EQ(textOf(list, "metric-amount-total"), QStringLiteral("₹1000.00"));
    EXPECT_EQ(textOf(list, "metric-amount-collection"), QStringLiteral("₹0.00"));
    EXPECT_EQ(textOf(list, "metric-amount-due"), QStringLiteral("₹1000.00"));
    EXPECT_EQ(textOf(list, "period-overview"), QStringLiteral("This Month overview"));
    EXPECT_EQ(count(), QStringLiteral("Customers: 2  •  Due: 1"));

    QTest::mouseClick(child<QPushButton>(list, "period-Year"), Qt::LeftButton);
    waitLoaded();
    EXPECT_EQ(list->period(), QStringLiteral("Year"));
    EXPECT_EQ(textOf(list, "period-overview"), QStringLiteral("This Year overview"));
    EXPECT_EQ(textOf(list, "metric-amount-collection"), QStringLiteral("₹250.00"));
    // The collection card narrows the list to customers with money received in the chosen period.
    // That is Meena, through her advance, who owes nothing; hence one customer and no due.
    QTest::mouseClick(child<QPushButton>(list, "metric-collection"), Qt::LeftButton);
    EXPECT_EQ(count(), QStringLiteral("Customers: 1  •  Due: 0"));
    ASSERT_TRUE(list->customerAt(0).has_value());
    EXPECT_EQ(list->customerAt(0)->name, QStringLiteral("Meena"));
    QTest::mouseClick(child<QPushButton>(list, "metric-due"), Qt::LeftButton);
    EXPECT_EQ(count(), QStringLiteral("Customers: 1  •  Due: 1"));
    EXPECT_EQ(list->customerAt(0)->id, customerId);

    // The search trims and ignores case, and finds an email too.
    QTest::mouseClick(child<QPushButton>(list, "metric-total"), Qt::LeftButton);
    // Changed directly in the table, so the page must load again before the search can find the
    // address.
    execute(*db, QStringLiteral("UPDATE customers SET email = 'meena@shop.in' WHERE id = ?"), {other});
    list->loadCustomers();
    waitLoaded();
    typeInto(child<QLineEdit>(list, "customer-search"), QStringLiteral(" rAVi "));
    EXPECT_EQ(count(), QStringLiteral("Customers: 1  •  Due: 1"));
    typeInto(child<QLineEdit>(list, "customer-search"), QStringLiteral("@SHOP"));
    EXPECT_EQ(count(), QStringLiteral("Customers: 1  •  Due: 0"));
    EXPECT_EQ(list->customerAt(0)->name, QStringLiteral("Meena"));
}

// The age runs from the bill date to the session's date: the 29th to the 30th is 1 day, written in
// the singular, and a bill of the same day has age 0 and reads "due today".
TEST_F(CustomerPageTest, TheWhatsAppButtonSendsTheReminderWithTheDueAge)
{
    addBill(QStringLiteral("GST-1"), 1250.5, 0, QStringLiteral("2026-09-29"));
    openList();
    clickCard(0, CustomerCard::Action::WhatsApp);
    ASSERT_EQ(launcher.opened.size(), 1);
    EXPECT_EQ(launcher.opened.first().scheme(), QStringLiteral("https"));
    // The link carries the ten-digit number with the country code 91 in front and no plus sign.
    EXPECT_EQ(launcher.opened.first().path(), QStringLiteral("/919876543210"));
    const QString business = session->company().businessName();
    // The name goes in as stored: one space from the greeting and two leading ones from "  ravi
    // Kumar" make the three after "Dear".
    EXPECT_EQ(reminderLines(), (QStringList{business, QString(), QStringLiteral("Dear   ravi Kumar,"),
                                            QStringLiteral("Your pending payment is ₹1250.50 (pending for 1 day)."),
                                            QStringLiteral("Kindly arrange the payment at your convenience."),
                                            QString(), QStringLiteral("Thank you,"), business}));

    // Billed today: "due today" in the text and on the badge.
    execute(*db, QStringLiteral("UPDATE bills SET bill_date = '2026-09-30'"));
    list->loadCustomers();
    waitLoaded();
    QApplication::processEvents();
    // The card, the badge text and the reminder are checked against the same age of 0, so a change
    // that touches one of them alone shows up here.
    EXPECT_EQ(list->model()->rowAt(0).value(QStringLiteral("_due_days")).toInt(), 0);
    EXPECT_EQ(CustomerCard::dueBadgeText(list->duePaise(customerId), 0), QStringLiteral("₹1250.50 • Due today"));
    EXPECT_TRUE(child<CardList>(list, "load-state")->cardTexts(0).contains(QStringLiteral("₹1250.50 • Due today")));
    clickCard(0, CustomerCard::Action::WhatsApp);
    ASSERT_EQ(launcher.opened.size(), 2);
    EXPECT_EQ(reminderLines().value(3), QStringLiteral("Your pending payment is ₹1250.50 (due today)."));

    // A link that cannot be opened, and a customer without a number.
    launcher.answer = false;
    clickCard(0, CustomerCard::Action::WhatsApp);
    EXPECT_EQ(snack(), QStringLiteral("Could not open WhatsApp."));
    // Blank mobile and a WhatsApp entry without digits: " - " is not empty, yet it has to count as
    // a missing number.
    execute(*db, QStringLiteral("UPDATE customers SET mobile = '', whatsapp = ' - '"));
    list->loadCustomers();
    waitLoaded();
    QApplication::processEvents();
    clickCard(0, CustomerCard::Action::WhatsApp);
    EXPECT_EQ(snack(), QStringLiteral("Customer WhatsApp/mobile number is missing."));
    // Two links that opened and one the launcher turned down, which is recorded as well, make 3.
    // The customer without a number adds none, so the page stops before it reaches the launcher.
    EXPECT_EQ(launcher.opened.size(), 3);
}

TEST_F(CustomerPageTest, APayableOpeningAboveTheDuesOrADueOfOnePaisaShowsNoBadge)
{
    addBill(QStringLiteral("GST-1"), 1000, 0, QStringLiteral("2026-09-01"));
    const qint64 paisa = addPlainCustomer(QStringLiteral("Paisa"), QStringLiteral("9000000003"));
    insert(*db, QStringLiteral("bills"),
           map({{"bill_number", QStringLiteral("GST-9")},
                {"bill_type", QStringLiteral("GST")},
                {"customer_id", paisa},
                {"bill_date", QStringLiteral("2026-09-01")},
                {"grand_total", 100.0},
                {"advance_paid", 99.99},
                {"received_amount", 99.99},
                {"bill_status", QStringLiteral("ACTIVE")}}));
    execute(*db, QStringLiteral("UPDATE customers SET opening_balance = 1500, balance_type = 'PAYABLE' WHERE id = ?"),
            {customerId});
    openList();
    EXPECT_EQ(count(), QStringLiteral("Customers: 2  •  Due: 0"));
    EXPECT_EQ(list->duePaise(customerId), 0);
    EXPECT_EQ(list->duePaise(paisa), 0);
    // No badge: no WhatsApp button, and its spot at the card's bottom right
    // is just the card, which opens the details.
    auto *cardList = child<CardList>(list, "load-state");
    // An empty rectangle means the button is absent from the card, not merely drawn without its
    // text.
    EXPECT_TRUE(cardList->actionRect(1, static_cast<int>(CustomerCard::Action::WhatsApp)).isEmpty());
    EXPECT_FALSE(cardList->cardTexts(1).contains(QStringLiteral("WhatsApp")));
    bool details = false;
    // Registered before the click, so the dialog is closed as soon as it appears and cannot hold
    // up the test.
    onDialog<CustomerDetailsDialog>([&details](CustomerDetailsDialog *dialog) {
        details = true;
        QTest::mouseClick(test::child<QPushButton>(dialog, "details-close"), Qt::LeftButton);
    });
    const QRect card = cards()->visualRect(list->model()->index(1, 0));
    QTest::mouseClick(cards()->viewport(), Qt::LeftButton, {}, card.bottomRight() - QPoint(40, 20));
    // The card passes its click on after the mouse event has returned, so the dialog is not there
    // yet at this point. The wait keeps events running until the handler has set the flag.
    QTRY_VERIFY_WITH_TIMEOUT(details, erp::test::kGenerousWaitMs);
    EXPECT_TRUE(launcher.opened.isEmpty());
}

// Links are looked for twice: before the question is asked, and again when the deletion is carried
// out, because a record may arrive while the question is open.
TEST_F(CustomerPageTest, DeletingRefusesLinkedCustomersAndOneThatGainedARecordMeanwhile)
{
    addBill(QStringLiteral("GST-1"), 1000);
    const qint64 second = addBill(QStringLiteral("GST-2"), 500);
    addReceipt(second, 100);
    openList();
    QString seen;
    // The handler must be in place before the deletion starts; it answers the message and keeps
    // its text for the check below.
    answerMessage(QStringLiteral("OK"), &seen);
    list->deleteCustomer(customer());
    EXPECT_TRUE(
        seen.contains(QStringLiteral("\"  ravi Kumar\" has linked business records:\n\n• 2 invoices\n• 1 payment\n\n"
                                     "Keep this Customer Master record")))
        << seen.toStdString();

    const qint64 unused = addPlainCustomer(QStringLiteral("Unused"), QStringLiteral("9000000004"));
    list->loadCustomers();
    waitLoaded();
    // This copy is taken while the customer has no records and is used for both attempts below, so
    // the outcome depends on what the database holds at that moment and not on the object passed
    // in.
    const Customer target =
        Customer::fromMap(db->rawQuery(QStringLiteral("SELECT * FROM customers WHERE id = ?"), {unused}).value(0));
    // A bill for the customer lands while the question is open.
    onDialog<ConfirmDialog>([this, unused](ConfirmDialog *dialog) {
        // By now the first check has passed, since the question is showing. Only the second one
        // can notice this bill.
        insert(*db, QStringLiteral("bills"),
               map({{"bill_number", QStringLiteral("GST-3")},
                    {"bill_type", QStringLiteral("GST")},
                    {"customer_id", unused},
                    {"bill_date", QStringLiteral("2026-09-30")},
                    {"grand_total", 10.0},
                    {"bill_status", QStringLiteral("ACTIVE")}}));
        dialog->confirmButton()->click();
    });
    list->deleteCustomer(target);
    EXPECT_EQ(snack(), QStringLiteral("Customer was not deleted because linked records now exist."));
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM customers WHERE id = ?"), {unused}).toInt(), 1);

    // With the bill gone the customer is unused again, and the same call now goes through.
    execute(*db, QStringLiteral("DELETE FROM bills WHERE customer_id = ?"), {unused});
    onDialog<ConfirmDialog>([](ConfirmDialog *dialog) { dialog->confirmButton()->click(); });
    list->deleteCustomer(target);
    EXPECT_EQ(snack(), QStringLiteral("Unused customer deleted successfully"));
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM customers WHERE id = ?"), {unused}).toInt(), 0);
    // A successful deletion makes the list load again, so the count is right only after the wait.
    waitLoaded();
    EXPECT_EQ(count(), QStringLiteral("Customers: 1  •  Due: 1"));
}

// One form is used from the first refusal to the successful save, so input lost on the way would
// show up in a later step. The refusals come in order: name first, then mobile, then the amounts,
// then the duplicate number.
TEST_F(CustomerPageTest, TheFormRefusesBadInputAndADuplicateMobileAndKeepsTheInput)
{
    openList();
    AddCustomerPage *form = openForm();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(child<QPushButton>(form, "save-customer")->text(), QStringLiteral("SAVE CUSTOMER"));
    EXPECT_EQ(saveAndSnack(form), QStringLiteral("Please enter customer name"));
    typeInto(child<QLineEdit>(form, "customer-name"), QStringLiteral("Kala"));
    EXPECT_EQ(saveAndSnack(form), QStringLiteral("Please enter mobile number"));
    typeInto(child<QLineEdit>(form, "customer-mobile"), QStringLiteral("7000000001"));

    struct Case {
        const char *opening;
        const char *credit;
        const char *refusal;
    };
    // A sign, letters and grouping never reach the fields.
    for (const auto &[typed, shown] : {std::pair{"-1", "1"}, std::pair{"abc", ""}, std::pair{"12,000", "12000"},
                                       std::pair{"2360.002360", "2360.00"}}) {
        // What the field refuses is dropped and the rest stays: "12,000" loses its comma, and
        // "2360.002360" stops after the second decimal.
        typeInto(child<QLineEdit>(form, "opening-balance"), QString::fromUtf8(typed));
        typeInto(child<QLineEdit>(form, "credit-limit"), QString::fromUtf8(typed));
        EXPECT_EQ(child<QLineEdit>(form, "opening-balance")->text(), QString::fromUtf8(shown)) << typed;
        EXPECT_EQ(child<QLineEdit>(form, "credit-limit")->text(), QString::fromUtf8(shown)) << typed;
    }
    // A lone dot gets past the filter on typing but is no number, so the save has to catch it. The
    // other field is left empty, which is accepted, so the message must come from the field under
    // test.
    const Case cases[] = {
        {".", "", "Enter a valid opening balance."},
        {"", ".", "Enter a valid credit limit."},
    };
    for (const Case &c : cases) {
        typeInto(child<QLineEdit>(form, "opening-balance"), QString::fromUtf8(c.opening));
        typeInto(child<QLineEdit>(form, "credit-limit"), QString::fromUtf8(c.credit));
        EXPECT_EQ(saveAndSnack(form), QString::fromUtf8(c.refusal)) << c.opening << " / " << c.credit;
        EXPECT_EQ(stack->top(), form);
    }
    // The same number as the stored one, written with the country code or a trunk 0.
    typeInto(child<QLineEdit>(form, "opening-balance"), QString());
    // The amounts are emptied first, since the dot left in the credit limit would be refused
    // before the mobile number is looked up.
    typeInto(child<QLineEdit>(form, "credit-limit"), QString());
    // Both spellings come down to the stored 9876543210, so the comparison has to work on the bare
    // ten digits and not on the text as typed.
    for (const char *mobile : {"+91 98765 43210", "09876543210"}) {
        typeInto(child<QLineEdit>(form, "customer-mobile"), QString::fromUtf8(mobile));
        EXPECT_EQ(saveAndSnack(form), QStringLiteral("Customer with this mobile number already exists.")) << mobile;
        EXPECT_EQ(stack->top(), form);
        EXPECT_EQ(child<QLineEdit>(form, "customer-name")->text(), QStringLiteral("Kala"));
    }
    // Still the fixture's customer alone: none of the refused saves wrote a row.
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM customers")).toInt(), 1);

    typeInto(child<QLineEdit>(form, "customer-mobile"), QStringLiteral(" 7000000001 "));
    typeInto(child<QLineEdit>(form, "opening-balance"), QStringLiteral("1250"));
    // The second entry is the payable side, as the saved row confirms below. It also explains why
    // the count shows no due in spite of the opening balance of 1250.
    child<QComboBox>(form, "balance-type")->setCurrentIndex(1);
    EXPECT_EQ(saveAndSnack(form), QStringLiteral("Customer saved successfully"));
    EXPECT_EQ(stack->top(), list);
    const Row saved = db->rawQuery(QStringLiteral("SELECT * FROM customers WHERE name = 'Kala'")).value(0);
    EXPECT_EQ(saved.value(QStringLiteral("mobile")).toString(), QStringLiteral("7000000001"));
    EXPECT_DOUBLE_EQ(saved.value(QStringLiteral("opening_balance")).toDouble(), 1250.0);
    // The credit limit was left empty and is stored as 0. The edit form turns that 0 back into an
    // empty field.
    EXPECT_DOUBLE_EQ(saved.value(QStringLiteral("credit_limit")).toDouble(), 0.0);
    EXPECT_EQ(Customer::fromMap(saved).openingBalanceType, QStringLiteral("PAYABLE"));
    // The list reloaded: the new customer is first.
    waitLoaded();
    EXPECT_EQ(count(), QStringLiteral("Customers: 2  •  Due: 0"));
    EXPECT_EQ(list->customerAt(0)->name, QStringLiteral("Kala"));

    // Editing shows 1250 with two decimals and 0 as an empty field.
    list->openEditCustomer(*list->customerAt(0));
    auto *edit = qobject_cast<AddCustomerPage *>(stack->top());
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(child<QLineEdit>(edit, "opening-balance")->text(), QStringLiteral("1250.00"));
    EXPECT_EQ(child<QLineEdit>(edit, "credit-limit")->text(), QString());
    EXPECT_EQ(child<QPushButton>(edit, "save-customer")->text(), QStringLiteral("UPDATE CUSTOMER"));
    // Its own number is no duplicate.
    EXPECT_EQ(saveAndSnack(edit), QStringLiteral("Customer updated successfully"));
    EXPECT_EQ(stack->top(), list);
}

// A mistyped GSTIN is named under its field as it is typed; the customer
// still saves with it, as such a GSTIN is allowed.
TEST_F(CustomerPageTest, AWrongGstinCheckCharacterWarnsUnderTheFieldAndStillSaves)
{
    openList();
    AddCustomerPage *form = openForm();
    ASSERT_NE(form, nullptr);
    typeInto(child<QLineEdit>(form, "customer-name"), QStringLiteral("Karthik Stores"));
    typeInto(child<QLineEdit>(form, "customer-mobile"), QStringLiteral("7000000009"));
    auto *warning = child<QLabel>(form, "customer-gst-warning");
    // The GSTIN with 14 characters shows that no warning appears before the check character has
    // been typed. The lower-case entry gets the same warning as the upper-case one, with its
    // letter given as C.
    const struct {
        const char *typed;
        const char *shown;
    } cases[] = {
        {"", ""},
        {"29AABCK5678D1ZB", ""},
        {"29AABCK5678D1Z", ""},
        {"29aabck5678d1zc", "The check character of this GSTIN should be B, not C."},
        {"29AABCK5678D1ZC", "The check character of this GSTIN should be B, not C."},
    };
    // The order matters: the last entry leaves the wrong GSTIN in the field, and the save after
    // the loop stores exactly that value.
    for (const auto &c : cases) {
        typeInto(child<QLineEdit>(form, "customer-gst"), QString::fromLatin1(c.typed));
        EXPECT_EQ(warning->text(), QString::fromLatin1(c.shown)) << c.typed;
        // Asks whether the label would show within the form, so an empty warning must be hidden as
        // well and not just blank.
        EXPECT_EQ(warning->isVisibleTo(form), *c.shown != 0) << c.typed;
    }
    EXPECT_EQ(saveAndSnack(form), QStringLiteral("Customer saved successfully"));
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT gst FROM customers WHERE mobile = '7000000009'")).toString(),
              QStringLiteral("29AABCK5678D1ZC"));
}

TEST_F(CustomerPageTest, CtrlSInTheFormSavesIt)
{
    openList();
    AddCustomerPage *form = openForm();
    ASSERT_NE(form, nullptr);
    typeInto(child<QLineEdit>(form, "customer-name"), QStringLiteral("Karthik Stores"));
    typeInto(child<QLineEdit>(form, "customer-mobile"), QStringLiteral("7000000009"));
    clearSnack();
    // The key goes to the mobile field, where the cursor would be after typing, so the shortcut
    // has to work from inside an input and not only when the form itself has the focus.
    QTest::keyClick(child<QLineEdit>(form, "customer-mobile"), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(snack(), QStringLiteral("Customer saved successfully"));
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT name FROM customers WHERE mobile = '7000000009'")).toString(),
              QStringLiteral("Karthik Stores"));
}

TEST_F(CustomerPageTest, TheLayoutFollowsTheWindowWidth)
{
    // A summary card is at least 210 wide, so at 620 three in a row would need 630 and one has to
    // wrap. At 500 two would fit, but the compact layout puts them one below the other.
    const struct {
        int width;
        bool compact;
        int metricColumns;
    } cases[] = {{1280, false, 3}, {800, false, 2}, {620, false, 2}, {500, true, 1}, {380, true, 1}};
    openListAt(1280);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.width);
        // The same page goes through the widths one after another, so the change between layouts
        // is tested and not just how a new page starts.
        stack->resize(c.width, 720);
        QApplication::processEvents();
        QApplication::processEvents();
        EXPECT_EQ(list->isCompact(), c.compact);
        auto *barAdd = child<QPushButton>(list, "app-bar-add-customer");
        EXPECT_TRUE(barAdd->isVisible());
        // The compact bar drops the label to save room; the tooltip still says what the button
        // does.
        EXPECT_EQ(barAdd->text(), c.compact ? QString() : QStringLiteral("Add Customer"));
        EXPECT_EQ(barAdd->toolTip(), QStringLiteral("Add Customer"));
        EXPECT_TRUE(child<QPushButton>(list, "add-customer-fab")->isVisible());
        // No third add button in the count bar.
        QStringList offered;
        // Buttons are matched by text or tooltip, so one without a label is found too. The names
        // are sorted because the search returns them in the order of the widget tree.
        for (QAbstractButton *button : list->findChildren<QAbstractButton *>()) {
            const bool adds =
                button->text() == QStringLiteral("Add Customer") || button->toolTip() == QStringLiteral("Add Customer");
            if (adds && button->isVisible())
                offered.append(button->objectName());
        }
        offered.sort();
        EXPECT_EQ(offered, QStringList({QStringLiteral("add-customer-fab"), QStringLiteral("app-bar-add-customer")}));
        EXPECT_EQ(metricColumns(), c.metricColumns);
        for (const char *name : {"metric-total", "metric-collection", "metric-due"})
            EXPECT_GE(child<QWidget>(list, name)->width(), 210) << name;
    }
}

// On a wide window the card list has its own scroll bar and the header stays put. On a narrow one
// the list is as tall as its cards and the page around it scrolls, which also decides when further
// customers are read.
TEST_F(CustomerPageTest, WideOnlyTheCardsScrollNarrowTheWholePageScrollsAndReadsOnAsItGoes)
{
    addCustomers(99);
    openListAt(1280);
    ASSERT_EQ(list->model()->rowCount(), CustomerPage::kPageSize);
    const int searchAt = searchTop();
    turn(cards()->viewport(), -1);
    EXPECT_GT(cards()->verticalScrollBar()->value(), 0) << "the card list scrolls by itself";
    EXPECT_EQ(page()->verticalScrollBar()->value(), 0);
    EXPECT_EQ(searchTop(), searchAt) << "the header stays in place";

    stack->resize(500, 720);
    QApplication::processEvents();
    ASSERT_TRUE(list->isCompact());
    QApplication::processEvents();
    // The cards read so far, not every customer: the next page waits until
    // the page is scrolled near the end.
    EXPECT_EQ(list->model()->rowCount(), CustomerPage::kPageSize);
    EXPECT_EQ(cards()->verticalScrollBar()->maximum(), 0) << "the card list does not scroll by itself";
    // Once the narrow layout has been laid out, the page itself scrolls.
    ASSERT_TRUE(erp::test::eventually([this] { return page()->verticalScrollBar()->maximum() > 0; }));
    QApplication::processEvents();
    // Measured anew, because the header may stand elsewhere in the narrow layout than in the wide
    // one.
    const int narrowSearchAt = searchTop();
    turn(cards()->viewport(), -1);
    EXPECT_GT(page()->verticalScrollBar()->value(), 0);
    EXPECT_LT(searchTop(), narrowSearchAt) << "the header scrolls with the cards";

    // Reaching the end reads one more portion: first up to 80 rows, then up to 100, where the
    // table ends and the last step adds just 20.
    for (int expected : {80, 100}) {
        // The user scrolls to the end of what the page shows.
        QScrollBar *bar = page()->verticalScrollBar();
        const int end = bar->maximum();
        bar->setValue(end);
        QApplication::processEvents();
        EXPECT_EQ(list->model()->rowCount(), expected);
        // The next round takes the new maximum as its end, so the page must have grown first.
        // Otherwise the bar would already stand there and setting it would trigger nothing.
        EXPECT_TRUE(erp::test::eventually([bar, end] { return bar->maximum() > end; })) << "the page did not grow";
    }
    // The fixture's customer was there before the other 99 and comes last, as new customers are
    // listed first.
    EXPECT_EQ(list->customerAt(99)->name, QStringLiteral("  ravi Kumar"));
    EXPECT_EQ(count(), QStringLiteral("Customers: 100  •  Due: 0"));
}

TEST_F(CustomerPageTest, APullAtTheTopReloadsFromTheFileAPullFurtherDownDoesNot)
{
    addCustomers(30);
    for (int width : {1280, 500}) {
        SCOPED_TRACE(width);
        openListAt(width);
        // The bar that really moves depends on the layout: the page's below the compact width, the
        // card list's own from there on.
        QScrollBar *scrolled =
            width < CustomerPage::kCompactWidth ? page()->verticalScrollBar() : cards()->verticalScrollBar();
        // Written past the page, this customer can reach the first card only through a reload,
        // which makes the name a reliable sign of whether one took place.
        const QString added = QStringLiteral("Direct %1").arg(width);
        addPlainCustomer(added, QStringLiteral("9300%1").arg(width, 6, 10, QLatin1Char('0')));
        EXPECT_NE(firstCardName(), added);

        // Scrolled down, the wheel upwards only scrolls back (once the
        // loaded cards have been laid out).
        ASSERT_TRUE(erp::test::eventually([scrolled] { return scrolled->maximum() > 0; }));
        scrolled->setValue(scrolled->maximum());
        ASSERT_GT(scrolled->value(), 0);
        turn(cards()->viewport(), 1);
        EXPECT_FALSE(list->isLoading());
        // Checking the loading flag alone would miss a reload that starts a little later, so
        // pending events are worked off before the name is compared again.
        ASSERT_TRUE(drainEvents());
        EXPECT_NE(firstCardName(), added) << "a pull away from the top reloaded";

        scrolled->setValue(0);
        turn(cards()->viewport(), 1);
        EXPECT_TRUE(list->isLoading());
        waitLoaded();
        EXPECT_EQ(firstCardName(), added);
        // Closes this page before the next width opens a new one on the same stack.
        stack->back();
    }
}

TEST_F(CustomerPageTest, APullOverTheEmptyListReloadsIt)
{
    execute(*db, QStringLiteral("DELETE FROM customers"));
    for (int width : {1280, 500}) {
        SCOPED_TRACE(width);
        openListAt(width);
        ASSERT_EQ(textOf(list, "load-state-empty"), QStringLiteral("No Customers Yet"));
        addPlainCustomer(QStringLiteral("First %1").arg(width), QStringLiteral("9400%1").arg(width));
        // The wheel is turned over the message, since no card is there to take it. The pull has to
        // work from this label just as it does over the cards.
        turn(child<QLabel>(list, "load-state-empty"), 1);
        waitLoaded();
        EXPECT_EQ(count(), QStringLiteral("Customers: 1  •  Due: 0"));
        EXPECT_EQ(firstCardName(), QStringLiteral("First %1").arg(width));
        // The next width needs an empty table again, or its page would open with this customer and
        // not with the message.
        execute(*db, QStringLiteral("DELETE FROM customers"));
        stack->back();
    }
}

} // namespace
} // namespace erp::test
