/*
 * Checks how the customer's GSTIN decides between CGST with SGST and IGST on a service invoice.
 * The parameterized test opens a repair card for a buyer in the shop's state, in another state or
 * without a GSTIN, saves it and compares the bill and its items with the expected tax. The second
 * test changes the selector by hand and then types GSTINs, to see which of the two has the last
 * word.
 */
#include "service_invoice_fixture.h"

#include "support/event_wait.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace erp::test {
namespace {

struct ServiceHeadsCase {
    const char *name;
    const char *gstin;
    const char *gstType;
    // For a repair of Rs. 1180 including 18% GST.
    double cgst;
    // 1180 / 1.18 leaves 1000 before tax, so the tax is 180: either all of it as IGST, or 90 as
    // CGST with an equal SGST that is not listed here.
    double igst;
};

// A Salem shop (GSTIN 33...) invoicing a completed job card for Ravi, whose
// GSTIN is the case's.
class ServiceInvoiceTaxHeadsTest : public ServiceInvoiceFixture,
                                   public ::testing::WithParamInterface<ServiceHeadsCase> {
protected:
    void SetUp() override
    {
        // The base set-up comes first because saving the shop needs the fixture to be ready. The
        // leading 33 is the state code that the buyers' numbers are measured against.
        ServiceInvoiceFixture::SetUp();
        saveSalemShopWithGstin(QStringLiteral("33ABCDE1234F1Z5"));
    }
    qint64 repairCard(const QString &gstin)
    {
        // The customer's GSTIN is stored before the card is made and the page opened, since the
        // page fills its field and first GST Type on opening.
        db->transaction([&](Transaction &txn) {
            txn.update(QStringLiteral("customers"), {{QStringLiteral("gst"), gstin}}, QStringLiteral("id = ?"),
                       {customer});
        });
        const qint64 card = newCard();
        addLabour(card, QStringLiteral("Repair"), 1, 1180.0);
        complete(card);
        return card;
    }
    QComboBox *gstType() { return test::child<QComboBox>(invoice, "gst-type"); }
};

// The GST Type starts at the heads the customer's GSTIN gives, and the
// saved bill carries them.
TEST_P(ServiceInvoiceTaxHeadsTest, TheGstTypeStartsFromThePlaceOfSupplyAndTheBillCarriesIt)
{
    const ServiceHeadsCase &c = GetParam();
    open(cardRow(repairCard(QString::fromLatin1(c.gstin))));
    EXPECT_EQ(test::child<QLineEdit>(invoice, "gstin")->text(), QString::fromLatin1(c.gstin));
    EXPECT_EQ(gstType()->currentData().toString(), QString::fromLatin1(c.gstType));

    onSavedDialog(
        [this](ServiceInvoiceSavedDialog *) { QTest::mouseClick(window.get(), Qt::LeftButton, {}, QPoint(5, 5)); });
    QTest::mouseClick(test::child<QPushButton>(invoice, "save-invoice"), Qt::LeftButton);
    ASSERT_TRUE(eventually([this] { return results == 1; }));
    const Row bill = db->rawQuery(QStringLiteral("SELECT * FROM bills")).value(0);
    EXPECT_EQ(bill.value(QStringLiteral("gst_type")).toString(), QString::fromLatin1(c.gstType));
    EXPECT_NEAR(bill.value(QStringLiteral("cgst")).toDouble(), c.cgst, 0.005);
    EXPECT_NEAR(bill.value(QStringLiteral("igst")).toDouble(), c.igst, 0.005);
    // The item rows must add up to the same tax as the bill, within half a paisa.
    EXPECT_NEAR(db->scalar(QStringLiteral("SELECT SUM(igst) FROM bill_items")).toDouble(), c.igst, 0.005);
    EXPECT_NEAR(db->scalar(QStringLiteral("SELECT SUM(cgst) FROM bill_items")).toDouble(), c.cgst, 0.005);
}

// A buyer without a GSTIN is taxed like one from the shop's own state.
const ServiceHeadsCase kServiceHeadsCases[] = {
    {"SalemBuyer", "33AAACM1111K1Z2", "CGST + SGST", 90, 0},
    {"BengaluruBuyer", "29AABCK5678D1ZB", "IGST", 0, 180},
    {"Unregistered", "", "CGST + SGST", 90, 0},
};

INSTANTIATE_TEST_SUITE_P(Customers, ServiceInvoiceTaxHeadsTest, ::testing::ValuesIn(kServiceHeadsCases),
                         [](const ::testing::TestParamInfo<ServiceHeadsCase> &param) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so the case names must have no spaces.
                             return std::string(param.param.name);
                         });

using ServiceInvoiceGstTypeTest = ServiceInvoiceTaxHeadsTest;

// The selector may still be changed; a GSTIN typed for another state sets it
// again.
TEST_F(ServiceInvoiceGstTypeTest, TheUserMayStillChooseAndATypedGstinSetsItAgain)
{
    // Runs as a plain TEST_F without a parameter, so GetParam() must not be used here.
    open(cardRow(repairCard(QStringLiteral("29AABCK5678D1ZB"))));
    EXPECT_EQ(gstType()->currentData().toString(), QStringLiteral("IGST"));
    gstType()->setFocus();
    QTest::keyClick(gstType(), Qt::Key_Up);
    EXPECT_EQ(gstType()->currentData().toString(), QStringLiteral("CGST + SGST"));
    EXPECT_TRUE(test::child<QWidget>(invoice, "total-row:CGST")->isVisibleTo(invoice));

    typeInto(test::child<QLineEdit>(invoice, "gstin"), QStringLiteral("33AAACM1111K1Z2"));
    EXPECT_EQ(gstType()->currentData().toString(), QStringLiteral("CGST + SGST"));
    // Typing the 33 number changed nothing, as that type was already chosen. This one must
    // override the choice made by hand.
    typeInto(test::child<QLineEdit>(invoice, "gstin"), QStringLiteral("29AABCK5678D1ZB"));
    EXPECT_EQ(gstType()->currentData().toString(), QStringLiteral("IGST"));
    EXPECT_TRUE(test::child<QWidget>(invoice, "total-row:IGST")->isVisibleTo(invoice));
}

} // namespace
} // namespace erp::test
