/*
 * Drives the customer ledger page as a user would and checks what it shows: cards, rows, filters,
 * the details sheet, and the pages opened from it. Tests seed the database, open the ledger, act
 * on its widgets found by object name, and read the rows through the row model's roles. Loads run
 * in the background, so tests wait for ledgerLoaded or isLoading() and then let the live refresh
 * settle before claiming that no further load came. The second fixture also records SQL
 * statements, to prove which thread reads the bills and when they are not read again.
 */
#include "customer_pages_fixture.h"

#include "database/customers/customer_payment_store.h"
#include "pages/customer/customer_ledger_details_dialog.h"
#include "pages/customer/customer_ledger_row_model.h"
#include "support/drawn_card.h"
#include "support/event_wait.h"
#include "support/find_child.h"
#include "support/live_refresh_wait.h"
#include "support/sql_activity_recorder.h"

#include "pages/customer/customer_payment_saved_dialog.h"

#include <QAbstractItemModelTester>
#include <QCalendarWidget>
#include <QFileInfo>
#include <QListView>
#include <QToolButton>

#include <atomic>
#include <chrono>
#include <future>

namespace erp::test {
namespace {

class CustomerLedgerPageTest : public CustomerPagesFixture {
protected:
    // Lists the references in row order after the filters, so one comparison checks both which
    // rows are shown and their order. "OB" is the opening balance row, which comes first when it
    // is shown.
    QStringList shownReferences()
    {
        QStringList references;
        CustomerLedgerRowModel *model = ledger->rowModel();
        for (int row = 0; row < model->rowCount(); ++row)
            references.append(model->index(row, 0).data(CustomerLedgerRowModel::ReferenceRole).toString());
        return references;
    }
    // Finds the row by its reference and returns its running balance as displayed. A missing row
    // gives a text naming the reference, which makes the failed comparison readable.
    QString shownBalance(const QString &reference)
    {
        CustomerLedgerRowModel *model = ledger->rowModel();
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row, 0);
            if (index.data(CustomerLedgerRowModel::ReferenceRole).toString() == reference)
                return index.data(CustomerLedgerRowModel::BalanceTextRole).toString();
        }
        return QStringLiteral("<no row %1>").arg(reference);
    }
    // Picks an entry as a user would. A failed assertion here leaves only this helper and not the
    // calling test, which goes on with the old choice.
    void choose(const char *comboName, const QString &text)
    {
        auto *box = child<QComboBox>(ledger, comboName);
        const int index = box->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        box->setCurrentIndex(index);
        // Qt sends textActivated for user actions but not for setCurrentIndex(), so it is emitted
        // by hand. The index is set first, so that slots reading the box see the new choice.
        Q_EMIT box->textActivated(text);
    }
};

