/*
 * Turns posted return notes into the negative register rows and reduced totals of a GST period.
 * Both row builders sum the note's lines through `totals`, flip the signs once with `negated`, and
 * copy the party and date from the note. `less` and `nilRatedValue` subtract the positive line
 * amounts directly, so notes must reach them with their amounts as returned, not already negated.
 * No state is kept between calls.
 */
#include "models/gst/gst_credit_notes.h"

#include "models/returns/return_rules.h"

namespace erp {

namespace {

// Taken from 0, so that a head without tax stays 0.00 and never shows -0.00.
GstTaxTotals negated(const GstTaxTotals &totals)
{
    return {0.0 - totals.taxable, 0.0 - totals.cgst, 0.0 - totals.sgst,
            0.0 - totals.igst,    0.0 - totals.gst,  0.0 - totals.total};
}

} // namespace

QString GstCreditNotes::number(const GstReturnNote &note)
{
    const QString own = ReturnRules::noteNumber(note.noteNumber, note.id);
    const QString original = GstFilingRules::text(note.sourceNumber);
    return original.isEmpty() ? own : own + QStringLiteral(" against ") + original;
}

GstTaxTotals GstCreditNotes::totals(const GstReturnNote &note)
{
    return GstFilingRules::taxTotals(note.lines);
}

GstSaleEntry GstCreditNotes::saleEntry(const GstReturnNote &note)
{
    const GstTaxTotals returned = negated(totals(note));
    GstBill bill;
    bill.billNumber = number(note);
    bill.billType = QStringLiteral("GST");
    bill.branch = note.branch;
    bill.customerName = note.partyName;
    bill.customerGst = note.partyGstin;
    bill.billDate = note.returnDate;
    bill.grandTotal = returned.total;
    bill.gst = true;
    // Fills only `gstin` from `customerGst`, so it must follow that assignment; `gst` stays as set
    // above and `cancelled` keeps its default of false.
    bill.normalize();
    return {bill, kClass, returned, note.id};
}

GstPurchaseEntry GstCreditNotes::purchaseEntry(const GstReturnNote &note)
{
    const GstTaxTotals returned = negated(totals(note));
    GstPurchase purchase;
    purchase.purchaseNumber = number(note);
    purchase.purchaseDate = note.returnDate;
    purchase.branch = note.branch;
    purchase.supplierName = note.partyName;
    purchase.supplierGstin = note.partyGstin;
    purchase.supplierInvoiceNumber = note.supplierInvoiceNumber;
    purchase.grandTotal = returned.total;
    // Set by hand, as are the two normalised texts below: `classify` would work `gst` out from the
    // bill type and GST total, which this row leaves unset, and overwrite the flag.
    purchase.gst = true;
    purchase.gstin = GstFilingRules::normalizeGstin(note.partyGstin);
    purchase.invoiceNumber = GstFilingRules::normalizeInvoiceNumber(note.supplierInvoiceNumber);
    // The signs are already flipped, so a value below 0 means the note did return tax. A returned
    // tax of 18.00 under a valid GSTIN gives a credit of -18.00; under a blank or malformed GSTIN
    // the credit is 0.0, while `returned` still holds -18.00.
    const bool credited = returned.gst < 0 && GstFilingRules::isValidGstin(purchase.gstin);
    return {purchase, returned, credited ? returned.gst : 0.0, kClass, note.id};
}

GstTaxTotals GstCreditNotes::less(GstTaxTotals totals, const GstReturnNotes &notes)
{
    for (const GstReturnNote &note : notes) {
        // The class name is needed because the parameter `totals` hides the method of the same
        // name.
        const GstTaxTotals returned = GstCreditNotes::totals(note);
        totals.taxable -= returned.taxable;
        totals.cgst -= returned.cgst;
        totals.sgst -= returned.sgst;
        totals.igst -= returned.igst;
        totals.total -= returned.total;
        // Rebuilt from the three reduced heads, so the GST figure agrees with them; with no notes
        // the caller's own `gst` is left untouched.
        totals.gst = totals.cgst + totals.sgst + totals.igst;
    }
    return totals;
}

double GstCreditNotes::nilRatedValue(const GstLines &lines, const GstReturnNotes &notes)
{
    // Can end below 0 when the notes return more nil rated value than the period's own lines hold.
    double value = 0;
    for (const GstLine &line : lines) {
        if (GstFilingRules::isNilRated(line))
            value += line.taxable;
    }
    for (const GstReturnNote &note : notes) {
        for (const GstLine &line : note.lines) {
            if (GstFilingRules::isNilRated(line))
                value -= line.taxable;
        }
    }
    return value;
}

} // namespace erp
