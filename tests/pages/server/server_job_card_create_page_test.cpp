/*
 * Drives the form that creates a job card on the company server, from its opening values to the
 * request it sends and the page that follows. A test opens the form above a plain widget, picks a
 * customer through the real picker page, types into fields found by object name and presses save.
 * The fake server records the posts and can be given one canned answer beforehand, which is how
 * refusals and uncertain results are produced. A clear refusal must leave the form editable, an
 * uncertain result must lock it, and a success must replace it with the next page.
 */
#include "pages/server/selected_record_tile.h"
#include "pages/server/server_job_card_create_page.h"
#include "pages/server/server_page_factory.h"
#include "pages/server/server_record_picker_page.h"
#include "support/event_wait.h"

#include "server_job_card_fixture.h"
#include "utils/json_writer.h"

#include <QListView>
#include <QPlainTextEdit>

namespace erp::test {
namespace {

using json = nlohmann::ordered_json;

// Adds the steps of a user to the job card fixture: open the form, pick a customer, save. The
// helpers work on the page at the top of the shared stack, so a test that loops over cases empties
// the stack before it opens the next form.
class ServerJobCardCreatePageTest : public ServerJobCardFixture {
protected:
    ServerJobCardCreatePage *openEntry(const OstrelServerSession &as)
    {
        // The plain widget stands in for the page that opened the form. With the form above it the
        // stack has depth 2, which later checks rely on.
        stack->replaceAll(new QWidget); // the list
        auto *page = new ServerJobCardCreatePage(*config, as, std::nullopt, clock());
        // The callback runs when the entry page leaves the stack. Its result is ignored; what
        // counts is that the opener is told.
        stack->push(page, [this](const std::optional<QVariant> &) { ++closedEntries; });
        stack->show();
        // The window must really be on screen, as the tests send mouse clicks and ask isVisible,
        // which is false for a child of a hidden window.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(stack.get()));
        return page;
    }
    ServerJobCardCreatePage *openEntry() { return openEntry(session); }

    // Chooses the first customer of the server picker, as a user does.
    void pickCustomer(ServerJobCardCreatePage *page)
    {
        QTest::mouseClick(child<SelectedRecordTile>(page, "selected-record-tile"), Qt::LeftButton);
        auto *picker = qobject_cast<ServerRecordPickerPage *>(stack->top());
        // The ASSERT lines in this helper end the helper, not the test that called it. They are
        // also why it returns void.
        ASSERT_NE(picker, nullptr);
        // Runs queued events before the first poll, so a load started from the event loop has a
        // chance to begin and is not taken for a finished one.
        QCoreApplication::processEvents();
        ASSERT_TRUE(erp::test::eventually([picker] { return !picker->isLoading(); }));
        auto *rows = child<QListView>(picker, "picker-list");
        ASSERT_GT(rows->model()->rowCount(), 0);
        // Item views take mouse events on their viewport, and visualRect answers in viewport
        // coordinates, so the click goes there and not to the list itself.
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, Qt::NoModifier,
                          rows->visualRect(rows->model()->index(0, 0)).center());
        // The form has to be on top again before the caller types into it.
        ASSERT_TRUE(erp::test::eventually([this, page] { return stack->top() == page; }));
    }

    static QLineEdit *field(QWidget *page, const char *name) { return child<QLineEdit>(page, name); }
    static QString error(QWidget *page) { return child<QLabel>(page, "job-card-error")->text(); }

    // Presses create and waits until the page is idle again or gone.
    void save(ServerJobCardCreatePage *page)
    {
        // A successful create replaces the page and may delete it during the wait. The QPointer
        // then turns null, where a plain pointer would dangle.
        QPointer<ServerJobCardCreatePage> watched(page);
        click(child<QPushButton>(page, "job-card-save"));
        EXPECT_TRUE(erp::test::eventually([watched] { return !watched || !watched->isSaving(); }));
        // Lets events queued by the end of the save run before the caller looks at the page or the
        // stack.
        QCoreApplication::processEvents();
    }

