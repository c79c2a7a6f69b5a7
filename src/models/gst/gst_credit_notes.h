#pragma once

#include "models/gst/gst_filing_rules.h"

#include <QString>

namespace erp {

// The period's posted returns as the GST working papers carry them: credit
// notes that lower the output tax (sale returns) or the input tax credit
// (purchase returns) of the period they are dated in, each listed in its
// register as a row of its own.
class GstCreditNotes {
public:
    // The class of a sale return's row in the sales register, and the status
    // of a purchase return's row in the purchase register.
    static inline const QString kClass = QStringLiteral("Credit note");

    // "CN-00007 against GST-12": the note's own number (the number it was
    // posted with; "RET-" and its id for a note read without one) and the
    // original bill's.
    static QString number(const GstReturnNote &note);
    // The sums of the note's lines, as returned (above 0).
    static GstTaxTotals totals(const GstReturnNote &note);
    // The sales register row: the return's number and date, the customer
    // and GSTIN of the original bill, value and tax below 0.
    static GstSaleEntry saleEntry(const GstReturnNote &note);
    // The purchase register row; it takes back the credit only of a supplier
    // whose GSTIN gave credit on the purchase.
    static GstPurchaseEntry purchaseEntry(const GstReturnNote &note);
    // `totals` less the sums of every note's lines.
    static GstTaxTotals less(GstTaxTotals totals, const GstReturnNotes &notes);
    // The value of the nil rated and exempt lines, less that of the notes'.
    static double nilRatedValue(const GstLines &lines, const GstReturnNotes &notes);
};

} // namespace erp
