/*
 * Exercises two selection dialogs, one that picks several products with quantities and one that
 * picks serial numbers for a fixed quantity. The tests click, type and scan through the real
 * widgets, then compare the models, the labels and the returned selection. Both dialogs keep a
 * selection apart from the filtered list, so a search may hide a chosen record without dropping
 * it, and results come back in list order. Where a function opens its dialog modally, a zero timer
 * is queued beforehand to operate it. Model testers in fatal mode watch the models in many of the
 * tests.
 */
#include "models/products/product_list_lookup.h"
#include "support/find_child.h"
#include "utils/erp_error.h"
#include "widgets/entry/bulk_product_picker.h"
#include "widgets/entry/entry_lines_model.h"
#include "widgets/entry/entry_lines_table.h"
#include "widgets/entry/lookup_list_model.h"
#include "widgets/entry/serial_choice_model.h"
#include "widgets/entry/serial_stock_picker.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace erp {
namespace {

// Stock, price and GST are the same for every product, so tests can tell products apart by name,
// category and HSN alone and can spell out a full list label.
Product item(qint64 id, const QString &name, const QString &category, const QString &hsn)
{
    Product p;
    p.id = id;
    p.name = name;
    p.category = category;
    p.hsnCode = hsn;
    p.sku = QStringLiteral("SKU-%1").arg(id);
    p.stock = 3;
    p.salePrice = 99.5;
    p.gstPercentage = 18;
    return p;
}

QList<Product> shelf()
{
    return {item(1, QStringLiteral("Adapter A"), QStringLiteral("Power"), QStringLiteral("8504")),
            item(2, QStringLiteral("Battery B"), QStringLiteral("Power"), QStringLiteral("8507")),
            item(3, QStringLiteral("Cable C"), QStringLiteral("Cables"), QStringLiteral("8544"))};
}

// Shows a picker over the three shelf products. The picker is handed a bare pointer to the lookup,
// and the members are declared so that destruction runs testers, picker, lookup: nothing outlives
// what it points to.
class BulkProductPickerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        lookup = std::make_unique<ProductListLookup>(shelf());
        picker = std::make_unique<BulkProductPicker>(lookup.get(), QStringLiteral("Add Invoice Items in Bulk"));
        productTester = std::make_unique<QAbstractItemModelTester>(
            picker->productModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        selectedTester = std::make_unique<QAbstractItemModelTester>(
            picker->selectedModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        picker->show();
    }

    // Looks through the rows the current search leaves, so the answer changes with the filter. A
    // product that is filtered out gives -1.
    int listedRow(const QString &name) const
    {
        for (int row = 0; row < picker->productModel()->rowCount(); ++row) {
            if (picker->productModel()->rowAt(row).value(QStringLiteral("name")).toString() == name)
                return row;
        }
        return -1;
    }

    // Toggles a product by clicking its row, so the same call selects and deselects. The product
    // must pass the current search. A failed assert returns from this helper only, and the test
    // goes on.
    void click(const QString &name)
    {
        QListView *list = picker->productList();
        const int row = listedRow(name);
        ASSERT_GE(row, 0) << name.toStdString();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(list->model()->index(row, 0)).center());
    }

    // Writes each selection as name and quantity, for example "Cable C x4", so one comparison
    // covers content and order.
    QStringList picked() const
    {
        QStringList names;
        for (const BulkProductSelection &pick : picker->selections())
            names.append(QStringLiteral("%1 x%2").arg(pick.product.name).arg(pick.quantity));
        return names;
    }

    std::unique_ptr<ProductListLookup> lookup;
    std::unique_ptr<BulkProductPicker> picker;
    std::unique_ptr<QAbstractItemModelTester> productTester;
    std::unique_ptr<QAbstractItemModelTester> selectedTester;
};

