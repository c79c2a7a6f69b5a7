/*
 * Drives the inventory dashboard through real clicks against a test database, and checks that its
 * tiles, panels and the pages it opens agree with each other. A test adds its products first and
 * then opens the page, which loads its figures in the background, so values are read only after a
 * wait. Clicking a tile puts a list or report into the detail stack above the dashboard, where
 * depth 1 means the dashboard alone. One test passes in the scripted sync controller to show that
 * a finished sync cycle makes the tiles read the stock again.
 */
#include "database/dashboard/dashboard_figures_store.h"
#include "models/dashboard/business_dashboard_snapshot.h"
#include "pages/inventory/inventory_dashboard_page.h"
#include "pages/inventory/inventory_kpi_card.h"
#include "pages/inventory/inventory_page.h"
#include "pages/inventory/inventory_stock_report_page.h"
#include "pages/inventory/product_card.h"
#include "pages/inventory/stock_adjustment_dialog.h"
#include "support/event_wait.h"
#include "support/find_child.h"
#include "support/modal_dialog_driver.h"
#include "support/scripted_sync_controller.h"
#include "support/session_fixture.h"
#include "support/test_writes.h"
#include "widgets/card_list.h"
#include "widgets/page_stack.h"
#include "widgets/snack_bar.h"
#include "widgets/theme_palette.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <memory>

using namespace erp;

namespace {

class InventoryDashboardPageTest : public erp::test::SessionFixture {
protected:
    // The page is built on references to the session and the database, so it has to be destroyed
    // before the base fixture takes those down.
    void TearDown() override
    {
        page.reset();
        SessionFixture::TearDown();
    }

    // The category is a QVariant whose default is a null string. The dialog lists such a product
    // under "Uncategorized", and the Category tile leaves it out of its count.
    qint64 add(const QString &name, qint64 stock, qint64 minimum, double purchase, double sale,
               const QVariant &category = QString())
    {
        return erp::test::insert(*db, QStringLiteral("products"),
                                 {{QStringLiteral("name"), name},
                                  {QStringLiteral("stock"), stock},
                                  {QStringLiteral("minimum_stock"), minimum},
                                  {QStringLiteral("purchase_price"), purchase},
                                  {QStringLiteral("sale_price"), sale},
                                  {QStringLiteral("category"), category}});
    }

    // Products must be added before this call, since the figures are loaded as the page opens. The
    // fixture keeps ownership; the returned pointer is valid until TearDown or the next open.
    // Without a controller the page runs with no sync to listen to.
    InventoryDashboardPage *open(OfflineSyncController *controller = nullptr)
    {
        page = std::make_unique<InventoryDashboardPage>(*session, *db, controller);
        page->resize(1280, 720);
        page->show();
        // Mouse clicks need a window that is really on screen, so the test waits for it to be
        // exposed before it goes on.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(page.get()));
        waitLoaded();
        return page.get();
    }

    // The figures are read off the window's thread and fill in when they arrive.
    void waitLoaded() const
    {
        EXPECT_TRUE(erp::test::eventually([this] { return !page->isLoading(); })) << "the dashboard never loaded";
    }

    // Tiles are found by the object name "kpi:" plus their title. A function that returns a value
    // cannot use ASSERT, so a missing tile records a failure and returns null, which callers then
    // dereference.
    InventoryKpiCard *card(const QString &title) const
    {
        auto *found = page->findChild<InventoryKpiCard *>(QStringLiteral("kpi:") + title);
        EXPECT_NE(found, nullptr) << title.toStdString();
        return found;
    }

    // Every text the panel shows, in order.
    QStringList panelTexts(const QString &title) const
    {
        auto *panel = page->findChild<QWidget *>(QStringLiteral("panel:") + title);
        EXPECT_NE(panel, nullptr) << title.toStdString();
        QStringList texts;
        if (!panel)
            return texts;
        // The title and empty labels are left out. A panel without rows therefore gives exactly
        // one text, its placeholder, and a test can compare the whole list with it.
        for (const QLabel *label : panel->findChildren<QLabel *>()) {
            if (!label->text().isEmpty() && label->text() != title)
                texts << label->text();
        }
        return texts;
    }