TEST_F(CustomerLedgerPageTest, TheDueCardCountsOwingBillsAndTheOutstandingDue)
{
    addBill(QStringLiteral("GST-1"), 1000);
    addBill(QStringLiteral("GST-2"), 500);
    openLedger();
    // Checks the model's consistency now and on its later changes, and aborts the run at the first
    // violation.
    QAbstractItemModelTester tester(ledger->rowModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(textOf(ledger, "due-summary-title"), QStringLiteral("Customer Due"));
    EXPECT_EQ(textOf(ledger, "due-summary-line"), QStringLiteral("2 bills • ₹1500.00 outstanding"));
    EXPECT_EQ(textOf(ledger, "sales-card-amount"), QStringLiteral("₹1500.00"));
    EXPECT_EQ(textOf(ledger, "customer-name"), QStringLiteral("ravi Kumar"));
    EXPECT_EQ(child<QLabel>(ledger, "customer-badge")->text(), QStringLiteral("R"));
    EXPECT_EQ(shownReferences(), QStringList({QStringLiteral("OB"), QStringLiteral("GST-1"), QStringLiteral("GST-2")}));
    // The balance runs down the rows: 1000 after GST-1, then 1000 + 500 = 1500.
    EXPECT_EQ(shownBalance(QStringLiteral("GST-2")), QStringLiteral("₹1500.00"));
}

TEST_F(CustomerLedgerPageTest, AReceivableOpeningWithNothingUnpaidIsDueWithNoBill)
{
    // The due comes from the opening balance alone, so the line shows an amount beside a count of
    // 0 bills.
    openLedger(customer({{QStringLiteral("opening_balance"), 500.0}}));
    EXPECT_EQ(textOf(ledger, "due-summary-line"), QStringLiteral("0 bills • ₹500.00 outstanding"));
    EXPECT_EQ(textOf(ledger, "opening-card-amount"), QStringLiteral("₹500.00"));
    EXPECT_EQ(textOf(ledger, "closing-balance-card-title"), QStringLiteral("Customer Due"));
}

TEST_F(CustomerLedgerPageTest, MoneyHeldForTheCustomerShowsNegativeInRowsAndAsAdvanceOnTheClosingCard)
{
    // A receipt without a bill takes the balance to 0 - 250 = -250. The row keeps the minus sign,
    // while the closing card changes its title to an advance and shows the amount without it.
    addReceipt(QVariant(), 250);
    openLedger();
    EXPECT_EQ(shownBalance(QStringLiteral("REC-00001")), QStringLiteral("₹-250.00"));
    EXPECT_EQ(textOf(ledger, "closing-balance-card-title"), QStringLiteral("Customer Advance"));
    EXPECT_EQ(textOf(ledger, "closing-balance-card-amount"), QStringLiteral("₹250.00"));
    EXPECT_EQ(textOf(ledger, "due-summary-title"), QStringLiteral("No Due Amount"));
    // Row 0 is the opening balance, so the receipt is row 1.
    EXPECT_EQ(ledger->rowModel()->index(1, 0).data(CustomerLedgerRowModel::ParticularsRole).toString(),
              QStringLiteral("Customer Advance"));
}

TEST_F(CustomerLedgerPageTest, TheSettlementHistoryCountsAllRecordsAndListsTheNewestTwelve)
{
    // Each day's record has its own number and amount, 10 times the day, so a row tells which day
    // it came from. Day 15 alone has the other type, which identifies the newest row.
    for (int day = 1; day <= 15; ++day)
        addSettlement(day == 15 ? QStringLiteral("CUSTOMER_ADVANCE_RECEIVED") : QStringLiteral("CUSTOMER_REFUND"),
                      QStringLiteral("2026-06-%1T10:00:00").arg(day, 2, 10, QLatin1Char('0')),
                      QStringLiteral("ADV-%1").arg(day), 10.0 * day);
    openLedger();
    EXPECT_EQ(textOf(ledger, "settlement-count"), QStringLiteral("15 settlement record(s)"));
    QWidget *list = child<QWidget>(ledger, "settlement-list");
    // The list starts folded; the count above it is shown either way.
    EXPECT_FALSE(list->isVisible());
    QTest::mouseClick(child<QToolButton>(ledger, "settlement-history-toggle"), Qt::LeftButton);
    EXPECT_TRUE(list->isVisible());
    const QList<QWidget *> rows = list->findChildren<QWidget *>(QStringLiteral("settlement-row"));
    ASSERT_EQ(rows.size(), 12);
    // The stored type is shown with spaces in place of its underscores.
    EXPECT_EQ(test::child<QLabel>(rows.first(), "settlement-label")->text(),
              QStringLiteral("CUSTOMER ADVANCE RECEIVED"));
    EXPECT_EQ(test::child<QLabel>(rows.first(), "settlement-line")->text(), QStringLiteral("15-06-2026  •  ADV-15"));
    EXPECT_EQ(test::child<QLabel>(rows.first(), "settlement-amount")->text(), QStringLiteral("₹150.00"));
    // The twelve newest of fifteen are days 15 down to 4, so the last row is day 4.
    EXPECT_EQ(test::child<QLabel>(rows.last(), "settlement-line")->text(), QStringLiteral("04-06-2026  •  ADV-4"));
}

TEST_F(CustomerLedgerPageTest, FiltersStackBelowSevenHundredPixelsAndLineUpFromIt)
{
    openLedger();
    auto *bar = child<QWidget>(ledger, "ledger-filters");
    QComboBox *branch = child<QComboBox>(ledger, "ledger-branch");
    QComboBox *year = child<QComboBox>(ledger, "ledger-year");
    QComboBox *due = child<QComboBox>(ledger, "ledger-due-filter");
    // What the page takes up beside the filter bar. Adding it to the window's width gives the bar
    // exactly the width under test.
    const int margins = ledger->width() - bar->width();
    // The two widths on either side of the limit: 699 must still stack, 700 must line up.
    for (int available : {699, 700}) {
        SCOPED_TRACE(available);
        window->resize(available + margins, 768);
        stack->resize(available + margins, 768);
        // Resizing takes effect through events, so positions are read only once the bar has its
        // width and the layout has settled.
        ASSERT_EVENTUALLY_EQ(bar->width(), available, erp::test::kGenerousWaitMs);
        ASSERT_TRUE(layoutSettled(due));
        // Positions are taken relative to the bar so that the three boxes can be compared
        // directly.
        const QPoint b = branch->mapTo(bar, QPoint());
        const QPoint y = year->mapTo(bar, QPoint());
        const QPoint d = due->mapTo(bar, QPoint());
        if (available < 700) {
            EXPECT_LT(b.y(), y.y());
            EXPECT_LT(y.y(), d.y());
            EXPECT_EQ(branch->width(), available);
        } else {
            EXPECT_EQ(b.y(), y.y());
            EXPECT_EQ(y.y(), d.y());
            // Two gaps of 10 are taken off and the rest is shared by three: (700 - 20) / 3 = 226
            // in whole pixels.
            EXPECT_EQ(branch->width(), (available - 20) / 3);
            EXPECT_EQ(y.x() - (b.x() + branch->width()), 10);
        }
    }
}

TEST_F(CustomerLedgerPageTest, AFailedFirstLoadShowsNoTransactionsAndTheReason)
{
    Customer unsaved = customer();
    // Without an id the load has nothing to read for and fails. The page must still leave its
    // loading state, or the empty text would not be reached.
    unsaved.id.reset();
    openLedger(unsaved);
    EXPECT_FALSE(ledger->isLoading());
    QLabel *empty = child<QLabel>(ledger, "ledger-empty");
    EXPECT_TRUE(empty->isVisible());
    EXPECT_EQ(empty->text(), QStringLiteral("No ledger transactions"));
    EXPECT_EQ(snack(), QStringLiteral("Error loading ledger: Customer ID is missing."));
    EXPECT_TRUE(snackIsError());
}

TEST_F(CustomerLedgerPageTest, ABranchChangeDuringALoadShowsOnlyTheLastLoad)
{
    addBranch(QStringLiteral("Head Office"));
    addBranch(QStringLiteral("Tiruppur"));
    addBill(QStringLiteral("HO-1"), 100);
    addBill(QStringLiteral("TP-1"), 200, 0, QStringLiteral("2026-05-02"), QStringLiteral("Tiruppur"));
    openLedger();
    QList<QStringList> shown;
    // Keeps the rows as they are at each signal, so an answer to the first choice would be seen
    // even if the second replaced it a moment later.
    QObject::connect(ledger, &CustomerLedgerPage::ledgerLoaded, ledger, [&] { shown.append(shownReferences()); });
    choose("ledger-branch", QStringLiteral("Head Office"));
    EXPECT_TRUE(ledger->isLoading());
    // Chosen while the load for Head Office is still running; its rows must not reach the page.
    choose("ledger-branch", QStringLiteral("Tiruppur"));
    ASSERT_EVENTUALLY(!ledger->isLoading(), erp::test::kGenerousWaitMs);
    // Lets any late answer arrive before the signals are counted.
    ASSERT_TRUE(drainEvents());
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.first(), QStringList({QStringLiteral("OB"), QStringLiteral("TP-1")}));
    EXPECT_EQ(textOf(ledger, "sales-card-amount"), QStringLiteral("₹200.00"));
}

