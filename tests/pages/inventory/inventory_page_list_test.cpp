/*
 * Checks what the inventory page lists under its filters, categories and searches, and how the
 * title, chip, count line and card marks describe it. Tests write products first, then open the
 * page and compare names in the model's order, which puts the newest product first. One test holds
 * a search statement part way to decide the order in which answers arrive, and counts the reads on
 * each side of the window's thread. The rest cover the details dialog, a failed reload and the way
 * in through the dashboard.
 */
#include "inventory_page_fixture.h"
#include "support/event_wait.h"
#include "support/held_pool_statement.h"
#include "support/sql_activity_recorder.h"

#include "main/navigation_registry.h"
#include "pages/inventory/inventory_dashboard_page.h"
#include "pages/inventory/product_details_dialog.h"
#include "widgets/page_stack.h"

#include <QAbstractItemModelTester>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace erp::test {
namespace {

class InventoryPageListTest : public InventoryPageFixture {
protected:
    // The product must be listed, since rowOf gives -1 otherwise.
    QString markOf(const QString &name) const { return ProductCard::stockMark(page->model()->rowAt(rowOf(name))); }
};

TEST_F(InventoryPageListTest, OpeningFiltersFollowTheStockRules)
{
    // The stocks sit on the edges of the rules: below zero, exactly zero, equal to the minimum and
    // one above it.
    addProduct({.name = "Minus two", .stock = -2});
    addProduct({.name = "Empty", .stock = 0, .minimum = 0});
    addProduct({.name = "Five of five", .stock = 5, .minimum = 5});
    addProduct({.name = "Six of five", .stock = 6, .minimum = 5});

    open(QStringLiteral("Out of Stock"));
    // Minus two is absent: this filter takes a stock of 0 but not one of -2.
    EXPECT_EQ(listedNames(), QStringList{QStringLiteral("Empty")});
    EXPECT_EQ(page->countLine(), QStringLiteral("Products: 1"));
    EXPECT_EQ(page->pageTitle(), QStringLiteral("Product / Item • Out of Stock"));
    EXPECT_EQ(page->chipText(), QStringLiteral("Out of Stock"));

    // At or below the minimum, so empty and negative stock too: the list
    // holds exactly the products marked LOW.
    open(QStringLiteral("Low Stock"));
    // With the minimums filled in, -2 <= 0, 0 <= 0 and 5 <= 5 all hold, while 6 <= 5 does not, so
    // Six of five stays out.
    EXPECT_EQ(listedNames(),
              (QStringList{QStringLiteral("Five of five"), QStringLiteral("Empty"), QStringLiteral("Minus two")}));
    EXPECT_EQ(page->countLine(), QStringLiteral("Products: 3"));
    EXPECT_EQ(markOf(QStringLiteral("Five of five")), QStringLiteral("LOW"));

    open(QStringLiteral("Total Products"));
    // Checks the model's consistency while it is attached. In this mode a breach is logged as a
    // warning and does not fail the test by itself.
    QAbstractItemModelTester tester(page->model(), QAbstractItemModelTester::FailureReportingMode::Warning);
    EXPECT_EQ(page->pageTitle(), QStringLiteral("Product / Item"));
    EXPECT_TRUE(page->chipText().isEmpty());
    EXPECT_EQ(page->countLine(), QStringLiteral("Products: 4"));
    // Newest first; 0 of minimum 0 is marked, as "Low Stock" lists it.
    EXPECT_EQ(listedNames(), QStringList({QStringLiteral("Six of five"), QStringLiteral("Five of five"),
                                          QStringLiteral("Empty"), QStringLiteral("Minus two")}));
    EXPECT_EQ(markOf(QStringLiteral("Empty")), QStringLiteral("LOW"));
    EXPECT_EQ(markOf(QStringLiteral("Five of five")), QStringLiteral("LOW"));
    EXPECT_EQ(markOf(QStringLiteral("Six of five")), QString());
}

TEST_F(InventoryPageListTest, CategoriesAreTrimmedExactAndBlankOnesAreUncategorized)
{
    addProduct({.name = "Spaced cable", .category = QStringLiteral(" Cables ")});
    addProduct({.name = "Lower cable", .category = QStringLiteral("cables")});
    addProduct({.name = "Blank", .category = QStringLiteral("   ")});
    addProduct({.name = "Null", .category = QVariant()});

    open(QStringLiteral("Category"), QStringLiteral("Cables"));
    // " Cables " equals Cables once trimmed; cables differs in case and is left out.
    EXPECT_EQ(listedNames(), QStringList{QStringLiteral("Spaced cable")});
    EXPECT_EQ(page->pageTitle(), QStringLiteral("Product / Item • Cables"));
    EXPECT_EQ(page->chipText(), QStringLiteral("Category: Cables"));

    open(QStringLiteral("Category"), QStringLiteral("Uncategorized"));
    // Three spaces trim to nothing and count the same as no value at all. Null was added last, so
    // it comes first.
    EXPECT_EQ(listedNames(), QStringList({QStringLiteral("Null"), QStringLiteral("Blank")}));

    // Without a category nothing is filtered out, and the title and chip fall back to the filter's
    // own name.
    open(QStringLiteral("Category"));
    EXPECT_EQ(listedNames().size(), 4);
    EXPECT_EQ(page->pageTitle(), QStringLiteral("Product / Item • Category"));
    EXPECT_EQ(page->chipText(), QStringLiteral("Category"));
}

TEST_F(InventoryPageListTest, SearchNarrowsAsTheUserTypesAndTheEmptyStateShows)
{
    addProduct({.name = "Switch", .category = QStringLiteral("Electrical")});
    const qint64 router = addProduct({.name = "Router"});
    db->transaction([&](Transaction &txn) {
        // Spec has no field for the SKU, so it is set here, before the page reads the row.
        txn.rawUpdate(QStringLiteral("UPDATE products SET sku = 'XYZABC9' WHERE id = ?"), {router});
    });
    open();
    auto *search = child<QLineEdit>(page.get(), "product-search");
    // Neither name contains abc; Router is found through its SKU XYZABC9, inside the text and
    // regardless of case.
    QTest::keyClicks(search, QStringLiteral("abc"));
    waitForSearch();
    EXPECT_EQ(listedNames(), QStringList{QStringLiteral("Router")});
    EXPECT_EQ(page->countLine(), QStringLiteral("Products: 1"));
    EXPECT_EQ(ProductCard::lines(page->model()->rowAt(0)).value(1), QStringLiteral(" • SKU: XYZABC9"));
    // Spaces alone count as no search, so both products return.
    typeInto(search, QStringLiteral("   "));
    waitForSearch();
    EXPECT_EQ(listedNames().size(), 2);
    typeInto(search, QStringLiteral("no such thing"));
    waitForSearch();
    EXPECT_TRUE(page->isEmptyShown());
    EXPECT_EQ(page->countLine(), QStringLiteral("Products: 0"));
    // The empty state and its button also appear when products exist but none fits the search, as
    // here with two stored.
    auto *addFirst = child<QPushButton>(page.get(), "load-state-empty-action");
    ASSERT_NE(addFirst, nullptr);
    EXPECT_TRUE(addFirst->isVisible());
    EXPECT_EQ(addFirst->text(), QStringLiteral("Add First Spare"));
}

// Watches the statements of the file from its open on.
class InventorySearchReadsTest : public InventoryPageListTest {
protected:
    // A member is constructed before SetUp runs, so the recorder is in place earlier than a local
    // in the test could be.
    SqlActivityRecorder recorder;
};

TEST_F(InventorySearchReadsTest, EachSearchIsReadOffTheWindowsThreadAndTheNewestIsShown)
{
    // The three possible answers differ in length: three products with no search, two for "r" and
    // one for "router b". The list therefore tells which answer is on show.
    addProduct({.name = "Router A"});
    addProduct({.name = "Switch"});
    addProduct({.name = "Router B"});
    open();
    const QString file = QFileInfo(db->path()).absoluteFilePath();
    // The search's own test of each product row.
    const QByteArray searching = "hsn_code)";
    // Both counts are taken after the page has opened, so that the checks at the end measure only
    // what the searches and the refresh add.
    const int onWindow = recorder.countOnMainThread(file, searching);
    const int everywhere = recorder.count(file, searching);
    auto *search = child<QLineEdit>(page.get(), "product-search");
    HeldPoolStatement held(recorder);

    // The first key's search is held: the list before stays. The user types
    // on; the newer search is answered, and the held one's answer, let go
    // afterwards, never replaces it.
    held.holdNext(searching);
    QTest::keyClick(search, Qt::Key_R);
    // The two checks that follow mean something only while the statement is stopped, so the test
    // ends here if it never was.
    ASSERT_TRUE(held.waitUntilHeld());
    EXPECT_TRUE(page->isSearching());
    EXPECT_EQ(listedNames().size(), 3) << "the list changed before its search was read";
    // Completes the "r" already typed to "router b".
    QTest::keyClicks(search, QStringLiteral("outer b"));
    // Reached while the first search is still held, so the newer one does not have to wait for it.
    ASSERT_TRUE(eventually([&] { return listedNames() == QStringList{QStringLiteral("Router B")}; }));
    held.release();
    // Also drains pending events, giving the late answer for "r" its chance to arrive; if it were
    // taken, Router A would be listed too.
    waitForSearch();
    EXPECT_EQ(listedNames(), QStringList{QStringLiteral("Router B")});
    EXPECT_EQ(page->countLine(), QStringLiteral("Products: 1"));

    // A refresh while a search is read answers for the same text; the held
    // search's answer, let go afterwards, changes nothing.
    held.holdNext(searching);
    typeInto(search, QStringLiteral("switch"));
    ASSERT_TRUE(held.waitUntilHeld());
    QTest::mouseClick(child<QToolButton>(page.get(), "refresh-products"), Qt::LeftButton);
    // Checked without a wait: the refresh reads on the window's own thread and is done when the
    // click returns.
    EXPECT_FALSE(page->isSearching());
    EXPECT_EQ(listedNames(), QStringList{QStringLiteral("Switch")});
    held.release();
    // Lets the released answer be delivered before the list is checked; otherwise the checks could
    // pass merely because it had not come yet.
    ASSERT_TRUE(drainEvents());
    EXPECT_EQ(listedNames(), QStringList{QStringLiteral("Switch")});
    EXPECT_EQ(page->countLine(), QStringLiteral("Products: 1"));

    EXPECT_GT(recorder.count(file, searching), everywhere);
    // Only the refresh read a search on the window's thread.
    EXPECT_EQ(recorder.countOnMainThread(file, searching), onWindow + 2) << "the page and its count";
}

TEST_F(InventoryPageListTest, DetailsShowTheListedProductAndOfferLinkBarcodeWithoutOne)
{
    // A stock of 2 under a minimum of 5 brings up the low stock line, and the missing barcode
    // brings up the dash and the offer to link one.
    addProduct({.name = "Cable", .stock = 2, .minimum = 5, .category = QStringLiteral("Cables"), .salePrice = 120.5});
    open();
    QStringList lines;
    QString barcodeAction;
    QString unitAction;
    bool shown = false;
    onNextModalDialog<ProductDetailsDialog>(page.get(), [&](ProductDetailsDialog *dialog) {
        // The texts are copied out while the dialog is open, because it is closed at the end of
        // this callback and checked only afterwards.
        lines = dialog->lines();
        barcodeAction = child<QPushButton>(dialog, "details-barcode")->text();
        unitAction = child<QPushButton>(dialog, "details-unit")->text();
        shown = true;
        QTest::mouseClick(child<QPushButton>(dialog, "details-close"), Qt::LeftButton);
    });
    clickCard(QStringLiteral("Cable"));
    // Stops the test if the dialog never came, rather than comparing empty texts.
    ASSERT_EVENTUALLY(shown, erp::test::kGenerousWaitMs);
    EXPECT_TRUE(lines.contains(QStringLiteral("Barcode: —")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Sale Price: ₹120.50")));
    EXPECT_TRUE(lines.contains(QStringLiteral("⚠ LOW STOCK")));
    EXPECT_EQ(barcodeAction, QStringLiteral("Link Barcode"));
    EXPECT_EQ(unitAction, QStringLiteral("Unit: NOS"));
}

TEST_F(InventoryPageListTest, AFailedReloadKeepsTheListAndSaysSo)
{
    addProduct({.name = "Cable"});
    open();
    ASSERT_EQ(listedNames(), QStringList{QStringLiteral("Cable")});
    // With the table renamed the next read fails, while the rows already loaded stay in the page's
    // model.
    db->transaction(
        [&](Transaction &txn) { txn.execute(QStringLiteral("ALTER TABLE products RENAME TO products_x")); });
    QTest::mouseClick(child<QToolButton>(page.get(), "refresh-products"), Qt::LeftButton);
    // Read straight after the click, so the failure must be reported before the click returns.
    EXPECT_TRUE(snackText(page.get()).startsWith(QStringLiteral("Error loading Product / Item data: ")))
        << snackText(page.get()).toStdString();
    EXPECT_EQ(listedNames(), QStringList{QStringLiteral("Cable")});
    // Gives the table its name back, so that later reads of products find it again.
    db->transaction(
        [&](Transaction &txn) { txn.execute(QStringLiteral("ALTER TABLE products_x RENAME TO products")); });
}

TEST_F(InventoryPageListTest, TheInventoryWorkspaceOpensItsDashboardWhoseTotalCardListsEveryProduct)
{
    addProduct({.name = "Cable", .stock = 0});
    // Declared before the screen, so the stack and the context that points to it outlive the
    // widget made from them. The fixture's own `page` stays null here, so the helpers that read it
    // cannot be used.
    PageStack stack;
    NavigationContext context;
    context.workspaceStack = &stack;
    context.session = session.get();
    context.database = db;
    std::unique_ptr<QWidget> screen(NavigationRegistry::create(NavigationTarget::InventoryProduct, context));
    auto *dashboard = qobject_cast<InventoryDashboardPage *>(screen.get());
    ASSERT_NE(dashboard, nullptr);
    ASSERT_EVENTUALLY(!dashboard->isLoading(), erp::test::kGenerousWaitMs);
    dashboard->openProductManagement(QStringLiteral("Total Products"));
    // The cast gives null both for an empty stack and for another kind of page, so one check
    // covers the two.
    auto *inventory = qobject_cast<InventoryPage *>(dashboard->detailStack()->top());
    ASSERT_NE(inventory, nullptr);
    // The page opened from the dashboard does its own loading, hence the wait. Cable has a stock
    // of 0 and is still counted.
    ASSERT_EVENTUALLY_EQ(inventory->countLine(), QStringLiteral("Products: 1"), erp::test::kGenerousWaitMs);
    EXPECT_EQ(inventory->pageTitle(), QStringLiteral("Product / Item"));
}

} // namespace
} // namespace erp::test