    // Holds the creates of the whole test, not of one case. Loops that do send therefore note the
    // size before saving and expect one more.
    QList<FakeRequest> creates() const { return posts(QStringLiteral("api/v1/job-cards")); }

    // Counts how often the opener was told that the entry page closed. Tests that check it in a
    // loop set it back to 0 after each case.
    int closedEntries = 0;
};

TEST_F(ServerJobCardCreatePageTest, OpensWithBranchDeliveryDateAndDefaults)
{
    // A scope of all branches, whatever its case and surrounding blanks, names no branch to pay
    // into, so the field starts empty. A single branch is filled in as it stands.
    const struct {
        const char *scope;
        const char *branch;
    } cases[] = {{"All Branches", ""}, {"Head Office", "Head Office"}, {" ALL BRANCHES ", ""}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.scope);
        // A copy, so the changed scope does not reach the session used after the loop.
        OstrelServerSession as = session;
        as.user.branchScope = QString::fromUtf8(c.scope);
        ServerJobCardCreatePage *page = openEntry(as);
        EXPECT_EQ(field(page, "job-card-branch")->text(), QString::fromUtf8(c.branch));
        // The fixture's clock stands at 30-03-2026 22:15, and three days later is 02-04-2026. The
        // time field does not follow the clock: it shows 18:00, not 22:15.
        EXPECT_EQ(field(page, "job-card-delivery-date")->text(), QStringLiteral("02-04-2026")) << "72 hours on";
        EXPECT_EQ(field(page, "job-card-delivery-time")->text(), QStringLiteral("18:00"));
        EXPECT_EQ(field(page, "job-card-estimate")->text(), QStringLiteral("0"));
        EXPECT_EQ(field(page, "job-card-advance")->text(), QStringLiteral("0"));
        EXPECT_EQ(child<QComboBox>(page, "job-card-category")->currentText(), QStringLiteral("CCTV"));
        EXPECT_EQ(child<QComboBox>(page, "job-card-type")->currentText(), QStringLiteral("Service / Repair"));
        EXPECT_EQ(child<QComboBox>(page, "job-card-advance-mode")->currentText(), QStringLiteral("Cash"));
        EXPECT_EQ(child<SelectedRecordTile>(page, "selected-record-tile")->subtitle(),
                  QStringLiteral("Select server customer"));
        EXPECT_EQ(child<QPushButton>(page, "job-card-save")->text(), QStringLiteral("Create Job Card on server"));
        // This button is for a form locked by an uncertain save, so a new form hides it.
        EXPECT_FALSE(child<QPushButton>(page, "job-card-back-check")->isVisible());
        stack->replaceAll(new QWidget);
    }
    // The hub below level 7 opens the same page directly.
    QWidget *fromHub = ServerPageFactory::jobCardEntry(*config, session);
    EXPECT_EQ(fromHub->objectName(), QStringLiteral("job-card-entry"));
    EXPECT_NE(qobject_cast<ServerJobCardCreatePage *>(fromHub), nullptr);
    // The page was never put on the stack, so the test deletes it itself.
    delete fromHub;
}

