/*
 * Checks which tax rows are printed for given CGST, SGST and IGST amounts, and the heading that
 * goes with them. The rows are flattened to one string, so a single comparison covers their
 * number, order, labels and amounts.
 */
#include "models/sales/gst_tax_rows.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace erp {
namespace {

QString printed(const QList<GstTaxRows::Row> &rows)
{
    QStringList texts;
    for (const GstTaxRows::Row &row : rows)
        texts << row.label + QLatin1Char('=') + QString::number(row.amount, 'f', 2);
    return texts.join(QLatin1Char(' '));
}

// The IGST row appears once its amount reaches half a paisa in size, whatever its sign. CGST and
// SGST appear as a pair: when there is no IGST to print, even at zero, or when either of them is
// printable itself. So 0 and 0.01 beside IGST 18 print all three rows, but 0.004 and 0 print IGST
// alone. The heading depends on IGST only.
TEST(GstTaxRows, InterStateTaxPrintsIgstInPlaceOfTheSplitAndBothPrintAllThree)
{
    struct Case {
        double cgst;
        double sgst;
        double igst;
        const char *rows;
        const char *rateHeading;
    };
    const Case cases[] = {
        {9, 9, 0, "CGST=9.00 SGST=9.00", "GST"},
        {0, 0, 0, "CGST=0.00 SGST=0.00", "GST"},
        {0, 0, 197100, "IGST=197100.00", "IGST"},
        {9, 9, 18, "CGST=9.00 SGST=9.00 IGST=18.00", "IGST"},
        {0, 0.01, 18, "CGST=0.00 SGST=0.01 IGST=18.00", "IGST"},
        // Less than half a paisa prints as nothing.
        {9, 9, 0.004, "CGST=9.00 SGST=9.00", "GST"},
        {0.004, 0, 18, "IGST=18.00", "IGST"},
        {0, 0, 0.005, "IGST=0.01", "IGST"},
        // A credit carries a negative tax.
        {0, 0, -18, "IGST=-18.00", "IGST"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rows);
        EXPECT_EQ(printed(GstTaxRows::rows(c.cgst, c.sgst, c.igst)), QString::fromLatin1(c.rows));
        EXPECT_EQ(GstTaxRows::rateHeading(c.igst), QString::fromLatin1(c.rateHeading));
    }
}

} // namespace
} // namespace erp
