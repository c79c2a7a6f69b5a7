/*
 * Drives the record page of the server modules against a fake server and checks both what the user
 * sees and what is sent. A test signs in, seeds records through `modules`, opens the page on the
 * shared `stack` and lets its load end before reading rows, buttons or requests. Action buttons
 * push a form or a list onto that same stack; the number of GET requests for the record then tells
 * whether coming back read it again. The table-driven tests run their cases on one stack and one
 * server, so each case ends by popping what it opened.
 */
#include "pages/server/server_module_form.h"
#include "pages/server/server_module_record_page.h"
#include "support/event_wait.h"

#include "server_module_fixture.h"
#include "support/modal_dialog_driver.h"
#include "widgets/confirm_dialog.h"

#include <QDate>
#include <QLayout>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

#include <vector>

namespace erp::test {
namespace {

using json = nlohmann::ordered_json;

class ServerModuleRecordPageTest : public ServerModuleFixture {
protected:
    // Opens a record as the module list does and waits for its first load.
    ServerModuleRecordPage *openDetail(const char *path, qint64 id)
    {
        // The stack takes the page over: once back() has popped it, the returned pointer must not
        // be used again.
        auto *page = new ServerModuleRecordPage(*config, session, OstrelApiClient(), module(path), id);
        stack->push(page, [this](const std::optional<QVariant> &result) { results.append(result); });
        stack->show();
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and this
        // helper returns the page.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(stack.get()));
        waitLoaded(page);
        return page;
    }

    // Hides the fixture's own waitLoaded, which is why the tests below name
    // ServerModuleFixture::waitLoaded when they wait for a list page.
    static void waitLoaded(ServerModuleRecordPage *page)
    {
        // Runs the events already queued first, so a load started by one of them is under way
        // before isLoading() is asked. Without this a page that has not begun could pass for one
        // that has finished.
        QCoreApplication::processEvents();
        EXPECT_TRUE(erp::test::eventually([page] { return !page->isLoading(); })) << "the load never ended";
    }

    // The action buttons the user sees, in their order on screen.
    static QStringList shownButtons(ServerModuleRecordPage *page)
    {
        QStringList labels;
        // Walks the layout instead of using findChildren, because the order of the layout items is
        // what the expected lists are compared with.
        QLayout *row = child<QWidget>(page, "v9-detail-actions")->layout();
        for (int at = 0; at < row->count(); ++at) {
            // A layout item without a widget, such as a stretch, gives null here and is skipped,
            // as is a widget that is not a push button.
            auto *button = qobject_cast<QPushButton *>(row->itemAt(at)->widget());
            // isVisibleTo asks whether the button would show if the page did, so the answer holds
            // even while another page covers this one on the stack.
            if (button && button->isVisibleTo(page))
                labels.append(button->text());
        }
        return labels;
    }

    // Clicks the first action button whose text equals the label exactly, then runs the queued
    // events, so callers can look at stack->top() straight away.
    static void clickAction(ServerModuleRecordPage *page, const QString &label)
    {
        // The action buttons share one object name, so the text is what tells them apart.
        for (QPushButton *button : page->findChildren<QPushButton *>(QStringLiteral("v9-detail-action"))) {
            if (button->text() == label) {
                QTest::mouseClick(button, Qt::LeftButton);
                QCoreApplication::processEvents();
                return;
            }
        }
        // A missing label fails the test but does not stop it; the caller's next check of
        // stack->top() then sees no new page.
        ADD_FAILURE() << "no button " << label.toStdString();
    }

    // Counts how often the record itself was read. requestsTo returns requests of other methods
    // too, so they are filtered here; one read is the first load, and a second means the page
    // reloaded.
    int recordReads(const QString &recordPath) const
    {
        int reads = 0;
        for (const FakeRequest &request : server->requestsTo(QStringLiteral("api/v1/") + recordPath))
            reads += request.method == "GET" ? 1 : 0;
        return reads;
    }

