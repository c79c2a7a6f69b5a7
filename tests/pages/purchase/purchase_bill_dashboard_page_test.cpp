/*
 * Drives the purchase bill dashboard through real clicks over a test database and checks what it
 * shows, what it stores and which pages it opens. A test writes its bills first, then
 * openDashboard pushes the page and waits for its background read, because the listed rows and
 * figures exist only once that has ended. Bills come in two kinds: bare rows for tests about
 * display, and bills saved through PurchaseBillSave where stock and payments matter. Cancelling
 * runs through dialogs, so their handlers are registered before the click that brings them up. The
 * outcome is then read from the snack message, the page's rows and the database.
 */
#include "purchase_page_fixture.h"

#include "database/purchases/purchase_bill_save.h"
#include "main/navigation_registry.h"
#include "pages/purchase/purchase_bill_card.h"
#include "pages/purchase/purchase_bill_dashboard_page.h"
#include "pages/purchase/purchase_bill_view_dialog.h"
#include "pages/purchase/purchase_dashboard_page.h"
#include "pages/purchase/purchase_order_page.h"
#include "pages/returns/return_history_page.h"
#include "support/drawn_card.h"
#include "support/event_wait.h"
#include "support/find_child.h"
#include "support/scripted_sync_controller.h"
#include "support/tool_tip_probe.h"
#include "utils/app_date.h"
#include "widgets/cancelled_payment_settlement_dialog.h"

#include <QListView>
#include <QRadioButton>

namespace erp::test {
namespace {

// The purchase workspace over the billing fixture's stack.
class PurchaseDashboardTest : public PurchasePageFixture {
protected:
    void TearDown() override
    {
        clearSnack();
        PurchasePageFixture::TearDown();
    }

    // Dates count back from today, so a bill stays inside or outside a period whenever the tests
    // run. AppDate::storage gives them the text form the tables hold.
    static QString daysAgo(int days) { return AppDate::storage(QDate::currentDate().addDays(-days)); }

    // Inserts the bare row, with no stock movement and no supplier payment row, even when paid is
    // above zero. The balance is derived here: a total of 2000.5 with 500 paid stores 1500.5. An
    // empty status or branch is stored as given, which some tests rely on.
    qint64 addBill(const QString &number, const QString &date, const QString &status = QStringLiteral("ACTIVE"),
                   double total = 100.0, const QString &branch = QStringLiteral("Head Office"), double paid = 0.0)
    {
        return insert(*db, QStringLiteral("purchase_bills"),
                      map({{"purchase_number", number},
                           {"purchase_date", date},
                           {"supplier_id", supplier},
                           {"supplier_name", QStringLiteral("Metro Traders")},
                           {"branch", branch},
                           {"payment_mode", QStringLiteral("Cash")},
                           {"grand_total", total},
                           {"paid_amount", paid},
                           {"balance_amount", total - paid},
                           {"bill_status", status}}));
    }
    // Quantity and sale price are variants so that a test can store a fraction such as 2.9, or a
    // null price by passing QVariant(). The line total stays 30.0 whatever the quantity, so it
    // cannot serve to check a multiplication.
    void addItem(qint64 bill, const QVariant &quantity, const QVariant &salePrice)
    {
        // The product is made once per test and then shared. A test that mixed addItem and
        // saveBill would get the product of whichever ran first, and the two create it with
        // different arguments.
        if (product == 0)
            product = addProduct(QStringLiteral("Cable"), 100, 10, 0);
        insert(*db, QStringLiteral("purchase_items"),
               map({{"purchase_bill_id", bill},
                    {"product_id", product},
                    {"product_name", QStringLiteral("Cable")},
                    {"quantity", quantity},
                    {"purchase_rate", 7.5},
                    {"gst_percentage", 18.0},
                    {"total", 30.0},
                    {"sale_price", salePrice}}));
    }
    // A bill saved as the editor saves it: stock in, payment rows written.
    qint64 saveBill(const QString &number, qint64 quantity, double paid, const QString &mode = QStringLiteral("Cash"),
                    std::optional<qint64> fund = std::nullopt)
    {
        if (product == 0)
            product = addProduct(QStringLiteral("Cable"), 0, 10, 0);
        // The amounts are fixed at 2000 with a rate of 200, so the bill adds up for a quantity of
        // 10: 10 x 200 = 2000. Another quantity would leave the total out of step with its line.
        QVariantMap header = map({{"purchase_number", number},
                                  {"purchase_date", daysAgo(0)},
                                  {"supplier_id", supplier},
                                  {"supplier_name", QStringLiteral("Metro Traders")},
                                  {"branch", QStringLiteral("Head Office")},
                                  {"payment_mode", mode},
                                  {"subtotal", 2000.0},
                                  {"grand_total", 2000.0},
                                  {"paid_amount", paid}});
        // The key is left out altogether for a bill that is not paid from a site fund.
        if (fund)
            header.insert(QStringLiteral("site_fund_id"), *fund);
        return PurchaseBillSave(*db).savePurchaseBill(header, {map({{"product_id", product},
                                                                    {"product_name", QStringLiteral("Cable")},
                                                                    {"quantity", quantity},
                                                                    {"purchase_rate", 200.0},
                                                                    {"total", 2000.0}})});
    }

