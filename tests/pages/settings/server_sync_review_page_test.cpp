// Review Cleanup driven as a user drives it, against the test's live
// database and the fake company server on loopback.
#include "pages/settings/server_sync_review_list.h"
#include "pages/settings/server_sync_review_page.h"

#include "data/api/import/local_server_sync_overrides.h"
#include "server_sync_fixture.h"
#include "support/event_wait.h"

#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QToolButton>

#include <gtest/gtest.h>

namespace erp::test {
namespace {

// Seeds a local database and a fake server so that items need review, opens the page and settles
// them through its cards. A test finds a card by its title, arms the dialog's answer and then
// calls act(), which returns when both the action and the reload after it are over. Cards and
// their buttons are looked up again after a reload, whereas the page's own buttons are kept and
// reused. Outcomes are checked in three places: the page's labels and snack bar, the local tables
// or the file of manual links, and the server's rows and requests.
class ReviewPageTest : public ServerSyncPages {
protected:
    // The card of the review item titled so, among the cards in view.
    static QWidget *card(const QWidget *page, const QString &title)
    {
        // The list builds cards for the rows in view, so a row further down must be scrolled to
        // before its card can be found.
        for (QWidget *found : page->findChildren<QWidget *>(QStringLiteral("review-card"))) {
            if (labelText(found, "review-title") == title)
                return found;
        }
        ADD_FAILURE() << "No review card titled " << title.toStdString();
        // A fatal assertion needs a void function, so the failure is recorded and the exception
        // ends the test before a caller can use a card that is not there.
        throw MissingChild("review card");
    }

    // Clicks a button of the page and waits for its action and the reload.
    static void act(ServerSyncReviewPage *page, QPushButton *button)
    {
        QTest::mouseClick(button, Qt::LeftButton);
        // Waits for the start first. On an idle page the second wait would hold at once, and the
        // test would read labels from before the action.
        ASSERT_TRUE(erp::test::eventually([page] { return page->isActing(); }));
        ASSERT_TRUE(erp::test::eventually([page] { return !page->isActing() && !page->isLoading(); }));
    }

    static QString sku(qint64 productId)
    {
        // Reads the stored value rather than what the page shows. A NULL sku comes back as an
        // empty string.
        return db().scalar(QStringLiteral("SELECT sku FROM products WHERE id = ?"), {productId}).toString();
    }