TEST_F(CustomerLedgerPageTest, AReceiptSavedElsewhereReloadsTheOpenLedgerOnce)
{
    const qint64 bill = addBill(QStringLiteral("GST-1"), 1000);
    // A second customer, whose change must not reload this ledger.
    const qint64 other = insert(*db, QStringLiteral("customers"),
                                map({{"name", QStringLiteral("Someone")}, {"mobile", QStringLiteral("9000000001")}}));
    openLedger();
    QSignalSpy loads(ledger, &CustomerLedgerPage::ledgerLoaded);
    CustomerPaymentStore::Payment receipt;
    receipt.billId = bill;
    receipt.branch = QStringLiteral("Head Office");
    receipt.customerId = customerId;
    receipt.financialYear = QStringLiteral("2026-27");
    receipt.paymentDate = QStringLiteral("2026-06-01T10:00:00");
    receipt.amount = 400;
    receipt.paymentMode = QStringLiteral("Cash");
    // The store is given the session's sync object, through which the open ledger hears of the new
    // receipt.
    CustomerPaymentStore(*db, &session->customerLedgerSync()).insertCustomerPayment(receipt);
    // Another announcement of the same customer before the reload runs, and
    // one of another customer: still one reload.
    session->customerLedgerSync().customerAccountChanged(customerId);
    session->customerLedgerSync().customerAccountChanged(other);
    // Waiting for the first load is not enough to prove there is just one, so the refresh is left
    // to settle and the count is checked again.
    ASSERT_EVENTUALLY_EQ(loads.size(), 1, erp::test::kGenerousWaitMs);
    ASSERT_TRUE(liveRefreshSettled(ledger));
    EXPECT_EQ(loads.size(), 1);
    EXPECT_EQ(textOf(ledger, "received-card-amount"), QStringLiteral("₹400.00"));
    // The receipt is set against the bill: 1000 - 400 = 600, and the bill still counts as owing.
    EXPECT_EQ(textOf(ledger, "due-summary-line"), QStringLiteral("1 bill • ₹600.00 outstanding"));
}