    QString snack() const
    {
        // An empty string stands for no snack bar at all, so a comparison with a message fails
        // plainly instead of crashing.
        SnackBar *bar = SnackBar::current(page.get());
        return bar ? bar->text() : QString();
    }

    // Outlives the page, which leaves its listeners when it goes.
    erp::test::ScriptedSyncController sync;
    // Members are destroyed in reverse order of declaration, so this one has to stay below sync.
    std::unique_ptr<InventoryDashboardPage> page;
};

TEST_F(InventoryDashboardPageTest, NoProductsShowZerosAndTheEmptyPanelTexts)
{
    open();
    for (const char *title :
         {"Total Units", "Total Products", "In Stock Products", "Low Stock", "Category", "Out of Stock"})
        EXPECT_EQ(card(QLatin1String(title))->value(), QStringLiteral("0")) << title;
    EXPECT_EQ(card(QStringLiteral("Purchase Value"))->value(), QStringLiteral("₹0.00"));
    EXPECT_EQ(card(QStringLiteral("Potential Profit"))->value(), QStringLiteral("₹0.00"));
    // With no products the sale value is zero, and the margin must still read 0.00% rather than
    // the result of a division by zero.
    EXPECT_EQ(card(QStringLiteral("Potential Profit"))->detail(), QStringLiteral("0.00% Margin"));
    // The three stock states each show a count of zero and a share of zero, so the same text
    // appears three times.
    EXPECT_EQ(panelTexts(QStringLiteral("Stock Status")).count(QStringLiteral("0 (0.0%)")), 3);
    EXPECT_EQ(panelTexts(QStringLiteral("Top 5 Profitable Products")),
              QStringList{QStringLiteral("No products available.")});
    EXPECT_EQ(panelTexts(QStringLiteral("Low Stock Products")), QStringList{QStringLiteral("No low-stock products.")});
    EXPECT_EQ(panelTexts(QStringLiteral("Recent Stock Movements")),
              QStringList{QStringLiteral("No stock movements found.")});
    EXPECT_EQ(panelTexts(QStringLiteral("Category Summary")), QStringList{QStringLiteral("No categories found.")});

    // No dialog driver is registered here, because with no categories the tile answers with a
    // snack bar. The depth of 1 confirms that no page was opened either.
    QTest::mouseClick(card(QStringLiteral("Category")), Qt::LeftButton);
    EXPECT_EQ(snack(), QStringLiteral("No product categories available."));
    EXPECT_EQ(page->detailStack()->depth(), 1);
}

TEST_F(InventoryDashboardPageTest, CardsMatchTheListsTheyOpenAndTheDetailAreaHoldsOnePage)
{
    // The four products cover the edges: stock above zero but under the minimum, stock over a
    // minimum of zero, empty stock and negative stock. The categories differ by surrounding
    // spaces, by case and by being blank.
    add(QStringLiteral("Three of five"), 3, 5, 100, 130, QStringLiteral(" Tools "));
    add(QStringLiteral("One of none"), 1, 0, 100, 130, QStringLiteral("Tools"));
    add(QStringLiteral("Empty"), 0, 5, 100, 130, QStringLiteral("tools"));
    add(QStringLiteral("Minus"), -2, 0, 0, 0, QString());
    open();
    EXPECT_EQ(card(QStringLiteral("Total Products"))->value(), QStringLiteral("4"));
    EXPECT_EQ(card(QStringLiteral("In Stock Products"))->value(), QStringLiteral("2"));
    // At or below the minimum: 3 of 5, 0 of 5 and -2 of 0.
    EXPECT_EQ(card(QStringLiteral("Low Stock"))->value(), QStringLiteral("3"));
    // Out of stock means exactly zero here: the product at -2 counts as low but not as out of
    // stock.
    EXPECT_EQ(card(QStringLiteral("Out of Stock"))->value(), QStringLiteral("1"));
    // " Tools " and "Tools" are one category once the spaces are trimmed, "tools" is another
    // because case matters, and the blank one is not counted.
    EXPECT_EQ(card(QStringLiteral("Category"))->value(), QStringLiteral("2"));
    // Sale 520 over purchase 400.
    EXPECT_EQ(card(QStringLiteral("Potential Profit"))->detail(), QStringLiteral("23.08% Margin"));
    EXPECT_TRUE(panelTexts(QStringLiteral("Stock Status")).contains(QStringLiteral("2 (50.0%)")));

    // Each filter card opens the Product / Item list with as many rows as it counts.
    for (const char *title : {"Total Products", "In Stock Products", "Low Stock", "Out of Stock"}) {
        SCOPED_TRACE(title);
        QTest::mouseClick(card(QLatin1String(title)), Qt::LeftButton);
        // The depth stays at 2 on every pass although the earlier list was never closed, so a new
        // page replaces the one in the detail area instead of piling up on it.
        ASSERT_EQ(page->detailStack()->depth(), 2);
        auto *list = qobject_cast<InventoryPage *>(page->detailStack()->top());
        ASSERT_NE(list, nullptr);
        // The expected count is read from the tile itself, which ties the list to the tile rather
        // than to a number written here. The list loads on its own, so its line is waited for.
        const QString expected = QStringLiteral("Products: ") + card(QLatin1String(title))->value();
        EXPECT_TRUE(erp::test::eventually([&] { return list->countLine() == expected; }))
            << list->countLine().toStdString();
    }

    // "Low Stock" replaces an open stock report; the dashboard button returns.
    QTest::mouseClick(test::child<QPushButton>(page.get(), "show-stock-report"), Qt::LeftButton);
    ASSERT_NE(qobject_cast<InventoryStockReportPage *>(page->detailStack()->top()), nullptr);
    QTest::mouseClick(card(QStringLiteral("Low Stock")), Qt::LeftButton);
    EXPECT_EQ(page->detailStack()->depth(), 2);
    EXPECT_NE(qobject_cast<InventoryPage *>(page->detailStack()->top()), nullptr);
    QTest::mouseClick(test::child<QPushButton>(page.get(), "show-dashboard"), Qt::LeftButton);
    EXPECT_EQ(page->detailStack()->depth(), 1);
    // The figures are waited for again after the return to the dashboard, before the next tile is
    // used.
    waitLoaded();

    // The category dialog lists blanks as "Uncategorized" and opens the chosen one.
    erp::test::onNextModalDialog<QDialog>(page.get(), [](QDialog *dialog) {
        auto *list = test::child<QListWidget>(dialog, "category-list");
        QStringList names;
        for (int i = 0; i < list->count(); ++i)
            names << list->item(i)->data(Qt::UserRole).toString();
        // Capitals sort before small letters, so "tools" comes after "Uncategorized". The first
        // entry is therefore "Tools", which is the one clicked.
        EXPECT_EQ(names,
                  (QStringList{QStringLiteral("Tools"), QStringLiteral("Uncategorized"), QStringLiteral("tools")}));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    });
    QTest::mouseClick(card(QStringLiteral("Category")), Qt::LeftButton);
    auto *tools = qobject_cast<InventoryPage *>(page->detailStack()->top());
    ASSERT_NE(tools, nullptr);
    // The products stored as " Tools " and "Tools" both appear, while "tools" does not.
    EXPECT_TRUE(erp::test::eventually([&] { return tools->countLine() == QLatin1String("Products: 2"); }))
        << tools->countLine().toStdString();
}

// Low stock is stock at or below the minimum, so empty and negative stock
// count: the tile, the list it opens, the stock report's card and LOW filter
// and the main dashboard's inventory alerts name the same products.
TEST_F(InventoryDashboardPageTest, TheDashboardAndTheStockReportCountTheSameLowStockProducts)
{
    // The low column states by hand what the rule should give, so the expected count does not come
    // from the code under test. Six of the eight products are low. "Five of five" and "Six of
    // five" sit on either side of the limit.
    struct Product {
        const char *name;
        qint64 stock;
        qint64 minimum;
        bool low;
    };
    const Product products[] = {
        {"Zero of zero", 0, 0, true}, {"Minus two of five", -2, 5, true}, {"Empty of five", 0, 5, true},
        {"One of one", 1, 1, true},   {"Three of five", 3, 5, true},      {"Five of five", 5, 5, true},
        {"Six of five", 6, 5, false}, {"One of none", 1, 0, false},
    };
    qint64 low = 0;
    for (const Product &p : products) {
        add(QString::fromUtf8(p.name), p.stock, p.minimum, 10, 12);
        low += p.low ? 1 : 0;
    }
    open();
    EXPECT_EQ(card(QStringLiteral("Low Stock"))->value(), QString::number(low));
    // The five newest of them.
    const QStringList panel = panelTexts(QStringLiteral("Low Stock Products"));
    // The panel has room for five of the six low products, so the test looks for two with empty or
    // negative stock and for the absence of the two that are above their minimum.
    EXPECT_TRUE(panel.contains(QStringLiteral("Minus two of five"))) << panel.join(u'|').toStdString();
    EXPECT_TRUE(panel.contains(QStringLiteral("Empty of five"))) << panel.join(u'|').toStdString();
    EXPECT_FALSE(panel.contains(QStringLiteral("Six of five")));
    EXPECT_FALSE(panel.contains(QStringLiteral("One of none")));

    QTest::mouseClick(card(QStringLiteral("Low Stock")), Qt::LeftButton);
    auto *list = qobject_cast<InventoryPage *>(page->detailStack()->top());
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(erp::test::eventually([&] { return list->countLine() == QStringLiteral("Products: %1").arg(low); }))
        << list->countLine().toStdString();
    QTest::mouseClick(test::child<QPushButton>(page.get(), "show-dashboard"), Qt::LeftButton);
    waitLoaded();

    QTest::mouseClick(test::child<QPushButton>(page.get(), "show-stock-report"), Qt::LeftButton);
    auto *report = qobject_cast<InventoryStockReportPage *>(page->detailStack()->top());
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->cardValue(QStringLiteral("Low Stock")), QString::number(low));
    // The report is compared with the dashboard's own tile, so the two must agree on what out of
    // stock means.
    EXPECT_EQ(report->cardValue(QStringLiteral("Out of Stock")), card(QStringLiteral("Out of Stock"))->value());
    auto *filter = test::child<QComboBox>(report, "report-filter");
    filter->setFocus();
    const int lowEntry = filter->findText(QStringLiteral("Low Stock"));
    ASSERT_GE(lowEntry, 0);
    // The filter is moved by arrow keys as a user would do it. The two loops reach the entry from
    // either side, so the test does not depend on which filter is selected at the start.
    while (filter->currentIndex() < lowEntry)
        QTest::keyClick(filter, Qt::Key_Down);
    while (filter->currentIndex() > lowEntry)
        QTest::keyClick(filter, Qt::Key_Up);
    EXPECT_TRUE(erp::test::eventually([&] {
        // The 8 is the number of products in the table above and has to change with it.
        return report->countLine() == QStringLiteral("Showing %1 of %2 products").arg(low).arg(8);
    })) << report->countLine().toStdString();