    // Joins the rows into one string so a test can search for a text without knowing its row. A
    // card is one row that already holds several lines.
    static QString shownLines(QWidget *page) { return recordRows(page).join(QLatin1Char('\n')); }
};

// One record and the buttons it must show, in screen order. An empty list means that no button may
// be visible.
struct ButtonCase {
    const char *name;
    const char *path;
    json record;
    std::vector<const char *> buttons;

    QStringList expected() const
    {
        QStringList labels;
        for (const char *label : buttons)
            labels.append(QString::fromUtf8(label));
        return labels;
    }
};

// Pins the rules that pick the buttons. Cancelling shows up in `status` or `payment_status`: it
// takes all buttons from a loan payment or a purchase, but none from a loan. A site fund cancelled
// by `status` loses only "Cancel record" while its `fund_status` is OPEN. A lead with a
// `converted_sale_id` loses "Edit" and "Convert to sale".
TEST_F(ServerModuleRecordPageTest, TheActionButtonsFollowTheModuleAndTheRecord)
{
    signInAs(QStringLiteral("MD"), QStringLiteral("All Branches"));
    // `fund_status` must be exactly "OPEN": "open" and "OPEN " do not bring the expense and settle
    // buttons. "Receive payment" needs a customer that is not null, a balance above zero and a
    // bill that is not cancelled. The balance may be the text "50.00" or the number 12.5, while
    // "n/a" counts as nothing to pay.
    const QList<ButtonCase> cases = {
        {"loan", "loans", {{"loan_name", "Shop"}, {"status", "ACTIVE"}}, {"Edit", "Add payment", "Payment history"}},
        {"cancelled loan",
         "loans",
         {{"loan_name", "Shop"}, {"status", "CANCELLED"}},
         {"Edit", "Add payment", "Payment history"}},
        {"loan payment", "loan-payments", {{"loan_id", 1}, {"status", "POSTED"}}, {"Cancel record"}},
        {"cancelled loan payment", "loan-payments", {{"loan_id", 1}, {"payment_status", "CANCELLED"}}, {}},
        {"open fund cancelled elsewhere",
         "staff/site-funds",
         {{"fund_status", "OPEN"}, {"status", "CANCELLED"}},
         {"Add expense", "Settle / return remainder"}},
        {"purchase", "purchases", {{"supplier_id", 3}, {"status", "SAVED"}}, {"Supplier payment"}},
        {"cancelled purchase", "purchases", {{"supplier_id", 3}, {"payment_status", "CANCELLED"}}, {}},
        {"supplier", "suppliers", {{"name", "Ravi Traders"}}, {"Edit", "Purchases", "Payments"}},
        {"staff", "staff", {{"staff_name", "Anbu"}}, {"Edit", "Attendance", "Salary Advance", "Payroll", "Site Fund"}},
        {"open site fund",
         "staff/site-funds",
         {{"fund_status", "OPEN"}},
         {"Cancel record", "Add expense", "Settle / return remainder"}},
        {"settled site fund", "staff/site-funds", {{"fund_status", "SETTLED"}}, {"Cancel record"}},
        {"lower-case open fund", "staff/site-funds", {{"fund_status", "open"}}, {"Cancel record"}},
        {"padded open fund", "staff/site-funds", {{"fund_status", "OPEN "}}, {"Cancel record"}},
        {"bill with balance",
         "e-sevai/bills",
         {{"customer_id", 4}, {"balance_amount", "50.00"}},
         {"Receive payment", "Payment history"}},
        {"bill with numeric balance",
         "e-sevai/bills",
         {{"customer_id", 4}, {"balance_amount", 12.5}},
         {"Receive payment", "Payment history"}},
        {"paid bill", "e-sevai/bills", {{"customer_id", 4}, {"balance_amount", "0.00"}}, {"Payment history"}},
        {"walk-in bill", "e-sevai/bills", {{"balance_amount", "50.00"}}, {"Payment history"}},
        {"bill with null customer",
         "e-sevai/bills",
         {{"customer_id", nullptr}, {"balance_amount", "50.00"}},
         {"Payment history"}},
        {"bill with unreadable balance",
         "e-sevai/bills",
         {{"customer_id", 4}, {"balance_amount", "n/a"}},
         {"Payment history"}},
        {"cancelled bill",
         "e-sevai/bills",
         {{"customer_id", 4}, {"balance_amount", "50.00"}, {"status", "CANCELLED"}},
         {"Payment history"}},
        {"open lead",
         "developer/leads",
         {{"name", "Asha"}, {"customer_id", 7}},
         {"Edit", "Follow-ups", "Sales", "Convert to sale"}},
        {"converted lead", "developer/leads", {{"name", "Asha"}, {"converted_sale_id", 9}}, {"Follow-ups", "Sales"}},
    };
    for (const ButtonCase &c : cases) {
        // Puts the case name into each failure message, since all cases fail on the same lines.
        SCOPED_TRACE(c.name);
        // The id comes from the fake server and is not fixed, so the title below is built from it.
        const qint64 id = modules.add(QString::fromLatin1(c.path), c.record);
        ServerModuleRecordPage *page = openDetail(c.path, id);
        EXPECT_TRUE(page->errorText().isEmpty()) << page->errorText().toStdString();
        EXPECT_EQ(shownButtons(page), c.expected());
        // The labels the page reports must agree with the buttons found in its layout, so neither
        // can drift from the other.
        EXPECT_EQ(page->actionLabels(), c.expected());
        EXPECT_EQ(child<QLabel>(page, "page-title")->text(),
                  module(c.path).title + QStringLiteral(" #") + QString::number(id));
        // Pops the page so the next case starts from the same stack. The checks above do not
        // return early, so this line is reached even after a failed one.
        stack->back();
    }
}

// Checks the cards of a nested list: their text first, then how their heights react when the
// window gets narrower.
TEST_F(ServerModuleRecordPageTest, ALoansPaymentsAreCardsThatWrapALongNoteToTheWindow)
{
    signInAs(QStringLiteral("MD"), QStringLiteral("All Branches"));
    // One line in a wide window, two or more in a narrow one.
    const std::string note = "Paid at the counter after the lender's reminder call, with the receipt kept in the file";
    // Thirty payments, of which only number 2 carries a note. The others have an empty note, and
    // the rows expected below show that an empty value gets no line on its card.
    json payments = json::array();
    for (int id = 1; id <= 30; ++id)
        payments.push_back({{"id", id}, {"amount", "500.00"}, {"notes", id == 2 ? note : std::string()}});
    const qint64 id = modules.add(QStringLiteral("loans"), {{"loan_name", "Shop"}, {"payments", payments}});
    // The size is set before the page opens, so the first heights are measured in the wide window.
    stack->resize(1280, 720);
    ServerModuleRecordPage *page = openDetail("loans", id);
    const QStringList rows = recordRows(page);
    // Three rows come before the cards: the id, the loan name and the "Payments" heading. This is
    // fatal because the lines below index into the list.
    ASSERT_EQ(rows.size(), 3 + 30);
    EXPECT_EQ(rows.mid(0, 4),
              (QStringList{QStringLiteral("Id: ") + QString::number(id), QStringLiteral("Loan Name: Shop"),
                           QStringLiteral("Payments"), QStringLiteral("Id: 1\nAmount: 500.00")}));
    // Payment n sits at row n + 2, so payment 2 with the note is row 4, and its neighbours at rows
    // 3 and 5 have none.
    EXPECT_EQ(rows[4], QStringLiteral("Id: 2\nAmount: 500.00\nNotes: ") + QString::fromStdString(note));
    EXPECT_EQ(recordCards(page), 30);

    auto *list = child<QListView>(page, "v9-record-rows");
    // Asks the view anew on each call, so the same lambda gives the height before and after the
    // resize.
    const auto height = [list](int row) { return list->visualRect(list->model()->index(row, 0)).height(); };
    // Heights mean something only once the view has laid out its rows, so each measurement waits
    // for that first.
    ASSERT_TRUE(layoutSettled(list));
    const int wide = height(4);
    EXPECT_GT(wide, height(3)) << "the note takes room of its own";
    // The user scrolls to the card and picks it, then narrows the window;
    // only its width changes.
    list->scrollTo(list->model()->index(4, 0), QAbstractItemView::PositionAtTop);
    // The click goes to a point in the viewport, so the card has to be scrolled into view first.
    // Picking it makes row 4 the current row before the width changes.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list->visualRect(list->model()->index(4, 0)).center());
    stack->resize(480, 720);
    ASSERT_TRUE(layoutSettled(list));
    EXPECT_GT(height(4), wide) << "the note wraps onto more lines and its card grows";
    // Row 5 is payment 3 and row 3 is payment 1. Equal heights after the resize show that only the
    // card with the long text grew.
    EXPECT_EQ(height(5), height(3)) << "a card without a note keeps its height";
}

// Checks that the form opened from a loan arrives filled with that loan's id and today's date.
TEST_F(ServerModuleRecordPageTest, AddPaymentOpensTheLoanPaymentFormForThisLoanToday)
{
    signInAs(QStringLiteral("MD"), QStringLiteral("All Branches"));
    qint64 id = 0;
    // Adds loans until the server hands out an id of 12 or more; the test then opens number 12
    // among several loans with the same name. The form must therefore take its `loan_id` from the
    // opened record and not from its text.
    while (id < 12)
        id = modules.add(QStringLiteral("loans"), {{"loan_name", "Shop"}, {"status", "ACTIVE"}});
    ServerModuleRecordPage *page = openDetail("loans", 12);
    EXPECT_NE(shownLines(page).indexOf(QStringLiteral("Shop")), -1);
    clickAction(page, QStringLiteral("Add payment"));
    // The form is found as the top of the stack. The cast gives null if the button opened another
    // kind of page, and the fatal check stops before it is used.
    auto *form = qobject_cast<ServerModuleForm *>(stack->top());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(child<QLabel>(form, "page-title")->text(), QStringLiteral("Loan Payments"));
    EXPECT_EQ(form->fieldText(QStringLiteral("loan_id")), QStringLiteral("12"));
    EXPECT_EQ(form->fieldText(QStringLiteral("payment_date")), QDate::currentDate().toString(Qt::ISODate));
}

// Follows a cancellation from button to reload: the reason form, the confirmation, one POST, the
// form closing, and a second read of the record that leaves no buttons.
TEST_F(ServerModuleRecordPageTest, CancelSendsTheReasonAfterConfirmationAndTheReloadedRecordDropsTheButton)
{
    signInAs(QStringLiteral("MD"), QStringLiteral("All Branches"));
    const qint64 id = modules.add(QStringLiteral("loan-payments"), {{"loan_id", 1}, {"status", "POSTED"}});
    const QString recordPath = QStringLiteral("loan-payments/") + QString::number(id);
    ServerModuleRecordPage *page = openDetail("loan-payments", id);
    // Fixes the starting count at one read, so the two reads expected at the end mean exactly one
    // reload.
    ASSERT_EQ(recordReads(recordPath), 1);
    server->answer("POST", QStringLiteral("api/v1/") + recordPath + QStringLiteral("/cancel"),
                   FakeAnswer::json(200, {{"id", id}, {"status", "CANCELLED"}}));
    // Prepared only after the first load, so the page opens on POSTED and this single answer is
    // left for the reload.
    server->answerOnce("GET", QStringLiteral("api/v1/") + recordPath,
                       FakeAnswer::json(200, {{"id", id}, {"loan_id", 1}, {"status", "CANCELLED"}}));

    clickAction(page, QStringLiteral("Cancel record"));
    auto *form = qobject_cast<ServerModuleForm *>(stack->top());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(child<QLabel>(form, "page-title")->text(),
              QStringLiteral("Cancel Loan Payments #") + QString::number(id));
    QLineEdit *reason = child<QLineEdit>(form, "v9-field-reason");
    reason->setFocus();
    QTest::keyClicks(reason, QStringLiteral("Entered twice"));
    QString asked;
    // Must be set up before the save button is clicked, because the confirmation is modal and the
    // click would otherwise wait on a dialog that nobody answers.
    onNextModalDialog<ConfirmDialog>(stack.get(), [&asked](ConfirmDialog *dialog) {
        asked = dialog->text() + QStringLiteral(" | ") + dialog->informativeText();
        dialog->confirmButton()->click();
    });
    QTest::mouseClick(child<QPushButton>(form, "v9-form-save"), Qt::LeftButton);
    // The form leaves the stack by itself after the accepted save. Waiting for the page to be on
    // top again comes before waiting for its reload, which starts only then.
    ASSERT_TRUE(erp::test::eventually([this, page] { return stack->top() == page; })) << "the form never closed";
    waitLoaded(page);

    // The recorded text joins the dialog's heading and its details with " | ", so one comparison
    // covers both.
    EXPECT_EQ(asked, QStringLiteral("Confirm cancellation | Save Cancel Loan Payments #") + QString::number(id) +
                         QStringLiteral(" to the company server?"));
    const QList<FakeRequest> cancels =
        server->requestsTo(QStringLiteral("api/v1/") + recordPath + QStringLiteral("/cancel"));
    ASSERT_EQ(cancels.size(), 1);
    EXPECT_EQ(cancels[0].method, "POST");
    // The body holds the reason and nothing else; the record's id travels in the path.
    EXPECT_EQ(cancels[0].json(), (json{{"reason", "Entered twice"}}));
    EXPECT_EQ(recordReads(recordPath), 2);
    // The button goes because of the reloaded record: a loan payment whose status is CANCELLED
    // offers no actions.
    EXPECT_EQ(shownButtons(page), QStringList());
    EXPECT_NE(shownLines(page).indexOf(QStringLiteral("CANCELLED")), -1);
}

// Checks that a refresh the server refuses shows an error while the rows and buttons of the
// earlier load stay usable.
TEST_F(ServerModuleRecordPageTest, AFailedRefreshKeepsTheLastRecordAndItsButtonsUnderTheError)
{
    signInAs(QStringLiteral("MD"), QStringLiteral("All Branches"));
    const qint64 id = modules.add(QStringLiteral("loans"), {{"loan_name", "Shop"}, {"status", "ACTIVE"}});
    ServerModuleRecordPage *page = openDetail("loans", id);
    const QStringList before = shownButtons(page);
    // Queued after the first load, so that one succeeds and only the refresh gets the 503.
    server->answerOnce("GET", QStringLiteral("api/v1/loans/") + QString::number(id),
                       FakeAnswer::detail(503, "Server busy"));
    // Clicks without running further events, so the two checks below still see the page in the
    // middle of its load.
    QTest::mouseClick(child<QToolButton>(page, "v9-detail-refresh"), Qt::LeftButton);
    EXPECT_TRUE(page->isLoading());
    // The refresh button is disabled while a load runs, so a second click cannot start another
    // one.
    EXPECT_FALSE(child<QToolButton>(page, "v9-detail-refresh")->isEnabled());
    waitLoaded(page);
    auto *error = child<QLabel>(page, "v9-error");
    EXPECT_TRUE(error->isVisibleTo(page));
    // The page words the error from the record path and the HTTP status; the detail "Server busy"
    // from the answer does not appear in it.
    EXPECT_EQ(error->text(),
              QStringLiteral("Server loans/") + QString::number(id) + QStringLiteral(" request failed with HTTP 503."));
    EXPECT_EQ(shownButtons(page), before);
    // The colon and space tie the match to a labelled row such as "Loan Name: Shop".
    EXPECT_NE(shownLines(page).indexOf(QStringLiteral(": Shop")), -1) << shownLines(page).toStdString();
}

// Checks that only looking at a related list, or leaving a form without saving, costs no new read
// of the record.
TEST_F(ServerModuleRecordPageTest, RelatedListsAndFormsLeftWithBackDoNotReloadTheRecord)
{
    signInAs(QStringLiteral("MD"), QStringLiteral("All Branches"));
    const qint64 id = modules.add(QStringLiteral("loans"), {{"loan_name", "Shop"}, {"status", "ACTIVE"}});
    modules.add(QStringLiteral("loan-payments"), {{"loan_id", id}, {"principal_amount", "100.00"}});
    // Belongs to another loan. With the two payments seeded, a shown count of 1 proves that the
    // list was filtered by loan.
    modules.add(QStringLiteral("loan-payments"), {{"loan_id", id + 50}, {"principal_amount", "200.00"}});
    const QString recordPath = QStringLiteral("loans/") + QString::number(id);
    ServerModuleRecordPage *page = openDetail("loans", id);

    clickAction(page, QStringLiteral("Payment history"));
    auto *list = qobject_cast<ServerModuleListPage *>(stack->top());
    ASSERT_NE(list, nullptr);
    // Qualified because the waitLoaded of this test class takes only a record page and hides the
    // fixture's version for lists.
    ServerModuleFixture::waitLoaded(list);
    EXPECT_EQ(list->shownCount(), 1);
    EXPECT_EQ(listQueries("loan-payments").last().queryItemValue(QStringLiteral("loan_id")), QString::number(id));
    stack->back();
    clickAction(page, QStringLiteral("Add payment"));
    ASSERT_NE(qobject_cast<ServerModuleForm *>(stack->top()), nullptr);
    stack->back();
    // Gives a reload that might have been queued the chance to start; without this the two checks
    // below could pass too early.
    QCoreApplication::processEvents();
    EXPECT_FALSE(page->isLoading());
    EXPECT_EQ(recordReads(recordPath), 1);
}

// Closes the page while its request is still running and checks that the late answer reaches no
// page.
TEST_F(ServerModuleRecordPageTest, AnAnswerArrivingAfterThePageClosedIsDropped)
{
    signInAs(QStringLiteral("MD"), QStringLiteral("All Branches"));
    const qint64 id = modules.add(QStringLiteral("loans"), {{"loan_name", "Shop"}});
    // Built by hand because openDetail waits for the load to end, and this test needs it
    // unfinished.
    auto *page = new ServerModuleRecordPage(*config, session, OstrelApiClient(), module("loans"), id);
    // Becomes null by itself when the page is destroyed, so it can be checked after the page has
    // gone.
    QPointer<ServerModuleRecordPage> alive(page);
    stack->push(page);
    stack->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(stack.get()));
    // If the load had already ended there would be no late answer to test, so this is fatal.
    ASSERT_TRUE(page->isLoading());
    stack->back();
    // First the request must have reached the server, then every request must have ended. Only
    // after that has the answer had its chance to hit the closed page.
    ASSERT_TRUE(eventually([&] { return recordReads(QStringLiteral("loans/") + QString::number(id)) == 1; }));
    ASSERT_TRUE(everyRequestEnded(*server));
    EXPECT_TRUE(alive.isNull());
    EXPECT_EQ(stack->top()->objectName(), QString()); // the opener, untouched
}

// One action form. `typed` lists field keys with the text to enter; what is not typed must come
// from the form's own defaults and still appear in `body`. `question` is compared with the
// dialog's informative text only.
struct ActionCase {
    const char *name;
    const char *path;
    json record;
    const char *button;
    const char *action; // below the record path
    int status;
    std::vector<std::pair<const char *, const char *>> typed;
    const char *question;
    json body; // "<today>" stands for today's date
};

// Runs each action form from its button to the reload. The settlement case types nothing, so its
// whole body is made of defaults: today's date and the payment mode "Cash".
TEST_F(ServerModuleRecordPageTest, EachActionFormPostsItsPlainBodyToItsPathAndReloadsTheRecord)
{
    signInAs(QStringLiteral("MD"), QStringLiteral("All Branches"));
    const std::string today = QDate::currentDate().toString(Qt::ISODate).toStdString();
    const QList<ActionCase> cases = {
        {"site-fund expense",
         "staff/site-funds",
         {{"fund_status", "OPEN"}},
         "Add expense",
         "/expenses",
         201,
         {{"amount", "250.50"}, {"description", "Cement"}},
         "Save Site Fund Expense to the company server?",
         {{"expense_date", "<today>"}, {"category", "Other"}, {"description", "Cement"}, {"amount", "250.50"}}},
        {"site-fund settlement",
         "staff/site-funds",
         {{"fund_status", "OPEN"}},
         "Settle / return remainder",
         "/settle",
         200,
         {},
         "Settle this fund and record the unspent remainder as returned?",
         {{"return_date", "<today>"}, {"return_payment_mode", "Cash"}}},
        {"E-Sevai payment",
         "e-sevai/bills",
         {{"customer_id", 4}, {"balance_amount", "80.00"}},
         "Receive payment",
         "/payments",
         201,
         {{"amount", "80"}, {"reference_number", "UPI-77"}},
         "Save E-Sevai Payment to the company server?",
         {{"amount", "80"}, {"payment_date", "<today>"}, {"payment_mode", "Cash"}, {"reference_number", "UPI-77"}}},
    };
    for (const ActionCase &c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 id = modules.add(QString::fromLatin1(c.path), c.record);
        // For a site fund with id 7 and the action "/expenses" this gives
        // "api/v1/staff/site-funds/7/expenses".
        const QString actionPath = QStringLiteral("api/v1/") + QLatin1String(c.path) + QLatin1Char('/') +
                                   QString::number(id) + QLatin1String(c.action);
        // The answer's id is 500 above the record's, so a page that took it over would reload the
        // wrong record and miss the count below.
        server->answer("POST", actionPath, FakeAnswer::json(c.status, {{"id", 500 + id}}));
        ServerModuleRecordPage *page = openDetail(c.path, id);
        // Taken after the first load, so any increase later comes from the save alone.
        const int reads = recordReads(QLatin1String(c.path) + QLatin1Char('/') + QString::number(id));
        clickAction(page, QString::fromLatin1(c.button));
        auto *form = qobject_cast<ServerModuleForm *>(stack->top());
        ASSERT_NE(form, nullptr);
        for (const auto &[key, text] : c.typed) {
            QLineEdit *edit = child<QLineEdit>(form, QStringLiteral("v9-field-") + QLatin1String(key));
            edit->setFocus();
            // Selects what the field already holds so that typing replaces it instead of adding to
            // it.
            edit->selectAll();
            QTest::keyClicks(edit, QString::fromLatin1(text));
        }
        QString asked;
        onNextModalDialog<ConfirmDialog>(stack.get(), [&asked](ConfirmDialog *dialog) {
            asked = dialog->informativeText();
            dialog->confirmButton()->click();
        });
        QTest::mouseClick(child<QPushButton>(form, "v9-form-save"), Qt::LeftButton);
        // The form's error text is read only if the wait fails, when the form has not made way for
        // the page.
        ASSERT_TRUE(erp::test::eventually([this, page] { return stack->top() == page; }))
            << form->errorText().toStdString();
        waitLoaded(page);
        EXPECT_EQ(asked, QString::fromLatin1(c.question));
        const QList<FakeRequest> sent = server->requestsTo(actionPath);
        ASSERT_EQ(sent.size(), 1);
        EXPECT_EQ(sent[0].method, "POST");
        json expected = c.body;
        // Swaps the marker for the real date in a copy of the body. Other values stay as they are:
        // the amount typed as "80" must be sent as "80", not "80.00".
        for (auto &[key, value] : expected.items()) {
            if (value == "<today>")
                value = today;
        }
        EXPECT_EQ(sent[0].json(), expected);
        EXPECT_EQ(recordReads(QLatin1String(c.path) + QLatin1Char('/') + QString::number(id)), reads + 1);
        stack->back();
    }
}

// One follow-on button. A `filterKey` means a list opens, filtered by the record's id under that
// key; a null one means a form opens and `formValues` is checked instead.
struct OpenCase {
    const char *name;
    const char *path;
    json record;
    const char *button;
    const char *opened; // the module of the list or form opened
    json formValues;    // for a form: field texts expected; empty for a list
    const char *filterKey;
};

// Checks which page a follow-on button opens and what it hands over: one filter key for a list,
// several prefilled fields for a form.
TEST_F(ServerModuleRecordPageTest, FollowOnButtonsOpenTheRightListOrPrefilledForm)
{
    signInAs(QStringLiteral("MD"), QStringLiteral("All Branches"));
    const QList<OpenCase> cases = {
        {"supplier purchases", "suppliers", {{"name", "Ravi"}}, "Purchases", "purchases", json(), "supplier_id"},
        {"supplier payments", "suppliers", {{"name", "Ravi"}}, "Payments", "supplier-payments", json(), "supplier_id"},
        {"staff payroll", "staff", {{"staff_name", "Anbu"}}, "Payroll", "staff/payrolls", json(), "staff_id"},
        {"lead follow-ups",
         "developer/leads",
         {{"name", "Asha"}},
         "Follow-ups",
         "developer/followups",
         json(),
         "lead_id"},
        {"purchase payment",
         "purchases",
         {{"supplier_id", 3}, {"branch", "Main"}},
         "Supplier payment",
         "supplier-payments",
         {{"supplier_id", "3"}, {"purchase_bill_id", "<id>"}, {"branch", "Main"}},
         nullptr},
        {"lead conversion",
         "developer/leads",
         {{"name", "Asha"}, {"customer_id", 7}},
         "Convert to sale",
         "developer/sales",
         {{"lead_id", "<id>"}, {"customer_id", "7"}},
         nullptr},
    };
    for (const OpenCase &c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 id = modules.add(QString::fromLatin1(c.path), c.record);
        ServerModuleRecordPage *page = openDetail(c.path, id);
        clickAction(page, QString::fromLatin1(c.button));
        if (c.filterKey) {
            auto *list = qobject_cast<ServerModuleListPage *>(stack->top());
            ASSERT_NE(list, nullptr);
            ServerModuleFixture::waitLoaded(list);
            EXPECT_EQ(child<QLabel>(list, "page-title")->text(), module(c.opened).title);
            // Takes the last query because the fake server keeps the requests of earlier cases as
            // well.
            EXPECT_EQ(listQueries(c.opened).last().queryItemValue(QString::fromLatin1(c.filterKey)),
                      QString::number(id));
        } else {
            auto *form = qobject_cast<ServerModuleForm *>(stack->top());
            ASSERT_NE(form, nullptr);
            EXPECT_EQ(child<QLabel>(form, "page-title")->text(), module(c.opened).title);
            for (const auto &[key, value] : c.formValues.items()) {
                // "<id>" stands for the opened record's id. The other values must be strings,
                // since get throws on any other type; the supplier 3 of the record is therefore
                // expected as "3".
                const QString expected =
                    value == "<id>" ? QString::number(id) : QString::fromStdString(value.get<std::string>());
                EXPECT_EQ(form->fieldText(QString::fromStdString(key)), expected) << key;
            }
        }
        // Two steps back: the first leaves the list or form, the second the record page.
        stack->back();
        stack->back();
    }
}

} // namespace
} // namespace erp::test