TEST_F(CustomerLedgerPageTest, LeavingTheVoucherUnsavedKeepsTheLedgerWhileThePaymentPageAlwaysReloadsIt)
{
    addBill(QStringLiteral("GST-1"), 1000);
    openLedger();
    // Created after the first load, so it counts only what happens from here on.
    QSignalSpy loads(ledger, &CustomerLedgerPage::ledgerLoaded);
    QTest::mouseClick(child<QToolButton>(ledger, "advance-voucher"), Qt::LeftButton);
    ASSERT_NE(qobject_cast<CustomerAdvanceVoucherPage *>(stack->top()), nullptr);
    EXPECT_EQ(qobject_cast<CustomerAdvanceVoucherPage *>(stack->top())->branch(), QStringLiteral("Head Office"));
    ASSERT_TRUE(stack->back());
    // A reload would come after the live refresh's quiet time.
    ASSERT_TRUE(liveRefreshSettled(ledger));
    EXPECT_EQ(loads.size(), 0);

    // Going back from this page reloads the ledger even though nothing was saved. The spy still
    // stood at 0, so the one load counted below is this one.
    QTest::mouseClick(child<QPushButton>(ledger, "add-payment-fab"), Qt::LeftButton);
    auto *opened = qobject_cast<CustomerPaymentPage *>(stack->top());
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->financialYear(), QStringLiteral("2026-27"));
    ASSERT_EVENTUALLY(!opened->isLoading(), erp::test::kGenerousWaitMs);
    ASSERT_TRUE(stack->back());
    ASSERT_EVENTUALLY_EQ(loads.size(), 1, erp::test::kGenerousWaitMs);
}

TEST_F(CustomerLedgerPageTest, DueFilterAndSearchNarrowTheRowsWithoutReloading)
{
    // The details sheet test gives 151 days for a bill of 2 May 2026, which puts today at 30
    // September. This bill is therefore older than 31 days, while GST-NEW of 28 September is two
    // days old.
    addBill(QStringLiteral("GST-OLD"), 1000, 0, QStringLiteral("2026-05-02"));
    addBill(QStringLiteral("GST-NEW"), 300, 0, QStringLiteral("2026-09-28"));
    addReceipt(QVariant(), 100);
    openLedger();
    QSignalSpy loads(ledger, &CustomerLedgerPage::ledgerLoaded);
    choose("ledger-due-filter", QStringLiteral("31+ Days"));
    // The opening row and the receipt go too: this filter keeps neither.
    EXPECT_EQ(shownReferences(), QStringList({QStringLiteral("GST-OLD")}));
    EXPECT_TRUE(child<QPushButton>(ledger, "show-all-transactions")->isVisible());
    QTest::keyClicks(child<QLineEdit>(ledger, "ledger-search"), QStringLiteral("new"));
    // Search and due filter work together. GST-NEW matches the text but is too recent, and GST-OLD
    // the other way round, so nothing is left.
    EXPECT_TRUE(shownReferences().isEmpty());
    EXPECT_EQ(textOf(ledger, "ledger-empty"), QStringLiteral("No matching transactions"));
    QTest::mouseClick(child<QPushButton>(ledger, "show-all-transactions"), Qt::LeftButton);
    // The button resets the due filter but leaves the search text, so the one matching bill is
    // shown and not the whole ledger.
    EXPECT_EQ(shownReferences(), QStringList({QStringLiteral("GST-NEW")}));
    EXPECT_FALSE(child<QPushButton>(ledger, "show-all-transactions")->isVisible());
    ASSERT_TRUE(liveRefreshSettled(ledger));
    // Both filters work on rows already held, so no load may have been made even after the quiet
    // time.
    EXPECT_EQ(loads.size(), 0);
}

