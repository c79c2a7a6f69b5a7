/*
 * Drives the form for entering a sales or purchase return inside a page stack. Most cases build it
 * from a stored bill and post its input through the real store; the others hand it a made-up line
 * and a callback that does nothing, to look at previews and checks alone. Typing changes the
 * quantities, the preview follows them, and a save sends the input to the callback. A callback
 * that returns closes the form with a result, and one that throws leaves it open for another try.
 */
#include "database/returns/return_fixture.h"

#include "pages/returns/return_entry_page.h"
#include "support/find_child.h"
#include "widgets/page_stack.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <memory>

namespace erp::test {
namespace {

class ReturnEntryPageTest : public ReturnsDatabaseTest {
protected:
    void SetUp() override
    {
        ReturnsDatabaseTest::SetUp();
        stack = std::make_unique<PageStack>();
        // The plain widget is the bottom page, so closing the form has a page to go back to.
        stack->push(new QWidget);
        stack->resize(900, 700);
        stack->show();
    }
    void TearDown() override
    {
        // The stack goes first, since the form's callback posts through the database that the base
        // class holds.
        stack.reset();
        ReturnsDatabaseTest::TearDown();
    }

    // The form over the bill's return source, posting as the return list does.
    ReturnEntryPage *open(qint64 billId, std::function<void()> afterPost = {}, ReturnKind kind = ReturnKind::sale)
    {
        // The source is read anew on each open, so a second form for the same bill already knows
        // what the first one returned.
        const QVariantMap source = ReturnStore::source(*db, kind, billId);
        QList<QVariantMap> items;
        for (const QVariant &item : source.value(QStringLiteral("items")).toList())
            items << item.toMap();
        page = new ReturnEntryPage(kind, QStringLiteral("GST-1"), items,
                                   source.value(QStringLiteral("outstanding_paise")).toLongLong(),
                                   source.value(QStringLiteral("refundable_paise")).toLongLong(),
                                   [this, billId, afterPost, kind](const ReturnEntryInput &input) {
                                       // request() supplies the rest of the post; what the form
                                       // decides is copied over it. Without its own key a retry
                                       // would not be recognised as the same return.
                                       ReturnPostRequest post = request(billId, input.lines, input.settlement, kind);
                                       post.requestKey = input.requestKey;
                                       post.date = input.returnDate;
                                       post.reason = input.reason;
                                       post.paymentMode = input.paymentMode;
                                       post.reference = input.reference;
                                       // Noted before the post, so an attempt that fails is
                                       // counted as well.
                                       keys << input.requestKey;
                                       // afterPost runs once the store has returned, so an
                                       // exception from it stands for a lost answer and not for a
                                       // failed post.
                                       ReturnStore::post(*db, post);
                                       if (afterPost)
                                           afterPost();
                                   });
        // The result is kept in closedWith, which a later open() does not reset; after a second
        // form, check the top of the stack instead.
        stack->push(page, [this](const std::optional<QVariant> &result) { closedWith = result; });
        return page;
    }
    // value() gives 0 for an index with no line instead of asserting.
    qint64 lineId(int index) const { return firstBill.lineIds.value(index); }
    void type(QLineEdit *field, const QString &text)
    {
        // Real key events replace the text, so the field reacts as it does to a user, character by
        // character.
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
    }