TEST_F(BulkProductPickerTest, PicksComeBackInListOrderWhateverTheSearch)
{
    EXPECT_EQ(picker->size(), QSize(1050, 650));
    EXPECT_EQ(picker->productModel()->rowCount(), 3);
    EXPECT_TRUE(picker->emptyText()->isVisible());
    EXPECT_FALSE(picker->addButton()->isEnabled());
    // A price of 99.5 is shown with two decimals, and the stock, price, GST and HSN share the
    // second line of the label.
    EXPECT_EQ(picker->productModel()->index(0, 0).data().toString(),
              QStringLiteral("Adapter A\nStock 3  •  ₹99.50  •  GST 18%  •  HSN 8504"));

    // Clicked as C, A, B but expected back as A, B, C: the order follows the list, not the clicks.
    click(QStringLiteral("Cable C"));
    click(QStringLiteral("Adapter A"));
    // Hidden by the search, still selected.
    QTest::keyClicks(picker->search(), QStringLiteral("8507"));
    EXPECT_EQ(picker->productModel()->rowCount(), 1);
    click(QStringLiteral("Battery B"));
    EXPECT_EQ(picked(), (QStringList{QStringLiteral("Adapter A x1"), QStringLiteral("Battery B x1"),
                                     QStringLiteral("Cable C x1")}));
    EXPECT_EQ(picker->heading()->text(), QStringLiteral("Selected Items  3"));
    EXPECT_EQ(picker->totalQuantity()->text(), QStringLiteral("Total Quantity: 3"));

    picker->search()->clear();
    // Matches the category Power whatever the case, which leaves Adapter A and Battery B. The
    // search above matched an HSN code.
    QTest::keyClicks(picker->search(), QStringLiteral("POWER"));
    EXPECT_EQ(picker->productModel()->rowCount(), 2);

    // Accepting fills picks(), and Adapter A and Cable C are in it in list order although the
    // search still hides Cable C.
    QTest::mouseClick(picker->addButton(), Qt::LeftButton);
    EXPECT_EQ(picker->result(), QDialog::Accepted);
    ASSERT_EQ(picker->picks().size(), 3);
    EXPECT_EQ(picker->picks().at(0).product.id, 1);
    EXPECT_EQ(picker->picks().at(2).product.id, 3);
}

TEST_F(BulkProductPickerTest, QuantitiesChangeByButtonsAndWholeNumbersOnly)
{
    click(QStringLiteral("Battery B"));
    picker->increase(0);
    picker->increase(0);
    EXPECT_EQ(picked(), QStringList{QStringLiteral("Battery B x3")});
    struct Case {
        QString typed;
        qint64 quantity;
    };
    // The order of the cases matters: 5 is taken first, and zero, empty, negative and fractional
    // text must then leave the quantity at 5. Spaces around a whole number are ignored, so " 7 "
    // gives 7.
    for (const Case &c :
         {Case{QStringLiteral("5"), 5}, Case{QStringLiteral("0"), 5}, Case{QString(), 5}, Case{QStringLiteral("-2"), 5},
          Case{QStringLiteral("2.5"), 5}, Case{QStringLiteral(" 7 "), 7}}) {
        picker->selectedModel()->setData(picker->selectedModel()->index(0, 2), c.typed);
        // The picker takes the edited text on a queued call, so the quantity is not up to date
        // until events have run.
        QApplication::processEvents();
        EXPECT_EQ(picker->selections().at(0).quantity, c.quantity) << c.typed.toStdString();
        // The cell keeps the text as typed even when the quantity refuses it.
        EXPECT_EQ(picker->selectedModel()->index(0, 2).data().toString(), c.typed);
    }
    EXPECT_EQ(picker->totalQuantity()->text(), QStringLiteral("Total Quantity: 7"));

    // Deselecting from the list and selecting again starts at 1.
    click(QStringLiteral("Battery B"));
    EXPECT_TRUE(picker->selections().isEmpty());
    click(QStringLiteral("Battery B"));
    // The earlier 7 is forgotten along with the deselected pick.
    EXPECT_EQ(picked(), QStringList{QStringLiteral("Battery B x1")});
    // Minus at 1 removes the pick.
    picker->decrease(0);
    EXPECT_TRUE(picker->selections().isEmpty());
    EXPECT_EQ(picker->heading()->text(), QStringLiteral("Selected Items  0"));
    EXPECT_EQ(picker->totalQuantity()->text(), QStringLiteral("Total Quantity: 0"));
    EXPECT_FALSE(picker->addButton()->isEnabled());
}

