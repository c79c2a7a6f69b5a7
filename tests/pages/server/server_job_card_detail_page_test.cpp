/*
 * Drives the job card detail page through its real widgets against the fake company server, then
 * checks what the page shows and which requests reached that server. A typical test stores a card
 * with addCard, opens it, edits fields, presses save and reads the sent body back through
 * requests("PATCH", path(id)). The server and its stored cards are shared within a test, so table
 * tests either use a new card per case or compare request counts. An answer queued with answerOnce
 * replaces the server's normal reply a single time, so it has to be queued before the step that
 * sends the request. Whoever bypasses the save and open helpers must call waitIdle before checking
 * results.
 */
#include "pages/server/server_page_factory.h"

#include "server_job_card_detail_fixture.h"
#include "support/event_wait.h"

#include <QScrollArea>
#include <QScrollBar>

namespace erp::test {
namespace {

using json = nlohmann::ordered_json;

class ServerJobCardDetailPageTest : public ServerJobCardDetailFixture {};

TEST_F(ServerJobCardDetailPageTest, ShowsTheCardAsTheServerHoldsIt)
{
    // The default card stores "Card Branch" as its payment branch, so the "Head Office" expected
    // below can't come from the card by accident.
    const qint64 id = addCard();
    open(id);
    EXPECT_EQ(child<QLabel>(page, "page-title")->text(), QStringLiteral("JC-0042"));
    EXPECT_EQ(label("job-card-customer-name"), QStringLiteral("Ravi Stores"));
    // The form starts right under the title, the waiting indicator gone.
    EXPECT_FALSE(child<QWidget>(page, "load-state-loading")->isVisible());
    // mapTo reads the current geometry, so the position means something only once the layout has
    // settled.
    ASSERT_TRUE(layoutSettled(child<QWidget>(page, "job-card-customer")));
    EXPECT_LT(child<QWidget>(page, "job-card-customer")->mapTo(page, QPoint()).y(), 120);
    EXPECT_EQ(label("job-card-customer-line"), QStringLiteral("9876543210 • CCTV"));
    EXPECT_EQ(label("job-card-product-line"), QStringLiteral("4 camera kit"));
    EXPECT_EQ(label("job-card-advance-caption"), QStringLiteral("Advance (Estimate ₹1000.00)"));
    // The field and the caption format amounts differently: the stored integer 500 becomes "500.0"
    // in the input, while the estimate 1000 is drawn as "₹1000.00".
    EXPECT_EQ(edit("job-card-advance")->text(), QStringLiteral("500.0"));
    EXPECT_EQ(edit("job-card-payment-mode")->text(), QStringLiteral("UPI"));
    EXPECT_EQ(edit("job-card-advance-reference")->text(), QStringLiteral("UTR-1"));
    EXPECT_EQ(edit("job-card-technician")->text(), QStringLiteral("Mani"));
    EXPECT_EQ(child<QPlainTextEdit>(page, "job-card-notes")->toPlainText(), QStringLiteral("Check cable"));
    // The branch comes from the signed-in user's scope, not from the card.
    EXPECT_EQ(edit("job-card-payment-branch")->text(), QStringLiteral("Head Office"));
    EXPECT_TRUE(page->errorText().isEmpty());
}

TEST_F(ServerJobCardDetailPageTest, OffersTheFourStatusesAndTheCardsOwnUntilAnotherIsChosen)
{
    // Covers the ways a stored status maps to the box and back. "New / Received" is not one of the
    // four fixed entries, so it is appended as a fifth and sent unchanged. "Delivered" is shown as
    // "Delivery / Done" but goes back as "Delivered". "  Completed " matches after trimming. An
    // empty or missing status falls back to "Work in Process", and that fallback is really sent on
    // save.
    const struct {
        json stored;
        const char *shown;
        QStringList offered;
        const char *sent;
    } cases[] = {
        {"New / Received", "New / Received",
         texts({"Work in Process", "Waiting", "Completed", "Delivery / Done", "New / Received"}), "New / Received"},
        {"Waiting", "Waiting", texts({"Work in Process", "Waiting", "Completed", "Delivery / Done"}), "Waiting"},
        {"Delivered", "Delivery / Done", texts({"Work in Process", "Waiting", "Completed", "Delivery / Done"}),
         "Delivered"},
        {"  Completed ", "Completed", texts({"Work in Process", "Waiting", "Completed", "Delivery / Done"}),
         "Completed"},
        {"", "Work in Process", texts({"Work in Process", "Waiting", "Completed", "Delivery / Done"}),
         "Work in Process"},
        {json(), "Work in Process", texts({"Work in Process", "Waiting", "Completed", "Delivery / Done"}),
         "Work in Process"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored.dump());
        json fields = {{"job_status", c.stored}};
        const qint64 id = addCard(fields);
        // Makes sure the null case stores a card without the key, which keeps "missing" a
        // different case from the empty string.
        ASSERT_EQ(jobCards.card(id).contains("job_status"), !c.stored.is_null());
        open(id);
        EXPECT_EQ(statuses(), c.offered);
        EXPECT_EQ(child<QComboBox>(page, "job-card-status")->currentText(), QString::fromUtf8(c.shown));
        // Nothing is chosen before saving, so the status sent is the one the page derived from the
        // stored value.
        save();
        const QList<FakeRequest> sent = requests("PATCH", path(id));
        // Every case has its own card and so its own path, which is why the count starts from zero
        // each time.
        ASSERT_EQ(sent.size(), 1);
        EXPECT_EQ(sent.first().json()["job_status"], c.sent);
        stack->back();
    }
}

TEST_F(ServerJobCardDetailPageTest, ChoosingAFixedStatusDropsTheCardsOwnUntilTheNextLoad)
{
    // A status outside the fixed four is needed here; with "Waiting" the box would hold four
    // entries before and after the choice.
    const qint64 id = addCard({{"job_status", "New / Received"}});
    server->answerOnce("PATCH", path(id), FakeAnswer::detail(409, "Status change not allowed"));
    open(id);
    // Choosing a fixed entry shrinks the box from five entries to four, so the card's own status
    // can't be picked again until a load brings it back.
    choose(child<QComboBox>(page, "job-card-status"), QStringLiteral("Completed"));
    EXPECT_EQ(statuses(), texts({"Work in Process", "Waiting", "Completed", "Delivery / Done"}));
    EXPECT_EQ(page->chosenStatus(), QStringLiteral("Completed"));
    // Choosing sends nothing; the save does, and the refusal keeps the choice.
    EXPECT_TRUE(requests("PATCH", path(id)).isEmpty());
    save();
    ASSERT_EQ(requests("PATCH", path(id)).size(), 1);
    EXPECT_EQ(requests("PATCH", path(id)).first().json()["job_status"], "Completed");
    EXPECT_EQ(page->errorText(), QStringLiteral("Status change not allowed"));
    // The refused save triggers no reload, so the fifth entry has not returned yet.
    EXPECT_EQ(statuses().size(), 4);
    // The queued 409 took the place of the real update, so the stored card still says "New /
    // Received" and the refresh restores both the fifth entry and the selection.
    refresh();
    waitIdle();
    EXPECT_EQ(statuses().last(), QStringLiteral("New / Received"));
    EXPECT_EQ(child<QComboBox>(page, "job-card-status")->currentText(), QStringLiteral("New / Received"));
}

TEST_F(ServerJobCardDetailPageTest, TheAdvanceMayNotExceedTheEstimateByMoreThanAPaisa)
{
    const qint64 id = addCard();
    open(id);
    // With an estimate of 1000 the limit is 1000.01: that value is sent and 1000.02 is refused.
    // Zero is allowed, while negative, blank and non-numeric texts are refused. " 250.555 " is
    // trimmed and rounded to two decimals, giving 250.56.
    const struct {
        const char *typed;
        json sent; // null: refused, nothing sent
    } cases[] = {
        {"1000.01", 1000.01}, {"1000.02", json()}, {"", json()},          {"   ", json()},  {"-0.01", json()},
        {"abc", json()},      {"0", 0.0},          {" 250.555 ", 250.56}, {"1000", 1000.0},
    };
    auto *scroll = child<QScrollArea>(page, "job-card-scroll");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        // Pressed with the page scrolled down.
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        // One card serves all cases and its requests pile up, so each case compares with the count
        // taken just before its own save.
        const qsizetype before = requests("PATCH", path(id)).size();
        type(edit("job-card-advance"), QString::fromUtf8(c.typed));
        save();
        const QList<FakeRequest> sent = requests("PATCH", path(id));
        if (c.sent.is_null()) {
            // The check runs in the page, before any request; the count must not move for a
            // refused amount.
            EXPECT_EQ(sent.size(), before);
            EXPECT_EQ(page->errorText(), QStringLiteral("Advance amount is invalid."));
            // The message above the form is brought into view.
            auto *error = child<QLabel>(page, "job-card-error");
            // visibleRegion leaves out what the scroll area clips, so equal heights mean the whole
            // label is in view and not just its edge. It is polled because scrolling and layout
            // may finish after the save returns.
            EXPECT_TRUE(erp::test::eventually(
                [&] { return error->visibleRegion().boundingRect().height() == error->height(); }));
            // The typed text stays for the user to correct.
            EXPECT_EQ(edit("job-card-advance")->text(), QString::fromUtf8(c.typed));
        } else {
            // Accepted cases follow refused ones on the same page, so the empty error text below
            // also shows that a good save clears the earlier message.
            ASSERT_EQ(sent.size(), before + 1);
            EXPECT_EQ(sent.last().json()["advance_amount"], c.sent);
            EXPECT_TRUE(page->errorText().isEmpty());
        }
    }
}

TEST_F(ServerJobCardDetailPageTest, TheUpdateCarriesItsEightKeysInOrder)
{
    // A null field makes addCard remove the key, so this card has no payment mode at all.
    const qint64 id = addCard({{"advance_payment_mode", json()}});
    open(id);
    // A card without a payment mode shows "Cash".
    EXPECT_EQ(edit("job-card-payment-mode")->text(), QStringLiteral("Cash"));
    // Clearing the mode does not send an empty one: the body below still carries "Cash".
    type(edit("job-card-payment-mode"), QString());
    type(edit("job-card-advance-reference"), QStringLiteral("  REF-9 "));
    type(edit("job-card-payment-branch"), QStringLiteral(" Annex "));
    type(edit("job-card-technician"), QStringLiteral(" Selvi "));
    // The notes field is a QPlainTextEdit, so it is filled by key presses. Selecting everything
    // first makes them replace "Check cable" instead of adding to it.
    auto *notes = child<QPlainTextEdit>(page, "job-card-notes");
    notes->setFocus();
    notes->selectAll();
    QTest::keyClicks(notes, QStringLiteral("  New HDD fitted  "));
    save();
    const QList<FakeRequest> sent = requests("PATCH", path(id));
    ASSERT_EQ(sent.size(), 1);
    // The raw body is compared as text, which also pins the order of the keys: ordered_json keeps
    // insertion order, so a reordered body fails even with equal values. Reference, branch,
    // technician and notes arrive trimmed, the untouched advance of 500 goes out as 500.0, and
    // updated_at comes from the clock handed to the page in open.
    EXPECT_EQ(sent.first().body.toStdString(), json({{"advance_amount", 500.0},
                                                     {"advance_payment_mode", "Cash"},
                                                     {"advance_payment_reference", "REF-9"},
                                                     {"payment_branch", "Annex"},
                                                     {"job_status", "Waiting"},
                                                     {"technician", "Selvi"},
                                                     {"notes", "New HDD fitted"},
                                                     {"updated_at", "2026-03-30T22:15:30.123"}})
                                                   .dump());
    // The update carries no idempotency key; it sets fields to given values, so sending it twice
    // leaves the same values.
    EXPECT_FALSE(sent.first().hasHeader("Idempotency-Key"));
}

TEST_F(ServerJobCardDetailPageTest, ABranchScopeOfAllBranchesLeavesThePaymentBranchEmpty)
{
    // The match with "all branches" ignores case, and a scope of blanks counts as no branch
    // either.
    for (const char *scope : {"all branches", "ALL Branches", "  "}) {
        SCOPED_TRACE(scope);
        // The page receives the session in its constructor, so the new sign-in has to happen
        // before open.
        session = signIn(7, QStringLiteral("MANAGER"), QString::fromUtf8(scope));
        const qint64 id = addCard();
        open(id);
        EXPECT_EQ(edit("job-card-payment-branch")->text(), QString());
        save();
        ASSERT_EQ(requests("PATCH", path(id)).size(), 1);
        // An empty branch is sent as an empty string; the key is not left out of the body.
        EXPECT_EQ(requests("PATCH", path(id)).first().json()["payment_branch"], "");
        stack->back();
    }
}

TEST_F(ServerJobCardDetailPageTest, ListsPartsLabourAndTheNewestStatusChangeFirst)
{
    const qint64 id = addCard();
    jobCards.addPart(id, {{"id", 1}, {"product_name", "Dome camera"}, {"quantity", 2}, {"amount", 1700.5}});
    // Quantity and amount may arrive as strings: "8" and "96" must be drawn like numbers, as "Qty
    // 8" and "₹96.00".
    jobCards.addPart(id, {{"id", 2}, {"product_name", "BNC connector"}, {"quantity", "8"}, {"amount", "96"}});
    // Labour lines use other keys than parts: the title comes from description and the amount from
    // total.
    jobCards.addLabour(id, {{"id", 3}, {"description", "Wiring"}, {"quantity", 1}, {"total", 450}});
    // The changes are added oldest first, so the expected rows below are in the reverse order of
    // these calls.
    jobCards.addHistory(id, {{"old_status", "New / Received"},
                             {"new_status", "Work in Process"},
                             {"changed_at", "2026-03-01 10:00"},
                             {"changed_by", "ravi"}});
    jobCards.addHistory(id, {{"old_status", "Work in Process"},
                             {"new_status", "Waiting"},
                             {"changed_at", "2026-03-02 11:30"},
                             {"changed_by", "mani"}});
    jobCards.addHistory(id, {{"old_status", "Waiting"},
                             {"new_status", "Completed"},
                             {"changed_at", "2026-03-03 18:05"},
                             {"changed_by", "selvi"}});
    open(id);
    EXPECT_EQ(label("job-card-parts-heading"), QStringLiteral("Parts (2)"));
    EXPECT_EQ(rows("job-card-parts"), texts({"Dome camera | Qty 2 | ₹1700.50", "BNC connector | Qty 8 | ₹96.00"}));
    EXPECT_EQ(label("job-card-labour-heading"), QStringLiteral("Labour (1)"));
    EXPECT_EQ(rows("job-card-labour"), texts({"Wiring | Qty 1 | ₹450.00"}));
    EXPECT_EQ(label("job-card-history-heading"), QStringLiteral("Status History (3)"));
    EXPECT_EQ(rows("job-card-history"), texts({"Waiting → Completed | 2026-03-03 18:05 • selvi",
                                               "Work in Process → Waiting | 2026-03-02 11:30 • mani",
                                               "New / Received → Work in Process | 2026-03-01 10:00 • ravi"}));
    // Each list shows all its lines without a scroll bar of its own, and a
    // reload replaces them in place.
    for (const char *name : {"job-card-parts", "job-card-labour", "job-card-history"}) {
        auto *view = child<QListView>(page, name);
        EXPECT_TRUE(view->isVisible()) << name;
        // Row rectangles are read from the view's layout, so they are compared only after it has
        // settled.
        ASSERT_TRUE(layoutSettled(view)) << name;
        const QModelIndex last = view->model()->index(view->model()->rowCount() - 1, 0);
        // visualRect is in viewport coordinates, so a last row ending within the viewport height
        // means the rows fit without scrolling. The height check after it keeps an empty
        // rectangle, for a row not laid out, from passing.
        EXPECT_LE(view->visualRect(last).bottom(), view->viewport()->height()) << name;
        EXPECT_GT(view->visualRect(last).height(), 0) << name;
    }
    // Attached after the first load, the tester follows the model through the refresh below and
    // reports inconsistent row signals as warnings. It watches this one model object, so it covers
    // the reload only as long as the page updates the model rather than swapping it.
    QAbstractItemModelTester tester(child<QListView>(page, "job-card-history")->model(),
                                    QAbstractItemModelTester::FailureReportingMode::Warning);
    jobCards.addHistory(id, {{"old_status", "Completed"},
                             {"new_status", "Delivered"},
                             {"changed_at", "2026-03-04 09:00"},
                             {"changed_by", "ravi"}});
    refresh();
    waitIdle();
    EXPECT_EQ(rows("job-card-history").first(), QStringLiteral("Completed → Delivered | 2026-03-04 09:00 • ravi"));
    EXPECT_EQ(rows("job-card-history").size(), 4);
}

TEST_F(ServerJobCardDetailPageTest, ListsThatAreNotListsShowNothing)
{
    const qint64 id = addCard();
    const json card = jobCards.card(id);
    // Covers an object, a string, null and an empty array in place of a list, and then an array
    // with mixed elements. In the last one just the object counts as a part, so "Parts (1)" has a
    // single row; the labour array holds an empty array, which is no line either.
    const struct {
        json parts;
        json labour;
        const char *partsHeading;
        QStringList partRows;
    } cases[] = {
        {json::object({{"product_name", "Lens"}}), json("none"), "Parts (0)", {}},
        {json(), json::array(), "Parts (0)", {}},
        {json::array({json("Lens"), json{{"product_name", "Lens"}, {"quantity", 1}, {"amount", 10}}, json(5)}),
         json::array({json::array()}), "Parts (1)", texts({"Lens | Qty 1 | ₹10.00"})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.parts.dump());
        // The reply is built by hand around the real stored card, so the card itself loads
        // normally and just the lists are malformed. It is used up by the load in open, so each
        // case queues its own.
        server->answerOnce(
            "GET", path(id),
            FakeAnswer::json(
                200, json{{"job_card", card}, {"parts", c.parts}, {"labour", c.labour}, {"status_history", "x"}}));
        open(id);
        EXPECT_EQ(label("job-card-parts-heading"), QString::fromUtf8(c.partsHeading));
        EXPECT_EQ(rows("job-card-parts"), c.partRows);
        EXPECT_EQ(label("job-card-labour-heading"), QStringLiteral("Labour (0)"));
        EXPECT_EQ(label("job-card-history-heading"), QStringLiteral("Status History (0)"));
        // Malformed lists are shown as empty and do not make the load fail.
        EXPECT_TRUE(page->errorText().isEmpty());
        stack->back();
    }
}

TEST_F(ServerJobCardDetailPageTest, OnlyCategoriesWithLoginDetailsShowTheLoginSection)
{
    // " Mobile " shows that the category is trimmed before it is matched. The heading can differ
    // from the category, as with "Computer & Laptop" and "Computer / Laptop Login".
    const struct {
        const char *category;
        const char *heading; // none: no section
    } cases[] = {
        {"CCTV", "CCTV Login Details"},     {"Computer & Laptop", "Computer / Laptop Login"},
        {"Mobile", "Mobile Lock"},          {" Mobile ", "Mobile Lock"},
        {"App & Web Development", nullptr}, {"", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.category);
        const qint64 id = addCard({{"service_category", c.category}});
        open(id);
        auto *heading = child<QLabel>(page, "job-card-login-heading");
        if (c.heading) {
            EXPECT_TRUE(heading->isVisible());
            EXPECT_EQ(heading->text(), QString::fromUtf8(c.heading));
            ASSERT_NE(page->credentialEditor(), nullptr);
            EXPECT_TRUE(page->credentialEditor()->isVisible());
            // Showing the section costs exactly one read of the credentials.
            EXPECT_EQ(requests("GET", path(id, "/credentials")).size(), 1);
        } else {
            EXPECT_FALSE(heading->isVisible());
            EXPECT_EQ(page->credentialEditor(), nullptr);
            // Looks through the page's children as well, so an editor that was created but left
            // hidden would be noticed.
            EXPECT_EQ(page->findChild<ServerJobCardCredentialEditor *>(), nullptr);
            EXPECT_TRUE(requests("GET", path(id, "/credentials")).isEmpty());
        }
        stack->back();
    }
}

TEST_F(ServerJobCardDetailPageTest, ASuccessfulSaveReloadsAndConfirmsInGreen)
{
    const qint64 id = addCard();
    open(id);
    // The label chosen here is stored as "Delivered", and the history line below uses that stored
    // name too.
    choose(child<QComboBox>(page, "job-card-status"), QStringLiteral("Delivery / Done"));
    type(edit("job-card-advance"), QStringLiteral("750"));
    save();
    EXPECT_EQ(snack(), std::make_pair(QStringLiteral("Server Job Card updated."), true));
    EXPECT_EQ(SnackBar::current(page)->durationMs(), 4000);
    EXPECT_TRUE(page->errorText().isEmpty());
    // The reload shows the server's state after the change.
    EXPECT_EQ(requests("GET", path(id)).size(), 2);
    EXPECT_EQ(jobCards.card(id)["job_status"], "Delivered");
    // The typed "750" comes back as "750.0", which shows that the field was filled again from the
    // reloaded card.
    EXPECT_EQ(edit("job-card-advance")->text(), QStringLiteral("750.0"));
    EXPECT_EQ(rows("job-card-history"), texts({"Waiting → Delivered | 2026-03-30T22:15:30.123 • ravi"}));
    EXPECT_EQ(child<QPushButton>(page, "job-card-save")->text(), QStringLiteral("Save Server Job Card"));
    EXPECT_TRUE(child<QPushButton>(page, "job-card-save")->isEnabled());
}

TEST_F(ServerJobCardDetailPageTest, AFailedReloadAfterASaveStillConfirmsAndShowsItsError)
{
    const qint64 id = addCard();
    open(id);
    // Queued after open, so the first load succeeds and the failure hits the reload that follows
    // the save.
    server->answerOnce("GET", path(id), FakeAnswer::detail(500, "boom"));
    type(edit("job-card-technician"), QStringLiteral("Selvi"));
    save();
    EXPECT_EQ(jobCards.card(id)["technician"], "Selvi");
    EXPECT_EQ(snack(), std::make_pair(QStringLiteral("Server Job Card updated."), true));
    // The server's own text "boom" is not shown for a 500; the page reports the status code
    // instead.
    EXPECT_EQ(page->errorText(), QStringLiteral("Server job card request failed with HTTP 500."));
    // What was shown stays.
    EXPECT_TRUE(child<QWidget>(page, "job-card-customer")->isVisible());
    EXPECT_EQ(edit("job-card-technician")->text(), QStringLiteral("Selvi"));
}

TEST_F(ServerJobCardDetailPageTest, ASaveDuringARefreshReadsTheCardAgainAfterItBeforeConfirming)
{
    const qint64 id = addCard();
    open(id);
    // The refresh's answer is the card as it was before the save.
    server->answerOnce("GET", path(id),
                       FakeAnswer::delayed(400, FakeAnswer::json(200, json{{"job_card", jobCards.card(id)}})));
    refresh();
    // If the refresh had already ended, the save would no longer overlap it and the test would
    // prove nothing.
    ASSERT_TRUE(page->isLoading());
    type(edit("job-card-technician"), QStringLiteral("Selvi"));
    save();
    EXPECT_EQ(jobCards.card(id)["technician"], "Selvi");
    // One read from open, one from the delayed refresh and one after the save. The delayed answer
    // still names "Mani", so without the third read the form could end up showing the old
    // technician.
    EXPECT_EQ(requests("GET", path(id)).size(), 3);
    EXPECT_EQ(edit("job-card-technician")->text(), QStringLiteral("Selvi"));
    EXPECT_EQ(snack(), std::make_pair(QStringLiteral("Server Job Card updated."), true));
    EXPECT_TRUE(page->errorText().isEmpty());
}

TEST_F(ServerJobCardDetailPageTest, WhileTheFirstLoadRunsOnlyTheIndicatorShows)
{
    const qint64 id = addCard();
    server->answerOnce("GET", path(id), FakeAnswer::noAnswer());
    // Built by hand because open waits until the load has ended, and this test has to look at the
    // page while it runs.
    page = new ServerJobCardDetailPage(*config, session, id, OstrelApiClient(), clock());
    show(page);
    ASSERT_TRUE(page->isLoading());
    EXPECT_TRUE(child<QWidget>(page, "load-state-loading")->isVisible());
    EXPECT_FALSE(child<QWidget>(page, "job-card-scroll")->isVisible());
    EXPECT_FALSE(child<QWidget>(page, "job-card-refresh")->isEnabled());
    // The unanswered request ends in a failure, which stops the loading state and enables refresh
    // again.
    waitIdle();
    EXPECT_FALSE(child<QWidget>(page, "load-state-loading")->isVisible());
    EXPECT_EQ(page->errorText(), QStringLiteral("Server data could not be loaded. Check the tunnel and retry."));
    EXPECT_TRUE(child<QLabel>(page, "job-card-error")->isVisible());
    EXPECT_TRUE(child<QWidget>(page, "job-card-refresh")->isEnabled());
}

TEST_F(ServerJobCardDetailPageTest, AFailedFirstLoadShowsOnlyTheErrorAndRefreshTriesAgain)
{
    const qint64 id = addCard();
    // A 200 reply is not enough: job_card must be an object, and its id must be the requested one.
    // The third case returns id + 1 and is refused like the array before it.
    const struct {
        FakeAnswer answer;
        const char *error;
    } cases[] = {
        {FakeAnswer::detail(500, "down"), "Server job card request failed with HTTP 500."},
        {FakeAnswer::json(200, json{{"job_card", json::array()}}), "The server returned an invalid Job Card."},
        {FakeAnswer::json(200, json{{"job_card", {{"id", id + 1}}}}), "The server returned an invalid Job Card."},
        {FakeAnswer::detail(401, "expired"), "The server session expired or was rejected. Sign in again."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.error);
        server->answerOnce("GET", path(id), c.answer);
        open(id);
        EXPECT_EQ(page->errorText(), QString::fromUtf8(c.error));
        EXPECT_TRUE(child<QLabel>(page, "job-card-error")->isVisible());
        EXPECT_FALSE(child<QWidget>(page, "job-card-customer")->isVisible());
        EXPECT_FALSE(child<QPushButton>(page, "job-card-save")->isVisible());
        EXPECT_EQ(child<QLabel>(page, "page-title")->text(), QStringLiteral("Server Job Card"));
        // A save before any card is loaded sends nothing.
        page->_save();
        EXPECT_TRUE(requests("PATCH", path(id)).isEmpty());
        // The queued answer is used up, so this load gets the stored card and the page recovers
        // without being reopened.
        refresh();
        waitIdle();
        EXPECT_TRUE(page->errorText().isEmpty());
        EXPECT_TRUE(child<QWidget>(page, "job-card-customer")->isVisible());
        EXPECT_EQ(child<QLabel>(page, "page-title")->text(), QStringLiteral("JC-0042"));
        stack->back();
    }
}

TEST_F(ServerJobCardDetailPageTest, RefusedOrUncertainUpdatesShowWhyAndKeepTheInput)
{
    const qint64 id = addCard();
    // The texts of a 409 and a 422 are shown as the server sent them, while a 403 gets the page's
    // own wording. A 200 without the card's id, or with another id such as id + 5, does not count
    // as success. After a 502 or no answer the change may have been stored, so those messages ask
    // to check the records first.
    const struct {
        FakeAnswer answer;
        const char *error;
    } cases[] = {
        {FakeAnswer::detail(409, "Cannot move a delivered job card back to Waiting"),
         "Cannot move a delivered job card back to Waiting"},
        {FakeAnswer::detail(422, "Technician is too long"), "Technician is too long"},
        {FakeAnswer::detail(403, "no"), "This ERP user is not allowed to save server job card."},
        {FakeAnswer::json(200, json{{"updated", true}}),
         "Job Card update could not be confirmed. Refresh before saving again."},
        {FakeAnswer::json(200, json{{"id", id + 5}}),
         "Job Card update could not be confirmed. Refresh before saving again."},
        {FakeAnswer::detail(502, "gateway"),
         "Server job card request failed with HTTP 502. Save outcome is uncertain. Check server records before "
         "resubmitting."},
        {FakeAnswer::noAnswer(),
         "Save result could not be confirmed. Check the tunnel and server records before saving again."},
    };
    // All cases run on this one page, so each error has to replace the one before it.
    open(id);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.error);
        server->answerOnce("PATCH", path(id), c.answer);
        type(edit("job-card-technician"), QStringLiteral("Selvi"));
        save();
        EXPECT_EQ(page->errorText(), QString::fromUtf8(c.error));
        EXPECT_EQ(child<QLabel>(page, "job-card-error")->text(), QString::fromUtf8(c.error));
        EXPECT_EQ(edit("job-card-technician")->text(), QStringLiteral("Selvi"));
        EXPECT_NE(snack().first, QStringLiteral("Server Job Card updated."));
        // The button stays usable: the update only sets values.
        EXPECT_TRUE(child<QPushButton>(page, "job-card-save")->isEnabled());
    }
    // The single read is the one from open: none of the failed saves reloaded the card, which
    // would have overwritten the input.
    EXPECT_EQ(requests("GET", path(id)).size(), 1);
}

