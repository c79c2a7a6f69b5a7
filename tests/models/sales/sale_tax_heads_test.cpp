/*
 * Checks how the GSTINs of shop and customer choose between CGST with SGST and IGST, and how that
 * choice reaches everything printed or stored for a bill. SaleTaxHeads makes the choice,
 * BillFigures takes it in and splits the tax by it, and the bill's isInterState() is then handed
 * to the line records so that they use the same heads. GstTaxRows works at the end of that path,
 * grouping line heads by rate, and GstStates supplies the state names.
 */
#include "models/gst/gst_states.h"
#include "models/sales/bill_figures.h"
#include "models/sales/gst_tax_rows.h"
#include "models/sales/sale_tax_heads.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace erp {
namespace {

const QString kSalemShop = QStringLiteral("33ABCDE1234F1Z5");
const QString kBengaluruBuyer = QStringLiteral("29AABCK5678D1ZB");

// The first two digits of a GSTIN are its state code, and IGST applies when shop and customer both
// have a usable one and the codes differ. A customer number that is too short or has an unlisted
// code such as 40 counts as no number, so the supply falls back to the shop's state. Without a
// shop GSTIN the place of supply still comes from the customer, but the heads stay split.
TEST(SaleTaxHeadsTest, TheCustomerGstinsStateAgainstTheShopsDecidesTheHeads)
{
    struct Case {
        const char *name;
        QString shop;
        QString customer;
        const char *placeOfSupply;
        bool interState;
        const char *heads;
    };
    const Case cases[] = {
        {"registered in the shop's state", kSalemShop, QStringLiteral("33AAACM1111K1Z2"),
         "Place of supply: Tamil Nadu (33)", false, "CGST 9% + SGST 9%"},
        {"registered in Karnataka", kSalemShop, kBengaluruBuyer, "Place of supply: Karnataka (29)", true, "IGST 18%"},
        {"typed in lower case with spaces", kSalemShop, QStringLiteral(" 29aabck5678d1zb "),
         "Place of supply: Karnataka (29)", true, "IGST 18%"},
        {"unregistered", kSalemShop, QString(), "Place of supply: Tamil Nadu (33)", false, "CGST 9% + SGST 9%"},
        // Not a GSTIN: the supply stays in the shop's state.
        {"a short number", kSalemShop, QStringLiteral("29AABCK"), "Place of supply: Tamil Nadu (33)", false,
         "CGST 9% + SGST 9%"},
        {"an unlisted state code", kSalemShop, QStringLiteral("40AABCK5678D1ZB"), "Place of supply: Tamil Nadu (33)",
         false, "CGST 9% + SGST 9%"},
        // A shop without a GSTIN cannot tell; it bills as before.
        {"shop without GSTIN", QString(), kBengaluruBuyer, "Place of supply: Karnataka (29)", false,
         "CGST 9% + SGST 9%"},
        {"nothing known", QString(), QString(), "", false, "CGST 9% + SGST 9%"},
        {"a Karnataka branch selling in Karnataka", QStringLiteral("29ABCDE1234F1Z5"), kBengaluruBuyer,
         "Place of supply: Karnataka (29)", false, "CGST 9% + SGST 9%"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const SaleTaxHeads heads(c.shop, c.customer);
        EXPECT_EQ(heads.placeOfSupplyText(), QString::fromLatin1(c.placeOfSupply));
        EXPECT_EQ(heads.isInterState(), c.interState);
        EXPECT_EQ(heads.gstType(), c.interState ? QStringLiteral("IGST") : QStringLiteral("CGST + SGST"));
        EXPECT_EQ(heads.headsText(18), QString::fromLatin1(c.heads));
    }
}

// Repeated rates collapse, 0 is left out and the rest are sorted, so 18, 5, 18, 0 gives 5 then 18.
// Within a state each rate is halved, 5 into 2.5 and 2.5. When no taxed rate remains, the head
// names stand without a percentage.
TEST(SaleTaxHeadsTest, HeadsTextNamesEachRateOnceLowestFirst)
{
    const SaleTaxHeads inter(kSalemShop, kBengaluruBuyer);
    const SaleTaxHeads intra(kSalemShop, QString());
    EXPECT_EQ(inter.headsText(QList<double>{18, 5, 18, 0}), QStringLiteral("IGST 5%, IGST 18%"));
    EXPECT_EQ(intra.headsText(QList<double>{18, 5}), QStringLiteral("CGST 2.5% + SGST 2.5%, CGST 9% + SGST 9%"));
    EXPECT_EQ(inter.headsText(QList<double>{}), QStringLiteral("IGST"));
    EXPECT_EQ(intra.headsText(QList<double>{0}), QStringLiteral("CGST + SGST"));
}

// For an unlisted code name() gives an empty text, while label() falls back to the code itself, so
// 39 still shows as 39.
TEST(GstStatesTest, NamesTheListedCodesOnly)
{
    EXPECT_EQ(GstStates::name(QStringLiteral("01")), QStringLiteral("Jammu and Kashmir"));
    EXPECT_EQ(GstStates::name(QStringLiteral("29")), QStringLiteral("Karnataka"));
    EXPECT_EQ(GstStates::name(QStringLiteral("33")), QStringLiteral("Tamil Nadu"));
    EXPECT_EQ(GstStates::name(QStringLiteral("38")), QStringLiteral("Ladakh"));
    EXPECT_EQ(GstStates::name(QStringLiteral("97")), QStringLiteral("Other Territory"));
    EXPECT_TRUE(GstStates::name(QStringLiteral("00")).isEmpty());
    EXPECT_TRUE(GstStates::name(QStringLiteral("39")).isEmpty());
    EXPECT_EQ(GstStates::label(QStringLiteral("29")), QStringLiteral("Karnataka (29)"));
    EXPECT_EQ(GstStates::label(QStringLiteral("39")), QStringLiteral("39"));
    EXPECT_TRUE(GstStates::label(QString()).isEmpty());
}

// A Salem shop's bill of one 18% line at Rs. 1180 and one 5% labour line at
// Rs. 105: the tax is the same either way, only its heads differ.
TEST(SaleTaxHeadsTest, BillFiguresAndLineRecordsCarryTheHeadsTheRuleGives)
{
    // Both prices include GST: 1180 / 1.18 = 1000 with 180 tax, and 105 / 1.05 = 100 with 5 tax.
    // That makes the subtotal 1100 and the tax 185, which is either one IGST amount or two halves
    // of 92.5.
    Product camera;
    camera.id = 1;
    camera.name = QStringLiteral("Camera");
    camera.hsnCode = QStringLiteral("8525");
    camera.gstPercentage = 18;
    camera.salePrice = 1180;
    LabourItem fitting;
    fitting.description = QStringLiteral("Fitting");
    fitting.rate = 105;
    fitting.hsnCode = QStringLiteral("9987");
    fitting.gstPercentage = 5;
    fitting.gstEntered = true;
    const QList<BillItem> items{BillItem(camera, 1, 1180)};

    struct Case {
        const char *name;
        QString customer;
        double cgst, igst;
        const char *gstType;
    };
    const Case cases[] = {
        {"Karnataka buyer", kBengaluruBuyer, 0, 185, "IGST"},
        {"Salem buyer", QStringLiteral("33AAACM1111K1Z2"), 92.5, 0, "CGST + SGST"},
        {"counter sale", QString(), 92.5, 0, "CGST + SGST"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const SaleTaxHeads heads(kSalemShop, c.customer);
        const BillFigures bill(items, {fitting}, BillFigures::kGst, QStringLiteral("0"), heads);
        EXPECT_NEAR(bill.cgst(), c.cgst, 1e-9);
        EXPECT_NEAR(bill.sgst(), c.cgst, 1e-9);
        EXPECT_NEAR(bill.igst(), c.igst, 1e-9);
        EXPECT_NEAR(bill.gstTotal(), 185, 1e-9);
        EXPECT_NEAR(bill.subtotal(), 1100, 1e-9);
        const QVariantMap record =
            bill.record(QStringLiteral("Head Office"), QDateTime(QDate(2026, 5, 4), QTime()), QStringLiteral("Cash"));
        EXPECT_EQ(record.value(QStringLiteral("gst_type")).toString(), QString::fromLatin1(c.gstType));
        EXPECT_NEAR(record.value(QStringLiteral("igst")).toDouble(), c.igst, 1e-9);

        // The flag comes from the bill and not from the heads object, so lines and bill cannot
        // disagree. The line amounts add up to the bill's: 180 + 5 = 185 as IGST, or 90 + 2.5 =
        // 92.5 for each half.
        const QVariantMap product = items.first().record(true, bill.isInterState());
        EXPECT_NEAR(product.value(QStringLiteral("igst")).toDouble(), c.igst > 0 ? 180 : 0, 1e-9);
        EXPECT_NEAR(product.value(QStringLiteral("cgst")).toDouble(), c.igst > 0 ? 0 : 90, 1e-9);
        const QVariantMap labour = fitting.record(true, bill.isInterState());
        EXPECT_NEAR(labour.value(QStringLiteral("igst")).toDouble(), c.igst > 0 ? 5 : 0, 1e-9);
        EXPECT_NEAR(labour.value(QStringLiteral("sgst")).toDouble(), c.igst > 0 ? 0 : 2.5, 1e-9);
    }
    // A plain bill carries no tax whatever the place of supply.
    const BillFigures plain(items, {}, BillFigures::kNonGst, QStringLiteral("0"),
                            SaleTaxHeads(kSalemShop, kBengaluruBuyer));
    // The heads passed in are inter-state, yet the bill answers false because its non-GST type
    // wins. A caller therefore has to ask the bill, not the heads.
    EXPECT_FALSE(plain.isInterState());
    EXPECT_DOUBLE_EQ(plain.igst(), 0);
    EXPECT_DOUBLE_EQ(plain.gstTotal(), 0);
}

TEST(GstTaxRowsTest, RateRowsGroupTheLinesHeadsByRate)
{
    const auto line = [](double rate, double cgst, double sgst, double igst) {
        return QVariantMap{{QStringLiteral("gst_percentage"), rate},
                           {QStringLiteral("cgst"), cgst},
                           {QStringLiteral("sgst"), sgst},
                           {QStringLiteral("igst"), igst}};
    };
    const auto printed = [](const QList<GstTaxRows::Row> &rows) {
        QStringList texts;
        for (const GstTaxRows::Row &row : rows)
            texts << row.label + QLatin1Char('=') + QString::number(row.amount, 'f', 2);
        return texts.join(QLatin1Char(' '));
    };
    // The line heads add up to the document's, 90 + 2.5 + 9 = 101.5, so rows are built per rate.
    // The two 18 % lines merge into 90 + 9 = 99 for each half, labelled with half the rate, and
    // the lowest rate comes first.
    const QList<QVariantMap> local{line(18, 90, 90, 0), line(5, 2.5, 2.5, 0), line(18, 9, 9, 0)};
    EXPECT_EQ(printed(GstTaxRows::rateRows(local, 101.5, 101.5, 0)),
              QStringLiteral("CGST 2.5%=2.50 SGST 2.5%=2.50 CGST 9%=99.00 SGST 9%=99.00"));
    const QList<QVariantMap> interState{line(18, 0, 0, 180), line(12, 0, 0, 12)};
    EXPECT_EQ(printed(GstTaxRows::rateRows(interState, 0, 0, 192)), QStringLiteral("IGST 12%=12.00 IGST 18%=180.00"));
    // Lines whose heads do not add up to the document's: the document's heads
    // print, with the rate when one rate taxes every line.
    const QList<QVariantMap> bare{line(18, 0, 0, 0), line(0, 0, 0, 0)};
    // The 0 % line does not count as a second rate, so 18 % can still be named.
    EXPECT_EQ(printed(GstTaxRows::rateRows(bare, 0, 0, 36)), QStringLiteral("IGST 18%=36.00"));
    const QList<QVariantMap> mixed{line(18, 0, 0, 0), line(5, 0, 0, 0)};
    // With 18 % and 5 % both present, no single rate describes the document's 9.00, so the labels
    // carry none.
    EXPECT_EQ(printed(GstTaxRows::rateRows(mixed, 9, 9, 0)), QStringLiteral("CGST=9.00 SGST=9.00"));
}

} // namespace
} // namespace erp
