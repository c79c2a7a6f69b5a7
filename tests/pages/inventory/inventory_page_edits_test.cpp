/*
 * Edits products the way a user does: click a card, press an action in the details dialog, answer
 * the dialog that follows, then read the snack bar, the stored row and the list. The answers are
 * registered before the click that needs them, so the checks made inside a dialog run in
 * callbacks. Two tests change a row directly in the database after the page has read it, to show
 * how an edit treats data newer than the list. The merge tests add a choice and a confirmation to
 * the same path.
 */
#include "inventory_page_fixture.h"
#include "support/event_wait.h"

#include "pages/inventory/product_barcode_dialog.h"
#include "pages/inventory/product_details_dialog.h"
#include "pages/inventory/product_merge_dialog.h"
#include "pages/inventory/product_name_dialog.h"
#include "pages/inventory/product_unit_dialog.h"
#include "widgets/confirm_dialog.h"
#include "widgets/entry/product_unit_field.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace erp::test {
namespace {

class InventoryPageEditsTest : public InventoryPageFixture {
protected:
    // Opens the product's details and picks one of its actions; `act` then
    // answers the dialog that action opens.
    template <typename T> void runAction(const QString &product, const char *action, std::function<void(T *)> act)
    {
        // The outer answer is registered before the card is clicked and the inner one before the
        // action button is pressed; in the other order a modal dialog could open with nothing
        // ready to answer it. `act` is captured by value, so it outlives this call, but tests pass
        // lambdas that capture their locals by reference and must not end before the dialogs are
        // answered.
        onNextModalDialog<ProductDetailsDialog>(page.get(), [action, this, act](ProductDetailsDialog *details) {
            onNextModalDialog<T>(page.get(), act);
            QTest::mouseClick(child<QPushButton>(details, action), Qt::LeftButton);
        });
        clickCard(product);
    }