TEST_F(CustomerLedgerPageTest, TappingABillOpensItsDetailsSheet)
{
    addBill(QStringLiteral("GST-7"), 1000, 250);
    openLedger();
    QStringList lines;
    QString heading;
    // Has to be set up before the click, because it reads the sheet and closes it while it is
    // open. The lines are copied out, since the sheet is not to be used afterwards.
    onDialog<CustomerLedgerDetailsDialog>([&](CustomerLedgerDetailsDialog *sheet) {
        lines = sheet->lines();
        heading = sheet->windowTitle();
        sheet->reject();
    });
    auto *view = child<QListView>(ledger, "ledger-rows");
    // The row's rectangle is only right once the view has been laid out; before that the click
    // could land elsewhere.
    ASSERT_TRUE(layoutSettled(view));
    const QRect rect = view->visualRect(ledger->rowModel()->index(1, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
    EXPECT_EQ(heading, QStringLiteral("Sales Bill"));
    // The bill is debited in full, so the running balance is 1000. The 250 received with it lowers
    // only the due line: 1000 - 250 = 750.
    EXPECT_EQ(lines,
              QStringList({QStringLiteral("Date: 02-05-2026"), QStringLiteral("Reference: GST-7"),
                           QStringLiteral("Payment Mode: Cash"), QStringLiteral("Bill Type: GST"),
                           QStringLiteral("Debit: ₹1000.00"), QStringLiteral("Credit: -"),
                           QStringLiteral("Running Balance: ₹1000.00"), QStringLiteral("Due: ₹750.00 • Due 151 days"),
                           QStringLiteral("Invoice details are linked to this ledger transaction.")}));
}

// An entry's card shows the balance, the particulars with the debit (or the
// credit), the date and reference, and the bill's due line (or the
// receipt's mode) right after them.
TEST_F(CustomerLedgerPageTest, EntryCardsShowTheirFiguresAndLines)
{
    addBill(QStringLiteral("GST-7"), 1000, 250);
    addReceipt(QVariant(), 250);
    openLedger();
    auto *view = child<QListView>(ledger, "ledger-rows");
    // Returns the texts painted on the card beside the texts the model gives for the same row, in
    // the order the card should have them. Comparing the two finds a text that is missing, extra
    // or out of place, whatever the figures are.
    const auto drawn = [&](const QString &reference) {
        CustomerLedgerRowModel *model = ledger->rowModel();
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row, 0);
            if (index.data(CustomerLedgerRowModel::ReferenceRole).toString() != reference)
                continue;
            const QString due = index.data(CustomerLedgerRowModel::DueTextRole).toString();
            const QString mode = index.data(CustomerLedgerRowModel::ModeTextRole).toString();
            // One of the two must have text, or the comparison would expect an empty last line.
            EXPECT_FALSE((mode.isEmpty() ? due : mode).isEmpty()) << reference.toStdString();
            // The debit and credit texts are joined because an entry here has just one of them.
            // The mode takes the last line when there is one, otherwise the due text does.
            return std::pair{DrawnCard(view, row).texts(),
                             QStringList{index.data(CustomerLedgerRowModel::BalanceTextRole).toString(),
                                         index.data(CustomerLedgerRowModel::ParticularsRole).toString(),
                                         index.data(CustomerLedgerRowModel::DebitTextRole).toString() +
                                             index.data(CustomerLedgerRowModel::CreditTextRole).toString(),
                                         index.data(CustomerLedgerRowModel::DateTextRole).toString() +
                                             QStringLiteral("  •  ") + reference,
                                         mode.isEmpty() ? due : mode}};
        }
        // Two empty lists would compare as equal, so a missing row has to be reported here.
        ADD_FAILURE() << "no row " << reference.toStdString();
        return std::pair<QStringList, QStringList>{};
    };
    const auto [bill, billShows] = drawn(QStringLiteral("GST-7"));
    EXPECT_EQ(bill, billShows);
    // Stops the test before at() is called on a list that is too short.
    ASSERT_EQ(bill.size(), 5);
    EXPECT_EQ(bill.at(0), QStringLiteral("₹1000.00"));
    EXPECT_EQ(bill.at(2), QStringLiteral("₹1000.00"));
    EXPECT_EQ(bill.at(3), QStringLiteral("02-05-2026  •  GST-7"));
    const auto [receipt, receiptShows] = drawn(QStringLiteral("REC-00001"));
    EXPECT_EQ(receipt, receiptShows);
    ASSERT_EQ(receipt.size(), 5);
    EXPECT_EQ(receipt.at(2), QStringLiteral("₹250.00"));
}

// Watches the statements of the file from its open on.
class CustomerLedgerReadsTest : public CustomerLedgerPageTest {
protected:
    // Counts are asked for by database file, so the tests pass the absolute path of theirs.
    SqlActivityRecorder recorder;
    // The first statement of every ledger and payment page load.
    const QByteArray billsRead = "FROM bills WHERE customer_id = ? ORDER BY bill_date";
};

