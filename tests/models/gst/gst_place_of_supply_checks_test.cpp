/*
 * Runs the typed GST validation over small bills and checks the issues it raises about place of
 * supply. Rows are built as variant maps, turned into typed bills and lines, and validated
 * together with the shop's states. The first test expects a warning when a registered buyer's
 * state contradicts the tax heads charged; the second follows the single information row for
 * invoices whose place can't be told. Bills and lines are joined by the bill id, so both must be
 * built with the same one.
 */
#include "models/company/company_identity.h"
#include "models/gst/gst_filing_rules.h"
#include "models/gst/gst_place_of_supply_checks.h"
#include "support/rows.h"

#include <gtest/gtest.h>

namespace erp {
namespace {

// A Salem head office (33...) and a Bengaluru branch with its own GSTIN.
GstShopStates salemShop()
{
    // The head office has an empty GSTIN, so its state can only come from the company's 33 number;
    // the cases below expect Tamil Nadu for it.
    return GstShopStates::of(CompanyIdentity(
        {{QStringLiteral("gstin"), QStringLiteral("33ABCDE1234F1Z5")}},
        {{{QStringLiteral("branch_name"), QStringLiteral("Head Office")}, {QStringLiteral("gstin"), QString()}},
         {{QStringLiteral("branch_name"), QStringLiteral("Bengaluru")},
          {QStringLiteral("gstin"), QStringLiteral("29ABCDE1234F1Z3")}}}));
}

QVariantMap supplyBill(qint64 id, const QString &branch, const QString &gstin)
{
    // An empty gstin is stored as a null QVariant rather than an empty string, which makes the
    // bill a B2C one in these tests.
    return test::row({{"id", id},
                      {"bill_number", QStringLiteral("GST-%1").arg(id)},
                      {"bill_type", QStringLiteral("GST")},
                      {"bill_status", QStringLiteral("ACTIVE")},
                      {"branch", branch},
                      {"customer_gst", gstin.isEmpty() ? QVariant() : QVariant(gstin)}});
}

QVariantMap supplyLine(qint64 billId, double cgst, double igst)
{
    // The callers pass either 90 for cgst, which is doubled by sgst, or 180 for igst; both make
    // 18% of 1000 and agree with the total of 1180.
    return test::row({{"bill_id", billId},
                      {"product_name", QStringLiteral("Camera")},
                      {"hsn_code", QStringLiteral("8525")},
                      {"taxable_amount", 1000.0},
                      {"gst_percentage", 18.0},
                      {"cgst", cgst},
                      {"sgst", cgst},
                      {"igst", igst},
                      {"total", 1180.0}});
}

QList<GstIssue> checked(const QList<QVariantMap> &bills, const QList<QVariantMap> &lines, const GstShopStates &shop)
{
    // The whole validation runs, not only the place of supply checks, so an expected empty list
    // means that these rows raise no issue of any kind.
    return GstFilingRules::typedValidationIssues(GstTypedRows::bills(bills), GstTypedRows::billItems(lines), {}, {},
                                                 shop);
}

TEST(GstPlaceOfSupplyChecksTest, B2bHeadsThatContradictTheGstinsStateWarn)
{
    const QString karnataka = QStringLiteral("29AABCK5678D1ZB");
    const QString salem = QStringLiteral("33AAACM1111K1Z2");
    const QString type = GstPlaceOfSupplyChecks::kHeadsType;
    struct Case {
        const char *name;
        QString branch;
        QString gstin;
        double cgst;
        double igst;
        QList<GstIssue> expected;
    };
    // The buyer's state is read from the first two digits of the GSTIN and set against the selling
    // branch's state. The lower-case "bengaluru" must still find its branch: under the company's
    // 33 number, CGST + SGST to Karnataka would warn, as the second case shows.
    const Case cases[] = {
        {"IGST to Karnataka", QStringLiteral("Head Office"), karnataka, 0, 180, {}},
        {"CGST + SGST to Karnataka",
         QStringLiteral("Head Office"),
         karnataka,
         90,
         0,
         {{QStringLiteral("WARNING"), type, QStringLiteral("GST-1"),
           QStringLiteral("Place of supply Karnataka (29) is another state: the tax is IGST, not CGST + SGST.")}}},
        {"CGST + SGST within Tamil Nadu", QStringLiteral("Head Office"), salem, 90, 0, {}},
        {"IGST within Tamil Nadu",
         QStringLiteral("Head Office"),
         salem,
         0,
         180,
         {{QStringLiteral("WARNING"), type, QStringLiteral("GST-1"),
           QStringLiteral("Place of supply Tamil Nadu (33) is the shop's own state: the tax is CGST + SGST, not "
                          "IGST.")}}},
        // The Bengaluru branch sells from Karnataka.
        {"Bengaluru branch, CGST + SGST to Karnataka", QStringLiteral("bengaluru"), karnataka, 90, 0, {}},
        {"Bengaluru branch, CGST + SGST to Tamil Nadu",
         QStringLiteral("Bengaluru"),
         salem,
         90,
         0,
         {{QStringLiteral("WARNING"), type, QStringLiteral("GST-1"),
           QStringLiteral("Place of supply Tamil Nadu (33) is another state: the tax is IGST, not CGST + SGST.")}}},
        // A branch not on the list sells under the company's GSTIN.
        {"unknown branch, IGST to Karnataka", QStringLiteral("Old Town"), karnataka, 0, 180, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The full list is compared, so a second issue or a changed wording fails as well as a
        // missing warning.
        EXPECT_EQ(checked({supplyBill(1, c.branch, c.gstin)}, {supplyLine(1, c.cgst, c.igst)}, salemShop()),
                  c.expected);
    }
    // A cancelled bill is not checked.
    QVariantMap cancelled = supplyBill(1, QStringLiteral("Head Office"), karnataka);
    // insert replaces the ACTIVE status already in the map. The same bill and line, left active,
    // give the warning of the second case above.
    cancelled.insert(QStringLiteral("bill_status"), QStringLiteral("CANCELLED"));
    EXPECT_TRUE(checked({cancelled}, {supplyLine(1, 90, 0)}, salemShop()).isEmpty());
}

TEST(GstPlaceOfSupplyChecksTest, TheReviewRowStaysOnlyWhileAB2cInvoiceHasNoKnownPlace)
{
    // Keeps only the review rows, each as severity, a space and message, so that other issues
    // raised for the same bills don't disturb the comparison.
    const auto reviews = [](const QList<GstIssue> &issues) {
        QStringList found;
        for (const GstIssue &issue : issues) {
            if (issue.type == GstPlaceOfSupplyChecks::kReviewType)
                found << issue.severity + QLatin1Char(' ') + issue.message;
        }
        return found;
    };
    // Two bills without a GSTIN show that the review gives one row with a count of 2, not one row
    // per invoice.
    const QList<QVariantMap> counterSales{supplyBill(1, QStringLiteral("Head Office"), QString()),
                                          supplyBill(2, QStringLiteral("Head Office"), QString())};
    const QList<QVariantMap> lines{supplyLine(1, 90, 0), supplyLine(2, 90, 0)};
    // The shop's GSTIN gives every counter sale its place.
    EXPECT_TRUE(reviews(checked(counterSales, lines, salemShop())).isEmpty());
    // Without one, the place of the counter sales is not known.
    EXPECT_EQ(reviews(checked(counterSales, lines, GstShopStates())),
              QStringList{QStringLiteral("INFO 2 B2C invoice(s) have no known place of supply: their branch has no "
                                         "GSTIN. Review interstate supplies/IGST before filing.")});
    // A B2B invoice's GSTIN gives its place even then.
    EXPECT_TRUE(reviews(checked({supplyBill(3, QStringLiteral("Head Office"), QStringLiteral("29AABCK5678D1ZB"))},
                                {supplyLine(3, 0, 180)}, GstShopStates()))
                    .isEmpty());
}

} // namespace
} // namespace erp