    // The main dashboard's alerts: the lowest stock first, five at most.
    QStringList alerts;
    // The stocks come out as -2, 0, 0, 1 and 3. "Five of five" is the sixth and is cut off, and
    // the two at zero appear in the order they were added.
    for (const QVariantMap &row :
         DashboardFiguresStore(*db).getDashboardSnapshot(QStringLiteral("All Branches"), 2026, 5).stockAlerts)
        alerts << row.value(QStringLiteral("name")).toString();
    EXPECT_EQ(alerts, (QStringList{QStringLiteral("Minus two of five"), QStringLiteral("Zero of zero"),
                                   QStringLiteral("Empty of five"), QStringLiteral("One of one"),
                                   QStringLiteral("Three of five")}));
}

TEST_F(InventoryDashboardPageTest, TheTilesFollowAStockAdjustmentMadeInTheDetailArea)
{
    // The stock is one above the minimum, so taking away a single unit moves it to 5 of 5, which
    // counts as low.
    add(QStringLiteral("Cable"), 6, 5, 10, 12);
    open(&sync);
    EXPECT_EQ(card(QStringLiteral("Low Stock"))->value(), QStringLiteral("0"));
    EXPECT_EQ(card(QStringLiteral("Total Units"))->value(), QStringLiteral("6"));

    QTest::mouseClick(card(QStringLiteral("Total Products")), Qt::LeftButton);
    auto *list = qobject_cast<InventoryPage *>(page->detailStack()->top());
    ASSERT_NE(list, nullptr);
    // The row has to be in the list before the click below can ask for the rectangle of its Adjust
    // action.
    ASSERT_TRUE(erp::test::eventually([&] { return list->countLine() == QLatin1String("Products: 1"); }));
    // Opening the pages may already have asked for a sync, so the test looks for an increase over
    // this count rather than for a fixed number.
    const int ticks = sync.ticks;
    erp::test::onNextModalDialog<StockAdjustmentDialog>(page.get(), [](StockAdjustmentDialog *dialog) {
        auto *quantity = test::child<QLineEdit>(dialog, "adjust-quantity");
        // The field may already hold a quantity, so its text is selected and the typed -1 replaces
        // it.
        quantity->selectAll();
        QTest::keyClicks(quantity, QStringLiteral("-1"));
        QTest::mouseClick(test::child<QPushButton>(dialog, "save-adjustment"), Qt::LeftButton);
    });
    // The click goes to the centre of the rectangle that the card list reports for row 0's Adjust
    // action, sent to the view's viewport.
    QTest::mouseClick(
        test::child<QListView>(list, "product-list")->viewport(), Qt::LeftButton, {},
        list->findChild<CardList *>()->actionRect(0, static_cast<int>(ProductCard::Action::Adjust)).center());
    ASSERT_TRUE(erp::test::eventually([&] { return sync.ticks > ticks; })) << "the adjustment asked for no sync";

    // The cycle the adjustment asked for announces its end: the tiles read
    // the stock again and the list stays open in the detail area.
    sync.announce();
    EXPECT_TRUE(erp::test::eventually([&] { return card(QStringLiteral("Low Stock"))->value() == QLatin1String("1"); }))
        << card(QStringLiteral("Low Stock"))->value().toStdString();
    EXPECT_EQ(card(QStringLiteral("Total Units"))->value(), QStringLiteral("5"));
    // The pointer is the same one as before, so the reload left the open list in place rather than
    // building a new one.
    EXPECT_EQ(page->detailStack()->top(), list);
    EXPECT_FALSE(page->isLoading());
}