TEST_F(ServerJobCardCreatePageTest, RefusesAnIncompleteFormAndBadAmountsWithoutSending)
{
    // Gives the picker a row to click; without a customer pickCustomer would fail.
    customer("Ravi Stores");
    const QString missing = QStringLiteral("Select customer and enter branch, product/project and delivery date/time.");
    const QString amounts = QStringLiteral("Estimate/advance amounts are invalid.");
    // One thing is wrong in each row, so the message shows which check refused. An advance of
    // 100.02 on an estimate of 100 is too much, while the next test lets 100.01 pass: one paisa
    // over is tolerated, two are not. An emptied amount is refused and not read as 0.
    const struct {
        const char *name;
        bool pick;
        const char *time;
        const char *estimate;
        const char *advance;
        QString refusal;
    } cases[] = {
        {"no customer, every text filled", false, "18:00", "100", "0", missing},
        {"a delivery time of blanks", true, "   ", "100", "0", missing},
        {"advance two paise over", true, "18:00", "100", "100.02", amounts},
        {"empty advance", true, "18:00", "100", "", amounts},
        {"negative advance", true, "18:00", "100", "-1", amounts},
        {"empty estimate", true, "18:00", "", "0", amounts},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ServerJobCardCreatePage *page = openEntry();
        if (c.pick)
            pickCustomer(page);
        type(field(page, "job-card-product"), QStringLiteral("DVR"));
        type(field(page, "job-card-serial"), QStringLiteral("SN1"));
        type(field(page, "job-card-technician"), QStringLiteral("Arun"));
        type(field(page, "job-card-delivery-time"), QString::fromLatin1(c.time));
        type(field(page, "job-card-estimate"), QString::fromLatin1(c.estimate));
        type(field(page, "job-card-advance"), QString::fromLatin1(c.advance));
        save(page);
        EXPECT_EQ(error(page), c.refusal);
        EXPECT_TRUE(child<QLabel>(page, "job-card-error")->isVisible());
        // Looks at all cases so far. Nothing in this test may reach the server, so no count from
        // before the save is needed.
        EXPECT_TRUE(creates().isEmpty());
        EXPECT_EQ(stack->top(), page);
        EXPECT_TRUE(field(page, "job-card-product")->isEnabled()) << "a refusal leaves the form editable";
        stack->replaceAll(new QWidget);
    }
}

