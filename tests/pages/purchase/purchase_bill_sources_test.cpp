/*
 * Checks what the editor loads when it starts from a saved order or bill, and how payment from a
 * Site Fund is limited. The helpers save through PurchaseOrderStore and PurchaseBillSave without
 * the page, and a test then passes the stored row to openEditor. The second value there starts a
 * new bill from an order, the third edits a saved record, and the first says whether the editor
 * works on an order. After a save the tables are read again to see what was stored or updated.
 */
#include "purchase_page_fixture.h"

#include "database/purchases/purchase_bill_save.h"

namespace erp::test {
namespace {

// The editor opened on a saved order or bill, and the Site Fund payment.
class PurchaseBillSourcesTest : public PurchasePageFixture {
protected:
    // Saves an order for 2 x 118 = 236 with GST included, of which 236 - 236 / 1.18 = 36 is tax.
    // Storing that 36 as igst in the header is what lets a test see the GST type carried over.
    // Returns the new order's id.
    qint64 saveOrder()
    {
        const QVariantMap header = map({{"supplier_id", supplier},
                                        {"supplier_name", QStringLiteral("Metro Traders")},
                                        {"supplier_invoice_number", QStringLiteral("QT-77")},
                                        {"purchase_date", QStringLiteral("2026-03-05")},
                                        {"branch", QStringLiteral("Head Office")},
                                        {"notes", QStringLiteral("Deliver by Friday")},
                                        {"igst", 36.0}});
        const Rows items{map({{"product_name", QStringLiteral("Dome Camera")},
                              {"quantity", qint64(2)},
                              {"purchase_rate", 118.0},
                              {"gst_percentage", 18.0},
                              {"unit", QStringLiteral("BOX")}})};
        return PurchaseOrderStore::save(*db, header, items);
    }
    QVariantMap orderRow(qint64 id)
    {
        return db->rawQuery(QStringLiteral("SELECT * FROM purchase_orders WHERE id = ?"), {id}).value(0);
    }
    // Saves a bill of 5 x 100 = 500 for a new product, Cable, without using the editor. The bill
    // number is fixed, so the helper is meant for one bill in a test. Returns the bill's id.
    qint64 saveBill(double paid, const QString &mode, std::optional<qint64> fund = std::nullopt)
    {
        const qint64 cable = addProduct(QStringLiteral("Cable"), 0, 100, 0);
        QVariantMap header = map({{"purchase_number", QStringLiteral("PUR-00001")},
                                  {"purchase_date", QStringLiteral("2026-03-05")},
                                  {"supplier_id", supplier},
                                  {"supplier_name", QStringLiteral("Metro Traders")},
                                  {"branch", QStringLiteral("Head Office")},
                                  {"payment_mode", mode},
                                  {"subtotal", 500.0},
                                  {"grand_total", 500.0},
                                  {"paid_amount", paid}});
        if (fund)
            header.insert(QStringLiteral("site_fund_id"), *fund);
        return PurchaseBillSave(*db).savePurchaseBill(
            header,
            {map({{"product_id", cable}, {"quantity", qint64(5)}, {"purchase_rate", 100.0}, {"total", 500.0}})});
    }
};

TEST_F(PurchaseBillSourcesTest, BillFromAnOrderTakesItsHeaderAndRowsAndReceivesIt)
{
    const qint64 order = saveOrder();
    openEditor({false, orderRow(order), std::nullopt});
    EXPECT_EQ(editor->title(), QStringLiteral("New Purchase Bill"));
    EXPECT_EQ(text(QStringLiteral("purchase-number")), QStringLiteral("PUR-00001"));
    EXPECT_EQ(field<QLineEdit>(QStringLiteral("supplier-search"))->text(), QStringLiteral("Metro Traders"));
    EXPECT_EQ(field<QLineEdit>(QStringLiteral("supplier-invoice-number"))->text(), QStringLiteral("QT-77"));
    // Dates are stored year first and shown day first; the save below turns 05-03-2026 back into
    // 2026-03-05.
    EXPECT_EQ(field<QLineEdit>(QStringLiteral("purchase-date"))->text(), QStringLiteral("05-03-2026"));
    EXPECT_EQ(field<QComboBox>(QStringLiteral("gst-type"))->currentText(), QStringLiteral("IGST"));
    EXPECT_EQ(field<QComboBox>(QStringLiteral("payment-mode"))->currentText(), QStringLiteral("Cash"));
    EXPECT_EQ(field<QLineEdit>(QStringLiteral("given-payment"))->text(), QStringLiteral("0"));
    ASSERT_EQ(editor->lines().size(), 2); // the order's row and a blank one
    EXPECT_EQ(cell<QLineEdit>(1, QStringLiteral("product-name"))->text(), QStringLiteral("Dome Camera"));
    EXPECT_EQ(cell<QLineEdit>(1, QStringLiteral("quantity"))->text(), QStringLiteral("2"));
    // A loaded price is shown as the plain number, 118.0, whereas a price filled from a product
    // suggestion has two decimals. The order row was saved with no sale price, so that field stays
    // empty.
    EXPECT_EQ(cell<QLineEdit>(1, QStringLiteral("purchase-price"))->text(), QStringLiteral("118.0"));
    EXPECT_EQ(cell<QLineEdit>(1, QStringLiteral("sale-price"))->text(), QString());
    EXPECT_EQ(editor->lines().at(0).unit, QStringLiteral("BOX"));

    clickSave();
    ASSERT_EQ(results, 1) << snack().toStdString();
    const Row bill = db->rawQuery(QStringLiteral("SELECT * FROM purchase_bills")).value(0);
    // The link to the order is stored with the bill, and the same save moves the order to
    // RECEIVED. The notes reach the bill although the test never enters them.
    EXPECT_EQ(bill.value(QStringLiteral("purchase_order_id")).toLongLong(), order);
    EXPECT_EQ(bill.value(QStringLiteral("notes")).toString(), QStringLiteral("Deliver by Friday"));
    EXPECT_EQ(bill.value(QStringLiteral("purchase_date")).toString(), QStringLiteral("2026-03-05"));
    EXPECT_NEAR(bill.value(QStringLiteral("igst")).toDouble(), 36.0, 1e-9);
    EXPECT_EQ(orderRow(order).value(QStringLiteral("order_status")).toString(), QStringLiteral("RECEIVED"));
}

TEST_F(PurchaseBillSourcesTest, OrdersAreSavedAndEditedThroughTheOrderStore)
{
    openEditor({true, std::nullopt, std::nullopt});
    chooseSupplier(QStringLiteral("met"));
    fillRow(1, QStringLiteral("Switch"), QStringLiteral("2"), QStringLiteral("250"));
    clickSave();
    EXPECT_EQ(snack(), QStringLiteral("Purchase order saved."));
    ASSERT_EQ(results, 1);
    const Row order = db->rawQuery(QStringLiteral("SELECT * FROM purchase_orders")).value(0);
    EXPECT_EQ(order.value(QStringLiteral("purchase_number")).toString(), QStringLiteral("PO-00001"));
    EXPECT_EQ(order.value(QStringLiteral("order_status")).toString(), QStringLiteral("OPEN"));
    EXPECT_EQ(one(QStringLiteral("SELECT COUNT(*) FROM purchase_bills")).toLongLong(), 0);

    // The saved row goes in as the third value, which makes this an edit: the number stays
    // PO-00001 instead of taking the next one.
    openEditor({true, std::nullopt, order});
    EXPECT_EQ(editor->title(), QStringLiteral("Edit Purchase Order"));
    EXPECT_EQ(text(QStringLiteral("purchase-number")), QStringLiteral("PO-00001"));
    // A loaded row's quantity is not pre-selected; typing goes where the cursor is.
    EXPECT_FALSE(editor->lines().at(0).isNew);
    typeInto(cell<QLineEdit>(1, QStringLiteral("quantity")), QStringLiteral("5"));
    clickSave();
    // The counter runs on from the first save. One order in the table shows that the edit changed
    // the stored one and did not add a second.
    EXPECT_EQ(results, 2);
    EXPECT_EQ(one(QStringLiteral("SELECT quantity FROM purchase_order_items")).toLongLong(), 5);
    EXPECT_EQ(one(QStringLiteral("SELECT COUNT(*) FROM purchase_orders")).toLongLong(), 1);
}

TEST_F(PurchaseBillSourcesTest, EditingABillOfAnInactiveSupplierAsksForASupplier)
{
    const qint64 bill = saveBill(0, QStringLiteral("Cash"));
    // The supplier is made inactive after the bill was saved. The editor then starts with no
    // supplier instead of keeping the old one, and the save is refused until another is chosen.
    update(*db, QStringLiteral("suppliers"), map({{"is_active", 0}}), QStringLiteral("id = ?"), {supplier});
    openEditor({false, std::nullopt, billRow(bill)});
    EXPECT_EQ(editor->title(), QStringLiteral("Edit Purchase Bill"));
    EXPECT_EQ(text(QStringLiteral("purchase-number")), QStringLiteral("PUR-00001"));
    EXPECT_EQ(field<QLineEdit>(QStringLiteral("supplier-search"))->text(), QString());
    EXPECT_EQ(cell<QLineEdit>(1, QStringLiteral("purchase-price"))->text(), QStringLiteral("100.0"));
    clickSave();
    EXPECT_EQ(snack(), QStringLiteral("Please select a supplier."));

    chooseSupplier(QStringLiteral("meg"));
    typeInto(cell<QLineEdit>(1, QStringLiteral("purchase-price")), QStringLiteral("90"));
    clickSave();
    EXPECT_EQ(snack(), QStringLiteral("Purchase bill PUR-00001 updated successfully."));
    EXPECT_EQ(results, 1);
    // Read by the old id, so the bill was updated in place: 5 x 90 = 450.
    EXPECT_NEAR(one(QStringLiteral("SELECT grand_total FROM purchase_bills WHERE id = ?"), {bill}).toDouble(), 450.0,
                1e-9);
}

TEST_F(PurchaseBillSourcesTest, SiteFundChoiceFollowsTheBranchAndTheBalance)
{
    openEditor();
    choose(QStringLiteral("payment-mode"), QStringLiteral("Site Fund"));
    EXPECT_EQ(field<QComboBox>(QStringLiteral("site-fund"))->count(), 0);
    EXPECT_EQ(text(QStringLiteral("site-fund-note")),
              QStringLiteral("Only OPEN Site Funds with remaining balance are shown."));
    // Funds are added after this editor is gone, and the counter is cleared so that the assert at
    // the end counts just the save below.
    stack->pop();
    results = 0;

    const qint64 fund = openFund(500);
    openFund(300, QStringLiteral("Town"));
    openEditor();
    chooseSupplier(QStringLiteral("met"));
    choose(QStringLiteral("payment-mode"), QStringLiteral("Site Fund"));
    // The Town fund is left out because the bill's branch is Head Office, and the one fund that
    // fits is chosen without a click.
    ASSERT_EQ(editor->siteFundId(), fund);
    EXPECT_EQ(field<QComboBox>(QStringLiteral("site-fund"))->currentText(), QStringLiteral("Arun - Mall (₹500.00)"));
    EXPECT_EQ(text(QStringLiteral("site-fund-note")), QStringLiteral("Available: ₹500.00"));
    // 10 x 60 = 600, more than the fund's 500. The payment of 500.02 below is therefore within the
    // bill total, and it is the fund balance that stops it.
    fillRow(1, QStringLiteral("Cable"), QStringLiteral("10"), QStringLiteral("60"));

    // A single paisa counts as no payment at all.
    typeInto(field<QLineEdit>(QStringLiteral("given-payment")), QStringLiteral("0.01"));
    clickSave();
    EXPECT_EQ(snack(), QStringLiteral("Enter the amount to pay from the selected Site Fund."));
    typeInto(field<QLineEdit>(QStringLiteral("given-payment")), QStringLiteral("500.02"));
    clickSave();
    EXPECT_EQ(snack(), QStringLiteral("Site Fund available balance is only ₹500.00."));

    // Another branch's funds only: the choice is cleared.
    editor->setBranch(QStringLiteral("Town"));
    EXPECT_FALSE(editor->siteFundId().has_value());
    clickSave();
    EXPECT_EQ(snack(), QStringLiteral("Select the Site Fund to use."));
    editor->setBranch(QStringLiteral("Head Office"));
    choose(QStringLiteral("site-fund"), QStringLiteral("Arun - Mall (₹500.00)"));
    // Paying exactly the available balance is accepted.
    typeInto(field<QLineEdit>(QStringLiteral("given-payment")), QStringLiteral("500"));
    clickSave();
    ASSERT_EQ(results, 1) << snack().toStdString();
    EXPECT_EQ(one(QStringLiteral("SELECT site_fund_id FROM purchase_bills")).toLongLong(), fund);
}

TEST_F(PurchaseBillSourcesTest, EditingABillPaidFromASpentFundStillOffersIt)
{
    const qint64 fund = openFund(500);
    const qint64 bill = saveBill(500, QStringLiteral("Site Fund"), fund);
    // The bill used up the 500 fund, so a new bill would not be offered it. While this bill is
    // edited its own 500 counts as available again, 0 + 500, so saving it unchanged passes the
    // balance check.
    openEditor({false, std::nullopt, billRow(bill)});
    EXPECT_EQ(field<QComboBox>(QStringLiteral("payment-mode"))->currentText(), QStringLiteral("Site Fund"));
    EXPECT_EQ(editor->siteFundId(), fund);
    EXPECT_EQ(field<QComboBox>(QStringLiteral("site-fund"))->count(), 1);
    EXPECT_EQ(text(QStringLiteral("site-fund-note")), QStringLiteral("Available: ₹500.00"));
    EXPECT_EQ(field<QLineEdit>(QStringLiteral("given-payment"))->text(), QStringLiteral("500.0"));
    clickSave();
    EXPECT_EQ(snack(), QStringLiteral("Purchase bill PUR-00001 updated successfully."));
}

TEST_F(PurchaseBillSourcesTest, AnUnlistedPaymentModeIsShownAndSavedBack)
{
    // Cheque is shown although the box does not normally list it. An unchanged bill must keep its
    // mode; falling back to a listed one would alter the record on a plain save.
    const qint64 bill = saveBill(100, QStringLiteral("Cheque"));
    openEditor({false, std::nullopt, billRow(bill)});
    EXPECT_EQ(field<QComboBox>(QStringLiteral("payment-mode"))->currentText(), QStringLiteral("Cheque"));
    clickSave();
    ASSERT_EQ(results, 1) << snack().toStdString();
    EXPECT_EQ(one(QStringLiteral("SELECT payment_mode FROM purchase_bills WHERE id = ?"), {bill}).toString(),
              QStringLiteral("Cheque"));
}

} // namespace
} // namespace erp::test
