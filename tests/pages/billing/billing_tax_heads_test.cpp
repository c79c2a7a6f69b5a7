#include "billing_fixture.h"

#include "database/returns/return_store.h"
#include "database/sales/invoice_edit_store.h"
#include "pages/billing/bill_details_page.h"
#include "support/event_wait.h"
#include "widgets/entry/customer_entry_fields.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace erp::test {
namespace {

const QString kSalemShop = QStringLiteral("33ABCDE1234F1Z5");

// A Salem shop (GSTIN 33...) with a camera at Rs. 1180 including 18% GST.
class BillingTaxHeadsFixture : public BillingFixture {
protected:
    void SetUp() override
    {
        BillingFixture::SetUp();
        saveSalemShopWithGstin(kSalemShop);
        camera = addProduct(QStringLiteral("Dome Camera"), 5, 1180, 18);
    }

    CustomerEntryFields *customerFields() { return test::child<CustomerEntryFields>(page, "customer-fields"); }
    void typeCustomer(const QString &name, const QString &mobile, const QString &gstin)
    {
        typeInto(customerFields()->nameField(), name);
        typeInto(customerFields()->mobileField(), mobile);
        typeInto(customerFields()->gstField(), gstin);
    }
    void pickCamera(qint64 quantity)
    {
        test::child<FastItemEntryRow>(page, "item-table")->select(product(camera));
        ASSERT_TRUE(eventually([this] { return page->items().size() == 1; }));
        for (qint64 i = 1; i < quantity; ++i)
            ASSERT_TRUE(page->addProductDirect(product(camera), 1));
    }
    QString shown(const char *name) { return test::child<QLabel>(page, name)->text(); }
    bool visible(const char *name) { return test::child<QLabel>(page, name)->isVisible(); }

