/*
 * Opens the invoice history page over a seeded database, works it with mouse clicks and key
 * presses, and checks its tiles, count line, cancelled line, rows, search, filters and dialogs. A
 * typical case seeds bills with addBill, calls openHistory, which returns once rows and figures
 * are read, then acts and checks. The page reads in the background, so checks after an action go
 * through waitForList or a polling macro. Dialog answers are registered with onDialog ahead of the
 * step that opens the dialog, because the dialog has to find its answer waiting. One derived
 * fixture also records SQL statements, to tell on which thread the list is read.
 */
#include "bill_pages_fixture.h"

#include "main/navigation_registry.h"
#include "pages/billing/bill_card.h"
#include "support/event_wait.h"
#include "support/find_child.h"
#include "support/sql_activity_recorder.h"
#include "support/tool_tip_probe.h"
#include "support/widget_pixels.h"
#include "widgets/entry/customer_entry_fields.h"
#include "widgets/entry/fast_labour_entry_row.h"
#include "widgets/password_prompt_dialog.h"
#include "widgets/theme_palette.h"

#include <QAbstractItemModelTester>
#include <QFileInfo>
#include <QLayout>
#include <QMessageBox>

#include <atomic>
#include <chrono>
#include <future>

namespace erp::test {
namespace {

class BillHistoryPageTest : public BillPagesFixture {};

TEST_F(BillHistoryPageTest, AnEmptyFileShowsZeroTilesAndNoInvoices)
{
    openHistory();
    EXPECT_EQ(history->tileValue(0), QStringLiteral("0"));
    // Tile 0 is a bill count, while tiles 1 to 3 are money with a rupee sign and two decimals. An
    // empty table must read ₹0.00 here, since a blank tile stands for figures that are not read
    // yet.
    for (int tile = 1; tile < 4; ++tile)
        EXPECT_EQ(history->tileValue(tile), QStringLiteral("₹0.00"));
    EXPECT_EQ(history->countLine(), QStringLiteral("All Invoices: 0"));
    EXPECT_TRUE(history->isEmptyShown());
    EXPECT_EQ(history->emptyText(), QStringLiteral("No Invoices Found"));
    EXPECT_TRUE(history->cancelledLine().isEmpty());
}

TEST_F(BillHistoryPageTest, ANewInvoiceHeadsTheListAfterThePreviewCloses)
{
    // This older bill of 1000.00, the default total, gives the new invoice something to be placed
    // above and is part of the sum checked at the end.
    addBill({.number = "GST-00001"});
    openHistory();
    QTest::mouseClick(history->addInvoiceButton(), Qt::LeftButton);
    ASSERT_EQ(stack->top(), page);
    // A radio button reacts to clicks on its indicator and words, so the click goes near the left
    // edge. The centre of a button stretched across a wide layout can miss both.
    QTest::mouseClick(test::child<QRadioButton>(page, "NON_GST"), Qt::LeftButton, {}, QPoint(5, 5));
    FastLabourEntryRow *labour = test::child<FastLabourEntryRow>(page, "labour-table");
    typeInto(labour->description(), QStringLiteral("Wiring"));
    typeInto(labour->quantity(), QStringLiteral("1"));
    typeInto(labour->rate(), QStringLiteral("450"));
    QTest::mouseClick(labour->addButton(), Qt::LeftButton);
    typeInto(test::child<CustomerEntryFields>(page, "customer-fields")->nameField(), QStringLiteral("Asha Devi"));
    typeInto(test::child<CustomerEntryFields>(page, "customer-fields")->mobileField(), QStringLiteral("9876501234"));
    QTest::mouseClick(test::child<QPushButton>(page, "save-bill"), Qt::LeftButton);
    // The macro evaluates `preview` again at each poll, which matters because the pointer is
    // filled by the factory once the saved bill is shown. The cast gives both sides the same
    // pointer type, as the comparison template requires.
    QTRY_COMPARE_WITH_TIMEOUT(stack->top(), static_cast<QWidget *>(preview), erp::test::kGenerousWaitMs);
    // The first step back leaves the preview and the second leaves the billing page, so the
    // history page is on top again.
    stack->back();
    stack->back();
    ASSERT_EQ(stack->top(), history);
    // Polls for the new number itself, so rows left from before the save cannot pass as the
    // reloaded list. While the list is empty, value(0) yields an empty string and the polling
    // simply goes on.
    QTRY_COMPARE_WITH_TIMEOUT(listedNumbers().value(0), QStringLiteral("BILL-00001"), erp::test::kGenerousWaitMs);
    waitForList();
    EXPECT_EQ(listedNumbers(), QStringList({QStringLiteral("BILL-00001"), QStringLiteral("GST-00001")}));
    // 1000.00 from the seeded bill and 450.00 from one labour line of quantity 1 at rate 450.
    EXPECT_EQ(history->tileValue(1), QStringLiteral("₹1450.00"));
    EXPECT_EQ(history->countLine(), QStringLiteral("All Invoices: 2"));
}

TEST_F(BillHistoryPageTest, AddInvoiceIsAFilledButtonWithAReadableIcon)
{
    openHistory();
    auto *add = test::child<QPushButton>(history, "add-invoice");
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->text(), QStringLiteral("ADD INVOICE"));
    EXPECT_FALSE(add->icon().isNull());
    // The fill covers more of the button than icon and words do, so the most frequent colour of
    // its pixels is taken as the background.
    const QColor fill = WidgetPixels::dominant(add);
    EXPECT_EQ(fill, ThemePalette::color(ThemeColor::Primary)) << fill.name().toStdString();
    // The white icon and words stand out from the fill.
    EXPECT_GE(WidgetPixels::contrast(fill, ThemePalette::color(ThemeColor::OnPrimary)), 3.0);
    // The contrast check compares two colours and would pass on a button with nothing drawn on it.
    // Counting pixels close to the foreground colour shows that icon and words were really
    // painted.
    EXPECT_GT(WidgetPixels::countNear(add, ThemePalette::color(ThemeColor::OnPrimary)), 40);
}

TEST_F(BillHistoryPageTest, TilesCountActiveBillsAndTheLineCountsCancelledOnes)
{
    // Active bills sum to 100.10 + 200.20 = 300.30, with 40.05 received. Their balances are 60.05
    // and 200.20, together 260.25.
    addBill({.number = "GST-1", .total = 100.10, .advance = 40.05});
    addBill({.number = "GST-2", .total = 200.20});
    // The cancelled bills carry a large total of 999.0, so a sum that took in even one of them
    // would be far off the expected tiles.
    for (const char *number : {"GST-3", "GST-4", "GST-5"})
        addBill({.number = number, .total = 999.0, .balance = 0.0, .status = "CANCELLED"});
    openHistory();
    // Stays attached while the filters below change the rows, and reports inconsistent model
    // signals or indexes as warnings.
    QAbstractItemModelTester tester(history->model(), QAbstractItemModelTester::FailureReportingMode::Warning);
    EXPECT_EQ(history->tileValue(0), QStringLiteral("2"));
    EXPECT_EQ(history->tileValue(1), QStringLiteral("₹300.30"));
    EXPECT_EQ(history->tileValue(2), QStringLiteral("₹40.05"));
    EXPECT_EQ(history->tileValue(3), QStringLiteral("₹260.25"));
    EXPECT_EQ(history->cancelledLine(), QStringLiteral("3 cancelled invoices kept in history"));
    // Rows come newest first, so row 0 is GST-5, the last bill added and one of the cancelled
    // ones.
    EXPECT_EQ(BillCard::typeLine(history->model()->rowAt(0)), QStringLiteral("CANCELLED • GST Bill"));
    // The card shows it in its type line, after the branch.
    EXPECT_TRUE(
        test::child<CardList>(history, "load-state")->cardTexts(0).contains(QStringLiteral("CANCELLED • GST Bill")));

    struct Case {
        const char *filter;
        const char *count;
        int rows;
        const char *empty;
    };
    // GST-1 is partial, with 40.05 received of 100.10, and GST-2 is due, with nothing received.
    // The cancelled bills have a zero balance and still do not count as paid. The GST filter goes
    // by bill type alone, so it gives all five, cancelled ones included.
    const QList<Case> cases = {
        {"PAID", "Paid Invoices: 0", 0, "No Paid Invoices Found"},
        {"PARTIAL", "Partial Invoices: 1", 1, "No Partial Payment Invoices Found"},
        {"DUE", "Due Invoices: 1", 1, "No Due Invoices Found"},
        {"GST", "GST Invoices: 5", 5, "No GST Invoices Found"},
        {"NON_GST", "Non-GST Invoices: 0", 0, "No Non-GST Invoices Found"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.filter);
        QTest::mouseClick(history->filterButton(QString::fromUtf8(c.filter)), Qt::LeftButton);
        waitForList();
        EXPECT_EQ(history->countLine(), QString::fromUtf8(c.count));
        EXPECT_EQ(history->model()->rowCount(), c.rows);
        EXPECT_EQ(history->isEmptyShown(), c.rows == 0);
        // The empty text follows the chosen filter even while rows are listed, so it is checked
        // apart from whether it is shown.
        EXPECT_EQ(history->emptyText(), QString::fromUtf8(c.empty));
        // The tiles never follow the filter.
        EXPECT_EQ(history->tileValue(0), QStringLiteral("2"));
    }
}

TEST_F(BillHistoryPageTest, TheFiguresFillInPlaceWithoutMovingTheList)
{
    addBill({.number = "GST-1", .total = 100.0});
    addBill({.number = "GST-2", .total = 50.0, .balance = 0.0, .status = "CANCELLED"});
    // Built by hand because openHistory returns after loading has ended, and this case needs the
    // page as it looks before the first read.
    history = new BillHistoryPage(*session, *db, stack);
    history->resize(900, 700);
    history->show();
    QWidget *body = history->list()->parentWidget();
    const auto bodyTop = [&] {
        // Applies pending layout changes at once. Without it the position could still be the one
        // from before the figures were filled in.
        history->layout()->activate();
        return body->mapTo(history, QPoint(0, 0)).y();
    };
    // Nothing read yet: empty tiles, no count, no cancelled line.
    ASSERT_TRUE(history->tileValue(0).isEmpty());
    // Taken before any event loop runs, so it is the list's position while the tiles are still
    // blank.
    const int before = bodyTop();
    QTRY_VERIFY_WITH_TIMEOUT(!history->isLoading(), erp::test::kGenerousWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!history->isSummarizing(), erp::test::kGenerousWaitMs);
    EXPECT_EQ(history->tileValue(0), QStringLiteral("1"));
    // One bill takes the singular "invoice", where three give "invoices".
    EXPECT_EQ(history->cancelledLine(), QStringLiteral("1 cancelled invoice kept in history"));
    EXPECT_EQ(history->countLine(), QStringLiteral("All Invoices: 2"));
    EXPECT_EQ(bodyTop(), before);
    // The page was not pushed on the stack, so the test deletes it itself.
    delete history;
}

TEST_F(BillHistoryPageTest, SearchWaitsForTheTypingToPauseAndIgnoresCaseAndSpaces)
{
    addBill({.number = "GST-00012", .mobile = "9443012345"});
    addBill({.number = "BILL-00003", .type = "NON_GST"});
    openHistory();
    // Trimmed and compared without case, "gst-0001" is the beginning of GST-00012 and does not
    // occur in BILL-00003.
    QTest::keyClicks(history->searchField(), QStringLiteral("  gst-0001 "));
    // Still the whole list while the user types.
    EXPECT_EQ(history->model()->rowCount(), 2);
    QTRY_COMPARE_WITH_TIMEOUT(listedNumbers(), QStringList({QStringLiteral("GST-00012")}), erp::test::kGenerousWaitMs);
    waitForList();
    EXPECT_EQ(history->countLine(), QStringLiteral("All Invoices: 1"));
    // These digits lie in the middle of 9443012345. They occur neither in the default mobile
    // number of the other bill nor in the bill numbers, so a match has to come from the mobile
    // column.
    typeInto(history->searchField(), QStringLiteral("30123"));
    QTRY_COMPARE_WITH_TIMEOUT(listedNumbers(), QStringList({QStringLiteral("GST-00012")}), erp::test::kGenerousWaitMs);
}

// Watches the statements of the file from its open on.
class BillHistorySearchReadsTest : public BillHistoryPageTest {
protected:
    // A fixture member is constructed before SetUp runs, so the recorder is in place before
    // anything SetUp does.
    SqlActivityRecorder recorder;
};

TEST_F(BillHistorySearchReadsTest, EachSearchIsReadOffTheWindowsThreadAndTheNewestIsShown)
{
    // The three numbers tell the searches apart by row count: "gst-0002" matches GST-00021,
    // "gst-0001" matches the two others, and "gst-000" matches all three.
    addBill({.number = "GST-00011"});
    addBill({.number = "GST-00012"});
    addBill({.number = "GST-00021"});
    openHistory();
    const QString file = QFileInfo(db->path()).absoluteFilePath();
    const QByteArray listing = "ORDER BY id DESC LIMIT ?";
    // Both counts are taken after the page has opened. At the end the total must have grown while
    // the main thread's share is unchanged, which places the later reads on other threads.
    const int onWindow = recorder.countOnMainThread(file, listing);
    const int everywhere = recorder.count(file, listing);

    // Holds the next search statement on its pool thread until released.
    std::atomic<bool> holdNext{false};
    // Set on the pool thread and polled by the test on the window's thread, hence atomic.
    std::atomic<bool> held{false};
    // A promise can be fulfilled once, so each hold makes a new one.
    std::shared_ptr<std::promise<void>> release;
    const auto holdNextSearch = [&] {
        release = std::make_shared<std::promise<void>>();
        held = false;
        holdNext = true;
        recorder.setStatementHook(
            [&, released = release->get_future().share()](const SqlActivityRecorder::Event &event) {
                // The order of the tests matters. The exchange comes last, so the flag is used up
                // by a background search statement and not by some other statement that passes
                // first. Later searches then find it cleared and run freely.
                if (event.onMainThread || !event.sql.contains("LIKE ? ESCAPE") || !holdNext.exchange(false))
                    return;
                // Raised before the wait, as the test goes on when it sees this flag.
                held = true;
                // The wait has a limit, so the pool thread is not blocked for good when a failed
                // check ends the test before the release.
                released.wait_for(std::chrono::milliseconds(erp::test::kGenerousWaitMs));
            });
    };
    const auto releaseAndSettle = [&] {
        // Lets the held read finish, waits for the page, then drains the events so that a late
        // answer has been delivered before the caller looks at the rows. The hook is removed last.
        release->set_value();
        waitForList();
        ASSERT_TRUE(erp::test::drainEvents());
        recorder.setStatementHook({});
    };

    // The user types on while the first search is read: the newer search is
    // answered, and the older answer, let go afterwards, never replaces it.
    holdNextSearch();
    QTest::keyClicks(history->searchField(), QStringLiteral("gst-0002"));
    // Typing on before the first search is really held would let the pause timer merge both texts
    // into one search.
    ASSERT_TRUE(erp::test::eventually([&] { return held.load(); }));
    EXPECT_TRUE(history->isLoading());
    typeInto(history->searchField(), QStringLiteral("gst-0001"));
    // Two rows can come from the newer search alone: the full list has three and the held search
    // would give one.
    ASSERT_TRUE(erp::test::eventually([&] { return listedNumbers().size() == 2; }));
    releaseAndSettle();
    EXPECT_EQ(listedNumbers(), QStringList({QStringLiteral("GST-00012"), QStringLiteral("GST-00011")}));
    EXPECT_EQ(history->countLine(), QStringLiteral("All Invoices: 2"));

    // A filter chosen while a search is read reads again for it.
    holdNextSearch();
    typeInto(history->searchField(), QStringLiteral("gst-000"));
    ASSERT_TRUE(erp::test::eventually([&] { return held.load(); }));
    // The three bills are of type GST, so the right answer is empty. Had the held "gst-000" answer
    // been taken, three rows would show.
    QTest::mouseClick(history->filterButton(QStringLiteral("NON_GST")), Qt::LeftButton);
    releaseAndSettle();
    EXPECT_TRUE(listedNumbers().isEmpty());
    EXPECT_EQ(history->countLine(), QStringLiteral("Non-GST Invoices: 0"));

    EXPECT_GT(recorder.count(file, listing), everywhere);
    EXPECT_EQ(recorder.countOnMainThread(file, listing), onWindow);
}

TEST_F(BillHistoryPageTest, OnlyTheUsersBranchIsListed)
{
    addBill({.number = "GST-1"});
    const qint64 other = addBill({.number = "GST-2"});
    // addBill writes the same branch for each bill, so the second one is moved to the other branch
    // afterwards.
    update(*db, QStringLiteral("bills"), map({{"branch", QStringLiteral("Tiruppur")}}), QStringLiteral("id = ?"),
           {other});
    insert(*db, QStringLiteral("company_branches"), map({{"branch_name", QStringLiteral("Tiruppur")}}));
    // Comes after the insert, so that the session's configuration is read with the new branch in
    // the table, and before a user of that branch is created.
    session->reloadCompanyConfiguration(helper());
    createUser(QStringLiteral("clerk"), QStringLiteral("Sales"), QStringLiteral("pass1"), QStringLiteral("Tiruppur"),
               {QStringLiteral("invoice")});
    // The login precedes openHistory because the page is to open with the clerk's session, not the
    // one the fixture began with.
    ASSERT_TRUE(session->login(helper(), QStringLiteral("clerk"), QStringLiteral("pass1")));
    openHistory();
    EXPECT_EQ(listedNumbers(), QStringList({QStringLiteral("GST-2")}));
    EXPECT_EQ(history->countLine(), QStringLiteral("All Invoices: 1"));
}

TEST_F(BillHistoryPageTest, CancellingABillWithNothingReceivedSkipsTheSettlement)
{
    const qint64 id = addBill({.number = "GST-00007"});
    openHistory();
    // Registered ahead of the click. It answers the confirmation and the password and nothing
    // between them, so a settlement step would be left without an answer.
    authorizeCancellation();
    clickCard(0, BillCard::Action::Cancel);
    QTRY_COMPARE_WITH_TIMEOUT(snack(), QStringLiteral("Bill cancelled."), erp::test::kGenerousWaitMs);
    // Upper-cased before comparing, so the check does not depend on the letter case the status is
    // stored in.
    EXPECT_EQ(billRow(id).value(QStringLiteral("bill_status")).toString().toUpper(), QStringLiteral("CANCELLED"));
    waitForList();
    EXPECT_EQ(history->cancelledLine(), QStringLiteral("1 cancelled invoice kept in history"));
    EXPECT_TRUE(actionRect(0, BillCard::Action::Cancel).isEmpty());
    // The card has no cancel button any more, so the method is called directly. The message is
    // checked without polling, which means the refusal has to happen within the call.
    history->cancelBillFromHistory(history->model()->rowAt(0));
    EXPECT_EQ(snack(), QStringLiteral("This bill is already cancelled."));
}

TEST_F(BillHistoryPageTest, ResolvingOverACardsIconsNamesTheirActions)
{
    addBill({.number = "GST-00001"});
    // A job card id makes the bill a service invoice, which has a delete icon. The cancelled one
    // further down keeps that icon.
    addBill({.number = "GST-00002", .jobCard = 7});
    addBill({.number = "GST-00003", .status = "CANCELLED", .jobCard = 8});
    openHistory();
    waitForList();
    using Action = BillCard::Action;
    // Looks the row up by bill number, since the newest bill comes first and row numbers therefore
    // run against the order of insertion.
    const auto at = [&](const char *number) {
        return static_cast<int>(listedNumbers().indexOf(QString::fromUtf8(number)));
    };
    const auto icon = [&](const char *number, Action action) {
        const int row = at(number);
        return actionRect(row, action);
    };
    struct Case {
        const char *where;
        QPoint point;
        const char *tip;
    };
    const Case cases[] = {
        {"cancel icon of a sale", icon("GST-00001", Action::Cancel).center(), "Cancel sale / service"},
        {"cancel icon of a service invoice", icon("GST-00002", Action::Cancel).center(), "Cancel sale / service"},
        {"delete icon of a service invoice", icon("GST-00002", Action::Delete).center(), "Delete Service Invoice"},
        {"delete icon of a cancelled one", icon("GST-00003", Action::Delete).center(), "Delete Service Invoice"},
        {"the card's middle", history->cardRect(at("GST-00001")).center(), ""},
    };
    for (const Case &c : cases) {
        // An icon the card does not show gives an empty rectangle, whose centre is (0, 0). The
        // null point is thus reported as a missing icon and not as a wrong tip.
        ASSERT_FALSE(c.point.isNull()) << c.where;
        EXPECT_EQ(toolTipAt(history->list(), c.point), QString::fromUtf8(c.tip)) << c.where;
    }
}

TEST_F(BillHistoryPageTest, TheLinkedPaymentSentenceAppearsOnlyAboveOnePaisa)
{
    // The two advances sit on either side of the limit: 0.01 must not bring up the sentence, 0.02
    // must.
    addBill({.number = "GST-1", .advance = 0.01});
    addBill({.number = "GST-2", .advance = 0.02});
    openHistory();
    for (int row = 0; row < 2; ++row) {
        const QVariantMap bill = history->model()->rowAt(row);
        QString shown;
        onDialog<QDialog>([&shown](QDialog *dialog) {
            // The text is copied before KEEP is pressed, while the dialog is still open.
            shown = test::child<QLabel>(dialog, "confirmation-text")->text();
            press(dialog, QStringLiteral("KEEP"));
        });
        history->cancelBillFromHistory(bill);
        const bool above = bill.value(QStringLiteral("bill_number")).toString() == QLatin1String("GST-2");
        // The first check pins the amount. The second looks for the bare phrase, so the sentence
        // with a different amount on GST-1 would fail too.
        EXPECT_EQ(shown.contains(QStringLiteral("Linked payment ₹0.02 will NOT be deleted.")), above);
        EXPECT_EQ(shown.contains(QStringLiteral("Linked payment")), above);
    }
    // KEEP was pressed both times, so neither bill may have changed its status.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM bills WHERE bill_status = 'CANCELLED'")), 0);
}

TEST_F(BillHistoryPageTest, AWrongPasswordKeepsTheDeleteDialogOpen)
{
    const qint64 jobCard = insert(*db, QStringLiteral("service_job_cards"),
                                  map({{"job_card_number", QStringLiteral("JC-00001")},
                                       {"customer_name", QStringLiteral("Ravi Kumar")},
                                       {"mobile_number", QStringLiteral("9876543210")},
                                       {"service_category", QStringLiteral("CCTV")},
                                       {"product_or_project", QStringLiteral("DVR")},
                                       {"estimate_date", QStringLiteral("2026-05-02")},
                                       {"delivery_date", QStringLiteral("2026-05-09")},
                                       {"delivery_time", QStringLiteral("17:00")},
                                       {"job_status", QStringLiteral("Invoiced")},
                                       {"invoice_number", QStringLiteral("BILL-00009")},
                                       {"invoice_status", QStringLiteral("Invoiced")}}));
    // The link to the job card makes this a service invoice, so its card offers the delete icon
    // clicked below.
    const qint64 id = addBill({.number = "BILL-00009", .type = "Non-GST", .jobCard = jobCard});
    openHistory();
    bool wrongShown = false;
    onDialog<QMessageBox>([this, &wrongShown](QMessageBox *confirm) {
        EXPECT_EQ(confirm->text(),
                  QStringLiteral("Permanently delete BILL-00009? You can then delete the linked Job Card."));
        // Registered inside the first answer, before CONTINUE is pressed, because the password
        // dialog follows from that press.
        onDialog<PasswordPromptDialog>([&wrongShown](PasswordPromptDialog *dialog) {
            QTest::keyClicks(passwordField(dialog), QStringLiteral("wrong"));
            press(dialog, QStringLiteral("DELETE INVOICE"));
            // Read between the two presses: DELETE INVOICE with a wrong password must leave the
            // dialog open and marked, and CANCEL then closes it.
            wrongShown = dialog->isVisible() && dialog->isInvalidPassword();
            press(dialog, QStringLiteral("CANCEL"));
        });
        press(confirm, QStringLiteral("CONTINUE"));
    });
    clickCard(0, BillCard::Action::Delete);
    QTRY_VERIFY_WITH_TIMEOUT(wrongShown, erp::test::kGenerousWaitMs);
    // Lets work queued by the closing dialogs run first, so a delete that was under way would be
    // seen by the count.
    ASSERT_TRUE(test::drainEvents());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM bills WHERE id = ?"), {id}), 1);

    // The same path with the right password, which also shows that the refused attempt did not
    // block a later one.
    onDialog<QMessageBox>([this](QMessageBox *confirm) {
        onDialog<PasswordPromptDialog>([](PasswordPromptDialog *dialog) {
            QTest::keyClicks(passwordField(dialog), QStringLiteral("admin-pass"));
            press(dialog, QStringLiteral("DELETE INVOICE"));
        });
        press(confirm, QStringLiteral("CONTINUE"));
    });
    clickCard(0, BillCard::Action::Delete);
    QTRY_COMPARE_WITH_TIMEOUT(snack(), QStringLiteral("Service Invoice deleted."), erp::test::kGenerousWaitMs);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM bills WHERE id = ?"), {id}), 0);
    waitForList();
    EXPECT_TRUE(history->isEmptyShown());
}

TEST_F(BillHistoryPageTest, TappingACardOpensItsDetailsAndTheListReloadsAfter)
{
    const qint64 id = addBill({.number = "GST-00012", .total = 500.0});
    openHistory();
    clickCard(0, BillCard::Action::Open);
    QTRY_COMPARE_WITH_TIMEOUT(stack->top(), static_cast<QWidget *>(details), erp::test::kGenerousWaitMs);
    EXPECT_EQ(details->bill().value(QStringLiteral("id")).toLongLong(), id);
    // Changes the stored bill while the details page covers the list. The tile can turn from
    // 500.00 to 700.00 just by a new read on the way back.
    update(*db, QStringLiteral("bills"), map({{"grand_total", 700.0}}), QStringLiteral("id = ?"), {id});
    stack->back();
    waitForList();
    EXPECT_EQ(history->tileValue(1), QStringLiteral("₹700.00"));
}

TEST_F(BillHistoryPageTest, TheDashboardsInvoiceEntryOpensTheList)
{
    NavigationContext context;
    context.workspaceStack = stack;
    context.session = session.get();
    context.database = db;
    // The created screen is owned here and destroyed at the end of the test, not by the stack.
    std::unique_ptr<QWidget> screen(NavigationRegistry::create(NavigationTarget::Invoice, context));
    // The cast yields null if the registry builds a different page for this target.
    auto *list = qobject_cast<BillHistoryPage *>(screen.get());
    ASSERT_NE(list, nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(!list->isLoading(), erp::test::kGenerousWaitMs);
    EXPECT_EQ(list->searchField()->placeholderText(), QStringLiteral("Search Invoice / Customer / Mobile"));
}

} // namespace
} // namespace erp::test