TEST_F(ServerJobCardCreatePageTest, SendsTheTwentyFiveKeysAndGivesWayToPartsAndLabour)
{
    // The balance is estimate less advance, but not below zero: 100 - 100.01 would be -0.01 and is
    // sent as 0.0, while 1500.5 - 500 gives 1000.5. An estimate and advance of 0 are valid.
    const struct {
        const char *name;
        const char *estimate;
        const char *advance;
        double balance;
    } cases[] = {
        {"an advance a paisa over the estimate", "100", "100.01", 0.0},
        {"nothing owed", "0", "0", 0.0},
        {"part paid", "1500.5", "500", 1000.5},
    };
    const qint64 ravi = customer("Ravi Stores");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ServerJobCardCreatePage *page = openEntry();
        pickCustomer(page);
        // The choices here differ from the opening values CCTV, Service / Repair and Cash, so a
        // body built from the defaults would fail.
        choose(child<QComboBox>(page, "job-card-category"), QStringLiteral("Computer & Laptop"));
        choose(child<QComboBox>(page, "job-card-type"), QStringLiteral("Installation"));
        // The blanks around the typed texts are there to show that the form trims them before
        // sending.
        type(field(page, "job-card-product"), QStringLiteral("  Dell laptop "));
        type(field(page, "job-card-serial"), QStringLiteral(" SN-9 "));
        QTest::keyClicks(child<QPlainTextEdit>(page, "job-card-complaint"), QStringLiteral(" No display "));
        type(field(page, "job-card-estimate"), QString::fromLatin1(c.estimate));
        type(field(page, "job-card-advance"), QString::fromLatin1(c.advance));
        choose(child<QComboBox>(page, "job-card-advance-mode"), QStringLiteral("UPI"));
        type(field(page, "job-card-delivery-date"), QStringLiteral(" tomorrow "));
        type(field(page, "job-card-delivery-time"), QStringLiteral(" 5 pm "));
        type(field(page, "job-card-technician"), QStringLiteral(" Arun "));
        QTest::keyClicks(child<QPlainTextEdit>(page, "job-card-accessories"), QStringLiteral("charger"));
        QTest::keyClicks(child<QPlainTextEdit>(page, "job-card-notes"), QStringLiteral(" urgent"));
        const qsizetype before = creates().size();
        save(page);
        // An ASSERT, because the next line takes the last create and would otherwise read that of
        // an earlier case, or none at all.
        ASSERT_EQ(creates().size(), before + 1);
        const json body = creates().last().json();
        // ordered_json keeps the keys in the order of the body, so this comparison covers their
        // order as well as their names. A new, missing or moved key fails here.
        std::vector<std::string> keys;
        for (const auto &[key, value] : body.items())
            keys.push_back(key);
        EXPECT_EQ(keys,
                  (std::vector<std::string>{"customer_id",        "service_category",     "job_type",
                                            "product_or_project", "serial_number",        "complaint",
                                            "estimate_amount",    "estimate_date",        "advance_amount",
                                            "balance_amount",     "advance_payment_mode", "advance_payment_reference",
                                            "delivery_date",      "delivery_time",        "actual_delivery_date",
                                            "job_status",         "warranty_status",      "service_location",
                                            "technician",         "accessories",          "notes",
                                            "created_at",         "updated_at",           "payment_branch",
                                            "quotation_items"}));
        EXPECT_EQ(body["customer_id"], json(ravi));
        EXPECT_EQ(body["service_category"], json("Computer & Laptop"));
        EXPECT_EQ(body["job_type"], json("Installation"));
        EXPECT_EQ(body["product_or_project"], json("Dell laptop"));
        EXPECT_EQ(body["serial_number"], json("SN-9"));
        EXPECT_EQ(body["complaint"], json("No display"));
        EXPECT_EQ(body["balance_amount"], json(c.balance));
        EXPECT_EQ(body["advance_payment_mode"], json("UPI"));
        // The delivery date and time are free text for the form: "tomorrow" and "5 pm" pass the
        // check because they are not empty.
        EXPECT_EQ(body["delivery_date"], json("tomorrow")) << "sent as typed, trimmed";
        EXPECT_EQ(body["delivery_time"], json("5 pm"));
        EXPECT_EQ(body["job_status"], json("New / Received"));
        EXPECT_EQ(body["warranty_status"], json("Not Checked"));
        EXPECT_EQ(body["service_location"], json("Workshop Service"));
        EXPECT_EQ(body["technician"], json("Arun"));
        EXPECT_EQ(body["accessories"], json("charger"));
        EXPECT_EQ(body["notes"], json("urgent"));
        // The estimate date and both time stamps come from the same fixed clock, once as
        // day-month-year and once in ISO form with milliseconds.
        EXPECT_EQ(body["estimate_date"], json("30-03-2026"));
        EXPECT_EQ(body["created_at"], json("2026-03-30T22:15:30.123"));
        EXPECT_EQ(body["updated_at"], body["created_at"]);
        // Comes from the branch field, which this test leaves as the session filled it.
        EXPECT_EQ(body["payment_branch"], json("Head Office"));
        EXPECT_EQ(body["quotation_items"], json::array());
        EXPECT_EQ(body["advance_payment_reference"], json(""));
        EXPECT_EQ(body["actual_delivery_date"], json(""));

        // The next page takes over after the answer has been handled, so the test waits for it by
        // name before reading its title.
        ASSERT_TRUE(
            erp::test::eventually([this] { return stack->top()->objectName() == QLatin1String("job-card-entries"); }));
        // The number is given out by the fake server, so it is read from the card stored there and
        // not written into the test.
        const QString number = QString::fromStdString(jobCards.cards().last()["job_card_number"].get<std::string>());
        EXPECT_EQ(child<QLabel>(stack->top(), "page-title")->text(), QStringLiteral("Job Card ") + number);
        EXPECT_EQ(closedEntries, 1) << "the opener hears that the entry page gave way";
        // Depth 2 shows that the new page took the place of the form. Pushed on top of it, the
        // depth would be 3 and going back would lead to a form already sent.
        EXPECT_EQ(stack->depth(), 2);
        closedEntries = 0;
        stack->replaceAll(new QWidget);
    }
}

