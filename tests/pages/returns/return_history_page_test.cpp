/*
 * Covers the returns list, the chooser for the original bill and the stored notes behind them.
 * Bills and notes are written to the database, the list page is pushed on the stack, and a new
 * return runs from chooser to entry form to store and back to a reloaded list. Loads finish
 * asynchronously, so the tests wait for isLoading() to clear before they look at the rows. Other
 * cases cover paging, a change of user, what is shown of server sync, and searches whose answers
 * arrive out of order on background threads.
 */
#include "../billing/bill_pages_fixture.h"
#include "support/event_wait.h"

#include "database/returns/return_history_store.h"
#include "pages/returns/return_bill_chooser.h"
#include "pages/returns/return_entry_page.h"
#include "pages/returns/return_history_page.h"
#include "support/connection_mode_sync.h"
#include "support/return_note_rows.h"
#include "support/sql_activity_recorder.h"
#include "utils/all_branches.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include <atomic>
#include <chrono>
#include <future>

namespace erp::test {
namespace {

class ReturnHistoryPageTest : public BillPagesFixture {
protected:
    // A product bill of `quantity` units for `total`, as a sale leaves it.
    qint64 addProductBill(const char *number, double total, qint64 quantity = 2, const char *status = "ACTIVE",
                          QVariant jobCard = QVariant())
    {
        // Each call adds a product of its own, priced at the total over the quantity: 300.0 for 3
        // units gives 100.0 each, the figure a one-unit return is checked against.
        const qint64 product = addProduct(QStringLiteral("Camera"), 10, total / quantity, 0.0);
        // The whole total is left as balance, so a return first lowers the due. A null job card
        // marks an ordinary bill; a value makes it a service invoice.
        const qint64 id = insert(*db, QStringLiteral("bills"),
                                 map({{"bill_number", QString::fromUtf8(number)},
                                      {"bill_type", QStringLiteral("NON_GST")},
                                      {"bill_date", QStringLiteral("2026-04-10T10:00:00.000")},
                                      {"customer_id", customer},
                                      {"customer_name", QStringLiteral("Ravi Kumar")},
                                      {"branch", QStringLiteral("Head Office")},
                                      {"subtotal", total},
                                      {"grand_total", total},
                                      {"balance_amount", total},
                                      {"bill_status", QString::fromUtf8(status)},
                                      {"service_job_card_id", jobCard}}));
        insert(*db, QStringLiteral("bill_items"),
               map({{"bill_id", id},
                    {"product_id", product},
                    {"product_name", QStringLiteral("Camera")},
                    {"quantity", quantity},
                    {"rate", total / quantity},
                    {"taxable_amount", total},
                    {"total", total}}));
        return id;
    }
    ReturnHistoryPage *openReturns()
    {
        // The printer and the chooser are replaced before the page is pushed, so no real dialog
        // opens during a test.
        returns = new ReturnHistoryPage(*session, *db, ReturnKind::sale, stack);
        returns->setPrintDialog(&printer);
        returns->setBillChooser([this](const QString &title, const ReturnHistoryStore::BillChoice &choice) {
            // Stands in for the user: it notes the title and takes the first bill the store
            // offers, or nothing when there is none.
            chooserTitles << title;
            const Rows bills = ReturnHistoryStore(*db).eligibleBills(ReturnKind::sale, choice, std::nullopt, 50);
            return bills.isEmpty() ? std::optional<QVariantMap>() : std::optional<QVariantMap>(bills.first());
        });
        stack->push(returns);
        // EXPECT is needed here, as a fatal ASSERT can be used only in functions returning void. A
        // load that times out is reported, and the test goes on.
        EXPECT_TRUE(erp::test::eventually([this] { return !returns->isLoading(); }));
        return returns;
    }
    void SetUp() override
    {
        BillPagesFixture::SetUp();
        customer = addCustomer(QStringLiteral("Ravi Kumar"), QStringLiteral("9876543210"));
    }