    // Call it after the rows are written, since the page reads them on opening. A second call in
    // one test pushes a new page and moves the dashboard pointer to it, and the helpers below then
    // look at that page. The wait uses EXPECT because ASSERT cannot be used in a function that
    // returns a value.
    PurchaseBillDashboardPage *openDashboard()
    {
        dashboard = new PurchaseBillDashboardPage(*session, *db, stack, &sync);
        stack->push(dashboard);
        // The period's figures come from the read pool, then the list.
        EXPECT_TRUE(erp::test::eventually([this] { return !dashboard->isReading(); }));
        QCoreApplication::processEvents();
        return dashboard;
    }
    // Returns the label's text as displayed, so expected values carry the rupee sign and two
    // decimals. The name is the part after "figure-", for example "purchase".
    QString figure(const char *name) const
    {
        return child<QLabel>(dashboard, QStringLiteral("figure-%1").arg(QString::fromLatin1(name)))->text();
    }
    // Gives the numbers in the page's row order, so an index in this list is also the row to pass
    // to clickRow, actionRect and billAt.
    QStringList listed() const
    {
        QStringList numbers;
        for (int row = 0; row < dashboard->billCount(); ++row)
            numbers << dashboard->billAt(row).value(QStringLiteral("purchase_number")).toString();
        return numbers;
    }
    QListView *list() const { return child<QListView>(dashboard, "purchase-bill-list"); }
    // Where the card of `row` shows the button of `action`, as drawn in the
    // current layout (empty when it shows none).
    QRect actionRect(int row, int action) const { return DrawnCard(list(), row).actionRect(action); }
    QStringList cardTexts(int row) const { return DrawnCard(list(), row).texts(); }
    // Clicks where the row shows the action (the row itself for opening).
    void clickRow(int row, int action)
    {
        // Cell rectangles are meaningful only after the view has laid out its items. A failed
        // ASSERT here leaves clickRow alone; the calling test goes on and fails later at its own
        // wait.
        ASSERT_TRUE(layoutSettled(list()));
        const QRect cell = list()->visualRect(list()->model()->index(row, 0));
        // Opening has no button, so the target is a single pixel 20 px in from the left edge at
        // mid-height, clear of the action buttons. For a one-pixel rectangle, center() is that
        // same pixel.
        const QRect target = action == CardListDescription::kOpen ? QRect(cell.left() + 20, cell.center().y(), 1, 1)
                                                                  : actionRect(row, action);
        // An action the card does not draw yields an empty rectangle. Stopping here keeps the
        // click from landing on some unrelated spot.
        ASSERT_FALSE(target.isEmpty());
        // The view's cell rectangles are in viewport coordinates, so the click goes to the
        // viewport and not to the list widget.
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, target.center());
    }
    // Matches the exact text among visible buttons, so a hidden button with the same caption is
    // passed over. It returns right after the click, because the click may close the dialog and
    // make the remaining pointers stale. When nothing matches, the failure is recorded but the
    // caller carries on.
    static void press(QWidget *dialog, const QString &text)
    {
        for (QAbstractButton *button : dialog->findChildren<QAbstractButton *>()) {
            if (button->text() == text && button->isVisible()) {
                QTest::mouseClick(button, Qt::LeftButton);
                return;
            }
        }
        ADD_FAILURE() << "no button " << text.toStdString();
    }
    // The guard's confirmation and password; then `settle` answers the
    // settlement dialog when one comes.
    void authorize(std::function<void(CancelledPaymentSettlementDialog *)> settle = {})
    {
        // The handler goes through the guard in order: CONTINUE first, then an event pass so that
        // the password step is up before its field is typed into. A settlement handler is
        // registered before the confirming click, since that click is what can bring up the next
        // dialog.
        onDialog<QDialog>([this, settle](QDialog *dialog) {
            press(dialog, QStringLiteral("CONTINUE"));
            QCoreApplication::processEvents();
            QTest::keyClicks(test::child<QLineEdit>(dialog, "password-field"), QStringLiteral("admin-pass"));
            if (settle)
                onDialog<CancelledPaymentSettlementDialog>(settle);
            press(dialog, QStringLiteral("CONFIRM CANCELLATION"));
        });
    }
    // Reads the stored status from the database, independent of what the page currently lists.
    QString status(qint64 id)
    {
        return one(QStringLiteral("SELECT bill_status FROM purchase_bills WHERE id = ?"), {id}).toString();
    }

