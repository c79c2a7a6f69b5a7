/*
 * Checks two rules for business reports: the name shown for a branch, and how a bill's total
 * splits into GST and revenue. Both are tables of raw stored values, including nulls, stray spaces
 * and numbers held as text, passed straight to the static rules.
 */
#include "models/reports/business_report_rules.h"
#include "support/rows.h"

#include <gtest/gtest.h>

namespace erp {
namespace {

using test::row;
using test::text;

TEST(BusinessReportRulesTest, BranchNameShowsHeadOfficeAsTheProfilesTown)
{
    struct Case {
        QVariant value;
        const char *town;
        const char *expected;
    };
    // Case and outer spaces are ignored, but the whole name has to match. Two spaces inside "Head
    // Office", or a longer name such as "Kelvanur East", make it another branch.
    const Case cases[] = {
        // No town in the profile: the fallback town.
        {QVariant(), "", "Kelvanur"},
        {text(""), "", "Kelvanur"},
        {text("   "), "  ", "Kelvanur"},
        {text("Head Office"), "", "Kelvanur"},
        {text("HEAD OFFICE "), "", "Kelvanur"},
        {text(" Branch 2 "), "", "Branch 2"},
        {text("Head  Office"), "", "Head  Office"},
        {text("Head Office 2"), "", "Head Office 2"},
        // The profile's town, trimmed, for the head office and for rows
        // stored under the fallback town; other branches keep their names.
        {QVariant(), " Thanjavur ", "Thanjavur"},
        {text("Head Office"), "Thanjavur", "Thanjavur"},
        {text("head office"), "Thanjavur", "Thanjavur"},
        {text("Kelvanur"), "Thanjavur", "Thanjavur"},
        {text(" KELVANUR "), "Thanjavur", "Thanjavur"},
        {text("Thanjavur"), "Thanjavur", "Thanjavur"},
        {text(" Branch 2 "), "Thanjavur", "Branch 2"},
        {text("Kelvanur East"), "Thanjavur", "Kelvanur East"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(BusinessReportRules::branchName(c.value, QString::fromUtf8(c.town)), QString::fromUtf8(c.expected))
            << c.value.toString().toStdString() << " / " << c.town;
}

TEST(BusinessReportRulesTest, GstCountsOnlyOnGstBills)
{
    struct Case {
        QVariantMap bill;
        double gst;
        double revenue;
    };
    // Revenue is the total less the GST, 1180 - 180 = 1000 in the first row. GST recorded on a
    // bill of another type, or of none, is ignored, so the total stays whole. Text that is not a
    // number reads as 0. The subtotal steps in only when the GST is above the total: in the last
    // row they are equal, so the revenue is 0 and not 40.
    const Case cases[] = {
        {row({{"bill_type", text(" gst ")}, {"gst_total", text("180")}, {"grand_total", 1180}}), 180.0, 1000.0},
        {row({{"bill_type", text("GST")}, {"gst_total", 7}, {"grand_total", text("12.5")}}), 7.0, 5.5},
        {row({{"bill_type", text("NON-GST")}, {"gst_total", 180}, {"grand_total", 500}}), 0.0, 500.0},
        {row({{"gst_total", 180}, {"grand_total", 500}}), 0.0, 500.0},
        // GST above the total: the subtotal stands in.
        {row({{"bill_type", text("GST")}, {"gst_total", 180}, {"grand_total", 100}, {"subtotal", 90}}), 180.0, 90.0},
        {row({{"bill_type", text("GST")}, {"gst_total", text("abc")}, {"grand_total", text("abc")}}), 0.0, 0.0},
        {row({{"bill_type", text("GST")}, {"gst_total", 100}, {"grand_total", 100}, {"subtotal", 40}}), 100.0, 0.0},
    };
    for (const Case &c : cases) {
        EXPECT_DOUBLE_EQ(BusinessReportRules::salesGst(c.bill), c.gst);
        EXPECT_DOUBLE_EQ(BusinessReportRules::salesRevenue(c.bill), c.revenue);
    }
}

} // namespace
} // namespace erp