    qint64 customer = 0;
    ReturnHistoryPage *returns = nullptr;
    QStringList chooserTitles;
};

TEST_F(ReturnHistoryPageTest, ANewReturnIsPostedFromTheChosenBillAndListed)
{
    addProductBill("BILL-00001", 300.0, 3);
    openReturns();
    EXPECT_TRUE(returns->texts().contains(QStringLiteral("New Sales Return")));
    QTest::mouseClick(returns->newReturnAction(), Qt::LeftButton);
    EXPECT_EQ(chooserTitles, QStringList({QStringLiteral("Choose original bill")}));
    auto *entry = qobject_cast<ReturnEntryPage *>(stack->top());
    ASSERT_NE(entry, nullptr);
    // There is a single bill with a single line, so the query needs no condition.
    const qint64 line = db->scalar(QStringLiteral("SELECT id FROM bill_items")).toLongLong();
    typeInto(entry->quantityField(line), QStringLiteral("1"));
    typeInto(entry->reasonField(), QStringLiteral("Damaged"));
    QTest::mouseClick(entry->saveButton(), Qt::LeftButton);
    // Wait for the form to close before waiting on the load; with the form still open, isLoading()
    // may be false just because the reload has not begun.
    QTRY_COMPARE_WITH_TIMEOUT(stack->top(), static_cast<QWidget *>(returns), erp::test::kGenerousWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!returns->isLoading(), erp::test::kGenerousWaitMs);
    ASSERT_EQ(returns->notes().size(), 1);
    const QStringList texts = returns->texts();
    // One of three units at 100.00 is returned. The bill is unpaid, so the amount goes wholly
    // against the due, which leaves no credit to use and no "Use credit" action.
    EXPECT_TRUE(texts.contains(QStringLiteral("CN-00001 • BILL-00001 • ₹100.00")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Damaged")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Due reduced ₹100.00 • Credit ₹0.00 • Refund ₹0.00")));
    EXPECT_FALSE(texts.contains(QStringLiteral("Use credit")));