    // The page receives this by pointer, so it has to outlive the page. Its ticks count the sync
    // requests the page makes.
    ScriptedSyncController sync;
    PurchaseBillDashboardPage *dashboard = nullptr;
    // Zero means no product has been created yet. Each test runs on a fresh fixture object, so the
    // value does not carry over.
    qint64 product = 0;
};

// Covers which bills feed the figures and which are merely listed. An empty status counts as
// active, a cancelled bill is listed but adds nothing, and the two older bills fall outside the
// period altogether.
TEST_F(PurchaseDashboardTest, FiguresCountActiveBillsOfThePeriodAndListEveryStatus)
{
    const qint64 blank = addBill(QStringLiteral("PUR-00001"), daysAgo(0), QStringLiteral(""), 1000.10);
    addItem(blank, 3, QVariant());
    addItem(blank, 2.9, 10.0);
    const qint64 cancelled = addBill(QStringLiteral("PUR-00002"), daysAgo(0), QStringLiteral("CANCELLED"), 5000.0);
    addItem(cancelled, 50, 100.0);
    addBill(QStringLiteral("PUR-00003"), QStringLiteral("05-04-2025"), QStringLiteral("ACTIVE"), 700.0);
    // 400 days is longer than a leap year, so this bill lies outside a year however its start is
    // chosen.
    addBill(QStringLiteral("PUR-00004"), daysAgo(400), QStringLiteral("ACTIVE"), 800.0);

    openDashboard();
    EXPECT_EQ(dashboard->period(), QStringLiteral("Year"));
    EXPECT_TRUE(child<QPushButton>(dashboard, "periodYear")->isChecked());
    // Both bills carry today's date, and the one inserted later comes first.
    EXPECT_EQ(listed(), (QStringList{QStringLiteral("PUR-00002"), QStringLiteral("PUR-00001")}));
    // The quantities add up to 3 + 2.9 = 5.9 and show as 5, so the fraction is cut and not
    // rounded. The 50 of the cancelled bill are left out.
    EXPECT_EQ(figure("count"), QStringLiteral("5"));
    EXPECT_EQ(figure("purchase"), QStringLiteral("₹1000.10"));
    // The sale value keeps the fraction: 2.9 x 10.00 = 29.00. The item with a null sale price adds
    // nothing.
    EXPECT_EQ(figure("sale"), QStringLiteral("₹29.00"));
    EXPECT_EQ(sync.ticks, 1);

    // The bill without a status offers both actions; the cancelled one neither.
    ASSERT_TRUE(layoutSettled(list()));
    const QRect first = list()->visualRect(list()->model()->index(0, 0));
    const QRect second = list()->visualRect(list()->model()->index(1, 0));
    EXPECT_TRUE(actionRect(0, PurchaseBillCard::Edit).isEmpty());
    EXPECT_TRUE(actionRect(0, PurchaseBillCard::Cancel).isEmpty());
    EXPECT_TRUE(second.contains(actionRect(1, PurchaseBillCard::Cancel)));
    EXPECT_TRUE(second.contains(actionRect(1, PurchaseBillCard::Edit)));
    EXPECT_TRUE(first.isValid());

    // A period change reads again, without spinner or sync request.
    update(*db, QStringLiteral("purchase_bills"), map({{"grand_total", 1200.0}}), QStringLiteral("id = ?"), {blank});
    // The stored total was just changed from 1000.10 to 1200, so the new figure can come only from
    // a fresh read and not from values kept since the page opened.
    QTest::mouseClick(child<QPushButton>(dashboard, "periodDay"), Qt::LeftButton);
    EXPECT_EQ(dashboard->period(), QStringLiteral("Day"));
    // Checked straight after the click, while the read may still be running, because that is when
    // a spinner would show.
    EXPECT_FALSE(dashboard->isLoading());
    ASSERT_TRUE(erp::test::eventually([this] { return !dashboard->isReading(); }));
    EXPECT_EQ(sync.ticks, 1);
    EXPECT_EQ(figure("purchase"), QStringLiteral("₹1200.00"));
    EXPECT_TRUE(child<QPushButton>(dashboard, "periodDay")->isChecked());
    EXPECT_FALSE(child<QPushButton>(dashboard, "periodYear")->isChecked());
}

TEST_F(PurchaseDashboardTest, ResolvingOverARowsIconsNamesTheirActions)
{
    addBill(QStringLiteral("PUR-00001"), daysAgo(0));
    addBill(QStringLiteral("PUR-00002"), daysAgo(0), QStringLiteral("CANCELLED"));
    openDashboard();
    ASSERT_EQ(listed(), (QStringList{QStringLiteral("PUR-00002"), QStringLiteral("PUR-00001")}));
    ASSERT_TRUE(layoutSettled(list()));
    const QRect active = list()->visualRect(list()->model()->index(1, 0));
    const QRect cancelled = list()->visualRect(list()->model()->index(0, 0));
    // Bound to row 1, the active bill, because the cancelled bill in row 0 draws no icons to take
    // a position from.
    const auto icon = [&](int action) { return actionRect(1, action).center(); };
    struct Case {
        const char *where;
        QPoint point;
        const char *tip;
    };
    const Case cases[] = {
        {"cancel icon", icon(PurchaseBillCard::Cancel), "Cancel purchase bill"},
        {"edit icon", icon(PurchaseBillCard::Edit), "Edit purchase bill"},
        {"bill number", QPoint(active.left() + 30, active.center().y()), ""},
        // A cancelled bill shows its chip where the icons stand.
        {"cancelled bill's chip", QPoint(icon(PurchaseBillCard::Edit).x(), cancelled.center().y()), ""},
    };
    // An empty expected text means that no tool tip appears. The case's name is printed on
    // failure, since the loop shares one EXPECT line.
    for (const Case &c : cases)
        EXPECT_EQ(toolTipAt(list(), c.point), QString::fromUtf8(c.tip)) << c.where;
}

TEST_F(PurchaseDashboardTest, AnEmptyPeriodSaysSo)
{
    addBill(QStringLiteral("PUR-00001"), daysAgo(400));
    openDashboard();
    EXPECT_TRUE(child<QLabel>(dashboard, "load-state-empty")->isVisible());
    EXPECT_EQ(child<QLabel>(dashboard, "load-state-empty")->text(),
              QStringLiteral("No purchase bills in this period."));
    EXPECT_EQ(figure("count"), QStringLiteral("0"));
    EXPECT_EQ(figure("purchase"), QStringLiteral("₹0.00"));
}

// The East bill and the one without a branch give 100 + 7 = 107; the 40 of Head Office stays out
// of both the list and the figure.
TEST_F(PurchaseDashboardTest, AUserOfOneBranchSeesThatBranchAndBranchlessBills)
{
    addBill(QStringLiteral("PUR-00001"), daysAgo(0), QStringLiteral("ACTIVE"), 100.0, QStringLiteral("East"));
    addBill(QStringLiteral("PUR-00002"), daysAgo(0), QStringLiteral("ACTIVE"), 40.0, QStringLiteral("Head Office"));
    addBill(QStringLiteral("PUR-00003"), daysAgo(0), QStringLiteral("ACTIVE"), 7.0, QStringLiteral(""));
    // The user signs in before the page is built, because the page is handed the session and reads
    // on opening.
    signInBranchUser(QStringLiteral("East"));
    ASSERT_EQ(session->defaultBranch(), QStringLiteral("East"));
    openDashboard();
    // The bill saved without a branch belongs to the user's default branch.
    EXPECT_EQ(listed(), (QStringList{QStringLiteral("PUR-00003"), QStringLiteral("PUR-00001")}));
    EXPECT_EQ(figure("purchase"), QStringLiteral("₹107.00"));
}

TEST_F(PurchaseDashboardTest, ViewShowsTheBillAndACancelledOneOnlyCloses)
{
    const qint64 id = addBill(QStringLiteral("PUR-00001"), daysAgo(0), QStringLiteral("ACTIVE"), 2000.5,
                              QStringLiteral("Head Office"), 500.0);
    addItem(id, 3, 12.0);
    addBill(QStringLiteral("PUR-00002"), daysAgo(1), QStringLiteral("CANCELLED"));
    openDashboard();
    // The checks inside the handler run only if the dialog appears. Waiting for this flag makes
    // the test fail when it does not, and it is reset before the second dialog for the same
    // reason.
    bool seen = false;
    onDialog<PurchaseBillViewDialog>([&seen](PurchaseBillViewDialog *dialog) {
        EXPECT_EQ(child<QLabel>(dialog, "view-title")->text(), QStringLiteral("Purchase Bill PUR-00001"));
        EXPECT_EQ(child<QLabel>(dialog, "bill-status")->text(), QStringLiteral("Status: ACTIVE"));
        EXPECT_EQ(child<QLabel>(dialog, "item-detail")->text(), QStringLiteral("3 NOS  •  Purchase ₹7.50  •  GST 18%"));
        // The stored line total is shown: 3 x 7.50 would be 22.50, while the item row holds 30.
        EXPECT_EQ(child<QLabel>(dialog, "item-total")->text(), QStringLiteral("₹30.00"));
        EXPECT_EQ(child<QLabel>(dialog, "view-total")->text(), QStringLiteral("₹2000.50"));
        EXPECT_EQ(child<QLabel>(dialog, "view-given")->text(), QStringLiteral("₹500.00"));
        EXPECT_EQ(child<QLabel>(dialog, "view-balance")->text(), QStringLiteral("₹1500.50"));
        EXPECT_NE(dialog->findChild<QPushButton *>(QStringLiteral("edit-from-view")), nullptr);
        seen = true;
        press(dialog, QStringLiteral("CLOSE"));
    });
    clickRow(0, CardListDescription::kOpen);
    ASSERT_EVENTUALLY(seen, erp::test::kGenerousWaitMs);

    seen = false;
    onDialog<PurchaseBillViewDialog>([&seen](PurchaseBillViewDialog *dialog) {
        EXPECT_EQ(child<QLabel>(dialog, "bill-status")->text(), QStringLiteral("Status: CANCELLED"));
        EXPECT_EQ(dialog->findChild<QPushButton *>(QStringLiteral("edit-from-view")), nullptr);
        EXPECT_EQ(dialog->findChild<QPushButton *>(QStringLiteral("cancel-from-view")), nullptr);
        seen = true;
        press(dialog, QStringLiteral("CLOSE"));
    });
    clickRow(1, CardListDescription::kOpen);
    ASSERT_EVENTUALLY(seen, erp::test::kGenerousWaitMs);
    // Editing a cancelled bill is refused with its sentence.
    dashboard->editBill(1);
    // The page's method is called directly because a cancelled card draws no EDIT button to click.
    // The refusal must also leave the dashboard on top, with no editor pushed.
    EXPECT_EQ(snack(), QStringLiteral("Cancelled Purchase Bills cannot be edited."));
    EXPECT_EQ(stack->top(), dashboard);
}

TEST_F(PurchaseDashboardTest, NothingToSettleCancelsWithoutTheSettlementDialog)
{
    // Paid 0.01 with no payment rows.
    const qint64 id = addBill(QStringLiteral("PUR-00001"), daysAgo(0), QStringLiteral("ACTIVE"), 100.0,
                              QStringLiteral("Head Office"), 0.01);
    openDashboard();
    // No settlement handler is given, as the cancel is expected to finish on the password alone.
    // The bill claims 0.01 as paid, but there is no payment row behind it to settle.
    authorize();
    clickRow(0, PurchaseBillCard::Cancel);
    ASSERT_EVENTUALLY_EQ(snack(), QStringLiteral("Purchase Bill cancelled and available stock reversed."),
                         erp::test::kGenerousWaitMs);
    EXPECT_EQ(status(id), QStringLiteral("CANCELLED"));
    // The message can appear before the page has read the bill again, so the row is checked once
    // the read has ended.
    ASSERT_TRUE(erp::test::eventually([this] { return !dashboard->isReading(); }));
    EXPECT_EQ(dashboard->billAt(0).value(QStringLiteral("bill_status")).toString(), QStringLiteral("CANCELLED"));
}

TEST_F(PurchaseDashboardTest, ASiteFundPaymentLeavesNothingToSettle)
{
    const qint64 fund = openFund(1000.0);
    const qint64 id = saveBill(QStringLiteral("PUR-00001"), 10, 500.0, QStringLiteral("Site Fund"), fund);
    openDashboard();
    // This handler is a trap: it records a failure if the settlement dialog opens, and presses
    // BACK so that the dialog does not stay open. The 500 paid came from the site fund, so nothing
    // is due to be settled with the supplier.
    authorize([](CancelledPaymentSettlementDialog *dialog) {
        ADD_FAILURE() << "no settlement was due";
        press(dialog, QStringLiteral("BACK"));
    });
    clickRow(0, PurchaseBillCard::Cancel);
    ASSERT_EVENTUALLY_EQ(snack(), QStringLiteral("Purchase Bill cancelled and available stock reversed."),
                         erp::test::kGenerousWaitMs);
    EXPECT_EQ(status(id), QStringLiteral("CANCELLED"));
}

// Both cases run in one database, the advance first. The first bill is still listed as cancelled
// during the second pass, which is why each pass has its own number and looks up its row by it.
TEST_F(PurchaseDashboardTest, PaidCashIsSettledAsAdvanceOrRefund)
{
    struct Case {
        bool refund;
        const char *message;
    };
    for (const Case &c : {Case{false, "Purchase Bill cancelled. Payment kept as Supplier Advance."},
                          Case{true, "Purchase Bill cancelled. Supplier Refund recorded."}}) {
        const QString number = c.refund ? QStringLiteral("PUR-00002") : QStringLiteral("PUR-00001");
        const qint64 id = saveBill(number, 10, 2000.0);
        openDashboard();
        QString asked;
        // The handler runs later from the event loop, so the case is captured by value. The
        // dialog's sentence is copied out to be checked after the dialog has closed.
        authorize([&asked, c](CancelledPaymentSettlementDialog *dialog) {
            asked = child<QLabel>(dialog, "settlement-message")->text();
            if (c.refund) {
                // The click is placed near the left edge, on the radio's indicator. A radio button
                // reacts on its indicator and label, and the centre of a stretched one can miss
                // both.
                for (QRadioButton *radio : dialog->findChildren<QRadioButton *>())
                    if (radio->text() == QLatin1String("Supplier Refund Received"))
                        QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(5, 5));
            }
            QTest::mouseClick(child<QPushButton>(dialog, "settlement-confirm"), Qt::LeftButton);
        });
        const int row = listed().indexOf(number);
        ASSERT_GE(row, 0);
        clickRow(row, PurchaseBillCard::Cancel);
        ASSERT_EVENTUALLY_EQ(snack(), QString::fromUtf8(c.message), erp::test::kGenerousWaitMs);
        EXPECT_TRUE(asked.contains(QStringLiteral("₹2000.00"))) << asked.toStdString();
        EXPECT_EQ(status(id), QStringLiteral("CANCELLED"));
        // The payment stays the supplier's as an advance; a refund takes it back out.
        EXPECT_EQ(one(QStringLiteral("SELECT COUNT(*) FROM supplier_payments WHERE purchase_bill_id IS NULL AND "
                                     "amount = 2000 AND reference_number = ?"),
                      {QStringLiteral("Supplier Advance from cancelled Purchase ") + number})
                      .toLongLong(),
                  1);
        // A refund does not replace the advance row but adds a negative one beside it: 2000 - 2000
        // = 0. Without a refund there must be no such row.
        EXPECT_EQ(one(QStringLiteral("SELECT COUNT(*) FROM supplier_payments WHERE amount = -2000 AND "
                                     "reference_number = ?"),
                      {QStringLiteral("Refund for ") + number})
                      .toLongLong(),
                  c.refund ? 1 : 0);
        EXPECT_EQ(one(QStringLiteral("SELECT settlement_type FROM payment_settlement_audit WHERE source_id = ?"), {id})
                      .toString(),
                  c.refund ? QStringLiteral("SUPPLIER_REFUND") : QStringLiteral("SUPPLIER_ADVANCE"));
        // The old message must go before the next pass, or its wait could meet the text of this
        // one. Going back takes this dashboard off the stack before another is pushed.
        clearSnack();
        stack->back();
    }
}