TEST_F(ServerJobCardCreatePageTest, AnUncertainCreateLocksTheFormAfterOnePost)
{
    customer("Ravi Stores");
    // In these cases the server may have stored the card although the form cannot tell: no answer,
    // a 5xx status, or a 201 whose body holds no job card. Sending again could create the card
    // twice, hence the lock.
    const struct {
        const char *name;
        FakeAnswer answer;
        QString message;
    } cases[] = {
        {"no answer in time", FakeAnswer::noAnswer(),
         QStringLiteral(
             "Save result could not be confirmed. Check the tunnel and server records before saving again.")},
        {"server fault", FakeAnswer::detail(500, "boom"),
         QStringLiteral("Server job card request failed with HTTP 500. Save outcome is uncertain. Check server records "
                        "before resubmitting.")},
        {"created without a job card", FakeAnswer::json(201, json{{"ok", true}}),
         QStringLiteral("Job Card save result could not be confirmed. Do not resubmit until server records are "
                        "checked.")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The canned answer serves one request, so each case sets its own before the form is
        // saved.
        server->answerOnce("POST", QStringLiteral("api/v1/job-cards"), c.answer);
        ServerJobCardCreatePage *page = openEntry();
        pickCustomer(page);
        type(field(page, "job-card-product"), QStringLiteral("DVR"));
        const qsizetype before = creates().size();
        save(page);
        EXPECT_EQ(error(page), c.message);
        EXPECT_TRUE(page->isLocked());
        auto *button = child<QPushButton>(page, "job-card-save");
        EXPECT_FALSE(button->isEnabled());
        for (const char *name : {"job-card-product", "job-card-branch", "job-card-estimate", "job-card-delivery-date"})
            EXPECT_FALSE(field(page, name)->isEnabled()) << name;
        EXPECT_FALSE(child<QComboBox>(page, "job-card-category")->isEnabled());
        EXPECT_FALSE(child<SelectedRecordTile>(page, "selected-record-tile")->isEnabled());
        auto *back = child<QPushButton>(page, "job-card-back-check");
        EXPECT_TRUE(back->isVisible());
        EXPECT_EQ(back->text(), QStringLiteral("Back — check server records"));
        // Calls the save directly because the button is disabled and would swallow a click. This
        // shows that the lock is checked in the save itself, not just on the button.
        page->_save(); // a second press cannot reach the server
        // Gives a post that was started after all the time to reach the server before the count
        // below.
        ASSERT_TRUE(drainEvents());
        EXPECT_FALSE(page->isSaving());
        EXPECT_EQ(creates().size(), before + 1);
        // The canned answers took the place of the fake's own handling, so it stored no card.
        EXPECT_TRUE(jobCards.cards().isEmpty());

        click(back);
        // Back removes the form and leaves the plain widget below it.
        EXPECT_EQ(stack->depth(), 1);
        EXPECT_EQ(closedEntries, 1) << "the list hears of it and reloads";
        closedEntries = 0;
        stack->replaceAll(new QWidget);
    }
}

TEST_F(ServerJobCardCreatePageTest, ARefusalByTheServerKeepsTheFormEditable)
{
    customer("Ravi Stores");
    // The server has clearly refused here, so trying again is harmless. The message depends on the
    // status: a 422 item is shown as the last part of its location and its text, a 409 detail is
    // shown as it came, and a 403 gets the form's own wording in place of "no".
    const struct {
        const char *name;
        FakeAnswer answer;
        QString message;
    } cases[] = {
        {"validation items",
         FakeAnswer::detail(
             422, json::array({json{{"loc", json::array({"body", "payment_branch"})}, {"msg", "Unknown branch"}}})),
         QStringLiteral("payment_branch: Unknown branch")},
        {"not allowed", FakeAnswer::detail(403, "no"),
         QStringLiteral("This ERP user is not allowed to save server job card.")},
        {"conflict", FakeAnswer::detail(409, "Customer is blocked"), QStringLiteral("Customer is blocked")},
    };
    // One form goes through all refusals, so a lock or disabled field left by one case would stop
    // the next.
    ServerJobCardCreatePage *page = openEntry();
    pickCustomer(page);
    type(field(page, "job-card-product"), QStringLiteral("DVR"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        server->answerOnce("POST", QStringLiteral("api/v1/job-cards"), c.answer);
        save(page);
        EXPECT_EQ(error(page), c.message);
        EXPECT_FALSE(page->isLocked());
        EXPECT_TRUE(child<QPushButton>(page, "job-card-save")->isEnabled());
        EXPECT_TRUE(field(page, "job-card-branch")->isEnabled());
        EXPECT_EQ(field(page, "job-card-product")->text(), QStringLiteral("DVR")) << "what was typed stays";
        EXPECT_FALSE(child<QPushButton>(page, "job-card-back-check")->isVisible());
    }

    type(field(page, "job-card-branch"), QStringLiteral("Main"));
    save(page);
    // The three refused posts and the one that succeeds make four. The same form is used, so the
    // customer and product of the first attempt are still in it.
    EXPECT_EQ(creates().size(), static_cast<qsizetype>(std::size(cases)) + 1);
    ASSERT_EQ(jobCards.cards().size(), 1);
    EXPECT_EQ(jobCards.cards().first()["payment_branch"], json("Main"));
}

TEST_F(ServerJobCardCreatePageTest, ACardWithoutANumberGivesAnEmptyTitleSuffix)
{
    customer("Ravi Stores");
    // The answer holds a job card with an id but no number. That still counts as created: the next
    // page opens, and its title ends after the blank.
    server->answerOnce("POST", QStringLiteral("api/v1/job-cards"),
                       FakeAnswer::json(201, json{{"job_card", json{{"id", 5}}}}));
    ServerJobCardCreatePage *page = openEntry();
    pickCustomer(page);
    type(field(page, "job-card-product"), QStringLiteral("DVR"));
    // Clicks directly instead of using save, since the wait below is for the next page and not for
    // this one to become idle.
    click(child<QPushButton>(page, "job-card-save"));
    ASSERT_TRUE(erp::test::eventually(
        [this] { return stack->top() && stack->top()->objectName() == QLatin1String("job-card-entries"); }));
    EXPECT_EQ(child<QLabel>(stack->top(), "page-title")->text(), QStringLiteral("Job Card "));
}

TEST_F(ServerJobCardCreatePageTest, WhileSavingNothingCanBeChangedOrLeft)
{
    customer("Ravi Stores");
    // Without an answer the request stays out until it times out, which leaves time to look at the
    // form while it is saving.
    server->answerOnce("POST", QStringLiteral("api/v1/job-cards"), FakeAnswer::noAnswer());
    ServerJobCardCreatePage *page = openEntry();
    pickCustomer(page);
    type(field(page, "job-card-product"), QStringLiteral("DVR"));
    // The save helper would wait until the form is idle again, and the busy state checked below
    // would be over.
    click(child<QPushButton>(page, "job-card-save"));
    EXPECT_TRUE(page->isSaving());
    EXPECT_EQ(child<QPushButton>(page, "job-card-save")->text(), QStringLiteral("Saving…"));
    EXPECT_FALSE(child<QPushButton>(page, "job-card-save")->isEnabled());
    EXPECT_FALSE(field(page, "job-card-product")->isEnabled());
    EXPECT_FALSE(child<QPlainTextEdit>(page, "job-card-notes")->isEnabled());
    EXPECT_FALSE(child<SelectedRecordTile>(page, "selected-record-tile")->isEnabled());
    // The stack asks the page before it goes back, and the page refuses while its result is still
    // unknown.
    EXPECT_FALSE(stack->back()) << "the page stays while its create is out";
    // A plain pointer will do here, because an unanswered create leaves the page on the stack.
    EXPECT_TRUE(erp::test::eventually([page] { return !page->isSaving(); }));
    EXPECT_EQ(creates().size(), 1);
}

} // namespace
} // namespace erp::test