    // The note prints through the print dialog.
    QAbstractButton *print = buttonIn(returns, QStringLiteral("Print note"));
    ASSERT_NE(print, nullptr);
    QTest::mouseClick(print, Qt::LeftButton);
    ASSERT_EQ(printer.jobs.size(), 1);
    // The bytes handed to the printer must begin with the PDF signature.
    EXPECT_TRUE(printer.jobs.first().pdf.startsWith("%PDF"));
}

TEST_F(ReturnHistoryPageTest, ANotesStoredTimestampReadsAsItsDate)
{
    // The time part of the stored value must not show: 2026-12-19T12:52:11.938 reads as
    // 19-12-2026.
    insertReturnNote(*db, QStringLiteral("note-dated"), 0,
                     map({{"party_id", customer}, {"return_date", QStringLiteral("2026-12-19T12:52:11.938")}}));
    openReturns();
    ASSERT_EQ(returns->notes().size(), 1);
    EXPECT_TRUE(returns->texts().contains(QStringLiteral("19-12-2026 • Head Office")))
        << returns->texts().join(QLatin1Char('|')).toStdString();
}

TEST_F(ReturnHistoryPageTest, NotesArriveAPageAtATimeAsTheListScrolls)
{
    // Five notes more than a page holds, so the second fetch comes up short and ends the paging.
    const int total = ReturnHistoryPage::kPageSize + 5;
    // Days cycle from 01 to 28, so each date is valid in April: note 27 falls on the 28th and note
    // 28 wraps round to the 1st.
    for (int i = 1; i <= total; ++i) {
        insertReturnNote(
            *db, QStringLiteral("note-%1").arg(i), 0,
            map({{"source_id", i},
                 {"source_number", QStringLiteral("BILL-%1").arg(i, 5, 10, QLatin1Char('0'))},
                 {"party_id", customer},
                 {"return_date", QStringLiteral("2026-04-%1T10:00:00.000").arg(i % 28 + 1, 2, 10, QLatin1Char('0'))}}));
    }
    openReturns();
    // A fixed size keeps the viewport smaller than a full page of notes, which the scrolling below
    // needs.
    returns->resize(800, 600);
    ASSERT_EQ(returns->notes().size(), ReturnHistoryPage::kPageSize);
    EXPECT_TRUE(returns->hasMore());
    // Newest first: the last note, on the latest day, heads the list.
    EXPECT_EQ(returns->notes().first().value(QStringLiteral("source_number")).toString(),
              QStringLiteral("BILL-%1").arg(total, 5, 10, QLatin1Char('0')));
    auto *scroll = returns->findChild<QScrollArea *>();
    ASSERT_NE(scroll, nullptr);
    // The range stays at zero until the cards are laid out, and setting the bar to its maximum
    // then would move nothing and fetch nothing.
    QTRY_VERIFY_WITH_TIMEOUT(scroll->verticalScrollBar()->maximum() > 0, erp::test::kGenerousWaitMs);
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    QTRY_COMPARE_WITH_TIMEOUT(returns->notes().size(), total, erp::test::kGenerousWaitMs);
    EXPECT_FALSE(returns->hasMore());
    // One card per note: the second page is added to the first and does not draw it again.
    EXPECT_EQ(returns->findChildren<QFrame *>(QStringLiteral("return-note")).size(), total);
    QStringList shown;
    for (const QVariantMap &note : returns->notes())
        shown << note.value(QStringLiteral("source_number")).toString();
    // removeDuplicates() returns how many entries it dropped, so zero means that the two pages do
    // not overlap.
    EXPECT_EQ(shown.removeDuplicates(), 0);

    // Refresh starts over from the first page and does not reload everything scrolled so far.
    QTest::mouseClick(returns->refreshAction(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!returns->isLoading(), erp::test::kGenerousWaitMs);
    EXPECT_EQ(returns->notes().size(), ReturnHistoryPage::kPageSize);
    // The cards are polled separately, as old widgets may go a little after the load has ended.
    QTRY_COMPARE_WITH_TIMEOUT(returns->findChildren<QFrame *>(QStringLiteral("return-note")).size(),
                              ReturnHistoryPage::kPageSize, erp::test::kGenerousWaitMs);
}

TEST_F(ReturnHistoryPageTest, CancelledBillsAndServiceInvoicesAreNeverOffered)
{
    // One bill is ruled out by its status and the other by its job card; both would otherwise
    // qualify.
    addProductBill("BILL-1", 100.0, 1, "CANCELLED");
    addProductBill("BILL-2", 100.0, 1, "ACTIVE", 7);
    ReturnHistoryStore::BillChoice choice;
    // All branches are in scope, so an empty list cannot be put down to the branch filter.
    choice.branchScope = AllBranches::kName;
    ReturnBillChooser chooser(*db, ReturnKind::sale, choice, QStringLiteral("Choose original bill"));
    ASSERT_TRUE(erp::test::eventually([&] { return !chooser.isLoading(); }));
    EXPECT_TRUE(chooser.isEmptyShown());
    // The counter-check: an ordinary bill made by the same helper is offered, alone, so the empty
    // list above came from the two exclusions. A new chooser is built to read the bills again.
    addProductBill("BILL-3", 100.0, 1);
    ReturnBillChooser offered(*db, ReturnKind::sale, choice, QStringLiteral("Choose original bill"));
    ASSERT_TRUE(erp::test::eventually([&] { return !offered.isLoading(); }));
    EXPECT_FALSE(offered.isEmptyShown());
    ASSERT_EQ(offered.model()->rowCount(), 1);
    EXPECT_EQ(offered.model()->data(offered.model()->index(0, 0)).toString(),
              QStringLiteral("BILL-3\nRavi Kumar • Head Office"));
}

TEST_F(ReturnHistoryPageTest, AChangeOfUserOrScopeStopsEveryAction)
{
    addProductBill("BILL-00001", 300.0, 3);
    openReturns();
    // The page must have loaded properly under the first user, or the later error would prove
    // nothing.
    ASSERT_TRUE(returns->loadError().isEmpty());
    insert(*db, QStringLiteral("company_branches"), map({{"branch_name", QStringLiteral("Tiruppur")}}));
    // The session has to learn of the new branch before a user is created for it and signs in.
    session->reloadCompanyConfiguration(helper());
    createUser(QStringLiteral("clerk"), QStringLiteral("Sales"), QStringLiteral("pass1"), QStringLiteral("Tiruppur"),
               {QStringLiteral("invoice")});
    // The login changes the user inside the session that the open page already holds; the page
    // itself is not rebuilt.
    ASSERT_TRUE(session->login(helper(), QStringLiteral("clerk"), QStringLiteral("pass1")));
    returns->newReturn();
    EXPECT_EQ(snack(), ReturnHistoryPage::kAccessChanged);
    // The refusal comes before the chooser is asked, so no bill is offered to the wrong user.
    EXPECT_TRUE(chooserTitles.isEmpty());
    // An explicit load is refused with the same message and also disables the action for a new
    // return.
    returns->load();
    EXPECT_EQ(returns->loadError(), ReturnHistoryPage::kAccessChanged);
    EXPECT_FALSE(returns->newReturnAction()->isEnabled());
}

TEST_F(ReturnHistoryPageTest, ASyncedNotePrintsTheServersNumber)
{
    const qint64 bill = addProductBill("BILL-00001", 300.0, 3);
    openReturns();
    returns->newReturn();
    auto *entry = qobject_cast<ReturnEntryPage *>(stack->top());
    ASSERT_NE(entry, nullptr);
    // The line is looked up by its bill, since the form names its quantity fields by bill item id.
    typeInto(entry->quantityField(
                 db->scalar(QStringLiteral("SELECT id FROM bill_items WHERE bill_id = ?"), {bill}).toLongLong()),
             QStringLiteral("1"));
    typeInto(entry->reasonField(), QStringLiteral("Damaged"));
    entry->save();
    QTRY_VERIFY_WITH_TIMEOUT(!returns->isLoading(), erp::test::kGenerousWaitMs);
    const qint64 note = db->scalar(QStringLiteral("SELECT id FROM document_returns")).toLongLong();
    ReturnHistoryStore reads(*db);
    // Without an outbox row the note has no server number, which is reported as nullopt and not as
    // an empty string.
    EXPECT_EQ(reads.serverNoteNumber(note), std::nullopt);
    // Written by hand as a finished sync would leave it: the status is synced, and the number sits
    // in the receipt under note and then note_number.
    insert(*db, QStringLiteral("return_sync_outbox"),
           map({{"local_return_id", note},
                {"endpoint", QStringLiteral("/returns")},
                {"server_user_id", 1},
                {"local_user_id", 1},
                {"device_id", QStringLiteral("device")},
                {"request_json", QStringLiteral("{}")},
                {"status", QStringLiteral("synced")},
                {"receipt_json", QStringLiteral("{\"note\":{\"note_number\":\"CN-2026-7\"}}")}}));
    // The same store object finds the number now, so the earlier miss was not remembered.
    EXPECT_EQ(reads.serverNoteNumber(note), std::optional<QString>(QStringLiteral("CN-2026-7")));
    EXPECT_FALSE(returns->notePdf(returns->notes().first()).isEmpty());
}

// A note's sync state is news only where notes go to the company server.
TEST_F(ReturnHistoryPageTest, ANoteShowsItsSyncStateOnlyWhenTheShopSyncsWithTheServer)
{
    const qint64 bill = addProductBill("BILL-00001", 300.0, 3);
    insertReturnNote(
        *db, QStringLiteral("note-1"), 0,
        map({{"source_id", bill}, {"party_id", customer}, {"source_number", QStringLiteral("BILL-00001")}}));
    ConnectionModeSync sync(helper(), *session);
    struct Case {
        const char *name;
        // Three states: nullopt means no controller at all, false a controller set to local, true
        // one set to the company server.
        std::optional<bool> cloud;
        bool syncShown;
    };
    const Case cases[] = {
        {"no sync engine", std::nullopt, false}, {"local only", false, false}, {"company server", true, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The test is whether cloud holds a value, not what the value is, so the local case still
        // gets a controller.
        session->setSyncController(c.cloud ? &sync.controller() : nullptr);
        if (c.cloud)
            sync.choose(*c.cloud);
        // Each case opens a new page and pops it at the end of the round, because the mode is set
        // before the page is built.
        openReturns();
        ASSERT_EQ(returns->notes().size(), 1);
        const QStringList shown = returns->texts();
        const bool syncShown = std::any_of(
            shown.cbegin(), shown.cend(), [](const QString &text) { return text.startsWith(QStringLiteral("Sync:")); });
        EXPECT_EQ(syncShown, c.syncShown) << shown.join(QStringLiteral(" | ")).toStdString();
        // The note itself must be listed in each case, or a missing sync line could simply mean an
        // empty list.
        EXPECT_TRUE(shown.contains(QStringLiteral("Damaged"))) << shown.join(QStringLiteral(" | ")).toStdString();
        stack->pop();
    }
    // The controller belongs to the local sync object, while the session outlives this function,
    // so the pointer is cleared before that object goes away.
    session->setSyncController(nullptr);
}

// Watches the statements of the file from its open on.
class ReturnBillChooserReadsTest : public ReturnHistoryPageTest {
protected:
    // As a member it is constructed before SetUp() runs, and so before the database is opened
    // there.
    SqlActivityRecorder recorder;

    // Gives the numbers in row order, so a comparison checks the sorting as well as the content.
    QStringList offeredNumbers(const ReturnBillChooser &chooser) const
    {
        QStringList numbers;
        for (int row = 0; row < chooser.model()->rowCount(); ++row)
            numbers << chooser.model()->rowAt(row).value(QStringLiteral("bill_number")).toString();
        return numbers;
    }
};

TEST_F(ReturnBillChooserReadsTest, TheBillsAndEachSearchAreReadOffTheWindowsThreadTheNewestShown)
{
    // The numbers are picked so that each search has a distinct answer: 0002 matches one bill,
    // 0001 matches two, and no search gives all three.
    addProductBill("BILL-00011", 100.0, 1);
    addProductBill("BILL-00012", 100.0, 1);
    addProductBill("BILL-00021", 100.0, 1);
    const QString file = QFileInfo(db->path()).absoluteFilePath();
    const QByteArray listing = "ORDER BY id DESC LIMIT ?";
    // Taken as a baseline, since the fixture's own work may already have read on this thread; the
    // end of the test checks that the count has not grown.
    const int onWindowBefore = recorder.countOnMainThread(file, listing);
    ReturnHistoryStore::BillChoice choice;
    choice.branchScope = AllBranches::kName;
    ReturnBillChooser chooser(*db, ReturnKind::sale, choice, QStringLiteral("Choose original bill"));
    chooser.show();
    ASSERT_TRUE(erp::test::eventually([&] { return !chooser.isLoading(); }));
    EXPECT_EQ(offeredNumbers(chooser),
              QStringList({QStringLiteral("BILL-00021"), QStringLiteral("BILL-00012"), QStringLiteral("BILL-00011")}));

    // The first search's read is held on its pool thread while the user
    // types on: the newer search is answered, and the older answer, let go
    // afterwards, never replaces it.
    std::atomic<bool> holdNext{true};
    std::promise<void> release;
    // A shared future can be copied along with the hook, which a plain std::future would not
    // allow.
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> held{false};
    recorder.setStatementHook([&, released](const SqlActivityRecorder::Event &event) {
        // The order of the conditions matters: exchange() comes last, so main-thread and
        // non-search statements do not use up the single hold. The first background search is
        // stopped, and later ones pass.
        if (event.onMainThread || !event.sql.contains("LIKE ? ESCAPE") || !holdNext.exchange(false))
            return;
        held = true;
        // The wait is bounded, so a test that fails before the release does not block the pool
        // thread for good.
        released.wait_for(std::chrono::milliseconds(erp::test::kGenerousWaitMs));
    });
    QTest::keyClicks(chooser.searchField(), QStringLiteral("bill-0002"));
    // The older read must be held before the next text is typed, otherwise the newer search might
    // be the one caught.
    ASSERT_TRUE(erp::test::eventually([&] { return held.load(); }));
    typeInto(chooser.searchField(), QStringLiteral("bill-0001"));
    // Two rows can come only from the newer search: the first list had three, and the held search
    // would give one.
    ASSERT_TRUE(erp::test::eventually([&] { return offeredNumbers(chooser).size() == 2; }));
    release.set_value();
    // Lets the older answer arrive before the rows are checked; without this the test could pass
    // simply because it had not come yet.
    ASSERT_TRUE(erp::test::drainEvents());
    // The hook refers to locals of this test, so it is removed before they go out of scope.
    recorder.setStatementHook({});
    EXPECT_FALSE(chooser.isLoading());
    EXPECT_EQ(offeredNumbers(chooser), QStringList({QStringLiteral("BILL-00012"), QStringLiteral("BILL-00011")}));
    EXPECT_FALSE(chooser.isEmptyShown());

    chooser.searchField()->clear();
    QTest::keyClicks(chooser.searchField(), QStringLiteral("nobody"));
    ASSERT_TRUE(erp::test::eventually([&] { return chooser.isEmptyShown(); }));
    EXPECT_TRUE(offeredNumbers(chooser).isEmpty());

    // Every list read ran on the pool.
    EXPECT_GE(recorder.count(file, listing), 4);
    // At least four reads are expected: the opening list and the searches for bill-0002, bill-0001
    // and nobody. None of them may add to the main-thread count taken at the start.
    EXPECT_EQ(recorder.countOnMainThread(file, listing), onWindowBefore);
}

} // namespace
} // namespace erp::test