TEST_F(PurchaseDashboardTest, ConsumedStockRefusesTheCancelWithTheStoresSentence)
{
    const qint64 id = saveBill(QStringLiteral("PUR-00001"), 10, 0.0);
    // The bill brought in 10 and the stock is now set to 8, as if 2 had been used. Taking back 10
    // would need more than there is, so the cancel is refused and the bill stays ACTIVE.
    update(*db, QStringLiteral("products"), map({{"stock", 8}}), QStringLiteral("id = ?"), {product});
    openDashboard();
    authorize();
    clickRow(0, PurchaseBillCard::Cancel);
    ASSERT_EVENTUALLY(!snack().isEmpty(), erp::test::kGenerousWaitMs);
    EXPECT_EQ(snack(), QStringLiteral("Could not cancel Purchase Bill: Bad state: Purchase Bill cannot be cancelled "
                                      "because stock from Cable has already been consumed. Available: 8, Purchase "
                                      "quantity: 10."));
    EXPECT_EQ(status(id), QStringLiteral("ACTIVE"));
}

TEST_F(PurchaseDashboardTest, ABillCancelledElsewhereIsReportedAsSuchAndReloaded)
{
    const qint64 id = addBill(QStringLiteral("PUR-00001"), daysAgo(0));
    openDashboard();
    // Written out instead of using authorize, because the row has to change between typing the
    // password and confirming. By then the page still lists the bill as active, so the refusal has
    // to come from a later look at the database.
    onDialog<QDialog>([this, id](QDialog *dialog) {
        press(dialog, QStringLiteral("CONTINUE"));
        QCoreApplication::processEvents();
        QTest::keyClicks(test::child<QLineEdit>(dialog, "password-field"), QStringLiteral("admin-pass"));
        // Another device cancels it while the password is typed.
        update(*db, QStringLiteral("purchase_bills"), map({{"bill_status", QStringLiteral("CANCELLED")}}),
               QStringLiteral("id = ?"), {id});
        press(dialog, QStringLiteral("CONFIRM CANCELLATION"));
    });
    clickRow(0, PurchaseBillCard::Cancel);
    ASSERT_EVENTUALLY_EQ(snack(), QStringLiteral("Purchase Bill PUR-00001 is already cancelled."),
                         erp::test::kGenerousWaitMs);
    ASSERT_TRUE(erp::test::eventually([this] { return !dashboard->isReading(); }));
    EXPECT_EQ(dashboard->billAt(0).value(QStringLiteral("bill_status")).toString(), QStringLiteral("CANCELLED"));
}

