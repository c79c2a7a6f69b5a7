/*
 * Drives the purchase editor through its widgets, for new bills and one new order, and compares
 * what it shows with what reaches the database. A test opens the editor, fills in widgets found by
 * object name, presses save, then reads the snack message, the results counter and the tables. A
 * refused save must leave the counter at 0 and purchase_bills empty. Row numbers given to cell,
 * fillRow and typeSerials start at 1 while editor->lines() starts at 0, so row 1 is lines().at(0).
 */
#include "purchase_page_fixture.h"

#include "database/purchases/purchase_bill_save.h"

namespace erp::test {
namespace {

class PurchaseBillPageTest : public PurchasePageFixture {};

TEST_F(PurchaseBillPageTest, EachModeShowsItsTitleAndNumber)
{
    openEditor();
    EXPECT_EQ(editor->title(), QStringLiteral("New Purchase Bill"));
    EXPECT_EQ(text(QStringLiteral("purchase-number")), QStringLiteral("PUR-00001"));
    EXPECT_NE(editor->findChild<QWidget *>(QStringLiteral("purchase-payment-card")), nullptr);
    EXPECT_EQ(field<QPushButton>(QStringLiteral("save-purchase"))->text(), QStringLiteral("Save Purchase"));
    stack->pop();

    // The first value selects order mode; the two empty ones are a source order and a saved record
    // to edit. An order has its own PO- numbers and takes no payment, so the payment card and mode
    // box must be absent and not just hidden: findChild would still return a hidden widget.
    openEditor({true, std::nullopt, std::nullopt});
    EXPECT_EQ(editor->title(), QStringLiteral("New Purchase Order"));
    EXPECT_EQ(text(QStringLiteral("purchase-number")), QStringLiteral("PO-00001"));
    EXPECT_EQ(editor->findChild<QWidget *>(QStringLiteral("purchase-payment-card")), nullptr);
    EXPECT_EQ(editor->findChild<QComboBox *>(QStringLiteral("payment-mode")), nullptr);
    EXPECT_EQ(field<QPushButton>(QStringLiteral("save-purchase"))->text(), QStringLiteral("Save Order"));
}

TEST_F(PurchaseBillPageTest, SupplierIsChosenOnlyFromItsSuggestions)
{
    openEditor();
    auto *search = field<QLineEdit>(QStringLiteral("supplier-search"));
    // Typing a supplier's full name is not a choice. The save must still be refused, since the
    // text alone does not tie the bill to a supplier row.
    typeInto(search, QStringLiteral("Metro Traders"));
    EXPECT_FALSE(editor->selectedSupplier().has_value());
    clickSave();
    EXPECT_EQ(snack(), QStringLiteral("Please select a supplier."));

    // "m" offers both suppliers, by name; Enter takes the highlighted one,
    // the first unless another was highlighted.
    typeInto(search, QStringLiteral("m"));
    QTest::keyClick(search, Qt::Key_Return);
    ASSERT_TRUE(editor->selectedSupplier().has_value());
    EXPECT_EQ(search->text(), QStringLiteral("Mega Electricals"));
    // The leading space and the capital do not hinder the match. Mega Electricals is highlighted
    // to begin with, so one Down moves to Metro Traders.
    typeInto(search, QStringLiteral(" M"));
    QTest::keyClick(search, Qt::Key_Down);
    QTest::keyClick(search, Qt::Key_Return);
    EXPECT_EQ(search->text(), QStringLiteral("Metro Traders"));
    EXPECT_EQ(editor->selectedSupplier()->value(QStringLiteral("id")).toLongLong(), supplier);
    // Any edit afterwards drops the choice.
    QTest::keyClick(search, Qt::Key_Backspace);
    EXPECT_FALSE(editor->selectedSupplier().has_value());
}

TEST_F(PurchaseBillPageTest, NoSupplierAndNoRowsAsksOnlyForTheSupplier)
{
    openEditor();
    // The editor opens with one blank row, yet the message is about the supplier, so that check
    // comes before the row check.
    clickSave();
    EXPECT_EQ(snack(), QStringLiteral("Please select a supplier."));
    EXPECT_EQ(one(QStringLiteral("SELECT COUNT(*) FROM purchase_bills")).toLongLong(), 0);
    EXPECT_EQ(results, 0);
}

TEST_F(PurchaseBillPageTest, TypingInTheLastRowAddsTheNextAndRemovingAllShowsTheHint)
{
    openEditor();
    ASSERT_EQ(editor->lines().size(), 1);
    EXPECT_TRUE(cell<QLineEdit>(1, QStringLiteral("product-name"))->hasFocus());
    // The first letter makes the last row a used one, so a blank row is appended. The next letters
    // go to row 1, which is no longer last, so the count stays at 2.
    QTest::keyClicks(cell<QLineEdit>(1, QStringLiteral("product-name")), QStringLiteral("W"));
    EXPECT_EQ(editor->lines().size(), 2);
    QTest::keyClicks(cell<QLineEdit>(1, QStringLiteral("product-name")), QStringLiteral("ire"));
    EXPECT_EQ(editor->lines().size(), 2);

    auto *hint = field<QLabel>(QStringLiteral("purchase-items-hint"));
    EXPECT_FALSE(hint->isVisible());
    // Rows are removed from the bottom up, so that number 1 still names the same row for the
    // second click. No blank row comes back by itself; the hint stands in until the add button is
    // pressed.
    QTest::mouseClick(cell<QToolButton>(2, QStringLiteral("remove-row")), Qt::LeftButton);
    QTest::mouseClick(cell<QToolButton>(1, QStringLiteral("remove-row")), Qt::LeftButton);
    EXPECT_TRUE(editor->lines().isEmpty());
    EXPECT_TRUE(hint->isVisible());
    QTest::mouseClick(field<QPushButton>(QStringLiteral("add-purchase-row")), Qt::LeftButton);
    EXPECT_EQ(editor->lines().size(), 1);
    EXPECT_FALSE(hint->isVisible());
}

TEST_F(PurchaseBillPageTest, RowFiguresAndTotalsFollowTheTyping)
{
    openEditor();
    // The price includes GST: 118 at 18% is 118 / 1.18 = 100 taxable plus 18 tax, split evenly
    // into 9 CGST and 9 SGST.
    fillRow(1, QStringLiteral("Camera"), QStringLiteral("1"), QStringLiteral("118"), QStringLiteral("18"));
    EXPECT_EQ(cell<QLabel>(1, QStringLiteral("row-total"))->text(), QStringLiteral("₹118.00"));
    EXPECT_EQ(text(QStringLiteral("taxable-total")), QStringLiteral("Taxable: ₹100.00"));
    EXPECT_EQ(text(QStringLiteral("cgst-total")), QStringLiteral("CGST: ₹9.00"));
    EXPECT_EQ(text(QStringLiteral("sgst-total")), QStringLiteral("SGST: ₹9.00"));
    EXPECT_EQ(text(QStringLiteral("grand-total")), QStringLiteral("Grand Total: ₹118.00"));
    choose(QStringLiteral("gst-type"), QStringLiteral("IGST"));
    EXPECT_EQ(text(QStringLiteral("igst-total")), QStringLiteral("IGST: ₹18.00"));
    EXPECT_FALSE(field<QLabel>(QStringLiteral("cgst-total"))->isVisible());
    // One money mark on the screen: "Rs." is the printed documents' own.
    QStringList money;
    for (QLabel *label : editor->findChildren<QLabel *>()) {
        if (!label->isVisible())
            continue;
        EXPECT_FALSE(label->text().contains(QStringLiteral("Rs."))) << label->text().toStdString();
        if (label->text().contains(QStringLiteral("₹")))
            money.append(label->text());
    }
    // Shows that the loop really met the amounts; with no visible labels the check for "Rs." would
    // pass without testing anything.
    EXPECT_TRUE(money.contains(QStringLiteral("IGST: ₹18.00"))) << money.join(QLatin1Char('|')).toStdString();

    // Sale price and markup drive each other, measured against the purchase price of 118. A sale
    // price of 147.5 is 29.5 above it, and 29.5 / 118 = 25%; a markup of 10% gives 118 x 1.10 =
    // 129.80.
    typeInto(cell<QLineEdit>(1, QStringLiteral("sale-price")), QStringLiteral("147.5"));
    EXPECT_EQ(cell<QLineEdit>(1, QStringLiteral("markup"))->text(), QStringLiteral("25.00"));
    typeInto(cell<QLineEdit>(1, QStringLiteral("markup")), QStringLiteral("10"));
    EXPECT_EQ(cell<QLineEdit>(1, QStringLiteral("sale-price"))->text(), QStringLiteral("129.80"));

    // Paying more than the total does not give a negative balance: 118 - 200 is shown as 0.00. The
    // field accepts such an amount while typing; it is the save that refuses it.
    typeInto(field<QLineEdit>(QStringLiteral("given-payment")), QStringLiteral("200"));
    EXPECT_EQ(text(QStringLiteral("total-purchase-amount")), QStringLiteral("₹118.00"));
    EXPECT_EQ(text(QStringLiteral("given-payment-amount")), QStringLiteral("₹200.00"));
    EXPECT_EQ(text(QStringLiteral("balance-amount")), QStringLiteral("₹0.00"));
}

TEST_F(PurchaseBillPageTest, ChosenSuggestionFillsTheRowAndAScanRaisesItsRow)
{
    const qint64 camera = addProduct(QStringLiteral("Dome Camera"), 4, 1200, 18, QStringLiteral("8525"));
    execute(*db, QStringLiteral("UPDATE products SET barcode = '890100', unit = 'BOX' WHERE id = ?"), {camera});
    openEditor();
    auto *name = cell<QLineEdit>(1, QStringLiteral("product-name"));
    typeInto(name, QStringLiteral("dome"));
    QTest::keyClick(name, Qt::Key_Down);
    QTest::keyClick(name, Qt::Key_Return);
    ASSERT_TRUE(editor->lines().at(0).product.has_value());
    EXPECT_EQ(name->text(), QStringLiteral("Dome Camera"));
    EXPECT_EQ(cell<QLineEdit>(1, QStringLiteral("purchase-price"))->text(), QStringLiteral("600.00"));
    EXPECT_EQ(cell<QLineEdit>(1, QStringLiteral("sale-price"))->text(), QStringLiteral("1200.00"));
    // Markup follows from the two filled prices: (1200 - 600) / 600 = 100%.
    EXPECT_EQ(cell<QLineEdit>(1, QStringLiteral("markup"))->text(), QStringLiteral("100.00"));
    EXPECT_EQ(cell<QLineEdit>(1, QStringLiteral("hsn"))->text(), QStringLiteral("8525"));
    EXPECT_EQ(cell<QLineEdit>(1, QStringLiteral("gst"))->text(), QStringLiteral("18.00"));
    EXPECT_EQ(editor->lines().at(0).unit, QStringLiteral("BOX"));
    ASSERT_EQ(editor->lines().size(), 2);

    auto *second = cell<QLineEdit>(2, QStringLiteral("product-name"));
    // Spaces in the code are ignored, so this matches barcode 890100. As that product is already
    // in row 1, its quantity goes from 1 to 2, and row 2 is emptied, ready for the next scan.
    typeInto(second, QStringLiteral(" 8901 00"));
    QTest::keyClick(second, Qt::Key_Return);
    EXPECT_EQ(cell<QLineEdit>(1, QStringLiteral("quantity"))->text(), QStringLiteral("2"));
    EXPECT_EQ(snack(), QStringLiteral("Dome Camera quantity increased to 2."));
    EXPECT_EQ(second->text(), QString());
    EXPECT_FALSE(editor->lines().at(1).isNamed());

    // A code that matches nothing stays as the name of a new product.
    typeInto(second, QStringLiteral("Brand new thing"));
    QTest::keyClick(second, Qt::Key_Return);
    EXPECT_EQ(editor->lines().at(1).name, QStringLiteral("Brand new thing"));
    EXPECT_FALSE(editor->lines().at(1).product.has_value());
}

TEST_F(PurchaseBillPageTest, SavesANewBillWithStockSerialsAndTheInitialPayment)
{
    const qint64 camera = addProduct(QStringLiteral("Dome Camera"), 4, 1200, 18, QStringLiteral("8525"));
    openEditor();
    chooseSupplier(QStringLiteral("met"));
    typeInto(field<QLineEdit>(QStringLiteral("supplier-invoice-number")), QStringLiteral("  INV-9 "));
    auto *name = cell<QLineEdit>(1, QStringLiteral("product-name"));
    typeInto(name, QStringLiteral("dome"));
    QTest::keyClick(name, Qt::Key_Down);
    QTest::keyClick(name, Qt::Key_Return);
    typeInto(cell<QLineEdit>(1, QStringLiteral("quantity")), QStringLiteral("2"));
    typeInto(cell<QLineEdit>(1, QStringLiteral("purchase-price")), QStringLiteral("118"));
    // The inner space is dropped from the first serial, which is stored as SN1. The button then
    // shows entered serials against the quantity, 2 of 2.
    typeSerials(1, {QStringLiteral("SN 1"), QStringLiteral("SN2")});
    EXPECT_EQ(cell<QToolButton>(1, QStringLiteral("serial-tracking"))->text(), QStringLiteral("2/2"));
    // Runs of spaces in the name are reduced to one and the ends are trimmed, so the product is
    // stored as Patch Cord. The total is 2 x 118 + 3 x 100 = 536.
    fillRow(2, QStringLiteral("  Patch   Cord "), QStringLiteral("3"), QStringLiteral("100"));
    EXPECT_EQ(text(QStringLiteral("grand-total")), QStringLiteral("Grand Total: ₹536.00"));

    // The shown total is accepted to the paisa, one paisa more is not.
    typeInto(field<QLineEdit>(QStringLiteral("given-payment")), QStringLiteral("536.01"));
    clickSave();
    EXPECT_EQ(snack(), QStringLiteral("Amount paid must be between ₹0 and the total amount."));
    // Letters never reach the field; a point alone is no amount.
    typeInto(field<QLineEdit>(QStringLiteral("given-payment")), QStringLiteral("ab"));
    EXPECT_EQ(field<QLineEdit>(QStringLiteral("given-payment"))->text(), QString());
    typeInto(field<QLineEdit>(QStringLiteral("given-payment")), QStringLiteral("."));
    clickSave();
    EXPECT_EQ(snack(), QStringLiteral("Enter a valid payment amount."));
    typeInto(field<QLineEdit>(QStringLiteral("given-payment")), QStringLiteral("536.00"));
    clickSave();

    EXPECT_EQ(snack(), QStringLiteral("Purchase bill PUR-00001 saved. Stock has been increased."));
    EXPECT_EQ(results, 1);
    ASSERT_TRUE(lastResult.has_value());
    EXPECT_TRUE(lastResult->toBool());
    const Row bill = db->rawQuery(QStringLiteral("SELECT * FROM purchase_bills")).value(0);
    EXPECT_EQ(bill.value(QStringLiteral("supplier_id")).toLongLong(), supplier);
    EXPECT_EQ(bill.value(QStringLiteral("supplier_invoice_number")).toString(), QStringLiteral("INV-9"));
    EXPECT_EQ(bill.value(QStringLiteral("supplier_gstin")).toString(), QStringLiteral("33ABCDE1234F1Z5"));
    EXPECT_NEAR(bill.value(QStringLiteral("grand_total")).toDouble(), 536.0, 1e-9);
    // Row 1 holds 236 including 18% GST, that is 200 + 36, and half of the 36 is CGST. Row 2 was
    // filled without a GST rate and adds none.
    EXPECT_NEAR(bill.value(QStringLiteral("cgst")).toDouble(), 18.0, 1e-9);
    EXPECT_TRUE(bill.value(QStringLiteral("purchase_order_id")).isNull());
    const Rows items = db->rawQuery(QStringLiteral("SELECT * FROM purchase_items ORDER BY id"));
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].value(QStringLiteral("serial_number")).toString(), QStringLiteral("SN1, SN2"));
    EXPECT_EQ(items[1].value(QStringLiteral("product_name")).toString(), QStringLiteral("Patch Cord"));
    // Stock started at 4 and the bill adds 2, so 6 shows an increase and not an overwrite. Patch
    // Cord had no product row; the save creates one by name, with the 3 bought units as its stock.
    EXPECT_EQ(one(QStringLiteral("SELECT stock FROM products WHERE id = ?"), {camera}).toLongLong(), 6);
    EXPECT_EQ(one(QStringLiteral("SELECT stock FROM products WHERE name = 'Patch Cord'")).toLongLong(), 3);
    EXPECT_EQ(one(QStringLiteral("SELECT group_concat(serial_number, ',') FROM product_serials WHERE product_id = ?"),
                  {camera})
                  .toString(),
              QStringLiteral("SN1,SN2"));
    EXPECT_NEAR(one(QStringLiteral("SELECT SUM(amount) FROM supplier_payments WHERE purchase_bill_id = ?"),
                    {bill.value(QStringLiteral("id"))})
                    .toDouble(),
                536.0, 1e-9);
}