TEST_F(ServerJobCardDetailPageTest, WhileSavingTheFormIsLockedAndASecondPressSendsNothing)
{
    const qint64 id = addCard();
    open(id);
    // Without an answer the save stays pending long enough to look at the locked form.
    server->answerOnce("PATCH", path(id), FakeAnswer::noAnswer());
    // The button is clicked directly because the save helper would wait until the saving is over.
    click(child<QPushButton>(page, "job-card-save"));
    ASSERT_TRUE(page->isSaving());
    EXPECT_EQ(child<QPushButton>(page, "job-card-save")->text(), QStringLiteral("Saving…"));
    for (const char *name :
         {"job-card-status", "job-card-advance", "job-card-payment-mode", "job-card-advance-reference",
          "job-card-payment-branch", "job-card-technician", "job-card-notes", "job-card-save"})
        EXPECT_FALSE(child<QWidget>(page, name)->isEnabled()) << name;
    // Called directly, since the disabled button would swallow a click; this checks the page's own
    // guard against a second save.
    page->_save();
    EXPECT_FALSE(page->canGoBack());
    waitIdle();
    EXPECT_EQ(requests("PATCH", path(id)).size(), 1);
    // The form is unlocked even though the save got no answer.
    EXPECT_TRUE(child<QWidget>(page, "job-card-advance")->isEnabled());
}

