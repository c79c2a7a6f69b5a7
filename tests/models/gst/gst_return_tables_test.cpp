/*
 * Checks how GstReturnTableRules sorts bills, lines and notes into the return's tables, and how it
 * compares those tables with the 3B totals. The builders make one bill or one 18% line each; make
 * joins them through the line's parent id, while credit notes carry their own lines. The last
 * argument of make is the shop's state, 33 throughout. The tests follow large and small B2C
 * invoices, the numbering of documents issued, the numbers of credit notes, and the verdict on
 * differences caused by rounding or by extra lines.
 */
#include "models/gst/gst_line_groups.h"
#include "models/gst/gst_return_tables.h"

#include <gtest/gtest.h>

namespace erp {
namespace {

// An unregistered invoice of one 18% line worth `value`, IGST when it goes
// out of the state.
GstBill walkIn(qint64 id, double value, const QVariant &placeOfSupply)
{
    GstBill bill;
    bill.id = id;
    bill.billNumber = QStringLiteral("GST-%1").arg(id);
    bill.grandTotal = value;
    bill.placeOfSupply = placeOfSupply;
    bill.gst = true;
    // Runs after the fields are set; a caller that changes the bill afterwards has to normalize it
    // again, as registered does.
    bill.normalize();
    return bill;
}

GstLine line18(qint64 bill, double value, bool inter)
{
    GstLine line;
    line.parentId = bill;
    line.hsn = QStringLiteral("8471");
    line.rate = 18;
    // The value includes the tax: 118 gives 100 taxable and 18 tax, either all as igst or as 9
    // cgst and 9 sgst.
    line.taxable = value / 1.18;
    line.igst = inter ? value - line.taxable : 0;
    line.cgst = inter ? 0 : (value - line.taxable) / 2;
    line.sgst = line.cgst;
    line.total = value;
    line.quantity = 1;
    return line;
}

TEST(GstReturnTableRulesTest, AnUnregisteredInterStateInvoiceAboveALakhIsB2cLargeOnlyWhereItsPlaceOfSupplyIsKnown)
{
    struct Case {
        const char *what;
        double value;
        QVariant stored;
        bool large;
        const char *place;
    };
    // The limit itself is not large: 150000 to state 29 goes to b2cl, 100000 stays in b2cs. A
    // stored place may be the bare code or the code with a name, and both come out as "29".
    const Case cases[] = {
        {"known, other state, above a lakh", 150000, QStringLiteral("29-Karnataka"), true, "29"},
        {"known, other state, a lakh exactly", 100000, QStringLiteral("29"), false, "29"},
        {"known, own state", 150000, QStringLiteral("33"), false, "33"},
        {"unknown: the shop's state", 150000, QVariant(), false, "33"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The line's tax heads follow the stored place, so an unknown place gets CGST + SGST like
        // a sale within the state.
        const bool inter = c.stored.isValid() && c.stored.toString().startsWith(QStringLiteral("29"));
        const GstReturnTables tables = GstReturnTableRules::make(
            {walkIn(1, c.value, c.stored)}, {}, GstLineGroups({line18(1, c.value, inter)}), {}, QStringLiteral("33"));
        // Both sizes are asserted before first() is called below, which needs a list that isn't
        // empty.
        ASSERT_EQ(tables.b2cl.size(), c.large ? 1 : 0);
        ASSERT_EQ(tables.b2cs.size(), c.large ? 0 : 1);
        const QString place = c.large ? tables.b2cl.first().placeOfSupply : tables.b2cs.first().placeOfSupply;
        EXPECT_EQ(place, QString::fromLatin1(c.place));
        EXPECT_TRUE(tables.b2b.isEmpty());
    }
}

TEST(GstReturnTableRulesTest, ANumberSeriesIsTheNumberBeforeItsTrailingDigitsAndOrdersByTheirValue)
{
    EXPECT_EQ(GstReturnTableRules::series(QStringLiteral("GST-0012")), QStringLiteral("GST-"));
    EXPECT_EQ(GstReturnTableRules::series(QStringLiteral("INV/26/7")), QStringLiteral("INV/26/"));
    EXPECT_EQ(GstReturnTableRules::series(QStringLiteral("CASH")), QStringLiteral("CASH"));
    GstBills bills;
    // The ids are out of order, and as text GST-10 would come before GST-2. Ordered by value, the
    // series runs from GST-2 to GST-11.
    for (const qint64 id : {9, 10, 2})
        bills.append(walkIn(id, 118, QVariant()));
    // The cancelled bill takes part in the series: it gives the last number and makes the total 4,
    // of which 1 is cancelled.
    GstBills cancelled = {walkIn(11, 118, QVariant())};
    const GstReturnTables tables =
        GstReturnTableRules::make(bills, cancelled, GstLineGroups(), {}, QStringLiteral("33"));
    ASSERT_EQ(tables.documents.size(), 1);
    EXPECT_EQ(tables.documents.first().first, QStringLiteral("GST-2"));
    EXPECT_EQ(tables.documents.first().last, QStringLiteral("GST-11"));
    EXPECT_EQ(tables.documents.first().total, 4);
    EXPECT_EQ(tables.documents.first().cancelled, 1);
}

TEST(GstReturnTableRulesTest, CreditNotesGoUnderTheNumberTheyWerePostedWithInTheNotesTableAndTheDocumentsIssued)
{
    // Two notes posted with their own numbers and one of an old file read
    // without one, all to a registered buyer.
    GstReturnNotes notes;
    // The higher number comes first, so the range CN-00002 to CN-00010 can't come from list order.
    // The note without a number appears as RET- followed by its id, RET-3, and so forms a series
    // of its own.
    const std::pair<qint64, QVariant> posted[] = {
        {7, QStringLiteral("CN-00010")}, {8, QStringLiteral("CN-00002")}, {3, QVariant()}};
    for (const auto &[id, number] : posted) {
        GstReturnNote note;
        note.id = id;
        note.noteNumber = number;
        note.sourceNumber = QStringLiteral("GST-1");
        note.partyGstin = QStringLiteral("29AABCK5678D1ZB");
        note.lines = {line18(id, 118, true)};
        notes.append(note);
    }
    const GstReturnTables tables = GstReturnTableRules::make({}, {}, GstLineGroups(), notes, QStringLiteral("33"));
    QStringList cdnr;
    for (const GstDocumentRateRow &row : tables.cdnr)
        cdnr << row.number;
    // Sorted so that the check doesn't depend on the order of rows in the table.
    cdnr.sort();
    EXPECT_EQ(cdnr, QStringList({QStringLiteral("CN-00002"), QStringLiteral("CN-00010"), QStringLiteral("RET-3")}));
    ASSERT_EQ(tables.documents.size(), 2);
    EXPECT_EQ(tables.documents[0].series, QStringLiteral("CN-"));
    EXPECT_EQ(tables.documents[0].first, QStringLiteral("CN-00002"));
    EXPECT_EQ(tables.documents[0].last, QStringLiteral("CN-00010"));
    EXPECT_EQ(tables.documents[0].total, 2);
    EXPECT_EQ(tables.documents[1].series, QStringLiteral("RET-"));
    EXPECT_EQ(tables.documents[1].total, 1);
    for (const GstDocumentSeries &row : tables.documents)
        EXPECT_EQ(row.nature, QStringLiteral("Credit Note"));
}

// A registered buyer's invoice of one 18% line whose halves fall on a half
// paisa.
GstBill registered(qint64 id)
{
    // walkIn has already normalized the bill as an unregistered one, so it is normalized again
    // once the GSTIN is set.
    GstBill bill = walkIn(id, 1.64, QVariant());
    bill.customerGst = QStringLiteral("33AAAAA0000A1Z5");
    bill.normalize();
    return bill;
}

GstLine halfPaisa(qint64 bill)
{
    GstLine line;
    line.parentId = bill;
    line.hsn = QStringLiteral("8471");
    line.rate = 18;
    // 1.39 + 0.125 + 0.125 makes the 1.64 of the invoice. A double holds 0.125 exactly, so the
    // half paisa is a true half when it is rounded.
    line.taxable = 1.39;
    line.cgst = 0.125;
    line.sgst = 0.125;
    line.total = 1.64;
    return line;
}

TEST(GstReturnTableRulesTest, GstrOneAgainstThreeBNamesWhatIsApartAndWhy)
{
    const GstLines lines = {halfPaisa(1), halfPaisa(2)};
    const GstReturnTables tables =
        GstReturnTableRules::make({registered(1), registered(2)}, {}, GstLineGroups(lines), {}, QStringLiteral("33"));
    // Summed from the unrounded lines: four amounts of 0.125 make 0.50, and the taxable value is
    // 2.78.
    const GstTaxTotals outward = GstFilingRules::taxTotals(lines);
    struct Case {
        const char *what;
        double extraTaxable;
        double extraNil;
        const char *verdict;
    };
    const Case cases[] = {
        // Each invoice's CGST and SGST of 0.125 is 0.13 on the return: 0.52
        // against 0.50 once rounded.
        {"the same lines", 0, 0, "Agree; Tax ₹0.02 apart (each table row rounded to paise)"},
        {"3B with 5.00 more", 5, 0,
         "Differs: Taxable value ₹5.00 apart (lines outside the GSTR-1 tables); Tax ₹0.02 apart (each table row "
         "rounded to paise)"},
        {"3B's nil rated value apart", 0, 2,
         "Differs: Tax ₹0.02 apart (each table row rounded to paise); Nil rated value ₹2.00 apart (lines outside "
         "the GSTR-1 tables)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh copy, so the extra value of one doesn't reach the next.
        // With 5 added, 3B has 7.78 taxable against 2.78 in the tables.
        GstTaxTotals threeB = outward;
        threeB.taxable += c.extraTaxable;
        const GstOutwardCheck check = GstReturnTableRules::check(tables, threeB, c.extraNil);
        // A tolerance is needed here because 0.13 has no exact double, so the sum of four may miss
        // 0.52 by a tiny amount.
        EXPECT_NEAR(check.gstr1.gst, 0.52, 1e-9);
        EXPECT_NEAR(check.gstr3b.gst, 0.50, 1e-9);
        EXPECT_EQ(check.verdict(), QString::fromUtf8(c.verdict));
    }
}

} // namespace
} // namespace erp
