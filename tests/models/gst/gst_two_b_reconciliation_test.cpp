/*
 * Checks how imported GSTR-2B rows are held against the shop's purchases and purchase returns, and
 * how the credit of each supplier is added up. Small builders make both sides in memory; reconcile
 * gets the rows, the purchases, their lines grouped by parent, and the return notes, and its
 * results are flattened to status and message texts for comparison. The table-driven tests cover
 * an invoice with two tax rates. The fixture tests cover credit and debit notes, then compare
 * supplierCredit's statement figures with those of the purchase register.
 */
#include "models/gst/gst_two_b_reconciliation.h"

#include "models/gst/gst_credit_notes.h"
#include "models/gst/gst_line_groups.h"
#include "models/gst/gst_two_b_import.h"
#include "support/rows.h"

#include <gtest/gtest.h>

namespace erp {
namespace {

using test::row;
using test::text;

// Shared by the imported rows and the books, so that in the reconcile tests a match turns on the
// document number, its kind and the amounts.
const char *kSupplier = "27AAAAA0000A1Z5";

// Makes an imported row with CGST and SGST only. The note_type key is added only when a type is
// passed; a row without it is treated as an invoice.
QVariantMap twoB(const char *number, double taxable, double cgst, double sgst, double value,
                 const char *noteType = nullptr)
{
    QVariantMap imported = row({{"gstin", text(kSupplier)},
                                {"invoice_number", text(number)},
                                {"invoice_date", text("05-04-2026")},
                                {"taxable_value", taxable},
                                {"cgst", cgst},
                                {"sgst", sgst},
                                {"igst", 0.0},
                                {"invoice_value", value}});
    if (noteType)
        imported.insert(QStringLiteral("note_type"), text(noteType));
    return imported;
}

// The id ties a purchase to its lines: line() must be given the same number as its parent. The
// supplier's invoice number, not the PUR number, is what an imported row is matched on.
GstPurchase purchase(qint64 id, const char *invoice, double grandTotal)
{
    return GstPurchase::fromRow(row({{"id", id},
                                     {"purchase_number", QStringLiteral("PUR-%1").arg(id)},
                                     {"supplier_gstin", text(kSupplier)},
                                     {"supplier_invoice_number", text(invoice)},
                                     {"bill_status", text("ACTIVE")},
                                     {"grand_total", grandTotal}}));
}

// Splits the tax evenly between CGST and SGST, hence the division by 200: 1,000 at 18% gives 1000
// * 18 / 200 = 90 for each, and a total of 1,180. IGST is left untouched.
GstLine line(qint64 parent, double taxable, double rate)
{
    GstLine made;
    made.parentId = parent;
    made.taxable = taxable;
    made.rate = rate;
    made.cgst = taxable * rate / 200;
    made.sgst = made.cgst;
    made.total = taxable + made.cgst + made.sgst;
    made.quantity = 1;
    return made;
}

// Keeps the order of the results, so the tests also fix which result comes first.
QStringList outcomes(const QList<GstReconciliation> &results)
{
    QStringList list;
    for (const GstReconciliation &result : results)
        list << result.status + QStringLiteral(": ") + result.message;
    return list;
}

const QString kMatched = QStringLiteral("Matched: GSTIN, invoice number and values match.");
const QString kTwice = QStringLiteral("Duplicate: The imported 2B file contains this GSTIN/invoice more than once.");

// One supplier invoice of 1,680: 1,000 at 18% (90 + 90) and 500 at 12%
// (30 + 30). The portal writes it as one row per rate, each carrying the
// invoice's value.
struct RateCase {
    const char *name;
    GstRows rows;
    QStringList expected;
};

class TwoRateInvoice : public testing::TestWithParam<RateCase> {};

TEST_P(TwoRateInvoice, IsOneInvoiceWhoseRatesMeetThePurchasesLines)
{
    const GstPurchases purchases = {purchase(1, "INV-7", 1680)};
    // Both lines have parent 1, the id of the purchase; this gives the books 180 of GST at 18% and
    // 60 at 12%.
    const GstLines lines = {line(1, 1000, 18), line(1, 500, 12)};
    EXPECT_EQ(outcomes(GstTwoBReconciliation::reconcile(GetParam().rows, purchases, GstLineGroups(lines), {})),
              GetParam().expected);
}

// Without a rate key the rate follows from the amounts: 90 + 90 on 1,000 is 18%. In OneRateOff, 25
// + 25 on 500 is held against the 12% line of the same taxable value, and 60 - 50 = 10 is the
// difference reported. OneRowForTheWholeInvoice works out to 240 on 1,500, or 16%, which no line
// has, yet it matches because the purchase's GST is also 180 + 60 = 240. A rate found only in the
// books adds a result after those of the rows.
INSTANTIATE_TEST_SUITE_P(
    Cases, TwoRateInvoice,
    testing::Values(RateCase{"BothRatesAsBought",
                             {twoB("INV-7", 1000, 90, 90, 1680), twoB("inv-7", 500, 30, 30, 1680)},
                             {kMatched, kMatched}},
                    RateCase{"OneRateOff",
                             {twoB("INV-7", 1000, 90, 90, 1680), twoB("INV-7", 500, 25, 25, 1680)},
                             {kMatched, QStringLiteral("GST mismatch: GST at 12.00% differs by 10.00.")}},
                    // 5% of 1,000 is 50: no line has that rate, and the 12% line has no row.
                    RateCase{"ARateThePurchaseLacks",
                             {twoB("INV-7", 1000, 90, 90, 1680), twoB("INV-7", 1000, 25, 25, 1680)},
                             {kMatched, QStringLiteral("GST mismatch: The Purchase Bill has no line at 5.00%."),
                              QStringLiteral("Missing in 2B: GST at 12.00% has no row in the imported 2B data.")}},
                    RateCase{"TheSameRowTwiceIsStillADuplicate",
                             {twoB("INV-7", 1000, 90, 90, 1680), twoB("INV-7", 1000, 90, 90, 1680),
                              twoB("INV-7", 500, 30, 30, 1680)},
                             {kTwice, kTwice, kMatched}},
                    // A sheet that names the rate is taken at its word.
                    RateCase{"TheSheetsOwnRate",
                             {[] {
                                  QVariantMap at18 = twoB("INV-7", 1000, 90, 90, 1680);
                                  at18.insert(QStringLiteral("rate"), 18.0);
                                  return at18;
                              }(),
                              [] {
                                  QVariantMap at12 = twoB("INV-7", 500, 30, 30, 1680);
                                  at12.insert(QStringLiteral("rate"), 12.0);
                                  return at12;
                              }()},
                             {kMatched, kMatched}},
                    // One row for both rates is held against the whole purchase.
                    RateCase{"OneRowForTheWholeInvoice", {twoB("INV-7", 1500, 120, 120, 1680)}, {kMatched}}),
    [](const testing::TestParamInfo<RateCase> &param) { return std::string(param.param.name); });

// The supplier billed 10,000 + 900 + 900 and then gave a credit note for
// 2,000 + 180 + 180, which the shop posted as a purchase return with the
// supplier's note number.
class TwoBCreditNotes : public testing::Test {
protected:
    // Builds the return as the shop posted it. Its line has the note's own id as parent and gives
    // 180 + 180 of GST. A null argument leaves the supplier's note number a null variant, which
    // marks a return that cannot be looked up by number.
    static GstReturnNote purchaseReturn(const char *supplierNoteNumber)
    {
        GstReturnNote note;
        note.id = 4;
        note.returnDate = text("2026-04-20");
        note.sourceNumber = text("PUR-1");
        note.partyName = text("Acme");
        note.partyGstin = text(kSupplier);
        note.supplierInvoiceNumber = text("A-77");
        note.supplierNoteNumber = supplierNoteNumber ? QVariant(text(supplierNoteNumber)) : QVariant();
        note.lines = {line(4, 2000, 18)};
        return note;
    }

