#pragma once

#include "models/gst/gst_filing_rules.h"

#include <QList>
#include <QString>

namespace erp {

class GstLineGroups;

// What one supplier's GSTR-2B rows give as credit (its invoices and debit
// notes less its credit notes), beside what the purchase register gives.
struct GstSupplierCredit {
    QString gstin;
    double igst = 0;
    double cgst = 0;
    double sgst = 0;
    double books = 0;

    double total() const { return igst + cgst + sgst; }
};

// Pairs the imported GSTR-2B rows with the period's purchases and purchase
// returns. An invoice the portal writes one row per rate is one invoice: with
// more than one row, each row is held against the purchase's lines of its
// rate (the sheet's rate, else what the row's tax is of its value; failing
// that, the lines of its taxable value no other row took). A credit
// note pairs with the purchase return of the same supplier GSTIN and note
// number; a debit note, like an invoice, with a purchase. The same GSTIN,
// number and rate twice is a "Duplicate".
class GstTwoBReconciliation {
public:
    // Imported rows first in file order, then the unmatched purchases with
    // GST, then the unmatched numbered purchase returns with GST.
    static QList<GstReconciliation> reconcile(const GstRows &importedRows, const GstPurchases &purchases,
                                              const GstLineGroups &purchaseItems,
                                              const GstReturnNotes &purchaseReturns);
    // The rate a row stands for, to 2 decimals: its own rate when the sheet
    // gave one, else its tax over its taxable value (0 without a value).
    static double rate(const QVariantMap &row);
    static bool isCreditNote(const QVariantMap &row);
    // Each supplier of the rows in order of first appearance, with the
    // potential ITC its GSTIN has in the register (returns lower it).
    static QList<GstSupplierCredit> supplierCredit(const GstRows &importedRows,
                                                   const GstPurchaseRegister &purchaseRegister);
};

} // namespace erp