TEST_F(CustomerLedgerReadsTest, TheLedgerAndEachYearAreReadOffTheWindowsThreadAndTheNewestYearIsShown)
{
    // One bill in each of three financial years, with different amounts, so a figure shows which
    // years went into it.
    addBill(QStringLiteral("FY24-1"), 400, 0, QStringLiteral("2024-06-10"));
    addBill(QStringLiteral("FY25-1"), 500, 0, QStringLiteral("2025-06-10"));
    addBill(QStringLiteral("FY26-1"), 600, 0, QStringLiteral("2026-05-02"));
    const QString file = QFileInfo(db->path()).absoluteFilePath();
    openLedger();
    EXPECT_EQ(shownReferences(), QStringList({QStringLiteral("OB"), QStringLiteral("FY26-1")}));

    // The read of the year chosen first is held on its pool thread while the
    // user chooses another: the newer year is answered, and the older
    // answer, let go afterwards, never replaces it.
    std::atomic<bool> holdNext{true};
    // Atomic like holdNext, because the hook sets it on a pool thread while the test reads it on
    // the main thread.
    std::atomic<bool> held{false};
    std::promise<void> release;
    // A shared future can be copied into the hook, which then waits on its own copy.
    std::shared_future<void> released = release.get_future().share();
    recorder.setStatementHook([&, released](const SqlActivityRecorder::Event &event) {
        // The exchange comes last on purpose: only a bills read on a pool thread uses up the flag,
        // so exactly one read is held and the next year's read passes.
        if (event.onMainThread || !event.sql.contains(billsRead) || !holdNext.exchange(false))
            return;
        held = true;
        // The wait has a limit, so a test that stops early without releasing it does not leave the
        // pool thread blocked for good.
        released.wait_for(std::chrono::milliseconds(erp::test::kGenerousWaitMs));
    });
    QSignalSpy loads(ledger, &CustomerLedgerPage::ledgerLoaded);
    choose("ledger-year", QStringLiteral("2024-25"));
    // The second year may be chosen only when the first read is really being held; otherwise the
    // answers could come in the usual order and prove nothing.
    ASSERT_TRUE(erp::test::eventually([&] { return held.load(); }));
    EXPECT_TRUE(ledger->isLoading());
    choose("ledger-year", QStringLiteral("2025-26"));
    ASSERT_EVENTUALLY_EQ(loads.size(), 1, erp::test::kGenerousWaitMs);
    EXPECT_EQ(shownReferences(), QStringList({QStringLiteral("OB"), QStringLiteral("FY25-1")}));
    // Lets the older read finish after the newer year is shown. The refresh then settles, and the
    // signal count must still be 1.
    release.set_value();
    ASSERT_TRUE(liveRefreshSettled(ledger));
    // The hook refers to local variables, so it is removed before they go out of scope.
    recorder.setStatementHook({});
    EXPECT_EQ(loads.size(), 1);
    EXPECT_FALSE(ledger->isLoading());
    EXPECT_EQ(ledger->selectedYear(), QStringLiteral("2025-26"));
    EXPECT_EQ(child<QComboBox>(ledger, "ledger-year")->currentText(), QStringLiteral("2025-26"));
    EXPECT_EQ(shownReferences(), QStringList({QStringLiteral("OB"), QStringLiteral("FY25-1")}));
    EXPECT_EQ(textOf(ledger, "sales-card-amount"), QStringLiteral("₹500.00"));
    // What 2024-25 left unpaid opens the year.
    EXPECT_EQ(textOf(ledger, "opening-card-amount"), QStringLiteral("₹400.00"));

    // The payment page opened from here reads its figures on the pool too.
    QTest::mouseClick(child<QPushButton>(ledger, "add-payment-fab"), Qt::LeftButton);
    auto *opened = qobject_cast<CustomerPaymentPage *>(stack->top());
    ASSERT_NE(opened, nullptr);
    ASSERT_EVENTUALLY(!opened->isLoading(), erp::test::kGenerousWaitMs);
    // The payment page follows the chosen year: 400 brought forward from 2024-25 + 500 of 2025-26
    // = 900. The 600 billed in 2026-27 is left out.
    EXPECT_EQ(textOf(opened, "current-due"), QStringLiteral("₹900.00"));

    // Four loads (the ledger's first, two years and the payment page), each on the pool.
    EXPECT_GE(recorder.count(file, billsRead), 4);
    // A single bills read on the main thread would fail this, as it would hold up the window.
    EXPECT_EQ(recorder.countOnMainThread(file, billsRead), 0);
}