    static void billWithItem(const QString &number, qint64 customerId)
    {
        // The id is kept because the item row below has to point at its bill. Unlike a bill that
        // is merely counted, this one names its customer, so Stage 2 can map and send it.
        const qint64 id = insert(db(), QStringLiteral("bills"),
                                 {{QStringLiteral("bill_number"), number},
                                  {QStringLiteral("customer_id"), customerId},
                                  {QStringLiteral("customer_name"), QStringLiteral("Ravi")},
                                  {QStringLiteral("customer_mobile"), QString()},
                                  {QStringLiteral("bill_date"), QStringLiteral("2026-04-05")},
                                  {QStringLiteral("bill_type"), QStringLiteral("GST")},
                                  {QStringLiteral("subtotal"), 1180.0},
                                  {QStringLiteral("grand_total"), 1180.0},
                                  {QStringLiteral("balance_amount"), 1180.0},
                                  {QStringLiteral("financial_year"), QStringLiteral("2026-27")}});
        // One piece at 1180 gives a total of 1180, equal to the bill's subtotal, grand total and
        // balance, so header and item agree.
        insert(db(), QStringLiteral("bill_items"),
               {{QStringLiteral("bill_id"), id},
                {QStringLiteral("product_name"), QStringLiteral("Cam")},
                {QStringLiteral("quantity"), 1},
                {QStringLiteral("rate"), 1180.0},
                {QStringLiteral("gst_percentage"), 18.0},
                {QStringLiteral("total"), 1180.0}});
        // Older history, not a change the automatic sync owns.
        execute(db(), QStringLiteral("UPDATE offline_sync_queue SET baseline = 1"));
    }
};

TEST_F(ReviewPageTest, AnEmptyListStillShowsTheCounts)
{
    ServerSyncReviewPage *page = open<ServerSyncReviewPage>();
    ASSERT_FALSE(page->errorText()) << page->errorText()->toStdString();
    EXPECT_EQ(labelText(page, "review-empty-text"),
              QStringLiteral("Master Review = 0. Run Safe Retry to confirm Sales/Service review is also cleared."));
    for (const char *count : {"count-customer-review", "count-product-review", "count-manual-links"})
        EXPECT_EQ(figure(page, count), QStringLiteral("0")) << count;
    EXPECT_TRUE(page->findChildren<QWidget *>(QStringLiteral("review-card")).isEmpty());
    // Both buttons exist but stay hidden: there are no products to prepare and no links to reset.
    // Safe Retry remains on offer even with nothing to review.
    EXPECT_FALSE(child<QPushButton>(page, "prepare-skus")->isVisible());
    EXPECT_FALSE(child<QPushButton>(page, "reset-links")->isVisible());
    EXPECT_TRUE(child<QPushButton>(page, "safe-retry")->isVisible());
}

TEST_F(ReviewPageTest, PreparesEverySafeSkuAtOnce)
{
    QList<qint64> ids;
    // Neither barcode nor SKU, and no server product of the same name: the three that can be given
    // a SKU without a person deciding.
    for (const char *name : {"Cable", "Clip", "Tape"})
        ids.append(addProduct(QString::fromUtf8(name), {}, {}));
    // An exact-name server product keeps its local twin for manual review.
    addProduct(QStringLiteral("Adapter"), {}, {});
    serverProduct(QStringLiteral("Adapter"), {}, QStringLiteral("AD-1"));

    ServerSyncReviewPage *page = open<ServerSyncReviewPage>();
    QPushButton *prepare = child<QPushButton>(page, "prepare-skus");
    // The button counts the three safe products while the review figure says 4, because Adapter
    // needs review but is left out of the bulk step.
    EXPECT_EQ(prepare->text(), QStringLiteral("Prepare 3 Safe Product SKUs"));
    EXPECT_EQ(figure(page, "count-product-review"), QStringLiteral("4"));
    answerNextConfirmation(true);
    act(page, prepare);
    ASSERT_FALSE(page->errorText()) << page->errorText()->toStdString();
    EXPECT_EQ(snackText(), QStringLiteral("3 Products prepared with safe Sync SKU."));
    EXPECT_FALSE(prepare->isVisible());
    // The id is padded with zeros to six digits, so id 7 ends in 000007. Deriving the SKU from the
    // id keeps the three apart.
    for (const qint64 id : ids)
        EXPECT_EQ(sku(id), QStringLiteral("BRIVANE-SYNC-%1").arg(id, 6, 10, QLatin1Char('0')));
    // 4 less the 3 prepared leaves Adapter, which still waits for a manual choice.
    EXPECT_EQ(figure(page, "count-product-review"), QStringLiteral("1"));
}

TEST_F(ReviewPageTest, ACardListsFiveCandidatesAndCountsTheRest)
{
    addCustomer(QStringLiteral("Ravi"), QStringLiteral("9876543210"));
    // All seven share the local customer's mobile, so all are candidates: five get a row and the
    // other two are counted in the line below.
    for (int i = 0; i < 7; ++i)
        serverCustomer(QStringLiteral("Ravi %1").arg(i), QStringLiteral("9876543210"));
    ServerSyncReviewPage *page = open<ServerSyncReviewPage>();
    QWidget *ravi = card(page, QStringLiteral("Ravi"));
    EXPECT_EQ(labelText(ravi, "review-detail"), QStringLiteral("9876543210"));
    EXPECT_EQ(labelText(ravi, "review-kind"), QStringLiteral("Customer"));
    EXPECT_EQ(ravi->findChildren<QWidget *>(QStringLiteral("candidate-row")).size(), 5);
    EXPECT_EQ(texts(ravi, QStringLiteral("candidate-title")).first(), QStringLiteral("Ravi 0"));
    EXPECT_EQ(labelText(ravi, "more-candidates"), QStringLiteral("+ 2 more matching server records"));
    // A customer's card offers the mobile correction and no SKU button, which belongs to products.
    EXPECT_TRUE(child<QPushButton>(ravi, "set-mobile")->isVisible());
    EXPECT_TRUE(ravi->findChildren<QPushButton *>(QStringLiteral("assign-sku")).isEmpty());
    // The card fits the row the list gave it.
    auto *list = child<ServerSyncReviewList>(page, "review-list");
    // The size hint is dependable once the layout has settled; compared earlier, it could be that
    // of a half-built card. Row 0 is the one card here.
    ASSERT_TRUE(layoutSettled(ravi));
    EXPECT_GE(list->rowHeight(0), ravi->sizeHint().height());
}

TEST_F(ReviewPageTest, LinksOnlyToAServerRecordThatStillExists)
{
    // The mobile is no valid number, so the candidates are found by name. Case does not count,
    // which is why both "Ravi" and "ravi" are offered.
    addCustomer(QStringLiteral("Ravi"), QStringLiteral("12345"));
    const qint64 gone = serverCustomer(QStringLiteral("Ravi"), QStringLiteral("9876543210"));
    const qint64 kept = serverCustomer(QStringLiteral("ravi"), QStringLiteral("9876543211"));
    ServerSyncReviewPage *page = open<ServerSyncReviewPage>();
    // Removed after the page has loaded, so its card still offers the record and the link must be
    // checked against the server when confirmed.
    masters.remove(Kind::customers, gone);

    QString text;
    answerNextConfirmation(true, &text);
    // The first candidate is the removed record; the dialog text, with its capital "Server: Ravi",
    // confirms that the right one was picked.
    act(page, card(page, QStringLiteral("Ravi"))->findChildren<QPushButton *>(QStringLiteral("candidate-link")).at(0));
    EXPECT_TRUE(text.startsWith(QStringLiteral("Local: Ravi\n\nServer: Ravi\n")));
    EXPECT_EQ(page->errorText().value_or(QString()),
              QStringLiteral("The selected server record no longer exists. Refresh Review Cleanup."));
    // A refused link must leave nothing behind: no file of manual links and no success message.
    EXPECT_FALSE(QFile::exists(LocalServerSyncOverrides::_file()));
    EXPECT_EQ(snackText(), QString());

    // Refreshed, the one left links.
    QTest::mouseClick(child<QToolButton>(page, "refresh-review"), Qt::LeftButton);
    ASSERT_TRUE(erp::test::eventually([page] { return !page->isLoading(); }));
    QWidget *ravi = card(page, QStringLiteral("Ravi"));
    ASSERT_EQ(texts(ravi, QStringLiteral("candidate-title")), QStringList{QStringLiteral("ravi")});
    answerNextConfirmation(true);
    act(page, child<QPushButton>(ravi, "candidate-link"));
    ASSERT_FALSE(page->errorText()) << page->errorText()->toStdString();
    EXPECT_EQ(snackText(), QStringLiteral("Mapping saved. Existing server data was not overwritten."));
    EXPECT_EQ(LocalServerSyncOverrides::load().customers().size(), 1);
    // The second value of the stored pair is the server id, so the link goes to the record that
    // was left.
    EXPECT_EQ(LocalServerSyncOverrides::load().customers().first().second, kept);
    EXPECT_EQ(figure(page, "count-manual-links"), QStringLiteral("1"));
    EXPECT_TRUE(page->findChildren<QWidget *>(QStringLiteral("review-card")).isEmpty());
}

TEST_F(ReviewPageTest, SyncSkuStepsPastKeysAlreadyTaken)
{
    // Ids are fixed because the SKU is built from them; with automatic ids the taken keys seeded
    // below would not collide.
    const qint64 first = insert(db(), QStringLiteral("products"),
                                {{QStringLiteral("id"), 123}, {QStringLiteral("name"), QStringLiteral("Loose Wire")}});
    const qint64 second = insert(db(), QStringLiteral("products"),
                                 {{QStringLiteral("id"), 124}, {QStringLiteral("name"), QStringLiteral("Loose Pin")}});
    ASSERT_EQ(first, 123);
    // Another case on the server still takes the key; so does a local one.
    serverProduct(QStringLiteral("Other"), {}, QStringLiteral("brivane-sync-000123"));
    addProduct(QStringLiteral("Kept"), {}, QStringLiteral("BRIVANE-SYNC-000124"));
    serverProduct(QStringLiteral("Kept 2"), {}, QStringLiteral("Brivane-Sync-000124-1"));

    ServerSyncReviewPage *page = open<ServerSyncReviewPage>();
    // For 123 the plain key is taken on the server in lower case, so the suffix -1 is used. For
    // 124 the plain key is taken locally and -1 on the server, so it becomes -2. Comparing
    // case-sensitively would yield a key that is already taken.
    const struct {
        const char *title;
        qint64 id;
        const char *sku;
    } cases[] = {{"Loose Wire", first, "BRIVANE-SYNC-000123-1"}, {"Loose Pin", second, "BRIVANE-SYNC-000124-2"}};
    for (const auto &c : cases) {
        QString text;
        answerNextConfirmation(true, &text);
        // The card is looked up in each pass, since the reload after the first assignment may have
        // rebuilt the cards.
        act(page, child<QPushButton>(card(page, QString::fromUtf8(c.title)), "assign-sku"));
        ASSERT_FALSE(page->errorText()) << page->errorText()->toStdString();
        EXPECT_TRUE(text.startsWith(QString::fromUtf8(c.title) + QStringLiteral(" has no barcode/SKU")));
        EXPECT_EQ(sku(c.id), QString::fromUtf8(c.sku)) << c.title;
        EXPECT_EQ(snackText(), QStringLiteral("Unique Sync SKU assigned."));
    }
}

TEST_F(ReviewPageTest, CorrectsAMobileOnlyWhenOneIsTyped)
{
    const qint64 ravi = addCustomer(QStringLiteral("Ravi"), QString());
    addCustomer(QStringLiteral("Anu"), QStringLiteral("9876500002"));
    ServerSyncReviewPage *page = open<ServerSyncReviewPage>();
    // The cases run in order on the same customer. The first three store nothing, so the field is
    // still empty for the next one; the valid mobile has to come last because it removes the card.
    // In that case the blanks around the number are trimmed off before it is stored.
    const struct {
        const char *typed;
        const char *error;  // "" for none
        const char *stored; // the mobile afterwards
        bool runs;
    } cases[] = {
        {"   ", "", "", false},
        {"12345", "Enter a 10-digit Indian mobile number (optional +91).", "", true},
        {"9876500002", "That mobile already belongs to another local Customer.", "", true},
        {" 9876500001 ", "", "9876500001", true},
    };
    for (const auto &c : cases) {
        QString prefill;
        QString title;
        // The typed text is captured by value, title and prefill by reference. Those two live
        // until the end of the pass, and each branch below waits for the dialog before it is left.
        onNextModalDialog<QDialog>(stack.get(), [&prefill, &title, typed = QString::fromUtf8(c.typed)](QDialog *d) {
            title = d->windowTitle();
            auto *field = child<QLineEdit>(d, "mobile-field");
            prefill = field->text();
            field->setText(typed);
            child<QPushButton>(d, "mobile-save")->click();
        });
        const qsizetype requests = server->requests().size();
        QTest::mouseClick(child<QPushButton>(card(page, QStringLiteral("Ravi")), "set-mobile"), Qt::LeftButton);
        // act() does not fit here, because blank input starts no action and its first wait would
        // time out.
        if (c.runs) {
            ASSERT_TRUE(erp::test::eventually([page] { return page->isActing(); }));
            ASSERT_TRUE(erp::test::eventually([page] { return !page->isActing() && !page->isLoading(); }));
        } else {
            // A title shows that the dialog was really opened and answered. Draining events then
            // gives a wrongly started action the chance to appear before the checks.
            ASSERT_TRUE(erp::test::eventually([&title] { return !title.isEmpty(); }));
            ASSERT_TRUE(drainEvents());
            EXPECT_FALSE(page->isActing());
            EXPECT_EQ(server->requests().size(), requests) << c.typed;
        }
        EXPECT_EQ(title, QStringLiteral("Correct mobile — Ravi"));
        EXPECT_EQ(prefill, QString()) << "\"Mobile not entered\" is no mobile";
        // The last case expects no error although the two before it failed, so a successful
        // correction also has to clear the old message.
        EXPECT_EQ(page->errorText().value_or(QString()), QString::fromUtf8(c.error)) << c.typed;
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT mobile FROM customers WHERE id = ?"), {ravi}).toString(),
                  QString::fromUtf8(c.stored))
            << c.typed;
    }
    EXPECT_EQ(snackText(), QStringLiteral("Customer mobile updated. Run Safe Retry after review cleanup."));
    // Anu had a valid mobile from the start and never needed a card, so the list is empty once
    // Ravi is corrected.
    EXPECT_TRUE(page->findChildren<QWidget *>(QStringLiteral("review-card")).isEmpty());
}

TEST_F(ReviewPageTest, ResettingLinksBringsTheLinkedItemsBack)
{
    // Without a mobile Ravi needs review, and the server's customer of the same name is the
    // candidate to link.
    addCustomer(QStringLiteral("Ravi"), QString());
    serverCustomer(QStringLiteral("Ravi"), QStringLiteral("9876543210"));
    ServerSyncReviewPage *page = open<ServerSyncReviewPage>();
    answerNextConfirmation(true);
    act(page, child<QPushButton>(card(page, QStringLiteral("Ravi")), "candidate-link"));
    ASSERT_TRUE(QFile::exists(LocalServerSyncOverrides::_file()));
    // Visible because one link now exists. The same button is checked again after the reload,
    // where it must be hidden.
    QPushButton *reset = child<QPushButton>(page, "reset-links");
    ASSERT_TRUE(reset->isVisible());

    QString title;
    answerNextConfirmation(true, nullptr, &title);
    act(page, reset);
    EXPECT_EQ(title, QStringLiteral("Reset manual links?"));
    EXPECT_FALSE(QFile::exists(LocalServerSyncOverrides::_file()));
    EXPECT_EQ(snackText(), QStringLiteral("Manual links reset. Server data was not changed."));
    // The reset drops the link and leaves the local customer as it was, so the missing mobile
    // brings the card back.
    EXPECT_EQ(labelText(card(page, QStringLiteral("Ravi")), "review-detail"), QStringLiteral("Mobile not entered"));
    EXPECT_EQ(figure(page, "count-manual-links"), QStringLiteral("0"));
    EXPECT_FALSE(reset->isVisible());
}

TEST(ReviewPageMessages, OnlyBillMessagesOfAnEditedInvoiceOfferTheUpdate)
{
    const struct {
        const char *message;
        const char *bill; // "" for none
    } cases[] = {
        {"GST-0042: Server bill number already exists with different data", "GST-0042"},
        {"  BILL-7_a: local source record changed after an earlier sync; the server keeps its earlier copy.",
         "BILL-7_a"},
        {"QUO-0042: Server bill number already exists with different data", ""},
        {"GST-0042: Customer is not mapped", ""},
        {"See GST-0042: Server bill number already exists with different data", ""},
        {"GST-0042 Server bill number already exists with different data", ""},
    };
    for (const auto &c : cases) {
        // A static function that works on the text alone, so this test needs neither page nor
        // database.
        const std::optional<QString> bill = ServerSyncReviewPage::_editedSaleBillNumber(QString::fromUtf8(c.message));
        EXPECT_EQ(bill.value_or(QString()), QString::fromUtf8(c.bill)) << c.message;
    }
}

TEST_F(ReviewPageTest, AnEditedInvoiceIsPushedOnlyAfterItsConfirmation)
{
    // The same mobile on both sides lets the master step link Ravi instead of creating him, which
    // gives "0 created / 1 already linked" and a mapped customer for the bill.
    serverCustomer(QStringLiteral("Ravi"), QStringLiteral("9876543210"));
    billWithItem(QStringLiteral("GST-0042"), addCustomer(QStringLiteral("Ravi"), QStringLiteral("9876543210")));
    // The conflict answers one sales request. The later update goes to another path and is not
    // affected by it.
    server->answerOnce("POST", QStringLiteral("api/v1/sync-import/sales"),
                       FakeAnswer::detail(409, "Server bill number already exists with different data"));
    ServerSyncReviewPage *page = open<ServerSyncReviewPage>();
    answerNextConfirmation(true);
    act(page, child<QPushButton>(page, "safe-retry"));
    ASSERT_FALSE(page->errorText()) << page->errorText()->toStdString();
    // The retry cards follow the list's rows.
    auto *list = child<ServerSyncReviewList>(page, "review-list");
    // The last two rows are the master result and then the sales result. Each is brought into view
    // first, because its widgets cannot be found before that.
    list->showRow(list->rowCount() - 2);
    EXPECT_EQ(labelText(page, "master-retry-text"),
              QStringLiteral("Master retry: 0 created / 1 already linked / 0 review"));
    list->showRow(list->rowCount() - 1);
    QWidget *retry = child<QWidget>(page, "sales-retry");
    EXPECT_EQ(texts(retry, QStringLiteral("result-line")),
              (QStringList{QStringLiteral("Created: 0"), QStringLiteral("Already Synced: 0"),
                           QStringLiteral("Needs Review: 1")}));
    QWidget *edited = child<QWidget>(retry, "edited-invoice");
    EXPECT_EQ(labelText(edited, "edited-message"),
              QStringLiteral("GST-0042: Server bill number already exists with different data"));

    // A customer added now would show after a reload; the update does none.
    addCustomer(QStringLiteral("Late"), QString());
    QString title;
    QString text;
    answerNextConfirmation(false, &text, &title);
    // A plain click instead of act(): a cancelled confirmation starts no action to wait for.
    QTest::mouseClick(child<QPushButton>(edited, "update-server-from-local"), Qt::LeftButton);
    ASSERT_TRUE(erp::test::eventually([&title] { return !title.isEmpty(); }));
    EXPECT_EQ(title, QStringLiteral("Update Server GST-0042 from Local?"));
    EXPECT_TRUE(text.endsWith(QStringLiteral("\n\nHistorical stock movement will NOT be replayed.")));
    ASSERT_TRUE(drainEvents());
    EXPECT_FALSE(page->isActing());
    // Checked after the event queue has drained, so an update sent in spite of the cancel would be
    // on record by now.
    EXPECT_TRUE(server->requestsTo(QStringLiteral("api/v1/sync-import/sales-update")).isEmpty());

    answerNextConfirmation(true);
    // This time the update is confirmed, and exactly one request may reach the update path.
    act(page, child<QPushButton>(child<QWidget>(page, "edited-invoice"), "update-server-from-local"));
    ASSERT_FALSE(page->errorText()) << page->errorText()->toStdString();
    EXPECT_EQ(server->requestsTo(QStringLiteral("api/v1/sync-import/sales-update")).size(), 1);
    EXPECT_EQ(snackText(), QStringLiteral("GST-0042 updated safely on the server."));
    // Still 0 although Late has no mobile and would need review: the update finished without
    // reloading the list.
    EXPECT_EQ(figure(page, "count-customer-review"), QStringLiteral("0"));
}

TEST_F(ReviewPageTest, ASafeRetryKeepsTheMasterResultWhenStageTwoFails)
{
    addCustomer(QStringLiteral("Ravi"), QStringLiteral("9876543210"));
    // Too low for Stage 2 but no hindrance to the master step, so one retry succeeds in its first
    // half and is refused in its second.
    session.capabilities.baseApiVersion = 8;
    ServerSyncReviewPage *page = open<ServerSyncReviewPage>();
    QString title;
    answerNextConfirmation(true, nullptr, &title);
    act(page, child<QPushButton>(page, "safe-retry"));
    EXPECT_EQ(title, QStringLiteral("Retry masters + Sales/Service?"));
    EXPECT_EQ(page->errorText().value_or(QString()), QStringLiteral("Stage 2 needs a newer company server."));
    // The error and the master result stand side by side: Ravi was created before Stage 2 was
    // refused, and the page must not hide that. The server's single customer row below confirms
    // it.
    EXPECT_EQ(labelText(page, "master-retry-text"),
              QStringLiteral("Master retry: 1 created / 0 already linked / 0 review"));
    EXPECT_TRUE(page->findChildren<QWidget *>(QStringLiteral("sales-retry")).isEmpty());
    EXPECT_EQ(masters.rows(Kind::customers).size(), 1);
    EXPECT_TRUE(page->progressText().isEmpty());
}

} // namespace
} // namespace erp::test
