/*
 * Drives the list, details and edit pages for server customers and products through their widgets,
 * against a fake server that keeps the records in memory. A test stores records in masters, opens
 * a list, and goes from there to details or a form by clicks, so each page is mostly reached as a
 * user reaches it. It then compares what the pages show with the requests the server received,
 * above all the bodies of the writes. Loads and saves end on the event loop, so a test has to call
 * waitIdle or waitSaved before it reads their result. A form that saved well closes itself, and
 * pointers to it must not be used after that.
 */
#include "pages/server/server_card_list.h"
#include "pages/server/server_master_details_page.h"
#include "pages/server/server_master_edit_page.h"
#include "pages/server/server_master_page.h"
#include "pages/server/server_record_list_model.h"
#include "support/event_wait.h"

#include "server_pages_fixture.h"
#include "support/fake_server_masters.h"
#include "widgets/snack_bar.h"

#include <QAbstractItemModelTester>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

namespace erp::test {
namespace {

using json = nlohmann::ordered_json;
using Kind = FakeServerMasters::Kind;

// The pages and the fake server each have their own enum of kinds. A test stores a record under
// Kind::customers and opens its page with kCustomers.
constexpr auto kCustomers = OstrelServerMaster::customers;
constexpr auto kProducts = OstrelServerMaster::products;

// Pages receive the session when they are built, so a test that needs another account has to
// replace session before it opens a page.
class ServerMasterPagesTest : public ServerPagesFixture {
protected:
    void SetUp() override
    {
        ServerPagesFixture::SetUp();
        server->serveMasters(&masters);
        // This account may add and edit both kinds, which the tests that press Add or Edit without
        // signing in again rely on.
        session = signIn(9, QStringLiteral("MD"), QStringLiteral("Main"));
        stack->push(new QWidget); // the server data menu
    }

    ServerMasterPage *openList(OstrelServerMaster::Kind kind)
    {
        auto *page = show(new ServerMasterPage(*config, session, kind));
        waitIdle(page);
        return page;
    }

    // Works for any page type with isLoading(); the tests use it for lists and for details.
    template <typename Page> static void waitIdle(Page *page)
    {
        // The first load starts on the event loop after opening.
        QCoreApplication::processEvents();
        EXPECT_TRUE(erp::test::eventually([page] { return !page->isLoading(); })) << "the load never ended";
    }

    static void waitSaved(ServerMasterEditPage *form)
    {
        // A good save closes the form, which may delete it during the wait. QPointer turns null
        // then, and that counts as finished, where a plain pointer would be left dangling.
        QPointer<ServerMasterEditPage> alive(form);
        EXPECT_TRUE(erp::test::eventually([alive] { return !alive || !alive->isSaving(); })) << "the save hung";
    }