// What the ledger shows: its figures, its due line and each row's
// reference, balance and due.
QStringList ledgerShows(CustomerLedgerPage *page)
{
    // Puts all that is compared into one list: five figures first, then one text per row. The
    // caller relies on that order, taking the first five as the cards and the due line, and the
    // last as the newest row.
    QStringList shown;
    for (const char *name : {"opening-card-amount", "sales-card-amount", "received-card-amount",
                             "closing-balance-card-amount", "due-summary-line"})
        shown.append(test::child<QLabel>(page, name)->text());
    CustomerLedgerRowModel *model = page->rowModel();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        // The due text may be empty, and the entry then ends in a space.
        shown.append(index.data(CustomerLedgerRowModel::ReferenceRole).toString() + QStringLiteral(" ") +
                     index.data(CustomerLedgerRowModel::BalanceTextRole).toString() + QStringLiteral(" ") +
                     index.data(CustomerLedgerRowModel::DueTextRole).toString());
    }
    return shown;
}

// The saved receipt is shown from what the ledger holds, its bill and the
// kept balance: neither the ledger nor anything else reads the bills again.
TEST_F(CustomerLedgerReadsTest, AfterAPaymentSavedFromItTheLedgerShowsWhatAFreshOpenAndTheFileShowWithoutAReload)
{
    // Billed 1500, received 200 with GST-2 and 100 by receipt, so 1200 is due before the payment.
    const qint64 first = addBill(QStringLiteral("GST-1"), 1000);
    addBill(QStringLiteral("GST-2"), 500, 200);
    addReceipt(first, 100);
    const QString file = QFileInfo(db->path()).absoluteFilePath();
    openLedger();
    QSignalSpy loads(ledger, &CustomerLedgerPage::ledgerLoaded);
    QTest::mouseClick(child<QPushButton>(ledger, "add-payment-fab"), Qt::LeftButton);
    auto *opened = qobject_cast<CustomerPaymentPage *>(stack->top());
    ASSERT_NE(opened, nullptr);
    ASSERT_EVENTUALLY(!opened->isLoading(), erp::test::kGenerousWaitMs);
    EXPECT_EQ(textOf(opened, "current-due"), QStringLiteral("₹1200.00"));
    typeInto(child<QLineEdit>(opened, "payment-amount"), QStringLiteral("350.25"));
    // Taken after the payment page has finished loading and before the save, so a later rise could
    // come only from the save or the return to the ledger.
    const int billReads = recorder.count(file, billsRead);
    QStringList receipt;
    // Must be in place before the save is clicked, since it answers the dialog that the save
    // opens.
    onDialog<CustomerPaymentSavedDialog>([&receipt](CustomerPaymentSavedDialog *dialog) {
        receipt = dialog->lines();
        QTest::keyClick(dialog, Qt::Key_Return);
    });
    QTest::mouseClick(child<QPushButton>(opened, "save-payment"), Qt::LeftButton);
    ASSERT_EVENTUALLY_EQ(stack->top(), ledger, erp::test::kGenerousWaitMs);
    // 1200 - 350.25 = 849.75. value() gives an empty text when there are fewer lines, so the check
    // fails instead of crashing.
    EXPECT_EQ(receipt.value(3), QStringLiteral("Remaining Due: ₹849.75"));
    // The ledger still announces ledgerLoaded once when it shows the receipt from what it holds.
    // That is why the read count below, and not this signal, proves that nothing was read again.
    ASSERT_EVENTUALLY_EQ(loads.size(), 1, erp::test::kGenerousWaitMs);
    ASSERT_TRUE(liveRefreshSettled(ledger));
    EXPECT_FALSE(ledger->isLoading());
    EXPECT_EQ(recorder.count(file, billsRead), billReads);
    const QStringList afterSave = ledgerShows(ledger);
    // Received is 200 + 100 + 350.25 = 650.25, and 1500 - 650.25 = 849.75. Both bills still count
    // as owing.
    EXPECT_EQ(afterSave.mid(0, 5),
              QStringList({QStringLiteral("₹0.00"), QStringLiteral("₹1500.00"), QStringLiteral("₹650.25"),
                           QStringLiteral("₹849.75"), QStringLiteral("2 bills • ₹849.75 outstanding")}));

    // The file holds the receipt and the customer's kept balance moved with it.
    const Row stored = payments().last();
    EXPECT_DOUBLE_EQ(stored.value(QStringLiteral("amount")).toDouble(), 350.25);
    // The space at the end is meant: a receipt has no due text, and ledgerShows() leaves its
    // separator there.
    const QString receiptRow = stored.value(QStringLiteral("receipt_number")).toString() + QStringLiteral(" ₹849.75 ");
    EXPECT_EQ(afterSave.last(), receiptRow) << afterSave.join(u'|').toStdString();
    // The kept balance is in paise, so Rs. 849.75 is 84975.
    EXPECT_EQ(
        db->scalar(QStringLiteral("SELECT balance_paise FROM customer_balances WHERE customer_id = ?"), {customerId})
            .toLongLong(),
        84975);

    // A fresh open of the ledger and of the payment page shows the same.
    stack->pop();
    openLedger();
    // The new page reads everything from the file, so equal lists mean that the figures worked out
    // in place match the stored ones, row by row.
    EXPECT_EQ(ledgerShows(ledger), afterSave);
    openPayment();
    EXPECT_EQ(textOf(payment, "current-due"), QStringLiteral("₹849.75"));
    EXPECT_EQ(textOf(payment, "received-summary-amount"), QStringLiteral("₹650.25"));
}