    // The members are made anew for each test and are const, so a test that needs other rows or
    // purchases works on a copy.
    const GstPurchases purchases = {purchase(1, "A-77", 11800)};
    const GstLines lines = {line(1, 10000, 18)};
    const GstRows rows = {twoB("A-77", 10000, 900, 900, 11800), twoB("CN-9", 2000, 180, 180, 2360, "Credit note")};
};

TEST_F(TwoBCreditNotes, ACreditNoteMeetsThePurchaseReturnOfItsNumber)
{
    // The number is typed " cn-9" here and "CN-9" in the statement; padding and letter case must
    // not prevent the match.
    const QList<GstReconciliation> results =
        GstTwoBReconciliation::reconcile(rows, purchases, GstLineGroups(lines), {purchaseReturn(" cn-9")});
    EXPECT_EQ(outcomes(results), (QStringList{kMatched, kMatched}));
    // The books side is optional and is read below, so the test must stop here if it is absent.
    ASSERT_TRUE(results[1].erp.has_value());
    // A return is shown through the same purchase structure as a bill, with a number made from its
    // own id, 4, and the purchase it came from.
    EXPECT_EQ(results[1].erp->purchase.purchaseNumber.toString(), QStringLiteral("RET-4 against PUR-1"));
    // The GST of the return is positive here, 180 + 180, although it lowers the credit in the
    // register.
    EXPECT_DOUBLE_EQ(results[1].erp->totals.gst, 360);

    // Without the return the note is missing from the books; a return whose
    // note the statement lacks is missing from the statement, one without a
    // number is left alone.
    GstReturnNote other = purchaseReturn("CN-10");
    other.id = 5;
    EXPECT_EQ(outcomes(GstTwoBReconciliation::reconcile(rows, purchases, GstLineGroups(lines),
                                                        {other, purchaseReturn(nullptr)})),
              (QStringList{kMatched,
                           QStringLiteral("Missing in ERP: Credit note is present in imported 2B data but no matching "
                                          "Purchase Return exists."),
                           QStringLiteral("Missing in 2B: Purchase Return has GST but no matching credit note was "
                                          "found in imported 2B data.")}));
    // A debit note raises what was bought: it meets a purchase bill of its number.
    const GstPurchases raised = {purchases.first(), purchase(2, "DN-1", 118)};
    // 100 at 18% gives 9 + 9 and a total of 118, the same as the debit note row below and the
    // grand total of purchase 2.
    const GstLines raisedLines = {lines.first(), line(2, 100, 18)};
    // Only the first result is compared: it belongs to the one imported row, and results for
    // entries found only in the books come after it.
    EXPECT_EQ(outcomes(GstTwoBReconciliation::reconcile({twoB("DN-1", 100, 9, 9, 118, "Debit note")}, raised,
                                                        GstLineGroups(raisedLines), {}))
                  .first(),
              kMatched);
    EXPECT_EQ(outcomes(GstTwoBReconciliation::reconcile({twoB("DN-2", 100, 9, 9, 118, "Debit note")}, raised,
                                                        GstLineGroups(raisedLines), {}))
                  .first(),
              QStringLiteral("Missing in ERP: Debit note is present in imported 2B data but no matching Purchase Bill "
                             "exists."));
    // A note numbered as an invoice is not taken for it.
    EXPECT_EQ(outcomes(GstTwoBReconciliation::reconcile({twoB("A-77", 10000, 900, 900, 11800, "Credit note")},
                                                        purchases, GstLineGroups(lines), {}))
                  .first(),
              QStringLiteral("Missing in ERP: Credit note is present in imported 2B data but no matching Purchase "
                             "Return exists."));
}

TEST_F(TwoBCreditNotes, TheSuppliersCreditIsItsInvoicesLessItsCreditNotes)
{
    // The claimable credit of 1,800 is the 900 + 900 on the 10,000 line; the books figure checked
    // at the end starts from it.
    GstPurchaseEntry bought{purchases.first(), GstFilingRules::taxTotals(lines), 1800, QStringLiteral("Potential ITC")};
    // The return enters the same register as a purchase entry that lowers the credit, so the books
    // come to 1,800 - 360 = 1,440.
    const GstPurchaseRegister register_ = {bought, GstCreditNotes::purchaseEntry(purchaseReturn("CN-9"))};
    GstRows statement = rows;
    // A debit note adds to the credit; another supplier is apart.
    statement.append(twoB("DN-1", 100, 9, 9, 118, "Debit note"));
    // A supplier in another state charges IGST instead of CGST and SGST: 18% of 1,000 is 180. It
    // has no entry in the register.
    QVariantMap elsewhere = twoB("K-1", 1000, 0, 0, 1180);
    elsewhere.insert(QStringLiteral("gstin"), text("29AAACB1234C1Z2"));
    elsewhere.insert(QStringLiteral("igst"), 180.0);
    statement.append(elsewhere);
    const QList<GstSupplierCredit> credit = GstTwoBReconciliation::supplierCredit(statement, register_);
    ASSERT_EQ(credit.size(), 2);
    EXPECT_EQ(credit[0].gstin, QString::fromLatin1(kSupplier));
    // 1,800 - 360 + 18.
    EXPECT_DOUBLE_EQ(credit[0].cgst, 729);
    EXPECT_DOUBLE_EQ(credit[0].sgst, 729);
    EXPECT_DOUBLE_EQ(credit[0].total(), 1458);
    // The debit note is in the statement but not in the register, so the books stay 18 below the
    // statement's 1,458.
    EXPECT_DOUBLE_EQ(credit[0].books, 1440);
    EXPECT_EQ(credit[1].gstin, QStringLiteral("29AAACB1234C1Z2"));
    // The total has to include IGST, the only tax this supplier charged.
    EXPECT_DOUBLE_EQ(credit[1].total(), 180);
    // A supplier found only in the statement is still listed, with 0 in the books.
    EXPECT_DOUBLE_EQ(credit[1].books, 0);
}

} // namespace
} // namespace erp
