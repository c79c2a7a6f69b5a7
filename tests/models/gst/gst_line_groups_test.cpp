/*
 * Compares the lines and tax sums that GstLineGroups gives for a parent id with those of a plain
 * walk over the same list. Each case builds the groups once from its lines, then asks for several
 * parents in turn. The expected sums come from GstFilingRules::taxTotals over the plainly picked
 * lines, so what is tested is the picking and its order, not the tax arithmetic itself.
 */
#include "models/gst/gst_line_groups.h"

#include <gtest/gtest.h>

#include <limits>

namespace erp {
namespace {

GstLine groupLine(qint64 parent, double taxable, double cgst, double igst = 0, double total = 0)
{
    GstLine item;
    item.parentId = parent;
    item.taxable = taxable;
    item.cgst = cgst;
    item.sgst = cgst;
    item.igst = igst;
    item.total = total;
    return item;
}

// The parent's lines picked out of the list one by one, as the plain rule
// takes them.
GstLines plainLinesOf(const GstLines &lines, qint64 parent)
{
    // Appending in list order keeps the parent's lines as they came; the comparison by index and
    // the order-dependent sums below rely on it.
    GstLines picked;
    for (const GstLine &item : lines) {
        if (item.parentId == parent)
            picked.append(item);
    }
    return picked;
}

TEST(GstLineGroupsTest, EachParentsLinesAndSumsAreThoseOfThePlainPick)
{
    struct Case {
        const char *name;
        GstLines lines;
        QList<qint64> parents;
    };
    // Sums that depend on their order (0.1 + 0.2 + 0.3 differs from
    // 0.3 + 0.2 + 0.1 in the last bit) show a group summed out of order.
    const QList<Case> cases = {
        {"none", {}, {1, 0}},
        {"runs",
         {groupLine(1, 0.1, 0.1), groupLine(1, 0.2, 0.2), groupLine(2, 5, 0.45), groupLine(3, 0, 0)},
         {1, 2, 3, 4}},
        {"parent split by others",
         {groupLine(7, 0.1, 0.1, 0.3), groupLine(8, 1, 1), groupLine(7, 0.2, 0.2), groupLine(9, 2, 2),
          groupLine(7, 0.3, 0.3, 1e-17)},
         {7, 8, 9}},
        {"ids below one and large",
         {groupLine(-4, 3, 0.3), groupLine(0, 1, 1), groupLine(qint64(1) << 40, 2, 2), groupLine(-4, 1, 0.1)},
         {-4, 0, qint64(1) << 40, 5}},
        {"ids at both ends",
         {groupLine(std::numeric_limits<qint64>::max(), 1, 0.1), groupLine(std::numeric_limits<qint64>::min(), 2, 0.2)},
         {std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::min(), 0}},
    };
    for (const Case &c : cases) {
        // Parents without a line are asked for too: 4 in the "runs" case must give no lines and
        // the totals of an empty list.
        const GstLineGroups groups(c.lines);
        for (const qint64 parent : c.parents) {
            const GstLines plain = plainLinesOf(c.lines, parent);
            const GstLines grouped = groups.of(parent);
            // Ends the test on a size mismatch, since grouped.at(i) below would otherwise run past
            // a shorter list.
            ASSERT_EQ(grouped.size(), plain.size()) << c.name << " parent " << parent;
            for (qsizetype i = 0; i < plain.size(); ++i)
                EXPECT_EQ(grouped.at(i).taxable, plain.at(i).taxable) << c.name << " parent " << parent;
            const GstTaxTotals expected = GstFilingRules::taxTotals(plain);
            const GstTaxTotals totals = groups.totals(parent);
            // The sums are compared exactly, without a tolerance, so a difference in the last bit
            // fails.
            EXPECT_EQ(totals.taxable, expected.taxable) << c.name << " parent " << parent;
            EXPECT_EQ(totals.cgst, expected.cgst) << c.name << " parent " << parent;
            EXPECT_EQ(totals.sgst, expected.sgst) << c.name << " parent " << parent;
            EXPECT_EQ(totals.igst, expected.igst) << c.name << " parent " << parent;
            EXPECT_EQ(totals.gst, expected.gst) << c.name << " parent " << parent;
            EXPECT_EQ(totals.total, expected.total) << c.name << " parent " << parent;
        }
    }
}

} // namespace
} // namespace erp