    // Taps a card of the list as a user does; waits for what it opens.
    void tapRow(ServerMasterPage *page, int row)
    {
        auto *list = child<ServerCardListView>(page, "master-list");
        // The row may lie below the visible part. Without scrolling first, its rectangle would
        // fall outside the viewport and the click would miss it.
        list->scrollTo(list->model()->index(row, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                          list->visualRect(list->model()->index(row, 0)).center());
        EXPECT_TRUE(erp::test::eventually([this, page] { return stack->top() != page; })) << "the row opened nothing";
    }

    ServerMasterDetailsPage *openDetails(ServerMasterPage *page, int row)
    {
        tapRow(page, row);
        auto *details = qobject_cast<ServerMasterDetailsPage *>(stack->top());
        EXPECT_NE(details, nullptr);
        // A wrong page on top has already been reported, and the test goes on after an EXPECT, so
        // the wait is skipped for a null pointer.
        if (details)
            waitIdle(details);
        return details;
    }

    // Asks the stack on each call, so it gives null when the top page is not a form, for example
    // after a save has closed it.
    ServerMasterEditPage *form() const { return qobject_cast<ServerMasterEditPage *>(stack->top()); }

    static QStringList card(const ServerMasterPage *page, int row)
    {
        const QAbstractItemModel *model = child<ServerCardListView>(page, "master-list")->model();
        const QModelIndex index = model->index(row, 0);
        return {index.data(ServerRecordListModel::TitleRole).toString(),
                index.data(ServerRecordListModel::SubtitleRole).toString()};
    }

    // A hidden button counts as none, so tests can compare with nullptr without caring whether the
    // page hides the button or does not have one.
    static QPushButton *loadMoreOf(const QWidget *page)
    {
        QPushButton *button = page->findChild<QPushButton *>(QStringLiteral("load-more"));
        return button && button->isVisible() ? button : nullptr;
    }

    // Replaces the content of the field by key events, so input limits act as they do for a user;
    // setText() would pass by the handling of typed keys. An empty text just clears the field. A
    // failing ASSERT leaves only this helper, not the test that called it.
    static void type(QWidget *form, const QString &key, const QString &text)
    {
        QWidget *field = form->findChild<QWidget *>(QStringLiteral("master-field-") + key);
        ASSERT_NE(field, nullptr) << key.toStdString();
        if (auto *line = qobject_cast<QLineEdit *>(field)) {
            line->selectAll();
            QTest::keyClick(line, Qt::Key_Delete);
            QTest::keyClicks(line, text);
        } else if (auto *block = qobject_cast<QPlainTextEdit *>(field)) {
            block->setFocus();
            block->selectAll();
            QTest::keyClick(block, Qt::Key_Delete);
            QTest::keyClicks(block, text);
        }
    }

    // For one-line fields only. The notes are a QPlainTextEdit and have to be read through that
    // type.
    static QString fieldText(const QWidget *form, const char *key)
    {
        // The byte array from toLatin1() is a temporary that lives until the end of the whole
        // expression, long enough for child() to read the name. Storing the pointer in a variable
        // first would leave it dangling.
        return child<QLineEdit>(form, (QStringLiteral("master-field-") + QLatin1String(key)).toLatin1().constData())
            ->text();
    }

    // An empty result means that no error is shown, even if the hidden label still holds a text.
    static QString fieldError(const QWidget *form, const char *key)
    {
        auto *label =
            child<QLabel>(form, (QStringLiteral("master-field-error-") + QLatin1String(key)).toLatin1().constData());
        return label->isVisible() ? label->text() : QString();
    }

    // The click is handled before mouseClick returns, so a save is already running when the wait
    // begins. If a check refused it, the wait ends at once. After a good save the page pointer is
    // no longer usable.
    void pressSave(ServerMasterEditPage *page)
    {
        QTest::mouseClick(child<QPushButton>(page, "master-save"), Qt::LeftButton);
        waitSaved(page);
    }

    // Reads and writes share their paths, so the method tells them apart. The order of arrival is
    // kept, and last() is the newest.
    QList<FakeRequest> requests(const QByteArray &method, const QString &path) const
    {
        QList<FakeRequest> found;
        for (const FakeRequest &request : server->requestsTo(path))
            if (request.method == method)
                found.append(request);
        return found;
    }

    // Collects the writes of both kinds in one list, in order of arrival. Signing in is a POST too
    // and is left out, or each signIn() in a test would shift the counts.
    QList<FakeRequest> writes() const
    {
        QList<FakeRequest> found;
        for (const FakeRequest &request : server->requests())
            if (request.method == "POST" || request.method == "PATCH")
                if (!request.path.endsWith(QLatin1String("login")))
                    found.append(request);
        return found;
    }

    // The records behind the server. They outlast the pages of a test, so a page opened later sees
    // what an earlier one saved.
    FakeServerMasters masters;
    OstrelServerSession session;
};

TEST_F(ServerMasterPagesTest, AFullPageOffersLoadMoreAndAnEmptyNextPageRemovesIt)
{
    for (int i = 0; i < 100; ++i)
        masters.add(Kind::customers, json{{"name", "Customer " + std::to_string(i)}});
    ServerMasterPage *page = openList(kCustomers);
    // Attached before the next page is asked for, so the tester also watches how the model takes
    // that answer.
    QAbstractItemModelTester tester(child<ServerCardListView>(page, "master-list")->model(),
                                    QAbstractItemModelTester::FailureReportingMode::Warning);
    EXPECT_EQ(child<QLabel>(page, "page-title")->text(), QStringLiteral("Server Customers"));
    EXPECT_EQ(page->rowCount(), 100);
    // The list asks for 100 at a time. A full answer cannot show whether it was the last, so the
    // button has to be offered although nothing more exists.
    QPushButton *more = loadMoreOf(page);
    ASSERT_NE(more, nullptr) << "a page of exactly 100 may have a next one";
    EXPECT_EQ(more->text(), QStringLiteral("Load more"));

    QTest::mouseClick(more, Qt::LeftButton);
    waitIdle(page);
    const QUrlQuery asked = requests("GET", QStringLiteral("api/v1/customers")).last().queryItems();
    // The offset is the number of rows already loaded, so the next page starts right behind them.
    EXPECT_EQ(asked.queryItemValue(QStringLiteral("offset")), QStringLiteral("100"));
    EXPECT_EQ(asked.queryItemValue(QStringLiteral("limit")), QStringLiteral("100"));
    // The empty answer settles it: the button goes and the 100 rows stay.
    EXPECT_EQ(loadMoreOf(page), nullptr);
    EXPECT_EQ(page->rowCount(), 100);
    EXPECT_EQ(card(page, 99).at(0), QStringLiteral("Customer 99"));
}

TEST_F(ServerMasterPagesTest, LoadMoreAndRetryContinueTheQueryOfTheLastSearch)
{
    // The search for "cable" finds 150 of the 270 products, one full page and a second of 50. The
    // switches are there to show up if a later page used the wrong text.
    for (int i = 0; i < 150; ++i)
        masters.add(Kind::products, json{{"name", "Cable " + std::to_string(i)}, {"sku", "C" + std::to_string(i)}});
    for (int i = 0; i < 120; ++i)
        masters.add(Kind::products, json{{"name", "Switch " + std::to_string(i)}});
    ServerMasterPage *page = openList(kProducts);
    auto *search = child<QLineEdit>(page, "master-search");
    QTest::keyClicks(search, QStringLiteral("cable"));
    QTest::mouseClick(child<QPushButton>(page, "master-search-button"), Qt::LeftButton);
    waitIdle(page);
    EXPECT_EQ(page->rowCount(), 100);

    // The user changes the text but does not search again; the next page
    // fails, keeps the rows, and Retry goes on from them with the same query.
    search->setText(QStringLiteral("switch"));
    // Holds for one request only, so the retry below is answered from the stored records again.
    server->answerOnce("GET", QStringLiteral("api/v1/products"), FakeAnswer::detail(403, "no"));
    QTest::mouseClick(loadMoreOf(page), Qt::LeftButton);
    waitIdle(page);
    QUrlQuery asked = requests("GET", QStringLiteral("api/v1/products")).last().queryItems();
    // The box already says "switch", but the next page has to belong to the rows on screen. Taking
    // the new text would put switches below cables.
    EXPECT_EQ(asked.queryItemValue(QStringLiteral("q")), QStringLiteral("cable"));
    EXPECT_EQ(asked.queryItemValue(QStringLiteral("offset")), QStringLiteral("100"));
    EXPECT_EQ(child<QLabel>(page, "master-error")->text(),
              QStringLiteral("This ERP user is not allowed to view server products."));
    EXPECT_EQ(page->rowCount(), 100);
    QTest::mouseClick(child<QPushButton>(page, "master-retry"), Qt::LeftButton);
    waitIdle(page);
    asked = requests("GET", QStringLiteral("api/v1/products")).last().queryItems();
    EXPECT_EQ(asked.queryItemValue(QStringLiteral("q")), QStringLiteral("cable"));
    EXPECT_EQ(asked.queryItemValue(QStringLiteral("offset")), QStringLiteral("100"));
    // The retry adds the 50 that were left to the 100 kept rows. Starting from offset 0 instead
    // would have listed the first cables twice or dropped the tail.
    EXPECT_EQ(page->rowCount(), 150);
    EXPECT_EQ(card(page, 149).at(0), QStringLiteral("Cable 149"));
    // The second page held 50, fewer than the 100 asked for, so it must have been the last.
    EXPECT_EQ(loadMoreOf(page), nullptr);
    EXPECT_FALSE(child<QLabel>(page, "master-error")->isVisible());

    // Clearing the search starts again from the first page of everything.
    QTest::mouseClick(child<QToolButton>(page, "master-search-clear"), Qt::LeftButton);
    waitIdle(page);
    asked = requests("GET", QStringLiteral("api/v1/products")).last().queryItems();
    EXPECT_EQ(asked.queryItemValue(QStringLiteral("q")), QString());
    EXPECT_EQ(asked.queryItemValue(QStringLiteral("offset")), QStringLiteral("0"));
    EXPECT_TRUE(search->text().isEmpty());
}

TEST_F(ServerMasterPagesTest, CardsShowTheKindsLinesOrTheServerId)
{
    // The second line joins the values that are there and leaves out absent, null and empty ones
    // without a stray separator: "9000" stands alone although city and gst are in the record. The
    // id stands in only when nothing else is left. A number is shown as text, so the sku 7 gives
    // "7", and a product without a name gets an empty title.
    const struct {
        const char *name;
        Kind kind;
        json record;
        QStringList shown;
    } cases[] = {
        {"customer without mobile, city and GST",
         Kind::customers,
         json{{"id", 17}, {"name", "Walk-in"}},
         {QStringLiteral("Walk-in"), QStringLiteral("Server ID 17")}},
        {"customer with all three",
         Kind::customers,
         json{{"id", 18}, {"name", "Ravi"}, {"mobile", "98765"}, {"city", "Madurai"}, {"gst", "33AB"}},
         {QStringLiteral("Ravi"), QStringLiteral("98765  •  Madurai  •  33AB")}},
        {"customer with a blank city",
         Kind::customers,
         json{{"id", 19}, {"name", "Anu"}, {"mobile", "9000"}, {"city", ""}, {"gst", nullptr}},
         {QStringLiteral("Anu"), QStringLiteral("9000")}},
        {"product with only a barcode",
         Kind::products,
         json{{"id", 20}, {"name", "Camera"}, {"barcode", "8901"}},
         {QStringLiteral("Camera"), QStringLiteral("8901")}},
        {"product with SKU and category",
         Kind::products,
         json{{"id", 21}, {"name", "Cable"}, {"sku", "CB-1"}, {"category", "Wires"}},
         {QStringLiteral("Cable"), QStringLiteral("CB-1  •  Wires")}},
        {"product without a name", Kind::products, json{{"id", 22}, {"sku", 7}}, {QString(), QStringLiteral("7")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        masters.add(c.kind, c.record);
        ServerMasterPage *page = openList(c.kind == Kind::customers ? kCustomers : kProducts);
        ASSERT_EQ(page->rowCount(), 1);
        EXPECT_EQ(card(page, 0), c.shown);
        EXPECT_FALSE(child<QLabel>(page, "load-state-empty")->isVisible());
        // Each case needs the list to itself, as the next one again expects exactly one row at
        // index 0. The records carry their own ids, so the test knows which one to remove.
        masters.remove(c.kind, c.record["id"].get<qint64>());
        stack->back();
    }
    // The loop removed its records again, so this list finds nothing on the server.
    ServerMasterPage *empty = openList(kProducts);
    EXPECT_TRUE(child<QLabel>(empty, "load-state-empty")->isVisible());
    EXPECT_EQ(child<QLabel>(empty, "load-state-empty")->text(), QStringLiteral("No server products found."));
    EXPECT_EQ(loadMoreOf(empty), nullptr);
}

TEST_F(ServerMasterPagesTest, TheAccountsRoleAndPermissionsDecideWhoMayAdd)
{
    const QString open = QStringLiteral("Company server data only. Local ERP records stay separate.");
    // Case and outer blanks do not count, neither in a permission ("SALES ") nor in a role ("
    // manager "). The sales permission opens both kinds, crm only customers and purchase only
    // products, while the manager role needs no permission at all.
    const struct {
        const char *name;
        QString role;
        QStringList permissions;
        bool customers;
        bool products;
    } cases[] = {
        {"sales permission in capitals with a blank", QStringLiteral("Sales"), {QStringLiteral("SALES ")}, true, true},
        {"crm only", QStringLiteral("Clerk"), {QStringLiteral("crm")}, true, false},
        {"purchase only", QStringLiteral("Clerk"), {QStringLiteral("purchase")}, false, true},
        {"manager by role", QStringLiteral(" manager "), {}, true, true},
        {"nothing", QStringLiteral("Clerk"), {QStringLiteral("reports")}, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Signed in before the pages are opened, because they take over the session when they are
        // built.
        session = signIn(9, c.role, QStringLiteral("Main"), c.permissions);
        for (const auto &[kind, allowed, word] : {std::tuple{kCustomers, c.customers, QStringLiteral("customer")},
                                                  std::tuple{kProducts, c.products, QStringLiteral("product")}}) {
            ServerMasterPage *page = openList(kind);
            EXPECT_EQ(child<QPushButton>(page, "master-add")->isEnabled(), allowed) << word.toStdString();
            EXPECT_EQ(child<QLabel>(page, "master-info")->text(),
                      allowed ? open
                              : QStringLiteral("Your server account has no ") + word +
                                    QStringLiteral(" access. Sign in with an authorized account."));
            // Without access the list still loads; adding opens nothing.
            page->addRecord();
            // addRecord() is called directly because a disabled button would swallow the click.
            // This way the check inside the method is tested, not just the state of the button.
            EXPECT_EQ(stack->top() == page, !allowed);
            // Takes away the form, if one was opened, and the list, so that each round starts with
            // the menu alone.
            while (stack->depth() > 1)
                stack->back();
        }
    }
}

TEST_F(ServerMasterPagesTest, EditingWithoutChangesSendsNothingAndAMissingStockStaysUnsent)
{
    masters.add(Kind::customers, json{{"name", "Ravi Stores"}, {"mobile", "98765"}, {"opening_balance", 250.5}});
    masters.add(Kind::products, json{{"name", "Camera"}, {"sale_price", 1200}, {"gst_percentage", "18"}});

    ServerMasterDetailsPage *details = openDetails(openList(kCustomers), 0);
    QTest::mouseClick(child<QPushButton>(details, "details-edit"), Qt::LeftButton);
    ServerMasterEditPage *page = form();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(child<QLabel>(page, "page-title")->text(), QStringLiteral("Edit Server Customer"));
    // The stored 250.5 appears without padding or rounding. A number that changed its form on the
    // way into the field could look like an edit when the form is saved.
    EXPECT_EQ(fieldText(page, "opening_balance"), QStringLiteral("250.5"));
    EXPECT_EQ(fieldText(page, "credit_limit"), QStringLiteral("0")) << "a missing number starts at 0";
    EXPECT_EQ(fieldText(page, "balance_type"), QString()) << "an edit does not take a new record's texts";
    pressSave(page);
    EXPECT_EQ(child<QLabel>(page, "master-form-error")->text(), QStringLiteral("No changes to save."));
    // Neither the filled-in 0 nor the empty balance type counts as a change, or this save would
    // have written values that nobody typed.
    EXPECT_TRUE(writes().isEmpty());
    EXPECT_TRUE(child<QLineEdit>(page, "master-field-name")->isEnabled()) << "the form stays editable";

    // A trailing blank is a change, though the server gets the text trimmed.
    type(page, QStringLiteral("mobile"), QStringLiteral("98765 "));
    pressSave(page);
    ASSERT_EQ(writes().size(), 1);
    EXPECT_EQ(writes().last().json(), (json{{"mobile", "98765"}}));
    // Deletes the pages opened so far, so details and page point to nothing until they are set
    // again below.
    stack->replaceAll(new QWidget);

    details = openDetails(openList(kProducts), 0);
    QTest::mouseClick(child<QPushButton>(details, "details-edit"), Qt::LeftButton);
    page = form();
    // The record has no stock. The field shows 0 for it, and the body checked below must not turn
    // that 0 into a stored value.
    EXPECT_EQ(fieldText(page, "stock"), QStringLiteral("0"));
    type(page, QStringLiteral("sale_price"), QStringLiteral("1250"));
    pressSave(page);
    ASSERT_EQ(writes().size(), 2);
    EXPECT_EQ(writes().last().method, QByteArray("PATCH"));
    // The product has the id 2 because the fake server numbers the records of both kinds together,
    // and the customer was added first.
    EXPECT_EQ(writes().last().path, QStringLiteral("/api/v1/products/2"));
    // Compared as raw bytes, because nlohmann treats 1250 and 1250.0 as equal once parsed and the
    // difference would go unseen.
    EXPECT_EQ(writes().last().body, QByteArray(R"({"sale_price":1250.0})")) << "only the changed key, as a real";
}

TEST_F(ServerMasterPagesTest, FieldChecksRunWhenSaveIsPressed)
{
    // The upper limit of 100 is included, so 100 is sent and 100.5 is not. Stock takes neither a
    // blank nor a fraction, and a name made of blanks counts as no name.
    const struct {
        const char *name;
        const char *key;
        QString text;
        QString message; // empty: accepted and sent
    } cases[] = {
        {"GST 100", "gst_percentage", QStringLiteral("100"), QString()},
        {"GST 100.5", "gst_percentage", QStringLiteral("100.5"),
         QStringLiteral("Enter a nonnegative number up to 100.")},
        {"GST -1", "gst_percentage", QStringLiteral("-1"), QStringLiteral("Enter a nonnegative number up to 100.")},
        {"blank stock", "stock", QString(), QStringLiteral("Enter a nonnegative whole number.")},
        {"stock 2.5", "stock", QStringLiteral("2.5"), QStringLiteral("Enter a nonnegative whole number.")},
        {"price abc", "sale_price", QStringLiteral("abc"), QStringLiteral("Enter a nonnegative number.")},
        {"blank name", "name", QStringLiteral("   "), QStringLiteral("Name is required.")},
    };
    // An account with only the inventory permission, which is enough to add products, so it is the
    // field checks that decide here.
    session = signIn(9, QStringLiteral("Clerk"), QStringLiteral("Main"), {QStringLiteral("inventory")});
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ServerMasterPage *list = openList(kProducts);
        QTest::mouseClick(child<QPushButton>(list, "master-add"), Qt::LeftButton);
        ServerMasterEditPage *page = form();
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(child<QLabel>(page, "page-title")->text(), QStringLiteral("Add Server Product"));
        // The name is filled in first, so that the field under test is the only one that can stop
        // the save. The last case then types over it with blanks.
        type(page, QStringLiteral("name"), QStringLiteral("CCTV Camera"));
        type(page, QString::fromLatin1(c.key), c.text);
        const qsizetype before = writes().size();
        pressSave(page);
        EXPECT_EQ(writes().size() - before, c.message.isEmpty() ? 1 : 0);
        // An accepted form is gone by now, so its fields may be read only in the other branch,
        // where the save was refused and the form is still open.
        if (c.message.isEmpty())
            EXPECT_EQ(stack->top(), list) << "the saved form closes";
        else
            EXPECT_EQ(fieldError(page, c.key), c.message);
        stack->replaceAll(new QWidget);
    }
}

TEST_F(ServerMasterPagesTest, NameLengthIsHeldWhileTypingAndCheckedOnSave)
{
    // Typing stops at the limit.
    ServerMasterPage *list = openList(kCustomers);
    QTest::mouseClick(child<QPushButton>(list, "master-add"), Qt::LeftButton);
    ServerMasterEditPage *page = form();
    // Keys beyond the limit are dropped one by one: of 205 typed characters 200 stay in the name,
    // and of 4005 in the notes 4000.
    type(page, QStringLiteral("name"), QString(205, QLatin1Char('n')));
    EXPECT_EQ(fieldText(page, "name").size(), 200);
    EXPECT_EQ(child<QLabel>(page, "master-field-counter-name")->text(), QStringLiteral("200/200"));
    type(page, QStringLiteral("notes"), QString(4005, QLatin1Char('x')));
    EXPECT_EQ(child<QPlainTextEdit>(page, "master-field-notes")->toPlainText().size(), 4000);
    stack->replaceAll(new QWidget);

    // A longer name already on the server is refused by the check, not cut.
    masters.add(Kind::customers, json{{"name", std::string(201, 'n')}});
    ServerMasterDetailsPage *details = openDetails(openList(kCustomers), 0);
    QTest::mouseClick(child<QPushButton>(details, "details-edit"), Qt::LeftButton);
    page = form();
    // QLineEdit's own length limit also cuts text that is set by code. A plain limit of 200 would
    // lose the last character without a word, and the next save could write the shortened name.
    EXPECT_EQ(fieldText(page, "name").size(), 201);
    // Only the city changes, yet the name is checked as well and holds back the whole save.
    type(page, QStringLiteral("city"), QStringLiteral("Madurai"));
    pressSave(page);
    EXPECT_EQ(fieldError(page, "name"), QStringLiteral("Name must be at most 200 characters."));
    EXPECT_TRUE(writes().isEmpty());
}

TEST_F(ServerMasterPagesTest, ANewRecordSendsEveryKeyTypedAndAnEditOnlyTheChangedOnes)
{
    ServerMasterPage *list = openList(kProducts);
    QTest::mouseClick(child<QPushButton>(list, "master-add"), Qt::LeftButton);
    ServerMasterEditPage *page = form();
    type(page, QStringLiteral("name"), QStringLiteral("  CCTV Camera "));
    type(page, QStringLiteral("stock"), QStringLiteral("12"));
    pressSave(page);
    ASSERT_EQ(writes().size(), 1);
    const FakeRequest create = writes().last();
    EXPECT_EQ(create.method, QByteArray("POST"));
    EXPECT_EQ(create.path, QStringLiteral("/api/v1/products"));
    // The raw body pins what a parsed comparison would let through: the order of the keys and the
    // form of the numbers. Prices and the GST rate go out as reals (0.0), both stock values as
    // integers (12 and 0). Text fields left blank are sent as empty strings, and the blanks around
    // the name are gone.
    EXPECT_EQ(create.body, QByteArray(R"({"name":"CCTV Camera","category":"","sku":"","barcode":"","hsn_code":"",)"
                                      R"("purchase_price":0.0,"sale_price":0.0,"gst_percentage":0.0,"stock":12,)"
                                      R"("minimum_stock":0,"supplier":""})"));
    EXPECT_EQ(stack->top(), list) << "a saved form closes";
    ASSERT_NE(SnackBar::current(stack.get()), nullptr);
    EXPECT_EQ(SnackBar::current(stack.get())->text(), QStringLiteral("Saved to the company server."));
    // The reload starts when the form gives way to the list, so the new row is there only after
    // this wait.
    waitIdle(list);
    EXPECT_EQ(list->rowCount(), 1) << "the list reloads and shows the new record";

    stack->replaceAll(new QWidget);
    list = openList(kCustomers);
    QTest::mouseClick(child<QPushButton>(list, "master-add"), Qt::LeftButton);
    type(form(), QStringLiteral("name"), QStringLiteral("Ravi"));
    pressSave(form());
    ASSERT_EQ(writes().size(), 2);
    // Kept in a variable because items() refers to the json it is called on. Called on the
    // temporary result, it would leave the loop below running over a destroyed object.
    const json customer = writes().last().json();
    std::vector<std::string> keys;
    for (const auto &[key, value] : customer.items())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"name", "mobile", "whatsapp", "email", "address", "city", "gst",
                                              "customer_type", "opening_balance", "balance_type",
                                              "opening_balance_type", "credit_limit", "notes"}));
    // Two separate keys with different spelling: one default is in small letters, the other in
    // capitals. Both are preset for a new customer only; an edit leaves an absent one empty.
    EXPECT_EQ(customer["balance_type"], "receivable");
    EXPECT_EQ(customer["opening_balance_type"], "RECEIVABLE");
    EXPECT_TRUE(customer["credit_limit"].is_number_float());