TEST_F(PurchaseBillPageTest, RowChecksStopTheSaveWithNothingWritten)
{
    openEditor();
    chooseSupplier(QStringLiteral("met"));
    const QString incomplete = QStringLiteral("Every row needs a product name, quantity, and purchase price.");
    struct Case {
        const char *quantity;
        const char *price;
    };
    // Zero, a fraction, an empty quantity and an empty price are refused with the same message, so
    // the inputs are added to the failure text to tell which one broke.
    for (const Case &c : {Case{"0", "10"}, Case{"1.5", "10"}, Case{"", "10"}, Case{"2", ""}}) {
        fillRow(1, QStringLiteral("Cable"), QString::fromUtf8(c.quantity), QString::fromUtf8(c.price));
        clickSave();
        EXPECT_EQ(snack(), incomplete) << c.quantity << " x " << c.price;
    }
    fillRow(1, QStringLiteral("Cable"), QStringLiteral("3"), QStringLiteral("10"));
    typeSerials(1, {QStringLiteral("C1"), QStringLiteral("C2"), QStringLiteral("C3")});
    // Lowering the quantity keeps the first units; raising it again leaves too few.
    auto *quantity = cell<QLineEdit>(1, QStringLiteral("quantity"));
    // Selecting the text and typing over it changes 3 to 2 in one edit, with no empty quantity in
    // between. Serials C1 and C2 stay and C3 goes.
    quantity->setFocus();
    quantity->selectAll();
    QTest::keyClicks(quantity, QStringLiteral("2"));
    EXPECT_EQ(cell<QToolButton>(1, QStringLiteral("serial-tracking"))->text(), QStringLiteral("2/2"));
    EXPECT_EQ(editor->lines().at(0).serialEntries.last().serialNumber, QStringLiteral("C2"));
    // The dropped C3 does not return, so the row has two serials for three units and the save is
    // refused.
    quantity->selectAll();
    QTest::keyClicks(quantity, QStringLiteral("3"));
    clickSave();
    EXPECT_EQ(snack(), QStringLiteral("Serial/Barcode count must match the quantity for Cable."));
    EXPECT_EQ(one(QStringLiteral("SELECT COUNT(*) FROM purchase_bills")).toLongLong(), 0);
    EXPECT_EQ(results, 0);
}