    // Waits for any text, not for a particular one, so a message left by an earlier step is
    // returned at once. A test that expects a second message must remove the first bar or wait for
    // the exact text.
    QString waitForSnack()
    {
        EXPECT_TRUE(erp::test::eventually([this] { return !snackText(page.get()).isEmpty(); }));
        return snackText(page.get());
    }
};

TEST_F(InventoryPageEditsTest, LinkingABarcodeWritesItAloneAndNamesIt)
{
    const qint64 cable = addProduct({.name = "Cable", .stock = 3, .salePrice = 50.0});
    open();
    // A price saved after the list was read.
    db->transaction([&](Transaction &txn) {
        // The page still lists price 50 and stock 3 while the row now holds 75.25 and 9. Had
        // linking written the whole listed product back, the old figures would return, and the
        // price and stock checks below would fail.
        txn.rawUpdate(QStringLiteral("UPDATE products SET sale_price = 75.25, stock = 9 WHERE id = ?"), {cable});
    });
    QString title;
    // Starts as true so that the check below fails if the dialog's callback never runs.
    bool hasClear = true;
    runAction<ProductBarcodeDialog>(QStringLiteral("Cable"), "details-barcode", [&](ProductBarcodeDialog *dialog) {
        title = dialog->windowTitle();
        hasClear = dialog->findChild<QPushButton *>(QStringLiteral("barcode-clear")) != nullptr;
        EXPECT_NE(child<QPushButton>(dialog, "barcode-cancel"), nullptr);
        // Spaces around and inside the code are dropped: " 89 01 23 " is stored and reported as
        // 890123.
        typeInto(child<QLineEdit>(dialog, "barcode-field"), QStringLiteral(" 89 01 23 "));
        QTest::mouseClick(child<QPushButton>(dialog, "barcode-save"), Qt::LeftButton);
    });
    EXPECT_EQ(waitForSnack(), QStringLiteral("Barcode 890123 linked to Cable."));
    EXPECT_EQ(title, QStringLiteral("Link Product Barcode"));
    EXPECT_FALSE(hasClear);
    const Product after = stored(cable);
    EXPECT_EQ(after.barcode, QStringLiteral("890123"));
    EXPECT_DOUBLE_EQ(after.salePrice, 75.25);
    EXPECT_EQ(after.stock, 9);

    // With a barcode the dialog changes it and offers CLEAR.
    runAction<ProductBarcodeDialog>(QStringLiteral("Cable"), "details-barcode", [&](ProductBarcodeDialog *dialog) {
        title = dialog->windowTitle();
        QTest::mouseClick(child<QPushButton>(dialog, "barcode-clear"), Qt::LeftButton);
    });
    // The message about linking may still be showing, so this waits for the new text; waitForSnack
    // could return the old one.
    ASSERT_EVENTUALLY_EQ(snackText(page.get()), QStringLiteral("Product barcode cleared."), erp::test::kGenerousWaitMs);
    EXPECT_EQ(title, QStringLiteral("Change Product Barcode"));
    // A null QString equals an empty one in Qt, so this does not tell which of the two clearing
    // leaves.
    EXPECT_EQ(stored(cable).barcode, QString());
}

TEST_F(InventoryPageEditsTest, AnotherProductsBarcodeInOtherCaseIsRefused)
{
    addProduct({.name = "Plug", .barcode = "AB12CD"});
    const qint64 cable = addProduct({.name = "Cable"});
    open();
    runAction<ProductBarcodeDialog>(QStringLiteral("Cable"), "details-barcode", [&](ProductBarcodeDialog *dialog) {
        // Without its space this is ab12cd, which differs from Plug's AB12CD only in case. The
        // refusal quotes the code as typed but without the space.
        typeInto(child<QLineEdit>(dialog, "barcode-field"), QStringLiteral("ab 12cd"));
        QTest::mouseClick(child<QPushButton>(dialog, "barcode-save"), Qt::LeftButton);
    });
    EXPECT_EQ(waitForSnack(),
              QStringLiteral("Could not save barcode: Bad state: Barcode ab12cd is already linked to Plug."));
    EXPECT_TRUE(SnackBar::current(page.get())->isError());
    EXPECT_EQ(stored(cable).barcode, QString());
}

TEST_F(InventoryPageEditsTest, RenameRefusalsShowTheStoresSentence)
{
    // The rename and merge tests sign in an admin before the page is opened; the barcode and unit
    // tests do without.
    signInAdmin();
    const qint64 cable = addProduct({.name = "Cable"});
    open();
    runAction<ProductNameDialog>(QStringLiteral("Cable"), "details-rename", [&](ProductNameDialog *dialog) {
        // Replaces the name already in the field with spaces only, which counts as no name.
        typeInto(child<QLineEdit>(dialog, "product-name-field"), QStringLiteral("   "));
        QTest::mouseClick(child<QPushButton>(dialog, "name-save"), Qt::LeftButton);
    });
    EXPECT_EQ(waitForSnack(), QStringLiteral("Invalid argument(s): Enter a product name (1–200 characters)."));

    // Renamed elsewhere after the list was read.
    db->transaction([&](Transaction &txn) {
        // The page still lists the product as Cable, so the card is found by its old name below
        // although the row already says Cable 2m.
        txn.rawUpdate(QStringLiteral("UPDATE products SET name = 'Cable 2m' WHERE id = ?"), {cable});
    });
    // The first refusal must be gone before the next message is awaited, because waitForSnack
    // takes whatever text it finds. deleteLater acts only once the event loop runs, hence the
    // wait.
    SnackBar::current(page.get())->deleteLater();
    ASSERT_EVENTUALLY(SnackBar::current(page.get()) == nullptr, erp::test::kGenerousWaitMs);
    runAction<ProductNameDialog>(QStringLiteral("Cable"), "details-rename", [&](ProductNameDialog *dialog) {
        typeInto(child<QLineEdit>(dialog, "product-name-field"), QStringLiteral("Copper cable"));
        QTest::mouseClick(child<QPushButton>(dialog, "name-save"), Qt::LeftButton);
    });
    EXPECT_EQ(waitForSnack(), QStringLiteral("Bad state: Product changed. Refresh and try again."));
    EXPECT_EQ(stored(cable).name, QStringLiteral("Cable 2m"));
}

TEST_F(InventoryPageEditsTest, ARenameIsStoredAndListed)
{
    signInAdmin();
    const qint64 cable = addProduct({.name = "Cable"});
    open();
    runAction<ProductNameDialog>(QStringLiteral("Cable"), "details-rename", [&](ProductNameDialog *dialog) {
        // Only the outer spaces are trimmed; the one between the words stays.
        typeInto(child<QLineEdit>(dialog, "product-name-field"), QStringLiteral("  Copper cable "));
        QTest::mouseClick(child<QPushButton>(dialog, "name-save"), Qt::LeftButton);
    });
    EXPECT_EQ(waitForSnack(), QStringLiteral("Product name updated."));
    EXPECT_EQ(stored(cable).name, QStringLiteral("Copper cable"));
    // Read without a wait, so the list must already show the new name when the message appears.
    EXPECT_EQ(listedNames(), QStringList{QStringLiteral("Copper cable")});
}

class InventoryPageMergeTest : public InventoryPageEditsTest {
protected:
    // Merges `duplicate` into `kept` and confirms it. `continueWasDisabled` is written from the
    // dialog's callback, before a product is chosen, so it must outlive that callback and is worth
    // reading only after the result has been awaited.
    void merge(const QString &duplicate, const QString &kept, bool *continueWasDisabled = nullptr)
    {
        runAction<ProductMergeDialog>(duplicate, "details-merge", [=, this](ProductMergeDialog *dialog) {
            auto *proceed = child<QPushButton>(dialog, "merge-continue");
            if (continueWasDisabled)
                *continueWasDisabled = !proceed->isEnabled();
            auto *choices = child<QListWidget>(dialog, "merge-choices");
            QTest::keyClicks(child<QLineEdit>(dialog, "merge-search"), kept);
            // A search for Cable would fit Cable copy as well, so this checks that a product is
            // not offered as its own target. The " •" after the name keeps longer names with the
            // same beginning from being taken for it.
            for (int row = 0; row < choices->count(); ++row)
                EXPECT_FALSE(choices->item(row)->text().startsWith(duplicate + QStringLiteral(" •")));
            // item(0) is null in an empty list. The ASSERT leaves only this callback, not the
            // test.
            ASSERT_GE(choices->count(), 1);
            // Item views take mouse clicks on their viewport, and visualItemRect is in viewport
            // coordinates.
            QTest::mouseClick(choices->viewport(), Qt::LeftButton, {},
                              choices->visualItemRect(choices->item(0)).center());
            onNextModalDialog<ConfirmDialog>(page.get(), [](ConfirmDialog *confirm) {
                EXPECT_EQ(confirm->windowTitle(), QStringLiteral("Confirm Product Merge"));
                QTest::mouseClick(confirm->confirmButton(), Qt::LeftButton);
            });
            QTest::mouseClick(proceed, Qt::LeftButton);
        });
    }
};

TEST_F(InventoryPageMergeTest, ZeroStockDuplicatesMergeAndLeaveTheList)
{
    signInAdmin();
    addProduct({.name = "Cable"});
    addProduct({.name = "Cable copy"});
    open();
    bool disabledAtFirst = false;
    merge(QStringLiteral("Cable copy"), QStringLiteral("Cable"), &disabledAtFirst);
    EXPECT_EQ(waitForSnack(), QStringLiteral("Duplicate product merged."));
    EXPECT_TRUE(disabledAtFirst);
    EXPECT_EQ(listedNames(), QStringList{QStringLiteral("Cable")});
}

TEST_F(InventoryPageMergeTest, DuplicatesWithStockAreKeptForReview)
{
    signInAdmin();
    // The stock is on the product to be kept and the duplicate has 0; that is already enough to
    // turn the merge into a saved request with both products still listed.
    addProduct({.name = "Cable", .stock = 2});
    addProduct({.name = "Cable copy"});
    open();
    merge(QStringLiteral("Cable copy"), QStringLiteral("Cable"));
    EXPECT_EQ(waitForSnack(), QStringLiteral("Merge request saved for review. Stock and original records retained."));
    EXPECT_EQ(listedNames().size(), 2);
}

TEST_F(InventoryPageEditsTest, AUnitChoiceIsStoredCanonical)
{
    const qint64 cable = addProduct({.name = "Cable"});
    open();
    runAction<ProductUnitDialog>(QStringLiteral("Cable"), "details-unit", [&](ProductUnitDialog *dialog) {
        auto *field = child<ProductUnitField>(dialog, "product-unit-field");
        QComboBox *choice = field->choice();
        choice->setFocus();
        // One key press moves to the next choice, so this relies on BOX coming after NOS, the unit
        // addProduct gives by default.
        QTest::keyClick(choice, Qt::Key_Down);
        EXPECT_EQ(dialog->unit(), QStringLiteral("BOX"));
        QTest::mouseClick(child<QPushButton>(dialog, "unit-save"), Qt::LeftButton);
    });
    // No message is read here, so the stored row and the listed row are each waited for.
    ASSERT_EVENTUALLY_EQ(stored(cable).unit, QStringLiteral("BOX"), erp::test::kGenerousWaitMs);
    ASSERT_EVENTUALLY_EQ(page->model()->rowAt(0).value(QStringLiteral("unit")), QStringLiteral("BOX"),
                         erp::test::kGenerousWaitMs);
}

} // namespace
} // namespace erp::test