    // An edit of two fields sends those two.
    waitIdle(list);
    // The list must have finished the reload that followed the save, or there might be no row yet
    // to tap.
    ServerMasterDetailsPage *details = openDetails(list, 0);
    QTest::mouseClick(child<QPushButton>(details, "details-edit"), Qt::LeftButton);
    type(form(), QStringLiteral("city"), QStringLiteral("Salem"));
    type(form(), QStringLiteral("address"), QStringLiteral("2 Main Road"));
    pressSave(form());
    ASSERT_EQ(writes().size(), 3);
    EXPECT_EQ(writes().last().method, QByteArray("PATCH"));
    // The address comes first, as it does in the body of a new customer, although the city was
    // typed first.
    EXPECT_EQ(writes().last().json(), (json{{"address", "2 Main Road"}, {"city", "Salem"}}));
}

TEST_F(ServerMasterPagesTest, AWriteOfUnknownOutcomeLocksTheFormAndARefusalDoesNot)
{
    const QString back = QStringLiteral("Back — check server records");
    // After a time-out, a 5xx or a success without an id the record may or may not exist on the
    // server, and saving again could store it twice, so the form locks. A 409 or 422 says plainly
    // that nothing was stored, so the user can correct the form and save again.
    const struct {
        const char *name;
        FakeAnswer answer;
        QString message;
        bool uncertain;
    } cases[] = {
        {"time-out", FakeAnswer::noAnswer(),
         QStringLiteral("Save result could not be confirmed. Check the tunnel, then return to the list and search "
                        "before saving again."),
         true},
        {"server error", FakeAnswer::detail(500, "boom"),
         QStringLiteral("Server request failed with HTTP 500. Return to the list and search before saving again."),
         true},
        {"answer without an id", FakeAnswer::json(201, json{{"ok", true}}),
         QStringLiteral("Save result could not be confirmed. Return to the list and search before saving again."),
         true},
        {"duplicate",
         FakeAnswer::detail(409, json{{"message", "Mobile already exists."}, {"existing_customer_id", 42}}),
         QStringLiteral("Mobile already exists. Existing server customer ID: 42."), false},
        {"refused field", FakeAnswer::detail(422, "Invalid GST."), QStringLiteral("Invalid GST."), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        server->answerOnce("POST", QStringLiteral("api/v1/customers"), c.answer);
        ServerMasterPage *list = openList(kCustomers);
        QTest::mouseClick(child<QPushButton>(list, "master-add"), Qt::LeftButton);
        ServerMasterEditPage *page = form();
        type(page, QStringLiteral("name"), QStringLiteral("Ravi"));
        const qsizetype before = writes().size();
        // Clicked directly instead of through pressSave(), which would wait for the end; the next
        // checks need the save still running.
        QTest::mouseClick(child<QPushButton>(page, "master-save"), Qt::LeftButton);
        EXPECT_TRUE(page->isSaving());
        EXPECT_EQ(child<QPushButton>(page, "master-save")->text(), QStringLiteral("Saving…"));
        EXPECT_FALSE(stack->back()) << "a running save cannot be left";
        waitSaved(page);
        EXPECT_EQ(child<QLabel>(page, "master-form-error")->text(), c.message);
        EXPECT_EQ(page->isUncertain(), c.uncertain);
        EXPECT_EQ(child<QLineEdit>(page, "master-field-name")->isEnabled(), !c.uncertain);
        EXPECT_EQ(child<QPlainTextEdit>(page, "master-field-notes")->isEnabled(), !c.uncertain);
        EXPECT_EQ(child<QPushButton>(page, "master-save")->isEnabled(), !c.uncertain);
        EXPECT_EQ(child<QPushButton>(page, "master-cancel")->text(), c.uncertain ? back : QStringLiteral("Cancel"));
        // Pressing Enter in a field does not send it again when locked.
        QTest::keyClick(child<QLineEdit>(page, "master-field-mobile"), Qt::Key_Return);
        waitSaved(page);
        // A locked form stays at its one write. An open one sends a second, which no longer meets
        // the one-time answer.
        EXPECT_EQ(writes().size() - before, c.uncertain ? 1 : 2);
        stack->replaceAll(new QWidget);
    }
}

TEST_F(ServerMasterPagesTest, LeavingTheFormReloadsTheListFromTheStart)
{
    for (int i = 0; i < 150; ++i)
        masters.add(Kind::customers, json{{"name", "Customer " + std::to_string(i)}});
    ServerMasterPage *list = openList(kCustomers);
    QTest::mouseClick(loadMoreOf(list), Qt::LeftButton);
    waitIdle(list);
    ASSERT_EQ(list->rowCount(), 150);
    QTest::mouseClick(child<QPushButton>(list, "master-add"), Qt::LeftButton);
    ASSERT_NE(form(), nullptr);
    QTest::mouseClick(child<QPushButton>(form(), "master-cancel"), Qt::LeftButton);
    EXPECT_EQ(stack->top(), list);
    waitIdle(list);
    EXPECT_EQ(requests("GET", QStringLiteral("api/v1/customers"))
                  .last()
                  .queryItems()
                  .queryItemValue(QStringLiteral("offset")),
              QStringLiteral("0"));
    // The 50 rows loaded by "Load more" are gone again: the reload takes the first page only and
    // does not restore how far the user had come.
    EXPECT_EQ(list->rowCount(), 100);

    // After an uncertain save the way back also reloads the list.
    server->answerOnce("POST", QStringLiteral("api/v1/customers"), FakeAnswer::detail(502, "gateway"));
    QTest::mouseClick(child<QPushButton>(list, "master-add"), Qt::LeftButton);
    type(form(), QStringLiteral("name"), QStringLiteral("Ravi"));
    pressSave(form());
    ASSERT_TRUE(form()->isUncertain());
    // Counted just before leaving, so the one load more below belongs to the way back.
    const qsizetype loads = requests("GET", QStringLiteral("api/v1/customers")).size();
    // The same button that cancels an open form is the way back from a locked one.
    QTest::mouseClick(child<QPushButton>(form(), "master-cancel"), Qt::LeftButton);
    waitIdle(list);
    EXPECT_EQ(requests("GET", QStringLiteral("api/v1/customers")).size(), loads + 1);
}

TEST_F(ServerMasterPagesTest, DetailsShowEveryFieldAndReloadAfterASave)
{
    masters.add(Kind::products, json{{"name", "Camera"}, {"sku", "CAM-1"}, {"stock", 4}, {"supplier", nullptr}});
    ServerMasterPage *list = openList(kProducts);
    ServerMasterDetailsPage *details = openDetails(list, 0);
    EXPECT_EQ(child<QLabel>(details, "page-title")->text(), QStringLiteral("Server Product Details"));
    EXPECT_EQ(child<QLabel>(details, "details-name")->text(), QStringLiteral("Camera"));
    EXPECT_EQ(child<QLabel>(details, "details-server-id")->text(), QStringLiteral("Server ID: 1"));
    // A null value (supplier) and an absent key (barcode) look the same, while the number 4 is
    // shown as text.
    const struct {
        const char *key;
        QString shown;
    } fields[] = {{"sku", QStringLiteral("CAM-1")},
                  {"stock", QStringLiteral("4")},
                  {"supplier", QStringLiteral("—")},
                  {"barcode", QStringLiteral("—")}};
    for (const auto &f : fields)
        EXPECT_EQ(
            child<QLabel>(details, (QStringLiteral("details-value-") + QLatin1String(f.key)).toLatin1().constData())
                ->text(),
            f.shown)
            << f.key;

    // The baseline after the first read; exactly one more is expected once the save has returned
    // to this page.
    const qsizetype reads = requests("GET", QStringLiteral("api/v1/products/1")).size();
    QTest::mouseClick(child<QPushButton>(details, "details-edit"), Qt::LeftButton);
    type(form(), QStringLiteral("stock"), QStringLiteral("9"));
    pressSave(form());
    EXPECT_EQ(stack->top(), details);
    EXPECT_EQ(SnackBar::current(stack.get())->text(), QStringLiteral("Saved to the company server."));
    waitIdle(details);
    EXPECT_EQ(requests("GET", QStringLiteral("api/v1/products/1")).size(), reads + 1);
    EXPECT_EQ(child<QLabel>(details, "details-value-stock")->text(), QStringLiteral("9"));

    // A failed reload keeps the record and offers Retry; Edit waits for it.
    server->answerOnce("GET", QStringLiteral("api/v1/products/1"), FakeAnswer::detail(404, "gone"));
    QTest::mouseClick(child<QToolButton>(details, "details-refresh"), Qt::LeftButton);
    waitIdle(details);
    EXPECT_EQ(child<QLabel>(details, "details-error")->text(),
              QStringLiteral("The server record or operation is unavailable. Refresh the list."));
    EXPECT_TRUE(child<QPushButton>(details, "details-retry")->isVisible());
    EXPECT_FALSE(child<QPushButton>(details, "details-edit")->isEnabled());
    EXPECT_EQ(child<QLabel>(details, "details-name")->text(), QStringLiteral("Camera"));
    // A good status with the wrong record: the page asked for id 1 and gets id 2, and must refuse
    // it instead of showing another product under this one.
    server->answerOnce("GET", QStringLiteral("api/v1/products/1"), FakeAnswer::json(200, json{{"id", 2}}));
    QTest::mouseClick(child<QPushButton>(details, "details-retry"), Qt::LeftButton);
    waitIdle(details);
    EXPECT_EQ(child<QLabel>(details, "details-error")->text(),
              QStringLiteral("The server returned an invalid record."));
    // No ready answer is queued any more, so the stored record comes back, the error goes and Edit
    // opens again.
    QTest::mouseClick(child<QPushButton>(details, "details-retry"), Qt::LeftButton);
    waitIdle(details);
    EXPECT_FALSE(child<QLabel>(details, "details-error")->isVisible());
    EXPECT_TRUE(child<QPushButton>(details, "details-edit")->isEnabled());

    // Going back to the list reads it again.
    const qsizetype loads = requests("GET", QStringLiteral("api/v1/products")).size();
    stack->back();
    waitIdle(list);
    EXPECT_EQ(requests("GET", QStringLiteral("api/v1/products")).size(), loads + 1);
}

TEST_F(ServerMasterPagesTest, WithoutAccessDetailsCannotBeEdited)
{
    masters.add(Kind::products, json{{"name", "Camera"}});
    session = signIn(9, QStringLiteral("Clerk"), QStringLiteral("Main"), {QStringLiteral("crm")});
    ServerMasterDetailsPage *details = openDetails(openList(kProducts), 0);
    EXPECT_EQ(child<QLabel>(details, "details-name")->text(), QStringLiteral("Camera"));
    EXPECT_FALSE(child<QPushButton>(details, "details-edit")->isEnabled());
    // Called directly, as the disabled button would not pass on a click. The method itself has to
    // refuse, and the details stay on top.
    details->edit();
    EXPECT_EQ(stack->top(), details);
}

TEST_F(ServerMasterPagesTest, AnAnswerAfterThePagesClosedChangesNothing)
{
    server->answerOnce("GET", QStringLiteral("api/v1/customers"), FakeAnswer::noAnswer());
    // Opened without openList(), which would wait for the load to end; here the page has to go
    // while its load is still open.
    auto *list = new ServerMasterPage(*config, session, kCustomers);
    stack->push(list);
    QCoreApplication::processEvents();
    EXPECT_TRUE(list->isLoading());
    // Waits until the request is really on its way, as otherwise closing the page would leave no
    // late answer to test.
    ASSERT_TRUE(eventually([this] { return !server->requestsTo(QStringLiteral("api/v1/customers")).isEmpty(); }));
    stack->back();
    masters.add(Kind::customers, json{{"name", "Ravi"}});
    server->answerOnce("PATCH", QStringLiteral("api/v1/customers/1"), FakeAnswer::noAnswer());
    // Handing over an existing record makes this an edit, so the save goes out as a PATCH to that
    // record's own path.
    auto *page = show(new ServerMasterEditPage(*config, session, kCustomers, OstrelApiClient(),
                                               masters.rows(Kind::customers).first()));
    type(page, QStringLiteral("city"), QStringLiteral("Salem"));
    page->save();
    ASSERT_TRUE(page->isSaving());
    ASSERT_TRUE(eventually([this] { return !server->requestsTo(QStringLiteral("api/v1/customers/1")).isEmpty(); }));
    // pop() is used because back() refuses to leave a form while its save is running.
    stack->pop();                            // the window closes while the save waits
    ASSERT_TRUE(everyRequestEnded(*server)); // both requests time out after their pages are gone
    EXPECT_EQ(stack->depth(), 1);
    // The late end of the save must not put a message on a window whose form is gone.
    EXPECT_EQ(SnackBar::current(stack.get()), nullptr);
}

} // namespace
} // namespace erp::test