TEST_F(PurchaseBillPageTest, StoreRefusalKeepsTheEntries)
{
    const qint64 camera = addProduct(QStringLiteral("Dome Camera"), 0, 1200, 18);
    // The serial is already in the database. One serial for a quantity of 1 passes the editor's
    // own row checks, so the refusal comes from the save itself.
    addSerial(camera, QStringLiteral("SN1"));
    openEditor();
    chooseSupplier(QStringLiteral("met"));
    fillRow(1, QStringLiteral("Dome Camera"), QStringLiteral("1"), QStringLiteral("500"));
    typeSerials(1, {QStringLiteral("SN1")});
    clickSave();
    EXPECT_EQ(snack(), QStringLiteral("Could not save purchase bill: Exception: Serial number already exists: SN1"));
    EXPECT_TRUE(snackIsError());
    EXPECT_EQ(results, 0);
    // After a refusal the editor must be usable again: no longer saving, button enabled, row as
    // typed. The price reads 500 and not 500.00, so the entry was not reformatted.
    EXPECT_FALSE(editor->isSaving());
    EXPECT_TRUE(field<QPushButton>(QStringLiteral("save-purchase"))->isEnabled());
    EXPECT_EQ(cell<QLineEdit>(1, QStringLiteral("purchase-price"))->text(), QStringLiteral("500"));
    EXPECT_EQ(editor->lines().at(0).serialEntries.size(), 1);
    EXPECT_EQ(one(QStringLiteral("SELECT COUNT(*) FROM purchase_bills")).toLongLong(), 0);
}