TEST_F(ServerJobCardDetailPageTest, ARefreshDuringALoadStartsNoSecondAndALateAnswerIsDropped)
{
    const qint64 id = addCard();
    open(id);
    server->answerOnce("GET", path(id), FakeAnswer::noAnswer());
    refresh();
    EXPECT_FALSE(child<QToolButton>(page, "job-card-refresh")->isEnabled());
    // The refresh button is disabled by now, so the calls go straight to the page to reach its
    // guard against a second load.
    page->_load();
    page->_load();
    // The form stays while it reloads.
    EXPECT_TRUE(child<QWidget>(page, "job-card-customer")->isVisible());
    waitIdle();
    // One read from open and one from the refresh; the two direct calls added none.
    EXPECT_EQ(requests("GET", path(id)).size(), 2);

    // Closed while its load runs: the answer changes nothing.
    server->answerOnce("GET", path(id), FakeAnswer::noAnswer());
    // Becomes null when the page is destroyed, whereas the fixture's page pointer would keep its
    // old address and must not be used after that.
    QPointer<ServerJobCardDetailPage> closed(page);
    refresh();
    // The request has to reach the server before the page closes, otherwise no load would be
    // running at that moment.
    ASSERT_TRUE(eventually([&] { return requests("GET", path(id)).size() == 3; }));
    stack->back();
    // Polled because the page need not be destroyed by the time back returns.
    EXPECT_TRUE(erp::test::eventually([&closed] { return closed.isNull(); }));
    ASSERT_TRUE(everyRequestEnded(*server)); // the load times out after the page is gone
    // The late end of the load started no further read.
    EXPECT_EQ(requests("GET", path(id)).size(), 3);
}

TEST_F(ServerJobCardDetailPageTest, TheListOpensTheDetailOfATappedRow)
{
    const qint64 id = addCard();
    // The factory returns a plain QWidget, so the cast below also checks that it built the detail
    // page. Storing the result in page lets the fixture's helpers work on it as if open had
    // created it.
    QWidget *opened = ServerPageFactory::jobCardDetail(*config, session, id, OstrelApiClient());
    EXPECT_EQ(opened->objectName(), QStringLiteral("job-card-detail"));
    page = qobject_cast<ServerJobCardDetailPage *>(opened);
    ASSERT_NE(page, nullptr);
    show(page);
    waitIdle();
    EXPECT_EQ(label("job-card-customer-name"), QStringLiteral("Ravi Stores"));
}

} // namespace
} // namespace erp::test