TEST_F(BulkProductPickerTest, QuantityFieldSelectsTheDefaultOnlyOnItsFirstFocus)
{
    picker->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(picker.get()));
    click(QStringLiteral("Cable C"));
    QTableView *table = picker->selectedTable();
    // Opens the quantity cell with a click, types into its editor and commits with Return. Whether
    // the digits replace or extend the old quantity depends on what the editor has selected, which
    // is what this test measures.
    auto editQuantity = [&](const QString &typed) {
        const QRect cell = table->visualRect(table->model()->index(0, 2));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
        QApplication::processEvents();
        auto *field = test::child<QLineEdit>(table->viewport(), "bulk-quantity-field");
        ASSERT_NE(field, nullptr);
        QTest::keyClicks(field, typed);
        QTest::keyClick(field, Qt::Key_Return);
        // The editor commits on a queued call; the picker takes the text on another.
        QApplication::processEvents();
        QApplication::processEvents();
    };
    editQuantity(QStringLiteral("4"));
    EXPECT_EQ(picked(), QStringList{QStringLiteral("Cable C x4")});
    // On the second edit the 4 is no longer selected, so the typed 0 is appended and gives 40.
    editQuantity(QStringLiteral("0"));
    EXPECT_EQ(picked(), QStringList{QStringLiteral("Cable C x40")});
    // A new pick of the same product starts again at 1, selected.
    click(QStringLiteral("Cable C"));
    click(QStringLiteral("Cable C"));
    editQuantity(QStringLiteral("6"));
    EXPECT_EQ(picked(), QStringList{QStringLiteral("Cable C x6")});
}

TEST(BulkProductPickerShowTest, EmptyListOffersNothingAndCancelReturnsNothing)
{
    ProductListLookup empty({});
    QWidget page;
    page.show();
    // showBulkProductPicker blocks until its dialog closes, so the clicks must be queued first;
    // the timer fires inside the dialog's own event loop.
    QTimer::singleShot(0, [] {
        auto *picker = qobject_cast<BulkProductPicker *>(QApplication::activeModalWidget());
        ASSERT_NE(picker, nullptr);
        EXPECT_EQ(picker->productModel()->rowCount(), 0);
        EXPECT_TRUE(picker->emptyText()->isVisible());
        EXPECT_FALSE(picker->addButton()->isEnabled());
        for (QPushButton *button : picker->findChildren<QPushButton *>()) {
            if (button->text() == QStringLiteral("CANCEL"))
                QTest::mouseClick(button, Qt::LeftButton);
        }
    });
    // Cancelling gives no value at all, which a caller can tell apart from an accepted selection.
    EXPECT_FALSE(showBulkProductPicker(&page, &empty, QStringLiteral("Add Quotation Items in Bulk")).has_value());
}

// Builds a stock record as a row of named values. An empty number with a barcode stands for a unit
// known by its barcode alone.
Row serial(qint64 id, const QString &number, const QString &barcode = {})
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("product_id"), 7},
            {QStringLiteral("serial_number"), number},
            {QStringLiteral("barcode"), barcode},
            {QStringLiteral("status"), QStringLiteral("AVAILABLE")}};
}

// Reduces rows to their ids in the order given, so comparisons also check the order.
QList<qint64> ids(const Rows &rows)
{
    QList<qint64> result;
    for (const Row &row : rows)
        result.append(row.value(QStringLiteral("id")).toLongLong());
    return result;
}

TEST(PickSerialStockTest, AnswersWithoutADialogWhereThereIsNothingToChoose)
{
    QWidget page;
    // One unit in stock, one serial and a quantity of 1 leave a single possible answer, so it
    // comes back without a dialog.
    const SerialStockSelection single(1, {serial(5, QStringLiteral("SN-5"))});
    const std::optional<Rows> one = pickSerialStock(&page, single, QStringLiteral("Router"), 1);
    ASSERT_TRUE(one.has_value());
    EXPECT_EQ(ids(*one), QList<qint64>{5});

    const SerialStockSelection untracked(4, {});
    // Four units without any serial leave nothing to choose. The result has a value but is empty,
    // meaning the pick succeeded with no serial records.
    const std::optional<Rows> none = pickSerialStock(&page, untracked, QStringLiteral("Router"), 2);
    ASSERT_TRUE(none.has_value());
    EXPECT_TRUE(none->isEmpty());

    // Reviewing the one serial opens the dialog.
    QTimer::singleShot(0, [] {
        auto *picker = qobject_cast<SerialStockPicker *>(QApplication::activeModalWidget());
        ASSERT_NE(picker, nullptr);
        EXPECT_EQ(picker->summary()->text(), QStringLiteral("Selected 1 of 1"));
        QTest::mouseClick(picker->confirmButton(), Qt::LeftButton);
    });
    // The last argument asks for the dialog even though the answer is forced, and the list {5}
    // makes it open with that serial already ticked.
    const std::optional<Rows> reviewed = pickSerialStock(&page, single, QStringLiteral("Router"), 1, {5}, true);
    ASSERT_TRUE(reviewed.has_value());
    EXPECT_EQ(ids(*reviewed), QList<qint64>{5});
}