    qint64 camera = 0;
};

struct HeadsCase {
    const char *name;
    const char *gstin;
    const char *heads;
    const char *place;
    const char *gstType;
    // For two cameras: Rs. 360.00 of tax.
    double cgst;
    double igst;
};

class BillingTaxHeadsTest : public BillingTaxHeadsFixture, public ::testing::WithParamInterface<HeadsCase> {};

// New Bill shows the heads as the customer is typed, the saved bill and its
// lines carry them, and a return of one camera takes its heads from the bill.
TEST_P(BillingTaxHeadsTest, NewBillAndItsReturnCarryTheHeadsOfThePlaceOfSupply)
{
    const HeadsCase &c = GetParam();
    open();
    pickCamera(2);
    typeCustomer(QStringLiteral("Kaveri Traders"), QStringLiteral("9845012345"), QString::fromLatin1(c.gstin));

    EXPECT_EQ(shown("tax-heads"), QString::fromLatin1(c.heads));
    EXPECT_EQ(shown("place-of-supply"), QString::fromLatin1(c.place));
    const bool inter = c.igst > 0;
    EXPECT_EQ(visible("IGST"), inter);
    EXPECT_EQ(visible("CGST"), !inter);
    EXPECT_EQ(visible("SGST"), !inter);
    EXPECT_EQ(shown(inter ? "IGST" : "CGST"), BillFigures::shown(inter ? c.igst : c.cgst));
    EXPECT_EQ(shown("GST Total"), BillFigures::shown(360));

    QTest::mouseClick(test::child<QPushButton>(page, "save-bill"), Qt::LeftButton);
    ASSERT_EQ(snack(), QStringLiteral("Bill GST-00001 saved successfully"));
    const Row bill = db->rawQuery(QStringLiteral("SELECT * FROM bills")).value(0);
    EXPECT_EQ(bill.value(QStringLiteral("gst_type")).toString(), QString::fromLatin1(c.gstType));
    EXPECT_NEAR(bill.value(QStringLiteral("cgst")).toDouble(), c.cgst, 0.005);
    EXPECT_NEAR(bill.value(QStringLiteral("sgst")).toDouble(), c.cgst, 0.005);
    EXPECT_NEAR(bill.value(QStringLiteral("igst")).toDouble(), c.igst, 0.005);
    EXPECT_NEAR(bill.value(QStringLiteral("gst_total")).toDouble(), 360, 0.005);
    const Row line = db->rawQuery(QStringLiteral("SELECT * FROM bill_items")).value(0);
    EXPECT_NEAR(line.value(QStringLiteral("cgst")).toDouble(), c.cgst, 0.005);
    EXPECT_NEAR(line.value(QStringLiteral("igst")).toDouble(), c.igst, 0.005);

    // The bill's details show the heads it carries.
    auto *details =
        new BillDetailsPage(*session, *db, bill, db->rawQuery(QStringLiteral("SELECT * FROM bill_items")), false);
    stack->push(details);
    const QStringList texts = details->texts();
    const QString head = QString::fromLatin1(inter ? "IGST" : "CGST");
    EXPECT_EQ(texts.value(texts.indexOf(head) + 1), BillFigures::shown(inter ? c.igst : c.cgst));
    EXPECT_FALSE(texts.contains(QString::fromLatin1(inter ? "CGST" : "IGST")));
    stack->back();

    ReturnPostRequest request;
    request.actor = session->actor();
    request.authorize = [] {};
    request.date = session->now();
    request.lines = {ReturnLineRequest{line.value(QStringLiteral("id")).toLongLong(), 1, {}}};
    request.paymentMode = QStringLiteral("Cash");
    request.reason = QStringLiteral("Wrong model");
    request.requestKey = QStringLiteral("return-key-heads-0000000001");
    request.sourceId = bill.value(QStringLiteral("id")).toLongLong();
    ReturnStore::post(*db, request);
    const Row returned = db->rawQuery(QStringLiteral("SELECT * FROM document_return_lines")).value(0);
    EXPECT_EQ(returned.value(QStringLiteral("cgst_paise")).toLongLong(), qRound64(c.cgst / 2 * 100));
    EXPECT_EQ(returned.value(QStringLiteral("sgst_paise")).toLongLong(), qRound64(c.cgst / 2 * 100));
    EXPECT_EQ(returned.value(QStringLiteral("igst_paise")).toLongLong(), qRound64(c.igst / 2 * 100));
}

const HeadsCase kHeadsCases[] = {
    {"SalemBuyer", "33AAACM1111K1Z2", "CGST 9% + SGST 9%", "Place of supply: Tamil Nadu (33)", "CGST + SGST", 180, 0},
    {"BengaluruBuyer", "29AABCK5678D1ZB", "IGST 18%", "Place of supply: Karnataka (29)", "IGST", 0, 360},
    {"Unregistered", "", "CGST 9% + SGST 9%", "Place of supply: Tamil Nadu (33)", "CGST + SGST", 180, 0},
};

INSTANTIATE_TEST_SUITE_P(Customers, BillingTaxHeadsTest, ::testing::ValuesIn(kHeadsCases),
                         [](const ::testing::TestParamInfo<HeadsCase> &param) {
                             return std::string(param.param.name);
                         });

using BillingPlaceOfSupplyTest = BillingTaxHeadsFixture;

TEST_F(BillingPlaceOfSupplyTest, ChangingTheCustomerGstinRecomputesTheHeads)
{
    open();
    pickCamera(1);
    typeCustomer(QStringLiteral("Kaveri Traders"), QStringLiteral("9845012345"), QStringLiteral("29AABCK5678D1ZB"));
    EXPECT_EQ(shown("tax-heads"), QStringLiteral("IGST 18%"));
    EXPECT_EQ(shown("IGST"), BillFigures::shown(180));
    EXPECT_TRUE(visible("IGST"));

    typeInto(customerFields()->gstField(), QStringLiteral("33AAACM1111K1Z2"));
    EXPECT_EQ(shown("tax-heads"), QStringLiteral("CGST 9% + SGST 9%"));
    EXPECT_EQ(shown("place-of-supply"), QStringLiteral("Place of supply: Tamil Nadu (33)"));
    EXPECT_EQ(shown("CGST"), BillFigures::shown(90));
    EXPECT_FALSE(visible("IGST"));

    // Half a GSTIN is no GSTIN: the sale stays in the shop's state.
    typeInto(customerFields()->gstField(), QStringLiteral("29AABCK"));
    EXPECT_EQ(shown("tax-heads"), QStringLiteral("CGST 9% + SGST 9%"));
}

// A bill stored before the rule keeps its heads; once a line is edited the
// whole bill is taxed again under the heads its place of supply gives.
TEST_F(BillingPlaceOfSupplyTest, AnEditedStoredBillTakesTheHeadsOfItsPlaceOfSupply)
{
    const auto storedBill = [this](const QString &number, const QString &gstin) {
        const qint64 id = insert(*db, QStringLiteral("bills"),
                                 map({{"bill_number", number},
                                      {"bill_type", QStringLiteral("GST")},
                                      {"customer_name", QStringLiteral("Kaveri Traders")},
                                      {"customer_gst", gstin},
                                      {"bill_date", QStringLiteral("2026-05-04T10:00:00.000")},
                                      {"branch", QStringLiteral("Head Office")},
                                      {"subtotal", 1000.0},
                                      {"taxable_amount", 1000.0},
                                      {"cgst", 90.0},
                                      {"sgst", 90.0},
                                      {"gst_total", 180.0},
                                      {"grand_total", 1180.0},
                                      {"balance_amount", 1180.0},
                                      {"payment_status", QStringLiteral("DUE")}}));
        insert(*db, QStringLiteral("bill_items"),
               map({{"bill_id", id},
                    {"product_name", QStringLiteral("Fitting")},
                    {"item_type", QStringLiteral("Service")},
                    {"hsn_code", QStringLiteral("9987")},
                    {"quantity", 1},
                    {"rate", 1180.0},
                    {"taxable_amount", 1000.0},
                    {"gst_percentage", 18.0},
                    {"cgst", 90.0},
                    {"sgst", 90.0},
                    {"total", 1180.0}}));
        return id;
    };
    const qint64 edited = storedBill(QStringLiteral("GST-00001"), QStringLiteral("29AABCK5678D1ZB"));
    const qint64 kept = storedBill(QStringLiteral("GST-00002"), QStringLiteral("29AABCK5678D1ZB"));
    const qint64 local = storedBill(QStringLiteral("GST-00003"), QStringLiteral("33AAACM1111K1Z2"));
    InvoiceEditStore(*db, session->actor())
        .addItem(edited, QStringLiteral("Cable"), QStringLiteral("8544"), 1, 118.0, 18.0);
    InvoiceEditStore(*db, session->actor())
        .addItem(local, QStringLiteral("Cable"), QStringLiteral("8544"), 1, 118.0, 18.0);

    const auto heads = [this](qint64 id) {
        const Row bill = db->rawQuery(QStringLiteral("SELECT * FROM bills WHERE id = ?"), {id}).value(0);
        const Row lines = db->rawQuery(QStringLiteral("SELECT SUM(cgst) AS cgst, SUM(igst) AS igst FROM bill_items "
                                                      "WHERE bill_id = ?"),
                                       {id})
                              .value(0);
        return QStringLiteral("%1 cgst %2 igst %3 lines cgst %4 igst %5")
            .arg(bill.value(QStringLiteral("gst_type")).toString())
            .arg(bill.value(QStringLiteral("cgst")).toDouble(), 0, 'f', 2)
            .arg(bill.value(QStringLiteral("igst")).toDouble(), 0, 'f', 2)
            .arg(lines.value(QStringLiteral("cgst")).toDouble(), 0, 'f', 2)
            .arg(lines.value(QStringLiteral("igst")).toDouble(), 0, 'f', 2);
    };
    EXPECT_EQ(heads(edited), QStringLiteral("IGST cgst 0.00 igst 198.00 lines cgst 0.00 igst 198.00"));
    EXPECT_EQ(heads(kept), QStringLiteral("CGST + SGST cgst 90.00 igst 0.00 lines cgst 90.00 igst 0.00"));
    EXPECT_EQ(heads(local), QStringLiteral("CGST + SGST cgst 99.00 igst 0.00 lines cgst 99.00 igst 0.00"));
}

} // namespace
} // namespace erp::test
