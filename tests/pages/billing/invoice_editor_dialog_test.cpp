#include "bill_pages_fixture.h"

#include "pages/billing/invoice_editor_dialog.h"

#include <QComboBox>
#include <QScrollArea>
#include <QToolButton>

#include <string_view>

namespace erp::test {
namespace {

class InvoiceEditorDialogTest : public BillPagesFixture {
protected:
    // A bill with one labour line, the details page over it and the editor
    // open, as after the password step.
    InvoiceEditorDialog *openEditor(const char *type)
    {
        billId = addBill(
            {.number = std::string_view(type) == "GST" ? "GST-00001" : "BILL-00001", .type = type, .total = 500.0});
        openDetails(billId);
        editor = new InvoiceEditorDialog(*session, *db, *details, details);
        editor->setAttribute(Qt::WA_DeleteOnClose);
        editor->show();
        return editor;
    }
    qint64 stockOf(qint64 product)
    {
        return count(QStringLiteral("SELECT stock FROM products WHERE id = ?"), {product});
    }
    // Scrolls the control into view first, as the user would.
    void clickInEditor(QAbstractButton *button)
    {
        ASSERT_NE(button, nullptr);
        if (auto *scroll = editor->findChild<QScrollArea *>())
            scroll->ensureWidgetVisible(button);
        QCoreApplication::processEvents();
        QTest::mouseClick(button, Qt::LeftButton);
    }
    qint64 firstLine() const { return editor->labourLineIds().value(0); }
    QString editorSnack() const { return snackOn(editor); }