TEST_F(PurchaseDashboardTest, NarrowWindowShortensTheTitleToIconButtons)
{
    openDashboard();
    EXPECT_EQ(child<QLabel>(dashboard, "page-title")->text(), QStringLiteral("Purchase Dashboard"));
    EXPECT_EQ(child<QPushButton>(dashboard, "purchase-return")->text(), QStringLiteral("PURCHASE RETURN"));
    // The page sits in the stack, so both get the new width. The event pass lets the resize take
    // effect before isNarrow is read.
    window->resize(690, 720);
    stack->resize(690, 720);
    QCoreApplication::processEvents();
    EXPECT_TRUE(dashboard->isNarrow());
    EXPECT_EQ(child<QLabel>(dashboard, "page-title")->text(), QStringLiteral("Purchase"));
    for (const char *name : {"purchase-orders", "purchase-return", "supplier-master", "add-purchase-bill"}) {
        auto *button = child<QPushButton>(dashboard, name);
        EXPECT_TRUE(button->text().isEmpty()) << name;
        EXPECT_FALSE(button->icon().isNull()) << name;
    }
    // With its caption gone, the button's name remains available as a tool tip.
    EXPECT_EQ(child<QPushButton>(dashboard, "add-purchase-bill")->toolTip(), QStringLiteral("Add Purchase Bill"));
}

