/*
 * Checks that the customer's GSTIN decides which tax heads a quotation takes, and that the bill
 * made from that quotation takes the same ones. The parameterised test fills in the entry form,
 * saves, reads the stored row, converts it through the preview into a billing page and reads the
 * stored bill. The shop is registered in Tamil Nadu, so a GSTIN starting with 33 or an empty one
 * splits the tax in two, and one starting with 29 puts it all under IGST. A second suite on the
 * same fixture follows the GST choice box as the user and the GSTIN change it in turn.
 */
#include "quotation_fixture.h"

#include "support/event_wait.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

namespace erp::test {
namespace {

// One customer and what the form, the quotation row and the bill row must show for them. The two
// GST type columns hold the same text on both documents, so one expected value serves both.
struct QuotationHeadsCase {
    const char *name;
    const char *gstin;
    const char *gstType;
    const char *heads;
    const char *place;
    // For two cameras at Rs. 1180: Rs. 360.00 of tax.
    double cgst;
    double igst;
};

// A Salem shop (GSTIN 33...) quoting two cameras at Rs. 1180 including 18%.
class QuotationTaxHeadsTest : public QuotationFixture, public ::testing::WithParamInterface<QuotationHeadsCase> {
protected:
    // The base set-up comes first, since the shop and the product are stored through what it
    // prepares. Both must be there before a test opens the entry form.
    void SetUp() override
    {
        QuotationFixture::SetUp();
        saveSalemShopWithGstin(QStringLiteral("33ABCDE1234F1Z5"));
        camera = addProduct(QStringLiteral("Dome Camera"), 5, 1180, 18);
    }
    qint64 camera = 0;
};

// The quotation takes the heads of the place of supply as the customer is
// typed, is saved with them, and the bill it converts into carries them too.
TEST_P(QuotationTaxHeadsTest, TheQuotationAndTheBillItBecomesCarryTheHeadsOfThePlaceOfSupply)
{
    const QuotationHeadsCase &c = GetParam();
    QuotationPage *form = openEntry();
    typeCustomer(form, QStringLiteral("Kaveri Traders"), QStringLiteral("9845012345"));
    typeInto(test::child<CustomerEntryFields>(form, "customer-fields")->gstField(), QString::fromLatin1(c.gstin));
    // Picked twice to make a quantity of two: 2 x 1180 = 2360 including 18%, so 2360 / 1.18 = 2000
    // is taxable and 360 is tax, either 180 + 180 or 360 under IGST.
    pick(form, camera);
    pick(form, camera);

    EXPECT_EQ(test::child<QComboBox>(form, "gst-type")->currentData().toString(), QString::fromLatin1(c.gstType));
    EXPECT_EQ(test::child<QLabel>(form, "tax-heads")->text(), QString::fromLatin1(c.heads));
    EXPECT_EQ(test::child<QLabel>(form, "place-of-supply")->text(), QString::fromLatin1(c.place));
    QTest::mouseClick(test::child<QPushButton>(form, "save-quotation"), Qt::LeftButton);
    ASSERT_EQ(stack->top(), quotationPreview);
    const Row quotation = db->rawQuery(QStringLiteral("SELECT * FROM quotations")).value(0);
    EXPECT_EQ(quotation.value(QStringLiteral("gst_type")).toString(), QString::fromLatin1(c.gstType));
    // Half a paisa of tolerance: it absorbs floating-point noise but still catches an amount that
    // is one paisa out.
    EXPECT_NEAR(quotation.value(QStringLiteral("cgst")).toDouble(), c.cgst, 0.005);
    EXPECT_NEAR(quotation.value(QStringLiteral("igst")).toDouble(), c.igst, 0.005);

    // Converted as the preview converts it, into New Bill, and saved there.
    BillingPage *billing = nullptr;
    // The factories must be set before the click that converts, because the click is what calls
    // them. The outer one writes to the local variable `billing` by reference, so it may run only
    // while this test body does.
    quotationPreview->opener()->setBillingFactory([&](const BillingPageInputs &inputs) {
        billing = new BillingPage(*session, *db, stack, inputs);
        billing->setPreviewFactory(
            [this](const QVariantMap &bill, const QList<QVariantMap> &items, const QString &branch) {
                preview = new BillPreviewPage(*session, *db, bill, items, branch, printer, files);
                return preview;
            });
        return billing;
    });
    click(quotationPreview, QStringLiteral("SALES INVOICE"));
    ASSERT_NE(billing, nullptr);
    ASSERT_EQ(stack->top(), billing);
    EXPECT_EQ(test::child<QLabel>(billing, "tax-heads")->text(), QString::fromLatin1(c.heads));
    QTest::mouseClick(test::child<QPushButton>(billing, "save-bill"), Qt::LeftButton);
    // The row is waited for rather than read at once, so the test does not depend on the save
    // ending within the click.
    ASSERT_TRUE(eventually([this] { return db->scalar(QStringLiteral("SELECT COUNT(*) FROM bills")).toInt() == 1; }));
    const Row bill = db->rawQuery(QStringLiteral("SELECT * FROM bills")).value(0);
    EXPECT_EQ(bill.value(QStringLiteral("gst_type")).toString(), QString::fromLatin1(c.gstType));
    EXPECT_NEAR(bill.value(QStringLiteral("cgst")).toDouble(), c.cgst, 0.005);
    EXPECT_NEAR(bill.value(QStringLiteral("igst")).toDouble(), c.igst, 0.005);
    // The lines must add up to the head on the bill itself: 360 for the Karnataka buyer and 0 for
    // the other two.
    EXPECT_NEAR(db->scalar(QStringLiteral("SELECT SUM(igst) FROM bill_items")).toDouble(), c.igst, 0.005);
}

// An empty GSTIN gives no state to read, and the expected place is then the shop's own, Tamil
// Nadu, with the same split as a registered Salem buyer.
const QuotationHeadsCase kQuotationHeadsCases[] = {
    {"SalemBuyer", "33AAACM1111K1Z2", "CGST + SGST", "CGST 9% + SGST 9%", "Place of supply: Tamil Nadu (33)", 180, 0},
    {"BengaluruBuyer", "29AABCK5678D1ZB", "IGST", "IGST 18%", "Place of supply: Karnataka (29)", 0, 360},
    {"Unregistered", "", "CGST + SGST", "CGST 9% + SGST 9%", "Place of supply: Tamil Nadu (33)", 180, 0},
};

INSTANTIATE_TEST_SUITE_P(Customers, QuotationTaxHeadsTest, ::testing::ValuesIn(kQuotationHeadsCases),
                         [](const ::testing::TestParamInfo<QuotationHeadsCase> &param) {
                             // The name becomes the end of the test's name, so it must be unique
                             // in the table and hold only letters, digits or underscores.
                             return std::string(param.param.name);
                         });

using QuotationGstChoiceTest = QuotationTaxHeadsTest;

// The GST choice moves with the place of supply when that changes; a choice
// the user makes stays while the place does, and "WITHOUT GST" always stays.
TEST_F(QuotationGstChoiceTest, TheUsersChoiceStaysWhileThePlaceOfSupplyDoes)
{
    // This is a plain TEST_F on a parameterised fixture, so no parameter is set and GetParam()
    // must not be called here.
    QuotationPage *form = openEntry();
    auto *choice = test::child<QComboBox>(form, "gst-type");
    QLineEdit *gstin = test::child<CustomerEntryFields>(form, "customer-fields")->gstField();
    typeCustomer(form, QStringLiteral("Kaveri Traders"), QStringLiteral("9845012345"));
    typeInto(gstin, QStringLiteral("29AABCK5678D1ZB"));
    EXPECT_EQ(choice->currentData().toString(), QStringLiteral("IGST"));

    choice->setFocus();
    // The keys depend on the order of the list: Up from IGST reaches CGST + SGST, and Down from
    // IGST, used further on, reaches WITHOUT TAX.
    QTest::keyClick(choice, Qt::Key_Up);
    EXPECT_EQ(choice->currentData().toString(), QStringLiteral("CGST + SGST"));
    pick(form, camera);
    // A product, a discount and another customer name all change the quotation but not the place
    // of supply, so the user's choice has to outlast them.
    typeInto(test::child<QLineEdit>(form, "discount"), QStringLiteral("10"));
    typeCustomer(form, QStringLiteral("Kaveri Traders Bengaluru"), QStringLiteral("9845012345"));
    EXPECT_EQ(choice->currentData().toString(), QStringLiteral("CGST + SGST"));
    EXPECT_EQ(test::child<QLabel>(form, "tax-heads")->text(), QStringLiteral("CGST 9% + SGST 9%"));

    // A Tamil Nadu GSTIN is another place; Karnataka again moves it back.
    typeInto(gstin, QStringLiteral("33AAACM1111K1Z2"));
    EXPECT_EQ(choice->currentData().toString(), QStringLiteral("CGST + SGST"));
    typeInto(gstin, QStringLiteral("29AABCK5678D1ZB"));
    EXPECT_EQ(choice->currentData().toString(), QStringLiteral("IGST"));

    choice->setFocus();
    QTest::keyClick(choice, Qt::Key_Down);
    EXPECT_EQ(choice->currentData().toString(), QStringLiteral("WITHOUT TAX"));
    // The same move to Tamil Nadu that changed the choice before must leave it alone now, and with
    // no tax there are no heads to show.
    typeInto(gstin, QStringLiteral("33AAACM1111K1Z2"));
    EXPECT_EQ(choice->currentData().toString(), QStringLiteral("WITHOUT TAX"));
    EXPECT_FALSE(test::child<QLabel>(form, "tax-heads")->isVisible());
}

} // namespace
} // namespace erp::test