    qint64 billId = 0;
    InvoiceEditorDialog *editor = nullptr;
};

TEST_F(InvoiceEditorDialogTest, TheEditorOpensOnlyAfterThePassword)
{
    billId = addBill({.number = "GST-00001"});
    openDetails(billId);
    onDialog<QDialog>([](QDialog *dialog) {
        QTest::keyClicks(passwordField(dialog), QStringLiteral("admin-pass"));
        press(dialog, QStringLiteral("UNLOCK EDIT"));
    });
    QTest::mouseClick(details->button(QStringLiteral("EDIT INVOICE")), Qt::LeftButton);
    ASSERT_NE(details->editor(), nullptr);
    EXPECT_EQ(details->editor()->windowTitle(), QStringLiteral("Edit Invoice GST-00001"));
    details->editor()->close();
}

TEST_F(InvoiceEditorDialogTest, QuantitiesThatAreNotWholeNumbersAreRefusedByTheStore)
{
    openEditor("GST");
    const qint64 line = firstLine();
    for (const char *typed : {"1.5", ""}) {
        SCOPED_TRACE(typed);
        typeInto(editor->lineField(line, QStringLiteral("qty-")), QString::fromUtf8(typed));
        clickInEditor(editor->lineAction(line, QStringLiteral("Save this line")));
        EXPECT_TRUE(editorSnack().startsWith(QStringLiteral("Could not save invoice: ")));
        EXPECT_TRUE(editorSnack().endsWith(QStringLiteral("Enter a valid item, quantity, rate and GST percentage.")))
            << editorSnack().toStdString();
        EXPECT_FALSE(editor->isBusy());
        EXPECT_EQ(editor->lineField(line, QStringLiteral("qty-"))->text(), QString::fromUtf8(typed));
    }
    EXPECT_DOUBLE_EQ(db->scalar(QStringLiteral("SELECT quantity FROM bill_items WHERE id = ?"), {line}).toDouble(),
                     1.0);
}

TEST_F(InvoiceEditorDialogTest, PlainBillsHaveNoGstFieldsAndSaveGstZero)
{
    openEditor("NON_GST");
    const qint64 line = firstLine();
    EXPECT_EQ(editor->lineField(line, QStringLiteral("gst-")), nullptr);
    EXPECT_FALSE(editor->partField(QStringLiteral("GST %"))->isVisible());
    EXPECT_FALSE(editor->labourField(QStringLiteral("GST %"))->isVisible());
    typeInto(editor->lineField(line, QStringLiteral("rate-")), QStringLiteral("650"));
    clickInEditor(editor->lineAction(line, QStringLiteral("Save this line")));
    EXPECT_EQ(editorSnack(), QStringLiteral("Invoice line saved."));
    EXPECT_DOUBLE_EQ(
        db->scalar(QStringLiteral("SELECT gst_percentage FROM bill_items WHERE id = ?"), {line}).toDouble(), 0.0);
    EXPECT_TRUE(editor->summaryTexts().contains(QStringLiteral("Grand Total: ₹650.00")));
    EXPECT_DOUBLE_EQ(details->bill().value(QStringLiteral("grand_total")).toDouble(), 650.0);
}

TEST_F(InvoiceEditorDialogTest, AddPartWithoutAProductMakesNoChange)
{
    openEditor("GST");
    const auto edits = [this] {
        return db->tableExists(QStringLiteral("invoice_edit_history"))
                   ? count(QStringLiteral("SELECT COUNT(*) FROM invoice_edit_history"))
                   : 0;
    };
    const qint64 before = edits();
    clickInEditor(editor->actionButton(QStringLiteral("ADD PART")));
    EXPECT_TRUE(editorSnack().startsWith(QStringLiteral("Could not save invoice: "))) << editorSnack().toStdString();
    EXPECT_TRUE(editorSnack().endsWith(QStringLiteral("Select a product."))) << editorSnack().toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM bill_items WHERE bill_id = ?"), {billId}), 1);
    EXPECT_EQ(edits(), before);
}

TEST_F(InvoiceEditorDialogTest, TypedLinesSurviveOtherChangesAndStockFollowsParts)
{
    const qint64 camera = addProduct(QStringLiteral("Dome Camera"), 5, 1200.0, 18.0);
    openEditor("GST");
    const qint64 line = firstLine();
    typeInto(editor->lineField(line, QStringLiteral("name-")), QStringLiteral("Wiring and conduit"));

    typeInto(editor->productSearch(), QStringLiteral("dome"));
    const int index = editor->productChoice()->findData(camera);
    ASSERT_GE(index, 0);
    EXPECT_EQ(editor->productChoice()->itemText(index), QStringLiteral("Dome Camera  •  Stock 5"));
    editor->productChoice()->setCurrentIndex(index);
    Q_EMIT editor->productChoice()->activated(index);
    EXPECT_EQ(editor->partField(QStringLiteral("Rate"))->text(), QStringLiteral("1200"));
    EXPECT_EQ(editor->partField(QStringLiteral("HSN"))->text(), QStringLiteral("8525"));
    EXPECT_EQ(editor->partField(QStringLiteral("GST %"))->text(), QStringLiteral("18"));
    typeInto(editor->partField(QStringLiteral("Qty")), QStringLiteral("2"));
    clickInEditor(editor->actionButton(QStringLiteral("ADD PART")));
    EXPECT_EQ(editorSnack(), QStringLiteral("Spare part added."));

    EXPECT_EQ(editor->productLineIds().size(), 1);
    EXPECT_EQ(editor->productChoice()->itemText(editor->productChoice()->findData(camera)),
              QStringLiteral("Dome Camera  •  Stock 3"));
    EXPECT_EQ(stockOf(camera), 3);
    // The line typed before the add keeps its text; the add fields keep theirs.
    EXPECT_EQ(editor->lineField(line, QStringLiteral("name-"))->text(), QStringLiteral("Wiring and conduit"));
    EXPECT_EQ(editor->partField(QStringLiteral("Qty"))->text(), QStringLiteral("2"));
    const qint64 added = editor->productLineIds().first();
    EXPECT_EQ(editor->lineField(added, QStringLiteral("name-"))->text(), QStringLiteral("Dome Camera"));
}

TEST_F(InvoiceEditorDialogTest, AStoredDateOutsideTheAllowedYearsOpensThePickerAtTheNearestDay)
{
    openEditor("GST");
    const QList<std::pair<QDate, QDate>> cases = {{QDate(2019, 5, 1), QDate(2020, 1, 1)},
                                                  {QDate(2150, 1, 1), QDate(2100, 1, 1)},
                                                  {QDate(2026, 4, 10), QDate(2026, 4, 10)}};
    for (const auto &[stored, opens] : cases) {
        SCOPED_TRACE(stored.toString(Qt::ISODate).toStdString());
        editor->setInvoiceDate(stored.startOfDay());
        EXPECT_EQ(editor->pickerStartDate(), opens);
    }
    editor->setInvoiceDate(QDate(2019, 5, 1).startOfDay());
    clickInEditor(editor->actionButton(QStringLiteral("SAVE DATE")));
    EXPECT_TRUE(editorSnack().endsWith(QStringLiteral("Select a valid invoice date."))) << editorSnack().toStdString();
    editor->setInvoiceDate(QDate(2026, 5, 2).startOfDay());
    clickInEditor(editor->actionButton(QStringLiteral("SAVE DATE")));
    EXPECT_EQ(editorSnack(), QStringLiteral("Invoice date saved."));
    EXPECT_TRUE(billRow(billId).value(QStringLiteral("bill_date")).toString().startsWith(QStringLiteral("2026-05-02")));
}

} // namespace
} // namespace erp::test