// A receipt dated in a year before the one shown moves what that year opens
// with, which only the balance brought forward gives: the ledger reads it
// afresh and shows the new opening.
TEST_F(CustomerLedgerReadsTest, APaymentDatedInAnEarlierYearIsReadAfreshAndMovesTheOpening)
{
    // The unpaid 1000 of 2025-26 opens 2026-27, where 500 is billed.
    addBill(QStringLiteral("FY25-1"), 1000, 0, QStringLiteral("2025-06-10"));
    addBill(QStringLiteral("FY26-1"), 500, 0, QStringLiteral("2026-05-02"));
    const QString file = QFileInfo(db->path()).absoluteFilePath();
    openLedger();
    ASSERT_EQ(ledger->selectedYear(), QStringLiteral("2026-27"));
    EXPECT_EQ(textOf(ledger, "opening-card-amount"), QStringLiteral("₹1000.00"));
    QSignalSpy loads(ledger, &CustomerLedgerPage::ledgerLoaded);
    QTest::mouseClick(child<QPushButton>(ledger, "add-payment-fab"), Qt::LeftButton);
    auto *opened = qobject_cast<CustomerPaymentPage *>(stack->top());
    ASSERT_NE(opened, nullptr);
    ASSERT_EVENTUALLY(!opened->isLoading(), erp::test::kGenerousWaitMs);
    // Answers the date dialog. 10 February 2026 is before 1 April, so the receipt belongs to
    // 2025-26 although the ledger shows 2026-27.
    onDialog<QDialog>([](QDialog *dialog) {
        dialog->findChild<QCalendarWidget *>()->setSelectedDate(QDate(2026, 2, 10));
        dialog->accept();
    });
    QTest::mouseClick(child<QPushButton>(opened, "payment-date"), Qt::LeftButton);
    typeInto(child<QLineEdit>(opened, "payment-amount"), QStringLiteral("300"));
    // The payment page's own read is already included, so the rise checked below comes after this
    // point.
    const int billReads = recorder.count(file, billsRead);
    onDialog<CustomerPaymentSavedDialog>(
        [](CustomerPaymentSavedDialog *dialog) { QTest::keyClick(dialog, Qt::Key_Return); });
    QTest::mouseClick(child<QPushButton>(opened, "save-payment"), Qt::LeftButton);
    ASSERT_EVENTUALLY_EQ(stack->top(), ledger, erp::test::kGenerousWaitMs);
    ASSERT_EVENTUALLY_EQ(loads.size(), 1, erp::test::kGenerousWaitMs);
    ASSERT_TRUE(liveRefreshSettled(ledger));
    // The opposite of the test before: here the bills have to be read again, and still not on the
    // main thread.
    EXPECT_GT(recorder.count(file, billsRead), billReads);
    EXPECT_EQ(recorder.countOnMainThread(file, billsRead), 0);
    // The receipt has no row of its own in this year; it shows only through the opening balance.
    EXPECT_EQ(shownReferences(), QStringList({QStringLiteral("OB"), QStringLiteral("FY26-1")}));
    // The opening falls to 1000 - 300 = 700, and with the 500 billed this year the ledger closes
    // at 1200.
    EXPECT_EQ(textOf(ledger, "opening-card-amount"), QStringLiteral("₹700.00"));
    EXPECT_EQ(textOf(ledger, "closing-balance-card-amount"), QStringLiteral("₹1200.00"));
}

} // namespace
} // namespace erp::test