    std::unique_ptr<PageStack> stack;
    ReturnEntryPage *page = nullptr;
    Bill firstBill;
    QStringList keys;
    std::optional<QVariant> closedWith;
};

TEST_F(ReturnEntryPageTest, PartialReturnsOfALineAddUpToItsTotal)
{
    const qint64 customer = addCustomer(QStringLiteral("Ravi Kumar"), QStringLiteral("9876543210"));
    const qint64 product = addProduct(QStringLiteral("Camera"), 10);
    // Three units share a total of 100.00 (84.75 + 7.63 + 7.62), which does not divide evenly into
    // paise.
    firstBill = addSaleBill(customer, 100.0, 0.0, {{product, 3, 100.0, 84.75, 7.63, 7.62}});
    open(firstBill.id);
    type(page->quantityField(lineId(0)), QStringLiteral("1"));
    // A third of 100.00 is rounded to 33.33. The two units left must then come to 66.67, not twice
    // 33.33, so that both returns add up to the line's total.
    EXPECT_EQ(page->previewTexts().value(0), QStringLiteral("Return total: ₹33.33"));
    type(page->reasonField(), QStringLiteral("Damaged"));
    QTest::mouseClick(page->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(closedWith.has_value());
    EXPECT_TRUE(closedWith->toBool());

    open(firstBill.id);
    type(page->quantityField(lineId(0)), QStringLiteral("2"));
    EXPECT_EQ(page->previewTexts().value(0), QStringLiteral("Return total: ₹66.67"));
    // One of three units is already returned, so 3 is above the 2 left: the preview falls to zero,
    // and the save is refused with the form still open.
    type(page->quantityField(lineId(0)), QStringLiteral("3"));
    EXPECT_EQ(page->previewTexts().value(0), QStringLiteral("Return total: ₹0.00"));
    type(page->reasonField(), QStringLiteral("Damaged"));
    QTest::mouseClick(page->saveButton(), Qt::LeftButton);
    EXPECT_EQ(page->fieldError(lineId(0)), QStringLiteral("Enter 0 to 2"));
    EXPECT_EQ(stack->top(), page);
}

// A purchase return kept as credit takes the number of the supplier's credit
// note, which the GSTR-2B statement lists it under.
TEST_F(ReturnEntryPageTest, APurchaseReturnKeepsTheSuppliersCreditNoteNumber)
{
    const qint64 supplier = addSupplier(QStringLiteral("Kovai Traders"));
    const qint64 product = addProduct(QStringLiteral("Camera"), 10);
    firstBill = addPurchaseBill(supplier, 118.0, 0.0, {{product, 1, 118.0, 100.0, 9.0, 9.0}});
    open(firstBill.id, {}, ReturnKind::purchase);
    type(page->quantityField(lineId(0)), QStringLiteral("1"));
    type(page->reasonField(), QStringLiteral("Damaged"));
    // The field is looked up by object name and is visible with the settlement left as it opens,
    // with no refund chosen.
    auto *note = test::child<QLineEdit>(page, "return-supplier-note");
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isVisibleTo(page));
    type(note, QStringLiteral("CN-9"));
    QTest::mouseClick(page->saveButton(), Qt::LeftButton);
    ASSERT_EQ(count("document_returns"), 1);
    // The typed number ends up in the return's reference column.
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT reference FROM document_returns")).toString(), QStringLiteral("CN-9"));
}

TEST_F(ReturnEntryPageTest, TheSettlementPreviewSplitsTheReturn)
{
    // The line is worth 800.00, against 50000 paise due and 20000 paise refundable, so all three
    // parts of the split can differ from zero.
    const QVariantMap line{{QStringLiteral("id"), 7},
                           {QStringLiteral("product_name"), QStringLiteral("Recorder")},
                           {QStringLiteral("quantity"), 1},
                           {QStringLiteral("returned_quantity"), 0},
                           {QStringLiteral("total"), 800.0}};
    page = new ReturnEntryPage(ReturnKind::sale, QStringLiteral("GST-9"), {line}, 50000, 20000,
                               [](const ReturnEntryInput &) {});
    stack->push(page);
    type(page->quantityField(7), QStringLiteral("1"));
    // The due takes the first 500.00 of the 800.00, and the remaining 300.00 becomes credit while
    // no refund is chosen.
    EXPECT_EQ(page->previewTexts(),
              QStringList({QStringLiteral("Return total: ₹800.00"), QStringLiteral("Bill due reduction: ₹500.00"),
                           QStringLiteral("Credit: ₹300.00"), QStringLiteral("Refund paid: ₹0.00")}));
    EXPECT_FALSE(page->refundModeField()->isVisibleTo(page));
    // The click lands near the left edge, where the radio indicator is; the centre of a wide radio
    // button can lie outside the area that reacts.
    QTest::mouseClick(page->refundChoice(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(page->refundModeField()->isVisibleTo(page));
    // The refund stops at the refundable 200.00, so 100.00 of the 300.00 stays as credit.
    EXPECT_EQ(page->previewTexts(),
              QStringList({QStringLiteral("Return total: ₹800.00"), QStringLiteral("Bill due reduction: ₹500.00"),
                           QStringLiteral("Credit: ₹100.00"), QStringLiteral("Refund paid: ₹200.00")}));
    // Nothing to return: a reason alone is not enough.
    type(page->quantityField(7), QStringLiteral("0"));
    type(page->reasonField(), QStringLiteral("Wrong model"));
    page->save();
    EXPECT_EQ(page->errorText(), QStringLiteral("Enter at least one return quantity"));
    // Spaces alone count as no reason. The quantity is still 0, yet the reason has its own error.
    type(page->reasonField(), QStringLiteral("  "));
    page->save();
    EXPECT_EQ(page->reasonError(), QStringLiteral("Enter a reason"));
}

TEST_F(ReturnEntryPageTest, ARetryAfterAFailureSendsTheSameKeyAndPostsOnce)
{
    const qint64 customer = addCustomer(QStringLiteral("Ravi Kumar"), QStringLiteral("9876543210"));
    const qint64 product = addProduct(QStringLiteral("Camera"), 10);
    firstBill = addSaleBill(customer, 200.0, 0.0, {{product, 2, 200.0, 169.49, 15.26, 15.25}});
    int calls = 0;
    // The first post lands, but its answer is lost on the way back.
    open(firstBill.id, [&calls] {
        // Throws on the first call alone, after the return has been stored.
        if (++calls == 1)
            throw StateError(QStringLiteral("Connection lost"));
    });
    type(page->quantityField(lineId(0)), QStringLiteral("1"));
    type(page->reasonField(), QStringLiteral("Damaged"));
    QTest::mouseClick(page->saveButton(), Qt::LeftButton);
    EXPECT_EQ(page->errorText(), QStringLiteral("Connection lost"));
    // The failed save must release the form and keep what was entered, or the user could not
    // simply click again.
    EXPECT_FALSE(page->isSaving());
    EXPECT_EQ(page->quantityField(lineId(0))->text(), QStringLiteral("1"));
    QTest::mouseClick(page->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(closedWith.has_value());
    ASSERT_EQ(keys.size(), 2);
    // Both attempts reached the store under one key, and the single row below shows that the
    // second did not post another return.
    EXPECT_EQ(keys.at(0), keys.at(1));
    EXPECT_EQ(keys.at(0).size(), 48);
    EXPECT_EQ(count("document_returns"), 1);
}

TEST_F(ReturnEntryPageTest, SerialLinesTakeTheirQuantityFromTheChosenSerials)
{
    // One unit has a serial number and the other just a barcode, so both kinds of row go through
    // the form.
    const QVariantList serials{
        QVariantMap{{QStringLiteral("id"), 11}, {QStringLiteral("serial_number"), QStringLiteral("SN-11")}},
        QVariantMap{{QStringLiteral("id"), 12}, {QStringLiteral("barcode"), QStringLiteral("BC-12")}}};
    const QVariantMap line{{QStringLiteral("id"), 3},         {QStringLiteral("product_name"), QStringLiteral("DVR")},
                           {QStringLiteral("quantity"), 2},   {QStringLiteral("returned_quantity"), 0},
                           {QStringLiteral("total"), 5000.0}, {QStringLiteral("eligible_serials"), serials}};
    page = new ReturnEntryPage(ReturnKind::purchase, QStringLiteral("PUR-1"), {line}, 0, 0,
                               [](const ReturnEntryInput &) {});
    stack->push(page);
    // With serials to choose from, the quantity is derived from the choice and cannot be typed.
    EXPECT_FALSE(page->quantityField(3)->isEnabled());
    EXPECT_EQ(page->serialButton(3)->text(), QStringLiteral("Select serials (0)"));
    // The ids come in a different order from the list; two chosen serials make a quantity of 2.
    page->setChosenSerials(3, {12, 11});
    EXPECT_EQ(page->quantityField(3)->text(), QStringLiteral("2"));
    EXPECT_EQ(page->serialButton(3)->text(), QStringLiteral("Select serials (2)"));
    // A purchase return words the fourth preview line as money received, where a sales return says
    // paid.
    EXPECT_EQ(page->previewTexts().value(3), QStringLiteral("Refund received: ₹0.00"));
    // Clearing the choice writes 0 and does not leave the field blank.
    page->setChosenSerials(3, {});
    EXPECT_EQ(page->quantityField(3)->text(), QStringLiteral("0"));
}

} // namespace
} // namespace erp::test
