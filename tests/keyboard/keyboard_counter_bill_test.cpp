// A counter bill by keys alone, counted: from the dashboard to a saved GST bill
// of two items for a customer the shop already knows, with no mouse event.
#include "keyboard/keyboard_shop.h"

#include "database/sqlite/database.h"
#include "pages/billing/billing_page.h"
#include "support/test_writes.h"
#include "widgets/entry/customer_entry_controller.h"
#include "widgets/entry/entry_lines_table.h"
#include "widgets/entry/fast_item_entry_row.h"
#include "widgets/entry/suggestion_popup.h"

#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QScrollArea>

#include <iostream>

namespace erp::test {
namespace {

using KeyboardCounterBillTest = KeyboardShop;

// Counts every mouse button and wheel event the program is handed.
class MouseWatch : public QObject {
public:
    MouseWatch() { qApp->installEventFilter(this); }
    ~MouseWatch() override { qApp->removeEventFilter(this); }
    int events = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
            ++events;
            break;
        default:
            break;
        }
        return false;
    }
};

// The focused field lies wholly inside every scroll area around it: she sees
// what she types into.
::testing::AssertionResult focusInView()
{
    QWidget *field = KeyboardShop::focused();
    if (!field)
        return ::testing::AssertionFailure() << "nothing has the focus";
    for (QWidget *up = field->parentWidget(); up && !up->isWindow(); up = up->parentWidget()) {
        auto *area = qobject_cast<QScrollArea *>(up);
        if (!area)
            continue;
        const QRect at(field->mapTo(area->viewport(), QPoint(0, 0)), field->size());
        if (!area->viewport()->rect().contains(at))
            return ::testing::AssertionFailure()
                   << KeyboardShop::focusName().toStdString() << " at y " << at.top() << "-" << at.bottom()
                   << " of a page showing 0-" << area->viewport()->height() - 1;
    }
    return ::testing::AssertionSuccess();
}

TEST_F(KeyboardCounterBillTest, ATwoItemGstBillForAKnownCustomerWithNoMouseEvent)
{
    SHOP_STEP(firstStartByKeys());
    SHOP_STEP(stockTheShelves());
    const qint64 ashaId = insert(db(), QStringLiteral("customers"),
                                 {{QStringLiteral("name"), kCustomer}, {QStringLiteral("mobile"), kMobile}});
    const qint64 mouseId = insert(db(), QStringLiteral("products"),
                                  {{QStringLiteral("name"), QStringLiteral("Wireless Mouse")},
                                   {QStringLiteral("stock"), 10},
                                   {QStringLiteral("purchase_price"), 400.0},
                                   {QStringLiteral("sale_price"), 590.0},
                                   {QStringLiteral("gst_percentage"), 18.0},
                                   {QStringLiteral("hsn_code"), QStringLiteral("8471")}});
    const MouseWatch mouse;
    keysPressed = 0;

    SHOP_STEP(openByKeys(QStringLiteral("invoice")));
    SHOP_STEP(pressButton(workspaceTop(), QStringLiteral("ADD INVOICE")));
    BillingPage *page = nullptr;
    ASSERT_TRUE(waitUntil([this, &page] { return (page = qobject_cast<BillingPage *>(workspaceTop())) != nullptr; }));
    settle();
    auto *items = child<FastItemEntryRow>(page, QStringLiteral("item-table"));
    ASSERT_NE(items, nullptr);
    const auto inQuantity = [items] {
        QWidget *focus = focused();
        return qobject_cast<QLineEdit *>(focus) && items->linesTable()->isAncestorOf(focus);
    };

    // New Bill opens on the customer; Enter on the one found takes her and
    // goes on to the first item.
    SHOP_STEP(waitForFocus(QStringLiteral("customer-name")));
    // The suggestions come as she types, read off the window's thread; Enter
    // takes the first once they show, as she sees them.
    const auto suggestionsShown = [page] {
        for (const SuggestionPopup *popup : page->findChildren<SuggestionPopup *>()) {
            if (popup->isVisible())
                return true;
        }
        return false;
    };
    typeKeys(QStringLiteral("Asha"));
    ASSERT_TRUE(waitUntil(suggestionsShown));
    press(Qt::Key_Return);
    SHOP_STEP(waitForFocus(QStringLiteral("fast-item-empty-row")));
    ASSERT_TRUE(page->customerController()->isChosen()) << "Enter took no customer";
    settle();
    EXPECT_TRUE(focusInView());

    // The item and Enter pick it and go to its Qty; Qty and Enter go on to
    // the next line's item.
    typeKeys(QStringLiteral("HDMI"));
    ASSERT_TRUE(waitUntil(suggestionsShown));
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([page] { return page->items().size() == 1; })) << lastSnack().toStdString();
    ASSERT_TRUE(waitUntil(inQuantity)) << "the focus is on " << focusName().toStdString() << ", not the Qty";
    settle();
    EXPECT_TRUE(focusInView());
    typeKeys(QStringLiteral("2"));
    press(Qt::Key_Return);
    SHOP_STEP(waitForFocus(QStringLiteral("fast-item-empty-row")));
    // The page takes the typed Qty just after the editor closes, and redraws
    // its lines after that: both are done before the next item is typed, as
    // they are long before a person's next key.
    EXPECT_TRUE(waitUntil([page] { return page->items().at(0).quantity == 2; }));
    settle();

    typeKeys(QStringLiteral("Wireless"));
    ASSERT_TRUE(waitUntil(suggestionsShown));
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([page] { return page->items().size() == 2; })) << lastSnack().toStdString();
    ASSERT_TRUE(waitUntil(inQuantity)) << "the focus is on " << focusName().toStdString() << ", not the Qty";
    press(Qt::Key_Return);
    SHOP_STEP(waitForFocus(QStringLiteral("fast-item-empty-row")));
    settle();

    // Enter on the empty item: the lines are done, the payment comes next.
    press(Qt::Key_Return);
    SHOP_STEP(waitForFocus(QStringLiteral("received-payment")));
    typeKeys(QStringLiteral("500"));
    press(Qt::Key_S, Qt::ControlModifier);
    SHOP_STEP(waitFor(QStringLiteral("bill-preview-page")));

    EXPECT_EQ(mouse.events, 0);
    const Row bill = db().rawQuery(QStringLiteral("SELECT * FROM bills")).value(0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM bills")), 1);
    EXPECT_EQ(bill.value(QStringLiteral("bill_type")).toString(), QStringLiteral("GST"));
    EXPECT_EQ(bill.value(QStringLiteral("customer_id")).toLongLong(), ashaId);
    EXPECT_DOUBLE_EQ(bill.value(QStringLiteral("grand_total")).toDouble(), 2 * 236.0 + 590.0);
    EXPECT_DOUBLE_EQ(bill.value(QStringLiteral("received_amount")).toDouble(), 500.0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM bill_items WHERE product_id = ? AND quantity = 2"), {cableId}),
              1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM bill_items WHERE product_id = ? AND quantity = 1"), {mouseId}),
              1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM customers")), 1) << "the bill made a second customer";
    // The walk's cost, for whoever makes it shorter.
    RecordProperty("keys", keysPressed);
    std::cout << "[ keys     ] a two-item GST bill from the dashboard: " << keysPressed << " keys, " << mouse.events
              << " mouse events" << std::endl;
}

} // namespace
} // namespace erp::test