TEST_F(PurchaseBillPageTest, IgstBillStoresItsGstAsIgst)
{
    openEditor();
    chooseSupplier(QStringLiteral("met"));
    choose(QStringLiteral("gst-type"), QStringLiteral("IGST"));
    fillRow(1, QStringLiteral("Camera"), QStringLiteral("1"), QStringLiteral("118"), QStringLiteral("18"));
    clickSave();
    ASSERT_EQ(results, 1);
    const Row item = db->rawQuery(QStringLiteral("SELECT * FROM purchase_items")).value(0);
    // The tax parts not in use are stored as zero, so the 18 contained in 118 is counted once,
    // both in the item and in the bill.
    EXPECT_EQ(item.value(QStringLiteral("cgst")).toDouble(), 0.0);
    EXPECT_EQ(item.value(QStringLiteral("sgst")).toDouble(), 0.0);
    EXPECT_NEAR(item.value(QStringLiteral("igst")).toDouble(), 18.0, 1e-9);
    const Row bill = db->rawQuery(QStringLiteral("SELECT * FROM purchase_bills")).value(0);
    EXPECT_EQ(bill.value(QStringLiteral("cgst")).toDouble(), 0.0);
    EXPECT_NEAR(bill.value(QStringLiteral("igst")).toDouble(), 18.0, 1e-9);
}

} // namespace
} // namespace erp::test