// A bill's card shows its number, supplier line and the bill, given and
// balance amounts; a cancelled one its chip and no actions. The narrow
// layout names its actions, and its EDIT opens the bill.
TEST_F(PurchaseDashboardTest, BillCardsShowTheirAmountsAndTheNarrowLayoutNamesItsActions)
{
    addBill(QStringLiteral("PUR-00001"), daysAgo(0), QStringLiteral("ACTIVE"), 2000.5, QStringLiteral("Head Office"),
            500.0);
    addBill(QStringLiteral("PUR-00002"), daysAgo(1), QStringLiteral("CANCELLED"));
    openDashboard();
    ASSERT_EQ(listed(), (QStringList{QStringLiteral("PUR-00001"), QStringLiteral("PUR-00002")}));
    const QStringList amounts{QStringLiteral("Bill"),    QStringLiteral("₹2000.50"), QStringLiteral("Given"),
                              QStringLiteral("₹500.00"), QStringLiteral("Balance"),  QStringLiteral("₹1500.50")};
    const QStringList wide = cardTexts(0);
    // Eight texts: the number, the supplier line, and three pairs of label and amount. The action
    // icons of the wide layout add no text.
    ASSERT_EQ(wide.size(), 8) << wide.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(wide.first(), QStringLiteral("PUR-00001"));
    EXPECT_TRUE(wide.at(1).endsWith(QStringLiteral("  •  ") + AppDate::format(daysAgo(0)))) << wide.at(1).toStdString();
    EXPECT_EQ(wide.mid(2), amounts);
    EXPECT_EQ(cardTexts(1).last(), QStringLiteral("CANCELLED"));

    window->resize(690, 720);
    stack->resize(690, 720);
    QCoreApplication::processEvents();
    ASSERT_TRUE(dashboard->isNarrow());
    const QStringList narrow = cardTexts(0);
    // The narrow card starts with the same eight texts, so its button captions begin at index 8.
    EXPECT_EQ(narrow.mid(2, 6), amounts);
    EXPECT_EQ(narrow.mid(8), (QStringList{QStringLiteral("CANCEL"), QStringLiteral("EDIT")}));
    EXPECT_TRUE(narrow.at(1).endsWith(QStringLiteral(" • ") + AppDate::format(daysAgo(0))));
    EXPECT_FALSE(cardTexts(1).contains(QStringLiteral("EDIT")));
    EXPECT_TRUE(actionRect(1, PurchaseBillCard::Edit).isEmpty());
    // The buttons take a row of their own under the amounts: the card that
    // has them is taller by at least their height.
    const QRect edit = actionRect(0, PurchaseBillCard::Edit);
    // Row 1 is cancelled and has no buttons, so it serves as the height of a card without the
    // extra row.
    EXPECT_GE(DrawnCard(list(), 0).cell().height() - DrawnCard(list(), 1).cell().height(), edit.height());
    clickRow(0, PurchaseBillCard::Edit);
    ASSERT_EVENTUALLY(qobject_cast<PurchaseBillPage *>(stack->top()) != nullptr, erp::test::kGenerousWaitMs);
}