TEST_F(InventoryDashboardPageTest, RecentMovementsShowTheEightLatestWithSignedQuantities)
{
    const qint64 product = add(QStringLiteral("Moved"), 1, 0, 1, 1);
    // Ten entries share one date, so the later insert has to count as the later movement. The
    // changes run 0, -1 and so on to -8, and the last entry is set to 0 to test how a zero is
    // signed.
    for (int i = 0; i < 10; ++i) {
        erp::test::insert(*db, QStringLiteral("stock_history"),
                          {{QStringLiteral("product_id"), product},
                           {QStringLiteral("entry_type"), QStringLiteral("purchase")},
                           {QStringLiteral("quantity_change"), i == 9 ? 0 : -i},
                           {QStringLiteral("stock_before"), 0},
                           {QStringLiteral("stock_after"), 0},
                           {QStringLiteral("reference_number"), QStringLiteral("R%1").arg(i)},
                           {QStringLiteral("entry_date"), QStringLiteral("2025-01-15")}});
    }
    open();
    auto *panel = test::child<QWidget>(page.get(), "panel:Recent Stock Movements");
    ASSERT_NE(panel, nullptr);
    const QList<QLabel *> quantities = panel->findChildren<QLabel *>(QStringLiteral("movement-quantity"));
    // Of R0 to R9 the eight latest are R9 down to R2. The first shown is R9 with its zero change,
    // and the last is R2 with -2.
    ASSERT_EQ(quantities.size(), 8);
    // Zero gets a plus sign and the success colour, as an increase would.
    EXPECT_EQ(quantities.first()->text(), QStringLiteral("+0"));
    EXPECT_TRUE(quantities.first()->styleSheet().contains(ThemePalette::css(ThemeColor::Success)));
    EXPECT_EQ(quantities.last()->text(), QStringLiteral("-2"));
    // The stored 2025-01-15 is turned round to day first, and the entry type is shown in capitals.
    EXPECT_TRUE(panelTexts(QStringLiteral("Recent Stock Movements"))
                    .contains(QStringLiteral("15-01-2025  •  PURCHASE  •  R9")));
}

} // namespace
