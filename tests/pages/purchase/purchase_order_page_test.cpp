/*
 * Runs the purchase order list page on stored rows: search and status filter, card actions,
 * details, cancelling, billing and printing. Orders are put straight into the tables, openOrders
 * builds the page and pushes it, and clicks are aimed at areas of a card. An action may finish
 * later than its click, so tests wait for the outcome with the eventually helpers. After a cancel
 * or a billing the status is checked in the table and in the copy the page holds. openOrders has
 * to run before the helpers that use the orders pointer.
 */
#include "purchase_page_fixture.h"

#include "pages/purchase/purchase_order_card.h"
#include "pages/purchase/purchase_order_details_dialog.h"
#include "pages/purchase/purchase_order_page.h"
#include "support/event_wait.h"
#include "widgets/card_list.h"

#include <QListView>
#include <QMessageBox>

namespace erp::test {
namespace {

class PurchaseOrderPageTest : public PurchasePageFixture {
protected:
    void TearDown() override
    {
        clearSnack();
        PurchasePageFixture::TearDown();
    }

    // Writes the rows directly instead of saving through the order store, so a test can set the
    // status, total and date as it likes. The item row is fixed at 2 x 450 = 900 plus 18% (162) =
    // 1062, which matches the default total; tests passing another total do not look at amounts.
    qint64 addOrder(const QString &number, const QString &status, double total = 1062.0,
                    const QString &date = QStringLiteral("2026-03-09"))
    {
        const qint64 id = insert(*db, QStringLiteral("purchase_orders"),
                                 map({{"purchase_number", number},
                                      {"supplier_id", supplier},
                                      {"supplier_name", QStringLiteral("Metro Traders")},
                                      {"purchase_date", date},
                                      {"branch", QStringLiteral("Head Office")},
                                      {"order_status", status},
                                      {"grand_total", total},
                                      {"notes", QStringLiteral("Call before delivery")}}));
        insert(*db, QStringLiteral("purchase_order_items"),
               map({{"purchase_order_id", id},
                    {"product_name", QStringLiteral("Dome Camera")},
                    {"quantity", 2},
                    {"unit", QStringLiteral("pcs")},
                    {"purchase_rate", 450.0},
                    {"gst_percentage", 18.0},
                    {"total", 1062.0}}));
        return id;
    }
    PurchaseOrderPage *openOrders()
    {
        orders = new PurchaseOrderPage(*session, *db, stack);
        // The print dialog is replaced before the page is shown, so that printing ends in the
        // fixture's printer object. processEvents then lets pending events run before a test asks
        // for rows or positions.
        orders->setPrintDialog(&printer);
        stack->push(orders);
        QCoreApplication::processEvents();
        return orders;
    }
    QStringList listed() const
    {
        QStringList numbers;
        for (int row = 0; row < orders->orderCount(); ++row)
            numbers << orders->orderAt(row).value(QStringLiteral("purchase_number")).toString();
        return numbers;
    }
    QListView *list() const { return child<QListView>(orders, "purchase-order-list"); }
    // The card list takes its actions as plain numbers, hence the cast. An action that a card does
    // not offer gives an empty rectangle, and the tests rely on that to tell what is offered.
    QRect actionAt(int row, PurchaseOrderCard::Action action) const
    {
        return child<CardList>(orders, "load-state")->actionRect(row, static_cast<int>(action));
    }
    // An assert in a helper ends the helper, not the test that called it, so after a missing
    // action the test still goes on to its wait. The click goes to the viewport because the
    // rectangle is used in its coordinates.
    void click(int row, PurchaseOrderCard::Action action)
    {
        const QRect target = actionAt(row, action);
        ASSERT_FALSE(target.isEmpty());
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, target.center());
    }
    // Reads the table, whereas orders->orderAt gives the page's own copy, which can lag behind.
    QString orderStatus(qint64 id)
    {
        return one(QStringLiteral("SELECT order_status FROM purchase_orders WHERE id = ?"), {id}).toString();
    }