// The returns and orders pages are each left with back(), so the dashboard is on top again before
// the next button is clicked. The last button runs a whole save and checks that the dashboard
// picks up the new bill.
TEST_F(PurchaseDashboardTest, TitleButtonsOpenReturnsOrdersAndANewBillThatReloads)
{
    openDashboard();
    QTest::mouseClick(child<QPushButton>(dashboard, "purchase-return"), Qt::LeftButton);
    EXPECT_NE(qobject_cast<ReturnHistoryPage *>(stack->top()), nullptr);
    stack->back();
    QTest::mouseClick(child<QPushButton>(dashboard, "purchase-orders"), Qt::LeftButton);
    EXPECT_NE(qobject_cast<PurchaseOrderPage *>(stack->top()), nullptr);
    stack->back();
    ASSERT_EQ(stack->top(), dashboard);

    QTest::mouseClick(child<QPushButton>(dashboard, "add-purchase-bill"), Qt::LeftButton);
    // This pointer comes from the base fixture. It is set before chooseSupplier, fillRow and
    // clickSave, which take no page as an argument.
    editor = qobject_cast<PurchaseBillPage *>(stack->top());
    ASSERT_NE(editor, nullptr);
    chooseSupplier(QStringLiteral("Metro"));
    fillRow(1, QStringLiteral("Switch"), QStringLiteral("4"), QStringLiteral("25"));
    clickSave();
    // The cast gives both sides the same pointer type for the comparison.
    ASSERT_EVENTUALLY_EQ(stack->top(), static_cast<QWidget *>(dashboard), erp::test::kGenerousWaitMs);
    // Returning to the dashboard and its reload are separate steps, hence a second wait. value(0)
    // yields an empty string while the list is still empty, where at(0) would abort. The figures
    // then follow from the one line: 4 pieces at 25 make 100.
    ASSERT_EVENTUALLY_EQ(listed().value(0), QStringLiteral("PUR-00001"), erp::test::kGenerousWaitMs);
    EXPECT_EQ(figure("count"), QStringLiteral("4"));
    EXPECT_EQ(figure("purchase"), QStringLiteral("₹100.00"));
}

TEST_F(PurchaseDashboardTest, TheDashboardsPurchaseEntryOpensTheWorkspace)
{
    addBill(QStringLiteral("PUR-00001"), daysAgo(0));
    NavigationContext context;
    context.workspaceStack = stack;
    context.session = session.get();
    context.database = db;
    // The workspace is created through the registry, as navigation does it, and is held here
    // because it is not pushed onto the stack. The cast confirms which page the purchase target
    // leads to.
    std::unique_ptr<QWidget> screen(NavigationRegistry::create(NavigationTarget::Purchase, context));
    auto *workspace = qobject_cast<PurchaseDashboardPage *>(screen.get());
    ASSERT_NE(workspace, nullptr);
    ASSERT_TRUE(erp::test::eventually([workspace] { return !workspace->history()->isReading(); }));
    EXPECT_EQ(workspace->history()->billCount(), 1);
}

} // namespace
} // namespace erp::test
