/*
 * Exercises the two dialogs of the inventory page, the one that adds a product and the one that
 * adjusts its stock, and compares what they show with what ends up in the database. Each test
 * registers a handler with onNextModalDialog and then makes the click or opens the page that
 * brings the dialog up; the handler types, saves or cancels while the dialog is running. Results
 * collected inside the handler are checked once it has run, along with the snack bar, the stored
 * rows and the stock history.
 */
#include "inventory_page_fixture.h"
#include "support/event_wait.h"

#include "pages/inventory/add_product_dialog.h"
#include "pages/inventory/stock_adjustment_dialog.h"
#include "support/legacy_alias.h"
#include "widgets/theme_palette.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace erp::test {
namespace {

class InventoryPageDialogsTest : public InventoryPageFixture {
protected:
    // A count of zero shows that an action left no stock entry behind.
    qint64 historyRows() { return count(QStringLiteral("SELECT COUNT(*) FROM stock_history")); }
};

TEST_F(InventoryPageDialogsTest, AddProductRefusesBadInputAndStoresWhatWasTyped)
{
    addProduct({.name = "Scanner", .barcode = "890123"});
    open();
    struct Attempt {
        const char *field;
        const char *typed;
        const char *message;
    };
    // Each attempt spoils one field. The cases are a name of spaces alone, a GST value just over
    // 100, one below 0, a text that is no number, and a negative opening stock.
    const Attempt refused[] = {
        {"new-product-name", "   ", "Please enter Spare / Product Name"},
        {"new-product-gst", "100.5", "GST must be between 0 and 100%"},
        {"new-product-gst", "-1", "GST must be between 0 and 100%"},
        {"new-product-gst", "eighteen", "GST Percentage must be a number."},
        {"new-product-opening-stock", "-3", "Stock cannot be negative"},
    };
    QStringList messages;
    QString takenMessage;
    bool stayedOpen = false;
    onNextModalDialog<AddProductDialog>(page.get(), [&](AddProductDialog *dialog) {
        auto *save = child<QPushButton>(dialog, "save-product");
        for (const Attempt &attempt : refused) {
            // The three fields are set back to good values on each pass, so the message can come
            // only from the field that is then overwritten.
            typeInto(child<QLineEdit>(dialog, "new-product-name"), QStringLiteral("Cable"));
            typeInto(child<QLineEdit>(dialog, "new-product-gst"), QStringLiteral("18"));
            typeInto(child<QLineEdit>(dialog, "new-product-opening-stock"), QStringLiteral("4"));
            typeInto(child<QLineEdit>(dialog, attempt.field), QString::fromUtf8(attempt.typed));
            QTest::mouseClick(save, Qt::LeftButton);
            messages << snackText(dialog);
        }
        // A barcode another product has, typed in spaced groups.
        typeInto(child<QLineEdit>(dialog, "new-product-name"), QStringLiteral("Cable"));
        // A GST of 100 is the top of the permitted range and is accepted, as is the minimum stock
        // of -1 below; both are read back from the row later.
        typeInto(child<QLineEdit>(dialog, "new-product-gst"), QStringLiteral("100"));
        typeInto(child<QLineEdit>(dialog, "new-product-opening-stock"), QStringLiteral("4"));
        typeInto(child<QLineEdit>(dialog, "new-product-minimum-stock"), QStringLiteral("-1"));
        // The spaces are removed before the barcode is compared, so this is 890123, which belongs
        // to Scanner.
        typeInto(child<QLineEdit>(dialog, "new-product-barcode"), QStringLiteral(" 89 01 23 "));
        QTest::mouseClick(save, Qt::LeftButton);
        takenMessage = snackText(dialog);
        // After a refusal the dialog must stay open with Save enabled, so that the barcode can be
        // corrected and saved in the same dialog.
        stayedOpen = dialog->isVisible() && save->isEnabled();
        // The one row is Scanner, so none of the six refused saves has stored a product.
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM products")), 1);
        typeInto(child<QLineEdit>(dialog, "new-product-barcode"), QStringLiteral(" 55 66 "));
        QTest::mouseClick(save, Qt::LeftButton);
    });
    QTest::mouseClick(child<QPushButton>(page.get(), "add-spare"), Qt::LeftButton);
    // The success message appears on the page rather than in the dialog, so it is waited for
    // there.
    QTRY_COMPARE_WITH_TIMEOUT(snackText(page.get()), QStringLiteral("Spare / Product saved successfully"),
                              erp::test::kGenerousWaitMs);

    int index = 0;
    for (const Attempt &attempt : refused)
        EXPECT_EQ(messages.value(index++), QString::fromUtf8(attempt.message)) << attempt.typed;
    EXPECT_EQ(takenMessage,
              QStringLiteral("Error saving product: Bad state: Barcode 890123 is already linked to Scanner."));
    EXPECT_TRUE(stayedOpen);
    // A missing row gives an empty one here, so the checks below would fail rather than read past
    // the end.
    const Row cable = db->rawQuery(QStringLiteral("SELECT * FROM products WHERE name = 'Cable'")).value(0);
    EXPECT_EQ(cable.value(QStringLiteral("barcode")), QStringLiteral("5566"));
    EXPECT_DOUBLE_EQ(cable.value(QStringLiteral("gst_percentage")).toDouble(), 100.0);
    EXPECT_EQ(cable.value(QStringLiteral("stock")), 4);
    EXPECT_EQ(cable.value(QStringLiteral("minimum_stock")), -1);
    // The unit was never typed; NOS is what the dialog stores by default.
    EXPECT_EQ(cable.value(QStringLiteral("unit")), QStringLiteral("NOS"));
    // The opening stock is the row's own: no history entry.
    EXPECT_EQ(historyRows(), 0);
    EXPECT_EQ(listedNames().value(0), QStringLiteral("Cable"));
}

TEST_F(InventoryPageDialogsTest, AddProductSavesOnEnterInAFieldAndOnCtrlS)
{
    open();
    struct Key {
        const char *name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    int saved = 0;
    for (const Key &key :
         {Key{"Enter", Qt::Key_Return, Qt::NoModifier}, Key{"Ctrl+S", Qt::Key_S, Qt::ControlModifier}}) {
        SCOPED_TRACE(key.name);
        const QString name = QStringLiteral("Cable by ") + QLatin1String(key.name);
        bool stayedOpen = false;
        onNextModalDialog<AddProductDialog>(page.get(), [&](AddProductDialog *dialog) {
            typeInto(child<QLineEdit>(dialog, "new-product-name"), name);
            typeInto(child<QLineEdit>(dialog, "new-product-opening-stock"), QStringLiteral("3"));
            // The key goes to the widget that has the focus within the dialog, so no button is
            // clicked.
            QTest::keyClick(dialog->focusWidget(), key.key, key.modifiers);
            // A key that failed to save would leave the modal dialog running and hang the test, so
            // the handler closes it and notes the failure.
            if (dialog->isVisible()) {
                stayedOpen = true;
                dialog->reject();
            }
        });
        QTest::mouseClick(child<QPushButton>(page.get(), "add-spare"), Qt::LeftButton);
        EXPECT_FALSE(stayedOpen) << key.name << " left the dialog open";
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM products WHERE name = ? AND stock = 3"), {name}), 1);
        saved += stayedOpen ? 0 : 1;
    }
    // The total must equal the number of dialogs that closed on their key, so a single key press
    // cannot have stored a product twice.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM products")), saved);
}

TEST_F(InventoryPageDialogsTest, OpenedForAddingTheDialogComesUpOnItsOwn)
{
    bool shown = false;
    // The page does not exist until open is called, so the application serves as the handler's
    // context instead.
    onNextModalDialog<AddProductDialog>(qApp, [&](AddProductDialog *dialog) {
        shown = true;
        QTest::mouseClick(child<QPushButton>(dialog, "cancel-add-product"), Qt::LeftButton);
    });
    open(QStringLiteral("Total Products"), std::nullopt, true);
    // The dialog may come up after open has returned, so the flag is waited for. Cancelling must
    // then leave the products table empty.
    QTRY_VERIFY_WITH_TIMEOUT(shown, erp::test::kGenerousWaitMs);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM products")), 0);
}

TEST_F(InventoryPageDialogsTest, SavingTheAdjustmentAtOnceAddsOne)
{
    const qint64 id = addProduct({.name = "Cable", .stock = 3});
    open();
    onNextModalDialog<StockAdjustmentDialog>(page.get(), [&](StockAdjustmentDialog *dialog) {
        // Nothing has been typed, so the dialog's own starting quantity of one applies: 3 + 1 = 4.
        EXPECT_EQ(dialog->newStockLine(), QStringLiteral("New Stock: 4"));
        QTest::mouseClick(child<QPushButton>(dialog, "save-adjustment"), Qt::LeftButton);
    });
    clickCard(QStringLiteral("Cable"), ProductCard::Action::Adjust);
    QTRY_COMPARE_WITH_TIMEOUT(snackText(page.get()), QStringLiteral("Stock adjusted successfully"),
                              erp::test::kGenerousWaitMs);
    EXPECT_EQ(stored(id).stock, 4);
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT notes FROM stock_history")),
              QStringLiteral("Manual stock adjustment: Physical Count Correction"));
    // The row in the page's model has to follow the save, or the list would go on showing 3.
    EXPECT_EQ(page->model()->rowAt(0).value(QStringLiteral("stock")), 4);
}

TEST_F(InventoryPageDialogsTest, TheAdjustmentShowsTheNewStockAndBlocksWhatCannotBeSaved)
{
    const qint64 id = addProduct({.name = "Cable", .stock = 3});
    open();
    struct Step {
        const char *typed;
        const char *line;
        bool canSave;
        bool warning;
    };
    // The steps start from a stock of 3. Text that is not a whole number leaves the line at 3 and
    // blocks saving without a warning. Going down to exactly 0 is permitted, while -4 would give
    // -1, which blocks saving and shows the warning.
    const Step steps[] = {
        {"+5", "New Stock: 8", true, false},   {"2.5", "New Stock: 3", false, false},
        {"abc", "New Stock: 3", false, false}, {"-3", "New Stock: 0", true, false},
        {"-4", "New Stock: -1", false, true},
    };
    QString refusal;
    onNextModalDialog<StockAdjustmentDialog>(page.get(), [&](StockAdjustmentDialog *dialog) {
        auto *quantity = child<QLineEdit>(dialog, "adjust-quantity");
        auto *save = child<QPushButton>(dialog, "save-adjustment");
        auto *line = child<QLabel>(dialog, "new-stock-line");
        auto *warning = child<QLabel>(dialog, "negative-stock-warning");
        for (const Step &step : steps) {
            typeInto(quantity, QString::fromUtf8(step.typed));
            EXPECT_EQ(line->text(), QString::fromUtf8(step.line)) << step.typed;
            EXPECT_EQ(save->isEnabled(), step.canSave) << step.typed;
            EXPECT_EQ(warning->isVisible(), step.warning) << step.typed;
            EXPECT_TRUE(
                line->styleSheet().contains(ThemePalette::css(step.warning ? ThemeColor::Error : ThemeColor::Success)))
                << step.typed;
        }
        EXPECT_EQ(warning->text(), QStringLiteral("Stock cannot become negative."));
        // The stock went down elsewhere after the list was read.
        db->transaction([&](Transaction &txn) {
            txn.rawUpdate(QStringLiteral("UPDATE products SET stock = 1 WHERE id = ?"), {id});
        });
        typeInto(quantity, QStringLiteral("-3"));
        child<QComboBox>(dialog, "adjust-reason")->setCurrentText(QStringLiteral("Damaged"));
        QTest::mouseClick(save, Qt::LeftButton);
        refusal = snackText(dialog);
        EXPECT_TRUE(dialog->isVisible());
        // A refused save leaves the dialog open, so it has to be cancelled for the modal call to
        // end.
        QTest::mouseClick(child<QPushButton>(dialog, "cancel-adjustment"), Qt::LeftButton);
    });
    clickCard(QStringLiteral("Cable"), ProductCard::Action::Adjust);
    QTRY_VERIFY_WITH_TIMEOUT(!refusal.isEmpty(), erp::test::kGenerousWaitMs);
    EXPECT_EQ(refusal,
              QStringLiteral("Error adjusting stock: Exception: Stock cannot become negative. Current stock: 1, "
                             "Adjustment: -3."));
    // The stock is still the 1 written by the other change and no history was added, so the
    // refused adjustment left nothing half done.
    EXPECT_EQ(stored(id).stock, 1);
    EXPECT_EQ(historyRows(), 0);
}

TEST_F(InventoryPageDialogsTest, AnAliasListedBeforeItsMergeAdjustsItsOwner)
{
    const qint64 alias = addProduct({.name = "Old cable", .stock = 0});
    const qint64 owner = addProduct({.name = "Cable", .stock = 2});
    open();
    // The alias is added after the page has read its list, so "Old cable" is still shown and can
    // be clicked although it now belongs to another product.
    insertLegacyAlias(*db, alias, owner);
    onNextModalDialog<StockAdjustmentDialog>(page.get(), [&](StockAdjustmentDialog *dialog) {
        typeInto(child<QLineEdit>(dialog, "adjust-quantity"), QStringLiteral("+5"));
        QTest::mouseClick(child<QPushButton>(dialog, "save-adjustment"), Qt::LeftButton);
    });
    clickCard(QStringLiteral("Old cable"), ProductCard::Action::Adjust);
    QTRY_COMPARE_WITH_TIMEOUT(snackText(page.get()), QStringLiteral("Stock adjusted successfully"),
                              erp::test::kGenerousWaitMs);
    // The +5 goes to the owner, 2 + 5 = 7, and the alias keeps its 0. The list no longer shows the
    // alias after the save.
    EXPECT_EQ(stored(owner).stock, 7);
    EXPECT_EQ(stored(alias).stock, 0);
    EXPECT_EQ(listedNames(), QStringList{QStringLiteral("Cable")});
}

} // namespace
} // namespace erp::test