TEST(PickSerialStockTest, RefusesAQuantityTheStockCannotGive)
{
    QWidget page;
    const SerialStockSelection selection(2, {serial(1, QStringLiteral("A"))});
    // Zero and negative quantities fail in the same way as 3 out of a stock of 2, with the same
    // message. Reaching the line after the call means that nothing was thrown.
    for (qint64 quantity : {0, -1, 3}) {
        try {
            pickSerialStock(&page, selection, QStringLiteral("NVR 8ch"), quantity);
            ADD_FAILURE() << quantity;
        } catch (const StateError &error) {
            EXPECT_EQ(error.toString(), QStringLiteral("Bad state: Not enough stock for NVR 8ch. Available: 2."));
        }
    }
}

TEST(SerialStockPickerTest, UnitsWithoutSerialFillUpToTheQuantity)
{
    // Quantity 3, stock 5, two serials: three untracked units.
    SerialStockPicker picker(
        SerialStockSelection(5, {serial(1, QStringLiteral("CAM-1")), serial(2, QString(), QStringLiteral("BC-2"))}),
        QStringLiteral("Camera"), 3, {});
    QAbstractItemModelTester tester(picker.choices(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    picker.show();
    // The row for units without a serial is there because the stock of 5 exceeds the two serials.
    ASSERT_NE(picker.withoutSerialRow(), nullptr);
    EXPECT_FALSE(picker.removeOneButton()->isEnabled());
    // With no serial number, the record is listed by its barcode.
    EXPECT_EQ(picker.choices()->index(1, 0).data().toString(), QStringLiteral("BC-2"));
    // One click more than can count: 5 - 2 = 3 units have no serial and the quantity is 3 as well,
    // so the fourth click finds the button disabled.
    for (int i = 0; i < 4; ++i)
        QTest::mouseClick(picker.addOneButton(), Qt::LeftButton);
    EXPECT_EQ(picker.unitsWithoutSerial(), 3);
    EXPECT_FALSE(picker.addOneButton()->isEnabled());
    EXPECT_TRUE(picker.confirmButton()->isEnabled());
    // Every serial row is disabled now; one unit fewer frees one.
    EXPECT_FALSE(picker.choices()->flags(picker.choices()->index(0, 0)) & Qt::ItemIsEnabled);
    QTest::mouseClick(picker.removeOneButton(), Qt::LeftButton);
    // Two units against a quantity of 3: confirming needs the exact quantity, not just some
    // selection.
    EXPECT_FALSE(picker.confirmButton()->isEnabled());
    EXPECT_TRUE(picker.choices()->setData(picker.choices()->index(0, 0), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(picker.summary()->text(), QStringLiteral("Selected 3 of 3"));
    EXPECT_TRUE(picker.confirmButton()->isEnabled());
    QTest::mouseClick(picker.confirmButton(), Qt::LeftButton);
    // Units without a serial add to the count but not to the records, so two units and one tick
    // give one id.
    EXPECT_EQ(ids(picker.chosen()), QList<qint64>{1});
}

TEST(SerialStockPickerTest, TicksStopAtTheQuantityAndSurviveTheFilter)
{
    SerialStockPicker picker(
        SerialStockSelection(3, {serial(1, QStringLiteral("SN-A1")), serial(2, QStringLiteral("SN-B2")),
                                 serial(3, QStringLiteral("SN-C3"))}),
        QStringLiteral("Switch"), 2, {});
    QAbstractItemModelTester tester(picker.choices(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    picker.show();
    // Stock and serials are both 3, so no unit lacks a serial and the extra row is not created.
    EXPECT_EQ(picker.withoutSerialRow(), nullptr);
    SerialChoiceModel *choices = picker.choices();
    // Row numbers refer to the filtered list. Row 2 is SN-C3 here, while row 0 below is SN-A1
    // because the search " a1", trimmed and matched without regard to case, leaves only that
    // record.
    choices->setData(choices->index(2, 0), Qt::Checked, Qt::CheckStateRole);
    QTest::keyClicks(picker.search(), QStringLiteral(" a1"));
    ASSERT_EQ(choices->rowCount(), 1);
    choices->setData(choices->index(0, 0), Qt::Checked, Qt::CheckStateRole);
    picker.search()->clear();
    ASSERT_EQ(choices->rowCount(), 3);
    // With two of two ticked, the remaining record is locked and setData refuses it as well.
    // Ticked rows stay enabled so that a choice can still be undone.
    EXPECT_FALSE(choices->flags(choices->index(1, 0)) & Qt::ItemIsEnabled);
    EXPECT_FALSE(choices->setData(choices->index(1, 0), Qt::Checked, Qt::CheckStateRole));
    EXPECT_TRUE(choices->flags(choices->index(2, 0)) & Qt::ItemIsEnabled);
    QTest::mouseClick(picker.confirmButton(), Qt::LeftButton);
    EXPECT_EQ(ids(picker.chosen()), (QList<qint64>{1, 3}));
}

TEST(SerialStockPickerTest, PreviousChoiceSeedsAtMostTheQuantityInListOrder)
{
    // The earlier choice names more ids than the quantity allows, and one that does not exist. 99
    // is dropped, and the first two matches in list order win, so 1 and 2 are ticked although 4
    // and 3 came first in the request.
    SerialStockPicker picker(SerialStockSelection(5, {serial(1, QStringLiteral("A")), serial(2, QStringLiteral("B")),
                                                      serial(3, QStringLiteral("C")), serial(4, QStringLiteral("D"))}),
                             QStringLiteral("Disk"), 2, {4, 99, 3, 2, 1});
    EXPECT_EQ(picker.choices()->chosenIds(), (QList<qint64>{1, 2}));
    EXPECT_EQ(picker.summary()->text(), QStringLiteral("Selected 2 of 2"));
    EXPECT_EQ(picker.windowTitle(), QStringLiteral("Select serials • Disk"));
}

// A scanner acts as a keyboard that types a code and presses Return. Return with a full code ticks
// that record and clears the field; Return on an empty field confirms once the quantity is
// reached.
TEST(SerialStockPickerTest, AScannersEnterTicksTheRecordItNamesAndAnEmptyFieldConfirms)
{
    SerialStockPicker picker(
        SerialStockSelection(4, {serial(1, QStringLiteral("SN-A1")), serial(2, QStringLiteral("SN-A12")),
                                 serial(3, QString(), QStringLiteral("8901234")), serial(4, QStringLiteral("SN-D4"))}),
        QStringLiteral("Switch"), 3, {});
    picker.show();
    picker.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&picker));
    picker.search()->setFocus();
    struct Scan {
        QString code;
        QList<qint64> ticked; // after the scan
        QString left;         // what stays in the field
    };
    // The cases build on each other, as ticks carry over from one scan to the next. SN-A1 is also
    // the start of SN-A12, so the first scan shows that a whole match decides and not a prefix.
    for (const Scan &scan :
         {Scan{QStringLiteral("SN-A1"), {1}, QString()},
          // A part of a code only filters, as typing does.
          Scan{QStringLiteral("SN-A"), {1}, QStringLiteral("SN-A")},
          Scan{QStringLiteral(" sn-a12 "), {1, 2}, QString()},
          // A second scan of a ticked record keeps it.
          Scan{QStringLiteral("SN-A1"), {1, 2}, QString()}, Scan{QStringLiteral("8901234"), {1, 2, 3}, QString()},
          // The quantity is full: a further record is not ticked.
          Scan{QStringLiteral("SN-D4"), {1, 2, 3}, QString()}}) {
        // Needed after the partial code, which stays in the field and would otherwise run into the
        // next scan.
        picker.search()->clear();
        QTest::keyClicks(picker.search(), scan.code);
        QTest::keyClick(picker.search(), Qt::Key_Return);
        // Return must not also press a dialog button, or a scan would close the picker.
        EXPECT_TRUE(picker.isVisible()) << scan.code.toStdString();
        EXPECT_EQ(picker.choices()->chosenIds(), scan.ticked) << scan.code.toStdString();
        EXPECT_EQ(picker.search()->text(), scan.left) << scan.code.toStdString();
    }
    EXPECT_EQ(picker.summary()->text(), QStringLiteral("Selected 3 of 3"));
    // The last scan left the field empty and the quantity is full, so this Return confirms.
    QTest::keyClick(picker.search(), Qt::Key_Return);
    EXPECT_FALSE(picker.isVisible());
    EXPECT_EQ(ids(picker.chosen()), (QList<qint64>{1, 2, 3}));
}

} // namespace
} // namespace erp