    PurchaseOrderPage *orders = nullptr;
};

TEST_F(PurchaseOrderPageTest, SearchAndStatusChipsNarrowTheList)
{
    addOrder(QStringLiteral("PO-00001"), QStringLiteral("OPEN"), 1062.0, QStringLiteral("2026-03-08"));
    addOrder(QStringLiteral("PO-00002"), QStringLiteral("RECEIVED"));
    addOrder(QStringLiteral("PO-00003"), QStringLiteral("CANCELLED"), 10.0, QStringLiteral("2026-03-10"));
    openOrders();
    // Newest first by purchase date: 10, 9 and 8 March.
    EXPECT_EQ(listed(),
              (QStringList{QStringLiteral("PO-00003"), QStringLiteral("PO-00002"), QStringLiteral("PO-00001")}));
    EXPECT_TRUE(child<QPushButton>(orders, "status-All")->isChecked());

    auto *search = child<QLineEdit>(orders, "order-search");
    typeInto(search, QStringLiteral("TRADERS"));
    EXPECT_EQ(listed().size(), 3);
    // A trailing space does not match the supplier name that ends the text.
    QTest::keyClick(search, Qt::Key_Space);
    EXPECT_TRUE(listed().isEmpty());
    EXPECT_TRUE(child<QLabel>(orders, "load-state-empty")->isVisible());
    EXPECT_EQ(child<QLabel>(orders, "load-state-empty")->text(), QStringLiteral("No purchase orders"));
    // The text fits all three numbers, so it is the chip that narrows the list to one: search and
    // status apply together.
    typeInto(search, QStringLiteral("po-0000"));
    QTest::mouseClick(child<QPushButton>(orders, "status-RECEIVED"), Qt::LeftButton);
    EXPECT_EQ(listed(), QStringList{QStringLiteral("PO-00002")});
    EXPECT_TRUE(child<QPushButton>(orders, "status-RECEIVED")->isChecked());
    EXPECT_FALSE(child<QPushButton>(orders, "status-All")->isChecked());
    // Tapping the selected chip keeps it.
    QTest::mouseClick(child<QPushButton>(orders, "status-RECEIVED"), Qt::LeftButton);
    EXPECT_TRUE(child<QPushButton>(orders, "status-RECEIVED")->isChecked());
    EXPECT_EQ(orders->status(), QStringLiteral("RECEIVED"));
}

TEST_F(PurchaseOrderPageTest, CardsAndDetailsShowAmountsAsStored)
{
    addOrder(QStringLiteral("PO-00001"), QStringLiteral("OPEN"));
    openOrders();
    const QVariantMap order = orders->orderAt(0);
    // The card writes the total with two decimals, 1062.00, while the dialog below writes 1062.0.
    // The stored unit pcs is shown there as NOS.
    EXPECT_EQ(child<CardList>(orders, "load-state")->cardTexts(0),
              (QStringList{QStringLiteral("PO-00001 • Metro Traders"), QStringLiteral("₹1062.00"),
                           QStringLiteral("09-03-2026 • OPEN"), QStringLiteral("Print / PDF"), QStringLiteral("Edit"),
                           QStringLiteral("Create Purchase Bill"), QStringLiteral("Cancel Order")}));
    bool seen = false;
    // Set before the click that opens the dialog, so it is ready when the dialog appears. The flag
    // seen proves that the checks ran; without it a dialog that never opened would pass.
    onDialog<PurchaseOrderDetailsDialog>([&seen](PurchaseOrderDetailsDialog *dialog) {
        EXPECT_EQ(child<QLabel>(dialog, "details-title")->text(), QStringLiteral("PO-00001"));
        EXPECT_EQ(child<QLabel>(dialog, "details-supplier")->text(), QStringLiteral("Metro Traders • OPEN"));
        EXPECT_EQ(child<QLabel>(dialog, "details-branch")->text(), QStringLiteral("Branch: Head Office"));
        EXPECT_EQ(child<QLabel>(dialog, "item-quantity")->text(), QStringLiteral("2 NOS × ₹450.0"));
        EXPECT_EQ(child<QLabel>(dialog, "item-total")->text(), QStringLiteral("₹1062.0"));
        EXPECT_EQ(child<QLabel>(dialog, "details-total")->text(), QStringLiteral("Total: ₹1062.0"));
        EXPECT_EQ(child<QLabel>(dialog, "details-notes")->text(), QStringLiteral("Call before delivery"));
        seen = true;
        QTest::mouseClick(child<QPushButton>(dialog, "close-details"), Qt::LeftButton);
    });
    click(0, PurchaseOrderCard::Action::Details);
    ASSERT_EVENTUALLY(seen, erp::test::kGenerousWaitMs);
}

TEST_F(PurchaseOrderPageTest, OnlyAnOpenOrderOffersChangeBillAndCancel)
{
    addOrder(QStringLiteral("PO-00001"), QStringLiteral("OPEN"), 1.0, QStringLiteral("2026-03-10"));
    addOrder(QStringLiteral("PO-00002"), QStringLiteral("RECEIVED"), 1.0, QStringLiteral("2026-03-09"));
    addOrder(QStringLiteral("PO-00003"), QStringLiteral("CANCELLED"), 1.0, QStringLiteral("2026-03-08"));
    // Status is compared with its case, so lower-case open does not count as OPEN. The falling
    // dates put the four orders in rows 0 to 3, which is why just row 0 is open in the loop.
    addOrder(QStringLiteral("PO-00004"), QStringLiteral("open"), 1.0, QStringLiteral("2026-03-07"));
    openOrders();
    using Action = PurchaseOrderCard::Action;
    for (int row = 0; row < 4; ++row) {
        const bool open = row == 0;
        EXPECT_FALSE(actionAt(row, Action::Print).isEmpty()) << row;
        EXPECT_FALSE(actionAt(row, Action::Details).isEmpty()) << row;
        for (Action action : {Action::Edit, Action::Bill, Action::Cancel})
            EXPECT_EQ(actionAt(row, action).isEmpty(), !open) << row;
    }
}

TEST_F(PurchaseOrderPageTest, CancellingAnOrderBilledElsewhereChangesNothing)
{
    const qint64 billed = addOrder(QStringLiteral("PO-00001"), QStringLiteral("OPEN"));
    const qint64 open = addOrder(QStringLiteral("PO-00002"), QStringLiteral("OPEN"), 5.0, QStringLiteral("2026-03-01"));
    // The page is loaded before the bill is inserted, so its card still offers Cancel. The cancel
    // must therefore look at the database again and not rely on what the page loaded.
    openOrders();
    // Another device saved a bill from the first order meanwhile.
    insert(*db, QStringLiteral("purchase_bills"),
           map({{"purchase_number", QStringLiteral("PUR-00001")},
                {"purchase_date", QStringLiteral("2026-03-10")},
                {"purchase_order_id", billed},
                {"grand_total", 1062.0}}));
    QString asked;
    onDialog<QMessageBox>([&asked](QMessageBox *box) {
        asked = box->text() + QLatin1Char('|') + box->informativeText();
        for (QAbstractButton *button : box->buttons())
            if (button->text() == QLatin1String("Cancel Order"))
                QTest::mouseClick(button, Qt::LeftButton);
    });
    click(0, PurchaseOrderCard::Action::Cancel);
    ASSERT_EVENTUALLY_EQ(snack(), QStringLiteral("A Purchase Bill already exists for this order."),
                         erp::test::kGenerousWaitMs);
    EXPECT_EQ(asked, QStringLiteral("Cancel Purchase Order?|Cancel PO-00001?"));
    EXPECT_EQ(orderStatus(billed), QStringLiteral("OPEN"));

    // Keeping the order changes nothing; confirming cancels it.
    bool kept = false;
    onDialog<QMessageBox>([&kept](QMessageBox *box) {
        for (QAbstractButton *button : box->buttons())
            if (button->text() == QLatin1String("Keep Order")) {
                kept = true;
                QTest::mouseClick(button, Qt::LeftButton);
            }
    });
    click(1, PurchaseOrderCard::Action::Cancel);
    ASSERT_TRUE(eventually([&kept] { return kept; })) << "the cancel was never asked";
    // Lets pending work finish first. Nothing is expected to change, so there is no outcome to
    // wait for, and reading the status too soon would prove nothing.
    ASSERT_TRUE(drainEvents());
    EXPECT_EQ(orderStatus(open), QStringLiteral("OPEN"));
    onDialog<QMessageBox>([](QMessageBox *box) {
        for (QAbstractButton *button : box->buttons())
            if (button->text() == QLatin1String("Cancel Order"))
                QTest::mouseClick(button, Qt::LeftButton);
    });
    click(1, PurchaseOrderCard::Action::Cancel);
    // The table and the page's copy are waited for separately, since the page has to reload to
    // show the change. The cancelled order stays in row 1, as no status filter is set.
    ASSERT_EVENTUALLY_EQ(orderStatus(open), QStringLiteral("CANCELLED"), erp::test::kGenerousWaitMs);
    ASSERT_EVENTUALLY_EQ(orders->orderAt(1).value(QStringLiteral("order_status")).toString(),
                         QStringLiteral("CANCELLED"), erp::test::kGenerousWaitMs);
}

TEST_F(PurchaseOrderPageTest, CreatePurchaseBillReceivesTheOrderWhenSaved)
{
    addProduct(QStringLiteral("Dome Camera"), 0, 500, 18);
    const qint64 id = addOrder(QStringLiteral("PO-00001"), QStringLiteral("OPEN"));
    openOrders();
    click(0, PurchaseOrderCard::Action::Bill);
    ASSERT_EVENTUALLY(qobject_cast<PurchaseBillPage *>(stack->top()) != nullptr, erp::test::kGenerousWaitMs);
    // The editor was opened by the orders page and not by openEditor, so the fixture's pointer is
    // set by hand before cell and clickSave are used.
    editor = qobject_cast<PurchaseBillPage *>(stack->top());
    EXPECT_EQ(editor->title(), QStringLiteral("New Purchase Bill"));
    EXPECT_EQ(cell<QLineEdit>(1, QStringLiteral("product-name"))->text(), QStringLiteral("Dome Camera"));
    clickSave();
    ASSERT_EVENTUALLY_EQ(stack->top(), static_cast<QWidget *>(orders), erp::test::kGenerousWaitMs);
    EXPECT_EQ(orderStatus(id), QStringLiteral("RECEIVED"));
    ASSERT_EVENTUALLY_EQ(orders->orderAt(0).value(QStringLiteral("order_status")).toString(),
                         QStringLiteral("RECEIVED"), erp::test::kGenerousWaitMs);
}

TEST_F(PurchaseOrderPageTest, PrintHandsTheOrderToThePrintDialog)
{
    addOrder(QStringLiteral("PO-00007"), QStringLiteral("RECEIVED"));
    openOrders();
    click(0, PurchaseOrderCard::Action::Print);
    ASSERT_EVENTUALLY_EQ(printer.jobs.size(), 1, erp::test::kGenerousWaitMs);
    // The job is named after the order number, and a PDF document begins with the bytes %PDF. The
    // order is RECEIVED, so printing is not limited to open ones.
    EXPECT_EQ(printer.jobs.first().name, QStringLiteral("PO-00007.pdf"));
    EXPECT_TRUE(printer.jobs.first().pdf.startsWith("%PDF"));
    // The page reads nothing again and writes no file of its own.
    EXPECT_EQ(stack->top(), orders);
    EXPECT_TRUE(snack().isEmpty());
}

TEST_F(PurchaseOrderPageTest, AScopedUserSeesOnlyOwnBranchOrders)
{
    addOrder(QStringLiteral("PO-00001"), QStringLiteral("OPEN"));
    const qint64 east = addOrder(QStringLiteral("PO-00002"), QStringLiteral("OPEN"));
    // addOrder has the branch fixed, so the second order is moved to East afterwards.
    update(*db, QStringLiteral("purchase_orders"), map({{"branch", QStringLiteral("East")}}), QStringLiteral("id = ?"),
           {east});
    // Signed in before the page is built, since the page takes the session in its constructor.
    signInBranchUser(QStringLiteral("East"));
    openOrders();
    EXPECT_EQ(listed(), QStringList{QStringLiteral("PO-00002")});
}

} // namespace
} // namespace erp::test
